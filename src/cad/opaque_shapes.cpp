/*
 * Builds plan outlines, text shapes and extents from the raw DXF groups of opaque entities.
 * OpaqueOutlines picks the ellipse, spline or hatch reader by type name, and each samples its
 * curves into polylines. MTextOf gathers the fields of a multiline text and has PlainMText strip
 * the formatting codes. OpaqueExtents tries the text first and otherwise boxes the outlines;
 * ShownExtents sends opaque entities there and asks the others for their own extents. Hatch
 * boundaries depend on group order, so they are read through a Cursor that moves forward only.
 */
#include "cad/opaque_shapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "cad/names.h"

namespace duvra::cad {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::size_t kMaxPoints = 4096;  // per outline: enough for any screen

// Text that does not start with a number, or whose number is out of range or infinite, gives 0;
// anything after the number is ignored.
double Number(const GroupCode& group) {
  double value = 0.0;
  const char* begin = group.value.data();
  const char* end = begin + group.value.size();
  while (begin < end && *begin == ' ') ++begin;
  // from_chars accepts neither leading blanks nor a plus sign, so " +2.5" needs both skipped to
  // give 2.5.
  if (begin < end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

int Integer(const GroupCode& group) {
  const double value = Number(group);
  // The range is tested before the cast, as converting a double that does not fit an int is
  // undefined. 2.9 gives 2 and 3e9 gives 0.
  return std::fabs(value) < 1e9 ? static_cast<int>(value) : 0;
}

// Reads groups one after the other, as the kinds with repeated groups need.
class Cursor {
 public:
  explicit Cursor(const GroupCodes& codes) : codes_(codes) {}
  bool AtEnd() const { return i_ >= codes_.size(); }
  // Peek and Take do not check for the end; callers test AtEnd first.
  const GroupCode& Peek() const { return codes_[i_]; }
  const GroupCode& Take() { return codes_[i_++]; }
  // Skips to the next group with `code`; false when there is none.
  bool SkipTo(int code) {
    while (!AtEnd() && Peek().code != code) ++i_;
    return !AtEnd();
  }
  // The value of the next group if it has `code`, else `fallback` (nothing is taken).
  double Optional(int code, double fallback) {
    // The fallback stands for a missing group only: one that is there but unreadable gives 0.
    if (!AtEnd() && Peek().code == code) return Number(Take());
    return fallback;
  }
  // Takes xCode, xCode + 10 and xCode + 20 (11, 21, 31 for example) when they follow in that
  // order. A missing coordinate stays 0 and takes no group, so a point without z leaves the cursor
  // at whatever comes next.
  Point3 Point(int xCode) {
    Point3 p{Optional(xCode, 0.0), 0.0, 0.0};
    p.y = Optional(xCode + 10, 0.0);
    p.z = Optional(xCode + 20, 0.0);
    return p;
  }

 private:
  const GroupCodes& codes_;
  std::size_t i_ = 0;
};

Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit normal from groups 210, 220 and 230; without them, or with a zero vector, it is the z
// axis.
Point3 ExtrusionOf(const GroupCodes& codes) {
  Point3 n{0, 0, 1};
  for (const GroupCode& group : codes) {
    if (group.code == 210) n.x = Number(group);
    if (group.code == 220) n.y = Number(group);
    if (group.code == 230) n.z = Number(group);
  }
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0)) return {0, 0, 1};
  return {n.x / length, n.y / length, n.z / length};
}

int StepsFor(double sweep) {
  // One chord for each 5 degrees begun, within 2 to 144: a sweep of 12 degrees is 2.4 steps and
  // gets 3.
  return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 36))), 2, 144);
}

// Points of an ellipse around `center` with major axis `major` and minor axis `minor`, from
// parameter t0 counter-clockwise to t1.
PlanPath EllipsePoints(const Point3& center, const Point3& major, const Point3& minor, double t0,
                       double t1) {
  // fmod keeps the sign, so a range passing the zero angle comes out negative and gets a turn
  // added: 350 to 10 degrees gives -340, then 20. Equal ends, or ends a whole turn apart, give 0
  // and so the full ellipse.
  double sweep = std::fmod(t1 - t0, 2 * kPi);
  if (sweep <= 0.0) sweep += 2 * kPi;
  const int steps = StepsFor(sweep);
  PlanPath path;
  // Both ends are included, so a path has steps + 1 points.
  for (int k = 0; k <= steps; ++k) {
    const double t = t0 + sweep * k / steps;
    const double c = std::cos(t), s = std::sin(t);
    path.push_back({center.x + major.x * c + minor.x * s, center.y + major.y * c + minor.y * s,
                    center.z + major.z * c + minor.z * s});
  }
  return path;
}

