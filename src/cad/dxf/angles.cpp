/*
 * Converts angles between radians and degrees, checking each radian result by converting it back
 * through the other function.
 */
#include "cad/dxf/angles.h"

#include <cmath>
#include <numbers>

namespace duvra::dxf {

double DegreesFromRadians(double radians) { return radians * (180.0 / std::numbers::pi); }

double RadiansFromDegrees(double degrees) {
  const double radians = degrees * (std::numbers::pi / 180.0);
  // Infinities and NaN return here, before the search for a neighbour.
  if (!std::isfinite(radians) || DegreesFromRadians(radians) == degrees) return radians;
  double below = radians, above = radians;
  for (int step = 0; step < 8; ++step) {
    below = std::nextafter(below, -INFINITY);
    above = std::nextafter(above, INFINITY);
    if (DegreesFromRadians(below) == degrees) return below;
    if (DegreesFromRadians(above) == degrees) return above;
  }
  // None of the eight doubles on either side converts back exactly, so the plain product stands.
  return radians;
}

}  // namespace duvra::dxf
