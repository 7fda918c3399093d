#pragma once
// The profile designer's state and its navigation: the shown sheet and its bands, the selection,
// the pan and zoom with their two presets, the edit step; every drawing through one sheet pass to
// the screen's display list. No Qt: the window in qt/ shows the state and the display list.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "model/settings.h"
#include "profile/render/sheet_pass.h"
#include "profile/render/targets/screen_list.h"
#include "session/session.h"

namespace duvra::profile::designer {

// The designer's fields (the sheet pass reads most of them).
struct DesignerState {
  std::int16_t currentSheet = 0;
  std::int32_t sheetExtra = 0;
  std::int32_t band1Low = 0;
  std::int32_t band1High = 0;
  std::int32_t band2Low = 0;
  std::int32_t band2High = 0;
  std::int32_t selHigh = 0;
  std::int32_t selLow = 0;
  std::int16_t selBand = 1;
  float bandBaseY = 0.0f;
  double viewAnchorY = 0.0;
  double panX = 0.0;
  double panY = 60.0;
  float zoom1Scale = 0.0f;
  float zoom1PanY = 0.0f;
  float zoom2Scale = 0.0f;
  double zoom2PanY = 0.0;
  std::int16_t editStep = 1;
  std::int16_t tableStep = -1;
  std::int16_t profileType = 1;
  std::int16_t plotMode = render::plot_mode::kScreen;
  std::int16_t showHydraulics = 0;
  std::int16_t levelMode = 0;
  std::int16_t showSheetRefs = 0;
  std::int16_t trackMode = 0;
  std::int32_t hitPosition = 0;
  std::int16_t shownFirstSheet = 0;
  double planMinX = 0.0;
  double planMinY = 0.0;
  double planMaxX = 0.0;
  double planMaxY = 0.0;
  double keyPlanX = 0.0;
  double keyPlanY = 0.0;
  std::array<double, 3> insertionPoint{};
  bool insertionPointHeld = false;  // a point was picked since the designer opened

  // Key-plan and sheeting settings (records 27 and 28 of the settings file).
  std::int16_t keyPlanScale = 400;
  std::int16_t keyPlanHeight = 16;
  std::int16_t sheetLengthOption = 0;
  bool planDraw = true;
  bool monoSheet = false;
  std::string keyPlanInsertX;  // as typed
  std::string keyPlanInsertY;
  std::string planHeightText = "16";
};

// The media of output passes besides the screen: the profile DXF stream (mode 2) and the
// drawing's paper space (modes 3 to 5), and what a pass runs when a profile block is missing.
struct OutputMedia {
  render::PlotTarget* dxf = nullptr;
  render::PlotTarget* paper = nullptr;
  std::function<void()> prepareBlocks;
};

// The lines of the key help, top to bottom.
const std::vector<std::string>& KeyHelpLines();

class Designer {
 public:
  Designer(session::Session& session, command::Feedback& feedback, model::ProgramFolders folders);

  // Opening: the first time the initialisation (settings records 26 to 28, the lateral order of
  // the branches), then every time the rebuild of the sheeting. Opening an open designer again
  // keeps the edit step, the display switches, the track mode, the zoom presets and the key-plan
  // insertion boxes, unless the stored sheet length has changed meanwhile (then it initialises
  // again). False, with a message shown, when the network cannot be shown (no lines, not
  // solved).
  bool Open();
  // The initialisation again, then the rebuild of the sheeting (a changed sheet length or "Mono
  // sheet"): this resets the edit step and the display switches too.
  bool Reinitialise();
  // Rebuilds the sheeting and shows the first sheet's first band.
  void RebuildSheeting();

  // Navigation.
  void ChooseSheet(int index);  // the sheet list
  void LoadSheetBands();
  void SetZoom(int value);  // the zoom bar, 0..100
  void GoToZoom1();
  void GoToZoom2();
  void SetZoom1Preset();
  void SetZoom2Preset();
  void ZoomToSelection();
  void NextSelection();
  void PreviousSelection();
  void GrowSelection();
  void ShrinkSelection();
  void ClickStep();
  void FindSheet(std::int32_t line);

  // Draws the current sheet in the current plot mode: into the display list on the screen, into
  // `output`'s media in the output modes (the display list then keeps the last screen pass).
  void Redraw();
  OutputMedia output;

  DesignerState state;
  const render::ScreenList& screen() const { return screen_; }
  const std::vector<std::string>& sheetList() const { return sheetList_; }
  int zoomValue() const { return zoomValue_; }
  double scaleHeight() const { return 50.0 * zoomValue_ + 600; }
  double scaleWidth() const { return 50.0 * zoomValue_ + 400; }
  // The vertical extent of the view in sheet units.
  double ViewHeightUnits() const { return scaleHeight() / kPictureUnitsPerSheetUnit; }
  const render::SheetPassResult& lastPass() const { return lastPass_; }
  int passCount() const { return passCount_; }
  std::int32_t sheetCount() const { return session_.engine.sheetCount; }
  // Picture units per sheet unit of the designer's view.
  static constexpr double kPictureUnitsPerSheetUnit = 35.0;
  // Sheet units above a band's base that the opening view keeps in sight: the profile's frame
  // and the manhole names standing on it.
  static constexpr double kOpeningBandHeadroom = 12.0;

 private:
  // Lowers the view, when needed, until the band holding the selection will show from its
  // manhole names down to its table.
  void ShowSelectedBand();
  // The network can be shown; otherwise a message says why not.
  bool CanShow();
  void Initialise();
  // The sheet-length option of settings record 27 as the file holds it now (read into its row).
  std::int16_t StoredSheetLength();
  void ReadDesignerRecords();
  void WriteRecord(int row);
  render::SheetPassInput PassInput() const;
  double PlotXAt(std::int32_t position) const;

  session::Session& session_;
  command::Feedback& feedback_;
  model::ProgramFolders folders_;
  render::ScreenList screen_;
  std::vector<std::string> sheetList_;
  int zoomValue_ = 30;
  render::SheetPassResult lastPass_;
  int passCount_ = 0;
  bool initialised_ = false;
  // The sheet-length option the sheet frame's option buttons show ("700m" at first).
  std::int16_t shownLengthOption_ = 0;
};

}  // namespace duvra::profile::designer
