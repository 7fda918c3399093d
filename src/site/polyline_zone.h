#pragma once
// A zone or package drawn as a polyline: its vertices (closed implicitly), its plan box and the
// point where the zone's label or block goes.

#include <optional>
#include <vector>

#include "cad/document.h"
#include "cad/entity.h"
#include "cad/geometry.h"

namespace duvra::site {

struct PolylineZone {
  // x and y of each vertex in order, z = 0; the first vertex is not repeated at the end.
  std::vector<cad::Point3> vertices;
  cad::Box2 bounds;
  // A quarter of the way from the last vertex towards the middle of it and its two neighbours
  // (nudged by 0.1), so that it lies inside a convex corner.
  cad::Point3 labelPoint;

  const cad::Point3& LastVertex() const { return vertices.back(); }
  // Window-polygon selections need three corners at least.
  bool CanSelectInside() const { return vertices.size() >= 3; }
};

// The zone of a LWPOLYLINE or POLYLINE; nothing for another entity or one without vertices.
std::optional<PolylineZone> ReadPolylineZone(const cad::Entity& outline);

// Zooms to the zone's box, then out to 0.9 of it, so the outline shows with a margin.
void ZoomToZone(cad::Document& document, const PolylineZone& zone);

}  // namespace duvra::site
