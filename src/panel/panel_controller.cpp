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

void PanelController::initialize() {
  for (const auto& spec : ControlSpecs()) {
    if (spec.enabledAtCreation) {
      enable(spec.id);
    } else {
      disable(spec.id);
    }
  }
  auto entries = [](auto const& fixed) {
    return std::vector<std::string>(fixed.begin(), fixed.end());
  };
  view_.setListEntries(Field::SystemList, entries(kSystemEntries));
  view_.setListIndex(Field::SystemList, -1);
  view_.setFieldText(Field::SystemList, "Conventional");
  view_.setFieldEnabled(Field::SystemList, false);
  view_.setListEntries(Field::DiaSelect, entries(kDiaSelectEntries));
  view_.setListEntries(Field::SelectList, entries(kSelectEntries));
  view_.setListEntries(Field::LatnameOption, entries(kLatnameEntries));
  view_.setListIndex(Field::LatnameOption, 0);
  view_.setListEntries(Field::MhnameOption, entries(kMhnameEntries));
  view_.setListIndex(Field::MhnameOption, 0);
  for (int frame = 0; frame < kFrameCount; ++frame) view_.setHighlightVisible(frame, false);

  feedback_.SetStatusText("DUVRA");
  logText("DUVRA");
  logText("Design of gravity sewer networks");
  logText("Open a drawing and press Start");

  // No drawing yet: the choice is shown, and written into the drawing by Start.
  view_.setListIndex(Field::DiaSelect, session_.panel.diaSelect - 1);

  view_.setListEntries(Field::PackageList, {"All"});
  view_.setListIndex(Field::PackageList, 0);
  view_.setFieldEnabled(Field::PackageList, false);

  const auto folders = model::StandardProgramFolders();
  session_.panel.settingsPath = (folders.programFolder / model::kSettingsFileName).string();
}

// --- Steps ---------------------------------------------------------------------------------------

void PanelController::HighlightStep(int step) {
  if (step > 0) ShowHighlightFrame(step - 1);
  if (step == 3) enable(Start);
}

void PanelController::ShowHighlightFrame(int shapeno) {
  for (int frame = 0; frame < kFrameCount; ++frame)
    view_.setHighlightVisible(frame, frame == shapeno);
  // Step 1 also lights the frame of the other way in, "Import  Syncron".
  if (view_.highlightVisible(0)) view_.setHighlightVisible(17, true);
  view_.raiseReshape();
}

void PanelController::nextStep() {
  auto& panel = session_.panel;
  if (panel.currentStep < panel.lastStep) {
    ++panel.currentStep;
    ShowHighlightFrame(panel.currentStep - 1);
  }
}

void PanelController::previousStep() {
  auto& panel = session_.panel;
  if (panel.currentStep > 0) {
    --panel.currentStep;
    ShowHighlightFrame(panel.currentStep - 1);
  }
}

void PanelController::setStep(int step) {
  session_.panel.currentStep = step;
  HighlightStep(step);
}

// --- Enabling ------------------------------------------------------------------------------------

bool PanelController::isWired(Control control) const { return FindCommand(control) != nullptr; }

void PanelController::networkImported() {
  if (const CommandRow* row = FindCommand(GetExcel)) {
    for (Control control : row->enables) enable(control);
    for (Control control : row->disables) disable(control);
  }
}

void PanelController::enable(Control control) {
  ruleEnabled_[static_cast<std::size_t>(control)] = true;
  view_.setControlEnabled(control, isWired(control));
}

void PanelController::disable(Control control) {
  ruleEnabled_[static_cast<std::size_t>(control)] = false;
  view_.setControlEnabled(control, false);
}

// --- Commands ------------------------------------------------------------------------------------

// A button press: the row of its command says what happens around the command's function.
void PanelController::run(Control control) {
  const CommandRow* row = FindCommand(control);
  if (row == nullptr) return;
  const cad::CommandUndoStep undoStep(session_.cad, std::string(Spec(control).caption));
  runRow(*row);
}

void PanelController::runRow(const CommandRow& command) {
  const CommandRow* row = &command;
  const Control control = row->control;
  std::optional<ui::CommandScope> scope;
  if (row->escape) scope.emplace(ui_);
  if (row->step > 0) setStep(row->step);
  for (Control stale : row->invalidates) disable(stale);
  if (!row->announce.empty()) logText(row->announce);
  if (control == TextWindow) textWindowClicked();
  if (row->run != nullptr && meets(row->need)) {
    session::CommandReply reply;
    const command::Outcome outcome = row->run(session_, ui_, commandInput(), reply);
    showReply(*row, outcome, reply);
  }
  if (row->focusStart) view_.focusControl(Start);
}

