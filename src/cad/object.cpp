#include "cad/object.h"

#include <cstdio>
#include <utility>

namespace duvra::cad {

std::string HandleToText(HandleId handle) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(handle));
  return buffer;
}

GroupCodes& DbObject::ExtraCodes() {
  if (!extraCodes_) extraCodes_ = std::make_unique<GroupCodes>();
  return *extraCodes_;
}

const GroupCodes& DbObject::ExtraCodes() const {
  static const GroupCodes kNone;
  return extraCodes_ ? *extraCodes_ : kNone;
}

void DbObject::SetExtraCodes(GroupCodes codes) {
  if (codes.empty()) {
    extraCodes_.reset();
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
