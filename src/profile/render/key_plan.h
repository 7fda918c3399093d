#pragma once
// The key plan of a band: its windows into the plan, each with its label and north arrow.

#include <cstdint>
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

}  // namespace duvra::profile::render
