#include "cad/dxf/group_codes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace duvra::dxf {

namespace {
char* PutShortDecimal(char* out, double value, int& placesTried);
char* PutLongDecimal(char* out, double value, int fromPlaces);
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
  int placesTried = 0;
  if (char* end = PutShortDecimal(out, value, placesTried)) return end;
  if (char* end = PutLongDecimal(out, value, placesTried)) return end;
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

// Adds the digits from `at` on to `digits` (each one more decimal place), eight at a time while
// eight digits follow, and moves `at` past them. (For the places of a coordinate, which run to a
// dozen digits; whole parts are mostly too short for it.)
inline void TakeDigits(const char*& at, const char* end, std::uint64_t& digits) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - at >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, at, sizeof chunk);
      // Every byte from '0' to '9': its high half 3, and still 3 with 6 added.
      constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
      if (((chunk & kHighHalves) | (((chunk + 0x0606060606060606) & kHighHalves) >> 4)) !=
          0x3333333333333333)
        break;
      chunk -= 0x3030303030303030;
      chunk = chunk * 10 + (chunk >> 8);  // pairs of digits in every other byte
      chunk = ((chunk & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32)) +
               ((chunk >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32))) >>
              32;
      digits = digits * 100000000 + chunk;
      at += 8;
    }
  }
  for (unsigned d; at != end && (d = static_cast<unsigned char>(*at) - '0') < 10; ++at)
    digits = digits * 10 + d;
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
    TakeDigits(at, end, digits);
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

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

constexpr auto kWholePowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t p = 1; p < powers.size(); ++p) powers[p] = powers[p - 1] * 10;
  return powers;
}();

// The number of decimal digits of a whole number from 1 on.
int DigitCount(std::uint64_t value) {
  const int guess = static_cast<int>(std::bit_width(value) * 1233) >> 12;
  return guess + (value >= kWholePowersOfTen[guess] ? 1 : 0);
}

