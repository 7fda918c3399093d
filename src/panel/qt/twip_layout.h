#pragma once
// Placing the panel and the main window from their twip tables at the desktop's font: every
// place is kept as a proportion and multiplied by one scale, the smallest at which every caption
// fits its control; a window larger than that spreads the places over its width and height.

#include "panel/controls.h"

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>

class QStyle;

namespace duvra::panel {

// Pixels from twips: 15 twips a pixel times a horizontal and a vertical scale.
class TwipScale {
 public:
  TwipScale() = default;
  TwipScale(double x, double y) : x_(x), y_(y) {}
  double x() const { return x_; }
  double y() const { return y_; }
  int px(int twips) const;
  int py(int twips) const;
  // Edges are scaled, not sizes, so controls that touch in twips touch in pixels.
  QRect rect(const TwipRect& r) const;
  QRect rect(int left, int top, int width, int height) const {
    return rect(TwipRect{left, top, width, height});
  }
  int twipsY(int pixels) const;

 private:
  double x_ = 1.0;
  double y_ = 1.0;
};

// The largest scale the layout takes to fit a caption; a control that needs more is widened
// instead (see CommandPanel).
inline constexpr double kMaxFitScale = 2.5;
inline constexpr double kFitScaleStep = 0.05;

// How a caption sits in its control.
enum class CaptionKind {
  Button,    // centred, word-wrapped over as many lines as the height holds
  CheckBox,  // one line right of the check mark
  Label,     // one line
  Wrapped,   // word-wrapped from the top left
};

// The room the control's frame takes around the caption, in pixels.
inline constexpr int kButtonPadX = 4;
inline constexpr int kButtonPadY = 1;

// Whether `caption` shows whole in a control of `size` pixels.
bool CaptionFits(CaptionKind kind, const QFont& font, const QStyle* style, const QString& caption,
                 QSize size);
// The width a one-line control needs for its whole caption.
int CaptionWidth(CaptionKind kind, const QFont& font, const QStyle* style, const QString& caption);

// A push button whose caption wraps at blanks when the button is tall enough for more lines, as
// command buttons of the designed panel do.
class WrappingButton final : public QPushButton {
 public:
  explicit WrappingButton(const QString& caption, QWidget* parent = nullptr)
      : QPushButton(caption, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace duvra::panel
