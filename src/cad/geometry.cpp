/*
 * Plane geometry for segments, boxes, circles, polygons, bulged polylines and text boxes. Most
 * tests look at x and y alone; z counts in Distance3d and is carried through by IntersectLines and
 * the text corners. Polygon tests first drop a repeated closing vertex, then combine a distance to
 * the boundary, an even-odd test and pairwise edge checks through SegmentsMeet. An eps argument is
 * a distance in coordinate units, and a gap exactly equal to it counts as touching. The functions
 * keep no state between calls.
 */
#include "cad/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace duvra::cad {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Orientation of c relative to a->b: >0 left, <0 right, 0 collinear.
double Orient(const Point3& a, const Point3& b, const Point3& c) {
  return Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

// The polygon without a repeated closing vertex.
std::vector<Point3> OpenRing(const std::vector<Point3>& polygon) {
  std::vector<Point3> ring = polygon;
  // Exact comparison in x and y, repeated so that several closing copies all go; a square given as
  // five points becomes four. The size check keeps one vertex when all coincide.
  while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
    ring.pop_back();
  return ring;
}

// True when the boxes of segments a and b are further apart along x or y than eps by a clear
// margin, so that no distance between them, as computed, can come within eps: the four
// distances need not be computed. The margin is far above the rounding of those distances;
// a NaN or infinite coordinate never counts as apart.
bool BoxesApartBeyond(const Point3& a1, const Point3& a2, const Point3& b1, const Point3& b2,
                      double eps) {
  if (!std::isfinite(a1.x + a1.y + a2.x + a2.y + b1.x + b1.y + b2.x + b2.y + eps)) return false;
  const double largest = std::max({std::abs(a1.x), std::abs(a1.y), std::abs(a2.x), std::abs(a2.y),
                                   std::abs(b1.x), std::abs(b1.y), std::abs(b2.x), std::abs(b2.y)});
  // The margin grows with the coordinates: with a largest value of 999 and eps 0.01 the limit is
  // 0.010001.
  const double limit = eps + 1e-9 * (1.0 + largest);
  // The gap between the spans [p, q] and [r, s] in either order; negative where they overlap.
  const auto gap = [](double p, double q, double r, double s) {
    // For spans [0, 2] and [5, 7] this is max(5 - 2, 0 - 7) = 3; for [0, 4] and [3, 6] it is -1.
    return std::max(std::min(r, s) - std::max(p, q), std::min(p, q) - std::max(r, s));
  };
  return gap(a1.x, a2.x, b1.x, b2.x) > limit || gap(a1.y, a2.y, b1.y, b2.y) > limit;
}

// Counts the edges crossed by a ray from p towards +x; an odd count means inside. Rounding may put
// a point on the boundary on either side, so callers settle that case with DistanceToRing first.
bool EvenOddInside(const Point3& p, const std::vector<Point3>& ring) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point3& a = ring[i];
    const Point3& b = ring[j];
    // A vertex level with p counts as below it, so a ray through a shared vertex does not count
    // both edges of a side it crosses once. Horizontal edges fail the test, which also keeps the
    // division below from dividing by zero.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// Includes the closing edge from the last vertex to the first. An empty ring gives infinity, and a
// single vertex gives the plain distance to it.
double DistanceToRing(const Point3& p, const std::vector<Point3>& ring) {
  double best = std::numeric_limits<double>::infinity();
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i)
    best = std::min(best, DistancePointSegment(p, ring[i], ring[(i + 1) % n]));
  return best;
}

// Calls edge(a, b) for every edge of the implicitly closed ring; stops when it returns true.
template <class F>
bool AnyRingEdge(const std::vector<Point3>& ring, F&& edge) {
  const std::size_t n = ring.size();
  // A single vertex is passed as an edge of zero length, so point shapes still take part in the
  // edge tests. Two vertices make one edge, not the same one in both directions.
  if (n == 1) return edge(ring[0], ring[0]);
  const std::size_t edges = n == 2 ? 1 : n;
  for (std::size_t i = 0; i < edges; ++i)
    if (edge(ring[i], ring[(i + 1) % n])) return true;
  return false;
}

struct Arc {
  Point3 center;
  double radius = 0.0;
  double startAngle = 0.0;
  double sweep = 0.0;  // signed, counter-clockwise positive
};