std::vector<PlanPath> Ellipse(const GroupCodes& codes) {
  Point3 center, major;
  double ratio = 1.0, start = 0.0, end = 2 * kPi;
  for (const GroupCode& group : codes) {
    switch (group.code) {
      case 10: center.x = Number(group); break;
      case 20: center.y = Number(group); break;
      case 30: center.z = Number(group); break;
      case 11: major.x = Number(group); break;
      case 21: major.y = Number(group); break;
      case 31: major.z = Number(group); break;
      case 40: ratio = Number(group); break;
      case 41: start = Number(group); break;
      case 42: end = Number(group); break;
      default: break;
    }
  }
  // Without a major axis there is neither size nor direction to draw.
  if (major.x == 0.0 && major.y == 0.0 && major.z == 0.0) return {};
  // The normal has length 1, so for a major axis at right angles to it the product is as long as
  // that axis, despite the name, and the ratio scales it directly. Normal (0,0,1) and major
  // (4,0,0) give (0,4,0), and ratio 0.5 makes the minor axis (0,2,0).
  const Point3 unitMinor = Cross(ExtrusionOf(codes), major);
  const Point3 minor{unitMinor.x * ratio, unitMinor.y * ratio, unitMinor.z * ratio};
  return {EllipsePoints(center, major, minor, start, end)};
}

// A point of a (rational) B-spline by de Boor's algorithm.
Point3 DeBoor(int degree, const std::vector<double>& knots, const std::vector<Point3>& points,
              const std::vector<double>& weights, double t) {
  // Relies on what SplinePath has checked: sorted knots, more points than the degree, and points +
  // degree + 1 knots. The indexing below would leave the lists otherwise.
  const int n = static_cast<int>(points.size());
  // The span stops at n - 1, so that t at the very end of the curve still uses the last degree + 1
  // points.
  int span = degree;
  while (span < n - 1 && t >= knots[span + 1]) ++span;
  std::vector<double> x(degree + 1), y(degree + 1), z(degree + 1), w(degree + 1);
  for (int j = 0; j <= degree; ++j) {
    const int i = span - degree + j;
    // Weights count only when there is one for each point; otherwise the curve is an ordinary
    // B-spline.
    const double weight = weights.size() == points.size() ? weights[i] : 1.0;
    // Coordinates are blended multiplied by their weight, and the blended weight is divided out at
    // the end.
    x[j] = points[i].x * weight;
    y[j] = points[i].y * weight;
    z[j] = points[i].z * weight;
    w[j] = weight;
  }
  for (int r = 1; r <= degree; ++r) {
    // Runs downward because entry j needs entry j - 1 of the previous round, which an upward loop
    // would already have replaced.
    for (int j = degree; j >= r; --j) {
      const int i = span - degree + j;
      const double denominator = knots[i + degree - r + 1] - knots[i];
      // Repeated knots can make the interval zero; a is then 0 rather than the result of dividing
      // by zero.
      const double a = denominator == 0.0 ? 0.0 : (t - knots[i]) / denominator;
      x[j] = (1 - a) * x[j - 1] + a * x[j];
      y[j] = (1 - a) * y[j - 1] + a * y[j];
      z[j] = (1 - a) * z[j - 1] + a * z[j];
      w[j] = (1 - a) * w[j - 1] + a * w[j];
    }
  }
  const double weight = w[degree] == 0.0 ? 1.0 : w[degree];
  return {x[degree] / weight, y[degree] / weight, z[degree] / weight};
}

