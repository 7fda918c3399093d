#pragma once
// What kind of value a DXF group code carries, and the exact text form of numbers.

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

ValueKind KindOfCode(int code);

// Shortest text that reads back as the same double, with '.' whatever the locale; integral values
// keep a ".0" so that every program reads them as reals.
std::string FormatReal(double value);
std::string FormatInteger(std::int64_t value);
std::string FormatHandle(std::uint64_t handle);  // upper-case hexadecimal, no leading zeros

// Parsers of value lines: blanks around the number are ignored. They return false on any other
// text, so that the caller can report the line.
bool ParseReal(std::string_view text, double& value);
bool ParseInteger(std::string_view text, std::int64_t& value);
bool ParseHandle(std::string_view text, std::uint64_t& handle);

std::string_view TrimBlanks(std::string_view text);

}  // namespace duvra::dxf
