#include "profile/render/sheet_drawing.h"

#include <cmath>
#include <algorithm>
#include <map>

#include "acad/drawing_session.h"
#include "engine/hydraulics.h"
#include "site/package_record.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render {
namespace {

// Table-format rows.
constexpr int kNameRow = 1;
constexpr int kGroundLevelRow = 2;
constexpr int kInvertLevelRow = 3;
constexpr int kLateralRow = 4;
constexpr int kDistRow = 5;
constexpr int kKmRow = 6;
constexpr int kDiameterRow = 7;
constexpr int kSlopeRow = 8;
constexpr int kDepthRow = 9;
constexpr int kGrRow = 10;
constexpr int kCoverRow = 11;
constexpr int kBaseLineRow = 17;
constexpr int kGroundLineRow = 18;
constexpr int kAxLineRow = 19;
constexpr int kProjectLineRow = 20;
constexpr int kTextInfoRow = 21;
constexpr int kTableLineRow = 23;

const engine::LineResult kNoResult{};

// The row headings that the cell routine writes on a band's first line, and the space between
// headings that share a row line.
constexpr double kHeadingHeight = 0.35;
constexpr double kHeadingGap = 0.1;

bool ExactlyVisible(const model::StyleRow& row) { return row.visible.Text() == "Y"; }

// The reference level's height above the profile's lowest level line: clear of the heading of a
// row on that line (0.2 up, 0.5 high) and below the scale's last label (2.2 up).
constexpr double kReferenceAboveTable = 1.0;

const engine::LineResult& Result(const SheetPass& pass, std::int32_t line) {
  const auto& results = pass.data().engine.results;
  if (line < 1 || static_cast<std::size_t>(line) >= results.size()) return kNoResult;
  return results[static_cast<std::size_t>(line)];
}

double TableDepth(const SheetPass& pass) { return pass.view().tableStep * 4 + 14; }

std::string Fixed2(double value) { return support::FormatFixed(value, 2); }

double Chars(const std::string& text) { return static_cast<double>(text.size()); }

// A value taken to 0.01.
double Hundredths(double value) { return support::RoundHalfEven(value * 100) / 100; }

// Ground slope per mille; a line without length has none (empty text).
std::string GroundSlopeText(const model::SewerLine& line) {
  if (line.length == 0) return {};
  return support::FormatFixed((line.groundUp - line.groundDown) / line.length * 1000.0, 1);
}

// Inserts a block and, unless Esc is down, writes its attributes; an Esc leaves the block with the
// definition's defaults, sets the progress bar to 0 and returns false.
bool InsertFilled(SheetPass& pass, BlockPrimitive block) {
  if (pass.feedback().CancelKeyPressed()) {
    block.attributes.clear();
    pass.plotter().Block(block);
    pass.feedback().SetProgress(0);
    return false;
  }
  pass.plotter().Block(block);
  return true;
}

}  // namespace

bool InvertsDiffer(float a, float b, double limit) {
  const double difference = std::abs(static_cast<double>(a) - static_cast<double>(b));
  return support::RoundHalfEven(difference * 10000) / 10000 > limit;
}

std::string SlopePerMilleText(float slope) {
  return support::NumberText(support::RoundHalfEven(static_cast<double>(slope) * 10000) / 10);
}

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

