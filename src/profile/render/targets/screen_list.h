#pragma once
// The screen's display list: what a screen pass draws, already placed in the view's coordinates
// (a sheet point (x, y) shows at (x - panX, panY - y); the view's y axis points down). The
// designer's view paints it in order; it keeps no reference into the network.

#include <cstdint>
#include <string>
#include <vector>

#include "profile/render/plot_target.h"

namespace duvra::profile::render {

struct ScreenPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const ScreenPoint&) const = default;
};

// What the view needs to place the screen: the pan and the vertical extent of the view in sheet
// units (the height of the picture the font size is taken from).
struct ScreenPlacement {
  double panX = 0.0;
  double panY = 60.0;
  double scaleHeight = 30.0;
};

// A sheet point in the view's coordinates.
ScreenPoint ToScreen(const ScreenPlacement& placement, SheetPoint p);

// The print position of a rotated text of height `height` whose base line passes through the
// reference point `at` (view coordinates): the text's top edge lies 4/3 of its height above the
// base line, perpendicular to it (pi is taken as 3.14, as the layout has always used).
ScreenPoint TextPrintPosition(ScreenPoint at, double rotationDegrees, double height);

// The font height that a text of height `height` (sheet units) asks for in a view of vertical
// extent `scaleHeight`: negative, a character height in the view's logical units.
int ScreenFontHeight(double height, double scaleHeight);

struct ScreenItem {
  enum class Kind { Line, Text, Box };
  Kind kind = Kind::Line;
  ScreenPoint p1;         // line start, text reference point, box corner
  ScreenPoint p2;         // line end, text print position, opposite box corner
  std::uint32_t rgb = 0;  // red in the lowest byte
  // Texts only.
  std::string text;
  double rotation = 0.0;  // degrees counter-clockwise
  double height = 0.0;    // sheet units
  int fontHeight = 0;
};

class ScreenList final : public PlotTarget {
 public:
  explicit ScreenList(ScreenPlacement placement = {}) : placement_(placement) {}

  void Line(const LinePrimitive& p) override;
  void Text(const TextPrimitive& p) override;
  void ViewBox(const ViewBoxPrimitive& p) override;

  const ScreenPlacement& Placement() const { return placement_; }
  const std::vector<ScreenItem>& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  ScreenPlacement placement_;
  std::vector<ScreenItem> items_;
};

}  // namespace duvra::profile::render
