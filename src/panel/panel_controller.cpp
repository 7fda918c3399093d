/*
 * Drives the command panel: it decides which controls are enabled, which step is highlighted, and
 * what happens when a button is pressed or a list entry chosen. A press goes from Run to RunRow,
 * which checks what the command needs, calls its function with the values read from the view, and
 * passes the reply to ShowReply. Lists set by the program go through SelectListEntry, so they have
 * the same effects as a choice by the user. The step counters, the list choices and the drawing
 * live in the shared session. Initialize has to come before Start, because it sets the settings
 * path that Start reads.
 */
#include "panel/panel_controller.h"

#include <optional>

#include "acad/project_choices.h"
#include "engine/quick_solve.h"
#include "model/settings.h"
#include "cad/command_undo.h"

namespace duvra::panel {

namespace {

using enum Control;

}  // namespace

PanelController::PanelController(session::Session& session, ui::Service& ui, PanelView& view)
    : session_(session), ui_(ui), view_(view) {}

void PanelController::Initialize() {
  for (const auto& spec : ControlSpecs()) {
    if (spec.enabledAtCreation) {
      Enable(spec.id);
    } else {
      Disable(spec.id);
    }
  }
  auto entries = [](auto const& fixed) {
    return std::vector<std::string>(fixed.begin(), fixed.end());
  };
  view_.SetListEntries(Field::SystemList, entries(kSystemEntries));
  // The list has no chosen entry, only the text set next. These calls go straight to the view and
  // not through SelectListEntry, so SystemChosen is not called from here.
  view_.SetListIndex(Field::SystemList, -1);
  view_.SetFieldText(Field::SystemList, "Conventional");
  view_.SetFieldEnabled(Field::SystemList, false);
  view_.SetListEntries(Field::DiaSelect, entries(kDiaSelectEntries));
  view_.SetListEntries(Field::SelectList, entries(kSelectEntries));
  view_.SetListEntries(Field::LatnameOption, entries(kLatnameEntries));
  view_.SetListIndex(Field::LatnameOption, 0);
  view_.SetListEntries(Field::MhnameOption, entries(kMhnameEntries));
  view_.SetListIndex(Field::MhnameOption, 0);
  for (int frame = 0; frame < kFrameCount; ++frame) view_.SetHighlightVisible(frame, false);

  feedback_.SetStatusText("DUVRA");
  LogText("DUVRA");
  LogText("Design of gravity sewer networks");
  LogText("Open a drawing and press Start");

  // No drawing yet: the choice is shown, and written into the drawing by Start.
  view_.SetListIndex(Field::DiaSelect, session_.panel.diaSelect - 1);

  view_.SetListEntries(Field::PackageList, {"All"});
  view_.SetListIndex(Field::PackageList, 0);
  view_.SetFieldEnabled(Field::PackageList, false);

  const auto folders = model::StandardProgramFolders();
  session_.panel.settingsPath = (folders.programFolder / model::kSettingsFileName).string();
}

// --- Steps ---------------------------------------------------------------------------------------

void PanelController::HighlightStep(int step) {
  // Step 0 leaves the frames as they are, unlike PreviousStep, which clears them on reaching 0.
  if (step > 0) ShowHighlightFrame(step - 1);
  // Only SetStep comes through here, so paging with NextStep or PreviousStep to step 3 does not
  // enable Start.
  if (step == 3) Enable(Start);
}

void PanelController::ShowHighlightFrame(int shapeno) {
  // One frame is lit and all others are put out in the same pass. An index that matches none, such
  // as -1 for step 0, puts them all out.
  for (int frame = 0; frame < kFrameCount; ++frame)
    view_.SetHighlightVisible(frame, frame == shapeno);
  // Step 1 also lights the frame of the other way in, "Import  Syncron".
  if (view_.HighlightVisible(0)) view_.SetHighlightVisible(17, true);
  view_.RaiseReshape();
}

void PanelController::NextStep() {
  auto& panel = session_.panel;
  // The bound is the session's last step, not the number of frames. Moving from step 4 to 5 lights
  // frame 4.
  if (panel.currentStep < panel.lastStep) {
    ++panel.currentStep;
    ShowHighlightFrame(panel.currentStep - 1);
  }
}

void PanelController::PreviousStep() {
  auto& panel = session_.panel;
  // From step 1 this goes to 0 and passes -1 on, which leaves no frame lit.
  if (panel.currentStep > 0) {
    --panel.currentStep;
    ShowHighlightFrame(panel.currentStep - 1);
  }
}

// Jumps straight to a step without comparing it with the last step, which only limits NextStep.
void PanelController::SetStep(int step) {
  session_.panel.currentStep = step;
  HighlightStep(step);
}

// --- Enabling ------------------------------------------------------------------------------------

bool PanelController::IsWired(Control control) const { return FindCommand(control) != nullptr; }

// Applies the control changes of the Get Excel row without running its command, for a network that
// arrived by another way. Enables come first, so a control in both lists ends up disabled, as in
// ShowReply.
void PanelController::NetworkImported() {
  if (const CommandRow* row = FindCommand(GetExcel)) {
    for (Control control : row->enables) Enable(control);
    for (Control control : row->disables) Disable(control);
  }
}

void PanelController::Enable(Control control) {
  // The rule's decision is recorded even for a control that has no command, while the view shows
  // such a control as disabled. The two can therefore differ.
  ruleEnabled_[static_cast<std::size_t>(control)] = true;
  view_.SetControlEnabled(control, IsWired(control));
}

void PanelController::Disable(Control control) {
  ruleEnabled_[static_cast<std::size_t>(control)] = false;
  view_.SetControlEnabled(control, false);
}

// --- Commands ------------------------------------------------------------------------------------

// A button press: the row of its command says what happens around the command's function.
void PanelController::Run(Control control) {
  const CommandRow* row = FindCommand(control);
  if (row == nullptr) return;
  // Lives until Run returns, so it spans the whole command, including what ShowReply writes when
  // it selects list entries.
  const cad::CommandUndoStep undoStep(session_.cad, std::string(Spec(control).caption));
  RunRow(*row);
}

void PanelController::RunRow(const CommandRow& command) {
  const CommandRow* row = &command;
  const Control control = row->control;
  std::optional<ui::CommandScope> scope;
  // Held in an optional so that it exists only for rows that ask for it, yet lasts to the end of
  // the function, past the command and its reply.
  if (row->escape) scope.emplace(ui_);
  // The step, the disabled controls and the log line come before the need is checked, so they take
  // effect even when the command is then refused.
  if (row->step > 0) SetStep(row->step);
  for (Control stale : row->invalidates) Disable(stale);
  if (!row->announce.empty()) LogText(row->announce);
  // The log is toggled before the command's need is tested, so the button works as a toggle
  // without a network too.
  if (control == TextWindow) TextWindowClicked();
  // The function is tested first, so a row without one never brings up a message about a missing
  // drawing or network.
  if (row->run != nullptr && Meets(row->need)) {
    session::CommandReply reply;
    const command::Outcome outcome = row->run(session_, ui_, CommandInput(), reply);
    ShowReply(*row, outcome, reply);
  }
  if (row->focusStart) view_.FocusControl(Start);
}

session::CommandInput PanelController::CommandInput() const {
  // The values are matched by position, so their order has to follow the members of
  // session::CommandInput. They are read afresh for each command.
  return session::CommandInput{
      view_.FieldText(Field::SewerLayer),   view_.FieldText(Field::PackageList),
      view_.FieldText(Field::ValueBox),     view_.ListIndex(Field::LatnameOption),
      view_.ListIndex(Field::MhnameOption), view_.Checked(Simulate),
      view_.FieldText(Field::InvertBase)};
}

// What the panel shows after a command, and what a command ended Done makes available.
void PanelController::ShowReply(const CommandRow& row, command::Outcome outcome,
                                const session::CommandReply& reply) {
  // Everything down to the outcome check is shown after a stopped or cancelled command as well. A
  // Start that finds no sewer layer, for example, still fills the lists.
  if (reply.sewerLayers) {
    view_.SetListEntries(Field::SewerLayer, *reply.sewerLayers);
    view_.SetFieldEnabled(Field::SystemList, true);
  }
  if (reply.documents) view_.SetListEntries(Field::ActiveDocument, *reply.documents);
  if (reply.activeDocument) view_.SetFieldText(Field::ActiveDocument, *reply.activeDocument);
  if (reply.packageNames) {
    view_.SetListEntries(Field::PackageList, *reply.packageNames);
    // Also calls PackageChosen, which a plain SetListIndex here would not.
    SelectListEntry(Field::PackageList, 0);
    if (reply.packagesComplete) view_.SetFieldEnabled(Field::PackageList, true);
  }
  if (outcome != command::Outcome::Done) return;

  if (reply.sewerLayers) view_.SetListIndex(Field::SewerLayer, 0);
  // These general rules come before the special cases below, which may overrule them.
  for (Control control : row.enables) Enable(control);
  for (Control control : row.disables) Disable(control);
  for (int frame : reply.litFrames) view_.SetHighlightVisible(frame, true);
  if (reply.firstPackageChosen && !view_.ListEntries(Field::PackageList).empty())
    SelectListEntry(Field::PackageList, 0);
  if (reply.sewerLayers) {
    // A drawing just attached starts with all its packages.
    SelectListEntry(Field::PackageList, 0);
    view_.SetFieldEnabled(Field::PackageList, false);
  }
  // Set only by a load. It comes after the row's own enables, so Solve and Text Window stay
  // disabled for a single package even if the row enabled them.
  if (reply.packageLoaded) {
    // One package has no outfall of its own to design to.
    for (Control control : {Solve, TextWindow}) {
      if (*reply.packageLoaded) {
        Disable(control);
      } else {
        Enable(control);
      }
    }
  }
  if (reply.chosenDiaSelect) {
    // The value counts from one, with 0 for no choice. 0 only clears the list; 3 selects index 2,
    // and the handler then stores 3 again and writes it into the drawing.
    if (*reply.chosenDiaSelect == 0) {
      view_.SetListIndex(Field::DiaSelect, -1);
    } else {
      SelectListEntry(Field::DiaSelect, *reply.chosenDiaSelect - 1);
    }
  }
  // Unlike the diameter choice, this number is the list index itself.
  if (reply.chosenSystem) SelectListEntry(Field::SystemList, *reply.chosenSystem);
  if (reply.invertBase) view_.SetFieldText(Field::InvertBase, *reply.invertBase);
  if (reply.showProjectForm) view_.ShowProjectForm();
  if (reply.showImportForm) view_.ShowImportForm();
  // Follows the opening of the import form, because it asks the view which choice is selected
  // there.
  if (row.control == ImportSyncron) ImportWindowOpened();
  if (reply.showProfileDesigner) view_.ShowProfileDesigner();
  if (reply.showTable != session::TableRequest::None) view_.ShowTable(reply.showTable);
  if (reply.showAsbuiltWindow) view_.ShowAsbuiltWindow();
  if (reply.showOutputConfig) view_.ShowOutputConfig();
}

// "Import  Syncron" as the window opens: set for an import, the guide also lights View and the
// System list becomes available; set for a synchronisation, Solve waits for it.
void PanelController::ImportWindowOpened() {
  if (view_.ImportChoiceSelected()) {
    view_.SetHighlightVisible(kViewFrame, true);
    view_.SetFieldEnabled(Field::SystemList, true);
  } else {
    Disable(Solve);
  }
}

// Returns whether the need is met and shows a message if it is not. The conditions are joined with
// &&, so checking stops at the first failure and the user gets one message, not several.
bool PanelController::Meets(Need need) {
  switch (need) {
    case Need::Nothing: return true;
    case Need::Drawing: return RequireDrawing();
    case Need::Network: return RequireNetwork();
    // Asks for lines only; an open drawing is not checked here.
    case Need::NetworkToDraw: return Require(session_.network.lineCount > 0, kNeedNetwork);
    case Need::SolvedNetwork:
      return RequireNetwork() &&
             Require(session_.engine.solveState == 2, engine::NotSolvedMessage(session_.network));
    case Need::Lines:
      return RequireDrawing() && Require(session_.network.lineCount > 0, kNeedNetwork) &&
             Require(session_.panel.excelMode == 0 && session_.drawing.LineObject(1) != nullptr,
                     kNeedLines);
  }
  return false;
}

bool PanelController::Require(bool holds, std::string_view missing) {
  if (!holds) feedback_.ShowMessage(missing);
  return holds;
}

bool PanelController::RequireDrawing() {
  const auto& drawing = session_.drawing;
  // The callback is optional. Where none is set, this check is skipped and only the state of the
  // drawing counts.
  if (drawingWindowOpen_ && !Require(drawingWindowOpen_(), kNeedDrawingWindow)) return false;
  return Require(drawing.connected && drawing.DrawingOpen(), kNeedDrawing);
}

bool PanelController::RequireNetwork() {
  return RequireDrawingOrExcel() && Require(session_.network.lineCount > 0, kNeedNetwork);
}

bool PanelController::RequireDrawingOrExcel() {
  // In Excel mode the drawing is not looked at, so no message about it appears.
  return session_.panel.excelMode != 0 || RequireDrawing();
}

void PanelController::LogText(std::string_view message) { feedback_.LogText(message); }

// --- Option controls ---------------------------------------------------------------------------

void PanelController::TextWindowClicked() {
  if (view_.LogVisible()) {
    view_.SetLogVisible(false);
    view_.RaiseHeightChange(kHeightLogHidden);
  } else {
    view_.SetLogVisible(true);
    view_.RaiseHeightChange(kHeightLogShown);
  }
}

void PanelController::UpToDownClicked(bool ticked) { session_.panel.upToDown = ticked ? -1 : 0; }

// Moves the guide to the step of the Simulate check box. Its ticked state is not stored here but
// read from the view when a command runs.
void PanelController::SimulateClicked() { SetStep(21); }

void PanelController::ListChosen(Field list) {
  // A choice may write into the drawing (Dia Select, System) or run Start (Active Document).
  const cad::CommandUndoStep undoStep(session_.cad, std::string(Spec(list).label));
  switch (list) {
    case Field::DiaSelect: DiaSelectChosen(); break;
    case Field::SystemList: SystemChosen(); break;
    case Field::PackageList: PackageChosen(); break;
    case Field::HiddenList: HiddenListChosen(); break;
    case Field::ActiveDocument: ActiveDocumentChosen(); break;
    default: break;  // the option lists are read where they are used
  }
}

// Selects an entry and then does what a user's choice would do. A negative index only clears the
// list and calls no handler.
void PanelController::SelectListEntry(Field list, int index) {
  view_.SetListIndex(list, index);
  if (index >= 0) ListChosen(list);
}

// Typed text is not accepted as a choice: the entry of the stored system type is selected again.
void PanelController::SystemTextTyped() {
  SelectListEntry(Field::SystemList, session_.panel.systemType);
}

void PanelController::DiaSelectChosen() {
  // Stored as index plus one, so "Low+" is 1 and an empty selection is 0. This happens before the
  // drawing is checked, so the choice is kept without a drawing; RequireDrawing then shows its
  // message.
  session_.panel.diaSelect = view_.ListIndex(Field::DiaSelect) + 1;
  session_.network.diameterTable[0].diameter = 0;
  if (!RequireDrawing()) return;
  acad::WriteTitleItem(session_.drawing, feedback_, acad::kDiaSelectItem, session_.panel.diaSelect);
}

void PanelController::SystemChosen() {
  // Stored as the plain index: "Conventional" is 0 and "Water" is 3.
  session_.panel.systemType = view_.ListIndex(Field::SystemList);
  session_.network.diameterTable[0].diameter = 0;
  if (session_.drawing.acadDoc == nullptr)
    return;  // before Start: kept for the drawing Start attaches
  acad::WriteTitleItem(session_.drawing, feedback_, acad::kSystemTypeItem,
                       session_.panel.systemType);
}

void PanelController::PackageChosen() {
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return;
  const std::string name = view_.FieldText(Field::PackageList);
  // The package name is looked up as the name of a text style. With no such style the active one
  // stays.
  if (cad::TextStyle* style = document->TextStyles().Find(name))
    document->SetActiveTextStyle(*style);
}

void PanelController::HiddenListChosen() {
  // The layer named by the list's text becomes the active layer; a missing drawing or layer
  // leaves everything as it was, without a word.
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return;
  if (cad::Layer* layer = document->Layers().Find(view_.FieldText(Field::HiddenList)))
    document->SetActiveLayer(*layer);
}

void PanelController::ActiveDocumentChosen() {
  const std::string name = view_.FieldText(Field::ActiveDocument);
  // If no open document has this name, Start runs on whichever document is active.
  if (cad::Document* document = session_.cad.Documents().Find(name))
    session_.cad.SetActiveDocument(*document);
  // Uses RunRow because Run would open another undo step. The result is dereferenced unchecked, so
  // the command table must keep a row for Start.
  RunRow(*FindCommand(Start));  // within the choice's undo step
  // RunRow returns no outcome, so the connection state decides whether there is a date to read.
  if (!session_.drawing.connected) return;
  acad::ReadLastSetDate(session_.drawing, feedback_);
}

void PanelController::ActiveDocumentFocused() {
  bool matched = false;
  const std::string name = view_.FieldText(Field::ActiveDocument);
  if (cad::Document* document = session_.cad.Documents().Find(name)) {
    session_.cad.SetActiveDocument(*document);
    matched = true;
  }
  const auto& documents = session_.cad.Documents();
  // The list is rebuilt when its length differs from the number of open documents, or when its
  // text names none of them. With two entries and three open documents, it is filled again.
  if (view_.ListEntries(Field::ActiveDocument).size() != documents.Count() || !matched) {
    std::vector<std::string> names;
    for (const cad::Document* document : documents) names.push_back(document->Name());
    view_.SetListEntries(Field::ActiveDocument, names);
    // Selecting the entry calls ActiveDocumentChosen, so a rebuild of the list also runs Start.
    if (!names.empty()) SelectListEntry(Field::ActiveDocument, 0);
  }
  if (const cad::Document* active = session_.cad.ActiveDocumentOrNull()) {
    view_.SetFieldText(Field::ActiveDocument, active->Name());
  }
}

void PanelController::FillReportHeader(HeaderCaptions& captions) const {
  const cad::Document* document = session_.drawing.acadDoc;
  // Filled by position, so the order must follow the members of HeaderSource. A closed document
  // can still be pointed to, which is why its name is read only after both checks.
  HeaderSource source{
      session_.criteria, session_.panel.excelMode != 0,
      document != nullptr && !document->IsClosed() ? document->Name() : std::string(),
      session_.drawing.lastSetDate};
  WriteReportHeader(source, captions);
}

}  // namespace duvra::panel