// The curve of the control points when the knots fit them, else the polyline through the fit
// points, else the control polygon.
PlanPath SplinePath(int degree, const std::vector<double>& knots,
                    const std::vector<Point3>& control, const std::vector<double>& weights,
                    const std::vector<Point3>& fit) {
  // The conditions DeBoor needs: 4 control points of degree 3, for example, take exactly 8 knots
  // in ascending order.
  const bool curve = degree >= 1 && control.size() > static_cast<std::size_t>(degree) &&
                     knots.size() == control.size() + degree + 1 &&
                     std::is_sorted(knots.begin(), knots.end());
  if (!curve) return fit.size() >= 2 ? fit : control;
  // The curve is defined only between these two knots. For 0 0 0 0 1 1 1 1 with degree 3 and 4
  // points, that is 0 to 1.
  const double t0 = knots[degree], t1 = knots[control.size()];
  if (!(t1 > t0)) return fit.size() >= 2 ? fit : control;
  // 16 steps per control point, so 4 points give 64 steps and 65 path points.
  const std::size_t steps = std::min<std::size_t>(kMaxPoints, 16 * control.size());
  PlanPath path;
  for (std::size_t k = 0; k <= steps; ++k) {
    // The last step takes t1 itself, so rounding cannot end the curve short of it or beyond.
    const double t = k == steps ? t1 : t0 + (t1 - t0) * static_cast<double>(k) / steps;
    path.push_back(DeBoor(degree, knots, control, weights, t));
  }
  return path;
}

std::vector<PlanPath> Spline(const GroupCodes& codes) {
  int degree = 3;
  bool closed = false;
  std::vector<double> knots, weights;
  std::vector<Point3> control, fit;
  for (const GroupCode& group : codes) {
    switch (group.code) {
      case 70: closed = (Integer(group) & 1) != 0; break;
      case 71: degree = Integer(group); break;
      case 40: knots.push_back(Number(group)); break;
      case 41: weights.push_back(Number(group)); break;
      // A group 10 starts a control point, and the 20 and 30 after it fill in the latest one;
      // either of them before the first 10 is ignored. Fit points work the same way with 11, 21
      // and 31.
      case 10: control.push_back({Number(group), 0, 0}); break;
      case 20:
        if (!control.empty()) control.back().y = Number(group);
        break;
      case 30:
        if (!control.empty()) control.back().z = Number(group);
        break;
      case 11: fit.push_back({Number(group), 0, 0}); break;
      case 21:
        if (!fit.empty()) fit.back().y = Number(group);
        break;
      case 31:
        if (!fit.empty()) fit.back().z = Number(group);
        break;
      default: break;
    }
  }
  if (control.size() > kMaxPoints || fit.size() > kMaxPoints) return {};
  PlanPath path = SplinePath(degree, knots, control, weights, fit);
  if (path.size() < 2) return {};
  // The polyline through the fit points ends at the last one, so a closed spline gets its first
  // point again. A sampled curve is left as its knots make it.
  if (closed && fit.size() >= 2 && path == fit) path.push_back(path.front());
  return {std::move(path)};
}

// Points of an arc from `a` to `b` with the given bulge, `a` excluded.
void AppendBulge(PlanPath& path, const Point3& a, const Point3& b, double bulge) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double chord = std::hypot(dx, dy);
  // A bulge near 0 would put the centre extremely far away, and a zero chord has no direction;
  // both become a straight step to b.
  if (chord == 0.0 || std::fabs(bulge) < 1e-12 || !std::isfinite(bulge)) {
    path.push_back(b);
    return;
  }
  // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle; a negative one
  // sweeps clockwise.
  const double sweep = 4.0 * std::atan(bulge);
  // Signed distance of the centre from the chord's middle, to the left of a -> b when positive.
  // Chord 2 and bulge 0.5 give 1 * 0.75 / 1 = 0.75, hence radius 1.25. Beyond bulge 1 the sign
  // turns, as the arc is then more than a half circle.
  const double offset = chord / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge);
  const Point3 center{(a.x + b.x) / 2 - dy / chord * offset, (a.y + b.y) / 2 + dx / chord * offset,
                      a.z};
  const double radius = std::hypot(a.x - center.x, a.y - center.y);
  const double start = std::atan2(a.y - center.y, a.x - center.x);
  const int steps = StepsFor(sweep);
  for (int k = 1; k < steps; ++k) {
    const double angle = start + sweep * k / steps;
    path.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), a.z});
  }
  // The end is added as given, not computed, so that the next segment starts exactly there.
  path.push_back(b);
}

