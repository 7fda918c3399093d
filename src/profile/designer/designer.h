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

// The designer's state: the sheet view that every pass reads, and the designer's own fields (the
// shown sheet, the pan and zoom presets, the edit step, the key-plan boxes as typed).
struct DesignerState : render::SheetView {
  std::int16_t currentSheet = 0;
  std::int32_t sheetExtra = 0;
  std::int16_t selBand = 1;
  double viewAnchorY = 0.0;
  double panX = 0.0;
  double panY = 60.0;
  float zoom1Scale = 0.0f;
  float zoom1PanY = 0.0f;
  float zoom2Scale = 0.0f;
  double zoom2PanY = 0.0;
  std::int16_t editStep = 1;
  std::int32_t hitPosition = 0;
  bool insertionPointHeld = false;  // a point was picked since the designer opened
  // The key-plan boxes (records 27 and 28 of the settings file) as typed.
  std::string keyPlanInsertX;
  std::string keyPlanInsertY;
  std::string planHeightText = "16";
};

// The media of an output pass: the profile DXF stream (plot mode 2) or the drawing's paper space
// (modes 3 to 5), and what the pass runs when a profile block is missing.
struct OutputMedia {
  render::PlotTarget* dxf = nullptr;
  render::PlotTarget* paper = nullptr;
  std::function<void()> prepareBlocks = {};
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

  // Draws the current sheet into the display list on the screen.
  void Redraw();
  // A layout pass: the stations of the current sheet, nothing drawn (the display list is
  // emptied).
  void LayOut();
  // An output pass of the current sheet in `mode` (DXF file or a paper-space mode) into `media`;
  // the display list keeps the last screen pass. Its outcome is `LastPass()`.
  void DrawOutput(render::PlotMode mode, const OutputMedia& media);
  // The plot mode of the pass in progress; the screen between passes.
  render::PlotMode CurrentPlotMode() const { return plotMode_; }

  DesignerState state;
  const render::ScreenList& Screen() const { return screen_; }
  const std::vector<std::string>& SheetList() const { return sheetList_; }
  int ZoomValue() const { return zoomValue_; }
  double ScaleHeight() const { return 50.0 * zoomValue_ + 600; }
  double ScaleWidth() const { return 50.0 * zoomValue_ + 400; }
  // The vertical extent of the view in sheet units.
  double ViewHeightUnits() const { return ScaleHeight() / kPictureUnitsPerSheetUnit; }
  const render::SheetPassResult& LastPass() const { return lastPass_; }
  // What the passes tell the user, and the Esc poll.
  command::Feedback& UserFeedback() { return feedback_; }
  // While held, the passes leave the progress bar alone (SheetProgress holds it).
  void HoldProgressBar(bool held) { progressHeld_ = held; }
  int PassCount() const { return passCount_; }
  std::int32_t SheetCount() const { return session_.engine.sheetCount; }
  // The session the designer works on: its drawing, network and settings.
  const session::Session& WorkingSession() const { return session_; }
  // Picture units per sheet unit of the designer's view.
  static constexpr double kPictureUnitsPerSheetUnit = 35.0;
  // Sheet units above a band's base that the opening view keeps in sight: the profile's frame
  // and the manhole names standing on it.
  static constexpr double kOpeningBandHeadroom = 12.0;

 private:
  // Lowers the view, when needed, until the band holding the selection will show from its
  // manhole names down to its table.
  void ShowSelectedBand();
  // Selects the first line of the sheet: band 1's upstream line, or band 2's on a sheet without
  // band 1, with that band's base (`band2Base` at table step 0 for band 2).
  void SelectFirstLine(double band2Base);
  // The network can be shown; otherwise a message says why not.
  bool CanShow();
  void Initialise();
  // The sheet-length option of settings record 27 as the file holds it now (read into its row).
  std::int16_t StoredSheetLength();
  void ReadDesignerRecords();
  void WriteRecord(int row);
  void RunPass(render::PlotMode mode, const OutputMedia& media);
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
  bool progressHeld_ = false;
  render::PlotMode plotMode_ = render::PlotMode::Screen;
  // The sheet-length option the sheet frame's option buttons show ("700m" at first).
  std::int16_t shownLengthOption_ = 0;
};

}  // namespace duvra::profile::designer
