/*
 * Compares numbers with kMaxMagnitude and raises InvalidInput for those outside the range.
 */
#include "cad/input_checks.h"

#include <cmath>
#include <string>

#include "cad/error.h"

namespace duvra::cad {

void RequirePositive(double value, const char* what) {
  // Both tests are negated so that NaN, which fails each comparison, is refused too.
  if (!(value > 0.0) || !(value <= kMaxMagnitude))
    Raise(ErrorKind::InvalidInput, std::string("Invalid ") + what);
}

void RequireFinite(const Point3& p) {
  const auto inRange = [](double v) { return std::fabs(v) <= kMaxMagnitude; };  // false for NaN
  if (!inRange(p.x) || !inRange(p.y) || !inRange(p.z))
    Raise(ErrorKind::InvalidInput, "Invalid point");
}

}  // namespace duvra::cad
