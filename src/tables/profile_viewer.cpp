/*
 * Maps lines and texts from the host's coordinates to picture units and hands them to a surface. A
 * point (x, y) becomes (x - panX, panY - y), which turns the upward y axis downward; the scales
 * say how many units the picture spans. Bars and drags alter pan or scale without drawing, so the
 * host has to draw again.
 */
#include "tables/profile_viewer.h"

#include <cmath>

#include "support/geometry.h"
#include "support/numbers.h"
#include "support/fixed_text.h"

namespace duvra::tables {

ProfileViewer::ProfileViewer() { Resize1(); }

void ProfileViewer::Refresh() {
  if (surface_ != nullptr) surface_->Clear();
}

void ProfileViewer::LINEplot(double x1, double y1, double x2, double y2, int /*plotmode*/, int lcol,
                             std::string& lty) {
  // The caller's line type is trimmed and put in upper case in place, even when no surface is set.
  lty = support::TrimRightText(support::UpperText(lty));
  if (surface_ == nullptr) return;
  // With panY_ at 540, a point at y = 500 lies 40 units below the top.
  surface_->Line(x1 - panX_, panY_ - y1, x2 - panX_, panY_ - y2, GetRGB(lcol));
}

void ProfileViewer::txtplot(double x1, double y1, int col, double l, double rot,
                            std::string& /*sty*/, std::string& txt, int mode, int /*s1*/) {
  if (mode != 1) return;
  FontStuff(x1 - panX_, panY_ - y1, txt, rot, l, col);
}

void ProfileViewer::FontStuff(double x, double y, std::string& txt, double rot, double l, int col) {
  // Level captions are shortened: "GR.EL" and "INV.EL" give "G.E" and "I.E".
  if (txt.compare(0, 5, "GR.EL") == 0) {
    // A shorter caption is not drawn; substr(7) would throw on fewer than seven characters.
    if (txt.size() < 7) return;
    txt = "G.E" + txt.substr(7);
  }
  if (txt.compare(0, 6, "INV.EL") == 0) txt = "I.E" + txt.substr(6);
  // The pixel height shrinks as the scale grows: l = 2 gives 96 at scale 60 and 52 at scale 110.
  const int height = static_cast<int>(support::RoundHalfEven(2880.0 * l / scaleHeight_));
  const double degrees = support::RoundHalfEven(rot * 10.0) / 10.0;
  const double theta = rot * 3.14 / 180.0;
  // The start moves 4/3 of the height "up" in the text's direction, so (x, y) is the foot.
  const double startX = x - l * 0.4 * std::sin(theta) / 0.3;
  const double startY = y - l * 0.4 * std::cos(theta) / 0.3;
  if (surface_ != nullptr) surface_->Text(startX, startY, txt, degrees, height, GetRGB(col));
}

std::uint32_t ProfileViewer::GetRGB(int colour) { return support::AciToRgb(colour); }

void ProfileViewer::set0() {
  SetHorizontalBar(0);
  SetVerticalBar(540);
  panX_ = 0.0;
  panY_ = 540.0;
}

void ProfileViewer::Resize1() {
  scaleHeight_ = 60.0;
  scaleWidth_ = 40.0;
}

void ProfileViewer::Resize(bool heightAbove700) {
  if (heightAbove700) Resize1();
  SetZoom(10);
}

void ProfileViewer::SetZoom(int value) {
  // An unchanged value raises no event, so a zoom bar set to the viewer's own value has no effect.
  if (value == zoom_) return;
  zoom_ = value;
  if (onZoom) onZoom();
  // Value 10 gives 110 by 90 units, so a higher value shows more of the plane, drawn smaller.
  scaleHeight_ = static_cast<std::int16_t>(5 * value + 60);
  scaleWidth_ = static_cast<std::int16_t>(5 * value + 40);
}

void ProfileViewer::SetHorizontalBar(int value) { panX_ = value; }
void ProfileViewer::SetVerticalBar(int value) { panY_ = value; }

void ProfileViewer::MouseDown(double x, double y) {
  downX_ = x;
  downY_ = y;
}

void ProfileViewer::MouseUp(double x, double y) {
  // The drawing follows the mouse: dragging right by 5 lowers panX_ by 5, dragging down raises
  // panY_.
  panY_ += y - downY_;
  panX_ -= x - downX_;
}

void ProfileViewer::Click() {
  if (onClick) onClick();
}

}  // namespace duvra::tables
