#include "profile/render/sheet_drawing.h"

#include <optional>
#include <string>

#include "profile/render/sheet_format.h"

namespace duvra::profile::render {
namespace {

std::string FromText(const model::SewerLine& from, PlotMode mode) {
  return "FROM " + from.fromManhole.TrimmedRight() + (mode > PlotMode::Screen ? " %%C" : " ") +
         support::NumberText(from.diameter) + "-" + support::Str(PerMille(from.slope));
}

}  // namespace

void SheetDrawing::JoinLabel(SheetPass& pass, std::int32_t joining, bool outside, double stationX,
                             double invertY, double side) {
  if (outside) {
    DrawOutsideJoin(pass, joining, stationX, invertY, side);
  } else {
    DrawJoin(pass, joining, stationX, invertY, side);
  }
}

namespace {

// The leader from a joining line's invert to its label: `top` is where the label stack starts
// (above or below the invert), `reach` how far the leader rises, `gap` the branch label's shift.
struct JoinLeader {
  double top = 0.0;
  double reach = 0.0;
  double gap = 0.0;
};

JoinLeader DrawJoinLeader(SheetPass& pass, const model::SewerLine& from, double lg2, double hf1,
                          double hf3) {
  const PassValues& v = pass.Values();
  const SheetView& in = pass.View();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const model::SewerLine& line = pass.Line(v.drawnLine);
  const double colour = pass.Row(kLateralInfoRow).colour;
  const double g = (in.sheetLengthOption == 1 || in.sheetLengthOption == 3) ? 0.0 : 1.2;
  const double d = v.bandBaseY - hf1;
  JoinLeader leader;
  if (d > 5) {
    leader.top = 2.2;
    leader.reach = d < 15 ? d : 15;
    plot.Line(lg2, hf1, lg2 + hf3, hf1 + 2, mode, colour);
    plot.Line(lg2 + hf3, hf1 + 2, lg2 + hf3, hf1 + leader.reach + g, mode, colour);
    leader.gap = 0.3;
    return leader;
  }
  leader.top = (-4 - (from.invertDown - line.invertDown) - line.diameter / 1000.0) - g;
  leader.reach = leader.top + 5;
  // The label's foot keeps the place above the table's rows that it has at table step 0: the
  // rows move down 4 per step (up 4 at step -1).
  const double rowShift = 4.0 * in.tableStep;
  if (hf1 - leader.top > v.bandBaseY - rowShift - 15) {
    leader.top = v.bandBaseY - rowShift - 12.5 - hf1;
    leader.reach = leader.top + 5;
  }
  plot.Line(lg2, hf1, lg2 + hf3, hf1 - 2, mode, colour);
  plot.Line(lg2 + hf3, hf1 - 2, lg2 + hf3, hf1 + leader.top, mode, colour);
  leader.gap = 0.1;
  return leader;
}

// The "FROM" block of a joining line with its zero mark (Block-Attrib). Esc leaves this block with
// its defaults; the pass goes on. A block that cannot be inserted, even after the profile blocks
// were defined once more, is reported and the label ends without it: the rest of the sheet is
// still drawn.
void InsertFromBlock(SheetPass& pass, const model::SewerLine& from, const std::string& sheet,
                     SheetPoint zero, SheetPoint at) {
  const PlotMode mode = pass.CurrentPlotMode();
  pass.Plot().PaperText(TextPrimitive{.mode = mode,
                                      .at = zero,
                                      .colour = ColourIndex(pass.Row(kLateralInfoRow).colour),
                                      .height = 0.25,
                                      .rotation = 0,
                                      .style = {},
                                      .text = "0"});
  BlockPrimitive block{
      .mode = mode,
      .name = "FROM",
      .at = at,
      .attributes = {
          {"MH", "From " + from.fromManhole.Text()},
          {"DIAS", "%%C" + support::NumberText(from.diameter) + "-" +
                       support::FormatFixed(static_cast<double>(from.slope) * 1000, 1) + " o/oo"},
          {"INV", "I.E." + Fixed2(from.invertDown)},
          {"LATRAL", from.lateralName.Trimmed()},
          {"PACK", support::NumberText(from.packageNumber)},
          {"DWG", "(DWG#" + sheet + ")"}}};
  try {
    InsertFilled(pass, block);
  } catch (const PlotFailure& failure) {
    pass.Feedback().ShowMessage(failure.what());
  }
}

}  // namespace

void SheetDrawing::DrawJoin(SheetPass& pass, std::int32_t f, double lg2, double hf1, double hf3) {
  const PassValues& v = pass.Values();
  const SheetView& in = pass.View();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t j = v.drawnLine;
  if (pass.Link(j).downLine == 0) return;
  const model::SewerLine& from = pass.Line(f);
  const double shz = v.textScale;
  const double colour = pass.Row(kLateralInfoRow).colour;

  plot.Text(lg2 - 0.075, hf1, v.labelColour, shz, 0, "", "0", mode);
  const JoinLeader leader = DrawJoinLeader(pass, from, lg2, hf1, hf3);
  const double labelY = hf1 + leader.top;
  if (in.levelMode == 1) {
    const std::string label = "L" + support::NumberText(pass.Link(f).branchNo);
    plot.Text(lg2 + hf3 + leader.gap, labelY - 1.2, 60, shz + 0.1, 90, "", label, mode);
    if (mode == PlotMode::BlockAttrib) {
      plot.Text(lg2 + hf3 + leader.gap, labelY - 1.2, 3, shz + 0.1, 90, "", label,
                PlotMode::LineText);
    }
  }
  plot.Text(lg2 + hf3 - 0.1, labelY, colour, shz - 0.05, 90, "", FromText(from, mode), mode);
  // The sheet that shows the joining line, by the rule of the sheet layout.
  const std::string sheet =
      support::Str(in.shownFirstSheet + static_cast<double>(Result(pass, f).sheetSpanIndex));
  std::string invert = "I.E. " + Fixed2(from.invertDown);
  if (in.showSheetRefs && from.packageNumber == pass.Line(j).packageNumber) invert += sheet;
  if (in.viewMode == 0) {
    plot.Text(lg2 + hf3 + 0.4, labelY, colour, shz - 0.05, 90, "", invert, mode);
  }
  if (mode != PlotMode::BlockAttrib) return;
  InsertFromBlock(pass, from, sheet, {lg2 - 0.075, hf1}, {lg2 + hf3, hf1 + leader.reach - 1});
}

void SheetDrawing::DrawOutsideJoin(SheetPass& pass, std::int32_t f, double lg2, double hf1,
                                   double hf3) {
  const PassValues& v = pass.Values();
  const SheetView& in = pass.View();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t j = v.drawnLine;
  const model::SewerLine& from = pass.OutsideLine(f);
  const model::SewerLine& line = pass.Line(j);
  const double shz = v.textScale;
  const double colour = pass.Row(kLateralInfoRow).colour;
  const double tick = pass.Row(0).vSpace;
  const double g = (in.sheetLengthOption == 1 || in.sheetLengthOption == 3) ? 0.0 : 1.2;
  const double d = v.bandBaseY - hf1;

  plot.Text(lg2 - 0.1, hf1, v.labelColour, shz - 0.1, 0, "", "0", mode);
  double ff2 = 0.0;
  if (d > 5) {
    ff2 = 2.2;
    plot.Line(lg2, hf1, lg2 + hf3, hf1 + 2, mode, tick);
    plot.Line(lg2 + hf3, hf1 + 2, lg2 + hf3, hf1 + 7 + g, mode, tick);
  } else {
    ff2 = (-7 - (from.invertDown - line.invertDown) - line.diameter / 1000.0) - g;
    plot.Line(lg2, hf1, lg2 + hf3, hf1 - 2, mode, tick);
    plot.Line(lg2 + hf3, hf1 - 2, lg2 + hf3, hf1 + ff2, mode, tick);
  }
  // A line outside the package has no branch of this network: no branch label.
  plot.Text(lg2 + hf3 - 0.1, hf1 + ff2, colour, shz - 0.05, 90, "", FromText(from, mode), mode);
  std::optional<std::string> package;
  if (linePackage) package = linePackage(j);
  std::string invert = "I.E. " + Fixed2(from.invertDown);
  if (in.showSheetRefs && package) invert += "  Pack " + *package;
  if (in.viewMode == 0) {
    plot.Text(lg2 + hf3 + 0.4, hf1 + ff2, colour, shz - 0.05, 90, "", invert, mode);
  }
}

}  // namespace duvra::profile::render