// The groups are taken in the order 72, 73, 93, then the vertices. Optional looks only at the next
// group, so changing the order of these reads would lose values. Without a 73 the outline counts
// as closed.
PlanPath PolylineBoundary(Cursor& cursor) {
  const bool hasBulge = cursor.Optional(72, 0) != 0;
  const bool closed = cursor.Optional(73, 1) != 0;
  const int count = static_cast<int>(cursor.Optional(93, 0));
  struct Vertex {
    Point3 p;
    double bulge;
  };
  std::vector<Vertex> vertices;
  // The count is only an upper limit; the vertices end at the first group that is not a 10.
  for (int k = 0; k < count && !cursor.AtEnd() && cursor.Peek().code == 10; ++k) {
    Vertex v{cursor.Point(10), 0.0};
    if (hasBulge) v.bulge = cursor.Optional(42, 0.0);
    vertices.push_back(v);
  }
  PlanPath path;
  if (vertices.empty()) return path;
  path.push_back(vertices[0].p);
  // A closed outline has one more segment, from the last vertex back to the first. The return
  // above for an empty list keeps size() - 1 from wrapping round.
  const std::size_t segments = closed ? vertices.size() : vertices.size() - 1;
  for (std::size_t k = 0; k < segments; ++k)
    AppendBulge(path, vertices[k].p, vertices[(k + 1) % vertices.size()].p, vertices[k].bulge);
  return path;
}

void AppendPath(PlanPath& path, const PlanPath& piece) {
  for (const Point3& p : piece) path.push_back(p);
}

PlanPath EdgeBoundary(Cursor& cursor) {
  const int edges = static_cast<int>(cursor.Optional(93, 0));
  PlanPath path;
  // Each edge has to take all its own groups: the loop goes on only if the next one is a 72, and
  // one left over would end the boundary early.
  for (int e = 0; e < edges && !cursor.AtEnd() && cursor.Peek().code == 72; ++e) {
    const int type = static_cast<int>(Number(cursor.Take()));
    if (type == 1) {  // line
      const Point3 a = cursor.Point(10);
      const Point3 b = cursor.Point(11);
      path.push_back(a);
      path.push_back(b);
    } else if (type == 2 || type == 3) {  // circular or elliptical arc (angles in degrees)
      const Point3 center = cursor.Point(10);
      Point3 major{0, 0, 0};
      double radius = 0, ratio = 1;
      if (type == 2) {
        radius = cursor.Optional(40, 0);
      } else {
        major = cursor.Point(11);
        ratio = cursor.Optional(40, 1);
      }
      double start = cursor.Optional(50, 0) * kPi / 180;
      double end = cursor.Optional(51, 360) * kPi / 180;
      const bool counterClockwise = cursor.Optional(73, 1) != 0;
      // A circular arc is treated as an ellipse of ratio 1 with its major axis along x.
      if (type == 2) major = {radius, 0, 0};
      // The major axis turned a quarter turn to the left and scaled: (4,0) with ratio 0.5 gives
      // (0,2).
      const Point3 minor{-major.y * ratio, major.x * ratio, 0};
      if (!counterClockwise) {
        // A clockwise edge stores the angles measured the other way round (360 - angle).
        const double counterStart = 2 * kPi - end;
        // Uses the start as read, which is why the new one waits in counterStart. A clockwise edge
        // from 0 to 90 degrees becomes 270 to 360.
        end = 2 * kPi - start;
        start = counterStart;
      }
      PlanPath arc = EllipsePoints(center, major, minor, start, end);
      // EllipsePoints runs counter-clockwise only, so the points are turned round to follow the
      // edge's direction.
      if (!counterClockwise) std::reverse(arc.begin(), arc.end());
      AppendPath(path, arc);
    } else if (type == 4) {  // spline
      const int degree = static_cast<int>(cursor.Optional(94, 3));
      // This group and the next are taken only to bring the cursor to the 95.
      cursor.Optional(73, 0);
      cursor.Optional(74, 0);
      const int knotCount = static_cast<int>(cursor.Optional(95, 0));
      const int controlCount = static_cast<int>(cursor.Optional(96, 0));
      std::vector<double> knots, weights;
      std::vector<Point3> control, fit;
      for (int k = 0; k < knotCount && !cursor.AtEnd() && cursor.Peek().code == 40; ++k)
        knots.push_back(Number(cursor.Take()));
      for (int k = 0; k < controlCount && !cursor.AtEnd() && cursor.Peek().code == 10; ++k) {
        control.push_back(cursor.Point(10));
        if (!cursor.AtEnd() && cursor.Peek().code == 42) weights.push_back(Number(cursor.Take()));
      }
      const int fitCount = static_cast<int>(cursor.Optional(97, 0));
      for (int k = 0; k < fitCount && !cursor.AtEnd() && cursor.Peek().code == 11; ++k)
        fit.push_back(cursor.Point(11));
      // An edge with too many control points is left out, but its groups have been taken, so that
      // reading can go on behind it.
      if (control.size() <= kMaxPoints)
        AppendPath(path, SplinePath(degree, knots, control, weights, fit));
      cursor.Point(12);  // tangents, when given
      cursor.Point(13);
    } else {
      break;  // an edge of an unknown kind: the rest of the path cannot be read
    }
  }
  return path;
}

