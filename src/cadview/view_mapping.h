#pragma once
// How a view of a space (centre, width, height, twist) sits in a rectangle of pixels: the whole
// view fits, centred, with equal scale in x and y (y up in the drawing, down on screen).

#include "cad/geometry.h"
#include "cad/view.h"

#include <QRectF>
#include <QTransform>

namespace duvra::cadview {

class ViewMapping {
 public:
  ViewMapping() = default;
  static ViewMapping fit(const cad::ViewState& view, const QRectF& device);

  const QTransform& toDevice() const { return toDevice_; }
  const QTransform& toDrawing() const { return toDrawing_; }
  double pixelsPerUnit() const { return pixelsPerUnit_; }
  const QRectF& device() const { return device_; }

  QPointF deviceFromDrawing(const cad::Point3& p) const;
  cad::Point3 drawingFromDevice(const QPointF& p) const;
  // Plan box of what the device rectangle shows (the bounding box when the view is twisted).
  cad::Box2 visibleBox() const;
  // The view that shows exactly the device rectangle (the window's aspect).
  cad::ViewState shownView() const;

 private:
  QTransform toDevice_;
  QTransform toDrawing_;
  double pixelsPerUnit_ = 1.0;
  double twist_ = 0.0;
  QRectF device_;
};

}  // namespace duvra::cadview