std::vector<std::pair<std::string, std::string>> SheetFrameQuantities(const SheetPass& pass) {
  static const char* const kGroups[3] = {"DIA", "MH", "LEN"};
  std::map<std::string, std::string> texts;
  const model::NetworkTables& network = pass.data().network;
  int n = 0;
  for (int i = 1; i <= network.diameterCount && i < model::NetworkTables::kDiameterRows; ++i) {
    const auto row = static_cast<std::size_t>(i);
    if (!(pass.values().sheetManholeCount[row] > 0)) continue;
    ++n;
    if (n > 6) break;
    const std::string values[3] = {support::NumberText(network.diameterTable[row].diameter),
                                   support::NumberText(pass.values().sheetManholeCount[row]),
                                   support::NumberText(pass.values().sheetPipeLength[row])};
    for (int g = 0; g < 3; ++g) {
      const std::string tag = kGroups[g] + std::to_string(n <= 3 ? n : n - 3);
      if (n <= 3) {
        texts[tag] = values[g];
      } else {
        texts[tag] += " |" + values[g];
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* group : kGroups) {
    for (int i = 1; i <= 3; ++i) {
      const std::string tag = group + std::to_string(i);
      if (auto it = texts.find(tag); it != texts.end()) out.emplace_back(tag, it->second);
    }
  }
  return out;
}

void SheetDrawing::DivideLine(SheetPass& pass, float x) {
  const PassValues& v = pass.values();
  const std::int16_t type = pass.view().profileType;
  divideTopY = type == 1 ? v.bandBaseY + 4.0 : v.bandBaseY + 2.0;
  const double d = pass.Row(kGroundLineRow).divideLength;
  if (!pass.RowVisible(kAxLineRow) || (type != 1 && type != 2)) return;
  const double depth = (type == 2 ? 16 : 21) + 4.0 * pass.view().tableStep;
  const model::StyleRow& row = pass.Row(kAxLineRow);
  pass.plotter().Line(x, divideTopY + d, x, divideTopY - depth - d, pass.plotMode(), row.colour,
                      row.style.Trimmed());
}

void SheetDrawing::TableFrame(SheetPass& pass) {
  const PassValues& v = pass.values();
  const SheetView& in = pass.view();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const engine::LineResult& result = Result(pass, L);
  const double plotX = result.plotX;
  const std::int32_t low = pass.ProfileLine(v.bandLow);
  const std::int32_t branch = pass.Link(L).branchNo;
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
            baseRow.style.Trimmed());
  const std::string rowType = pass.Row(kProjectLineRow).style.Trimmed();
  const int last = in.tableStep * 4 + 14;
  for (int i = 0; i <= last; i += 2) {
    if (i + 2 > last && (in.sheetLengthOption == 2 || in.sheetLengthOption == 4)) break;
    if (visible)
      plot.Line(tableLeftX, base - i, tableRightX, base - i, mode, baseRow.colour, rowType);
    if (mode == PlotMode::kBlockAttrib) {
      plot.Block(BlockPrimitive{
          .mode = mode, .name = "RL", .at = {tableLeftX, base - i}, .attributes = {}});
    }
  }
  if (visible) {
    plot.Line(tableLeftX, bottom, tableLeftX, base + 2, mode, tableColour);
    plot.Line(tableRightX, bottom, tableRightX, base + 2, mode, tableColour);
  }
  if (mode != PlotMode::kBlockAttrib && in.profileType == 2 && visible) {
    plot.Line(tableLeftX, bottom, tableRightX, bottom, mode, pass.Row(kProjectLineRow).colour);
  }
  if (mode == PlotMode::kBlockAttrib) {
    if (visible) {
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

void SheetDrawing::SheetFrame(SheetPass& pass) {
  if (pass.plotMode() != PlotMode::kBlockAttrib) return;
  const PassValues& v = pass.values();
  const double sheet =
      pass.view().shownFirstSheet +
      static_cast<double>(Result(pass, pass.ProfileLine(v.bandHigh)).sheetSpanIndex);
  BlockPrimitive kadr{.mode = pass.plotMode(),
                      .name = "kadr",
                      .at = {0, v.bandBaseY - TableDepth(pass) - 10},
                      .attributes = {}};
  kadr.attributes.emplace_back("DWG", "DWG#" + support::NumberText(sheet));
  for (auto& quantity : SheetFrameQuantities(pass)) kadr.attributes.push_back(std::move(quantity));
  pass.plotter().Block(kadr);
}

void SheetDrawing::DrawCell(SheetPass& pass, const CellRequest& cell) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const model::StyleRow& R = pass.Row(cell.row);
  const std::string hSpace = R.hSpace.Text();
  double h = 0.0;
  if (support::UpperText(hSpace).find('M') != std::string::npos) {
    h = support::Val(hSpace.size() > 1 ? hSpace.substr(1) : std::string()) +
        (v.nextStationX - v.stationX) / 2.0;
  } else {
    h = support::Val(hSpace);
  }
  const double y0 =
      v.bandBaseY + 2 - support::Val(R.rowLocate.Text()) - 4.0 * pass.view().tableStep;
  const double tableColour = pass.Row(kTableLineRow).colour;
  const bool lines = mode != PlotMode::kBlockAttrib;
  if (lines) plot.Line(tableLeftX, y0, tableRightX, y0, mode, tableColour);
  if (R.divideLength > 0 && lines) {
    plot.Line(cell.x, y0 + R.divideLength, cell.x, y0, mode, tableColour);
  }
  plot.Text(cell.x + cell.offset + h, y0 + R.vSpace, R.colour, support::Val(R.textHeight.Text()),
            R.rotation, R.style.Trimmed(), cell.text, mode);
  const std::int32_t L = v.drawnLine;
  if (L == pass.ProfileLine(v.bandHigh)) {
    const double lift = HeadingLift(pass.data().settings.styleRows, cell.row,
                                    kHeadingHeight + kHeadingGap, ExactlyVisible);
    plot.Text(v.stationX - 3 - v.textScale, y0 + R.vSpace + lift, R.colour, kHeadingHeight, 0,
              R.style.Text(), R.name.TrimmedRight(), mode);
  }
  if ((pass.IsLastOfBranch(L) || L == pass.ProfileLine(v.bandLow)) && R.divideLength > 0 && lines) {
    plot.Line(v.nextStationX, y0 + R.divideLength, v.nextStationX, y0 - R.vSpace, mode,
              tableColour);
  }
}

StepEnd SheetDrawing::LineLabels(SheetPass& pass) {
  if (endPass_) return StepEnd::EndPass;
  if (!DrawBandStart(pass) || endPass_) return StepEnd::EndPass;
  LineEnd end = LineEnd::None;
  if (!DrawBandEnd(pass, end)) return StepEnd::EndPass;
  DrawDownstreamManhole(pass, end == LineEnd::Imported);
  if (pass.plotMode() == PlotMode::kBlockAttrib) {
    DrawPipeBlock(pass);
    if (!DrawDownstreamBlock(pass)) return StepEnd::EndPass;
  }
  DrawHydraulics(pass);
  return StepEnd::Continue;
}

namespace {
std::string SheetNumber(const SheetPass& pass, std::int32_t line) {
  return support::NumberText(pass.view().shownFirstSheet +
                             static_cast<double>(Result(pass, line).sheetSpanIndex));
}
}  // namespace

void SheetDrawing::DrawIncoming(SheetPass& pass, const model::SewerLine& in, double& stubInvertY,
                                double& stubCrownY) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const model::SewerLine& line = pass.Line(v.drawnLine);
  const double angle = std::atan(10.0 * in.slope);
  const double joinInvertY = v.invertY1 + (in.invertDown - line.invertUp);
  stubInvertY = joinInvertY + 10.0 * in.slope;
  stubCrownY = stubInvertY + in.diameter / 1000.0 / std::cos(angle);
  const double x = v.stationX;
  if (pass.RowVisible(kProjectLineRow)) {
    const model::StyleRow& row = pass.Row(kProjectLineRow);
    const std::string type = row.style.Text();
    const double crown = joinInvertY + in.diameter / 1000.0;
    plot.Line(x - 0.1, v.groundY1, x - 0.1, crown, mode, row.colour, type);
    plot.Line(x - 0.1, joinInvertY, x - 1, stubInvertY, mode, row.colour, type);
    plot.Line(x - 0.1, crown, x - 1, stubCrownY, mode, row.colour, type);
    plot.Line(x - 0.1, v.invertY1, x - 0.1, joinInvertY, mode, row.colour, type);
  }
  const double ts = v.textScale;
  if (pass.RowVisible(kNameRow)) {
    plot.Text(x - 1.8, stubInvertY - 0.6 + ts / 2, v.labelColour, ts - 0.05, 0, "",
              "FROM " + in.fromManhole.Trimmed(), mode);
  }
  if (pass.RowVisible(kDiameterRow)) {
    plot.Text(x - 1.8, stubCrownY + 1 - ts, pass.Row(kDiameterRow).colour, ts - 0.05, 0, "",
              v.diameterPrefix + support::NumberText(in.diameter), mode);
  }
  if (pass.RowVisible(kSlopeRow)) {
    plot.Text(x - 1.8, stubCrownY + 0.4 - ts, pass.Row(kSlopeRow).colour, ts - 0.05, 0, "",
              SlopePerMilleText(in.slope) + v.slopeSuffix, mode);
  }
}

bool SheetDrawing::DrawBandStart(SheetPass& pass) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const engine::LineLink& link = pass.Link(L);
  const double ts = v.textScale;
  if (v.drawnPosition == v.bandHigh && link.mainUpLine > 0 && link.importedUpLine1 == 0) {
    const std::int32_t U = link.mainUpLine;
    const model::SewerLine& up = pass.Line(U);
    double stubInvertY = 0.0;
    double stubCrownY = 0.0;
    DrawIncoming(pass, up, stubInvertY, stubCrownY);
    const std::string sheet = SheetNumber(pass, U);
    if (pass.view().showSheetRefs && pass.RowVisible(kNameRow)) {
      plot.Text(v.stationX - 1.8, stubInvertY - 1 - ts, v.labelColour, ts - 0.05, 0, "",
                "DWG#(" + sheet + ")", mode);
    }
    if (mode == PlotMode::kBlockAttrib) {
      const double perMille = support::RoundHalfEven(static_cast<double>(up.slope) * 10000) / 10;
      if (!InsertFilled(pass,
                        BlockPrimitive{.mode = mode,
                                       .name = "NEXT-LAST",
                                       .at = {v.stationX, stubCrownY},
                                       .attributes = {{"MH", up.fromManhole.Text()},
                                                      {"DIA", support::Str(up.diameter)},
                                                      {"SLOPE", support::Str(perMille) + "  O/OO"},
                                                      {"PACK", support::Str(up.packageNumber)},
                                                      {"DWG", "DWG# " + sheet}}}))
        return false;
    }
    if (!DrawStartManhole(pass)) return false;
  } else if (pass.IsFirstOfBranch(L)) {
    if (!DrawStartManhole(pass)) return false;
    if (pass.RowVisible(kProjectLineRow)) {
      const model::StyleRow& row = pass.Row(kProjectLineRow);
      plot.Line(v.stationX - 0.1, v.groundY1, v.stationX - 0.1, v.invertY1, mode, row.colour,
                row.style.Text());
    }
  }
  if (link.importedUpLine1 > 0) {
    double stubInvertY = 0.0;
    double stubCrownY = 0.0;
    DrawIncoming(pass, pass.OutsideLine(link.importedUpLine1), stubInvertY, stubCrownY);
    std::optional<std::string> package;
    if (importedPackage) package = importedPackage(link.importedUpLine1);
    if (package && pass.RowVisible(kNameRow)) {
      plot.Text(v.stationX - 1.8, stubInvertY - 1 - ts, v.labelColour, ts - 0.05, 0, "",
                "Pacage " + *package, mode);
    }
  }
  return true;
}

bool SheetDrawing::DrawBandEnd(SheetPass& pass, LineEnd& end) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const std::int32_t k = v.drawnPosition;
  const engine::LineLink& link = pass.Link(L);
  const std::int32_t D = link.downLine;
  const bool caseD = (D != pass.ProfileLine(k - 1) && link.importedDownLine == 0) || k == v.bandLow;
  if (!caseD) {
    end = link.importedDownLine > 0 ? LineEnd::Imported : LineEnd::None;
    return true;
  }
  end = LineEnd::Band;
  const double ts = v.textScale;
  const double xe = v.nextStationX;
  DivideLine(pass, static_cast<float>(xe));
  // An outfall has no line to describe: its end gets the divide line, the chainage and the gap.
  if (D > 0) {
    const model::SewerLine& down = pass.Line(D);
    const double angle = std::atan(10.0 * down.slope);
    const double thickness = down.diameter / 1000.0 / std::cos(angle);
    const double wallTopY = v.continuationInvertY + thickness - 2.0 * down.slope;
    const bool pressure = down.status.Upper().find('F') != std::string::npos;
    const double stubInvertY =
        pressure ? v.continuationInvertY : v.continuationInvertY - 10.0 * down.slope;
    const double stubCrownY = stubInvertY + thickness;
    if (pass.RowVisible(kProjectLineRow)) {
      const model::StyleRow& row = pass.Row(kProjectLineRow);
      const std::string type = row.style.Text();
      plot.Line(xe + 0.1, v.groundY2, xe + 0.1, wallTopY, mode, row.colour, type);
      plot.Line(xe - 0.1, v.continuationInvertY, xe + 1, stubInvertY, mode, row.colour, type);
      plot.Line(xe + 0.1, wallTopY, xe + 1, stubCrownY, mode, row.colour, type);
    }
    const double x0 = xe + 0.5;
    const std::string sheet = SheetNumber(pass, D);
    const double perMille = support::RoundHalfEven(static_cast<double>(down.slope) * 10000) / 10;
    if (mode != PlotMode::kBlockAttrib) {
      if (pass.RowVisible(kNameRow)) {
        std::string name = down.toManhole.Text();
        if (pass.view().levelMode == 1) {
          name += "(" + support::NumberText(pass.Link(D).branchNo) + ")";
        }
        plot.Text(x0 + ts / 2, stubInvertY - 0.7, v.labelColour, ts, 0, "",
                  "TO " + support::TrimText(name), mode);
      }
      if (pass.RowVisible(kDiameterRow)) {
        plot.Text(x0 + ts / 2, stubCrownY + 1, pass.Row(kDiameterRow).colour, ts, 0, "",
                  v.diameterPrefix + support::NumberText(down.diameter), mode);
      }
      if (pass.RowVisible(kSlopeRow)) {
        plot.Text(x0 + ts / 2, stubCrownY + 0.5, pass.Row(kSlopeRow).colour, ts, 0, "",
                  SlopePerMilleText(down.slope) + v.slopeSuffix, mode);
      }
      if (pressure && pass.RowVisible(kNameRow)) {
        plot.Text(xe - 0.3 - ts, v.crownY2 + 0.2, 14, ts, 90, "", "Pump St.", mode);
      }
      if (pass.view().showSheetRefs && pass.RowVisible(kNameRow)) {
        plot.Text(x0 + ts / 2, stubInvertY - 1.3, v.labelColour, ts, 0, "", "DWG# " + sheet, mode);
      }
    } else {
      if (!InsertFilled(
              pass,
              BlockPrimitive{.mode = mode,
                             .name = "NEXT-Last",
                             .at = {xe, stubCrownY},
                             .attributes = {{"MH", "TO " + down.toManhole.Trimmed()},
                                            {"DIA", "%%C" + support::NumberText(down.diameter)},
                                            {"PACK", support::Str(down.packageNumber)},
                                            {"SLOPE", support::NumberText(perMille) + "  O/OO"},
                                            {"DWG", "DWG# " + sheet}}}))
        return false;
    }
  }
  const std::string chainage = pass.IsLastOfBranch(L)
                                   ? std::string(" 0+00")
                                   : support::ChainageText(Result(pass, D).distToBranchEnd);
  if (pass.RowVisible(kKmRow)) {
    if (pass.view().profileType == 1) {
      plot.Text(xe + 0.4 + ts / 2, v.bandBaseY + 2.2 + ts, pass.Row(kKmRow).colour, ts, 90, "",
                chainage, mode);
    } else {
      DrawCell(pass, CellRequest{xe, -ts * Chars(chainage) / 5, kKmRow, chainage});
    }
  }
  // The one gap of 50 m before the next branch, in the band's drawing direction.
  pass.SkipBranchGap();
  return true;
}

