#include "cad/dxf/file_format.h"

#include <cmath>

namespace duvra::dxf {

namespace {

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
  if (vertical < 1 || vertical > 3 || horizontal < 0 || horizontal > 2)
    return horizontal >= 0 && horizontal <= 5 ? horizontal : 0;
  return 6 + (3 - vertical) * 3 + horizontal;
}

bool IsDefaultExtrusion(const cad::Point3& extrusion) {
  return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0;
}

OcsAxes ArbitraryAxes(const cad::Point3& extrusion) {
  const cad::Point3 z = Normalized(extrusion);
  constexpr double kLimit = 1.0 / 64.0;
  const cad::Point3 reference = (std::fabs(z.x) < kLimit && std::fabs(z.y) < kLimit)
                                    ? cad::Point3{0, 1, 0}
                                    : cad::Point3{0, 0, 1};
  const cad::Point3 x = Normalized(Cross(reference, z));
  const cad::Point3 y = Normalized(Cross(z, x));
  return {x, y, z};
}

cad::Point3 OcsToWcs(const OcsAxes& a, const cad::Point3& p) {
  return {a.x.x * p.x + a.y.x * p.y + a.z.x * p.z, a.x.y * p.x + a.y.y * p.y + a.z.y * p.z,
          a.x.z * p.x + a.y.z * p.y + a.z.z * p.z};
}

}  // namespace duvra::dxf