// A bulge is the tangent of a quarter of the sweep. The bulge must be nonzero and the vertices
// distinct, since both are divided by. From (0, 0) to (2, 0) with bulge 1 the sweep is pi, the
// offset 0, the centre (1, 0), the radius 1 and the start angle pi, so the arc dips below the
// chord.
Arc ArcOfBulge(const BulgeVertex& a, const BulgeVertex& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double chord = std::hypot(dx, dy);
  Arc arc;
  arc.sweep = 4.0 * std::atan(a.bulge);
  // Signed distance from the chord's midpoint to the centre, positive to the left of a->b. It
  // changes sign once the arc exceeds a half circle.
  const double offset = chord / 2.0 * (1.0 - a.bulge * a.bulge) / (2.0 * a.bulge);
  arc.center = {(a.x + b.x) / 2.0 - dy / chord * offset, (a.y + b.y) / 2.0 + dx / chord * offset,
                0.0};
  arc.radius = std::hypot(a.x - arc.center.x, a.y - arc.center.y);
  arc.startAngle = std::atan2(a.y - arc.center.y, a.x - arc.center.x);
  return arc;
}

}  // namespace

Box2 Box2::Of(const Point3& a, const Point3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Box2::IsFinite() const {
  return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
}

void Box2::Include(const Point3& p) {
  // An empty box is replaced, not merged, so its own limits never enter the minimum and maximum.
  if (IsEmpty()) {
    *this = Around(p);
    return;
  }
  minX = std::min(minX, p.x);
  minY = std::min(minY, p.y);
  maxX = std::max(maxX, p.x);
  maxY = std::max(maxY, p.y);
}

void Box2::Include(const Box2& other) {
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    *this = other;
    return;
  }
  minX = std::min(minX, other.minX);
  minY = std::min(minY, other.minY);
  maxX = std::max(maxX, other.maxX);
  maxY = std::max(maxY, other.maxY);
}

Box2 Box2::Grown(double by) const {
  // Growing must not turn an empty box into one that has an area.
  if (IsEmpty()) return *this;
  return {minX - by, minY - by, maxX + by, maxY + by};
}

bool Box2::Intersects(const Box2& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  // Closed comparison: boxes that share only an edge or a corner intersect.
  return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
}

bool Box2::Contains(const Box2& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  return minX <= o.minX && o.maxX <= maxX && minY <= o.minY && o.maxY <= maxY;
}

bool Box2::Contains(const Point3& p) const {
  return !IsEmpty() && minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
}

