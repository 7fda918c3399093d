#pragma once
// The sheet pass: one computation of the shown profile sheet (one or two bands), sent primitive by
// primitive to the target of its plot mode. A pass starts from the designer's sheet view and the
// network and nothing else: what it leaves behind is output (stations, the view anchor, the
// texts of the designer's boxes), never input of the next pass.
//
// The parts of a sheet that are drawn by the frame, label, table, block and key-plan routines are
// steps of `SheetSteps`; their defaults draw nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/settings.h"
#include "profile/render/plot_target.h"
#include "profile/render/primitives.h"

namespace duvra::profile::render {

// The sheet as the designer shows it: the designer holds this view and every pass reads it as it
// stands, never a copy.
struct SheetView {
  // Band bounds of the shown sheet (profile positions; 0: the band is absent).
  std::int32_t band1Low = 0;
  std::int32_t band1High = 0;
  std::int32_t band2Low = 0;
  std::int32_t band2High = 0;
  // The selection: positions selLow..selHigh.
  std::int32_t selHigh = 0;
  std::int32_t selLow = 0;

  std::int16_t profileType = 1;
  std::int16_t tableStep = -1;
  bool showSheetRefs = false;
  bool trackMode = false;  // the key plan is being moved
  std::int16_t shownFirstSheet = 0;
  std::int16_t levelMode = 0;
  std::int16_t viewMode = 0;
  std::int16_t showHydraulics = 0;         // 1: the hydraulic information texts
  std::array<double, 3> insertionPoint{};  // where paper-space output places the sheet

  // The plan's extent (drawing units) and the key plan's place.
  double planMinX = 0.0;
  double planMinY = 0.0;
  double planMaxX = 0.0;
  double planMaxY = 0.0;
  double keyPlanX = 0.0;
  double keyPlanY = 0.0;
  // Key-plan and sheeting settings (records 27 and 28 of the settings file).
  std::int16_t keyPlanScale = 400;
  std::int16_t keyPlanHeight = 16;
  std::int16_t sheetLengthOption = 0;
  bool planDraw = true;    // "Plan Draw"
  bool monoSheet = false;  // "Mono sheet"
  // The designer's band base, which a mono sheet keeps for band 1.
  float bandBaseY = 0.0f;
};

// The base a pass gives band 1 or band 2 of a sheet: under the key plan when "Plan Draw" is
// ticked, the designer's own base on a mono sheet (before a tall table raises it).
float BandBaseY(const SheetView& view, int band);

// The network a pass draws. Stations are written into the line results.
struct SheetPassData {
  const model::NetworkTables& network;
  engine::EngineState& engine;
  const model::SettingsTables& settings;
  // Cost of one line (whole number); empty: 0.
  std::function<std::int64_t(std::int32_t line)> lineCost;
  // The plan end points of a line's drawing entity; empty or nullopt: the line record's ends.
  std::function<std::optional<std::array<SheetPoint, 2>>(std::int32_t line)> planLineEnds;
  // Defines the profile blocks the drawing lacks; a block insertion that finds its definition
  // missing runs it and is tried once more. Empty: a missing block ends the pass.
  std::function<void()> prepareBlocks = {};
  bool fromWorkbook = false;    // the network comes from a workbook: no drawing to refer to
  std::int32_t systemType = 0;  // 3: water
};

// What a pass leaves for the designer (and tests).
struct SheetPassResult {
  PlotMode plotMode = PlotMode::Screen;  // the plot mode after the pass
  bool cancelled = false;                // Esc ended the pass
  bool failed = false;                   // an error ended the pass (its message was shown)
  double viewAnchorY = 0.0;
  bool viewAnchorSet = false;  // the selection lay on the sheet
  std::string slopeText;       // per mille, one decimal
  std::string coverText;
  std::string costText = "0";    // cost of the selection
  std::int16_t sliderValue = 0;  // diameter option of the current line
  int keyPlanCalls = 0;
  int keyPlanOutlines = 0;  // "Keyplan" insertions: one per sheet, whatever its bands
  // The bases the bands were drawn on (a tall table raises band 1's); 0: the band was not drawn.
  double band1BaseY = 0.0;
  double band2BaseY = 0.0;
};

// A pass's values at the position it draws: the band, the drawn line's stations and levels, the
// text scale. The pass sets them; the steps read them through `SheetPass::Values()`.
struct PassValues {
  std::int16_t labelColour = 0;
  float textScale = 0.4f;
  std::int32_t bandHigh = 0;
  std::int32_t bandLow = 0;
  float bandBaseY = 0.0f;
  float maxRowLocate = 0.0f;
  std::int16_t bandDirection = 1;
  float bandStartX = 8.4f;
  float stationX = 0.0f;
  float nextStationX = 0.0f;
  std::int32_t tableOffset = 0;
  std::int16_t sheetRefCount = 0;
  double levelDatum = 0.0;
  std::int32_t drawnPosition = 0;
  std::int32_t drawnLine = 0;
  double groundY1 = 0.0;
  double groundY2 = 0.0;
  double invertY1 = 0.0;
  double invertY2 = 0.0;
  double crownY1 = 0.0;
  double crownY2 = 0.0;
  double continuationInvertY = 0.0;
  double pipeAngle = 0.0;
  std::string diameterPrefix;
  std::string slopeSuffix;
  double runTopGround = 0.0;
  double runLowInvert = 0.0;
  // Band sums per diameter row (1..20): pipe length (whole metres) and manholes.
  std::array<float, model::NetworkTables::kDiameterRows> sheetPipeLength{};
  std::array<float, model::NetworkTables::kDiameterRows> sheetManholeCount{};
};

class SheetPass;

// The routines of other parts of the sheet, called by the pass in their places. A step that
// returns `StepEnd::EndPass` ends the pass (Esc after a block).
enum class StepEnd { Continue, EndPass };
class SheetSteps {
 public:
  virtual ~SheetSteps() = default;
  // The divide line at station x.
  virtual void DivideLine(SheetPass&, float /*x*/) {}
  virtual void TableFrame(SheetPass&) {}
  virtual void StartManhole(SheetPass&) {}
  // The level scale of a run that starts with `line`.
  virtual void LevelScale(SheetPass&, std::int32_t /*line*/, bool /*shifted*/,
                          std::int16_t /*levelMode*/) {}
  // A line of the network (`outside` false) or of the outside table joining the drawn line.
  virtual void JoinLabel(SheetPass&, std::int32_t /*joining*/, bool /*outside*/,
                         double /*stationX*/, double /*invertY*/, double /*side*/) {}
  virtual void KeyPlan(SheetPass&) {}
  virtual void SheetFrame(SheetPass&) {}
  // Labels, table rows, blocks and hydraulic texts of the drawn line.
  virtual StepEnd LineLabels(SheetPass&) { return StepEnd::Continue; }
};

class SheetPass {
 public:
  // A pass of `view` in plot mode `mode`. The view is read as it stands while the pass runs.
  SheetPass(const SheetView& view, PlotMode mode, SheetPassData data, Plotter& plotter,
            command::Feedback& feedback, SheetSteps* steps = nullptr);