void SheetDrawing::DrawDownstreamManhole(SheetPass& pass, bool importedJoin) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  const std::int16_t type = pass.view().profileType;
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const engine::LineLink& link = pass.Link(L);
  const double h = v.textScale;
  const double xs = v.stationX;
  const double xe = v.nextStationX;

  // 1. Continuation into a line of another package.
  if (importedJoin && link.importedDownLine > 0) {
    const model::SewerLine& I = pass.OutsideLine(link.importedDownLine);
    const double theta = std::atan(10.0 * I.slope);
    const double tx = xe + 0.5;
    DivideLine(pass, static_cast<float>(xe));
    const double yInv = v.continuationInvertY - 10.0 * I.slope;
    const double thickness = I.diameter / 1000.0 / std::cos(theta);
    const double yCrown = yInv + thickness;
    const double yCrownStart = v.continuationInvertY + thickness - 2.0 * I.slope;
    if (pass.RowVisible(kProjectLineRow)) {
      const model::StyleRow& row = pass.Row(kProjectLineRow);
      const std::string type20 = row.style.Text();
      plot.Line(xe + 0.1, v.groundY2, xe + 0.1, yCrownStart, mode, row.colour, type20);
      plot.Line(xe - 0.1, v.continuationInvertY, xe + 1, yInv, mode, row.colour, type20);
      plot.Line(xe + 0.1, yCrownStart, xe + 1, yCrown, mode, row.colour, type20);
    }
    if (pass.RowVisible(kNameRow)) {
      plot.Text(tx + h / 2, yInv - 0.7, v.labelColour, h, 0, "", "TO " + I.toManhole.Trimmed(),
                mode);
    }
    if (pass.RowVisible(kDiameterRow)) {
      plot.Text(tx + h / 2, yCrown + 1, pass.Row(kDiameterRow).colour, h, 0, "",
                v.diameterPrefix + support::NumberText(I.diameter), mode);
    }
    if (pass.RowVisible(kSlopeRow)) {
      plot.Text(tx + h / 2, yCrown + 0.5, pass.Row(kSlopeRow).colour, h, 0, "",
                SlopePerMilleText(I.slope) + v.slopeSuffix, mode);
    }
    std::optional<std::string> package;
    if (importedPackage) package = importedPackage(link.importedDownLine);
    if (pass.RowVisible(kNameRow) && package) {
      plot.Text(tx + h / 2, yInv - 1.3, v.labelColour, h, 0, "", "Package " + *package, mode);
    }
    pass.SkipBranchGap();
  }

  // 2. The manhole's texts.
  const std::int32_t D = link.downLine;
  manholeNameText = line.toManhole.Trimmed();
  groundLevelText = Fixed2(line.groundDown);
  invertLevelText = Fixed2(line.invertDown);
  secondInvertText.clear();
  if (D > 0 && InvertsDiffer(pass.Line(D).invertUp, line.invertDown, 0.01)) {
    secondInvertText = Fixed2(pass.Line(D).invertUp);
  }

  // 3. Text rotation along the pipe.
  pipeRotation = 360.0 - std::atan(10.0 * line.slope) * 180.0 / 3.14159;

  if (type == 1) {
    slopeText = SlopePerMilleText(line.slope) + v.slopeSuffix;
    diameterText = v.diameterPrefix + support::NumberText(line.diameter);
    plot.Text((xs + xe) / 2 - 0.4 - h / 2, v.invertY1 - 0.3 - (line.length / 2.0) * line.slope - h,
              pass.Row(kSlopeRow).colour, h, pipeRotation, "", slopeText, mode);
    const double nameColour = pass.Row(kNameRow).colour;
    if (mode == PlotMode::kScreen) {
      plot.Text(xe - 0.1, v.bandBaseY + 2.2 + h, nameColour, h / 900.0 * screenViewHeight, 90, "",
                manholeNameText, mode);
    } else if (pass.RowVisible(kNameRow)) {
      plot.Text(xe - 0.1, v.bandBaseY + 2.2 + h, nameColour, h, 90, "", manholeNameText, mode);
    }
    const double yLevel = v.bandBaseY - (4.0 * pass.view().tableStep + 17) - h;
    if (pass.RowVisible(kGroundLevelRow)) {
      plot.Text(xe - 0.1, yLevel, pass.Row(kGroundLevelRow).colour, h, 90, "",
                "G.E. " + groundLevelText, mode);
    }
    if (pass.RowVisible(kInvertLevelRow)) {
      const double c = pass.Row(kInvertLevelRow).colour;
      plot.Text(xe + 0.3 + h / 2, yLevel, c, h, 90, "", "I.E. " + invertLevelText, mode);
      if (!secondInvertText.empty()) {
        plot.Text(xe + 0.8 + h / 1.5, yLevel, c, h, 90, "", "I.E. " + secondInvertText, mode);
      }
    }
    if (pass.RowVisible(kDistRow)) {
      plot.Text(xs + 0.3 + h / 2, v.bandBaseY + 2 + h, pass.Row(kDistRow).colour, h, 90, "",
                support::ChainageText(Result(pass, L).distToBranchEnd), mode);
    }
    plot.Text((xs + xe) / 2 - 0.4 - h / 2, v.crownY1 + 0.2 - (line.length / 2.0 - 4) * line.slope,
              pass.Row(kDiameterRow).colour, h, pipeRotation, "", diameterText, mode);
    const std::string status = line.status.Upper();
    auto has = [&](char c) { return status.find(c) != std::string::npos; };
    const double xm = (xs + xe) / 2 - 0.8 - h / 2;
    const double yFlag = v.bandBaseY + 2.3;
    if (has('L')) plot.Text(xs + 0.2, v.groundY1 + 0.5, 14, h, 0, "", "LIFT  ST.", mode);
    if (has('E')) plot.Text(xm, yFlag, 12, h, 0, "", "Exist", mode);
    if (has('D') && !has('S')) plot.Text(xm, yFlag, 12, h, 0, "", "DDF", PlotMode::kScreen);
    if (has('S') && !has('D')) plot.Text(xm, yFlag, 12, h, 0, "", "SDF", PlotMode::kScreen);
    if (has('S') && has('D')) plot.Text(xm, yFlag, 12, h, 0, "", "S,D", PlotMode::kScreen);
    if (has('P')) plot.Text(xm, yFlag, 12, h, 0, "", "FP", PlotMode::kScreen);
  } else if (type == 2) {
    slopeText = SlopePerMilleText(line.slope);
    diameterText = support::NumberText(line.diameter);
    if (line.status.Upper().find('E') != std::string::npos) diameterText += " (Exist)";
    DrawLineRows(pass);
  }
}

