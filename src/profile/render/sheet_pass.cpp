/*
 * Runs one drawing pass over a profile sheet of up to two bands. Run resets the state and calls
 * DrawBand for each band present; this sums the band first and then draws its positions from the
 * high number down to the low one. PassValues carries stations, datum and levels from one position
 * to the next and to the SheetSteps callbacks, so the numbered stages must keep their order.
 * Levels become sheet heights by subtracting levelDatum, and lengths become widths at 10 m to a
 * unit. An Esc is passed up as BandEnd::EndPass, and a PlotFailure is caught in Run.
 */
#include "profile/render/sheet_pass.h"

#include <cmath>
#include <cstdlib>

#include "engine/hydraulics.h"
#include "profile/render/sheet_format.h"
#include "profile/render/table_rows.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render {
namespace {

using support::Fix;

const model::SewerLine kNoLine{};
const engine::LineLink kNoLink{};
const engine::BranchRow kNoBranch{};
const model::StyleRow kNoRow{};

// Gives the caller's empty record for an index outside the table. `empty` must outlive the
// returned reference, which is why the empty records are constants of this namespace.
template <typename Table>
const auto& At(const Table& table, std::int64_t index, const auto& empty) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return empty;
  return table[static_cast<std::size_t>(index)];
}

}  // namespace

// Turns angles so that text along a line does not stand on its head: 120 becomes -60. The second
// test sees the result of the first, so 93 becomes -87 and then -267, which is the direction of 93
// again.
double SheetReferenceTextAngle(double d) {
  if (d > 90.0 && d < 360.0) d -= 180.0;
  if (d > -90.0 && d < -85.0) d -= 180.0;
  return d;
}

// Band 2 is tested first, so the mono-sheet and plan settings affect band 1 alone. With tableStep
// 2 band 2 lies at 30 and band 1 at 74.2; a plan with a key-plan height of 40 lifts band 1 to
// 102.2.
float BandBaseY(const SheetView& view, int band) {
  if (band == 2) return static_cast<float>(view.tableStep * 4 + 22);
  if (view.monoSheet) return view.bandBaseY;
  if (view.planDraw)
    return static_cast<float>(48.2 + (view.tableStep + 1) * 8 + view.keyPlanHeight / 2.0 + 10);
  return static_cast<float>(48.2 + view.tableStep * 8 + 10);
}

SheetReferencePlace PlaceSheetReference(SheetPoint p, SheetPoint q) {
  const support::SegmentAngleResult angle = support::SegmentAngle(p.x, p.y, q.x, q.y);
  const double r = angle.radians;
  // Both tests look at `r`, not at the changed `t`, so at most one half turn is added. It chooses
  // the side of the line for the text, 6 from its middle: r = 0 puts it 6 above, while r = 0.5
  // gives t = 3.64 and a point about 2.9 to the right and 5.3 below.
  double t = (r > 0.0 && r <= 1.571) ? std::abs(r) + 3.14 : r;
  if (r > -1.48 && r < 0.0) t = r + 3.14;
  SheetReferencePlace place;
  place.textAngle = SheetReferenceTextAngle(angle.degrees);
  place.textPoint =
      SheetPoint{(p.x + q.x) / 2 - 6 * std::sin(t), (p.y + q.y) / 2 + 6 * std::cos(t)};
  return place;
}

// A null `steps` selects the pass's own default steps, so the drawing code calls through steps_
// without a test.
SheetPass::SheetPass(const SheetView& view, PlotMode mode, SheetPassData data, Plotter& plotter,
                     command::Feedback& feedback, SheetSteps* steps)
    : view_(view), data_(std::move(data)), plotter_(plotter), feedback_(feedback),
      steps_(steps != nullptr ? steps : &defaultSteps_), plotMode_(mode) {}

