/*
 * Draws the table under a band and the level scale beside it. TableFrame stores the table's left
 * and right edges in the drawing, and DrawCell rules its row lines between them, so the frame has
 * to come before the cells. DrawLineRows and DrawStartRows work out texts and shifts for a line's
 * values and pass each visible one to DrawCell, which alone turns a row into a height. Heights
 * hang from bandBaseY, and each tableStep adds 4 units of depth to the rows and the scale. In
 * BlockAttrib mode DrawCell draws no lines, TableFrame also places blocks, and LevelScale adds
 * paper text.
 */
#include "profile/render/table_rows.h"

#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_format.h"

namespace duvra::profile::render {
namespace {

// The reference level's height above the profile's lowest level line: clear of the heading of a
// row on that line (0.2 up, 0.5 high) and below the scale's last label (2.2 up).
constexpr double kReferenceAboveTable = 1.0;

}  // namespace

// Row Locate texts are compared as the numbers Val reads from them, not as strings. With three
// shown rows on one line and a step of 0.45 the lifts are 0, 0.45 and 0.9; a row that is not shown
// adds nothing, and a row number outside 1..16 gets 0.
double HeadingLift(const std::array<model::StyleRow, model::kStyleRowCount>& rows, int row,
                   double step, bool (*shown)(const model::StyleRow&)) {
  if (row < 1 || row > 16) return 0.0;
  const double line = support::Val(rows[static_cast<std::size_t>(row)].rowLocate.Text());
  double lift = 0.0;
  for (int before = 1; before < row; ++before) {
    const model::StyleRow& other = rows[static_cast<std::size_t>(before)];
    if (shown(other) && support::Val(other.rowLocate.Text()) == line) lift += step;
  }
  return lift;
}

void SheetDrawing::TableFrame(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const SheetView& in = pass.View();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t lineIndex = v.drawnLine;
  const engine::LineResult& result = Result(pass, lineIndex);
  const double plotX = result.plotX;
  const std::int32_t low = pass.ProfileLine(v.bandLow);
  const std::int32_t branch = pass.Link(lineIndex).branchNo;
  // When the band stops partway along this branch, the table must end with the band's lowest line,
  // not with the branch. With 300 to the branch end here, 120 at the low line and a low line of
  // 40, the edge is (300 - 120 + 40) / 10 + 2 = 24 past plotX; the other case gives 300 / 10 + 2 =
  // 32.
  if (branch == pass.Link(low).branchNo && pass.Branch(branch).lastLine != low) {
    tableRightX =
        plotX +
        (result.distToBranchEnd - Result(pass, low).distToBranchEnd + pass.Line(low).length) /
            10.0 +
        2;
  } else {
    tableRightX = plotX + result.distToBranchEnd / 10.0 + 2;
  }
  tableLeftX = plotX - 1;

  const double base = v.bandBaseY;
  const double bottom = base - TableDepth(pass);
  const bool visible = pass.RowVisible(kBaseLineRow);
  const model::StyleRow& baseRow = pass.Row(kBaseLineRow);
  const double tableColour = pass.Row(kTableLineRow).colour;
  plot.Line(tableLeftX, base + 2, tableRightX, base + 2, mode, tableColour,
            pass.RowCellLayout(kBaseLineRow).style);
  const std::string& rowType = pass.RowCellLayout(kProjectLineRow).style;
  // A tableStep of -1 gives 10, so level lines stand at 0, 2, 4, 6, 8 and 10 below the base. The
  // test in the loop drops the lowest one, with its block, for sheet length options 2 and 4.
  const int last = in.tableStep * 4 + 14;
  for (int i = 0; i <= last; i += 2) {
    if (i + 2 > last && (in.sheetLengthOption == 2 || in.sheetLengthOption == 4)) break;
    if (visible)
      plot.Line(tableLeftX, base - i, tableRightX, base - i, mode, baseRow.colour, rowType);
    // The blocks do not depend on the row's visibility: hiding the base line row removes the ruled
    // lines but leaves these in place.
    if (mode == PlotMode::BlockAttrib) {
      plot.Block(BlockPrimitive{
          .mode = mode, .name = "RL", .at = {tableLeftX, base - i}, .attributes = {}});
    }
  }
  if (visible) {
    plot.Line(tableLeftX, bottom, tableLeftX, base + 2, mode, tableColour);
    plot.Line(tableRightX, bottom, tableRightX, base + 2, mode, tableColour);
  }
  if (mode != PlotMode::BlockAttrib && in.profileType == 2 && visible) {
    plot.Line(tableLeftX, bottom, tableRightX, bottom, mode, pass.Row(kProjectLineRow).colour);
  }
  if (mode == PlotMode::BlockAttrib) {
    if (visible) {
      // The scale is the full table width, because tableLeftX is plotX - 1: a plotX of 8.4 and a
      // right edge of 32.4 give 25.
      plot.Block(BlockPrimitive{.mode = mode,
                                .name = "TABLE",
                                .at = {tableLeftX, bottom},
                                .scaleX = tableRightX - plotX + 1,
                                .attributes = {}});
    }
    plot.Block(
        BlockPrimitive{.mode = mode, .name = "rl", .at = {tableLeftX, bottom}, .attributes = {}});
  }
}

void SheetDrawing::DrawCell(SheetPass& pass, const CellRequest& cell) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const model::StyleRow& styleRow = pass.Row(cell.row);
  const SheetPass::CellLayout& layout = pass.RowCellLayout(cell.row);
  // Half the signed distance to the next station leads to the line's middle whether the band runs
  // rightward or leftward.
  const double h =
      layout.fromMiddle ? layout.hSpace + (v.nextStationX - v.stationX) / 2.0 : layout.hSpace;
  // A larger Row Locate or tableStep puts the row lower. For a Row Locate of 10, step -1 gives
  // base + 2 - 10 + 4 = base - 4, and step 0 gives base - 8.
  const double y0 = v.bandBaseY + 2 - layout.rowLocate - 4.0 * pass.View().tableStep;
  const double tableColour = pass.Row(kTableLineRow).colour;
  const bool lines = mode != PlotMode::BlockAttrib;
  if (lines) plot.Line(tableLeftX, y0, tableRightX, y0, mode, tableColour);
  if (styleRow.divideLength > 0 && lines) {
    plot.Line(cell.x, y0 + styleRow.divideLength, cell.x, y0, mode, tableColour);
  }
  plot.Text(cell.x + cell.offset + h, y0 + styleRow.vSpace, styleRow.colour, layout.textHeight,
            styleRow.rotation, layout.style, cell.text, mode);
  const std::int32_t lineIndex = v.drawnLine;
  // Headings belong to the band's first line only. Their place comes from the station and the row,
  // not from the cell, so several cells of one row put the heading at the same spot.
  if (lineIndex == pass.ProfileLine(v.bandHigh)) {
    plot.Text(v.stationX - 3 - v.textScale, y0 + styleRow.vSpace + layout.headingLift,
              styleRow.colour, kHeadingHeight, 0, layout.styleText, layout.headingName, mode);
  }
  // A divider otherwise stands only at a cell's own x, so a row whose values sit at line starts
  // would have none at the end of the branch or band.
  if ((pass.IsLastOfBranch(lineIndex) || lineIndex == pass.ProfileLine(v.bandLow)) &&
      styleRow.divideLength > 0 && lines) {
    plot.Line(v.nextStationX, y0 + styleRow.divideLength, v.nextStationX, y0 - styleRow.vSpace,
              mode, tableColour);
  }
}

