/*
 * Chains a zone's segments, which may run in either direction, into one closed vertex list.
 * WalkOutline rounds the ends to single precision, then in each round writes one vertex and looks
 * for an unused segment touching the chain, reversing it where needed. The same search records the
 * corners beside the leftmost vertex, and Points regroups the flat coordinates.
 */
#include "site/zone_outline.h"

#include <utility>

namespace duvra::site {

namespace {

struct FloatVertex {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const FloatVertex&, const FloatVertex&) = default;
};

FloatVertex Single(const cad::Point3& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}
PlanVertex Plan(const FloatVertex& v) { return {v.x, v.y}; }

}  // namespace

std::vector<cad::Point3> ZoneOutline::Points() const {
  std::vector<cad::Point3> points;
  points.reserve(vertices.size() / 3);
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
    points.push_back({vertices[i], vertices[i + 1], vertices[i + 2]});
  return points;
}

ZoneOutline WalkOutline(const std::vector<OutlineSegment>& segments) {
  ZoneOutline outline;
  const std::size_t n = segments.size();
  if (n == 0) return outline;
  std::vector<FloatVertex> starts(n), ends(n);
  std::vector<bool> taken(n, false);
  for (std::size_t t = 0; t < n; ++t) {
    starts[t] = Single(segments[t].start);
    ends[t] = Single(segments[t].end);
    outline.bounds.Include(segments[t].start);
    outline.bounds.Include(segments[t].end);
  }
  // The whole outline takes its height from the first segment's start.
  const double z = segments[0].start.z;

  outline.vertices.assign(3 * n + 3, 0.0);
  taken[0] = true;
  FloatVertex next = starts[0];
  FloatVertex chainEnd = ends[0];
  FloatVertex leftmost = next;
  std::size_t cursor = 0;
  // Runs n rounds: for n = 4 the cursor takes 0, 3, 6 and 9, then stops at 12, where the closing
  // vertex goes.
  while (cursor + 1 <= 3 * n) {
    outline.vertices[cursor] = next.x;
    outline.vertices[cursor + 1] = next.y;
    outline.vertices[cursor + 2] = z;
    cursor += 3;
    if (next.x < leftmost.x) leftmost = next;
    for (std::size_t t = 0; t < n; ++t) {
      // Comes before the taken check, so used segments count too, in their swapped direction if
      // they were reversed.
      if (starts[t] == leftmost) outline.leftmostNext = Plan(ends[t]);
      if (ends[t] == leftmost) outline.leftmostPrev = Plan(starts[t]);
      if (taken[t]) continue;
      // Continue from the current segment's far end, or turn round at the vertex just written.
      bool fits = true;
      if (starts[t] == chainEnd) {
      } else if (starts[t] == next) {
        std::swap(starts[t], ends[t]);
      } else if (ends[t] == next) {
      } else if (ends[t] == chainEnd) {
        std::swap(starts[t], ends[t]);
      } else {
        fits = false;
      }
      if (!fits) continue;
      // With A-B first and D-A next, A is written, D-A ends at next, so D follows and chainEnd
      // becomes A.
      next = starts[t];
      chainEnd = ends[t];
      taken[t] = true;
      break;
    }
  }
  for (std::size_t k = 0; k < 3; ++k) outline.vertices[cursor + k] = outline.vertices[k];
  outline.leftmost = Plan(leftmost);
  return outline;
}

}  // namespace duvra::site
