/*
 * Turns a drawing's point request into one for the scripted service and converts the answer back;
 * a cancelled or unscripted pick comes out as nullopt.
 */
#include "ui/testing/scripted_point_source.h"

namespace duvra::ui::testing {

std::optional<cad::Point3> ScriptedPointSource::GetPoint(cad::Document& document, int space,
                                                         const std::optional<cad::Point3>& base,
                                                         const std::string& prompt) {
  // Stored before asking, so a cancelled pick updates them too.
  lastDocument_ = &document;
  lastSpace_ = space;
  PointRequest request{prompt, {}, {}};
  if (base) request.base = Point{base->x, base->y, base->z};
  const std::optional<Point> point = service_.getPoint(request);
  if (!point) return std::nullopt;
  return cad::Point3{point->x, point->y, point->z};
}

}  // namespace duvra::ui::testing
