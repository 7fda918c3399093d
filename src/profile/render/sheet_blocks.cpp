/*
 * Builds the attribute lists for block inserts of Block-Attrib output and hands the filled blocks
 * to the pass's plotter. The values come from the line and link records, the engine's results and
 * the running PassValues, so the band sums and the drawn line's stations and levels must be set
 * before these functions run. The list builders change nothing in the pass; the drawing functions
 * place their blocks from the band's base and the table depth. An Esc ends the pass at a manhole
 * block but not at the pipe block.
 */
#include "profile/render/sheet_blocks.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_format.h"

namespace duvra::profile::render {

// Reads the sums that SheetPass::SumBand left for the current band. `n` counts the diameters in
// use, not the table rows: with rows 2, 5 and 7 in use, row 7 becomes DIA3. A seventh diameter in
// use ends the loop and does not appear.
std::vector<std::pair<std::string, std::string>> SheetFrameQuantities(const SheetPass& pass) {
  static const char* const kGroups[3] = {"DIA", "MH", "LEN"};
  std::map<std::string, std::string> texts;
  const model::NetworkTables& network = pass.Data().network;
  int n = 0;
  for (int i = 1; i <= network.diameterCount && i < model::NetworkTables::kDiameterRows; ++i) {
    const auto row = static_cast<std::size_t>(i);
    if (!(pass.Values().sheetManholeCount[row] > 0)) continue;
    ++n;
    if (n > 6) break;
    const std::string values[3] = {support::NumberText(network.diameterTable[row].diameter),
                                   support::NumberText(pass.Values().sheetManholeCount[row]),
                                   support::NumberText(pass.Values().sheetPipeLength[row])};
    for (int g = 0; g < 3; ++g) {
      // The fourth to sixth diameters fall back on tags 1 to 3, which are filled by then, so the
      // append finds a text to extend. For n = 5 the tag is DIA2 and "200" becomes "200 |400".
      const std::string tag = kGroups[g] + std::to_string(n <= 3 ? n : n - 3);
      if (n <= 3) {
        texts[tag] = values[g];
      } else {
        texts[tag] += " |" + values[g];
      }
    }
  }
  // The map sorts its tags by name, which would put LEN before MH; this walk restores the order of
  // kGroups and passes over tags that no diameter reached.
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* group : kGroups) {
    for (int i = 1; i <= 3; ++i) {
      const std::string tag = group + std::to_string(i);
      if (auto it = texts.find(tag); it != texts.end()) out.emplace_back(tag, it->second);
    }
  }
  return out;
}

// Runs after the band is drawn, when the quantities are complete. The sheet number is that of the
// band's first position: shownFirstSheet 12 and a span index of 1 give "DWG#13".
void SheetDrawing::SheetFrame(SheetPass& pass) {
  if (pass.CurrentPlotMode() != PlotMode::BlockAttrib) return;
  const PassValues& v = pass.Values();
  const double sheet =
      pass.View().shownFirstSheet +
      static_cast<double>(Result(pass, pass.ProfileLine(v.bandHigh)).sheetSpanIndex);
  BlockPrimitive kadr{.mode = pass.CurrentPlotMode(),
                      .name = "kadr",
                      .at = {0, SheetFrameLineY(pass.View(), v.bandBaseY)},
                      .attributes = {}};
  kadr.attributes.emplace_back("DWG", "DWG#" + support::NumberText(sheet));
  for (auto& quantity : SheetFrameQuantities(pass)) kadr.attributes.push_back(std::move(quantity));
  pass.Plot().Block(kadr);
}