std::vector<PlanPath> Hatch(const GroupCodes& codes) {
  Cursor cursor(codes);
  std::vector<PlanPath> paths;
  // Skipping to the 91 keeps a group 10 in front of it from being taken for a boundary vertex.
  if (!cursor.SkipTo(91)) return paths;
  const int count = static_cast<int>(Number(cursor.Take()));
  for (int k = 0; k < count && !cursor.AtEnd() && cursor.Peek().code == 92; ++k) {
    const int flags = static_cast<int>(Number(cursor.Take()));
    // Bit 2 of the flags tells a boundary stored as a polyline from one stored as a list of edges.
    PlanPath path = (flags & 2) != 0 ? PolylineBoundary(cursor) : EdgeBoundary(cursor);
    const int sources = static_cast<int>(cursor.Optional(97, 0));
    // The source references are not used, but must be passed to reach the next boundary's 92.
    for (int s = 0; s < sources && !cursor.AtEnd() && cursor.Peek().code == 330; ++s) cursor.Take();
    if (path.size() >= 2) paths.push_back(std::move(path));
  }
  // Boundaries lie in the hatch's plane; one seen from below is mirrored in the world.
  if (ExtrusionOf(codes).z < 0)
    for (PlanPath& path : paths)
      for (Point3& p : path) p.x = -p.x;
  return paths;
}

}  // namespace

std::vector<PlanPath> OpaqueOutlines(const OpaqueEntity& entity) {
  // NameKey folds the case, so the names compared with here must be lower case.
  const std::string type = NameKey(entity.DxfName());
  if (type == "ellipse") return Ellipse(entity.Codes());
  if (type == "spline") return Spline(entity.Codes());
  if (type == "hatch") return Hatch(entity.Codes());
  return {};
}

std::optional<MTextShape> MTextOf(const OpaqueEntity& entity) {
  if (NameKey(entity.DxfName()) != "mtext") return std::nullopt;
  MTextShape shape;
  std::string raw, last;
  Point3 direction;
  bool hasDirection = false;
  for (const GroupCode& group : entity.Codes()) {
    switch (group.code) {
      case 10: shape.insertion.x = Number(group); break;
      case 20: shape.insertion.y = Number(group); break;
      case 30: shape.insertion.z = Number(group); break;
      case 40: shape.height = Number(group); break;
      case 41: shape.width = Number(group); break;
      case 71: shape.attachment = Integer(group); break;
      case 50: shape.rotation = Number(group) * kPi / 180; break;
      case 11:
        direction.x = Number(group);
        hasDirection = true;
        break;
      case 21:
        direction.y = Number(group);
        hasDirection = true;
        break;
      // The pieces in groups 3 are joined in order and the group 1 text is put after them,
      // wherever it stands among the groups.
      case 3: raw += group.value; break;
      case 1: last = group.value; break;
      default: break;
    }
  }
  // A direction other than zero wins over the angle of group 50, whichever comes first.
  if (hasDirection && (direction.x != 0.0 || direction.y != 0.0))
    shape.rotation = std::atan2(direction.y, direction.x);
  if (shape.attachment < 1 || shape.attachment > 9) shape.attachment = 1;
  if (!(shape.height > 0.0)) shape.height = 1.0;
  // Width 0 means that lines are not wrapped; OpaqueExtents then measures the longest line.
  if (!(shape.width > 0.0)) shape.width = 0.0;
  // The pieces are joined before decoding, so that a formatting code split between two of them is
  // read whole.
  shape.text = PlainMText(raw + last);
  return shape;
}

