#include "support/geometry.h"

#include <cmath>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "support/numbers.h"

namespace duvra::support {

namespace {

constexpr double kPi = 3.14159;  // the system's own constant, not the exact value
constexpr double kRightAngle = 1.570795;
constexpr double kThreeRightAngles = 4.712385;

// Decimal digits of a whole number held in a double, "-" for a negative one, "0" for zero.
std::string WholeNumberText(double whole) {
  if (whole == 0.0) return "0";
  if (std::fabs(whole) < 9e18) {  // exactly a 64-bit integer: no formatted print needed
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(whole));
    return std::string(digits, end.ptr);
  }
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.0f", whole);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The most decimals of the one-buffer text: the fraction stays below 10^17, a 64-bit integer.
constexpr int kMostPlainDecimals = 17;

// WholeNumberText for a magnitude below 9e18, written at `out`; returns the end.
char* WriteWholeNumber(char* out, double whole) {
  if (whole == 0.0) {
    *out = '0';
    return out + 1;
  }
  return std::to_chars(out, out + 24, static_cast<long long>(whole)).ptr;
}

// `value` (below 10^count) in exactly `count` digits, leading zeros included, at `out`; returns
// the end.
char* WriteDecimals(char* out, std::uint64_t value, int count) {
  for (int k = count - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + count;
}

// The most decimals for which the text of a fitting scaled value is read from it directly.
constexpr int kMostScaledDecimals = 9;

// The text of a scaled value that fits 32 bits, with 0..9 decimals: the whole part and the
// fraction that the double arithmetic below gives are the quotient and the remainder of
// |scaled| / 10^decimals (its errors stay far below half a unit of the last decimal), and the
// sign shows when the scaled value is not zero.
std::string ScaledText(double scaled, int decimals) {
  static constexpr std::uint32_t kScales[] = {
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
  const auto magnitude = static_cast<std::uint64_t>(std::fabs(scaled));
  char buffer[24];
  char* end = buffer;
  if (scaled < 0 && magnitude > 0) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, magnitude / kScales[decimals]).ptr;
  if (decimals > 0) {
    *end++ = '.';
    end = WriteDecimals(end, magnitude % kScales[decimals], decimals);
  }
  return std::string(buffer, end);
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  if (decimals < 0) decimals = 0;
  const double scale = PowerOfTen(decimals);

  // Rounding is only applied while the scaled value fits a 32-bit integer.
  const double scaled = RoundHalfEven(value * scale);
  const bool fits = scaled >= -2147483648.0 && scaled <= 2147483647.0;
  if (fits && decimals <= kMostScaledDecimals) return ScaledText(scaled, decimals);
  const double rounded = fits ? scaled / scale : value;

  double whole = std::trunc(rounded);
  double fraction = RoundHalfEven(std::fabs(rounded - whole) * scale);
  if (fraction >= scale) {
    fraction = 0.0;
    whole += rounded < 0 ? -1.0 : 1.0;
  }
  const bool minusBeforeZero = value < 0 && whole == 0.0 && fraction > 0.0;

  // Both parts 64-bit integers (fraction < 10^17): the text is written in one buffer.
  if (decimals <= kMostPlainDecimals && std::fabs(whole) < 9e18) {
    char buffer[24 + 1 + kMostPlainDecimals];
    char* end = buffer;
    if (minusBeforeZero) *end++ = '-';
    end = WriteWholeNumber(end, whole);
    if (decimals > 0) {
      *end++ = '.';
      end = WriteDecimals(end, static_cast<std::uint64_t>(fraction), decimals);
    }
    return std::string(buffer, end);
  }

  std::string text = WholeNumberText(whole);
  if (decimals > 0) {
    std::string digits = WholeNumberText(fraction);
    text += '.';
    text.append(static_cast<std::size_t>(decimals) - std::min(digits.size(), std::size_t(decimals)),
                '0');
    text += digits;
  }
  if (minusBeforeZero) text.insert(0, 1, '-');
  return text;
}

std::string FormatFixed(std::string_view text, int decimals) {
  const std::optional<double> value = ParseNumber(text);
  return value ? FormatFixed(*value, decimals) : std::string();
}

std::string FormatFixed(std::optional<double> value, int decimals) {
  return value ? FormatFixed(*value, decimals) : std::string();
}

std::string ChainageText(double metres) {
  std::string text = FormatFixed(metres / 1000.0, 3);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = '+';
  return text;
}

SegmentAngleResult SegmentAngle(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  SegmentAngleResult result;
  if (dx == 0.0) {
    result.slope = 0.0;
    result.radians = dy < 0.0 ? kThreeRightAngles : kRightAngle;
    result.degrees = dy < 0.0 ? 270.0 : 90.0;
    return result;
  }
  result.slope = dy / dx;
  const double slope = result.slope;
  if (dy < 0.0 && slope > 0.0) {
    result.radians = std::atan(slope) + kPi;  // down-left
  } else if (dy < 0.0 && slope < 0.0) {
    result.radians = std::atan(slope);  // down-right
  } else if (dy > 0.0 && slope < 0.0) {
    result.radians = std::atan(slope) + kPi;  // up-left
  } else if (dx < 0.0 && slope == 0.0) {
    result.radians = kPi;  // left
  } else {
    result.radians = std::atan(slope);  // up-right or right
  }
  result.degrees = 180.0 * result.radians / kPi;
  return result;
}

std::uint32_t AciToRgb(int index) {
  static constexpr std::uint8_t kBasic[10][3] = {
      {0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
      {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  static constexpr int kGreys[6] = {51, 91, 132, 173, 214, 255};
  static constexpr int kLevels[5] = {255, 204, 153, 127, 76};

  if (index >= 1 && index <= 9) {
    return RgbValue(kBasic[index][0], kBasic[index][1], kBasic[index][2]);
  }
  if (index == 18) return RgbValue(77, 0, 0);
  if (index >= 10 && index <= 249) {
    // Hue wheel: 24 groups of 15 degrees, each channel at a quarter step of the pure colour.
    const int group = index / 10 - 1;  // 0..23
    const int sector = group / 4;      // six 60-degree sectors
    const int step = group % 4;        // 0..3 quarters into the sector
    int quarters[3] = {0, 0, 0};       // red, green, blue in quarters (0..4)
    switch (sector) {
      case 0:
        quarters[0] = 4;
        quarters[1] = step;
        break;  // green rising
      case 1:
        quarters[1] = 4;
        quarters[0] = 4 - step;
        break;  // red falling
      case 2:
        quarters[1] = 4;
        quarters[2] = step;
        break;  // blue rising
      case 3:
        quarters[2] = 4;
        quarters[1] = 4 - step;
        break;  // green falling
      case 4:
        quarters[2] = 4;
        quarters[0] = step;
        break;  // red rising
      default:
        quarters[0] = 4;
        quarters[2] = 4 - step;
        break;  // blue falling
    }
    const int variant = index % 10;
    const double level = kLevels[variant / 2];
    int channel[3];
    for (int k = 0; k < 3; ++k) {
      const double fraction = quarters[k] / 4.0;
      channel[k] =
          static_cast<int>(variant % 2 == 0 ? std::floor(level * fraction)
                                            : std::floor(level / 2 + level / 2 * fraction));
    }
    return RgbValue(channel[0], channel[1], channel[2]);
  }
  if (index >= 250 && index <= 255) {
    const int grey = kGreys[index - 250];
    return RgbValue(grey, grey, grey);
  }
  if (index == 256 || index == 257) return RgbValue(255, 255, 255);
  return 0;
}

}  // namespace duvra::support
