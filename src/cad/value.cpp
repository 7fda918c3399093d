/*
 * Converts a value holding one of several types to a number, text or point, and forces a value
 * stored under a group code into the type that code calls for. The conversions look at the type
 * held and raise a type mismatch where none applies. The helpers further down add range checks and
 * the replacement of NUL characters, and the two Normalize functions choose among them by code
 * range. Indexed reads of a coded list go through the same conversions after their own checks.
 */
#include "cad/value.h"

#include <cmath>
#include <type_traits>

#include "cad/error.h"
#include "support/numbers.h"

namespace duvra::cad {

namespace {

// CStr: no leading blank, a zero before the point.
constexpr support::NumberTextStyle kCStrStyle{.leadingBlank = false, .leadingZero = true};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the two bytes C3 A9 count as
// one. The encoding is not validated.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::string BlanksForNul(std::string text) {
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

bool InRange(int code, int low, int high) { return code >= low && code <= high; }

}  // namespace

bool Value::IsNumber() const {
  return std::holds_alternative<std::int16_t>(storage_) ||
         std::holds_alternative<std::int32_t>(storage_) ||
         std::holds_alternative<float>(storage_) || std::holds_alternative<double>(storage_);
}

// Converts nothing, unlike ToTextVB: a number raises here. The reference points into the value's
// storage, so it must not be kept across a change of the value.
const std::string& Value::Text() const {
  if (const auto* text = std::get_if<std::string>(&storage_)) return *text;
  Raise(ErrorKind::TypeMismatch, "Type mismatch: not a text");
}

double Value::ToNumberVB() const {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // Empty reads as 0, whereas text that does not parse raises.
          return 0.0;
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (auto number = support::ParseNumber(v)) return *number;
          Raise(ErrorKind::TypeMismatch, "Type mismatch: \"" + v + "\" is not a number");
        } else if constexpr (std::is_same_v<T, Point3>) {
          Raise(ErrorKind::TypeMismatch, "Type mismatch: a point is not a number");
        } else {
          return static_cast<double>(v);
        }
      },
      storage_);
}

std::string Value::ToTextVB() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Point3>) {
          Raise(ErrorKind::TypeMismatch, "Type mismatch: a point is not a text");
        } else if constexpr (std::is_integral_v<T>) {
          // Both integer widths are widened to one type, so they share a single formatting call.
          return support::NumberText(static_cast<long long>(v), kCStrStyle);
        } else {
          return support::NumberText(v, kCStrStyle);
        }
      },
      storage_);
}

Point3 Value::ToPoint() const {
  if (const auto* p = std::get_if<Point3>(&storage_)) return *p;
  // Empty gives a default Point3; numbers and text raise.
  if (IsEmpty()) return {};
  Raise(ErrorKind::TypeMismatch, "Type mismatch: not a point");
}

