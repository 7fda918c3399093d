/*
 * Turns a drawn outline into the plain vertex list, box and label point that the zone code works
 * with. ReadPolylineZone rejects an empty vertex list first, because LabelPoint takes the first
 * and last vertex unchecked.
 */
#include "site/polyline_zone.h"

namespace duvra::site {

namespace {

std::vector<cad::Point3> PlanVertices(const cad::Entity& outline) {
  std::vector<cad::Point3> points;
  if (outline.Type() == cad::EntityType::LwPolyline) {
    for (const cad::LwVertex& v : static_cast<const cad::LwPolyline&>(outline).Vertices())
      points.push_back({v.x, v.y, 0.0});
  } else if (outline.Type() == cad::EntityType::Polyline) {
    const auto& polyline = static_cast<const cad::Polyline&>(outline);
    for (std::size_t i = 0; i < polyline.NumberOfVertices(); ++i) {
      const cad::Point3 p = polyline.Coordinate(i);
      points.push_back({p.x, p.y, 0.0});
    }
  }
  return points;
}

// With the last vertex at (0, 0) and its neighbours at (12, 0) and (0, 12), the mean plus 0.1 is
// (4.1, 4.1), and halving twice towards the last vertex gives (1.025, 1.025). A single vertex
// serves as its own neighbours.
cad::Point3 LabelPoint(const std::vector<cad::Point3>& v) {
  const cad::Point3& last = v.back();
  const cad::Point3& before = v.size() >= 2 ? v[v.size() - 2] : last;
  const cad::Point3& after = v.front();
  cad::Point3 p{(last.x + before.x + after.x) / 3 + 0.1, (last.y + before.y + after.y) / 3 + 0.1,
                0.0};
  for (int i = 0; i < 2; ++i) p = {(p.x + last.x) / 2, (p.y + last.y) / 2, 0.0};
  return p;
}

}  // namespace

std::optional<PolylineZone> ReadPolylineZone(const cad::Entity& outline) {
  PolylineZone zone;
  zone.vertices = PlanVertices(outline);
  if (zone.vertices.empty()) return std::nullopt;
  for (const cad::Point3& p : zone.vertices) zone.bounds.Include(p);
  zone.labelPoint = LabelPoint(zone.vertices);
  return zone;
}

void ZoomToZone(cad::Document& document, const PolylineZone& zone) {
  document.ZoomWindow({zone.bounds.minX, zone.bounds.minY, 0.0},
                      {zone.bounds.maxX, zone.bounds.maxY, 0.0});
  document.ZoomScaled(0.9, 1);
}

}  // namespace duvra::site
