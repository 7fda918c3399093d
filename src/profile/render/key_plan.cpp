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

namespace {

// A window's label stands this far above the band's base plus the key-plan height.
constexpr double kWindowLabelLift = 3.2;
constexpr double kWindowLabelHeight = 0.6;
// Drawn positions are 32-bit floats: a key plan that ends on a row's line by these sums fits.
constexpr double kTouching = 1e-4;

// The top of a band's key plan of windows: its labels.
double BandWindowsTop(double bandBaseY, double planHeight) {
  return bandBaseY + planHeight + kWindowLabelLift + kWindowLabelHeight;
}

// One key plan of the sheet against the row above it: its top and that row's lowest line.
struct Reach {
  std::string what;
  double top = 0.0;
  std::string rowAbove;
  double rowBottom = 0.0;
  double Over() const { return top - rowBottom; }
};

// The lower edge of the whole network's key plan as drawn: Y(planMinY) at the scale in force.
double DrawnKeyPlanBottom(const SheetView& view) {
  const double drawnScale = view.keyPlanScale != 0 ? view.keyPlanScale : 400;
  return view.planMinY / drawnScale - view.keyPlanY;
}

// The lowest line of band 1's row with key-plan height `planHeight`, measured from the base the
// last pass drew band 1 on: the height moves it by what it changes in the base.
double Band1Row(const SheetView& view, const KeyPlanRoom& room, double planHeight) {
  SheetView changed = view;
  changed.keyPlanHeight = static_cast<std::int16_t>(planHeight);
  return SheetFrameLineY(view, room.band1BaseY + BandBaseY(changed, 1) - BandBaseY(view, 1));
}

// Every key plan of a sheet drawn at key-plan scale `scale`, height `planHeight` and with the
// whole network's key plan standing on `bottom`, measured as the last pass drew the sheet. With
// "Plan Draw" unticked the bands have no windows, but the whole network's key plan stays.
std::vector<Reach> Reaches(const SheetView& view, const KeyPlanRoom& room, double scale,
                           double planHeight, double bottom) {
  const double band1Row = Band1Row(view, room, planHeight);
  const double band1Base = band1Row - SheetFrameLineY(view, 0);
  const double networkTop = bottom + (view.planMaxY - view.planMinY) / scale;
  std::vector<Reach> reaches = {
      {"the key plan of the whole network", networkTop, "the lowest line of band 1", band1Row}};
  if (!room.bandWindows || !view.planDraw) return reaches;
  // A mono sheet holds band 1 alone; other sheets hold band 2 under it (the last sheet drawn may
  // lack it, others have it).
  const double band2Base = room.band2BaseY != 0 ? room.band2BaseY : BandBaseY(view, 2);
  if (!view.monoSheet) {
    reaches.push_back({"the key plan of band 2", BandWindowsTop(band2Base, planHeight),
                       "the lowest line of band 1", band1Row});
  }
  if (room.rowPitch > 0) {
    // The sheet above has the same layout; its lowest line is its lowest band's frame.
    const double nextLowest = view.monoSheet ? room.band1BaseY : band2Base;
    reaches.push_back({"the key plan of band 1", BandWindowsTop(band1Base, planHeight),
                       "the lowest line of the sheet drawn above",
                       room.rowPitch + SheetFrameLineY(view, nextLowest)});
  }
  return reaches;
}

bool Fits(const std::vector<Reach>& reaches) {
  return std::all_of(reaches.begin(), reaches.end(),
                     [](const Reach& r) { return r.Over() <= kTouching; });
}

}  // namespace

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
    w.labelAt = {left + 0.3, bandBaseY + planHeight + kWindowLabelLift};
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

std::optional<std::string> KeyPlanHeightAdvice(const SheetView& view, const KeyPlanRoom& room) {
  if (view.planDraw && view.keyPlanHeight <= 0) return std::nullopt;
  const double scale = view.keyPlanScale != 0 ? view.keyPlanScale : 400;
  const double place = view.keyPlanHeight;
  const double bottom = DrawnKeyPlanBottom(view);
  const std::vector<Reach> now = Reaches(view, room, scale, place, bottom);
  if (Fits(now)) return std::nullopt;
  const Reach& worst = *std::max_element(
      now.begin(), now.end(), [](const Reach& a, const Reach& b) { return a.Over() < b.Over(); });
  std::string advice = "The key plan of the whole network is " +
                       support::FormatFixed((view.planMaxY - view.planMinY) / scale, 1) +
                       " high at Keyplan Scale " + support::NumberText(scale) + ". With PlanH " +
                       support::NumberText(place) + ", " + worst.what + " reaches " +
                       support::FormatFixed(worst.top, 1) + " on the sheet, " +
                       support::FormatFixed(worst.Over(), 1) + " over " + worst.rowAbove + " (" +
                       support::FormatFixed(worst.rowBottom, 1) + "). ";
  for (std::size_t k = 0; k <= kLastKeptScaleIndex; ++k) {
    if (Fits(Reaches(view, room, kKeyPlanScales[k], place, bottom)))
      return advice + "Keyplan Scale " + std::to_string(kKeyPlanScales[k]) + " would fit.";
  }
  // At the largest scale kept, the kept PlanH nearest to the one in force that fits; else, at the
  // nearest PlanH that lets one, the highest whole Y of the insertion point that fits, on the
  // sheet (above its lowest line).
  const std::int16_t largestKept = kKeyPlanScales[kLastKeptScaleIndex];
  std::vector<double> heights;
  for (double height = kPlanHeightKeptAbove + 1; height < kPlanHeightKeptBelow; ++height)
    heights.push_back(height);
  std::stable_sort(heights.begin(), heights.end(), [place](double a, double b) {
    return std::abs(a - place) < std::abs(b - place);
  });
  // Without "Plan Draw" the height changes nothing on the sheet: the one in force is kept.
  if (!view.planDraw) heights = {place};
  const std::string atScale = "At Keyplan Scale " + std::to_string(largestKept) + ", ";
  for (const double height : heights) {
    if (Fits(Reaches(view, room, largestKept, height, bottom)))
      return advice + atScale + "PlanH " + support::NumberText(height) + " would fit.";
  }
  const double sheetBottom = SheetFrameLineY(view, BandBaseY(view, 2));
  for (const double height : heights) {
    const double y = std::floor(Band1Row(view, room, height) -
                                (view.planMaxY - view.planMinY) / largestKept + kTouching);
    if (y < sheetBottom || !Fits(Reaches(view, room, largestKept, height, y))) continue;
    return advice + atScale +
           (height != place ? "PlanH " + support::NumberText(height) + " and " : "") + "Y " +
           support::NumberText(y) + " of the Keyplan Insertion Point would fit.";
  }
  return advice + "No Keyplan Scale up to " + std::to_string(largestKept) + ", PlanH from " +
         support::NumberText(kPlanHeightKeptAbove + 1) + " to " +
         support::NumberText(kPlanHeightKeptBelow - 1) +
         " or Y of the Keyplan Insertion Point on the sheet keeps the key plans under the rows "
         "above them.";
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
                                        .height = kWindowLabelHeight,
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
