#pragma once
// The command panel's logic: what it does at creation, the step highlighter and the guide's
// Next/Previous, the option lists and boxes, and the dispatch of the buttons through the command
// table (panel/command_table.h) with the enable rules. It works on the session and the ui service
// and drives the form through PanelView, so tests can run it headless or behind the Qt panel.

#include "panel/command_table.h"
#include "panel/controls.h"
#include "panel/panel_view.h"
#include "panel/report_header.h"
#include "session/session.h"
#include "ui/service.h"
#include "ui/service_feedback.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace duvra::panel {

class PanelController {
 public:
  PanelController(session::Session& session, ui::Service& ui, PanelView& view);

  // Once, when the host creates the panel: lists, banner, settings path. Touches no drawing.
  void Initialize();

  session::Session& Session() { return session_; }
  // Answers whether the drawing window is open; without it the drawing commands refuse to run
  // on drawings the user cannot see. Unset: the window counts as open.
  void SetDrawingWindowOpen(std::function<bool()> open) { drawingWindowOpen_ = std::move(open); }
  ui::Service& Ui() { return ui_; }

  // --- Step highlighter and guide browsing ------------------------------------------------
  // Highlights the control of `step` (step > 0) and raises reshape; step 3 also enables Start.
  void HighlightStep(int step);
  // Shows highlight frame `shapeno` alone (none outside 0..20) and raises reshape.
  void ShowHighlightFrame(int shapeno);
  // The guide's Next and Previous: within 0..lastStep, one step at a time.
  void NextStep();
  void PreviousStep();

  // --- Commands -----------------------------------------------------------------------------
  // True when the command behind `control` exists in this program. The others stay disabled
  // even when another command's row lists them among the controls it enables, and Run() refuses
  // them.
  bool IsWired(Control control) const;
  // A click on the control's button, or a guide button (which runs the command even when the
  // panel's button is disabled).
  void Run(Control control);

  // --- Option controls -----------------------------------------------------------------------
  void TextWindowClicked();
  void UpToDownClicked(bool ticked);
  void SimulateClicked();
  // The user chose an entry in a list (the view has already changed its index).
  void ListChosen(Field list);
  // Selecting an entry from code runs the list's choice handling, as a user's choice does.
  void SelectListEntry(Field list, int index);
  // Typing into the System field puts back the entry of the current system type.
  void SystemTextTyped();
  // The Active Document list got the keyboard focus.
  void ActiveDocumentFocused();

  // --- Report header ---------------------------------------------------------------------------
  // Writes the project criteria into the table window's header captions.
  void FillReportHeader(HeaderCaptions& captions) const;

  // A network imported from a sheet replaced the loaded one: the buttons change as after Get
  // Excel.
  void NetworkImported();

  // The command's enable rules: Enable() makes it available, and its button clickable when the
  // command exists here; CommandEnabled() answers the rules' state whether or not it exists.
  void Enable(Control control);
  void Disable(Control control);
  bool CommandEnabled(Control control) const {
    return ruleEnabled_[static_cast<std::size_t>(control)];
  }

 private:
  void LogText(std::string_view message);
  // Shows `missing` and answers false when the precondition does not hold.
  bool Require(bool holds, std::string_view missing);
  bool RequireDrawing();
  bool RequireNetwork();
  bool RequireDrawingOrExcel();
  bool Meets(Need need);
  void RunRow(const CommandRow& row);
  void SetStep(int step);
  session::CommandInput CommandInput() const;
  void ShowReply(const CommandRow& row, command::Outcome outcome,
                 const session::CommandReply& reply);
  void ImportWindowOpened();

  void DiaSelectChosen();
  void SystemChosen();
  void PackageChosen();
  void HiddenListChosen();
  void ActiveDocumentChosen();

  session::Session& session_;
  ui::Service& ui_;
  // What the panel says itself (its status, the needs' refusals, the log), as commands say it.
  ui::ServiceFeedback feedback_{ui_};
  PanelView& view_;
  std::array<bool, kControlCount> ruleEnabled_{};
  std::function<bool()> drawingWindowOpen_;
};

// Messages of the precondition checks.
using acad::kNeedDrawing;
inline constexpr std::string_view kNeedDrawingWindow =
    "The drawing window is closed. Show it again with Window > Drawing Window (Ctrl+D).";
inline constexpr std::string_view kNeedNetwork = "No network is loaded. Run Get Data first.";
inline constexpr std::string_view kNeedLines =
    "The loaded network has no lines in the drawing. Run Get Data on the drawing first.";

}  // namespace duvra::panel
