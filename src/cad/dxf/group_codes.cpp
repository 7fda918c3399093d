#include "cad/dxf/group_codes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace duvra::dxf {

namespace {
char* PutShortDecimal(char* out, double value);
}  // namespace

std::string FormatReal(double value) {
  if (std::isfinite(value)) {
    char buffer[32];
    return std::string(buffer, PutReal(buffer, value));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

char* PutReal(char* out, double value) {
  if (value == 0.0) {
    if (std::signbit(value)) *out++ = '-';
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  // Whole numbers below 2^53, common in drawings, are written here to the text that to_chars
  // gives them: their digits are the shortest that read back as the same number, in fixed form
  // unless the exponent form (as "5e+05") is shorter.
  const double magnitude = std::fabs(value);
  if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
    char digits[20];
    char* const end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(magnitude)).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    std::size_t significant = length;
    while (significant > 1 && digits[significant - 1] == '0') --significant;
    // d[.ddd]e+XX: the exponent is below 16, so two digits.
    const std::size_t exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    if (value < 0) *out++ = '-';
    if (length <= exponentLength) {
      std::memcpy(out, digits, length);
      out += length;
      *out++ = '.';
      *out++ = '0';
      return out;
    }
    *out++ = digits[0];
    if (significant > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, significant - 1);
      out += significant - 1;
    }
    const std::size_t exponent = length - 1;
    *out++ = 'e';
    *out++ = '+';
    *out++ = static_cast<char>('0' + exponent / 10);
    *out++ = static_cast<char>('0' + exponent % 10);
    return out;
  }
  if (char* end = PutShortDecimal(out, value)) return end;
  char* const start = out;
  out = std::to_chars(out, out + 30, value).ptr;
  // Only a whole number (here one from 2^53 on) can come out without a point or an exponent.
  bool plain = magnitude >= 9007199254740992.0;
  for (const char* at = start; plain && at != out; ++at)
    if (*at == '.' || *at == 'e') plain = false;
  if (plain) {
    *out++ = '.';
    *out++ = '0';
  }
  return out;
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

namespace {

std::string_view WithoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m / 10^f for m above 2^53 and f at most 18, as from_chars would round it; false where this way
// cannot tell. Neither is an exact double, but both are exact in the 64 bits of an x87 extended
// significand. The quotient rounded there and then to a double rounds as the exact quotient
// would, unless the first rounding landed on a point halfway between two doubles (its last 11
// bits 100 0000 0000): the exact quotient lies on the same side of every such point otherwise.
bool DivideInExtendedPrecision(std::uint64_t m, int f, double& quotient) {
  if constexpr (std::numeric_limits<long double>::digits != 64 ||
                std::endian::native != std::endian::little) {
    return false;
  } else {
    constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                       1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                       1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    if (f < 0 || f >= static_cast<int>(std::size(kPowers))) return false;
    const long double extended = static_cast<long double>(m) / kPowers[f];
    std::uint64_t significand = 0;  // the first 8 bytes of the x87 format
    std::memcpy(&significand, &extended, sizeof significand);
    if ((significand & 0x7FF) == 0x400) return false;
    quotient = static_cast<double>(extended);
    return true;
  }
}

// The usual real, [-]digits[.digits] with at most 18 digits, whose digits read as a whole number
// m and f of them after the point (f at most 22): up to 2^53 m and 10^f are exact doubles, so
// m / 10^f rounds once, to the same double as from_chars gives; above, see
// DivideInExtendedPrecision. False for any other text.
bool ParsePlainDecimal(std::string_view text, double& value) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  const char* const wholeStart = at;
  for (unsigned d; at != end && (d = static_cast<unsigned char>(*at) - '0') < 10; ++at)
    digits = digits * 10 + d;
  const auto whole = at - wholeStart;
  if (whole == 0 || whole > 18) return false;
  int decimals = 0;
  if (at != end) {
    if (*at != '.') return false;
    const char* const fractionStart = ++at;
    for (unsigned d; at != end && (d = static_cast<unsigned char>(*at) - '0') < 10; ++at)
      digits = digits * 10 + d;
    decimals = static_cast<int>(at - fractionStart);
    if (at != end || decimals == 0 || whole + decimals > 18 || decimals > 22) return false;
  }
  double magnitude = 0;
  if (digits <= (std::uint64_t{1} << 53))
    magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
  else if (!DivideInExtendedPrecision(digits, decimals, magnitude))
    return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// Writes a real that is not a whole number in the shortest form that reads back as it, as
// to_chars writes it, when that form has its last digit at most 22 places after the point and
// fewer than 2^50 as digits; returns null for any other real. At the most places p that keep
// |value| * 10^p below 2^50 at most one whole number m has m / 10^p read back as the value, and
// rounding |value| * 10^p finds it; with its trailing zeros dropped it is the shortest form.
char* PutShortDecimal(char* out, double value) {
  constexpr double kLimit = 1125899906842624.0;  // 2^50
  const double magnitude = std::fabs(value);
  if (!(magnitude * 10 < kLimit)) return nullptr;
  // Those places, first guessed from the binary exponent (with 2^e <= magnitude < 2^(e+1), about
  // (49 - e) log10(2)), then settled on the same products.
  const auto binaryExponent =
      static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int places = std::clamp((49 - binaryExponent) * 77 / 256, 1, 22);
  while (places < 22 && magnitude * kPowersOfTen[places + 1] < kLimit) ++places;
  while (places > 1 && !(magnitude * kPowersOfTen[places] < kLimit)) --places;
  const double scaled = std::nearbyint(magnitude * kPowersOfTen[places]);
  if (scaled == 0 || scaled / kPowersOfTen[places] != magnitude) return nullptr;
  auto digits = static_cast<std::uint64_t>(scaled);
  // Its trailing zeros (at most 15 below 2^50) dropped 8, 4, 2 and 1 at a time.
  const auto drop = [&](std::uint64_t power, int count) {
    if (digits % power == 0) {
      digits /= power;
      places -= count;
    }
  };
  drop(100000000, 8);
  drop(10000, 4);
  drop(100, 2);
  drop(10, 1);
  char text[24];
  const auto length = static_cast<int>(std::to_chars(text, text + sizeof text, digits).ptr - text);
  if (value < 0) *out++ = '-';
  if (length > places) {  // fixed form, always the shorter from 1 on
    std::memcpy(out, text, length - places);
    out += length - places;
    *out++ = '.';
    std::memcpy(out, text + length - places, places);
    return out + places;
  }
  // Below 1: "0.000ddd", or "d.ddde-XX" when that is shorter.
  if (2 + places <= length + (length > 1 ? 1 : 0) + 4) {
    *out++ = '0';
    *out++ = '.';
    for (int zero = 0; zero < places - length; ++zero) *out++ = '0';
    std::memcpy(out, text, length);
    return out + length;
  }
  const int exponent = places - length + 1;  // of 10, negated
  *out++ = text[0];
  if (length > 1) {
    *out++ = '.';
    std::memcpy(out, text + 1, length - 1);
    out += length - 1;
  }
  *out++ = 'e';
  *out++ = '-';
  *out++ = static_cast<char>('0' + exponent / 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

}  // namespace

bool ParseReal(std::string_view text, double& value) {
  if (text == "0.0") {  // as zeros are written
    value = 0;
    return true;
  }
  text = WithoutPlus(TrimBlanks(text));
  if (text.empty()) return false;
  if (ParsePlainDecimal(text, value)) return true;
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
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = static_cast<unsigned char>(c) - '0';
    if (digit >= 10) {
      digit = (static_cast<unsigned char>(c) | 0x20u) - 'a';  // either case
      if (digit >= 6) return false;
      digit += 10;
    }
    value = value << 4 | digit;
  }
  handle = value;
  return true;
}

}  // namespace duvra::dxf