// Draws the values of one line: slope, length, chainage, diameter and lateral at its upstream
// station, and cover, depth, levels and manhole name at its downstream one. The level, diameter,
// slope and manhole texts are members read as they stand, so they must hold this line's values
// before the call.
void SheetDrawing::DrawLineRows(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const std::int32_t downLine = pass.Link(lineIndex).downLine;
  const model::SewerLine& down = pass.Line(downLine);
  const double ts = v.textScale;
  const double start = v.stationX;
  const double end = v.nextStationX;
  // A downLine of 0 or less means no drop, whatever record pass.Line gave for it.
  const bool drop = downLine > 0 && InvertsDiffer(down.invertUp, line.invertDown, 0.05);
  const double dia = line.diameter / 1000.0;
  auto cell = [&](int row, double x, double offset, const std::string& text) {
    if (pass.RowVisible(row)) DrawCell(pass, CellRequest{x, offset, row, text});
  };
  // Only alignment 1 shifts the text left, by its length: 3 characters at 0.1 with an extra of
  // 0.25 give -0.55.
  auto aligned = [&](int row, double perChar, const std::string& text, double extra) {
    return pass.Row(row).alignment == 1 ? -perChar * Chars(text) - extra : 0.0;
  };

  // Ground slope per mille; a line without length has none.
  cell(kGrRow, start, -0.1 - ts / 2, GroundSlopeText(line));
  // The diameter is divided by 1000 to match the levels in metres. Ground 102.00, invert 99.50 and
  // diameter 200 give a cover of 2.30 and a depth of 2.50; a next line starting at 99.30 adds a
  // second pair, 2.50 and 2.70.
  cell(kCoverRow, end, ts - 0.4, Fixed2(line.groundDown - line.invertDown - dia));
  if (drop) cell(kCoverRow, end, ts / 2 + 0.2, Fixed2(line.groundDown - down.invertUp - dia));
  cell(kDepthRow, end, -0.1 - ts / 2, Fixed2(line.groundDown - line.invertDown));
  if (drop) cell(kDepthRow, end, ts + 0.3, Fixed2(line.groundDown - down.invertUp));
  cell(kGroundLevelRow, end, -0.1 - ts / 2, groundLevelText);
  cell(kInvertLevelRow, end, -0.1 - ts / 2, invertLevelText);
  cell(kInvertLevelRow, end, ts + 0.3, secondInvertText);
  const std::string dist = support::FormatFixed(line.length, 0);
  cell(kDistRow, start, -0.1 * Chars(dist) - ts / 2, dist);
  const std::string km = support::ChainageText(Result(pass, lineIndex).distToBranchEnd);
  cell(kKmRow, start, aligned(kKmRow, ts / 3.8, km, 0), km);
  cell(kDiameterRow, start, aligned(kDiameterRow, 0.1, diameterText, ts / 2), diameterText);
  cell(kSlopeRow, start, -0.07 * Chars(slopeText) - ts / 2, slopeText);
  cell(kNameRow, end, -0.1 * Chars(manholeNameText), manholeNameText);
  const std::string lateral = line.lateralName.Trimmed();
  cell(kLateralRow, start, aligned(kLateralRow, 0.1, lateral, ts / 2), lateral);
}

