#pragma once
// Checks of values handed to the database; a bad one raises InvalidInput.

#include "cad/geometry.h"

namespace duvra::cad {

// A length, height or scale that must be a finite number above 0.
void RequirePositive(double value, const char* what);
// A point whose coordinates must all be finite.
void RequireFinite(const Point3& p);

}  // namespace duvra::cad