// The presence test comes first, so an absent record is a type mismatch whatever `k` is. `k`
// counts from 0.
std::int16_t CodedValues::Code(std::size_t k) const {
  if (!Present()) Raise(ErrorKind::TypeMismatch, "Type mismatch: no such record");
  if (k >= codes.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return codes[k];
}

const Value& CodedValues::ValueAt(std::size_t k) const {
  if (!Present()) Raise(ErrorKind::TypeMismatch, "Type mismatch: no such record");
  // Bounded by the values' own size, not by that of the codes.
  if (k >= values.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return values[k];
}

std::string CodedValues::Text(std::size_t k) const { return ValueAt(k).ToTextVB(); }
double CodedValues::Number(std::size_t k) const { return ValueAt(k).ToNumberVB(); }

namespace {

// Numbers are accepted and become their text; Empty becomes an empty text.
Value AsText(const Value& value) {
  if (value.IsPoint()) Raise(ErrorKind::TypeMismatch, "Type mismatch: a point under a text code");
  return Value(BlanksForNul(value.ToTextVB()));
}

Value AsDouble(const Value& value) { return Value(value.ToNumberVB()); }

// Text is parsed first, so "12" is stored as 12, while 40000 does not fit and raises Overflow.
Value AsInt16(const Value& value) {
  auto rounded = support::RoundToInt16(value.ToNumberVB());
  if (!rounded) Raise(ErrorKind::Overflow, "Overflow");
  return Value(*rounded);
}

Value AsInt32(const Value& value) {
  auto rounded = support::RoundToInt32(value.ToNumberVB());
  if (!rounded) Raise(ErrorKind::Overflow, "Overflow");
  return Value(*rounded);
}

Value AsPoint(const Value& value) { return Value(value.ToPoint()); }

}  // namespace

namespace xdata {

Value Normalize(std::int16_t code, const Value& value) {
  if (InRange(code, 1000, 1005)) {
    Value text = AsText(value);
    // The limit holds for this one text code and counts characters after conversion: 200 two-byte
    // letters take 400 bytes but count as 200.
    if (code == kText && CharacterCount(text.Text()) > kMaxTextLength)
      Raise(ErrorKind::InvalidInput, "Extended data text longer than 255 characters");
    return text;
  }
  if (InRange(code, 1010, 1013)) return AsPoint(value);
  if (InRange(code, 1040, 1042)) return AsDouble(value);
  if (code == 1070) return AsInt16(value);
  if (code == 1071) return AsInt32(value);
  Raise(ErrorKind::GenericFailure, "Invalid extended data code " + std::to_string(code));
}

// Gives the same result as Normalize, but a value already of the right type stays where it is,
// which spares copying its text.
void NormalizeInPlace(std::int16_t code, Value& value) {
  Value::Storage& raw = value.Raw();
  if (InRange(code, 1000, 1005)) {
    if (auto* text = std::get_if<std::string>(&raw)) {
      // NULs are replaced before the length check, so a text that is too long raises with its NULs
      // already changed.
      for (char& c : *text)
        if (c == '\0') c = ' ';
      if (code == kText && CharacterCount(*text) > kMaxTextLength)
        Raise(ErrorKind::InvalidInput, "Extended data text longer than 255 characters");
      return;
    }
  } else if (InRange(code, 1010, 1013)) {
    if (value.IsPoint()) return;
  } else if (InRange(code, 1040, 1042)) {
    if (std::holds_alternative<double>(raw)) return;
  } else if (code == 1070) {
    if (std::holds_alternative<std::int16_t>(raw)) return;
  } else if (code == 1071) {
    if (std::holds_alternative<std::int32_t>(raw)) return;
  }
  // Reached by values of another type and by unknown codes. Normalize finishes before the
  // assignment, so if it raises, the value is unchanged.
  value = Normalize(code, value);
}

}  // namespace xdata

namespace xrecord {

Value Normalize(std::int16_t code, const Value& value) {
  const int c = code;
  // The ranges are tested in order and the first match wins. Text has no length limit here.
  const bool text = InRange(c, 1, 9) || InRange(c, 100, 102) || InRange(c, 300, 369) ||
                    InRange(c, 390, 399) || InRange(c, 410, 419) || InRange(c, 430, 439) ||
                    InRange(c, 470, 481) || c == 999 || InRange(c, 1000, 1009);
  if (text) return AsText(value);
  const bool pointCode = InRange(c, 10, 18) || InRange(c, 110, 112) || InRange(c, 1010, 1013);
  // Anything but a point falls through to the real range, which includes every point code: 5 under
  // code 10 becomes 5.0, and Empty becomes 0.0. A point under a real code outside these ranges,
  // such as 40, raises.
  if (pointCode && value.IsPoint()) return value;
  const bool real = InRange(c, 10, 59) || InRange(c, 110, 149) || InRange(c, 210, 239) ||
                    InRange(c, 460, 469) || InRange(c, 1010, 1059);
  if (real) return AsDouble(value);
  const bool int32 =
      InRange(c, 90, 99) || InRange(c, 420, 429) || InRange(c, 440, 459) || c == 1071;
  if (int32) return AsInt32(value);
  const bool int16 = InRange(c, 60, 79) || InRange(c, 170, 179) || InRange(c, 270, 299) ||
                     InRange(c, 370, 389) || InRange(c, 400, 409) || InRange(c, 1060, 1070);
  if (int16) return AsInt16(value);
  // Codes in no range end here, such as 0, 80 or 1072.
  Raise(ErrorKind::GenericFailure, "Invalid extension record code " + std::to_string(code));
}

}  // namespace xrecord

}  // namespace duvra::cad