Box2 OpaqueExtents(const OpaqueEntity& entity) {
  Box2 box;
  if (const std::optional<MTextShape> text = MTextOf(entity)) {
    const double charWidth = 0.8 * text->height;
    double width = text->width;
    std::size_t lines = 0, longest = 0;
    std::size_t start = 0;
    // The <= lets an empty text, or one ending in a line break, count its empty last line. So
    // lines is at least 1 and lines - 1 below cannot wrap round.
    while (start <= text->text.size()) {
      std::size_t end = text->text.find('\n', start);
      if (end == std::string::npos) end = text->text.size();
      const std::size_t chars = end - start;
      longest = std::max(longest, chars);
      // Estimates wrapping from the total length: 30 characters at height 2.5 are 60 wide, which
      // in a width of 25 is 2.4 and so 3 lines. An empty line still counts as one.
      lines += width > 0.0 ? std::max<std::size_t>(
                                 1, static_cast<std::size_t>(std::ceil(chars * charWidth / width)))
                           : 1;
      start = end + 1;
    }
    if (!(width > 0.0)) width = static_cast<double>(longest) * charWidth;
    const double height = text->height + MTextLineSpacing(text->height) * double(lines - 1);
    // Attachments 1 to 9 run left to right, then top to bottom. 5 gives column 1 and row 1, so the
    // box is centred on the insertion point; 9 gives 2 and 2, so it lies to the left and above.
    const int column = (text->attachment - 1) % 3, row = (text->attachment - 1) / 3;
    const double left = -width * column / 2.0;
    const double top = height * row / 2.0;
    const double c = std::cos(text->rotation), s = std::sin(text->rotation);
    // All four corners are turned, as any of them can be the outermost once the text is rotated.
    for (const double x : {left, left + width})
      for (const double y : {top, top - height})
        box.Include(Point3{text->insertion.x + c * x - s * y, text->insertion.y + s * x + c * y,
                           text->insertion.z});
    return box;
  }
  for (const PlanPath& path : OpaqueOutlines(entity))
    for (const Point3& p : path) box.Include(p);
  // Still empty (min > max) when the entity gives no outline.
  return box;
}

Box2 ShownExtents(const Entity& entity) {
  if (entity.Type() == EntityType::Opaque)
    return OpaqueExtents(static_cast<const OpaqueEntity&>(entity));
  return entity.PlanExtents();
}

std::string PlainMText(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '{' || c == '}') continue;
    // A backslash at the very end has no code after it and is kept as text.
    if (c != '\\' || i + 1 >= raw.size()) {
      text += c;
      continue;
    }
    const char code = raw[++i];
    switch (code) {
      case 'P':
      case 'X': text += '\n'; break;
      case '~': text += ' '; break;
      case '\\':
      case '{':
      case '}': text += code; break;
      case 'S': {  // stacked text "a^b;" or "a/b;" or "a#b;"
        const std::size_t end = raw.find(';', i + 1);
        std::string stacked(raw.substr(
            i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        for (char& s : stacked)
          if (s == '^' || s == '#') s = '/';
        text += stacked;
        // Left on the ';', which the loop's own step then passes. So "\S1^2;" gives "1/2", and
        // without a ';' the rest is taken as the stack.
        i = end == std::string_view::npos ? raw.size() : end;
        break;
      }
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k': break;  // underline, overline, strike-through on or off
      case 'U':         // \U+XXXX, already decoded by the reader; kept as written otherwise
        // Only the backslash and the U are handled here; the digits follow as ordinary characters.
        text += "\\U";
        break;
      default: {
        // A change of font, height, colour, width, tracking, alignment... up to ';'.
        const std::size_t end = raw.find(';', i + 1);
        // The code goes with its value: "\H2.5;Wall" gives "Wall". Without a ';' the rest of the
        // text is dropped.
        i = end == std::string_view::npos ? raw.size() : end;
        break;
      }
    }
  }
  return text;
}

}  // namespace duvra::cad
