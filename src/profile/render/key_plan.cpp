#include "profile/render/key_plan.h"

#include <algorithm>
#include <cmath>

#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_format.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render {

double CalcAng(SheetPoint p, SheetPoint q) {
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  constexpr double kDegrees = 180 / 3.14;
  if (dy > 0) {
    if (dx > 0) return std::atan(dy / dx) * kDegrees;
    return std::atan(std::abs(dx) / dy) * kDegrees + 90;
  }
  if (dx < 0) return std::atan(dy / dx) * kDegrees + 180;
  if (dx == 0) return 180;
  return -std::atan(std::abs(dy) / dx) * kDegrees;
}

std::vector<KeyPlanWindow> KeyPlanWindows(const SheetPass& pass, std::int32_t high,
                                          std::int32_t low, double bandBaseY, double planHeight) {
  std::vector<KeyPlanWindow> windows;
  const std::int32_t first = pass.ProfileLine(high);
  const int direction = pass.Branch(pass.Link(first).branchNo).bandStartFlag == 2 ? 2 : 1;
  const double sign = direction == 2 ? -1.0 : 1.0;
  double station = direction == 2 ? 83.4 : 8.4;
  double next = station;
  SheetPoint p1{pass.Line(first).x1, pass.Line(first).y1};
  bool empty = true;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Computed in full precision: a large plan height must not overflow the threshold.
  const double threshold = planHeight * 10 + 15;
  for (std::int32_t k = high; k >= low && k >= 1; --k) {
    const std::int32_t lineIndex = pass.ProfileLine(k);
    const model::SewerLine& line = pass.Line(lineIndex);
    for (const SheetPoint q : {SheetPoint{line.x1, line.y1}, SheetPoint{line.x2, line.y2}}) {
      const float qx = static_cast<float>(q.x);
      const float qy = static_cast<float>(q.y);
      if (empty) {
        minX = maxX = qx;
        minY = maxY = qy;
        empty = false;
      } else {
        minX = std::min<double>(minX, qx);
        maxX = std::max<double>(maxX, qx);
        minY = std::min<double>(minY, qy);
        maxY = std::max<double>(maxY, qy);
      }
    }
    next += sign * line.length / 10.0;
    const SheetPoint p2{line.x2, line.y2};
    const double angle = CalcAng(p1, p2);
    const bool branchEnd = pass.IsLastOfBranch(lineIndex);
    const bool split = (maxY - minY) * std::cos(angle * 3.14159265358979 / 180) > threshold;
    if (!(split || k == low || branchEnd)) continue;

    KeyPlanWindow w;
    w.lastLine = lineIndex;
    w.firstStation = station;
    w.endStation = next;
    const double left = station - 2.5;
    const double right = next;
    w.label = line.lateralName.Text();
    w.labelAt = {left + 0.3, bandBaseY + planHeight + 3.2};
    double radians = std::atan2(p2.y - p1.y, p2.x - p1.x);
    if (radians < 0) radians += 2 * 3.14159265358979;
    const double rot = radians * 180 / 3.14;
    // The arrow turns by -rot x 3.1416 / 180 radians, given here in degrees.
    w.northRotation = -rot * 3.1416 / 3.14159265358979;
    w.northAt = {left + 2, bandBaseY + 0.7 * planHeight + 3};
    const double span = std::abs(next - station);
    if (span > 0.5) {
      w.hasViewport = true;
      w.viewport.centre = {(left + right) / 2, bandBaseY + planHeight / 2 + 3};
      w.viewport.width = span + 2;
      w.viewport.height = planHeight;
      w.viewport.viewLow = {minX - 15, minY - 15};
      w.viewport.viewHigh = {maxX + 15, maxY + 15};
      w.viewport.twistDegrees = -rot;
    }
    windows.push_back(std::move(w));
    station = next + sign * ((branchEnd || k == low) ? 5 : 2);
    next = station;
    empty = true;
    if (branchEnd && k != low) {
      const model::SewerLine& head = pass.Line(pass.ProfileLine(k - 1));
      p1 = {head.x1, head.y1};
    }
  }
  return windows;
}

std::optional<std::string> KeyPlanHeightAdvice(const SheetView& view) {
  if (!view.planDraw) return std::nullopt;
  const double scale = view.keyPlanScale != 0 ? view.keyPlanScale : 400;
  const double planHeight = view.planMaxY - view.planMinY;
  const double place = view.keyPlanHeight;
  const double onSheet = planHeight / scale;
  if (!(onSheet > place) || place <= 0) return std::nullopt;
  const std::string advice = "The key plan of the whole network is " +
                             support::FormatFixed(onSheet, 1) + " high at Keyplan Scale " +
                             support::NumberText(scale) + ", more than PlanH (" +
                             support::NumberText(place) + "): it reaches into the band above it. ";
  for (std::size_t k = 0; k <= kLastKeptScaleIndex; ++k) {
    if (planHeight / kKeyPlanScales[k] <= place)
      return advice + "Keyplan Scale " + std::to_string(kKeyPlanScales[k]) + " would fit.";
  }
  const std::int16_t largestKept = kKeyPlanScales[kLastKeptScaleIndex];
  // A PlanH of 5 or less is not kept either.
  const double neededHeight =
      std::max(std::ceil(planHeight / largestKept), kPlanHeightKeptAbove + 1);
  if (neededHeight < kPlanHeightKeptBelow) {
    return advice + "At Keyplan Scale " + std::to_string(largestKept) + ", PlanH " +
           support::NumberText(neededHeight) + " would fit.";
  }
  return advice + "No Keyplan Scale up to " + std::to_string(largestKept) + " and no PlanH up to " +
         support::NumberText(kPlanHeightKeptBelow - 1) +
         " holds it: untick \"Plan Draw\" to leave the key plan out of the sheets.";
}

void SheetDrawing::KeyPlan(SheetPass& pass) {
  const SheetView& in = pass.View();
  if (!in.planDraw) return;
  command::Feedback& feedback = pass.Feedback();
  if (feedback.CancelKeyPressed()) {
    feedback.SetProgress(0);
    feedback.SetProgressText("");
    feedback.SetStatusText("Ready");
    feedback.LogText("Cancel");
    return;
  }
  if (pass.Data().fromWorkbook) return;
  // Only Block-Attrib output touches the drawing.
  const PlotMode mode = pass.CurrentPlotMode();
  if (mode != PlotMode::BlockAttrib) return;
  const PassValues& v = pass.Values();
  for (const KeyPlanWindow& w :
       KeyPlanWindows(pass, v.bandHigh, v.bandLow, v.bandBaseY, in.keyPlanHeight)) {
    pass.Plot().PaperText(TextPrimitive{.mode = mode,
                                        .at = w.labelAt,
                                        .colour = 3,
                                        .height = 0.6,
                                        .rotation = 0,
                                        .style = {},
                                        .layer = "Pview",
                                        .text = w.label});
    pass.Plot().Block(BlockPrimitive{.mode = mode,
                                     .name = "North",
                                     .at = w.northAt,
                                     .rotation = w.northRotation,
                                     .colour = 3,
                                     .layer = "pview",
                                     .attributes = {}});
    if (!w.hasViewport) continue;
    ViewportPrimitive viewport = w.viewport;
    viewport.mode = mode;
    pass.Plot().Viewport(viewport);
  }
}

}  // namespace duvra::profile::render
