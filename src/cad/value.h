#pragma once
// Values of extended data and extension records, and the code/value lists that the
// automation-style members take and return.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cad/geometry.h"

namespace duvra::cad {

// A value as a caller passes it (VB Variant subset). float is kept apart from double because
// its text form has 7 significant digits, not 15.
class Value {
 public:
  using Storage =
      std::variant<std::monostate, std::int16_t, std::int32_t, float, double, std::string, Point3>;

  Value() = default;
  Value(std::int16_t v) : storage_(v) {}
  Value(std::int32_t v) : storage_(v) {}
  Value(float v) : storage_(v) {}
  Value(double v) : storage_(v) {}
  Value(std::string v) : storage_(std::move(v)) {}
  Value(const char* v) : storage_(std::string(v)) {}
  Value(const Point3& v) : storage_(v) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(storage_); }
  bool IsText() const { return std::holds_alternative<std::string>(storage_); }
  bool IsPoint() const { return std::holds_alternative<Point3>(storage_); }
  bool IsNumber() const;

  // The text of a text value; TypeMismatch otherwise.
  const std::string& Text() const;
  // A number; a text converts when it is wholly numeric (blanks aside), else TypeMismatch.
  // Empty gives 0.
  double ToNumberVB() const;
  // CStr: numbers as general text (15 significant digits for doubles, 7 for float, no leading
  // blank); texts verbatim; empty gives "".
  std::string ToTextVB() const;
  // The point of a point value; TypeMismatch otherwise.
  Point3 ToPoint() const;

  const Storage& Raw() const { return storage_; }
  Storage& Raw() { return storage_; }
  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

// Parallel lists of group codes and values: what GetXData, GetXRecordData return and what
// SetXData, SetXRecordData take. For extended data item 0 is (1001, application name).
struct CodedValues {
  std::vector<std::int16_t> codes;
  std::vector<Value> values;

  // False when the record does not exist (the "not an array" case of the callers).
  bool Present() const { return !codes.empty(); }
  std::size_t Size() const { return codes.size(); }

  // Item accessors: TypeMismatch on an absent record, SubscriptOutOfRange when k >= Size().
  std::int16_t Code(std::size_t k) const;
  const Value& ValueAt(std::size_t k) const;
  // ValueAt(k).ToTextVB() / ToNumberVB().
  std::string Text(std::size_t k) const;
  double Number(std::size_t k) const;

  void Append(std::int16_t code, Value value) {
    codes.push_back(code);
    values.push_back(std::move(value));
  }
  friend bool operator==(const CodedValues&, const CodedValues&) = default;
};

using XData = CodedValues;
using XRecordData = CodedValues;

// Extended-data rules (codes 1000..1071).
namespace xdata {
inline constexpr std::int16_t kAppName = 1001;
inline constexpr std::int16_t kText = 1000;
inline constexpr std::int16_t kReal = 1040;
inline constexpr std::size_t kMaxTextLength = 255;
inline constexpr std::size_t kMaxAppNameLength = 255;
inline constexpr std::size_t kMaxBytesPerEntity = 16 * 1024;

// Converts a caller's value to the stored form for the code: 1000 text (numbers as CStr, NUL
// as blank), 1040-1042 double, 1070 int16 and 1071 int32 (half-even, Overflow when out of
// range), 1010-1013 point, 1002-1005 text; Empty gives 0 or "". Raises TypeMismatch for
// non-numeric text under a number code and GenericFailure for an unknown code.
Value Normalize(std::int16_t code, const Value& value);
// value = Normalize(code, value), leaving a value already in its stored form where it is.
void NormalizeInPlace(std::int16_t code, Value& value);
}  // namespace xdata

// Extension-record rules: the value type follows the DXF code range (1-9, 100-102, 300-369,
// 410-419, 1000-1009 text; 10-59, 110-149, 210-239, 1010-1059 real; 60-99, 170-179, 270-289,
// 370-389, 400-409, 1060-1071 integer; 290-299 boolean as int16). A number under a text code
// becomes CStr text.
namespace xrecord {
Value Normalize(std::int16_t code, const Value& value);
}

}  // namespace duvra::cad
