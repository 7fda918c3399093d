/*
 * Draws what belongs to the manholes at the two ends of a drawn line: names, levels, chainage,
 * wall lines and short stubs of the lines that arrive or leave. DrawBandStart and DrawBandEnd
 * handle the edges of a band, DrawDownstreamManhole the lower end of a line. Texts travel through
 * members such as groundLevelText and secondInvertText, which are refilled for each manhole before
 * they are drawn. One x unit is 10 m and one y unit 1 m, so a slope appears here as 10 * slope.
 */
#include "profile/render/manhole_labels.h"

#include <cmath>
#include <optional>
#include <string>

#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_format.h"

namespace duvra::profile::render {

// Levels 10.26 and 10.25 differ by about 0.0100002 once widened from single precision; rounding
// makes that 0.01, which is not above a limit of 0.01, so no drop is reported. A difference of
// 0.0102 counts.
bool InvertsDiffer(float a, float b, double limit) {
  const double difference = std::abs(static_cast<double>(a) - static_cast<double>(b));
  return support::RoundHalfEven(difference * 10000) / 10000 > limit;
}

std::string SlopePerMilleText(float slope) { return support::NumberText(PerMille(slope)); }

// Draws the end of `in` where it reaches the drawn line's upstream manhole. The stub begins one x
// unit (10 m) left of the station; its invert and crown there are returned even when the rows are
// hidden, because DrawBandStart places further texts and a block by them.
void SheetDrawing::DrawIncoming(SheetPass& pass, const model::SewerLine& in, double& stubInvertY,
                                double& stubCrownY) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const model::SewerLine& line = pass.Line(v.drawnLine);
  // The angle as drawn, not the true one: slope 0.02 rises 0.2 y units per x unit, about 11.3
  // degrees.
  const double angle = std::atan(10.0 * in.slope);
  // Placed relative to the drawn line's invert, so a drop shows at scale: invertDown 12.50 against
  // invertUp 12.20 puts the join 0.30 above invertY1.
  const double joinInvertY = v.invertY1 + (in.invertDown - line.invertUp);
  stubInvertY = joinInvertY + 10.0 * in.slope;
  // The diameter is in millimetres. Dividing by the cosine turns the thickness across the pipe's
  // axis into the vertical distance from invert to crown.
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

// A band that begins in mid-run (highest position, a main upstream line, no imported one) shows
// that line's stub and then the start manhole; the first line of a branch gets the manhole and its
// wall. An imported upstream line adds its stub afterwards. The first case requires
// importedUpLine1 == 0, so a single call draws at most one stub.
bool SheetDrawing::DrawBandStart(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t lineIndex = v.drawnLine;
  const engine::LineLink& link = pass.Link(lineIndex);
  const double ts = v.textScale;
  if (v.drawnPosition == v.bandHigh && link.mainUpLine > 0 && link.importedUpLine1 == 0) {
    const std::int32_t upLine = link.mainUpLine;
    const model::SewerLine& up = pass.Line(upLine);
    double stubInvertY = 0.0;
    double stubCrownY = 0.0;
    DrawIncoming(pass, up, stubInvertY, stubCrownY);
    const std::string sheet = SheetNumber(pass, upLine);
    if (pass.View().showSheetRefs && pass.RowVisible(kNameRow)) {
      plot.Text(v.stationX - 1.8, stubInvertY - 1 - ts, v.labelColour, ts - 0.05, 0, "",
                "DWG#(" + sheet + ")", mode);
    }
    // Plotter::Text drops texts in this mode, so the same facts travel as attributes of a block at
    // the stub's crown.
    if (mode == PlotMode::BlockAttrib) {
      const double perMille = PerMille(up.slope);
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
  } else if (pass.IsFirstOfBranch(lineIndex)) {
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

// Decides how the drawn line ends and draws that end if the band stops here. `end` becomes Band,
// Imported when a line of another package follows, or None when the next position continues the
// run. The imported continuation itself is drawn by DrawDownstreamManhole.
bool SheetDrawing::DrawBandEnd(SheetPass& pass, LineEnd& end) {
  const PassValues& v = pass.Values();
  const std::int32_t lineIndex = v.drawnLine;
  const std::int32_t k = v.drawnPosition;
  const engine::LineLink& link = pass.Link(lineIndex);
  const std::int32_t downLine = link.downLine;
  const bool caseD =
      (downLine != pass.ProfileLine(k - 1) && link.importedDownLine == 0) || k == v.bandLow;
  if (!caseD) {
    end = link.importedDownLine > 0 ? LineEnd::Imported : LineEnd::None;
    return true;
  }
  // Set before anything can fail: if DrawNextLine returns false, `end` already says Band, but the
  // chainage and the branch gap have not been done.
  end = LineEnd::Band;
  const double ts = v.textScale;
  const double xe = v.nextStationX;
  DivideLine(pass, static_cast<float>(xe));
  // An outfall has no line to describe: its end gets the divide line, the chainage and the gap.
  if (downLine > 0 && !DrawNextLine(pass, downLine)) return false;
  // The last line of a branch ends at distance zero, so its text is fixed and no downstream result
  // is looked up.
  const std::string chainage = pass.IsLastOfBranch(lineIndex)
                                   ? std::string(" 0+00")
                                   : support::ChainageText(Result(pass, downLine).distToBranchEnd);
  if (pass.RowVisible(kKmRow)) {
    if (pass.View().profileType == 1) {
      pass.Plot().Text(xe + 0.4 + ts / 2, v.bandBaseY + 2.2 + ts, pass.Row(kKmRow).colour, ts, 90,
                       "", chainage, pass.CurrentPlotMode());
    } else {
      DrawCell(pass, CellRequest{xe, -ts * Chars(chainage) / 5, kKmRow, chainage});
    }
  }
  // The one gap of 50 m before the next branch, in the band's drawing direction.
  pass.SkipBranchGap();
  return true;
}

namespace {

// Where the stub of a line leaving the drawn line's downstream manhole ends.
struct OutgoingStub {
  double invertY = 0.0;
  double crownY = 0.0;
};

// The stub of `next` leaving the drawn line's downstream manhole: the manhole's far wall, the
// stub's invert and crown 1 on (a pressure line leaves level).
OutgoingStub DrawOutgoingStub(SheetPass& pass, const model::SewerLine& next, bool pressure) {
  const PassValues& v = pass.Values();
  const double xe = v.nextStationX;
  const double thickness = next.diameter / 1000.0 / std::cos(std::atan(10.0 * next.slope));
  // The far wall stands 0.2 x units (2 m) beyond the near one, and over that stretch the pipe
  // falls 2 * slope: at slope 0.005 the crown meets it 0.01 lower.
  const double wallTopY = v.continuationInvertY + thickness - 2.0 * next.slope;
  OutgoingStub stub;
  // The full fall of 10 * slope is applied at the stub's end: from 20.00 at slope 0.005 to 19.95.
  // A pressure line stays at 20.00.
  stub.invertY = pressure ? v.continuationInvertY : v.continuationInvertY - 10.0 * next.slope;
  stub.crownY = stub.invertY + thickness;
  if (pass.RowVisible(kProjectLineRow)) {
    const model::StyleRow& row = pass.Row(kProjectLineRow);
    const std::string type = row.style.Text();
    const PlotMode mode = pass.CurrentPlotMode();
    pass.Plot().Line(xe + 0.1, v.groundY2, xe + 0.1, wallTopY, mode, row.colour, type);
    pass.Plot().Line(xe - 0.1, v.continuationInvertY, xe + 1, stub.invertY, mode, row.colour, type);
    pass.Plot().Line(xe + 0.1, wallTopY, xe + 1, stub.crownY, mode, row.colour, type);
  }
  return stub;
}

// The texts beside that stub: where it goes, its diameter and its slope.
void DrawOutgoingTexts(SheetPass& pass, OutgoingStub stub, const std::string& toText,
                       const model::SewerLine& next) {
  const PassValues& v = pass.Values();
  const double ts = v.textScale;
  const double x = v.nextStationX + 0.5 + ts / 2;
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  if (pass.RowVisible(kNameRow)) {
    plot.Text(x, stub.invertY - 0.7, v.labelColour, ts, 0, "", toText, mode);
  }
  if (pass.RowVisible(kDiameterRow)) {
    plot.Text(x, stub.crownY + 1, pass.Row(kDiameterRow).colour, ts, 0, "",
              v.diameterPrefix + support::NumberText(next.diameter), mode);
  }
  if (pass.RowVisible(kSlopeRow)) {
    plot.Text(x, stub.crownY + 0.5, pass.Row(kSlopeRow).colour, ts, 0, "",
              SlopePerMilleText(next.slope) + v.slopeSuffix, mode);
  }
}

}  // namespace

// Shows where the run goes after the band's end: a stub, plus a filled block in Block-Attrib mode
// or texts in the others. The result is that of InsertFilled in the first case and true otherwise.
bool SheetDrawing::DrawNextLine(SheetPass& pass, std::int32_t downLine) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  const model::SewerLine& down = pass.Line(downLine);
  const double ts = v.textScale;
  const double xe = v.nextStationX;
  // An F anywhere in the status, in either letter case, marks a pressure line: its stub is level
  // and, outside Block-Attrib mode, it gets the pump label.
  const bool pressure = down.status.Upper().find('F') != std::string::npos;
  const OutgoingStub stub = DrawOutgoingStub(pass, down, pressure);
  const std::string sheet = SheetNumber(pass, downLine);
  // Returning here loses no text, since the plotter would drop the ones below in this mode. The
  // stub's lines are already drawn, because lines are allowed in it.
  if (mode == PlotMode::BlockAttrib) {
    return InsertFilled(
        pass, BlockPrimitive{
                  .mode = mode,
                  .name = "NEXT-Last",
                  .at = {xe, stub.crownY},
                  .attributes = {{"MH", "TO " + down.toManhole.Trimmed()},
                                 {"DIA", "%%C" + support::NumberText(down.diameter)},
                                 {"PACK", support::Str(down.packageNumber)},
                                 {"SLOPE", support::NumberText(PerMille(down.slope)) + "  O/OO"},
                                 {"DWG", "DWG# " + sheet}}});
  }
  std::string name = down.toManhole.Text();
  if (pass.View().levelMode == 1)
    name += "(" + support::NumberText(pass.Link(downLine).branchNo) + ")";
  DrawOutgoingTexts(pass, stub, "TO " + support::TrimText(name), down);
  Plotter& plot = pass.Plot();
  if (pressure && pass.RowVisible(kNameRow)) {
    plot.Text(xe - 0.3 - ts, v.crownY2 + 0.2, 14, ts, 90, "", "Pump St.", mode);
  }
  if (pass.View().showSheetRefs && pass.RowVisible(kNameRow)) {
    plot.Text(xe + 0.5 + ts / 2, stub.invertY - 1.3, v.labelColour, ts, 0, "", "DWG# " + sheet,
              mode);
  }
  return true;
}

// Ends the drawn run with the stub and texts of another package's line, then skips the branch gap
// as DrawBandEnd does. The stub follows the slope whatever the line's status, since `pressure` is
// passed as false. In Block-Attrib mode its lines appear without the texts, which the plotter
// drops.
void SheetDrawing::DrawImportedContinuation(SheetPass& pass, std::int32_t imported) {
  const PassValues& v = pass.Values();
  const model::SewerLine& outsideLine = pass.OutsideLine(imported);
  DivideLine(pass, v.nextStationX);
  const OutgoingStub stub = DrawOutgoingStub(pass, outsideLine, false);
  DrawOutgoingTexts(pass, stub, "TO " + outsideLine.toManhole.Trimmed(), outsideLine);
  std::optional<std::string> package;
  if (importedPackage) package = importedPackage(imported);
  if (pass.RowVisible(kNameRow) && package) {
    const double h = v.textScale;
    pass.Plot().Text(v.nextStationX + 0.5 + h / 2, stub.invertY - 1.3, v.labelColour, h, 0, "",
                     "Package " + *package, pass.CurrentPlotMode());
  }
  pass.SkipBranchGap();
}

// Fills the member texts for the line and its lower manhole, then hands over by profile type. This
// order matters because DrawProfileLabels reads the members and takes no text arguments.
void SheetDrawing::DrawDownstreamManhole(SheetPass& pass, bool importedJoin) {
  const PassValues& v = pass.Values();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const engine::LineLink& link = pass.Link(lineIndex);

  // 1. Continuation into a line of another package.
  if (importedJoin && link.importedDownLine > 0) {
    DrawImportedContinuation(pass, link.importedDownLine);
  }

  // 2. The manhole's texts.
  const std::int32_t downLine = link.downLine;
  manholeNameText = line.toManhole.Trimmed();
  groundLevelText = Fixed2(line.groundDown);
  invertLevelText = Fixed2(line.invertDown);
  // Cleared first because the member may still hold the previous manhole's level, and
  // DrawProfileLabels prints it whenever it is not empty. An arrival at 12.50 and a start at 12.30
  // show both levels.
  secondInvertText.clear();
  if (downLine > 0 && InvertsDiffer(pass.Line(downLine).invertUp, line.invertDown, 0.01)) {
    secondInvertText = Fixed2(pass.Line(downLine).invertUp);
  }

  // 3. Text rotation along the pipe.
  pipeRotation = 360.0 - std::atan(10.0 * line.slope) * 180.0 / 3.14159;

  // Type 1 writes beside the pipe, so slope and diameter carry their suffix and prefix. Type 2
  // uses bare numbers, with a note when the status holds an E. Other types draw no labels here.
  const std::int16_t type = pass.View().profileType;
  if (type == 1) {
    slopeText = SlopePerMilleText(line.slope) + v.slopeSuffix;
    diameterText = v.diameterPrefix + support::NumberText(line.diameter);
    DrawProfileLabels(pass);
  } else if (type == 2) {
    slopeText = SlopePerMilleText(line.slope);
    diameterText = support::NumberText(line.diameter);
    if (line.status.Upper().find('E') != std::string::npos) diameterText += " (Exist)";
    DrawLineRows(pass);
  }
}

// Writes slope and diameter along the pipe, and names, levels and chainage turned by 90 degrees.
// It relies on DrawDownstreamManhole having set the texts and pipeRotation for this same line.
void SheetDrawing::DrawProfileLabels(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const double h = v.textScale;
  const double xs = v.stationX;
  const double xe = v.nextStationX;
  // Half the length times the slope is the fall to mid-pipe: 0.20 for 40 m at 0.01. The text goes
  // 0.3 plus its height below the invert there, turned with the drawn fall (360 - 5.71 = 354.29
  // degrees).
  plot.Text((xs + xe) / 2 - 0.4 - h / 2, v.invertY1 - 0.3 - (line.length / 2.0) * line.slope - h,
            pass.Row(kSlopeRow).colour, h, pipeRotation, "", slopeText, mode);
  const double nameColour = pass.Row(kNameRow).colour;
  // On the screen the name's height follows the view: h at a screenViewHeight of 900, twice that
  // at 1800. Other modes use h and obey the row's visibility.
  if (mode == PlotMode::Screen) {
    plot.Text(xe - 0.1, v.bandBaseY + 2.2 + h, nameColour, h / 900.0 * screenViewHeight, 90, "",
              manholeNameText, mode);
  } else if (pass.RowVisible(kNameRow)) {
    plot.Text(xe - 0.1, v.bandBaseY + 2.2 + h, nameColour, h, 90, "", manholeNameText, mode);
  }
  // Keep this equal to the expression in DrawStartManhole, or the level texts at the two ends of a
  // pipe no longer share one height.
  const double yLevel = v.bandBaseY - (4.0 * pass.View().tableStep + 17) - h;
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
              support::ChainageText(Result(pass, lineIndex).distToBranchEnd), mode);
  }
  // The text starts 0.4 x units (4 m) and half a text height before mid-pipe, hence the 4 taken
  // off the half length: for 40 m at 0.01 the fall there is 0.16, not 0.20.
  plot.Text((xs + xe) / 2 - 0.4 - h / 2, v.crownY1 + 0.2 - (line.length / 2.0 - 4) * line.slope,
            pass.Row(kDiameterRow).colour, h, pipeRotation, "", diameterText, mode);
  DrawStatusFlags(pass);
}

// Turns status letters, in either case, into short labels. S and D are tested together, so at most
// one of DDF, SDF and S,D appears. Those three and FP are sent with PlotMode::Screen whatever the
// pass's mode, which keeps them out of DXF and paper output.
void SheetDrawing::DrawStatusFlags(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const double h = v.textScale;
  const double xs = v.stationX;
  const std::string status = pass.Line(v.drawnLine).status.Upper();
  auto has = [&](char c) { return status.find(c) != std::string::npos; };
  const double xm = (xs + v.nextStationX) / 2 - 0.8 - h / 2;
  const double yFlag = v.bandBaseY + 2.3;
  if (has('L')) plot.Text(xs + 0.2, v.groundY1 + 0.5, 14, h, 0, "", "LIFT  ST.", mode);
  if (has('E')) plot.Text(xm, yFlag, 12, h, 0, "", "Exist", mode);
  if (has('D') && !has('S')) plot.Text(xm, yFlag, 12, h, 0, "", "DDF", PlotMode::Screen);
  if (has('S') && !has('D')) plot.Text(xm, yFlag, 12, h, 0, "", "SDF", PlotMode::Screen);
  if (has('S') && has('D')) plot.Text(xm, yFlag, 12, h, 0, "", "S,D", PlotMode::Screen);
  if (has('P')) plot.Text(xm, yFlag, 12, h, 0, "", "FP", PlotMode::Screen);
}

// Labels the manhole at the line's upper end and, in Block-Attrib mode, adds its block, whose
// success is the result. It shares the level texts with DrawDownstreamManhole, so they must be
// drawn before that method refills them.
bool SheetDrawing::DrawStartManhole(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  Plotter& plot = pass.Plot();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const std::int32_t upLine = pass.Link(lineIndex).mainUpLine;
  const double h = v.textScale;
  const double xs = v.stationX;

  groundLevelText = Fixed2(line.groundUp);
  secondInvertText.clear();
  // With a drop, the arriving line's level comes first and the drawn line's second, the same order
  // as at the lower manhole: 12.50 arriving, then 12.30 leaving. Without an upstream line there is
  // one level.
  if (upLine > 0 && InvertsDiffer(pass.Line(upLine).invertDown, line.invertUp, 0.01)) {
    invertLevelText = Fixed2(pass.Line(upLine).invertDown);
    secondInvertText = Fixed2(line.invertUp);
  } else {
    invertLevelText = Fixed2(line.invertUp);
  }

  if (pass.View().profileType == 1) {
    const double yLevel = v.bandBaseY - (4.0 * pass.View().tableStep + 17) - h;
    if (pass.RowVisible(kGroundLevelRow)) {
      plot.Text(xs - 0.1 - h / 2, yLevel, pass.Row(kGroundLevelRow).colour, h, 90, "",
                "G.E. " + groundLevelText, mode);
    }
    const std::string name = line.fromManhole.TrimmedLeft();
    const double nameColour = pass.Row(kNameRow).colour;
    if (mode == PlotMode::Screen) {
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
  } else if (pass.View().profileType == 2) {
    DrawStartRows(pass);
  }
  if (mode == PlotMode::BlockAttrib) {
    return DrawManholeBlock(pass, xs, UpstreamManholeAttributes(pass, lineIndex));
  }
  return true;
}

}  // namespace duvra::profile::render
