/*
 * Holds the steps of a sheet that tie the others together, and the helpers that the sheet's
 * subjects share. LineLabels runs the drawing of one line in a fixed order and turns an Esc from a
 * block insert into the end of the pass. Line results are looked up through one bounds-checked
 * accessor, and the package names come from hooks bound to the drawing.
 */
#include "profile/render/sheet_drawing.h"

#include "acad/drawing_session.h"
#include "profile/render/sheet_format.h"
#include "site/package_record.h"

namespace duvra::profile::render {
namespace {
const engine::LineResult kNoResult{};
}  // namespace

// Lines count from 1, so index 0 is refused along with indexes past the table. The reference is to
// the table's own record or to one shared empty record, so callers need no test of their own.
const engine::LineResult& Result(const SheetPass& pass, std::int32_t line) {
  const auto& results = pass.Data().engine.results;
  if (line < 1 || static_cast<std::size_t>(line) >= results.size()) return kNoResult;
  return results[static_cast<std::size_t>(line)];
}

// Positive when the ground falls downstream: 102.0 to 101.5 over 50 m gives 10.0.
std::string GroundSlopeText(const model::SewerLine& line) {
  if (line.length == 0) return {};
  return support::FormatFixed((line.groundUp - line.groundDown) / line.length * 1000.0, 1);
}

std::string SheetNumber(const SheetPass& pass, std::int32_t line) {
  return support::NumberText(pass.View().shownFirstSheet +
                             static_cast<double>(Result(pass, line).sheetSpanIndex));
}

bool InsertFilled(SheetPass& pass, BlockPrimitive block) {
  if (pass.Feedback().CancelKeyPressed()) {
    block.attributes.clear();
    pass.Plot().Block(block);
    pass.Feedback().SetProgress(0);
    return false;
  }
  pass.Plot().Block(block);
  return true;
}

// StartManhole has no return value, so it leaves its Esc in endPass_, which is tested both before
// and after the band start. DrawBandEnd must run before the downstream manhole because it finds
// out whether an imported line follows.
StepEnd SheetDrawing::LineLabels(SheetPass& pass) {
  if (endPass_) return StepEnd::EndPass;
  if (!DrawBandStart(pass) || endPass_) return StepEnd::EndPass;
  LineEnd end = LineEnd::None;
  if (!DrawBandEnd(pass, end)) return StepEnd::EndPass;
  DrawDownstreamManhole(pass, end == LineEnd::Imported);
  if (pass.CurrentPlotMode() == PlotMode::BlockAttrib) {
    DrawPipeBlock(pass);
    const PassValues& v = pass.Values();
    if (!DrawManholeBlock(pass, v.nextStationX, DownstreamManholeAttributes(pass, v.drawnLine))) {
      return StepEnd::EndPass;
    }
  }
  DrawHydraulics(pass);
  return StepEnd::Continue;
}

void SheetDrawing::DivideLine(SheetPass& pass, float x) {
  const PassValues& v = pass.Values();
  const std::int16_t type = pass.View().profileType;
  // Set ahead of the early return, so divideTopY is current even when no divide line is drawn.
  divideTopY = type == 1 ? v.bandBaseY + 4.0 : v.bandBaseY + 2.0;
  const double d = pass.Row(kGroundLineRow).divideLength;
  if (!pass.RowVisible(kAxLineRow) || (type != 1 && type != 2)) return;
  // With tableStep 2 and base 60, type 2 runs from 62 down 24 to 38, the table's lower edge; type
  // 1 runs from 64 down 29 to 35. divideLength lengthens both ends.
  const double depth = (type == 2 ? 16 : 21) + 4.0 * pass.View().tableStep;
  const model::StyleRow& row = pass.Row(kAxLineRow);
  pass.Plot().Line(x, divideTopY + d, x, divideTopY - depth - d, pass.CurrentPlotMode(), row.colour,
                   pass.RowCellLayout(kAxLineRow).style);
}

void SheetDrawing::StartManhole(SheetPass& pass) {
  if (!DrawStartManhole(pass)) endPass_ = true;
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

}  // namespace duvra::profile::render