// Tests the count as well as the table's size, so rows stored beyond lineCount are not taken for
// lines.
const model::SewerLine& SheetPass::Line(std::int32_t line) const {
  if (line < 1 || line > data_.network.lineCount) return kNoLine;
  return At(data_.network.sewerLines, line, kNoLine);
}
const model::SewerLine& SheetPass::OutsideLine(std::int32_t line) const {
  if (line < 1 || line > data_.network.otherLineCount) return kNoLine;
  return At(data_.network.otherSewerLines, line, kNoLine);
}
// The table is used with two kinds of index: by line number for the connections of a line, and by
// position for profileLine, as ProfileLine does. Do not mix the two when adding a lookup.
const engine::LineLink& SheetPass::Link(std::int32_t index) const {
  return At(data_.engine.links, index, kNoLink);
}
const engine::BranchRow& SheetPass::Branch(std::int32_t branch) const {
  if (branch < 1) return kNoBranch;
  return At(data_.engine.branches, branch, kNoBranch);
}
const model::StyleRow& SheetPass::Row(int row) const {
  return At(data_.settings.styleRows, row, kNoRow);
}
bool SheetPass::RowVisible(int row) const { return Row(row).visible.Chars() == U"Y"; }
// Reads a row's texts into numbers at first use and keeps them until Run clears the cache, so
// style changes made during a pass do not show for rows already read. The extra last slot serves
// the row numbers outside the table.
const SheetPass::CellLayout& SheetPass::RowCellLayout(int row) {
  const std::size_t rows = data_.settings.styleRows.size();
  // The size is the same at each call within a pass, so the layouts stay where they are and
  // references held by callers remain valid, also through the nested calls below.
  cellLayouts_.resize(rows + 1);
  const std::size_t slot =
      row >= 0 && static_cast<std::size_t>(row) < rows ? static_cast<std::size_t>(row) : rows;
  std::optional<CellLayout>& layout = cellLayouts_[slot];
  if (!layout) {
    const model::StyleRow& r = Row(row);
    const std::string hSpace = r.hSpace.Text();
    layout.emplace();
    // An M marks a distance measured from the middle: "M1.5" gives fromMiddle with 1.5, while
    // "1.5" alone gives the plain distance.
    layout->fromMiddle = support::UpperText(hSpace).find('M') != std::string::npos;
    layout->hSpace = layout->fromMiddle
                         ? support::Val(hSpace.size() > 1 ? hSpace.substr(1) : std::string())
                         : support::Val(hSpace);
    layout->rowLocate = support::Val(r.rowLocate.Text());
    layout->textHeight = support::Val(r.textHeight.Text());
    layout->style = r.style.Trimmed();
    layout->styleText = r.style.Text();
    layout->headingName = r.name.TrimmedRight();
    // Must follow rowLocate, which it compares with that of the earlier rows. It calls back into
    // this method, but with lower row numbers only, so the recursion ends.
    layout->headingLift = CellHeadingLift(row, layout->rowLocate);
  }
  return *layout;
}
double SheetPass::CellHeadingLift(int row, double rowLocate) {
  // HeadingLift of the rows shown (exactly "Y"), with the earlier rows' locates read once.
  if (row < 1 || row > 16) return 0.0;
  // Rows at the same locate stack their headings: with two earlier visible rows there, the lift is
  // twice the heading height and gap.
  double lift = 0.0;
  for (int before = 1; before < row; ++before) {
    if (RowVisible(before) && RowCellLayout(before).rowLocate == rowLocate) {
      lift += kHeadingHeight + kHeadingGap;
    }
  }
  return lift;
}
std::int32_t SheetPass::ProfileLine(std::int32_t position) const {
  return Link(position).profileLine;
}
bool SheetPass::IsFirstOfBranch(std::int32_t line) const {
  return line > 0 && Branch(Link(line).branchNo).firstLine == line;
}
bool SheetPass::IsLastOfBranch(std::int32_t line) const {
  return line > 0 && Branch(Link(line).branchNo).lastLine == line;
}

// The result, the values and the layout cache start afresh, so a pass object can be run again. The
// plotter is given the address of plotMode_, not a copy of the mode.
SheetPassResult SheetPass::Run() {
  result_ = SheetPassResult{};
  values_ = PassValues{};
  cellLayouts_.clear();
  plotter_.SetFailureHandling(&feedback_, &plotMode_, data_.prepareBlocks);
  try {
    // Pass entry.
    values_.tableOffset = 0;
    values_.labelColour = support::ClampToInt16(Row(kOtherRow).colour);
    values_.sheetRefCount = 0;
    feedback_.SetProgress(0);

    const model::SewerLine& current = Line(ProfileLine(view_.selHigh));
    result_.slopeText = support::NumberText(PerMille(current.slope));
    result_.coverText = support::NumberText(
        support::RoundHalfEven(static_cast<double>(current.minCover) * 100) / 100);
    SetTextScale();

    bool ended = false;
    // A low position of 0 or less means that the band is absent. Outside Block-Attrib mode the
    // key-plan step is left to band 2.
    if (view_.band1Low > 0) {
      values_.bandHigh = view_.band1High;
      values_.bandLow = view_.band1Low;
      values_.bandBaseY = BandBaseY(view_, 1);
      ended = DrawBand() == BandEnd::EndPass;
      // Read after the band is drawn because SetUpBand may have raised the base.
      result_.band1BaseY = values_.bandBaseY;
      if (!ended && plotMode_ == PlotMode::BlockAttrib) {
        ++result_.keyPlanCalls;
        steps_->KeyPlan(*this);
        steps_->SheetFrame(*this);
      }
    }
    if (!ended && view_.band2Low > 0) {
      values_.bandHigh = view_.band2High;
      values_.bandLow = view_.band2Low;
      values_.bandBaseY = BandBaseY(view_, 2);
      if (view_.showSheetRefs) DrawSheetNumber();
      ended = DrawBand() == BandEnd::EndPass;
      result_.band2BaseY = values_.bandBaseY;
      if (!ended) {
        ++result_.keyPlanCalls;
        steps_->KeyPlan(*this);
        if (plotMode_ == PlotMode::BlockAttrib) steps_->SheetFrame(*this);
      }
    }
  } catch (const PlotFailure& failure) {
    // Failures that a retry did not mend end the pass with one message.
    feedback_.ShowMessage(std::string("Err#") + failure.what());
    result_.failed = true;
  }
  // A mode above Screen holds for one pass, whether it finished, was cancelled or failed; the next
  // Run of this object then draws to the screen.
  if (plotMode_ > PlotMode::Screen) plotMode_ = PlotMode::Screen;
  result_.plotMode = plotMode_;
  return result_;
}

