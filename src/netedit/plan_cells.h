#pragma once
// Plan cells for finding the points that coincide with a point by table instead of by a search of
// the drawing: the cell of a coordinate, the size beyond which points are not placed in cells,
// the test of a point searched too far out to meet any, and the hash that spreads cells over a
// table. The point grid of Match and the line-end table of Edit's net definition share them.

#include <cmath>
#include <cstdint>

#include "cad/geometry.h"

namespace duvra::netedit::plan_cells {

// Points at or beyond this size in plan are not placed in cells; those held lie below it, where a
// double's spacing is under 0.001 and a cell number fits in 64 bits.
inline constexpr double kLargestCoordinate = 1e12;
// Cells searched reach this far around a point: wider than coincidence (0.1 in x and in y),
// whatever the rounding of the window's edges.
inline constexpr double kReach = 0.15;

inline bool Finite(const cad::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// A finite point small enough to be held.
inline bool Small(const cad::Point3& p) {
  return std::abs(p.x) < kLargestCoordinate && std::abs(p.y) < kLargestCoordinate;
}
// No point held is within reach of one this far out (or not finite).
inline bool FarFromAll(const cad::Point3& p) {
  return !Finite(p) || std::abs(p.x) >= 2 * kLargestCoordinate ||
         std::abs(p.y) >= 2 * kLargestCoordinate;
}

// floor(v * kPerUnit), for cells 1 / kPerUnit wide: a power of two keeps the product exact, and
// the coordinates held or searched lie well inside 64 bits. Without a call of floor.
template <int kPerUnit>
std::int64_t CellOf(double v) {
  static_assert(kPerUnit > 0 && (kPerUnit & (kPerUnit - 1)) == 0);
  const double scaled = v * kPerUnit;
  const auto cell = static_cast<std::int64_t>(scaled);
  return static_cast<double>(cell) > scaled ? cell - 1 : cell;
}

// A hash of a cell, spread over all 64 bits.
inline std::uint64_t Mix(std::int64_t cx, std::int64_t cy) {
  std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                    (static_cast<std::uint64_t>(cy) + 0x632BE59BD9B4E019ull);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

}  // namespace duvra::netedit::plan_cells