session::CommandInput PanelController::commandInput() const {
  return session::CommandInput{
      view_.fieldText(Field::SewerLayer),   view_.fieldText(Field::PackageList),
      view_.fieldText(Field::ValueBox),     view_.listIndex(Field::LatnameOption),
      view_.listIndex(Field::MhnameOption), view_.checked(Simulate),
      view_.fieldText(Field::InvertBase)};
}

// What the panel shows after a command, and what a command ended Done makes available.
void PanelController::showReply(const CommandRow& row, command::Outcome outcome,
                                const session::CommandReply& reply) {
  if (reply.sewerLayers) {
    view_.setListEntries(Field::SewerLayer, *reply.sewerLayers);
    view_.setFieldEnabled(Field::SystemList, true);
  }
  if (reply.documents) view_.setListEntries(Field::ActiveDocument, *reply.documents);
  if (reply.activeDocument) view_.setFieldText(Field::ActiveDocument, *reply.activeDocument);
  if (reply.packageNames) {
    view_.setListEntries(Field::PackageList, *reply.packageNames);
    selectListEntry(Field::PackageList, 0);
    if (reply.packagesComplete) view_.setFieldEnabled(Field::PackageList, true);
  }
  if (outcome != command::Outcome::Done) return;

  if (reply.sewerLayers) view_.setListIndex(Field::SewerLayer, 0);
  for (Control control : row.enables) enable(control);
  for (Control control : row.disables) disable(control);
  for (int frame : reply.litFrames) view_.setHighlightVisible(frame, true);
  if (reply.firstPackageChosen && !view_.listEntries(Field::PackageList).empty())
    selectListEntry(Field::PackageList, 0);
  if (reply.sewerLayers) {
    // A drawing just attached starts with all its packages.
    selectListEntry(Field::PackageList, 0);
    view_.setFieldEnabled(Field::PackageList, false);
  }
  if (reply.packageLoaded) {
    // One package has no outfall of its own to design to.
    for (Control control : {Solve, TextWindow}) {
      if (*reply.packageLoaded) {
        disable(control);
      } else {
        enable(control);
      }
    }
  }
  if (reply.chosenDiaSelect) {
    if (*reply.chosenDiaSelect == 0) {
      view_.setListIndex(Field::DiaSelect, -1);
    } else {
      selectListEntry(Field::DiaSelect, *reply.chosenDiaSelect - 1);
    }
  }
  if (reply.chosenSystem) selectListEntry(Field::SystemList, *reply.chosenSystem);
  if (reply.invertBase) view_.setFieldText(Field::InvertBase, *reply.invertBase);
  if (reply.showProjectForm) view_.showProjectForm();
  if (reply.showImportForm) view_.showImportForm();
  if (row.control == ImportSyncron) importWindowOpened();
  if (reply.showProfileDesigner) view_.showProfileDesigner();
  if (reply.showTable != session::TableRequest::none) view_.showTable(reply.showTable);
  if (reply.showAsbuiltWindow) view_.showAsbuiltWindow();
  if (reply.showOutputConfig) view_.showOutputConfig();
}

// "Import  Syncron" as the window opens: set for an import, the guide also lights View and the
// System list becomes available; set for a synchronisation, Solve waits for it.
void PanelController::importWindowOpened() {
  if (view_.importChoiceSelected()) {
    view_.setHighlightVisible(kViewFrame, true);
    view_.setFieldEnabled(Field::SystemList, true);
  } else {
    disable(Solve);
  }
}

bool PanelController::meets(Need need) {
  switch (need) {
    case Need::nothing: return true;
    case Need::drawing: return requireDrawing();
    case Need::network: return requireNetwork();
    case Need::networkToDraw: return require(session_.network.lineCount > 0, kNeedNetwork);
    case Need::solvedNetwork:
      return requireNetwork() &&
             require(session_.engine.solveState == 2, engine::NotSolvedMessage(session_.network));
    case Need::lines:
      return requireDrawing() && require(session_.network.lineCount > 0, kNeedNetwork) &&
             require(session_.panel.excelMode == 0 && session_.drawing.LineObject(1) != nullptr,
                     kNeedLines);
  }
  return false;
}

bool PanelController::require(bool holds, std::string_view missing) {
  if (!holds) feedback_.ShowMessage(missing);
  return holds;
}

bool PanelController::requireDrawing() {
  const auto& drawing = session_.drawing;
  if (drawingWindowOpen_ && !require(drawingWindowOpen_(), kNeedDrawingWindow)) return false;
  return require(drawing.connected && drawing.DrawingOpen(), kNeedDrawing);
}