// Starts from 0.4 for a type 1 profile on the screen and 0.3 otherwise. In LineText mode the first
// text row's style may hold a height instead, taken only strictly between 0 and 0.5: "0.25"
// counts, "0.5" leaves 0.3.
void SheetPass::SetTextScale() {
  values_.textScale = (plotMode_ == PlotMode::Screen && view_.profileType == 1) ? 0.4f : 0.3f;
  if (plotMode_ == PlotMode::LineText) {
    const double scale = support::Val(Row(kFirstTextRow).style.Text());
    if (scale > 0.0 && scale < 0.5) values_.textScale = static_cast<float>(scale);
  }
  // The largest Row Locate of the visible text rows, taken afresh by every pass.
  for (int row = 1; row <= 16; ++row) {
    if (support::UpperText(Row(row).visible.Text()) != "Y") continue;
    const double locate = support::Val(Row(row).rowLocate.Text());
    if (locate > values_.maxRowLocate) values_.maxRowLocate = static_cast<float>(locate);
  }
}

void SheetPass::DrawSheetNumber() {
  // The sheet's first line: band 1's upstream end, or band 2's on a sheet without band 1.
  const std::int32_t line = ProfileLine(view_.band1High > 0 ? view_.band1High : view_.band2High);
  const double sheetIndex =
      line >= 1 && line < static_cast<std::int32_t>(data_.engine.results.size())
          ? data_.engine.results[static_cast<std::size_t>(line)].sheetSpanIndex
          : 0.0;
  const std::string n =
      support::NumberText(static_cast<double>(view_.shownFirstSheet) + sheetIndex);
  plotter_.Text(5, -3, values_.labelColour, 0.4, -0.3, "", "DWG#(" + n + ")", plotMode_);
  plotter_.Text(5, -6, values_.labelColour, 0.4, -0.3, "", support::Str(Line(line).packageNumber),
                plotMode_);
}

// The scale is used as a divisor, so an unset 0 is replaced by 400.
double SheetPass::KeyPlanScale() const {
  return view_.keyPlanScale != 0 ? view_.keyPlanScale : 400;
}

// Prepares a band before its first line is drawn. Esc is tested once here, ahead of the output.
// SumBand then walks the band without drawing its lines; the stations it leaves behind do no harm
// because StartPosition takes stationX from bandStartX again.
SheetPass::BandEnd SheetPass::SetUpBand() {
  if (feedback_.CancelKeyPressed()) {
    feedback_.SetProgress(0);
    feedback_.SetProgressText("");
    feedback_.SetStatusText("Ready");
    feedback_.LogText("Cancel");
    result_.cancelled = true;
    return BandEnd::EndPass;
  }
  const std::int32_t firstLine = ProfileLine(values_.bandHigh);
  // A start flag of 2 puts the band's start at 83.4, any other value at 8.4. The direction must be
  // set before SumBand, which steps its stations with Along.
  values_.bandDirection = Branch(Link(firstLine).branchNo).bandStartFlag == 2 ? 2 : 1;
  values_.bandStartX = values_.bandDirection == 2 ? 83.4f : 8.4f;
  values_.stationX = values_.bandStartX;
  SumBand(support::Val(Row(kViewboxRow).style.Text()));
  values_.bandStartX = values_.bandDirection == 2 ? 83.4f : 8.4f;
  if (values_.textScale > 0.5f) values_.textScale = 0.5f;
  // Makes room for rows placed far down: a largest locate of 30 raises a base of 74.2 by 8 to
  // 82.2. Run computes the base anew for each band, so the lift does not add up.
  if (values_.maxRowLocate > 26 && values_.bandBaseY > 40 && view_.profileType == 2) {
    values_.bandBaseY += values_.maxRowLocate - 22;
  }

  std::int64_t cost = 0;
  if (data_.lineCost) {
    // The cost covers the selected positions, not the band, so on a sheet of two bands the second
    // set-up arrives at the same lines.
    for (std::int32_t i = view_.selHigh; i >= view_.selLow && i >= 1; --i) {
      cost += data_.lineCost(ProfileLine(i));
    }
  }
  result_.costText = support::NumberText(static_cast<long long>(cost));
  DrawKeyPlanFrame();
  return BandEnd::Done;
}

