/*
 * Converts handles to and from hex text and manages an object's owner and its optional extras. A
 * handle's low half stays in the object and a nonzero high half goes to the extras, which are made
 * on first need and freed once they hold nothing.
 */
#include "cad/object.h"

#include <cstdio>
#include <utility>

#include "cad/entity.h"
#include "cad/error.h"

namespace duvra::cad {

std::string HandleToText(HandleId handle) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(handle));
  return buffer;
}

ObjectExtras::ObjectExtras() = default;
ObjectExtras::~ObjectExtras() = default;

DbObject::~DbObject() { delete extras_.Get(); }

void DbObject::SetOwner(DbObject& owner) {
  // Must come before up_ is overwritten: Document() still reads the union through its present
  // member.
  if (&owner.Document() != &Document())
    Raise(ErrorKind::InvalidInput, "An object can only be owned within its own drawing");
  up_.owner = &owner;
  owned_ = true;
}

ObjectExtras& DbObject::MakeExtras() {
  if (extras_ == nullptr) extras_ = new ObjectExtras;
  return *extras_;
}

void DbObject::DropEmptyExtras() {
  ObjectExtras* extras = extras_;
  // A field added to ObjectExtras needs its test here, or it would be lost with the rest.
  if (extras != nullptr && extras->codes.empty() && !extras->fileProps && !extras->point &&
      !extras->z && !extras->xdata && extras->handleHigh == 0) {
    extras_ = nullptr;
    delete extras;
  }
}

void DbObject::SetHandle(HandleId handle) {
  const auto high = static_cast<std::uint32_t>(handle >> 32);
  const bool wasLong = longHandle_;
  if (high != 0)
    MakeExtras().handleHigh = high;  // first: when it throws, the object keeps its handle
  else if (wasLong)
    extras_->handleHigh = 0;
  handle_ = static_cast<std::uint32_t>(handle);
  longHandle_ = high != 0;
  // Only after longHandle_ is cleared, as Handle() reads the extras while it is set.
  if (wasLong && high == 0) DropEmptyExtras();
}

GroupCodes& DbObject::ExtraCodes() { return MakeExtras().codes; }

const GroupCodes& DbObject::ExtraCodes() const {
  static const GroupCodes kNone;
  return extras_ ? extras_->codes : kNone;
}

void DbObject::SetExtraCodes(GroupCodes codes) {
  if (codes.empty()) {
    // The swap frees the list's memory, also when other extras keep the record alive.
    if (extras_) GroupCodes().swap(extras_->codes);
    DropEmptyExtras();
  } else {
    ExtraCodes() = std::move(codes);
  }
}

HandleId HandleFromText(const std::string& text) {
  // Sixteen hex digits fill 64 bits, so the value below cannot overflow.
  if (text.empty() || text.size() > 16) return 0;
  HandleId value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return 0;
    value = value * 16 + static_cast<HandleId>(digit);
  }
  return value;
}

}  // namespace duvra::cad