// Writes the values at the upstream end of a line, which DrawLineRows leaves out because it writes
// levels, cover, depth and name only at the downstream end. The level texts are the same members
// used there, so they must hold the upstream values when this runs.
void SheetDrawing::DrawStartRows(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const std::int32_t upLine = pass.Link(lineIndex).mainUpLine;
  const model::SewerLine& up = pass.Line(upLine);
  const double ts = v.textScale;
  const double x = v.stationX;
  // Here the drop compares the end of the main upstream line with this line's start; the upstream
  // line's cover and depth then go to the left of the station, this line's own to the right.
  const bool drop = upLine > 0 && InvertsDiffer(up.invertDown, line.invertUp, 0.05);
  const double dia = line.diameter / 1000.0;
  auto cell = [&](int row, double offset, const std::string& text) {
    if (pass.RowVisible(row)) DrawCell(pass, CellRequest{x, offset, row, text});
  };
  cell(kGroundLevelRow, -0.1, groundLevelText);
  cell(kCoverRow, 0.3, Fixed2(line.groundUp - line.invertUp - dia));
  if (drop) cell(kCoverRow, -0.1 - ts / 2, Fixed2(line.groundUp - up.invertDown - dia));
  cell(kInvertLevelRow, -0.1, invertLevelText);
  cell(kInvertLevelRow, ts + 0.3, secondInvertText);
  const std::string name = line.fromManhole.Trimmed();
  cell(kNameRow, 0.1 - 0.1 * Chars(name), name);
  cell(kDepthRow, ts + 0.3, Fixed2(line.groundUp - line.invertUp));
  if (drop) cell(kDepthRow, -0.1 - ts / 2, Fixed2(line.groundUp - up.invertDown));
}