// Fills the sums that the sheet frame reads later and marks the selected lines with view boxes. A
// diameter that is not found in the table is left out of the sums, but its line still moves the
// station.
void SheetPass::SumBand(double boxColour) {
  PassValues& v = values_;
  v.sheetPipeLength.fill(0.0f);
  v.sheetManholeCount.fill(0.0f);
  for (std::int32_t k = v.bandHigh; k >= v.bandLow && k >= 1; --k) {
    const std::int32_t line = ProfileLine(k);
    const model::SewerLine& record = Line(line);
    const std::int32_t r = engine::FindDiameterRow(data_.network, record.diameter);
    if (r > 0 && r < model::NetworkTables::kDiameterRows) {
      auto& count = v.sheetManholeCount[static_cast<std::size_t>(r)];
      auto& length = v.sheetPipeLength[static_cast<std::size_t>(r)];
      count += 1;
      // The running total is rounded to a whole number at each line, not once at the end: 40.4 and
      // 40.4 give 40 and then 80, where one rounding would give 81.
      length = support::RoundHalfEven(length + record.length);
      // Each line counts its upstream manhole; a line that leads nowhere adds the closing one.
      // Three lines in a row with an open end make four manholes.
      if (line > 0 && Link(line).downLine == 0) count += 1;
    }
    v.nextStationX = static_cast<float>(Along(v.stationX, record.length / 10.0));
    if (k >= view_.selLow && k <= view_.selHigh) {
      plotter_.ViewBox(plotMode_, {v.stationX, v.bandBaseY + 4.5},
                       {v.nextStationX, v.bandBaseY - (view_.tableStep * 4 + 14)}, boxColour);
      result_.viewAnchorY = v.bandBaseY;
      result_.viewAnchorSet = true;
    }
    v.stationX = v.nextStationX;
    // Leaves 5 units, or 50 m, between branches, the same gap that the band-end labels leave when
    // the lines are drawn.
    if (IsLastOfBranch(line)) v.stationX = static_cast<float>(Along(v.stationX, 5));
  }
}

void SheetPass::DrawKeyPlanFrame() {
  const double s = KeyPlanScale();
  // Plan coordinates are divided by the scale and shifted: 8000 at scale 400 with an offset of 5
  // lands at 15. The outline block below uses the same origin and 1/s, so it fits the frame.
  auto kx = [&](double v) { return v / s - view_.keyPlanX; };
  auto ky = [&](double v) { return v / s - view_.keyPlanY; };
  const int frameColour = view_.trackMode ? 5 : 3;
  const std::string frameType = Row(kProjectLineRow).style.Trimmed();
  const double minX = kx(view_.planMinX), maxX = kx(view_.planMaxX);
  const double minY = ky(view_.planMinY), maxY = ky(view_.planMaxY);
  plotter_.Line(maxX, maxY, maxX, minY, plotMode_, frameColour, frameType);
  plotter_.Line(minX, maxY, minX, minY, plotMode_, frameColour, frameType);
  plotter_.Line(minX, minY, maxX, minY, plotMode_, frameColour, frameType);
  plotter_.Line(minX, maxY, maxX, maxY, plotMode_, frameColour, frameType);
  // The outline is the whole network at one place: a sheet of two bands takes it once.
  if (plotMode_ == PlotMode::BlockAttrib && !data_.fromWorkbook && result_.keyPlanOutlines == 0) {
    ++result_.keyPlanOutlines;
    plotter_.Block(BlockPrimitive{.mode = plotMode_,
                                  .name = "Keyplan",
                                  .at = {minX, minY},
                                  .scaleX = 1 / s,
                                  .scaleY = 1 / s,
                                  .rotation = 0,
                                  .colour = 8,
                                  .attributes = {}});
  }
}

SheetPass::BandEnd SheetPass::DrawBand() {
  if (SetUpBand() == BandEnd::EndPass) return BandEnd::EndPass;
  // DrawPosition takes `k` by reference and may lower it by one when it passes over a line, so the
  // loop can move two positions at once. A false return with `end` still Done means that the band
  // ran out, not that the pass was cancelled.
  for (std::int32_t k = values_.bandHigh; k >= values_.bandLow && k >= 1; --k) {
    BandEnd end = BandEnd::Done;
    if (!DrawPosition(k, end)) return end;
  }
  return BandEnd::Done;
}

void SheetPass::DrawSheetReference(std::int32_t line) {
  const model::SewerLine& record = Line(line);
  const double s = KeyPlanScale();
  plotter_.Text(record.x1 / s - view_.keyPlanX, record.y1 / s - view_.keyPlanY, values_.labelColour,
                0.16, 0, "", record.lateralName.Text(), PlotMode::LineText);
  std::array<SheetPoint, 2> ends{SheetPoint{record.x1, record.y1},
                                 SheetPoint{record.x2, record.y2}};
  // The ends of the plan's own line replace the recorded coordinates when the hook is set and
  // finds them.
  if (data_.planLineEnds) {
    if (auto entity = data_.planLineEnds(line)) ends = *entity;
  }
  const SheetReferencePlace place = PlaceSheetReference(ends[0], ends[1]);
  // The count starts at 0 in Run and not per band, so the references of a second band continue the
  // numbering. The second reference on sheet 13 reads "Prf-13-(2)".
  ++values_.sheetRefCount;
  const double sheetNo = view_.shownFirstSheet +
                         (line < static_cast<std::int32_t>(data_.engine.results.size())
                              ? data_.engine.results[static_cast<std::size_t>(line)].sheetSpanIndex
                              : 0.0f);
  const std::string text = "Prf-" + support::NumberText(sheetNo) + "-(" +
                           support::NumberText(values_.sheetRefCount) + ")";
  plotter_.PlanReference(plotMode_, PlanReferencePrimitive{.text = text,
                                                           .lineStart = ends[0],
                                                           .textPoint = place.textPoint,
                                                           .rotationDegrees = place.textAngle,
                                                           .height = 2});
  plotter_.PaperText(TextPrimitive{.mode = plotMode_,
                                   .at = {values_.stationX, values_.bandBaseY + 2.3},
                                   .colour = 256,
                                   .height = 0.3,
                                   .rotation = 0,
                                   .style = {},
                                   .text = text});
}

