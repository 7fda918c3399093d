/*
 * Draws the active document and turns mouse and key input into view changes and pick answers. The
 * view is kept in the document, separately for paper and model space, so handlers read it through
 * mapping() and write it back through setShownView(). Repaints for drawing changes come from a
 * polling timer or from requestRepaint(), which spaces them by the cost of the last paint. A pick
 * runs a nested event loop inside pickPoint(), and the input handlers end it through finishPick().
 */
#include "cadview/drawing_view.h"

#include "cad/block.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace duvra::cadview {

namespace {

// One wheel notch zooms by this factor.
constexpr double kWheelZoomFactor = 1.25;
constexpr double kExtentsMargin = 1.05;
// Drawing changes made by a running command show at most this often.
constexpr int kRefreshIntervalMs = 33;
constexpr double kMinViewSize = 1e-6;
constexpr double kMaxViewSize = 1e12;

const cad::Block& ShownSpace(cad::Document& document) {
  return document.ActiveSpace() == 0 ? document.PaperSpace() : document.ModelSpace();
}

}  // namespace

DrawingView::DrawingView(cad::Application& application, QWidget* parent)
    : QWidget(parent), application_(application) {
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, and neither the coordinates nor
  // the rubber band would follow the cursor.
  setMouseTracking(true);
  setMinimumSize(200, 150);
  refreshTimer_.setInterval(kRefreshIntervalMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &DrawingView::refreshIfChanged);
  refreshTimer_.start();
  delayedRepaint_.setSingleShot(true);
  connect(&delayedRepaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

DrawingView::~DrawingView() {
  if (pickLoop_) pickLoop_->exit();
}

cad::ViewState DrawingView::shownView(const cad::Document& document) {
  return document.ActiveSpace() == 0 ? document.PaperView() : document.ModelView();
}

ViewMapping DrawingView::mapping() const {
  const cad::Document* shown = document();
  // With no document a default view still gives a mapping, which mouseMoveEvent uses without
  // checking for one.
  const cad::ViewState view = shown ? shownView(*shown) : cad::ViewState{};
  return ViewMapping::fit(view, QRectF(rect()));
}

void DrawingView::setShownView(const cad::ViewState& view) {
  cad::Document* shown = document();
  if (!shown) return;
  if (shown->ActiveSpace() == 0)
    shown->SetPaperView(view);
  else
    shown->SetModelView(view);
  update();
}

void DrawingView::refreshIfChanged() {
  const cad::Document* shown = document();
  if (shown != paintedDocument_ || (shown && shown->Revision() != paintedRevision_))
    requestRepaint();
}

void DrawingView::requestRepaint() {
  // The wait counts from the end of the last paint: after a 100 ms paint it is 300 ms, so painting
  // takes 100 of every 400 ms. A 5 ms paint gives 15, raised to the 33 ms minimum. A pending
  // delayed repaint is not restarted, or a steady stream of requests would keep putting it off.
  const qint64 interval = std::max<qint64>(kRefreshIntervalMs, 3 * lastPaintMs_);
  const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : interval;
  if (since >= interval)
    update();
  else if (!delayedRepaint_.isActive())
    delayedRepaint_.start(int(interval - since));
}

void DrawingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  cad::Document* shown = document();
  paintedDocument_ = shown;
  if (!shown || shown->IsClosed()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  // Noted before drawing, so a change made during the paint still counts as new at the next poll.
  paintedRevision_ = shown->Revision();
  const ViewMapping viewMapping = mapping();
  QElapsedTimer paintTime;
  paintTime.start();
  try {
    renderer_.paint(painter, *shown, ShownSpace(*shown), viewMapping);
  } catch (const std::exception&) {
    // A drawing changed under the paint (by a command mid-way): the next paint shows it.
    // An exception must not leave a Qt event handler.
  }
  lastPaintMs_ = paintTime.elapsed();
  sincePaint_.start();
  // pickBase_ keeps its value after a pick ends; the test of pickLoop_ stops an old band from
  // being drawn.
  if (pickLoop_ && pickBase_ && cursor_) {
    painter.setPen(QPen(Qt::white, 0, Qt::DashLine));
    painter.drawLine(viewMapping.deviceFromDrawing(*pickBase_), *cursor_);
  }
}

void DrawingView::zoomExtents() {
  cad::Document* shown = document();
  if (!shown) return;
  const cad::Box2 extents = shown->Extents(ShownSpace(*shown));
  cad::ViewState view = shownView(*shown);
  view.center = {(extents.minX + extents.maxX) / 2, (extents.minY + extents.maxY) / 2, 0.0};
  // A small margin keeps the outermost lines off the window's edge.
  view.width = (extents.Width() > 0 ? extents.Width() : 1.0) * kExtentsMargin;
  // A flat extent counts as 1 unit, so a horizontal line gets height 1.05 rather than 0.
  view.height = (extents.Height() > 0 ? extents.Height() : 1.0) * kExtentsMargin;
  view.twist = 0.0;
  setShownView(ViewMapping::fit(view, QRectF(rect())).shownView());
}

void DrawingView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 per wheel notch; finer devices send less, so 60 is half a notch.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0 || !document()) return;
  const ViewMapping before = mapping();
  const QPointF at = event->position();
  const cad::Point3 anchor = before.drawingFromDevice(at);
  cad::ViewState view = before.shownView();
  // A power makes equal turns in and out cancel: two notches in give 1.5625, one notch out gives
  // 0.8.
  const double factor = std::pow(kWheelZoomFactor, notches);
  view.width /= factor;
  view.height /= factor;
  // Beyond these the doubles of the drawing no longer resolve a pixel, or the view overflows.
  if (!(view.height > kMinViewSize && view.width < kMaxViewSize)) return;
  // Keep the drawing point under the cursor where it is.
  const ViewMapping after = ViewMapping::fit(view, QRectF(rect()));
  const cad::Point3 moved = after.drawingFromDevice(at);
  // Moving the centre shifts the drawing without changing its scale. If the anchor was at x 100
  // and the cursor now reads 110, the centre moves by -10.
  view.center.x += anchor.x - moved.x;
  view.center.y += anchor.y - moved.y;
  setShownView(view);
  event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    panFrom_ = event->position();
    return;
  }
  if (event->button() == Qt::LeftButton && pickLoop_) {
    finishPick(mapping().drawingFromDevice(event->position()));
    return;
  }
  QWidget::mousePressEvent(event);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
  const ViewMapping current = mapping();
  cursor_ = event->position();
  const cad::Point3 at = current.drawingFromDevice(event->position());
  emit cursorMoved(at.x, at.y);
  if (panFrom_ && (event->buttons() & Qt::MiddleButton)) {
    // Both positions go through the same mapping, taken before the view moves; the centre shifts
    // against the drag so that the drawing follows the cursor.
    const cad::Point3 from = current.drawingFromDevice(*panFrom_);
    cad::ViewState view = current.shownView();
    view.center.x -= at.x - from.x;
    view.center.y -= at.y - from.y;
    // The next move is measured with the new view, so it has to start from here or this step would
    // be applied twice.
    panFrom_ = event->position();
    setShownView(view);
    return;
  }
  if (pickLoop_ && pickBase_) update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) panFrom_.reset();
  QWidget::mouseReleaseEvent(event);
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    zoomExtents();
    return;
  }
  // A double click during a pick is two picks' worth of clicks; the first already answered.
  if (event->button() == Qt::LeftButton && pickLoop_) {
    // Qt sends the second press of a quick pair as a double click, not as a press, so a pick
    // opened after the first click would otherwise miss it.
    finishPick(mapping().drawingFromDevice(event->position()));
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && pickLoop_) {
    cancelPick();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DrawingView::hideEvent(QHideEvent* event) {
  // A hidden window gets no clicks or keys, so an open pick would keep its caller waiting.
  cancelPick();
  QWidget::hideEvent(event);
}

std::optional<cad::Point3> DrawingView::pickPoint(const std::optional<cad::Point3>& base) {
  // Only one pick can be open: a nested one would overwrite pickLoop_ and the outer pick's base
  // and result. The refusal looks like a cancel to the caller.
  if (pickLoop_ || !document()) return std::nullopt;
  QEventLoop loop;
  pickLoop_ = &loop;
  pickBase_ = base;
  pickResult_.reset();
  setCursor(Qt::CrossCursor);
  // Esc reaches keyPressEvent only while this widget has the focus.
  setFocus(Qt::OtherFocusReason);
  loop.exec();
  // finishPick() has normally cleared this already; a loop ended by the application quitting has
  // not, and the pointer must not outlive the local loop.
  pickLoop_ = nullptr;
  unsetCursor();
  update();
  return pickResult_;
}

// Ends a pick for clicks, typed answers and cancels alike, with nullopt meaning cancelled. Without
// an open pick it does nothing, so cancelPick() may be called at any time.
void DrawingView::finishPick(std::optional<cad::Point3> point) {
  if (!pickLoop_) return;
  pickResult_ = point;
  pickLoop_->exit();
  pickLoop_ = nullptr;  // later clicks before the loop returns are not answers
}

void DrawingView::cancelPick() { finishPick(std::nullopt); }

void DrawingView::answerPick(const cad::Point3& point) { finishPick(point); }

}  // namespace duvra::cadview
