#pragma once
// What kind of value a DXF group code carries, and the exact text form of numbers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace duvra::dxf {

enum class ValueKind {
  Text,     // a string (names, texts, subclass markers, comments)
  Real,     // a double
  Integer,  // 16-, 32- or 64-bit integer, or an 8-bit flag / boolean
  Handle,   // a hexadecimal handle or pointer
  Binary,   // hexadecimal binary chunk
};

namespace detail {
constexpr ValueKind KindOfCodeWorkedOut(int code) {
  if (code >= 0 && code <= 9) return ValueKind::Text;
  if (code >= 10 && code <= 59) return ValueKind::Real;
  if (code >= 60 && code <= 99) return ValueKind::Integer;
  if (code == 100 || code == 101 || code == 102) return ValueKind::Text;
  if (code == 105) return ValueKind::Handle;
  if (code >= 110 && code <= 149) return ValueKind::Real;
  if (code >= 160 && code <= 179) return ValueKind::Integer;
  if (code >= 210 && code <= 239) return ValueKind::Real;
  if (code >= 270 && code <= 299) return ValueKind::Integer;
  if (code >= 300 && code <= 309) return ValueKind::Text;
  if (code >= 310 && code <= 319) return ValueKind::Binary;
  if (code >= 320 && code <= 369) return ValueKind::Handle;
  if (code >= 370 && code <= 389) return ValueKind::Integer;
  if (code >= 390 && code <= 399) return ValueKind::Handle;
  if (code >= 400 && code <= 409) return ValueKind::Integer;
  if (code >= 410 && code <= 419) return ValueKind::Text;
  if (code >= 420 && code <= 429) return ValueKind::Integer;
  if (code >= 430 && code <= 439) return ValueKind::Text;
  if (code >= 440 && code <= 459) return ValueKind::Integer;
  if (code >= 460 && code <= 469) return ValueKind::Real;
  if (code >= 470 && code <= 479) return ValueKind::Text;
  if (code >= 480 && code <= 481) return ValueKind::Handle;
  if (code == 999) return ValueKind::Text;
  if (code >= 1000 && code <= 1003) return ValueKind::Text;
  if (code == 1004) return ValueKind::Binary;
  if (code == 1005) return ValueKind::Handle;
  if (code >= 1006 && code <= 1009) return ValueKind::Text;
  if (code >= 1010 && code <= 1059) return ValueKind::Real;
  if (code >= 1060 && code <= 1071) return ValueKind::Integer;
  // Unassigned codes: keep the text as it is.
  return ValueKind::Text;
}

// The kinds of codes 0 to 1071, looked up rather than worked out for every pair.
inline constexpr auto kKindOfCode = [] {
  std::array<ValueKind, 1072> kinds{};
  for (int code = 0; code < 1072; ++code) kinds[code] = KindOfCodeWorkedOut(code);
  return kinds;
}();
}  // namespace detail

inline ValueKind KindOfCode(int code) {
  return code >= 0 && code < 1072 ? detail::kKindOfCode[code] : detail::KindOfCodeWorkedOut(code);
}

// Shortest text that reads back as the same double, with '.' whatever the locale; integral values
// keep a ".0" so that every program reads them as reals.
std::string FormatReal(double value);
// Writes FormatReal(value) of a finite value at `out`, which has room for 32 characters; returns
// the end of the text.
char* PutReal(char* out, double value);
std::string FormatInteger(std::int64_t value);
std::string FormatHandle(std::uint64_t handle);  // upper-case hexadecimal, no leading zeros

// Parsers of value lines: blanks around the number are ignored. They return false on any other
// text, so that the caller can report the line.
bool ParseReal(std::string_view text, double& value);
bool ParseInteger(std::string_view text, std::int64_t& value);
bool ParseHandle(std::string_view text, std::uint64_t& handle);

inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace duvra::dxf