// Moves the profile to a new datum at the start of line `j`, where it would leave the band's
// height. It draws a short stub of the line on the old datum, changes the datum, and then draws
// the end of the upstream line on the new one. `ahloc`, `hg1` and `hfi1` refer to levelDatum,
// groundY1 and invertY1 in values_, so the change holds for the lines that follow.
void SheetPass::DrawBreak(Break kind, std::int32_t j, double lg2, double& ahloc, double& hg1,
                          double hti1, double& hfi1) {
  const model::SewerLine& line = Line(j);
  const double s = line.slope;
  // Height of the pipe measured vertically. The factor 10 is the drawing's exaggeration, 10 m to a
  // unit along and 1 m upwards: 300 mm at slope 0.01 gives about 0.3015.
  const double c = line.diameter / 1000.0 / std::cos(std::atan(10 * s));
  const double i0 = line.invertUp - ahloc;
  const bool walls = RowVisible(kProjectLineRow);
  const double wallColour = Row(kProjectLineRow).colour;
  const std::string wallType = Row(kProjectLineRow).style.Text();
  const double pipeColour = Row(kViewboxRow).vSpace;
  auto x = [&](double d) { return Along(lg2, d); };

  if (walls) plotter_.Line(x(0.1), hg1, x(0.1), c + i0 - 2 * s, plotMode_, wallColour, wallType);
  plotter_.Line(x(-0.1), i0, x(0.5), i0 - 7 * s, plotMode_, pipeColour);
  plotter_.Line(x(0.1), c + i0 - 2 * s, x(0.5), c + i0 - 7 * s, plotMode_, pipeColour);

  const double g = line.groundUp;
  // Keeps the fraction of the ground level above the base: ground 123.4 and base 60 give 60.4 and
  // a datum of 63, or 52.4 and 71 for a break upwards. The old inverts must be taken before this
  // point.
  hg1 = values_.bandBaseY + (g - Fix(g)) - (kind == Break::Up ? 8 : 0);
  ahloc = g - hg1;
  hfi1 = line.invertUp - ahloc;
  // Called after the three references are updated, so the scale step finds the new datum in the
  // pass's values.
  steps_->LevelScale(*this, j, true, 0);

  const std::int32_t u = Link(j).mainUpLine;
  if (u <= 0) return;
  const model::SewerLine& up = Line(u);
  const double su = up.slope;
  const double cu = up.diameter / 1000.0 / std::cos(std::atan(10 * su));
  const double iu = up.invertDown - ahloc;
  if (walls) {
    plotter_.Line(x(-0.1), iu, x(-0.1), hfi1, plotMode_, wallColour, wallType);
    plotter_.Line(x(-0.1), cu + iu, x(-0.1), hg1, plotMode_, wallColour, wallType);
  }
  plotter_.Line(x(-0.1), iu, x(-0.5), iu + 5 * su, plotMode_, pipeColour);
  plotter_.Line(x(-0.1), cu + iu, x(-0.5), cu + iu + 5 * su, plotMode_, pipeColour);
  // `hti1` is invertY2 as the last drawn line left it, because SetLineGeometry has not yet run for
  // this one. Solid takes its corners at ten times the coordinates given to Line.
  if (hti1 > iu) {
    const double x12 = 10 * x(-0.1);
    const double x34 = 10 * x(0.05);
    plotter_.Solid(x12, x12, x34, x34, 10 * hti1, 10 * iu, 10 * iu - 15 * su, 10 * iu - 15 * su,
                   plotMode_, Row(kTextInfoRow).colour);
  }
}

// Draws one position. The geometry must follow the breaks, which may move the datum, and the
// labels come last because they read the finished stations and levels. PassOverOutOfRange can
// change `k`, so later stages use drawnLine or the changed `k`.
bool SheetPass::DrawPosition(std::int32_t& k, BandEnd& end) {
  StartPosition(k);
  if (!PassOverOutOfRange(k)) return false;
  DrawBreaks();
  SetLineGeometry();
  DrawPipeProfile(values_.drawnLine);

  // 17. Label prefixes.
  PassValues& v = values_;
  v.diameterPrefix = plotMode_ == PlotMode::Screen ? "" : "%%c";
  v.slopeSuffix = plotMode_ == PlotMode::Screen ? "%o" : " o/oo";
  if (Line(v.drawnLine).reverseMark.Text() == "R") v.diameterPrefix = "U ";
  // 18. Lines joining at the downstream manhole.
  LabelJoins(k);
  // 19. The next position starts where this line ends.
  v.bandStartX = v.nextStationX;
  // 20. The line's labels, table rows, blocks and texts.
  if (steps_->LineLabels(*this) == StepEnd::EndPass) {
    end = BandEnd::EndPass;
    return false;
  }
  // The ground line runs on from this line's end. The gap of 50 m after a branch's last line is
  // the band-end labels' (they move `bandStartX` once more).
  v.groundY1 = v.groundY2;
  return true;
}