// Writes the last `count` decimal digits of `value` so that they end at `end`, two at a time;
// returns what is left of the value before them.
std::uint64_t PutLastDigits(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

// Writes digits / 10^places (places >= 1, not a whole number) in the form to_chars gives the
// shortest text of a real: fixed, or "d.ddde-XX" below 1 when that is shorter.
char* PutDecimal(char* out, bool negative, std::uint64_t digits, int places) {
  const int length = DigitCount(digits);
  if (negative) *out++ = '-';
  if (length > places) {  // fixed form, always the shorter from 1 on
    const int whole = length - places;
    const std::uint64_t wholePart = PutLastDigits(out + length + 1, digits, places);
    out[whole] = '.';
    PutLastDigits(out + whole, wholePart, whole);
    return out + length + 1;
  }
  // Below 1: "0.000ddd", or "d.ddde-XX" when that is shorter.
  if (2 + places <= length + (length > 1 ? 1 : 0) + 4) {
    *out++ = '0';
    *out++ = '.';
    for (int zero = 0; zero < places - length; ++zero) *out++ = '0';
    PutLastDigits(out + length, digits, length);
    return out + length;
  }
  const int exponent = places - length + 1;  // of 10, negated
  if (length > 1) {
    *out = static_cast<char>('0' + PutLastDigits(out + length + 1, digits, length - 1));
    out[1] = '.';
    out += length + 1;
  } else {
    *out++ = static_cast<char>('0' + digits);
  }
  *out++ = 'e';
  *out++ = '-';
  *out++ = static_cast<char>('0' + exponent / 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

// Drops the trailing zeros of digits / 10^places (at most 15 below 2^50 and 17 below 10^18),
// 8, 4, 2 and 1 at a time.
void DropTrailingZeros(std::uint64_t& digits, int& places) {
  if (digits % 10 != 0) return;  // the usual case
  const auto drop = [&](std::uint64_t power, int count) {
    if (digits % power == 0) {
      digits /= power;
      places -= count;
    }
  };
  drop(100000000, 8);
  drop(100000000, 8);
  drop(10000, 4);
  drop(100, 2);
  drop(10, 1);
}

// Writes a real that is not a whole number in the shortest form that reads back as it, as
// to_chars writes it, when that form has its last digit at most 22 places after the point and
// fewer than 2^50 as digits; returns null for any other real, with `placesTried` the places
// looked at (0 when none were). At the most places p that keep |value| * 10^p below 2^50 at most
// one whole number m has m / 10^p read back as the value, and rounding |value| * 10^p finds it;
// with its trailing zeros dropped it is the shortest form.
char* PutShortDecimal(char* out, double value, int& placesTried) {
  constexpr double kLimit = 1125899906842624.0;  // 2^50
  placesTried = 0;
  const double magnitude = std::fabs(value);
  if (!(magnitude * 10 < kLimit)) return nullptr;
  // Those places, first guessed from the binary exponent (with 2^e <= magnitude < 2^(e+1), about
  // (49 - e) log10(2)), then settled on the same products.
  const auto binaryExponent =
      static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int places = std::clamp((49 - binaryExponent) * 77 / 256, 1, 22);
  while (places < 22 && magnitude * kPowersOfTen[places + 1] < kLimit) ++places;
  while (places > 1 && !(magnitude * kPowersOfTen[places] < kLimit)) --places;
  placesTried = places;
  // Rounded to the nearest whole number, halves to even, as nearbyint does below 2^52: adding
  // 2^52 leaves no bits after the point.
  constexpr double kTwoTo52 = 4503599627370496.0;
  const double scaled = (magnitude * kPowersOfTen[places] + kTwoTo52) - kTwoTo52;
  if (scaled == 0 || scaled / kPowersOfTen[places] != magnitude) return nullptr;
  auto digits = static_cast<std::uint64_t>(scaled);
  DropTrailingZeros(digits, places);
  return PutDecimal(out, value < 0, digits, places);
}

using UInt128 = unsigned __int128;

constexpr auto kWidePowersOfTen = [] {
  std::array<UInt128, 22> powers{};
  powers[0] = 1;
  for (std::size_t p = 1; p < powers.size(); ++p) powers[p] = powers[p - 1] * 10;
  return powers;
}();

// Writes a real that is not a whole number whose shortest form has more places than `fromPlaces`
// (16 or 17 significant digits, as a computed coordinate has), found exactly in 128-bit whole
// numbers; returns null where this way does not serve (more than 21 places, a value at a power
// of two, a nearest text exactly halfway). The value is M / 2^s; at p places the nearest whole
// number D to T = M * 10^p / 2^s reads back as the value when it lies within half a unit in the
// last place of the value, |D * 2^s - M * 10^p| * 2 < 10^p (equal: when M is even, as the reader
// rounds halves to even); when the nearest does not, no text of p places does.
char* PutLongDecimal(char* out, double value, int fromPlaces) {
  const auto bits = std::bit_cast<std::uint64_t>(std::fabs(value));
  const int shift = 1075 - static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // Subnormals, whole numbers and values at a power of two (their lower neighbour is nearer) are
  // left to to_chars.
  if (fromPlaces < 1 || shift <= 0 || shift > 120 || mantissa == std::uint64_t{1} << 52)
    return nullptr;
  const UInt128 below = (UInt128{1} << shift) - 1;
  const UInt128 half = UInt128{1} << (shift - 1);
  for (int places = fromPlaces + 1; places < static_cast<int>(kWidePowersOfTen.size()); ++places) {
    const UInt128 scaled = UInt128{mantissa} * kWidePowersOfTen[places];
    const UInt128 rest = scaled & below;
    if (rest == half) return nullptr;
    const bool up = rest > half;
    const UInt128 distance = up ? (UInt128{1} << shift) - rest : rest;
    const UInt128 twice = distance * 2;
    if (twice > kWidePowersOfTen[places] ||
        (twice == kWidePowersOfTen[places] && (mantissa & 1) != 0))
      continue;
    const UInt128 nearest = (scaled >> shift) + (up ? 1 : 0);
    if (nearest >> 63 != 0) return nullptr;
    auto digits = static_cast<std::uint64_t>(nearest);
    int shown = places;
    DropTrailingZeros(digits, shown);
    return PutDecimal(out, value < 0, digits, shown);
  }
  return nullptr;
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
