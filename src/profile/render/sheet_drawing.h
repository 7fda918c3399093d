#pragma once
// The parts of a profile sheet around the pipe profile: the divide lines, the table frame and its
// reference-level blocks, the sheet frame block with the band's quantities, the manhole labels and
// flags, the labels of joining lines, the key plan, the hydraulic texts, and the table rows that
// the cell routine writes value by value.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "profile/render/key_plan.h"
#include "profile/render/manhole_labels.h"
#include "profile/render/sheet_blocks.h"
#include "profile/render/sheet_pass.h"
#include "profile/render/table_rows.h"

namespace duvra::acad {
struct DrawingSession;
}

namespace duvra::profile::render {

// The steps of a sheet, one subject to a file: table_rows.cpp, manhole_labels.cpp, join_labels.cpp,
// sheet_blocks.cpp, key_plan.cpp and hydraulic_texts.cpp.
class SheetDrawing : public SheetSteps {
 public:
  void DivideLine(SheetPass& pass, float x) override;
  void TableFrame(SheetPass& pass) override;
  void StartManhole(SheetPass& pass) override;
  // The start routine; false when Esc ended the pass after its table block.
  bool DrawStartManhole(SheetPass& pass);
  void SheetFrame(SheetPass& pass) override;
  void KeyPlan(SheetPass& pass) override;
  void LevelScale(SheetPass& pass, std::int32_t line, bool shifted,
                  std::int16_t levelMode) override;
  void JoinLabel(SheetPass& pass, std::int32_t joining, bool outside, double stationX,
                 double invertY, double side) override;
  StepEnd LineLabels(SheetPass& pass) override;

  // The cell routine: one value of the table rows, with its row line, divide lines and title.
  void DrawCell(SheetPass& pass, const CellRequest& cell);

  // The PACKAGE item 1 of a line of the outside table (an imported line entering or leaving the
  // band); empty or nullopt: the label is left out.
  std::function<std::optional<std::string>(std::int32_t)> importedPackage;
  // The PACKAGE item 1 of a line of the network (its drawing line); empty or nullopt: the
  // package reference of an outside line's label is left out.
  std::function<std::optional<std::string>(std::int32_t)> linePackage;
  // Both package hooks from the drawing: item 1 of the PACKAGE record of the line's drawing line
  // (a network line's entry of the line-entity table, or an outside line's entry behind the
  // network's lines); nothing for an empty entry or a line without the record. Both must outlive
  // the hooks.
  void UsePackagesOf(const acad::DrawingSession& drawing, const model::NetworkTables& network);
  // q/Qfull of a line at a flow, and a line's self-cleansing slope; empty or nullopt: the depth
  // ratio and self-cleansing texts are left out.
  std::function<std::optional<double>(double, std::int32_t)> flowRatio;
  std::function<std::optional<double>(std::int32_t)> selfCleansingSlope;
  // The depth ratio shown last by the hydraulic texts.
  double flowDepthRatio = 0.0;

  // The profile picture's height in sheet units: screen manhole names are drawn at
  // textScale / 900 of it.
  double screenViewHeight = 900.0;

  // Left and right end of the table lines in force.
  double tableLeftX = 0.0;
  double tableRightX = 0.0;
  double divideTopY = 0.0;
  // The texts of the last labelled manhole, read by the table rows.
  std::string manholeNameText;
  std::string groundLevelText;
  std::string invertLevelText;
  std::string secondInvertText;
  std::string slopeText;
  std::string diameterText;
  // Text rotation along the drawn pipe (degrees).
  double pipeRotation = 0.0;

 private:
  // Band start and end marks; false when Esc ended the pass after a block.
  bool DrawBandStart(SheetPass& pass);
  enum class LineEnd { Band, Imported, None };
  bool DrawBandEnd(SheetPass& pass, LineEnd& end);
  // The line that the drawn line's downstream manhole leads into, at the end of a band or branch;
  // false when Esc ended the pass after its block.
  bool DrawNextLine(SheetPass& pass, std::int32_t down);
  // The continuation into line `imported` of the outside table (another package).
  void DrawImportedContinuation(SheetPass& pass, std::int32_t imported);
  // Stubs and labels of a line that enters the drawn line's start from elsewhere.
  void DrawIncoming(SheetPass& pass, const model::SewerLine& in, double& stubInvertY,
                    double& stubCrownY);
  void DrawDownstreamManhole(SheetPass& pass, bool importedJoin);
  // Profile type 1: the slope and diameter along the pipe, the manhole's name and levels on the
  // profile, and the status flags.
  void DrawProfileLabels(SheetPass& pass);
  void DrawStatusFlags(SheetPass& pass);
  void DrawLineRows(SheetPass& pass);
  // The pipe's table block "text2" with its slope and diameter texts (Block-Attrib).
  void DrawPipeBlock(SheetPass& pass);
  void DrawHydraulics(SheetPass& pass);
  void DrawJoin(SheetPass& pass, std::int32_t joining, double lg2, double hf1, double hf3);
  void DrawOutsideJoin(SheetPass& pass, std::int32_t joining, double lg2, double hf1, double hf3);
  bool endPass_ = false;
  void DrawStartRows(SheetPass& pass);
};

}  // namespace duvra::profile::render
