#pragma once
// The closed vertex list of one zone, walked from the segments its region explodes into.
//
// Segment ends are compared as 32-bit floats for exact equality, without a tolerance, and the
// search for the next segment always scans from the first one, so the direction of the walk
// and the corners recorded next to the leftmost vertex depend on the segments' order.

#include <optional>
#include <vector>

#include "cad/geometry.h"

namespace duvra::site {

struct OutlineSegment {
  cad::Point3 start, end;
};

struct PlanVertex {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlanVertex&, const PlanVertex&) = default;
};

struct ZoneOutline {
  // n walked vertices then the first one again: x, y, z per vertex (x and y single precision).
  std::vector<double> vertices;
  PlanVertex leftmost;
  // The far end of a segment starting at the leftmost vertex, the far start of one ending
  // there, as the search last met them.
  std::optional<PlanVertex> leftmostNext, leftmostPrev;
  // Plan box over every segment end (not rounded).
  cad::Box2 bounds;

  // The vertices as points, the closing vertex included.
  std::vector<cad::Point3> Points() const;
};

// Walks the segments into a closed list of exactly n vertices (a gap or a second loop repeats
// the last vertex found). Empty segments give an empty outline.
ZoneOutline WalkOutline(const std::vector<OutlineSegment>& segments);

}  // namespace duvra::site
