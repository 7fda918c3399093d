#pragma once
// Degrees in files, radians in memory. The conversion back from degrees is nudged to the double
// whose degrees print as the very text read, so that a load and a save give the same bytes.

namespace duvra::dxf {

double DegreesFromRadians(double radians);
double RadiansFromDegrees(double degrees);

}  // namespace duvra::dxf