void SheetPass::SetStation(std::int32_t line) {
  if (line >= 1 && line < static_cast<std::int32_t>(data_.engine.results.size())) {
    data_.engine.results[static_cast<std::size_t>(line)].plotX = values_.stationX;
  }
}

// Sets the state of a position and draws what stands at its start. A run starts at a branch's
// first line or at the band's first position; only there are the ground height, level scale and
// table frame made anew, while other positions go on from the carried groundY1.
void SheetPass::StartPosition(std::int32_t k) {
  PassValues& v = values_;
  // 1. Set-up.
  const std::int32_t lineIndex = ProfileLine(k);
  v.tableOffset = Branch(Link(lineIndex).branchNo).tableOffset;
  v.drawnPosition = k;
  v.drawnLine = lineIndex;
  v.stationX = v.bandStartX;
  result_.sliderValue = Line(ProfileLine(view_.selHigh)).diaOption;
  const model::StyleRow& projectRow = Row(kProjectLineRow);
  const double s = KeyPlanScale();

  // 2. Key-plan segment.
  const model::SewerLine& line = Line(lineIndex);
  plotter_.Line(line.x1 / s - view_.keyPlanX, line.y1 / s - view_.keyPlanY,
                line.x2 / s - view_.keyPlanX, line.y2 / s - view_.keyPlanY, plotMode_,
                projectRow.colour, RowCellLayout(kProjectLineRow).styleText);
  const bool runStart = IsFirstOfBranch(lineIndex) || k == v.bandHigh;
  // 3. Sheet reference.
  if (runStart && plotMode_ == PlotMode::BlockAttrib && !data_.fromWorkbook) {
    DrawSheetReference(lineIndex);
  }
  // 4. Run analysis.
  FindRunOffset(k);
  // 5. Run start: the datum's ground and the level scale.
  if (runStart) {
    // Places the fraction of the run's highest ground above the base, less the offset. Top 126.4,
    // first ground 122.9, base 60 and offset 5 give 55.4, so the datum is 67.5 and the top comes
    // to 58.9, still under the base.
    v.groundY1 = v.bandBaseY - (Fix(v.runTopGround) - v.runTopGround) - v.tableOffset;
    steps_->LevelScale(*this, lineIndex, false, view_.levelMode);
  }
  // 6. Datum and station.
  v.levelDatum = line.groundUp - v.groundY1;
  SetStation(lineIndex);
  steps_->DivideLine(*this, v.stationX);
  // 7. Title block.
  if (k == v.bandHigh && plotMode_ == PlotMode::BlockAttrib) {
    plotter_.Block(BlockPrimitive{.mode = plotMode_,
                                  .name = "TITLE",
                                  .at = {Along(v.stationX, -1 - Row(kBaseLineRow).divideLength),
                                         v.bandBaseY - (view_.tableStep * 4 + 14)},
                                  .attributes = {}});
  }
  // 8. Table frame of the run.
  if (runStart) steps_->TableFrame(*this);
}

// Looks downstream from the start of a run for the highest ground and lowest invert, to lower the
// run if the ground rises along it. Other positions leave early and keep the branch's offset.
void SheetPass::FindRunOffset(std::int32_t k) {
  PassValues& v = values_;
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = Line(lineIndex);
  v.runTopGround = line.groundUp;
  v.runLowInvert = line.invertUp;
  if (Link(lineIndex).mainUpLine != 0 && k != v.bandHigh) return;
  for (std::int32_t j = k; j >= v.bandLow && j >= 1; --j) {
    const std::int32_t lj = ProfileLine(j);
    const model::SewerLine& at = Line(lj);
    if (at.groundDown > v.runTopGround) v.runTopGround = at.groundDown;
    if (at.invertDown < v.runLowInvert) v.runLowInvert = at.invertDown;
    // A fall of more than 12 drops the search: the top goes back to the first ground, the rise
    // becomes 0 and the branch's offset applies.
    if (line.invertUp - v.runLowInvert > 12) {
      v.runTopGround = line.groundUp;
      break;
    }
    // The run ends where the next position is not the line that this one leads into.
    if (Link(lj).downLine != ProfileLine(j - 1) || j - 1 < 1) break;
  }
  const double g = v.runTopGround - line.groundUp;
  // A rise of up to 1 needs no shift, and one beyond the table's room gets none. Between them 3.5
  // gives an offset of 5; whole part plus 2 keeps the top below the base.
  if (g <= 1 || g > view_.tableStep * 4 + 9) {
    v.tableOffset = Branch(Link(lineIndex).branchNo).tableOffset;
  } else {
    v.tableOffset = static_cast<std::int32_t>(Fix(g) + 2);
  }
}