double PlanDistance(const Point3& a, const Point3& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double Distance3d(const Point3& a, const Point3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Brings an angle into [0, 2 pi); NaN and infinity become 0.
double NormalizeAngle(double radians) {
  if (!std::isfinite(radians)) return 0.0;
  double a = std::fmod(radians, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  // A tiny negative angle such as -1e-20 rounds to exactly 2 pi after the addition, which would
  // fall outside the half-open range.
  if (a >= kTwoPi) a = 0.0;
  return a;
}

double AngleFromXAxis(const Point3& a, const Point3& b) {
  return NormalizeAngle(std::atan2(b.y - a.y, b.x - a.x));
}

double DistancePointSegment(const Point3& p, const Point3& a, const Point3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  // Both ends coincide, so there is no direction to project on and the division below would fail.
  if (lengthSquared == 0.0) return PlanDistance(p, a);
  // Clamping keeps the foot of the perpendicular on the segment. For p (7, 4) and the segment (0,
  // 0)-(4, 0), 28 / 16 = 1.75 becomes 1, and the distance is 5, measured from the end (4, 0).
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool SegmentMeetsBox(const Point3& a, const Point3& b, const Box2& box, double eps) {
  if (box.IsEmpty()) return false;
  // A box that is a single point gets a true round distance; growing it would test a square
  // instead.
  if (box.minX == box.maxX && box.minY == box.maxY)
    return DistancePointSegment({box.minX, box.minY, 0.0}, a, b) <= eps;
  const Box2 g = box.Grown(eps);
  if (g.Contains(a) || g.Contains(b)) return true;
  // Liang-Barsky clipping of a-b against the grown box.
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Each side i admits the part of the segment where p[i] * t <= q[i]. For (-1, 1)-(3, 1) against
  // a box from (0, 0) to (2, 2) with eps 0, the left side gives t >= 0.25 and the right side t <=
  // 0.75, so a piece remains.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - g.minX, g.maxX - a.x, a.y - g.minY, g.maxY - a.y};
  double t0 = 0.0, t1 = 1.0;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either wholly beyond it or not limited by it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

bool SegmentsMeet(const Point3& a1, const Point3& a2, const Point3& b1, const Point3& b2,
                  double eps) {
  const double o1 = Orient(a1, a2, b1), o2 = Orient(a1, a2, b2);
  const double o3 = Orient(b1, b2, a1), o4 = Orient(b1, b2, a2);
  // Strict signs accept only a true crossing. Touching and collinear segments go on to the
  // distance test, where the four end distances suffice because segments that do not cross are
  // closest at an end of one of them.
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
    return true;
  if (BoxesApartBeyond(a1, a2, b1, b2, eps)) return false;
  const double d = std::min({DistancePointSegment(b1, a1, a2), DistancePointSegment(b2, a1, a2),
                             DistancePointSegment(a1, b1, b2), DistancePointSegment(a2, b1, b2)});
  return d <= eps;
}

// Tests the circle's outline, not its disc. The box meets it when its nearest point is not beyond
// the radius and its farthest not short of it. With radius 5 around (0, 0), a box from (0, 0) to
// (1, 1) reaches only 1.41 and does not meet.
bool CircleMeetsBox(const Point3& center, double radius, const Box2& box, double eps) {
  if (box.IsEmpty()) return false;
  const double nearX = std::clamp(center.x, box.minX, box.maxX);
  const double nearY = std::clamp(center.y, box.minY, box.maxY);
  const double nearest = std::hypot(center.x - nearX, center.y - nearY);
  const double farX = std::max(std::abs(center.x - box.minX), std::abs(center.x - box.maxX));
  const double farY = std::max(std::abs(center.y - box.minY), std::abs(center.y - box.maxY));
  const double farthest = std::hypot(farX, farY);
  return nearest <= radius + eps && farthest >= radius - eps;
}

std::optional<Point3> IntersectLines(const Point3& a1, const Point3& a2, const Point3& b1,
                                     const Point3& b2, int extend) {
  const double d1x = a2.x - a1.x, d1y = a2.y - a1.y;
  const double d2x = b2.x - b1.x, d2y = b2.y - b1.y;
  const double len1 = std::hypot(d1x, d1y), len2 = std::hypot(d2x, d2y);
  if (len1 == 0.0 || len2 == 0.0) return std::nullopt;
  const double denom = Cross(d1x, d1y, d2x, d2y);
  // Dividing by both lengths would give the sine of the angle between the lines, so the limit does
  // not depend on how long the segments are.
  if (std::abs(denom) <= 1e-12 * len1 * len2) return std::nullopt;  // parallel or collinear
  const double ex = b1.x - a1.x, ey = b1.y - a1.y;
  // t and u are the positions along the first and second segment, 0 at the start and 1 at the end.
  // For (0, 0)-(4, 0) and (1, -1)-(1, 1), denom is 8, t = 2 / 8 = 0.25 and u = 4 / 8 = 0.5, which
  // gives (1, 0).
  const double t = Cross(ex, ey, d2x, d2y) / denom;
  const double u = Cross(ex, ey, d1x, d1y) / denom;
  // A fraction of each segment's length, not a distance in coordinate units.
  constexpr double kSlack = 1e-9;  // ends meeting exactly still count after rounding
  const bool extendFirst = extend == 1 || extend == 3;
  const bool extendSecond = extend == 2 || extend == 3;
  if (!extendFirst && (t < -kSlack || t > 1.0 + kSlack)) return std::nullopt;
  if (!extendSecond && (u < -kSlack || u > 1.0 + kSlack)) return std::nullopt;
  // z is interpolated along the first line alone, so swapping the two lines can change the z of
  // the result.
  return Point3{a1.x + t * d1x, a1.y + t * d1y, a1.z + t * (a2.z - a1.z)};
}

std::optional<Point3> IntersectSegments(const Point3& a1, const Point3& a2, const Point3& b1,
                                        const Point3& b2) {
  return IntersectLines(a1, a2, b1, b2, 0);
}

bool PointStrictlyInPolygon(const Point3& p, const std::vector<Point3>& polygon, double eps) {
  const std::vector<Point3> ring = OpenRing(polygon);
  if (ring.size() < 3) return false;
  if (DistanceToRing(p, ring) <= eps) return false;
  return EvenOddInside(p, ring);
}

bool PointInOrOnPolygon(const Point3& p, const std::vector<Point3>& polygon, double eps) {
  const std::vector<Point3> ring = OpenRing(polygon);
  if (ring.empty()) return false;
  if (DistanceToRing(p, ring) <= eps) return true;
  // One or two vertices enclose nothing, so such shapes match only through the distance test
  // above.
  return ring.size() >= 3 && EvenOddInside(p, ring);
}

bool OutlineStrictlyInPolygon(const std::vector<Point3>& outline,
                              const std::vector<Point3>& polygon, double eps) {
  const std::vector<Point3> ring = OpenRing(polygon);
  if (ring.size() < 3 || outline.empty()) return false;
  for (const Point3& corner : outline)
    if (DistanceToRing(corner, ring) <= eps || !EvenOddInside(corner, ring)) return false;
  const std::vector<Point3> shape = OpenRing(outline);
  // Corners inside are not enough: in a U-shaped polygon an edge can leap the notch between two
  // inside corners. No edge of the outline may therefore touch the boundary.
  return !AnyRingEdge(ring, [&](const Point3& p1, const Point3& p2) {
    return AnyRingEdge(shape, [&](const Point3& q1, const Point3& q2) {
      return SegmentsMeet(p1, p2, q1, q2, eps);
    });
  });
}

bool PathMeetsFilledPolygon(const std::vector<Point3>& path, const std::vector<Point3>& shape,
                            double eps) {
  const std::vector<Point3> ring = OpenRing(shape);
  if (path.empty() || ring.empty()) return false;
  // If the path starts outside, it can only reach the interior through an edge, so testing one
  // point and then the edges is enough. A path of one point is settled here.
  if (PointInOrOnPolygon(path.front(), ring, eps)) return true;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const bool hit = AnyRingEdge(ring, [&](const Point3& q1, const Point3& q2) {
      return SegmentsMeet(path[i], path[i + 1], q1, q2, eps);
    });
    if (hit) return true;
  }
  return false;
}

bool FilledPolygonsMeet(const std::vector<Point3>& a, const std::vector<Point3>& b, double eps) {
  const std::vector<Point3> ra = OpenRing(a), rb = OpenRing(b);
  if (ra.empty() || rb.empty()) return false;
  // One vertex from each side detects a polygon lying wholly within the other, where no edges
  // meet.
  if (PointInOrOnPolygon(ra.front(), rb, eps) || PointInOrOnPolygon(rb.front(), ra, eps))
    return true;
  return AnyRingEdge(ra, [&](const Point3& p1, const Point3& p2) {
    return AnyRingEdge(
        rb, [&](const Point3& q1, const Point3& q2) { return SegmentsMeet(p1, p2, q1, q2, eps); });
  });
}

std::vector<Point3> BoxCorners(const Box2& box) {
  return {{box.minX, box.minY, 0.0},
          {box.maxX, box.minY, 0.0},
          {box.maxX, box.maxY, 0.0},
          {box.minX, box.maxY, 0.0}};
}

// Shoelace sum over the closed outline plus the circular segment between each bulged edge and its
// chord. Vertices (0, 0) and (2, 0), both with bulge 1, have a shoelace sum of 0 and two segments
// of pi / 2, giving pi, a full circle of radius 1.
double PolylineArea(const std::vector<BulgeVertex>& v) {
  const std::size_t n = v.size();
  if (n < 2) return 0.0;
  double twiceArea = 0.0, arcs = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const BulgeVertex& a = v[i];
    const BulgeVertex& b = v[(i + 1) % n];
    twiceArea += Cross(a.x, a.y, b.x, b.y);
    if (a.bulge != 0.0 && (a.x != b.x || a.y != b.y)) {
      const double theta = 4.0 * std::atan(std::abs(a.bulge));
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      const double radius = chord / (2.0 * std::sin(theta / 2.0));
      const double segment = radius * radius / 2.0 * (theta - std::sin(theta));
      // Signed like the shoelace sum: a positive bulge adds area to a counter-clockwise outline
      // and takes it from a clockwise one. The absolute value must wait until both parts are
      // summed.
      arcs += a.bulge > 0.0 ? segment : -segment;
    }
  }
  return std::abs(twiceArea / 2.0 + arcs);
}

double LoopArea(const std::vector<Point3>& loop) {
  std::vector<BulgeVertex> v;
  v.reserve(loop.size());
  for (const Point3& p : loop) v.push_back({p.x, p.y, 0.0});
  return PolylineArea(v);
}

Box2 PolylineExtents(const std::vector<BulgeVertex>& v) {
  Box2 box;
  for (std::size_t i = 0; i < v.size(); ++i) {
    box.Include(Point3{v[i].x, v[i].y, 0.0});
    // The path is taken as open, so the last vertex's bulge adds nothing here, while PolylineArea
    // follows it back to the first vertex.
    if (v[i].bulge == 0.0 || i + 1 >= v.size()) continue;
    const BulgeVertex& b = v[i + 1];
    if (v[i].x == b.x && v[i].y == b.y) continue;
    const Arc arc = ArcOfBulge(v[i], b);
    for (int k = 0; k < 4; ++k) {
      const double phi = k * std::numbers::pi / 2.0;
      // Angle travelled from the arc's start, in its own direction, to each axis direction; only
      // there can an arc pass its end points in x or y. With start pi and sweep pi, 3 pi / 2 is
      // reached after pi / 2 and counts, while pi / 2 would need 3 pi / 2 and does not.
      const double delta = arc.sweep > 0.0 ? NormalizeAngle(phi - arc.startAngle)
                                           : NormalizeAngle(arc.startAngle - phi);
      if (delta <= std::abs(arc.sweep))
        box.Include(Point3{arc.center.x + arc.radius * std::cos(phi),
                           arc.center.y + arc.radius * std::sin(phi), 0.0});
    }
  }
  return box;
}

// Trailing spaces are not counted, and %%c, %%d and %%p in either case count as one character
// each. "%%c20 " gives 3.
int VisibleCharacterCount(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  int count = 0;
  for (std::size_t i = 0; i < end;) {
    if (i + 2 < end && text[i] == '%' && text[i + 1] == '%') {
      const char c = static_cast<char>(text[i + 2] | 0x20);
      if (c == 'c' || c == 'd' || c == 'p') {
        ++count;
        i += 3;
        continue;
      }
    }
    // Skips UTF-8 continuation bytes, so a multibyte character counts once.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    ++i;
  }
  return count;
}

std::vector<Point3> TextBoxCorners(std::string_view text, const TextPlacement& t) {
  const std::array<Point3, 4> corners =
      TurnedTextBoxCorners(text, t, std::cos(t.rotation), std::sin(t.rotation));
  return {corners.begin(), corners.end()};
}

// c and s must be the cosine and sine of the text's rotation; t.rotation is not read here, so a
// caller can reuse them for several texts.
std::array<Point3, 4> TurnedTextBoxCorners(std::string_view text, const TextPlacement& t, double c,
                                           double s) {
  // An estimate, not font metrics: four characters of height 2.5 and width factor 1 give 0.8 * 2.5
  // * 4 = 8.
  const double width = 0.8 * t.height * t.widthFactor * VisibleCharacterCount(text);
  const double height = t.height;
  int column = 0;  // 0 left, 1 centre, 2 right
  int row = 3;     // 0 top, 1 middle, 2 bottom, 3 baseline
  bool fromAlignmentPoint = true;
  switch (t.alignment) {
    case 1: column = 1; break;
    case 2: column = 2; break;
    case 4:
      column = 1;
      row = 1;
      break;
    default:
      if (t.alignment >= 6 && t.alignment <= 14) {
        // Codes 6 to 14 run left, centre, right within each row, from top to bottom. Code 10 gives
        // column 1 and row 1, the middle centre.
        column = (t.alignment - 6) % 3;
        row = (t.alignment - 6) / 3;
      } else {
        fromAlignmentPoint = false;  // left, aligned, fit: from the insertion point
      }
  }
  const Point3 anchor = fromAlignmentPoint ? t.alignmentPoint : t.insertionPoint;
  const double ox = -width * column / 2.0;
  const double oy = row == 0 ? -height : row == 1 ? -height / 2.0 : 0.0;
  const auto corner = [&](double lx, double ly) {
    const double x = lx + ox, y = ly + oy;
    // The offset is applied before the turn, so the text rotates about its anchor and not about a
    // corner of the box.
    return Point3{anchor.x + x * c - y * s, anchor.y + x * s + y * c, anchor.z};
  };
  return {corner(0.0, 0.0), corner(width, 0.0), corner(width, height), corner(0.0, height)};
}

}  // namespace duvra::cad
