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
  // Below 2^63 the whole number converts exactly, and its digits are those printf gives.
  if (std::fabs(whole) < 9.2e18) {
    char digits[24];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(whole)).ptr;
    return std::string(digits, end);
  }
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.0f", whole);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  if (decimals < 0) decimals = 0;
  const double scale = PowerOfTen(decimals);

  // Rounding is only applied while the scaled value fits a 32-bit integer.
  const double scaled = RoundHalfEven(value * scale);
  const bool fits = scaled >= -2147483648.0 && scaled <= 2147483647.0;
  const double rounded = fits ? scaled / scale : value;

  double whole = std::trunc(rounded);
  double fraction = RoundHalfEven(std::fabs(rounded - whole) * scale);
  if (fraction >= scale) {
    fraction = 0.0;
    whole += rounded < 0 ? -1.0 : 1.0;
  }

  std::string text = WholeNumberText(whole);
  if (decimals > 0) {
    std::string digits = WholeNumberText(fraction);
    text += '.';
    text.append(static_cast<std::size_t>(decimals) - std::min(digits.size(), std::size_t(decimals)),
                '0');
    text += digits;
  }
  if (value < 0 && whole == 0.0 && fraction > 0.0) text.insert(0, 1, '-');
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