void SheetDrawing::DrawLineRows(SheetPass& pass) {
  const PassValues& v = pass.values();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const std::int32_t D = pass.Link(L).downLine;
  const model::SewerLine& down = pass.Line(D);
  const double ts = v.textScale;
  const double start = v.stationX;
  const double end = v.nextStationX;
  const bool drop = D > 0 && InvertsDiffer(down.invertUp, line.invertDown, 0.05);
  const double dia = line.diameter / 1000.0;
  auto cell = [&](int row, double x, double offset, const std::string& text) {
    if (pass.RowVisible(row)) DrawCell(pass, CellRequest{x, offset, row, text});
  };
  auto aligned = [&](int row, double perChar, const std::string& text, double extra) {
    return pass.Row(row).alignment == 1 ? -perChar * Chars(text) - extra : 0.0;
  };

  // Ground slope per mille; a line without length has none.
  cell(kGrRow, start, -0.1 - ts / 2, GroundSlopeText(line));
  cell(kCoverRow, end, ts - 0.4, Fixed2(line.groundDown - line.invertDown - dia));
  if (drop) cell(kCoverRow, end, ts / 2 + 0.2, Fixed2(line.groundDown - down.invertUp - dia));
  cell(kDepthRow, end, -0.1 - ts / 2, Fixed2(line.groundDown - line.invertDown));
  if (drop) cell(kDepthRow, end, ts + 0.3, Fixed2(line.groundDown - down.invertUp));
  cell(kGroundLevelRow, end, -0.1 - ts / 2, groundLevelText);
  cell(kInvertLevelRow, end, -0.1 - ts / 2, invertLevelText);
  cell(kInvertLevelRow, end, ts + 0.3, secondInvertText);
  const std::string dist = support::FormatFixed(line.length, 0);
  cell(kDistRow, start, -0.1 * Chars(dist) - ts / 2, dist);
  const std::string km = support::ChainageText(Result(pass, L).distToBranchEnd);
  cell(kKmRow, start, aligned(kKmRow, ts / 3.8, km, 0), km);
  cell(kDiameterRow, start, aligned(kDiameterRow, 0.1, diameterText, ts / 2), diameterText);
  cell(kSlopeRow, start, -0.07 * Chars(slopeText) - ts / 2, slopeText);
  cell(kNameRow, end, -0.1 * Chars(manholeNameText), manholeNameText);
  const std::string lateral = line.lateralName.Trimmed();
  cell(kLateralRow, start, aligned(kLateralRow, 0.1, lateral, ts / 2), lateral);
}