void SheetDrawing::LevelScale(SheetPass& pass, std::int32_t j, bool shifted,
                              std::int16_t levelMode) {
  const PassValues& v = pass.Values();
  const SheetView& in = pass.View();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const double lg1 = v.stationX;
  const double shz = v.textScale;
  const double baseh = v.bandBaseY;
  const double col1 = v.labelColour;
  // One sheet unit is one metre of level here. Ground 102.7 counts as 102; with a table offset of
  // 3 the base stands at 105, and for tableStep -1 the labels run 107, 105, 103, 101, 99, 97.
  const double ground = support::Fix(static_cast<double>(pass.Line(j).groundUp));
  // The level at the band base: the run's datum puts the line's whole ground metre there, moved
  // by the table offset; after a break the new datum says it.
  const double top = shifted ? support::RoundHalfEven(v.levelDatum + baseh)
                             : ground + static_cast<double>(v.tableOffset);
  // A band drawn leftward starts at the right, so its scale goes to the right of the station,
  // clear of the profile.
  const bool right = pass.Branch(pass.Link(j).branchNo).bandStartFlag == 2;
  const int n = 4 * in.tableStep + 12;
  const double nameColour = pass.Row(kNameRow).colour;
  for (int i = -2; i <= n; i += 2) {
    const double level = top - i;
    const std::string text = support::FormatFixed(level, 0);
    const double y = baseh - i + 0.2;
    if (right) {
      plot.Text(lg1 + 1 + 2 * shz, y, col1, shz, 0, "", text, mode);
      if (i >= 0 && mode == PlotMode::BlockAttrib) {
        plot.PaperText(TextPrimitive{.mode = mode,
                                     .at = {lg1 + 2 + 2 * shz, y},
                                     .colour = ColourIndex(nameColour),
                                     .height = 0.4,
                                     .rotation = 0,
                                     .style = {},
                                     .text = text});
      }
    } else {
      // The leftward shift is measured on the two-decimal form, although the label is drawn
      // without decimals: 105 counts as the 6 characters of "105.00".
      const double w = Chars(support::FormatFixed(level, 2));
      if (i >= 0 && mode == PlotMode::BlockAttrib) {
        plot.PaperText(TextPrimitive{.mode = mode,
                                     .at = {lg1 - 2 - shz * w / 2, y},
                                     .colour = ColourIndex(nameColour),
                                     .height = 0.4,
                                     .rotation = 0,
                                     .style = {},
                                     .text = text});
      }
      plot.Text(lg1 - 1.5 - shz * w / 2, y, col1, shz - 0.05, 0, "", text, mode);
    }
    // After a break the scale ends at 8 below the base even if the table reaches deeper.
    if (shifted && i == 8) break;
  }
  const bool branchLabel = !shifted && levelMode == 1;
  const std::string label = "L" + support::NumberText(pass.Link(j).branchNo);
  if (branchLabel) plot.Text(lg1 - 2.1, baseh + 1, 60, shz / 2 + 0.5, 0, "", label, mode);
  if (mode != PlotMode::BlockAttrib) return;
  if (branchLabel) {
    plot.PaperText(TextPrimitive{.mode = mode,
                                 .at = {lg1 - 2.1, baseh + 1},
                                 .colour = 256,
                                 .height = 0.4,
                                 .rotation = 0,
                                 .style = {},
                                 .text = label});
  }
  // The reference level is the level of the profile's lowest level line, where the table's rows
  // begin; it is written under the scale, above the row headings that stand over that line.
  const double depth = TableDepth(pass);
  // The same depth sets both the value and its height, so they must change together: a top of 105
  // and a depth of 12 write "93.00".
  const std::string reference = support::FormatFixed(top - depth, 2);
  plot.PaperText(TextPrimitive{
      .mode = mode,
      .at = {lg1 - 3 - shz * Chars(reference) / 2, baseh - depth + kReferenceAboveTable},
      .colour = 256,
      .height = 0.6,
      .rotation = 0,
      .style = {},
      .text = reference});
}

}  // namespace duvra::profile::render