// Replaces a line too deep for the band by a text and goes on with the next position. With
// tableStep 2 the limit is 20, so ground 130 over invert 108 is passed over. The line moved to is
// not tested again. Returns false when the band has no further position.
bool SheetPass::PassOverOutOfRange(std::int32_t& k) {
  // 9. Out of Range.
  PassValues& v = values_;
  const model::SewerLine& line = Line(v.drawnLine);
  if (!(line.groundUp - line.invertDown > view_.tableStep * 4 + 12)) return true;
  v.nextStationX = static_cast<float>(Along(v.stationX, line.length / 10.0));
  plotter_.Text(Along(v.stationX, line.length / 20.0) - 1, v.bandBaseY - 1, v.labelColour, 0.15, 0,
                "", "Out of Range", plotMode_);
  if (k >= view_.selLow && k <= view_.selHigh) {
    result_.viewAnchorY = v.bandBaseY;
    result_.viewAnchorSet = true;
  }
  v.stationX = v.nextStationX;
  if (k <= v.bandLow) return false;
  --k;
  const std::int32_t lineIndex = ProfileLine(k);
  v.drawnPosition = k;
  v.drawnLine = lineIndex;
  const double g = Line(lineIndex).groundUp;
  // The passed-over line set no end height for the ground, so the next line starts from its own
  // level, as at a run start. StartManhole needs this datum and the station and is therefore
  // called last.
  v.groundY1 = v.bandBaseY - (Fix(g) - g) - v.tableOffset;
  v.levelDatum = g - v.groundY1;
  // The line after an out-of-range line stands where that line ends.
  SetStation(lineIndex);
  steps_->StartManhole(*this);
  return true;
}

void SheetPass::DrawBreaks() {
  PassValues& v = values_;
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = Line(lineIndex);
  const std::int32_t down = Link(lineIndex).downLine;
  // The datum of a branch's first line was set a moment ago in StartPosition.
  if (IsFirstOfBranch(lineIndex)) return;
  // 10. Break upwards.
  const double groundProbe = down > 0 ? Line(down).groundUp : line.groundDown;
  // Comes down to a ground height more than 8 above the base: with base 60, anything over 68. The
  // next line's upstream level is probed where there is one, since the ground line continues
  // there.
  if (14 - (v.bandBaseY - (groundProbe - v.levelDatum)) > 22) {
    DrawBreak(Break::Up, lineIndex, v.stationX, v.levelDatum, v.groundY1, v.invertY2, v.invertY1);
  }
  // 11. Break downwards.
  const double invertProbe = down > 0 ? Line(down).invertUp : line.invertDown;
  // True when the invert would fall below the table's lower edge, with tableStep 2 more than 22
  // under the base. It reads the datum afresh, so it judges the profile after a break upwards.
  if ((view_.tableStep * 4 + 14) - (v.bandBaseY - (invertProbe - v.levelDatum)) < 0) {
    DrawBreak(Break::Down, lineIndex, v.stationX, v.levelDatum, v.groundY1, v.invertY2, v.invertY1);
  }
}

void SheetPass::SetLineGeometry() {
  // 12. Geometry.
  PassValues& v = values_;
  const model::SewerLine& line = Line(v.drawnLine);
  const std::int32_t down = Link(v.drawnLine).downLine;
  steps_->DivideLine(*this, v.stationX);
  v.pipeAngle = std::atan(10.0 * line.slope);
  v.nextStationX = static_cast<float>(Along(v.stationX, line.length / 10.0));
  v.groundY2 = line.groundDown - v.levelDatum;
  v.invertY1 = line.invertUp - v.levelDatum;
  v.invertY2 = line.invertDown - v.levelDatum;
  const double thickness = line.diameter / 1000.0 / std::cos(v.pipeAngle);
  v.crownY1 = v.invertY1 + thickness;
  v.crownY2 = v.invertY2 + thickness;
  // Without a next line this equals invertY2, so neither a drop line of any length nor a drop fill
  // results.
  v.continuationInvertY = down > 0 ? Line(down).invertUp - v.levelDatum : v.invertY2;
}

// Side lines are labelled at the downstream station, and only if the next position really is the
// line downstream; imported lines are labelled at the upstream station. The second of each pair is
// looked at only when the first exists, and the sign of 0.7 sets them on opposite sides.
void SheetPass::LabelJoins(std::int32_t k) {
  const PassValues& v = values_;
  const std::int32_t lineIndex = v.drawnLine;
  const engine::LineLink& link = Link(lineIndex);
  const std::int32_t down = link.downLine;
  if (down > 0 && ProfileLine(k - 1) == down && link.sideLine1 > 0) {
    steps_->JoinLabel(*this, link.sideLine1, false, v.nextStationX,
                      Line(link.sideLine1).invertDown - v.levelDatum, 0.7);
    if (link.sideLine2 > 0) {
      steps_->JoinLabel(*this, link.sideLine2, false, v.nextStationX,
                        Line(link.sideLine2).invertDown - v.levelDatum, -0.7);
    }
  }
  if (link.importedUpLine2 > 0) {
    steps_->JoinLabel(*this, link.importedUpLine2, true, v.stationX,
                      OutsideLine(link.importedUpLine2).invertDown - v.levelDatum, 0.7);
    if (link.importedUpLine3 > 0) {
      steps_->JoinLabel(*this, link.importedUpLine3, true, v.stationX,
                        OutsideLine(link.importedUpLine3).invertDown - v.levelDatum, -0.7);
    }
  }
  // The level scale once more at the band's first line when it continues a line upstream.
  if (k == v.bandHigh && link.mainUpLine > 0 && link.importedUpLine1 == 0) {
    steps_->LevelScale(*this, lineIndex, false, view_.levelMode);
  }
}

