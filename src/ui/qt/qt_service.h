#pragma once
// The program's ui::Service: Qt dialogs titled "DUVRA", the Esc latch, and point input through
// the drawing window (which registers itself as the point picker).

#include "ui/qt/escape_latch.h"
#include "ui/service.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace duvra::ui::qt {

// Implemented by the drawing window: a modal pick that returns drawing coordinates, or nullopt
// when the user pressed Esc.
class PointPicker {
 public:
  virtual ~PointPicker() = default;
  virtual std::optional<Point> pickPoint(const PointRequest& request) = 0;
  virtual void showAndRaise() = 0;
};

class QtService final : public Service {
 public:
  explicit QtService(QWidget* programWindow = nullptr);
  ~QtService() override;

  void setProgramWindow(QWidget* window) { programWindow_ = window; }
  // nullptr detaches; point input then falls back to typed coordinates.
  void setPointPicker(PointPicker* picker) { picker_ = picker; }
  EscapeLatch& escapeLatch() { return latch_; }

  MessageAnswer message(std::string_view text, MessageButtons buttons,
                        DefaultButton defaultButton) override;
  std::optional<std::string> inputText(std::string_view prompt,
                                       std::string_view initialText) override;
  std::optional<std::string> openFileName(const FileRequest& request) override;
  std::optional<std::string> saveFileName(const FileRequest& request) override;
  std::optional<Point> getPoint(const PointRequest& request) override;
  void showDrawingWindow() override;
  void showProgramWindow() override;
  void acquireKeyboard() override;
  bool cancelKeyPressed() override;
  void repaintWindows() override;
  void beginCommand() override { latch_.beginCommand(); }
  void endCommand() override { latch_.endCommand(); }
  void beginInteraction() override { latch_.beginInteraction(); }
  void endInteraction() override { latch_.endInteraction(); }

  // Typed-coordinate input ("x, y" or "x, y, z"), prefilled with the request's suggestion.
  std::optional<Point> typedPoint(const PointRequest& request);

 private:
  QWidget* dialogParent() const;
  // Processes the pending events when the last time is long enough ago.
  void processEventsNow();

  QPointer<QWidget> programWindow_;
  PointPicker* picker_ = nullptr;
  EscapeLatch latch_;
  QElapsedTimer sinceEvents_;
};

}  // namespace duvra::ui::qt
