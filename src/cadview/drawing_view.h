#pragma once
// The canvas of the drawing window: shows the active document's model or paper space, zooms with
// the wheel, pans with the middle button (double click: zoom extents) and answers point prompts.

#include "cad/application.h"
#include "cadview/renderer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QEventLoop;

namespace duvra::cadview {

class DrawingView final : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingView(cad::Application& application, QWidget* parent = nullptr);
  ~DrawingView() override;

  // The view of the space on screen: the model view, or the paper view when paper space is
  // active (a viewport's own view shows inside its frame).
  static cad::ViewState shownView(const cad::Document& document);
  ViewMapping mapping() const;

  // A modal pick: returns the clicked point in drawing coordinates, nullopt on Esc (or when the
  // window is hidden or the document changes meanwhile). A base point draws a rubber band.
  std::optional<cad::Point3> pickPoint(const std::optional<cad::Point3>& base);
  bool picking() const { return pickLoop_ != nullptr; }
  void cancelPick();
  // Answers an open pick as a click at that point would.
  void answerPick(const cad::Point3& point);

  void zoomExtents();
  // Repaints when the drawing changed since the last paint (called at most ~30 times a second).
  void refreshIfChanged();
  // A repaint for a change made by a command (a zoom, new entities): soon, but so that painting
  // a large drawing takes at most about a quarter of the command's time.
  void requestRepaint();

 signals:
  void cursorMoved(double x, double y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  cad::Document* document() const { return application_.ActiveDocumentOrNull(); }
  void setShownView(const cad::ViewState& view);
  void finishPick(std::optional<cad::Point3> point);

  cad::Application& application_;
  Renderer renderer_;
  QTimer refreshTimer_;
  const cad::Document* paintedDocument_ = nullptr;
  std::uint64_t paintedRevision_ = 0;
  QElapsedTimer sincePaint_;
  qint64 lastPaintMs_ = 0;
  QTimer delayedRepaint_;

  std::optional<QPointF> panFrom_;
  QEventLoop* pickLoop_ = nullptr;
  std::optional<cad::Point3> pickBase_;
  std::optional<cad::Point3> pickResult_;
  std::optional<QPointF> cursor_;
};

}  // namespace duvra::cadview
