#include "profile/render/sheet_drawing.h"

#include "engine/hydraulics.h"
#include "profile/render/sheet_format.h"

namespace duvra::profile::render {

void SheetDrawing::DrawHydraulics(SheetPass& pass) {
  const SheetView& in = pass.View();
  if (in.showHydraulics != 1) return;
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const engine::LineLink& link = pass.Link(L);
  const std::int32_t U = link.mainUpLine;
  const std::int32_t D = link.downLine;
  const double ts = v.textScale;
  const double xs = v.stationX;
  const double xe = v.nextStationX;
  const double step = 4.0 * in.tableStep;

  const double yb = v.bandBaseY - (step + 12) + 0.1;
  const model::StyleRow& R = pass.Row(kTextInfoRow);
  const double colour = R.colour;
  auto levelText = [&](double x, double y, double value) {
    plot.Text(x, y, colour, ts - 0.05, 90, "", Fixed2(value), mode);
  };
  levelText(xs + 0.3, yb, line.groundUp - line.invertUp);
  if (U > 0) {
    const model::SewerLine& up = pass.Line(U);
    levelText(xs - 0.1, yb, line.groundUp - up.invertDown);
    levelText(xs - 0.1, v.bandBaseY - (step + 10) + 0.1, up.invertDown - line.invertUp);
  }
  if (pass.IsLastOfBranch(L)) {
    levelText(xe - 0.1, yb, line.groundDown - line.invertDown);
    if (D > 0) levelText(xe + 0.3, yb, line.groundDown - pass.Line(D).invertUp);
  }

  // The row's steps are held in range here, for this pass, not in the table format.
  double H = support::Val(R.hSpace.Text());
  if (H > 1) H = 1;
  double A = R.alignment;
  if (A > 4) A = 1;
  const double x0 = xs + 0.5;  // the texts' anchor
  const double rot = R.rotation;
  const double base = v.bandBaseY;
  plot.Text(x0 + H, base + 3, colour, ts - 0.05, rot, "", "l=" + support::Str(line.length), mode);
  plot.Text(x0 + 2 * H, base + 1.5, colour, ts - 0.05, rot, "", "MinC=" + Fixed2(line.minCover),
            mode);
  if (!(pass.RowVisible(kTextInfoRow) || L == pass.ProfileLine(in.selHigh))) return;
  const engine::LineResult& r = Result(pass, L);
  plot.Text(x0, base - 8.4 - step, colour, ts - 0.05, rot, "", "Qd=" + Fixed2(r.qDesign), mode);
  plot.Text(x0 + H, base - 9 - step + A, colour, ts - 0.05, rot, "", "Vd=" + Fixed2(r.vDesign),
            PlotMode::Screen);
  plot.Text(x0 + 3 * H, base - 10.5 - step + 3 * A, colour, ts - 0.05, rot, "",
            "VM1=" + Fixed2(r.vMax1), PlotMode::Screen);
  if (!flowRatio) return;
  const std::optional<double> ratio = flowRatio(r.qDesign, L);
  if (!ratio || !(*ratio > 0 && *ratio < 1)) return;
  flowDepthRatio = engine::ComputeDepthRatio(*ratio);
  plot.Text(x0 + 2 * H, base - 9.6 - step + 2 * A, colour, ts - 0.1, rot, "",
            "HD=" + Fixed2(flowDepthRatio), mode);
  std::optional<double> cleansing;
  if (selfCleansingSlope) cleansing = selfCleansingSlope(L);
  if (cleansing) {
    plot.Text(x0 + 4 * H, base - 11.1 - step + 4 * A, colour, ts - 0.1, rot, "",
              "SC=" + support::FormatFixed(*cleansing, 4), mode);
  }
}

}  // namespace duvra::profile::render