bool PanelController::requireNetwork() {
  return requireDrawingOrExcel() && require(session_.network.lineCount > 0, kNeedNetwork);
}

bool PanelController::requireDrawingOrExcel() {
  return session_.panel.excelMode != 0 || requireDrawing();
}

void PanelController::logText(std::string_view message) { feedback_.LogText(message); }

// --- Option controls ---------------------------------------------------------------------------

void PanelController::textWindowClicked() {
  if (view_.logVisible()) {
    view_.setLogVisible(false);
    view_.raiseHeightChange(kHeightLogHidden);
  } else {
    view_.setLogVisible(true);
    view_.raiseHeightChange(kHeightLogShown);
  }
}

void PanelController::upToDownClicked(bool ticked) { session_.panel.upToDown = ticked ? -1 : 0; }

void PanelController::simulateClicked() { setStep(21); }

void PanelController::listChosen(Field list) {
  // A choice may write into the drawing (Dia Select, System) or run Start (Active Document).
  const cad::CommandUndoStep undoStep(session_.cad, std::string(Spec(list).label));
  switch (list) {
    case Field::DiaSelect: diaSelectChosen(); break;
    case Field::SystemList: systemChosen(); break;
    case Field::PackageList: packageChosen(); break;
    case Field::HiddenList: HiddenListChosen(); break;
    case Field::ActiveDocument: activeDocumentChosen(); break;
    default: break;  // the option lists are read where they are used
  }
}

void PanelController::selectListEntry(Field list, int index) {
  view_.setListIndex(list, index);
  if (index >= 0) listChosen(list);
}

void PanelController::systemTextTyped() {
  selectListEntry(Field::SystemList, session_.panel.systemType);
}

void PanelController::diaSelectChosen() {
  session_.panel.diaSelect = view_.listIndex(Field::DiaSelect) + 1;
  session_.network.diameterTable[0].diameter = 0;
  if (!requireDrawing()) return;
  acad::WriteTitleItem(session_.drawing, ui_, acad::kDiaSelectItem, session_.panel.diaSelect);
}

void PanelController::systemChosen() {
  session_.panel.systemType = view_.listIndex(Field::SystemList);
  session_.network.diameterTable[0].diameter = 0;
  if (session_.drawing.acadDoc == nullptr)
    return;  // before Start: kept for the drawing Start attaches
  acad::WriteTitleItem(session_.drawing, ui_, acad::kSystemTypeItem, session_.panel.systemType);
}

void PanelController::packageChosen() {
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return;
  const std::string name = view_.fieldText(Field::PackageList);
  if (cad::TextStyle* style = document->TextStyles().Find(name))
    document->SetActiveTextStyle(*style);
}

void PanelController::HiddenListChosen() {
  // The layer named by the list's text becomes the active layer; a missing drawing or layer
  // leaves everything as it was, without a word.
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return;
  if (cad::Layer* layer = document->Layers().Find(view_.fieldText(Field::HiddenList)))
    document->SetActiveLayer(*layer);
}

void PanelController::activeDocumentChosen() {
  const std::string name = view_.fieldText(Field::ActiveDocument);
  if (cad::Document* document = session_.cad.Documents().Find(name))
    session_.cad.SetActiveDocument(*document);
  runRow(*FindCommand(Start));  // within the choice's undo step
  if (!session_.drawing.connected) return;
  acad::ReadLastSetDate(session_.drawing, ui_);
}

void PanelController::activeDocumentFocused() {
  bool matched = false;
  const std::string name = view_.fieldText(Field::ActiveDocument);
  if (cad::Document* document = session_.cad.Documents().Find(name)) {
    session_.cad.SetActiveDocument(*document);
    matched = true;
  }
  const auto& documents = session_.cad.Documents();
  if (view_.listEntries(Field::ActiveDocument).size() != documents.Count() || !matched) {
    std::vector<std::string> names;
    for (const cad::Document* document : documents) names.push_back(document->Name());
    view_.setListEntries(Field::ActiveDocument, names);
    if (!names.empty()) selectListEntry(Field::ActiveDocument, 0);
  }
  if (const cad::Document* active = session_.cad.ActiveDocumentOrNull()) {
    view_.setFieldText(Field::ActiveDocument, active->Name());
  }
}

void PanelController::FillReportHeader(HeaderCaptions& captions) const {
  const cad::Document* document = session_.drawing.acadDoc;
  HeaderSource source{
      session_.criteria, session_.panel.excelMode != 0,
      document != nullptr && !document->IsClosed() ? document->Name() : std::string(),
      session_.drawing.lastSetDate};
  WriteReportHeader(source, captions);
}

}  // namespace duvra::panel
