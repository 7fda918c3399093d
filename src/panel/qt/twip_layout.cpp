/*
 * Converts twip places to pixels and measures captions, so that a layout can test a scale before
 * using it. TwipScale multiplies by a separate factor for each axis and rounds to whole pixels.
 * CaptionFits and WrappingButton::paintEvent take the same padding off a button's box, so the
 * wrapping that is measured matches the wrapping that is drawn.
 */
#include "panel/qt/twip_layout.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace duvra::panel {

namespace {

int Scaled(int twips, double scale) {
  return static_cast<int>(std::lround(twips * scale / kTwipsPerPixel));
}

// A height no caption should reach, so that the wrapped text is limited by the width alone and its
// full height can be compared afterwards.
constexpr int kTall = 100000;

}  // namespace

int TwipScale::px(int twips) const { return Scaled(twips, x_); }
int TwipScale::py(int twips) const { return Scaled(twips, y_); }

QRect TwipScale::rect(const TwipRect& r) const {
  const int left = px(r.left);
  const int top = py(r.top);
  // A size depends on where the control starts: at scale 1.0, left 20 and width 20 give edges 1
  // and 3, so 2 pixels, although 20 twips alone round to 1. The floor of 0 keeps a negative twip
  // width from giving a negative size.
  return QRect(left, top, std::max(px(r.left + r.width) - left, 0),
               std::max(py(r.top + r.height) - top, 0));
}

int TwipScale::twipsY(int pixels) const {
  return static_cast<int>(std::lround(pixels * kTwipsPerPixel / y_));
}

bool CaptionFits(CaptionKind kind, const QFont& font, const QStyle* style, const QString& caption,
                 QSize size) {
  const QFontMetrics metrics(font);
  switch (kind) {
    case CaptionKind::Button: {
      const int width = size.width() - 2 * kButtonPadX;
      const int height = size.height() - 2 * kButtonPadY;
      const QRect needed = metrics.boundingRect(QRect(0, 0, width, kTall),
                                                Qt::AlignHCenter | Qt::TextWordWrap, caption);
      // Wrapping breaks at blanks, so one long word can still be wider than the box; that is why
      // the width is tested as well as the height.
      return needed.width() <= width && needed.height() <= height;
    }
    case CaptionKind::Wrapped: {
      const QRect needed = metrics.boundingRect(QRect(0, 0, size.width(), kTall),
                                                Qt::AlignLeft | Qt::TextWordWrap, caption);
      return needed.width() <= size.width() && needed.height() <= size.height();
    }
    case CaptionKind::CheckBox:
    case CaptionKind::Label:
      return CaptionWidth(kind, font, style, caption) <= size.width() &&
             metrics.height() <= size.height();
  }
  return false;
}

int CaptionWidth(CaptionKind kind, const QFont& font, const QStyle* style, const QString& caption) {
  const int text = QFontMetrics(font).horizontalAdvance(caption);
  switch (kind) {
    case CaptionKind::CheckBox:
      return style->pixelMetric(QStyle::PM_IndicatorWidth) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + text + 2;
    case CaptionKind::Button: return text + 2 * kButtonPadX;
    case CaptionKind::Label:
    case CaptionKind::Wrapped: return text;
  }
  return text;
}

void WrappingButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The style would draw the caption on one line, so it gets an option without text and draws just
  // the button; the caption follows, wrapped.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  QRect box = rect().adjusted(kButtonPadX, kButtonPadY, -kButtonPadX, -kButtonPadY);
  if (isDown() || isChecked()) {
    box.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                  style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  }
  painter.drawItemText(box, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                       QPalette::ButtonText);
}

}  // namespace duvra::panel