// The texts follow two number styles: FormatFixed keeps a set number of decimals, while NumberText
// is given a value already rounded. A slope of 0.0123 is shown as 12.3 per mille. P2 is rounded
// with halves to even, so 2.5 gives 2.
Attributes PipeBlockAttributes(const SheetPass& pass, std::int32_t lineIndex) {
  const model::SewerLine& line = pass.Line(lineIndex);
  const engine::LineResult& r = Result(pass, lineIndex);
  using support::FormatFixed;
  const double perMille = PerMille(line.slope);
  return {
      {"LINE#", support::Str(lineIndex)},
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

namespace {

// One end of a line as its manhole block shows it: the name and mark, the line's levels there, the
// invert of the other line when the two differ (a drop), the chainage.
struct ManholeEnd {
  std::string name;
  std::string type;
  float ground = 0.0f;
  float invert = 0.0f;
  // Left empty when there is no drop; ManholeAttributes then writes none of INV.EL1, DEPTH1 and
  // COVER1, so the three appear together or not at all.
  std::optional<float> dropInvert;
  std::string km;
  // Line records hold millimetres; the callers divide by 1000 so that the cover can be taken from
  // levels in metres.
  double diameter = 0.0;  // metres
};

// The block's attributes in the order written; `beforeCover` stand between the depths and the
// covers.
Attributes ManholeAttributes(const ManholeEnd& end, Attributes beforeCover) {
  Attributes a;
  a.emplace_back("MHNAME", end.name);
  a.emplace_back("TYPE", end.type);
  a.emplace_back("GR.EL", Fixed2(end.ground));
  a.emplace_back("INV.EL", Fixed2(end.invert));
  if (end.dropInvert) a.emplace_back("INV.EL1", Fixed2(*end.dropInvert));
  a.emplace_back("KM", end.km);
  a.emplace_back("DEPTH", Fixed2(Hundredths(end.ground - end.invert)));
  if (end.dropInvert) a.emplace_back("DEPTH1", Fixed2(Hundredths(end.ground - *end.dropInvert)));
  for (auto& attribute : beforeCover) a.push_back(std::move(attribute));
  // Cover is the ground level less the invert and the pipe's diameter: ground 102.50, invert
  // 100.00 and a 300 mm pipe give 2.20.
  a.emplace_back("COVER", Fixed2(end.ground - end.invert - end.diameter));
  if (end.dropInvert) {
    a.emplace_back("COVER1", Fixed2(Hundredths(end.ground - *end.dropInvert - end.diameter)));
  }
  return a;
}

}  // namespace

// The manhole is described from the drawn line's lower end, but its mark and chainage belong to
// the line that leads on. Without such a line `out` is the pass's empty record. The last line of a
// branch gets chainage 0+000 and does not look at the next line's distance.
Attributes DownstreamManholeAttributes(const SheetPass& pass, std::int32_t lineIndex) {
  const model::SewerLine& line = pass.Line(lineIndex);
  const std::int32_t downLine = pass.Link(lineIndex).downLine;
  const model::SewerLine& out = pass.Line(downLine);
  ManholeEnd end{
      .name = line.toManhole.Trimmed(),
      .type = out.reverseMark.Trimmed(),
      .ground = line.groundDown,
      .invert = line.invertDown,
      .dropInvert = {},
      .km = pass.IsLastOfBranch(lineIndex)
                ? std::string("0+000")
                : support::TrimText(support::ChainageText(Result(pass, downLine).distToBranchEnd)),
      .diameter = line.diameter / 1000.0};
  // The index test comes first because the empty record's invert would otherwise be compared as a
  // real level and could show a drop where no line follows.
  if (downLine > 0 && InvertsDiffer(out.invertUp, line.invertDown, 0.01))
    end.dropInvert = out.invertUp;
  return ManholeAttributes(end, {{"GR", GroundSlopeText(line)}});
}

// Mirror of the downstream case: the mark and chainage are the drawn line's own, and the second
// invert is the lower end of the main line arriving from upstream. The two coordinates take the
// place of the ground slope.
Attributes UpstreamManholeAttributes(const SheetPass& pass, std::int32_t lineIndex) {
  const model::SewerLine& line = pass.Line(lineIndex);
  const std::int32_t upLine = pass.Link(lineIndex).mainUpLine;
  const model::SewerLine& up = pass.Line(upLine);
  // The mark as stored; an unset mark is no character.
  const std::string mark = line.reverseMark.Text();
  ManholeEnd end{.name = line.fromManhole.Trimmed(),
                 .type = mark.find('\0') != std::string::npos ? std::string() : mark,
                 .ground = line.groundUp,
                 .invert = line.invertUp,
                 .dropInvert = {},
                 .km = support::ChainageText(Result(pass, lineIndex).distToBranchEnd),
                 .diameter = line.diameter / 1000.0};
  if (upLine > 0 && InvertsDiffer(up.invertDown, line.invertUp, 0.01))
    end.dropInvert = up.invertDown;
  return ManholeAttributes(end, {{"CORDINATE", support::FormatFixed(line.x1, 1)},
                                 {"CORDINATE1", support::FormatFixed(line.y1, 1)}});
}

void SheetDrawing::DrawPipeBlock(SheetPass& pass) {
  const PassValues& v = pass.Values();
  const PlotMode mode = pass.CurrentPlotMode();
  const std::int32_t lineIndex = v.drawnLine;
  const model::SewerLine& line = pass.Line(lineIndex);
  const double xm = (v.stationX + v.nextStationX) / 2.0;
  BlockPrimitive block{.mode = mode,
                       .name = "text2",
                       .at = {xm, v.bandBaseY - TableDepth(pass)},
                       .attributes = PipeBlockAttributes(pass, lineIndex)};
  pass.Plot().Block(block);
  // Esc here only empties the progress bar; the pass goes on.
  if (pass.Feedback().CancelKeyPressed()) pass.Feedback().SetProgress(0);
  // Lines of 15 m or less get the bare number, without the unit. The member keeps this suffix
  // after the call, so whatever reads slopeText next finds the suffix and not the slope.
  slopeText = line.length > 15 ? " o/oo" : "";
  // Everything but "N" counts as shown here, a blank included, whereas SheetPass::RowVisible asks
  // for exactly "Y".
  if (pass.Row(kSlopeRow).visible.Text() != "N") return;
  const double ts = v.textScale;
  const double colour = pass.Row(kSlopeRow).colour;
  // The drawing takes the turn as pipeRotation x 3.14 / 180 radians.
  const double rotation = pipeRotation * 3.14 / 3.14159265358979;
  const double x = xm - 0.4 - ts / 2;
  const double perMille = PerMille(line.slope);
  // Half the length times the slope is the pipe's fall at its middle, so the text follows the
  // invert down: 40 m at 0.01 lowers it by 0.2. The further 0.3 and the text height keep it clear
  // below the pipe.
  pass.Plot().PaperText(
      TextPrimitive{.mode = mode,
                    .at = {x, v.invertY1 - 0.3 - (line.length / 2.0) * line.slope - ts},
                    .colour = ColourIndex(colour),
                    .height = ts,
                    .rotation = rotation,
                    .style = {},
                    .text = support::NumberText(perMille) + slopeText});
  // The diameter stands above the crown, with the fall taken 4 m short of the middle. "%%C" is
  // AutoCAD's code for the diameter sign.
  pass.Plot().PaperText(
      TextPrimitive{.mode = mode,
                    .at = {x, v.crownY1 + 0.2 - (line.length / 2.0 - 4) * line.slope},
                    .colour = ColourIndex(colour),
                    .height = ts,
                    .rotation = rotation,
                    .style = {},
                    .text = "%%C" + support::NumberText(line.diameter)});
}

// Hands on InsertFilled's result, which the caller must heed: LineLabels ends the pass on false.
bool DrawManholeBlock(SheetPass& pass, double x, Attributes attributes) {
  return InsertFilled(pass, BlockPrimitive{.mode = pass.CurrentPlotMode(),
                                           .name = "TEXT1",
                                           .at = {x, pass.Values().bandBaseY - TableDepth(pass)},
                                           .attributes = std::move(attributes)});
}

}  // namespace duvra::profile::render
