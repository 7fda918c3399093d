#pragma once
// The labels at a line's manholes: names, levels, the stubs and texts of the lines that enter or
// leave the band.

#include <string>

namespace duvra::profile::render {

// The manhole drop tests: two inverts (single precision) that differ by more than `limit`. The
// difference is taken to 0.0001 first, so that levels given to the centimetre that differ by
// exactly the limit do not count.
bool InvertsDiffer(float a, float b, double limit);

// The slope per mille with at most one decimal: 0.00349 -> "3.5", 0.004 -> "4", 0.0007 -> ".7".
std::string SlopePerMilleText(float slope);

}  // namespace duvra::profile::render
