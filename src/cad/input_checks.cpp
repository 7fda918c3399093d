#include "cad/input_checks.h"

#include <cmath>
#include <string>

#include "cad/error.h"

namespace duvra::cad {

void RequirePositive(double value, const char* what) {
  if (!(value > 0.0) || !std::isfinite(value))
    Raise(ErrorKind::InvalidInput, std::string("Invalid ") + what);
}

void RequireFinite(const Point3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    Raise(ErrorKind::InvalidInput, "Invalid point");
}

}  // namespace duvra::cad
