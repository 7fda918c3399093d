#pragma once
// The key plan of a band: its windows into the plan, each with its label and north arrow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profile/render/plot_target.h"
#include "profile/render/sheet_pass.h"

namespace duvra::profile::render {

// Direction in degrees from p to q, quadrant by quadrant, with 3.14 for pi: 45 degrees up and
// right gives 45.0228, straight down 180.
double CalcAng(SheetPoint p, SheetPoint q);

// One window of a band's key plan, in sheet units (paper-space origin at the sheet's insertion
// point); the plan window and twist in drawing units and degrees.
struct KeyPlanWindow {
  std::int32_t lastLine = 0;
  double firstStation = 0.0;
  double endStation = 0.0;
  SheetPoint labelAt;
  std::string label;
  SheetPoint northAt;
  double northRotation = 0.0;  // degrees
  bool hasViewport = false;
  ViewportPrimitive viewport;
};
// The windows of the band from position `high` down to `low`: a window per stretch of a branch
// whose plan, turned by the stretch's direction, is at most planHeight x 10 + 15 high.
std::vector<KeyPlanWindow> KeyPlanWindows(const SheetPass& pass, std::int32_t high,
                                          std::int32_t low, double bandBaseY, double planHeight);

// The scales of the "Keyplan Scale" list: a plan length divided by the scale is its length on
// the sheet.
inline constexpr std::array<std::int16_t, 6> kKeyPlanScales = {10, 20, 50, 100, 200, 400};
// The designer opens with a stored list index above this one as this one: 400 lasts only until
// the designer is closed, 200 is the largest scale it keeps.
inline constexpr std::size_t kLastKeptScaleIndex = 4;
// The designer opens with a stored PlanH outside (5, 30) as 16: 29 is the largest it keeps.
inline constexpr double kPlanHeightKeptAbove = 5;
inline constexpr double kPlanHeightKeptBelow = 30;
inline constexpr std::int16_t kDefaultPlanHeight = 16;

// Where the last pass put the rows of a sheet around its key plans.
struct KeyPlanRoom {
  double band1BaseY = 0.0;   // the base band 1 was drawn on (a tall table raises it)
  double band2BaseY = 0.0;   // 0: the sheet had no band 2
  bool bandWindows = false;  // Block-Attrib output: each band's key plan of windows was drawn
  double rowPitch = 0.0;     // how far above this sheet the next one is drawn; 0: none
};

// Each key plan of a sheet must stay under the row above it: the whole network's key plan (its
// frame and the "Keyplan" outline, from its insertion point up (planMaxY - planMinY) /
// keyPlanScale, drawn with or without "Plan Draw") and band 2's windows under band 1's lowest
// line, its sheet frame; band 1's windows under the lowest line of the sheet drawn above. With
// "Plan Draw", PlanH raises band 1 by half of it and the windows by all of it. When a key plan
// reaches over its row, the advice for the user: the worst overlap as drawn, and what would hold
// them all that the designer keeps: the smallest kept scale that fits, else at the largest kept
// scale the kept PlanH nearest to the one in force that fits, else the highest whole Y of the
// key plan's insertion point that fits (with the nearest PlanH that lets one), else that none
// does. Nothing when they fit.
std::optional<std::string> KeyPlanHeightAdvice(const SheetView& view, const KeyPlanRoom& room);

}  // namespace duvra::profile::render