void SheetDrawing::StartManhole(SheetPass& pass) {
  if (!DrawStartManhole(pass)) endPass_ = true;
}

bool SheetDrawing::DrawStartManhole(SheetPass& pass) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const std::int32_t U = pass.Link(L).mainUpLine;
  const double h = v.textScale;
  const double xs = v.stationX;

  groundLevelText = Fixed2(line.groundUp);
  secondInvertText.clear();
  if (U > 0 && InvertsDiffer(pass.Line(U).invertDown, line.invertUp, 0.01)) {
    invertLevelText = Fixed2(pass.Line(U).invertDown);
    secondInvertText = Fixed2(line.invertUp);
  } else {
    invertLevelText = Fixed2(line.invertUp);
  }

  if (pass.view().profileType == 1) {
    const double yLevel = v.bandBaseY - (4.0 * pass.view().tableStep + 17) - h;
    if (pass.RowVisible(kGroundLevelRow)) {
      plot.Text(xs - 0.1 - h / 2, yLevel, pass.Row(kGroundLevelRow).colour, h, 90, "",
                "G.E. " + groundLevelText, mode);
    }
    const std::string name = line.fromManhole.TrimmedLeft();
    const double nameColour = pass.Row(kNameRow).colour;
    if (mode == PlotMode::kScreen) {
      plot.Text(xs - 0.2 - h / 2, v.bandBaseY + 2.2 + h, nameColour, h / 900.0 * screenViewHeight,
                90, "", name, mode);
    } else if (pass.RowVisible(kNameRow)) {
      plot.Text(xs - 0.2 - h / 2, v.bandBaseY + 2.2 + h, nameColour, h, 90, "", name, mode);
    }
    if (pass.RowVisible(kInvertLevelRow)) {
      const double c = pass.Row(kInvertLevelRow).colour;
      plot.Text(xs + 0.3 + h / 2, yLevel, c, h, 90, "", "I.E. " + invertLevelText, mode);
      if (!secondInvertText.empty()) {
        plot.Text(xs + 0.8 + h / 1.5, yLevel, c, h, 90, "", "I.E. " + secondInvertText, mode);
      }
    }
  } else if (pass.view().profileType == 2) {
    DrawStartRows(pass);
  }
  if (mode == PlotMode::kBlockAttrib) return DrawUpstreamBlock(pass);
  return true;
}

