#pragma once
// The parts of a profile sheet around the pipe profile: the divide lines, the table frame and its
// reference-level blocks, the sheet frame block with the band's quantities, the manhole labels and
// flags, and the table rows that the cell routine writes value by value.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "profile/render/sheet_pass.h"

namespace duvra::acad {
struct DrawingSession;
}

namespace duvra::profile::render {

// One value of the table under a band: the station it belongs to, the caller's extra shift, the
// table-format row and the text.
struct CellRequest {
  double x = 0.0;
  double offset = 0.0;
  int row = 0;
  std::string text;
};

// The manhole drop tests: two inverts (single precision) that differ by more than `limit`. The
// difference is taken to 0.0001 first, so that levels given to the centimetre that differ by
// exactly the limit do not count.
bool InvertsDiffer(float a, float b, double limit);

// The slope per mille with at most one decimal: 0.00349 -> "3.5", 0.004 -> "4", 0.0007 -> ".7".
std::string SlopePerMilleText(float slope);

// Table rows may share one row line (the default format puts "DIST" and "KM" on one): their
// headings stand one above the other in row order, each `step` above the one before. How far the
// heading of table row `row` (1..16) is lifted: `step` for every row before it that `shown`
// accepts and whose Row Locate reads the same.
double HeadingLift(const std::array<model::StyleRow, model::kStyleRowCount>& rows, int row,
                   double step, bool (*shown)(const model::StyleRow&));

// The sheet-frame attributes of a band's diameter sums: (tag, value) for DIA1..3, MH1..3 and
// LEN1..3 that a diameter reaches (the fourth to sixth diameters are appended with " |").
std::vector<std::pair<std::string, std::string>> SheetFrameQuantities(const SheetPass& pass);

// The attributes of the pipe table block "text2" and of the manhole table blocks "TEXT1" (the
// downstream manhole of the drawn line, or its upstream manhole) in the order written.
using Attributes = std::vector<std::pair<std::string, std::string>>;
Attributes PipeBlockAttributes(const SheetPass& pass, std::int32_t line);
Attributes DownstreamManholeAttributes(const SheetPass& pass, std::int32_t line);
Attributes UpstreamManholeAttributes(const SheetPass& pass, std::int32_t line);

// Direction in degrees from p to q, quadrant by quadrant, with 3.14 for pi: 45 degrees up and
// right gives 45.0228, straight down 180.
double CalcAng(SheetPoint p, SheetPoint q);

// One window of a band's key plan, in sheet units (paper-space origin at the sheet's insertion
// point); the plan window and twist in drawing units and degrees.
struct KeyPlanWindow {
  std::int32_t lastLine = 0;
  double firstStation = 0.0;
  double endStation = 0.0;
  SheetPoint labelAt;
  std::string label;
  SheetPoint northAt;
  double northRotation = 0.0;  // degrees
  bool hasViewport = false;
  ViewportPrimitive viewport;
};
// The windows of the band from position `high` down to `low`: a window per stretch of a branch
// whose plan, turned by the stretch's direction, is at most planHeight x 10 + 15 high.
std::vector<KeyPlanWindow> KeyPlanWindows(const SheetPass& pass, std::int32_t high,
                                          std::int32_t low, double bandBaseY, double planHeight);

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
  // Stubs and labels of a line that enters the drawn line's start from elsewhere.
  void DrawIncoming(SheetPass& pass, const model::SewerLine& in, double& stubInvertY,
                    double& stubCrownY);
  void DrawDownstreamManhole(SheetPass& pass, bool importedJoin);
  void DrawLineRows(SheetPass& pass);
  // Block-Attrib tables; false when Esc ended the pass.
  void DrawPipeBlock(SheetPass& pass);
  bool DrawDownstreamBlock(SheetPass& pass);
  bool DrawUpstreamBlock(SheetPass& pass);
  void DrawHydraulics(SheetPass& pass);
  void DrawJoin(SheetPass& pass, std::int32_t joining, double lg2, double hf1, double hf3);
  void DrawOutsideJoin(SheetPass& pass, std::int32_t joining, double lg2, double hf1, double hf3);
  bool endPass_ = false;
  void DrawStartRows(SheetPass& pass);
};

}  // namespace duvra::profile::render
