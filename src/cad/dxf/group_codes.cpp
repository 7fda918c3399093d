#include "cad/dxf/group_codes.h"

#include <charconv>
#include <cmath>

namespace duvra::dxf {

ValueKind KindOfCode(int code) {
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

std::string FormatReal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string FormatInteger(std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatHandle(std::uint64_t handle) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, handle, 16);
  std::string text(buffer, result.ptr);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

namespace {

std::string_view WithoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

bool ParseReal(std::string_view text, double& value) {
  text = WithoutPlus(TrimBlanks(text));
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  text = WithoutPlus(TrimBlanks(text));
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec == std::errc() && result.ptr == end) return true;
  // Some writers put integral reals ("1.0") under integer codes.
  double real = 0;
  if (!ParseReal(text, real) || real != std::floor(real) || std::fabs(real) > 9.0e18) return false;
  value = static_cast<std::int64_t>(real);
  return true;
}

bool ParseHandle(std::string_view text, std::uint64_t& handle) {
  // Handles stay far below 2^64 so that "highest + 1" never wraps.
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 15) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, handle, 16);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace duvra::dxf
