/*
 * Converts DXF alignment codes and object coordinates, and tests whether property values are ones
 * the format defines. The functions keep no state. A point reaches world coordinates in two steps:
 * ArbitraryAxes derives the axes from an extrusion, then OcsToWcs applies them.
 */
#include "cad/dxf/file_format.h"

#include <algorithm>
#include <cmath>

namespace duvra::dxf {

namespace {

// Both tables are indexed by alignment: 0 to 5 have no vertical code, then come rows of three from
// vertical 3 down to 1. Alignment 10 gives (1, 2), and AlignmentFromCodes returns 6 + (3 - 2) * 3
// + 1 = 10.
constexpr std::array<int, 15> kHorizontal = {0, 1, 2, 3, 4, 5, 0, 1, 2, 0, 1, 2, 0, 1, 2};
constexpr std::array<int, 15> kVertical = {0, 0, 0, 0, 0, 0, 3, 3, 3, 2, 2, 2, 1, 1, 1};

cad::Point3 Cross(const cad::Point3& a, const cad::Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

cad::Point3 Normalized(const cad::Point3& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0 || !std::isfinite(length)) return {0.0, 0.0, 1.0};
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

std::string file_handle::RegionLoop(std::uint64_t regionHandle, std::size_t loop) {
  return "REGION/" + std::to_string(regionHandle) + "/" + std::to_string(loop);
}

AlignmentCodes AlignmentToCodes(int alignment) {
  if (alignment < 0 || alignment >= static_cast<int>(kHorizontal.size())) return {};
  return {kHorizontal[alignment], kVertical[alignment]};
}

int AlignmentFromCodes(int horizontal, int vertical) {
  // Outside the three-by-three grid the vertical code is ignored, so (4, 2) gives 4.
  if (vertical < 1 || vertical > 3 || horizontal < 0 || horizontal > 2)
    return horizontal >= 0 && horizontal <= 5 ? horizontal : 0;
  return 6 + (3 - vertical) * 3 + horizontal;
}

bool IsDefaultExtrusion(const cad::Point3& extrusion) {
  return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0;
}

bool IsSoundLineweight(std::int64_t weight, const LineweightRule& rule) {
  // Must stay in ascending order for the binary search.
  static constexpr std::array<std::int64_t, 24> kWidths = {0,  5,   9,   13,  15,  18,  20,  25,
                                                           30, 35,  40,  50,  53,  60,  70,  80,
                                                           90, 100, 106, 120, 140, 158, 200, 211};
  constexpr std::int64_t kByBlock = -2;
  if (weight == kLineweightDefault) return true;
  if (weight == kLineweightByLayer || weight == kByBlock) return rule.byLayerOrBlock;
  return std::binary_search(kWidths.begin(), kWidths.end(), weight);
}

bool IsDirection(const cad::Point3& extrusion) {
  // With every part this close to zero, other readers take a direction for none too.
  constexpr double kNearZero = 1e-12;
  const double largest =
      std::max({std::fabs(extrusion.x), std::fabs(extrusion.y), std::fabs(extrusion.z)});
  return std::isfinite(largest) && largest > kNearZero;
}

bool IsTransparency(std::int64_t value) {
  constexpr std::int64_t kByBlock = 0x01000000;
  constexpr std::int64_t kLevelFlag = 0x02000000;
  // 0x0200007F passes, but 0x7F fails because it lacks the flag.
  return value == kByBlock || (value >= 0 && value <= 0xFFFFFFFF && (value & kLevelFlag) != 0);
}

OcsAxes ArbitraryAxes(const cad::Point3& extrusion) {
  const cad::Point3 z = Normalized(extrusion);
  constexpr double kLimit = 1.0 / 64.0;
  // Near world Z, a Z reference would be almost parallel to z and the cross product would nearly
  // vanish, so world Y takes over. Extrusion (0, 0, -1) gives x = (-1, 0, 0) and y = (0, 1, 0).
  const cad::Point3 reference = (std::fabs(z.x) < kLimit && std::fabs(z.y) < kLimit)
                                    ? cad::Point3{0, 1, 0}
                                    : cad::Point3{0, 0, 1};
  const cad::Point3 x = Normalized(Cross(reference, z));
  const cad::Point3 y = Normalized(Cross(z, x));
  return {x, y, z};
}

cad::Point3 OcsToWcs(const OcsAxes& a, const cad::Point3& p) {
  // The axes are the columns of the rotation and nothing is translated: with extrusion (0, 0, -1),
  // point (2, 3, 0) becomes (-2, 3, 0).
  return {a.x.x * p.x + a.y.x * p.y + a.z.x * p.z, a.x.y * p.x + a.y.y * p.y + a.z.y * p.z,
          a.x.z * p.x + a.y.z * p.y + a.z.z * p.z};
}

}  // namespace duvra::dxf
