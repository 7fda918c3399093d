/*
 * Writes the hydraulic figures of the pass's current line on the sheet: depths and drops at its
 * ends, then length and cover, then flow results. Each group has a stricter condition than the one
 * before, so an early return drops everything after it. The depth ratio is also kept in the
 * drawing object after the pass.
 */
#include "profile/render/sheet_drawing.h"

#include "engine/hydraulics.h"
#include "profile/render/sheet_format.h"

namespace duvra::profile::render {

void SheetDrawing::DrawHydraulics(SheetPass& pass) {
  const SheetView& in = pass.View();
  if (in.showHydraulics != 1) return;
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const engine::LineLink& link = pass.Link(lineIndex);
  const std::int32_t upLine = link.mainUpLine;
  const std::int32_t downLine = link.downLine;
  const double ts = v.textScale;
  const double xs = v.stationX;
  const double xe = v.nextStationX;
  const double step = 4.0 * in.tableStep;

  // Table rows move down 4 per step: at tableStep 1 this is bandBaseY - 15.9.
  const double yb = v.bandBaseY - (step + 12) + 0.1;
  const model::StyleRow& styleRow = pass.Row(kTextInfoRow);
  const double colour = styleRow.colour;
  auto levelText = [&](double x, double y, double value) {
    plot.Text(x, y, colour, ts - 0.05, 90, "", Fixed2(value), mode);
  };
  levelText(xs + 0.3, yb, line.groundUp - line.invertUp);
  if (upLine > 0) {
    const model::SewerLine& up = pass.Line(upLine);
    levelText(xs - 0.1, yb, line.groundUp - up.invertDown);
    // The invert drop between the two lines, 2 above the depth texts.
    levelText(xs - 0.1, v.bandBaseY - (step + 10) + 0.1, up.invertDown - line.invertUp);
  }
  // Inside a branch, the next line down writes this depth at its own start, from up.invertDown.
  if (pass.IsLastOfBranch(lineIndex)) {
    levelText(xe - 0.1, yb, line.groundDown - line.invertDown);
    if (downLine > 0) levelText(xe + 0.3, yb, line.groundDown - pass.Line(downLine).invertUp);
  }

  // The row's steps are held in range here, for this pass, not in the table format.
  double hSpace = support::Val(styleRow.hSpace.Text());
  if (hSpace > 1) hSpace = 1;
  double alignment = styleRow.alignment;
  // Above 4 falls back to 1, not to 4: 5 gives 1, while 4 stays.
  if (alignment > 4) alignment = 1;
  const double x0 = xs + 0.5;  // the texts' anchor
  const double rot = styleRow.rotation;
  const double base = v.bandBaseY;
  plot.Text(x0 + hSpace, base + 3, colour, ts - 0.05, rot, "", "l=" + support::Str(line.length),
            mode);
  plot.Text(x0 + 2 * hSpace, base + 1.5, colour, ts - 0.05, rot, "",
            "MinC=" + Fixed2(line.minCover), mode);
  // The line at selHigh gets its results even when the row is hidden.
  if (!(pass.RowVisible(kTextInfoRow) || lineIndex == pass.ProfileLine(in.selHigh))) return;
  const engine::LineResult& r = Result(pass, lineIndex);
  // With step 4 and alignment 0.5, Qd stands at base - 12.4, Vd at base - 12.5 and VM1 at base -
  // 13.
  plot.Text(x0, base - 8.4 - step, colour, ts - 0.05, rot, "", "Qd=" + Fixed2(r.qDesign), mode);
  plot.Text(x0 + hSpace, base - 9 - step + alignment, colour, ts - 0.05, rot, "",
            "Vd=" + Fixed2(r.vDesign), PlotMode::Screen);
  plot.Text(x0 + 3 * hSpace, base - 10.5 - step + 3 * alignment, colour, ts - 0.05, rot, "",
            "VM1=" + Fixed2(r.vMax1), PlotMode::Screen);
  if (!flowRatio) return;
  const std::optional<double> ratio = flowRatio(r.qDesign, lineIndex);
  // A ratio of 0, or of 1 and above, also skips SC and leaves flowDepthRatio at its earlier value.
  if (!ratio || !(*ratio > 0 && *ratio < 1)) return;
  flowDepthRatio = engine::ComputeDepthRatio(*ratio);
  plot.Text(x0 + 2 * hSpace, base - 9.6 - step + 2 * alignment, colour, ts - 0.1, rot, "",
            "HD=" + Fixed2(flowDepthRatio), mode);
  std::optional<double> cleansing;
  if (selfCleansingSlope) cleansing = selfCleansingSlope(lineIndex);
  if (cleansing) {
    // Four decimals keep small slopes readable, such as 0.0035.
    plot.Text(x0 + 4 * hSpace, base - 11.1 - step + 4 * alignment, colour, ts - 0.1, rot, "",
              "SC=" + support::FormatFixed(*cleansing, 4), mode);
  }
}

}  // namespace duvra::profile::render
