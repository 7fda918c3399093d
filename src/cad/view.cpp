/*
 * Computes new view rectangles for window and scale zooms: both functions copy the current view,
 * change only centre or size, and leave storing the result to the caller.
 */
#include "cad/view.h"

#include <cmath>

#include "cad/error.h"

namespace duvra::cad {

ViewState FitWindow(const ViewState& current, const Point3& c1, const Point3& c2) {
  const Box2 box = Box2::Of(c1, c2);
  ViewState view = current;
  view.center = {(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0, 0.0};
  // The window as seen in the (possibly twisted) view.
  const double c = std::abs(std::cos(current.twist)), s = std::abs(std::sin(current.twist));
  // Size of the axis-aligned box around the window once turned by the twist; with twist 0 it is
  // the window's own size.
  const double w = box.Width() * c + box.Height() * s;
  const double h = box.Width() * s + box.Height() * c;
  if (w == 0.0 && h == 0.0) return view;  // a point: only the centre moves
  const double aspect = current.height > 0.0 ? current.width / current.height : 1.0;
  // Testing h first avoids dividing by zero. For aspect 1.414, a 100 by 50 window has ratio 2, so
  // width stays 100 and height grows to 70.7.
  if (h == 0.0 || (w > 0.0 && w / h > aspect)) {
    view.width = w;
    view.height = w / aspect;
  } else {
    view.height = h;
    view.width = h * aspect;
  }
  return view;
}

ViewState ScaleView(const ViewState& current, double scale, int type, double limitsHeight) {
  // The negated comparison also rejects NaN.
  if (!(scale > 0.0) || !std::isfinite(scale)) Raise(ErrorKind::InvalidInput, "Invalid zoom scale");
  ViewState view = current;
  if (type == 0) {
    const double aspect = current.height > 0.0 ? current.width / current.height : 1.0;
    view.height = limitsHeight / scale;
    view.width = view.height * aspect;
  } else {
    view.width = current.width / scale;
    view.height = current.height / scale;
  }
  return view;
}

}  // namespace duvra::cad
