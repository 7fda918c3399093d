#pragma once
// Small number and geometry utilities shared by many commands: fixed-decimal texts, chainages,
// segment angles and colour indices (plan distances are the drawing database's: cad::PlanDistance).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvra::support {

// The number with exactly `decimals` decimals (halves to even), no blanks: 3.14159, 2 -> "3.14";
// -0.25, 2 -> "-0.25"; -0.001, 2 -> "0.00". A text is taken as the number it reads as (strict
// reading); a text that is no number, or a missing value, gives "".
std::string FormatFixed(double value, int decimals);
std::string FormatFixed(std::string_view text, int decimals);
std::string FormatFixed(std::optional<double> value, int decimals);

// Chainage "km+mmm": 1234.4 -> "1+234", 999.6 -> "1+000", -20 -> "-0+020".
std::string ChainageText(double metres);

// Slope dy/dx and direction of a plan segment, with the system's constant 3.14159 for pi.
struct SegmentAngleResult {
  double slope = 0.0;
  double radians = 0.0;
  double degrees = 0.0;
};
SegmentAngleResult SegmentAngle(double x1, double y1, double x2, double y2);

// Colour index to a screen colour: red in the lowest byte, green in the second, blue in the third.
std::uint32_t AciToRgb(int index);
constexpr std::uint32_t RgbValue(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
         (static_cast<std::uint32_t>(blue) << 16);
}

}  // namespace duvra::support
