/*
 * Turns the primitives of a screen pass into ScreenItems appended to items_ in the order received.
 * Points are placed through ToScreen with the placement given at construction, so that placement
 * must be known before the first primitive arrives.
 */
#include "profile/render/targets/screen_list.h"

#include <cmath>

#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render {

ScreenPoint ToScreen(const ScreenPlacement& placement, SheetPoint p) {
  return ScreenPoint{p.x - placement.panX, placement.panY - p.y};
}

ScreenPoint TextPrintPosition(ScreenPoint at, double rotationDegrees, double height) {
  const double r = rotationDegrees * 3.14 / 180.0;
  // At rotation 0 a text of height 3 prints at (at.x, at.y - 4): 3 * 0.4 / 0.3 is 4, and a smaller
  // y is higher in the view.
  return ScreenPoint{at.x - height * 0.4 * std::sin(r) / 0.3,
                     at.y - height * 0.4 * std::cos(r) / 0.3};
}

int ScreenFontHeight(double height, double scaleHeight) {
  // A view without extent would divide by zero. With the default extent of 30, a height of 0.25
  // gives 8 / 30 * -900 = -240.
  if (scaleHeight == 0.0) return 0;
  return support::ClampToInt32(height * (8.0 / scaleHeight * -900.0) / 0.25);
}

void ScreenList::Line(const LinePrimitive& p) {
  ScreenItem item;
  item.kind = ScreenItem::Kind::Line;
  item.p1 = ToScreen(placement_, p.from);
  item.p2 = ToScreen(placement_, p.to);
  item.rgb = support::AciToRgb(p.colour);
  items_.push_back(std::move(item));
}

void ScreenList::Text(const TextPrimitive& p) {
  ScreenItem item;
  item.kind = ScreenItem::Kind::Text;
  item.p1 = ToScreen(placement_, p.at);
  item.p2 = TextPrintPosition(item.p1, p.rotation, p.height);
  item.rgb = support::AciToRgb(p.colour);
  item.text = p.text;
  item.rotation = p.rotation;
  item.height = p.height;
  item.fontHeight = ScreenFontHeight(p.height, placement_.scaleHeight);
  items_.push_back(std::move(item));
}

void ScreenList::ViewBox(const ViewBoxPrimitive& p) {
  ScreenItem item;
  item.kind = ScreenItem::Kind::Box;
  item.p1 = ToScreen(placement_, p.corner1);
  item.p2 = ToScreen(placement_, p.corner2);
  item.rgb = support::AciToRgb(p.colour);
  items_.push_back(std::move(item));
}

}  // namespace duvra::profile::render