// Draws the line between its two stations from the heights that SetLineGeometry left. System type
// 3 has no manhole walls, and its crown and invert run from station to station instead of stopping
// 0.1 inside.
void SheetPass::DrawPipeProfile(std::int32_t lineIndex) {
  const PassValues& v = values_;
  const model::SewerLine& line = Line(lineIndex);
  const model::StyleRow& projectRow = Row(kProjectLineRow);
  const model::StyleRow& groundRow = Row(kGroundLineRow);
  const bool project = RowVisible(kProjectLineRow);
  const bool ground = RowVisible(kGroundLineRow);
  const bool water = data_.systemType == 3;
  const double pc = projectRow.colour;
  const std::string& pt = RowCellLayout(kProjectLineRow).styleText;
  const std::string& gt = RowCellLayout(kGroundLineRow).styleText;
  const double slope = line.slope;
  const double x1 = v.stationX;
  const double x2 = v.nextStationX;
  auto in1 = [&](double d) { return Along(x1, d); };   // inside the upstream station
  auto in2 = [&](double d) { return Along(x2, -d); };  // inside the downstream station
  const PlotMode mode = plotMode_;

  // 13. Walls, ground, drop, crown and invert; the as-built overlay between ground and drop.
  if (project && !water) {
    plotter_.Line(in1(0.1), v.groundY1, in1(0.1), v.crownY1 - 2 * slope, mode, pc, pt);
    plotter_.Line(in2(0.1), v.groundY2, in2(0.1), v.crownY2, mode, pc, pt);
  }
  if (ground) plotter_.Line(x1, v.groundY1, x2, v.groundY2, mode, groundRow.colour, gt);
  // 14. As-built overlay.
  if (line.asbuiltDiameter > 0) {
    const double d = line.asbuiltDiameter / 1000.0;
    const double i1 = line.asbuiltInvert1 - v.levelDatum;
    const double i2 = line.asbuiltInvert2 - v.levelDatum;
    if (ground) {
      plotter_.Line(x1, line.asbuiltGround1 - v.levelDatum, x2, line.asbuiltGround2 - v.levelDatum,
                    mode, 1, gt);
    }
    if (project && !water) {
      plotter_.Line(x1, i1 + d, x2, i2 + d, mode, 1, pt);
      plotter_.Line(x1, i1, x2, i2, mode, 1, pt);
    }
    if (line.asbuiltDiameter != line.diameter) {
      plotter_.Text((x1 + x2) / 2, i1 + d + 0.6 - v.textScale, 1, v.textScale - 0.05, 0, "",
                    support::Str(line.asbuiltDiameter), mode);
    }
  }
  if (project) {
    plotter_.Line(in2(0.1), v.invertY2, in2(0.1), v.continuationInvertY, mode, pc, pt);
    if (!water) {
      plotter_.Line(in1(0.1), v.crownY1 - 2 * slope, in2(0.1), v.crownY2, mode, pc, pt);
      plotter_.Line(in1(-0.1), v.invertY1, in2(0.1), v.invertY2, mode, pc, pt);
    } else {
      plotter_.Line(x1, v.crownY1 - 2 * slope, x2, v.crownY2, mode, pc, pt);
      plotter_.Line(x1, v.invertY1, x2, v.invertY2, mode, pc, pt);
    }
  }

  // 15. Existing level (screen only).
  const std::int32_t up = Link(lineIndex).mainUpLine;
  // Needs a main upstream line, because the level at the start of this stretch is taken from that
  // line's record.
  if (up > 0 && line.status.Upper().find('E') != std::string::npos && mode == PlotMode::Screen &&
      data_.systemType > 1) {
    plotter_.Line(x1, Line(up).extraLevel - v.levelDatum, x2, line.extraLevel - v.levelDatum, mode,
                  6, gt);
  }

  // 16. Drop fill at the downstream manhole.
  const std::int32_t down = Link(lineIndex).downLine;
  const double y1 = 10 * v.invertY2;
  const double y2 = 10 * v.continuationInvertY;
  // Fills only when the next line starts lower. Heights 50.5 and 50.0 with a next slope of 0.01
  // give 505, 500 and 499.85 in Solid's tenfold coordinates.
  if (y1 - y2 > 0) {
    const double y3 = y2 - 15 * (down > 0 ? Line(down).slope : 0.0f);
    // The fill is 1.5 wide, which stands for 1.5 m, so 15 times the slope above is the fall over
    // that width. Direction 2 mirrors both offsets.
    const double xa = 10 * Along(x2, 0) - (v.bandDirection == 2 ? -1 : 1);
    const double xb = 10 * Along(x2, 0) + (v.bandDirection == 2 ? -0.5 : 0.5);
    plotter_.Solid(xa, xa, xb, xb, y1, y2, y3, y3, mode, Row(kTextInfoRow).colour);
  }
}

}  // namespace duvra::profile::render
