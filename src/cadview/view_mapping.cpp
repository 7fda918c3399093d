#include "cadview/view_mapping.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace duvra::cadview {

ViewMapping ViewMapping::fit(const cad::ViewState& view, const QRectF& device) {
  ViewMapping mapping;
  mapping.device_ = device;
  mapping.twist_ = view.twist;
  const double width = std::abs(view.width);
  const double height = std::abs(view.height);
  double scale = 1.0;
  if (width > 0.0 && height > 0.0)
    scale = std::min(device.width() / width, device.height() / height);
  else if (width > 0.0)
    scale = device.width() / width;
  else if (height > 0.0)
    scale = device.height() / height;
  if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
  mapping.pixelsPerUnit_ = scale;
  // Applied to a point from the last call to the first: move the view centre to the origin,
  // turn by the twist, scale with y flipped, then move to the middle of the device.
  QTransform t;
  t.translate(device.center().x(), device.center().y());
  t.scale(scale, -scale);
  t.rotateRadians(view.twist);
  t.translate(-view.center.x, -view.center.y);
  mapping.toDevice_ = t;
  mapping.toDrawing_ = t.inverted();
  return mapping;
}

QPointF ViewMapping::deviceFromDrawing(const cad::Point3& p) const {
  return toDevice_.map(QPointF(p.x, p.y));
}

cad::Point3 ViewMapping::drawingFromDevice(const QPointF& p) const {
  const QPointF d = toDrawing_.map(p);
  return {d.x(), d.y(), 0.0};
}

cad::Box2 ViewMapping::visibleBox() const {
  const QRectF r = toDrawing_.map(QPolygonF(device_)).boundingRect();
  return {r.left(), r.top(), r.right(), r.bottom()};
}

cad::ViewState ViewMapping::shownView() const {
  cad::ViewState view;
  view.center = drawingFromDevice(device_.center());
  view.width = device_.width() / pixelsPerUnit_;
  view.height = device_.height() / pixelsPerUnit_;
  view.twist = twist_;
  return view;
}

}  // namespace duvra::cadview
