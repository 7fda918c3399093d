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

void DbObject::SetOwner(DbObject& owner) {
  if (&owner.Document() != &Document())
    Raise(ErrorKind::InvalidInput, "An object can only be owned within its own drawing");
  up_.owner = &owner;
  owned_ = true;
}

ObjectExtras& DbObject::MakeExtras() {
  if (!extras_) extras_ = std::make_unique<ObjectExtras>();
  return *extras_;
}

void DbObject::DropEmptyExtras() {
  if (extras_ && extras_->codes.empty() && !extras_->fileProps && !extras_->point && !extras_->z &&
      !extras_->xdata)
    extras_.reset();
}

GroupCodes& DbObject::ExtraCodes() { return MakeExtras().codes; }

const GroupCodes& DbObject::ExtraCodes() const {
  static const GroupCodes kNone;
  return extras_ ? extras_->codes : kNone;
}

void DbObject::SetExtraCodes(GroupCodes codes) {
  if (codes.empty()) {
    if (extras_) GroupCodes().swap(extras_->codes);
    DropEmptyExtras();
  } else {
    ExtraCodes() = std::move(codes);
  }
}

HandleId HandleFromText(const std::string& text) {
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
