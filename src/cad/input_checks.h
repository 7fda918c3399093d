#pragma once
// Checks of values handed to the database; a bad one raises InvalidInput.

#include "cad/geometry.h"

namespace duvra::cad {

// Coordinates and sizes stay within ±1e20 so that everything computed from them (extents, text
// boxes, transforms) stays finite; a drawing file holding more is refused on reading.
inline constexpr double kMaxMagnitude = 1e20;

// A length, height or size that must be a number above 0 and at most kMaxMagnitude.
void RequirePositive(double value, const char* what);
// A point whose coordinates must all be finite and within ±kMaxMagnitude.
void RequireFinite(const Point3& p);

}  // namespace duvra::cad