  // Runs the pass over the view's bands.
  SheetPassResult Run();

  const SheetView& View() const { return view_; }
  const SheetPassData& Data() const { return data_; }
  Plotter& Plot() { return plotter_; }
  command::Feedback& Feedback() { return feedback_; }
  PlotMode CurrentPlotMode() const { return plotMode_; }
  const PassValues& Values() const { return values_; }
  // Puts the pass at a position as a pass would have set it, for a step run by itself.
  void Place(const PassValues& values) { values_ = values; }
  // The gap of 50 m that follows a branch's last line: the next position starts 5 further on.
  void SkipBranchGap() { values_.bandStartX = static_cast<float>(Along(values_.bandStartX, 5)); }

  // Table access, checked: an index outside the tables gives an empty record.
  const model::SewerLine& Line(std::int32_t line) const;
  const model::SewerLine& OutsideLine(std::int32_t line) const;
  const engine::LineLink& Link(std::int32_t index) const;
  const engine::BranchRow& Branch(std::int32_t branch) const;
  const model::StyleRow& Row(int row) const;
  bool RowVisible(int row) const;
  // A table row's cell layout read from its texts: the table format does not change while a pass
  // runs, so each row's texts are read once per pass.
  struct CellLayout {
    bool fromMiddle = false;  // the horizontal space holds an "M": it counts from the line's middle
    double hSpace = 0.0;      // the number after the "M", or the whole text's
    double rowLocate = 0.0;
    double textHeight = 0.0;
    std::string style;      // trimmed
    std::string styleText;  // as written
    // The row's heading on a band's first line: the name without trailing blanks, and how far it
    // stands above the headings before it on the same row line.
    std::string headingName;
    double headingLift = 0.0;
  };
  const CellLayout& RowCellLayout(int row);
  std::int32_t ProfileLine(std::int32_t position) const;
  bool IsFirstOfBranch(std::int32_t line) const;
  bool IsLastOfBranch(std::int32_t line) const;
  // x moved by `d` in the band's drawing direction.
  double Along(double x, double d) const { return values_.bandDirection == 2 ? x - d : x + d; }

  // Profile breaks (the new datum comes back through the references).
  enum class Break { Up, Down };
  void DrawBreak(Break kind, std::int32_t line, double stationX, double& levelDatum,
                 double& groundY, double previousInvertY, double& invertY);

 private:
  enum class BandEnd { Done, EndPass };
  BandEnd DrawBand();
  BandEnd SetUpBand();
  void SumBand(double boxColour);
  void DrawKeyPlanFrame();
  void SetTextScale();
  // The sheet number and package above band 2 when sheet references are shown.
  void DrawSheetNumber();
  void SetStation(std::int32_t line);
  double KeyPlanScale() const;
  // One position; returns false when the band ends at this position.
  bool DrawPosition(std::int32_t& k, BandEnd& end);
  void StartPosition(std::int32_t k);
  void FindRunOffset(std::int32_t k);
  // An out-of-range line is marked and passed over: false when it ends the band.
  bool PassOverOutOfRange(std::int32_t& k);
  void DrawBreaks();
  void SetLineGeometry();
  void LabelJoins(std::int32_t k);
  void DrawSheetReference(std::int32_t line);
  void DrawPipeProfile(std::int32_t line);

  const SheetView& view_;
  SheetPassData data_;
  Plotter& plotter_;
  command::Feedback& feedback_;
  SheetSteps defaultSteps_;
  SheetSteps* steps_;
  PlotMode plotMode_;
  PassValues values_;
  SheetPassResult result_;
  // By row, the last slot for a row outside the table; empty until the row is first asked for.
  std::vector<std::optional<CellLayout>> cellLayouts_;
  // The lift of the heading of table row `row`, whose row locate is `rowLocate`.
  double CellHeadingLift(int row, double rowLocate);
};

// Where a sheet reference stands beside its plan line from P to Q: the text's angle (degrees) and
// point, 6 drawing units beside the line's middle.
struct SheetReferencePlace {
  double textAngle = 0.0;
  SheetPoint textPoint;
};
SheetReferencePlace PlaceSheetReference(SheetPoint p, SheetPoint q);
// The text angle alone, from the plan line's direction in degrees (-90..270).
double SheetReferenceTextAngle(double degrees);

}  // namespace duvra::profile::render
