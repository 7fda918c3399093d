#pragma once
// View state: what part of a space the drawing window shows. Kept per document for model
// space and paper space (viewports carry their own view). Zooms never affect selection.

#include "cad/geometry.h"

namespace duvra::cad {

struct ViewState {
  Point3 center{210.0, 148.5, 0.0};
  double width = 420.0;
  double height = 297.0;
  // Twist of the view (radians); non-zero only for viewports.
  double twist = 0.0;
  friend bool operator==(const ViewState&, const ViewState&) = default;
};

// The limits an empty drawing zooms to.
inline constexpr Point3 kDefaultLimitsMin{0.0, 0.0, 0.0};
inline constexpr Point3 kDefaultLimitsMax{420.0, 297.0, 0.0};

// Fits the rectangle c1-c2 (any order) into a view of the given aspect (width / height):
// a zero width or height fits by the other dimension; both zero move only the centre.
ViewState FitWindow(const ViewState& current, const Point3& c1, const Point3& c2);
// Scales a view: type 1 (and 2) relative: width and height / s; type 0: limits height / s.
ViewState ScaleView(const ViewState& current, double scale, int type, double limitsHeight);

}  // namespace duvra::cad