void SheetDrawing::DrawStartRows(SheetPass& pass) {
  const PassValues& v = pass.values();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const std::int32_t U = pass.Link(L).mainUpLine;
  const model::SewerLine& up = pass.Line(U);
  const double ts = v.textScale;
  const double x = v.stationX;
  const bool drop = U > 0 && InvertsDiffer(up.invertDown, line.invertUp, 0.05);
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

Attributes PipeBlockAttributes(const SheetPass& pass, std::int32_t L) {
  const model::SewerLine& line = pass.Line(L);
  const engine::LineResult& r = Result(pass, L);
  using support::FormatFixed;
  const double perMille = support::RoundHalfEven(static_cast<double>(line.slope) * 10000) / 10;
  return {
      {"LINE#", support::Str(L)},
      {"DIAMETER", support::Str(line.diameter)},
      {"PACKAGE", support::Str(line.packageNumber)},
      {"SLOPE", FormatFixed(perMille, 1)},
      {"DIST", support::NumberText(Hundredths(line.length))},
      {"QDESIGN",
       support::NumberText(support::RoundHalfEven(static_cast<double>(r.qDesign) * 10) / 10)},
      {"VDESIGN", FormatFixed(r.vDesign, 2)},
      {"P1", FormatFixed(line.pop1, 0)},
      {"P2", support::Str(support::RoundHalfEven(static_cast<double>(line.pop2)))},
      {"AREA1", FormatFixed(line.area1, 3)},
      {"AREA2", FormatFixed(line.area2, 3)},
      {"TAREA1", FormatFixed(r.area1Total, 2)},
      {"TAREA2", FormatFixed(r.area2Total, 2)},
      {"QMAX1", FormatFixed(r.qMax1, 2)},
      {"VMAX1", FormatFixed(r.vMax1, 2)},
      {"TP1", FormatFixed(r.pop1Total, 0)},
      {"TP2", FormatFixed(r.pop2Total, 0)},
      {"LATERAL", line.lateralName.Trimmed()},
      {"GR", GroundSlopeText(line)},
  };
}

Attributes DownstreamManholeAttributes(const SheetPass& pass, std::int32_t L) {
  const model::SewerLine& line = pass.Line(L);
  const std::int32_t O = pass.Link(L).downLine;
  const model::SewerLine& out = pass.Line(O);
  const bool drop = O > 0 && InvertsDiffer(out.invertUp, line.invertDown, 0.01);
  const double dia = line.diameter / 1000.0;
  Attributes a;
  a.emplace_back("MHNAME", line.toManhole.Trimmed());
  a.emplace_back("TYPE", out.reverseMark.Trimmed());
  a.emplace_back("GR.EL", Fixed2(line.groundDown));
  a.emplace_back("INV.EL", Fixed2(line.invertDown));
  if (drop) a.emplace_back("INV.EL1", Fixed2(out.invertUp));
  a.emplace_back("KM",
                 pass.IsLastOfBranch(L)
                     ? std::string("0+000")
                     : support::TrimText(support::ChainageText(Result(pass, O).distToBranchEnd)));
  a.emplace_back("DEPTH", Fixed2(Hundredths(line.groundDown - line.invertDown)));
  if (drop) a.emplace_back("DEPTH1", Fixed2(Hundredths(line.groundDown - out.invertUp)));
  a.emplace_back("GR", GroundSlopeText(line));
  a.emplace_back("COVER", Fixed2(line.groundDown - line.invertDown - dia));
  if (drop) a.emplace_back("COVER1", Fixed2(Hundredths(line.groundDown - out.invertUp - dia)));
  return a;
}

Attributes UpstreamManholeAttributes(const SheetPass& pass, std::int32_t L) {
  const model::SewerLine& line = pass.Line(L);
  const std::int32_t U = pass.Link(L).mainUpLine;
  const model::SewerLine& up = pass.Line(U);
  const bool drop = U > 0 && InvertsDiffer(up.invertDown, line.invertUp, 0.01);
  const double dia = line.diameter / 1000.0;
  Attributes a;
  a.emplace_back("MHNAME", line.fromManhole.Trimmed());
  // The mark as stored; an unset mark is no character.
  const std::string mark = line.reverseMark.Text();
  a.emplace_back("TYPE", mark.find('\0') != std::string::npos ? std::string() : mark);
  a.emplace_back("GR.EL", Fixed2(line.groundUp));
  a.emplace_back("INV.EL", Fixed2(line.invertUp));
  if (drop) a.emplace_back("INV.EL1", Fixed2(up.invertDown));
  a.emplace_back("KM", support::ChainageText(Result(pass, L).distToBranchEnd));
  a.emplace_back("DEPTH", Fixed2(Hundredths(line.groundUp - line.invertUp)));
  if (drop) a.emplace_back("DEPTH1", Fixed2(Hundredths(line.groundUp - up.invertDown)));
  a.emplace_back("CORDINATE", support::FormatFixed(line.x1, 1));
  a.emplace_back("CORDINATE1", support::FormatFixed(line.y1, 1));
  a.emplace_back("COVER", Fixed2(line.groundUp - line.invertUp - dia));
  if (drop) a.emplace_back("COVER1", Fixed2(Hundredths(line.groundUp - up.invertDown - dia)));
  return a;
}

void SheetDrawing::DrawPipeBlock(SheetPass& pass) {
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
  const std::int32_t L = v.drawnLine;
  const model::SewerLine& line = pass.Line(L);
  const double xm = (v.stationX + v.nextStationX) / 2.0;
  BlockPrimitive block{.mode = mode,
                       .name = "text2",
                       .at = {xm, v.bandBaseY - TableDepth(pass)},
                       .attributes = PipeBlockAttributes(pass, L)};
  pass.plotter().Block(block);
  // Esc here only empties the progress bar; the pass goes on.
  if (pass.feedback().CancelKeyPressed()) pass.feedback().SetProgress(0);
  slopeText = line.length > 15 ? " o/oo" : "";
  if (pass.Row(kSlopeRow).visible.Text() != "N") return;
  const double ts = v.textScale;
  const double colour = pass.Row(kSlopeRow).colour;
  // The drawing takes the turn as pipeRotation x 3.14 / 180 radians.
  const double rotation = pipeRotation * 3.14 / 3.14159265358979;
  const double x = xm - 0.4 - ts / 2;
  const double perMille = support::RoundHalfEven(static_cast<double>(line.slope) * 10000) / 10;
  pass.plotter().PaperText(
      TextPrimitive{.mode = mode,
                    .at = {x, v.invertY1 - 0.3 - (line.length / 2.0) * line.slope - ts},
                    .colour = ColourIndex(colour),
                    .height = ts,
                    .rotation = rotation,
                    .style = {},
                    .text = support::NumberText(perMille) + slopeText});
  pass.plotter().PaperText(
      TextPrimitive{.mode = mode,
                    .at = {x, v.crownY1 + 0.2 - (line.length / 2.0 - 4) * line.slope},
                    .colour = ColourIndex(colour),
                    .height = ts,
                    .rotation = rotation,
                    .style = {},
                    .text = "%%C" + support::NumberText(line.diameter)});
}

bool SheetDrawing::DrawDownstreamBlock(SheetPass& pass) {
  const PassValues& v = pass.values();
  return InsertFilled(pass,
                      BlockPrimitive{.mode = pass.plotMode(),
                                     .name = "TEXT1",
                                     .at = {v.nextStationX, v.bandBaseY - TableDepth(pass)},
                                     .attributes = DownstreamManholeAttributes(pass, v.drawnLine)});
}

bool SheetDrawing::DrawUpstreamBlock(SheetPass& pass) {
  const PassValues& v = pass.values();
  return InsertFilled(pass,
                      BlockPrimitive{.mode = pass.plotMode(),
                                     .name = "TEXT1",
                                     .at = {v.stationX, v.bandBaseY - TableDepth(pass)},
                                     .attributes = UpstreamManholeAttributes(pass, v.drawnLine)});
}

void SheetDrawing::DrawHydraulics(SheetPass& pass) {
  const SheetView& in = pass.view();
  if (in.showHydraulics != 1) return;
  const PassValues& v = pass.values();
  const PlotMode mode = pass.plotMode();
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
            PlotMode::kScreen);
  plot.Text(x0 + 3 * H, base - 10.5 - step + 3 * A, colour, ts - 0.05, rot, "",
            "VM1=" + Fixed2(r.vMax1), PlotMode::kScreen);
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

void SheetDrawing::LevelScale(SheetPass& pass, std::int32_t j, bool shifted,
                              std::int16_t levelMode) {
  const PassValues& v = pass.values();
  const SheetView& in = pass.view();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const double lg1 = v.stationX;
  const double shz = v.textScale;
  const double baseh = v.bandBaseY;
  const double col1 = v.labelColour;
  const double ground = support::Fix(static_cast<double>(pass.Line(j).groundUp));
  // The level at the band base: the run's datum puts the line's whole ground metre there, moved
  // by the table offset; after a break the new datum says it.
  const double top = shifted ? support::RoundHalfEven(v.levelDatum + baseh)
                             : ground + static_cast<double>(v.tableOffset);
  const bool right = pass.Branch(pass.Link(j).branchNo).bandStartFlag == 2;
  const int n = 4 * in.tableStep + 12;
  const double nameColour = pass.Row(kNameRow).colour;
  for (int i = -2; i <= n; i += 2) {
    const double level = top - i;
    const std::string text = support::FormatFixed(level, 0);
    const double y = baseh - i + 0.2;
    if (right) {
      plot.Text(lg1 + 1 + 2 * shz, y, col1, shz, 0, "", text, mode);
      if (i >= 0 && mode == PlotMode::kBlockAttrib) {
        plot.PaperText(TextPrimitive{.mode = mode,
                                     .at = {lg1 + 2 + 2 * shz, y},
                                     .colour = ColourIndex(nameColour),
                                     .height = 0.4,
                                     .rotation = 0,
                                     .style = {},
                                     .text = text});
      }
    } else {
      const double w = Chars(support::FormatFixed(level, 2));
      if (i >= 0 && mode == PlotMode::kBlockAttrib) {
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
    if (shifted && i == 8) break;
  }
  const bool branchLabel = !shifted && levelMode == 1;
  const std::string label = "L" + support::NumberText(pass.Link(j).branchNo);
  if (branchLabel) plot.Text(lg1 - 2.1, baseh + 1, 60, shz / 2 + 0.5, 0, "", label, mode);
  if (mode != PlotMode::kBlockAttrib) return;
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

void SheetDrawing::JoinLabel(SheetPass& pass, std::int32_t joining, bool outside, double stationX,
                             double invertY, double side) {
  if (outside) {
    DrawOutsideJoin(pass, joining, stationX, invertY, side);
  } else {
    DrawJoin(pass, joining, stationX, invertY, side);
  }
}

namespace {
constexpr int kLateralInfoRow = 22;
std::string FromText(const model::SewerLine& from, PlotMode mode) {
  const double perMille = support::RoundHalfEven(static_cast<double>(from.slope) * 10000) / 10;
  return "FROM " + from.fromManhole.TrimmedRight() + (mode > PlotMode::kScreen ? " %%C" : " ") +
         support::NumberText(from.diameter) + "-" + support::Str(perMille);
}
}  // namespace

void SheetDrawing::DrawJoin(SheetPass& pass, std::int32_t f, double lg2, double hf1, double hf3) {
  const PassValues& v = pass.values();
  const SheetView& in = pass.view();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
  const std::int32_t j = v.drawnLine;
  if (pass.Link(j).downLine == 0) return;
  const model::SewerLine& from = pass.Line(f);
  const model::SewerLine& line = pass.Line(j);
  const double shz = v.textScale;
  const double colour = pass.Row(kLateralInfoRow).colour;
  const double g = (in.sheetLengthOption == 1 || in.sheetLengthOption == 3) ? 0.0 : 1.2;
  const double d = v.bandBaseY - hf1;

  plot.Text(lg2 - 0.075, hf1, v.labelColour, shz, 0, "", "0", mode);
  double ff2 = 0.0;
  double t = 0.0;
  double b = 0.0;
  if (d > 5) {
    ff2 = 2.2;
    t = d < 15 ? d : 15;
    plot.Line(lg2, hf1, lg2 + hf3, hf1 + 2, mode, colour);
    plot.Line(lg2 + hf3, hf1 + 2, lg2 + hf3, hf1 + t + g, mode, colour);
    b = 0.3;
  } else {
    ff2 = (-4 - (from.invertDown - line.invertDown) - line.diameter / 1000.0) - g;
    t = ff2 + 5;
    // The label's foot keeps the place above the table's rows that it has at table step 0: the
    // rows move down 4 per step (up 4 at step -1).
    const double rowShift = 4.0 * in.tableStep;
    if (hf1 - ff2 > v.bandBaseY - rowShift - 15) {
      ff2 = v.bandBaseY - rowShift - 12.5 - hf1;
      t = ff2 + 5;
    }
    plot.Line(lg2, hf1, lg2 + hf3, hf1 - 2, mode, colour);
    plot.Line(lg2 + hf3, hf1 - 2, lg2 + hf3, hf1 + ff2, mode, colour);
    b = 0.1;
  }
  if (in.levelMode == 1) {
    const std::string label = "L" + support::NumberText(pass.Link(f).branchNo);
    plot.Text(lg2 + hf3 + b, hf1 + ff2 - 1.2, 60, shz + 0.1, 90, "", label, mode);
    if (mode == PlotMode::kBlockAttrib) {
      plot.Text(lg2 + hf3 + b, hf1 + ff2 - 1.2, 3, shz + 0.1, 90, "", label, PlotMode::kLineText);
    }
  }
  plot.Text(lg2 + hf3 - 0.1, hf1 + ff2, colour, shz - 0.05, 90, "", FromText(from, mode), mode);
  // The sheet that shows the joining line, by the rule of the sheet layout.
  const std::string sheet =
      support::Str(in.shownFirstSheet + static_cast<double>(Result(pass, f).sheetSpanIndex));
  const bool samePackage = from.packageNumber == line.packageNumber;
  std::string sheetRefText;
  if (samePackage) sheetRefText = sheet;
  std::string invert = "I.E. " + Fixed2(from.invertDown);
  if (in.showSheetRefs && samePackage) invert += sheetRefText;
  if (in.viewMode == 0) {
    plot.Text(lg2 + hf3 + 0.4, hf1 + ff2, colour, shz - 0.05, 90, "", invert, mode);
  }
  if (mode != PlotMode::kBlockAttrib) return;

  plot.PaperText(TextPrimitive{.mode = mode,
                               .at = {lg2 - 0.075, hf1},
                               .colour = ColourIndex(colour),
                               .height = 0.25,
                               .rotation = 0,
                               .style = {},
                               .text = "0"});
  sheetRefText = "(DWG#" + sheet + ")";
  BlockPrimitive block{
      .mode = mode,
      .name = "FROM",
      .at = {lg2 + hf3, hf1 + t - 1},
      .attributes = {
          {"MH", "From " + from.fromManhole.Text()},
          {"DIAS", "%%C" + support::NumberText(from.diameter) + "-" +
                       support::FormatFixed(static_cast<double>(from.slope) * 1000, 1) + " o/oo"},
          {"INV", "I.E." + Fixed2(from.invertDown)},
          {"LATRAL", from.lateralName.Trimmed()},
          {"PACK", support::NumberText(from.packageNumber)},
          {"DWG", sheetRefText}}};
  // Esc leaves this block with its defaults; the pass goes on. A block that cannot be inserted,
  // even after the profile blocks were defined once more, is reported and the label ends without
  // it: the rest of the sheet is still drawn.
  try {
    InsertFilled(pass, block);
  } catch (const PlotFailure& failure) {
    pass.feedback().ShowMessage(failure.what());
  }
}

void SheetDrawing::DrawOutsideJoin(SheetPass& pass, std::int32_t f, double lg2, double hf1,
                                   double hf3) {
  const PassValues& v = pass.values();
  const SheetView& in = pass.view();
  const PlotMode mode = pass.plotMode();
  Plotter& plot = pass.plotter();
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
  std::string sheetRefText;
  if (package) sheetRefText = "  Pack " + *package;
  std::string invert = "I.E. " + Fixed2(from.invertDown);
  if (in.showSheetRefs && package) invert += sheetRefText;
  if (in.viewMode == 0) {
    plot.Text(lg2 + hf3 + 0.4, hf1 + ff2, colour, shz - 0.05, 90, "", invert, mode);
  }
}

void SheetDrawing::UsePackagesOf(const acad::DrawingSession& drawing,
                                 const model::NetworkTables& network) {
  const auto package = [&drawing](std::int64_t entry) -> std::optional<std::string> {
    const cad::Line* entity = drawing.LineObject(entry);
    if (entity == nullptr) return std::nullopt;
    return site::PackageNameOf(*entity);
  };
  importedPackage = [package, &network](std::int32_t k) -> std::optional<std::string> {
    if (k < 1) return std::nullopt;
    return package(std::int64_t{network.lineCount} + k);
  };
  linePackage = [package](std::int32_t k) { return package(k); };
}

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
    const std::int32_t L = pass.ProfileLine(k);
    const model::SewerLine& line = pass.Line(L);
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
    const bool branchEnd = pass.IsLastOfBranch(L);
    const bool split = (maxY - minY) * std::cos(angle * 3.14159265358979 / 180) > threshold;
    if (!(split || k == low || branchEnd)) continue;

    KeyPlanWindow w;
    w.lastLine = L;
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

void SheetDrawing::KeyPlan(SheetPass& pass) {
  const SheetView& in = pass.view();
  if (!in.planDraw) return;
  command::Feedback& feedback = pass.feedback();
  if (feedback.CancelKeyPressed()) {
    feedback.SetProgress(0);
    feedback.SetProgressText("");
    feedback.SetStatusText("Ready");
    feedback.LogText("Cancel");
    return;
  }
  if (pass.data().excelMode != 0) return;
  // Only Block-Attrib output touches the drawing.
  const PlotMode mode = pass.plotMode();
  if (mode != PlotMode::kBlockAttrib) return;
  const PassValues& v = pass.values();
  for (const KeyPlanWindow& w :
       KeyPlanWindows(pass, v.bandHigh, v.bandLow, v.bandBaseY, in.keyPlanHeight)) {
    pass.plotter().PaperText(TextPrimitive{.mode = mode,
                                           .at = w.labelAt,
                                           .colour = 3,
                                           .height = 0.6,
                                           .rotation = 0,
                                           .style = {},
                                           .layer = "Pview",
                                           .text = w.label});
    pass.plotter().Block(BlockPrimitive{.mode = mode,
                                        .name = "North",
                                        .at = w.northAt,
                                        .rotation = w.northRotation,
                                        .colour = 3,
                                        .layer = "pview",
                                        .attributes = {}});
    if (!w.hasViewport) continue;
    ViewportPrimitive viewport = w.viewport;
    viewport.mode = mode;
    pass.plotter().Viewport(viewport);
  }
}

}  // namespace duvra::profile::render
