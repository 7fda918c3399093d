#pragma once
// Plan geometry used by selections, extents and entity members. All in doubles; angles in
// radians. "Plan" means x and y only; z is carried but ignored by the tests here.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace duvra::cad {

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Point3&, const Point3&) = default;
};

// Axis-aligned plan rectangle. An empty box has min > max.
struct Box2 {
  double minX = 1.0;
  double minY = 1.0;
  double maxX = -1.0;
  double maxY = -1.0;

  static Box2 Of(const Point3& a, const Point3& b);  // corners in any order
  static Box2 Around(const Point3& p) { return Of(p, p); }
  bool IsEmpty() const { return minX > maxX || minY > maxY; }
  // False when a corner overflowed or is undefined (an extent too large to compute).
  bool IsFinite() const;
  void Include(const Point3& p);
  void Include(const Box2& other);
  Box2 Grown(double by) const;
  bool Intersects(const Box2& other) const;  // closed
  bool Contains(const Box2& other) const;    // closed
  bool Contains(const Point3& p) const;      // closed
  double Width() const { return IsEmpty() ? 0.0 : maxX - minX; }
  double Height() const { return IsEmpty() ? 0.0 : maxY - minY; }
  friend bool operator==(const Box2&, const Box2&) = default;
};

// Default tolerance of the geometric tests (drawing units); a document may set its own.
inline constexpr double kDefaultEpsilon = 1e-6;

double PlanDistance(const Point3& a, const Point3& b);
double Distance3d(const Point3& a, const Point3& b);
// atan2 of the plan direction a -> b, normalised to [0, 2*pi).
double AngleFromXAxis(const Point3& a, const Point3& b);
double NormalizeAngle(double radians);  // to [0, 2*pi)

// Plan distance from p to the segment a-b.
double DistancePointSegment(const Point3& p, const Point3& a, const Point3& b);

// Whether the segment a-b meets the closed rectangle grown by eps. A degenerate rectangle
// (a point) becomes a distance test.
bool SegmentMeetsBox(const Point3& a, const Point3& b, const Box2& box, double eps);

// Whether two segments cross or touch within eps (collinear overlap included).
bool SegmentsMeet(const Point3& a1, const Point3& a2, const Point3& b1, const Point3& b2,
                  double eps);

// Whether the circle's circumference meets the rectangle (grown by eps) or the circle lies
// inside it. A rectangle wholly inside the disc does not hit.
bool CircleMeetsBox(const Point3& center, double radius, const Box2& box, double eps);

// Plan intersection of two segments, without extension: 0 or 1 point. Parallel and collinear
// segments give none. z is interpolated along the first segment.
std::optional<Point3> IntersectSegments(const Point3& a1, const Point3& a2, const Point3& b1,
                                        const Point3& b2);
// Same with extension: extend 0 none, 1 the first, 2 the second, 3 both (infinite lines).
std::optional<Point3> IntersectLines(const Point3& a1, const Point3& a2, const Point3& b1,
                                     const Point3& b2, int extend);

// Even-odd test; a point within eps of the outline counts as outside. The polygon is
// closed implicitly; a repeated closing vertex is accepted.
bool PointStrictlyInPolygon(const Point3& p, const std::vector<Point3>& polygon, double eps);

// Whether the closed outline (corners, implicitly closed) lies wholly and strictly inside
// the polygon: every corner strictly inside and no polygon edge crossing the outline.
bool OutlineStrictlyInPolygon(const std::vector<Point3>& outline,
                              const std::vector<Point3>& polygon, double eps);

// Whether the polyline path (open chain) crosses or touches the closed shape given by its
// corners (implicitly closed), or lies inside it.
bool PathMeetsFilledPolygon(const std::vector<Point3>& path, const std::vector<Point3>& shape,
                            double eps);
// Whether two filled shapes (corners, implicitly closed) overlap or touch within eps.
bool FilledPolygonsMeet(const std::vector<Point3>& a, const std::vector<Point3>& b, double eps);
// Even-odd test where a point within eps of the outline counts as inside.
bool PointInOrOnPolygon(const Point3& p, const std::vector<Point3>& polygon, double eps);
// The four corners of a box, counter-clockwise from (minX, minY).
std::vector<Point3> BoxCorners(const Box2& box);

// One vertex of a 2-D polyline for the area rule: bulge = tan(arc angle / 4), positive
// counter-clockwise, on the segment to the next vertex.
struct BulgeVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
};
// Absolute area, implicitly closed (open polylines too), bulge arcs included.
double PolylineArea(const std::vector<BulgeVertex>& vertices);
// Absolute shoelace area of a plan loop (implicitly closed).
double LoopArea(const std::vector<Point3>& loop);

// Plan bounding box of a bulged polyline (arcs included).
Box2 PolylineExtents(const std::vector<BulgeVertex>& vertices);

// Text extent approximation: the four corners (counter-clockwise from the lower left) of the
// rotated box [0, 0.8*h*widthFactor*n] x [0, h], where n counts the characters with "%%c",
// "%%d", "%%p" as one and trailing blanks excluded. Alignment 0 (and 3, 5, and the
// unhandled ones) is left from the insertion point; 4 (middle) is centred on the alignment
// point; 1 (centre) and 2 (right) sit on the baseline at the alignment point.
struct TextPlacement {
  Point3 insertionPoint;
  Point3 alignmentPoint;
  double height = 0.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  int alignment = 0;
};
int VisibleCharacterCount(std::string_view text);
std::vector<Point3> TextBoxCorners(std::string_view text, const TextPlacement& placement);
// The same corners with the cosine and sine of the placement's rotation given: texts of one angle
// (the attributes of an insert) share them, and extents are taken by the million.
std::array<Point3, 4> TurnedTextBoxCorners(std::string_view text, const TextPlacement& placement,
                                           double cosine, double sine);

}  // namespace duvra::cad
