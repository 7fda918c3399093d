#include "panel/panel_controller.h"

#include "acad/connect.h"
#include "acad/draw_plan.h"
#include "acad/drawing_helpers.h"
#include "acad/get_data.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "catalogue/project_defaults.h"
#include "catalogue/settings_drawing.h"
#include "engine/branch_table.h"
#include "engine/data_check.h"
#include "engine/lateral_table.h"
#include "engine/line_links.h"
#include "engine/quick_solve.h"
#include "engine/solve.h"
#include "model/settings.h"
#include "netedit/edit_network.h"
#include "netedit/match_network.h"
#include "netedit/lateral_ranking.h"
#include "project/project_record.h"
#include "site/ground_elevation.h"
#include "site/catchment_zones.h"
#include "site/set_area.h"
#include "site/set_package.h"
#include "panel/command_undo.h"
#include "panel/package_scan.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

#include <algorithm>
#include <exception>

namespace duvra::panel {

namespace {

using enum Control;

// The buttons a drawing edit makes stale.
constexpr std::array kEditingInvalidated = {Solve, View, Sewer, Output};

// What a complete solve makes available, in the order it enables them.
constexpr std::array kResultSet = {View, Output, SetData, OutToFile,    DsBlock,
                                   Main, CInv,   C,       SetDataBlock, ColorZone};
constexpr std::array kQuickSolveResults = {View, Output, SetData, OutToFile, Main, CInv, C};

// Start enables these, then selects "All" in the package list, then the next five.
constexpr std::array kStartFirst = {Edit,   Match,      SetLateral, Gelv,        Mhname,
                                    ElvSet, Latname,    Region,     PackageScan, ErrDisplay,
                                    Direct, ColorReset, DataReset,  SetLength,   SetPackage,
                                    GetMh,  UpdateDwg,  SetSheet,   SetArea};
constexpr std::array kStartThen = {GetData, Project, Diameter, GetExcel, ByLen};

// Commands this program has. Every other button stays disabled.
constexpr std::array kWired = {Start,   Edit,        Match,    ByLen,     SetLateral,
                               Mhname,  ElvSet,      Gelv,     Region,    GetData,
                               Project, PackageScan, DrawPlan, SetArea,   SetPackage,
                               Solve,   Qsolve,      Simulate, TextWindow};

constexpr std::string_view kTemp = "temp";
constexpr std::string_view kTitle = "title";
constexpr std::size_t kDiaSelectItem = 10;
constexpr std::size_t kSystemTypeItem = 11;

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return support::UpperText(a) < support::UpperText(b);
}

// The project marker texts: every TEXT on layer "DUVRA", in drawing order (set "temp").
cad::SelectionSet& SelectMarkerTexts(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, kTemp);
  set.SelectAll(acad::TypeOnLayer("TEXT", "DUVRA"));
  return set;
}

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

  ui_.status().setStatus("DUVRA");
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

void PanelController::torstepmatch(int step) {
  if (step > 0) shapevisible(step - 1);
  if (step == 3) enable(Start);
}

void PanelController::shapevisible(int shapeno) {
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
    shapevisible(panel.currentStep - 1);
  }
}

void PanelController::previousStep() {
  auto& panel = session_.panel;
  if (panel.currentStep > 0) {
    --panel.currentStep;
    shapevisible(panel.currentStep - 1);
  }
}

void PanelController::setStep(int step) {
  session_.panel.currentStep = step;
  torstepmatch(step);
}

// --- Enabling ------------------------------------------------------------------------------------

bool PanelController::isWired(Control control) const {
  return std::find(kWired.begin(), kWired.end(), control) != kWired.end();
}

void PanelController::enable(Control control) {
  ruleEnabled_[static_cast<std::size_t>(control)] = true;
  view_.setControlEnabled(control, isWired(control));
}

void PanelController::disable(Control control) {
  ruleEnabled_[static_cast<std::size_t>(control)] = false;
  view_.setControlEnabled(control, false);
}

void PanelController::disableEditingInvalidated() {
  for (Control control : kEditingInvalidated) disable(control);
}

// --- Commands ------------------------------------------------------------------------------------

void PanelController::run(Control control) {
  if (!isWired(control)) return;
  const CommandUndoStep undoStep(session_.cad, std::string(Spec(control).caption));
  switch (control) {
    case Start: start(); break;
    case Edit: editNetwork(); break;
    case Match: matchNetwork(); break;
    case ByLen: lateralsByLength(); break;
    case SetLateral: lateralsByColour(); break;
    case Mhname: nameManholes(); break;
    case ElvSet: interpolateGroundElevations(); break;
    case Gelv: applyGelvTexts(); break;
    case Region: buildCatchmentZones(); break;
    case SetArea: assignAreasFromPolylines(); break;
    case SetPackage: assignPackages(); break;
    case GetData: getData(); break;
    case Project: projectCommand(); break;
    case PackageScan: scanPackages(); break;
    case DrawPlan: drawPlan(); break;
    case Solve: solve(); break;
    case Qsolve: quickSolve(); break;
    case TextWindow: textWindowClicked(); break;
    case Simulate: simulateClicked(); break;
    default: break;
  }
}

bool PanelController::require(bool holds, std::string_view missing) {
  if (!holds) ui_.message(missing);
  return holds;
}

bool PanelController::requireDrawing() {
  const auto& drawing = session_.drawing;
  if (drawingWindowOpen_ && !require(drawingWindowOpen_(), kNeedDrawingWindow)) return false;
  return require(drawing.connected && drawing.acadDoc != nullptr && !drawing.acadDoc->IsClosed(),
                 kNeedDrawing);
}

bool PanelController::requireNetwork() {
  return requireDrawingOrExcel() && require(session_.network.lineCount > 0, kNeedNetwork);
}

bool PanelController::requireDrawingOrExcel() {
  return session_.panel.excelMode != 0 || requireDrawing();
}

void PanelController::logText(std::string_view message) { acad::LogText(ui_, message); }

// Start: attach the active drawing, prepare it, fill the lists and enable the drawing commands.
void PanelController::start() {
  ui::CommandScope scope(ui_);
  session_.panel.currentStep = 1;
  shapevisible(0);
  try {
    if (startSteps()) logText("Start...");
  } catch (const std::exception& failure) {
    ui_.message(acad::FailureText(failure));
  }
}

bool PanelController::startSteps() {
  if (!acad::ConnectAcad(session_.cad, session_.drawing, session_.panel, ui_)) return false;
  cad::Document& document = *session_.drawing.acadDoc;
  document.SetActiveSpace(1);

  catalogue::CadSettingsDrawing settingsDrawing(document);
  const auto settings = model::LoadSettings(session_.settings, session_.panel.settingsPath,
                                            model::StandardProgramFolders(), &settingsDrawing);
  if (!settings.message.empty()) logText(settings.message);

  fillSewerLayers(document);
  view_.setFieldEnabled(Field::SystemList, true);
  fillDocumentList();
  if (view_.listEntries(Field::SewerLayer).empty()) {
    ui_.message(kNeedSewerLayer);
    return false;
  }
  view_.setListIndex(Field::SewerLayer, 0);

  for (Control control : kStartFirst) enable(control);
  selectListEntry(Field::PackageList, 0);
  view_.setFieldEnabled(Field::PackageList, false);
  for (Control control : kStartThen) enable(control);

  session_.network.diameterTable[0].diameter = 0;
  readProjectChoices(document);
  return true;
}

void PanelController::fillSewerLayers(cad::Document& document) {
  std::vector<std::string> layers;
  for (const cad::Layer& layer : document.Layers()) {
    if (acad::IsSewerLayerName(layer.Name())) layers.push_back(layer.Name());
  }
  std::stable_sort(layers.begin(), layers.end(), LessIgnoringCase);
  view_.setListEntries(Field::SewerLayer, layers);
}

void PanelController::fillDocumentList() {
  std::vector<std::string> names;
  for (const cad::Document* document : session_.cad.Documents()) names.push_back(document->Name());
  view_.setListEntries(Field::ActiveDocument, names);
  if (const cad::Document* active = session_.cad.ActiveDocumentOrNull()) {
    view_.setFieldText(Field::ActiveDocument, active->Name());
  }
}

// The project's Dia Select and System choices from the first marker text's Title data.
void PanelController::readProjectChoices(cad::Document& document) {
  cad::SelectionSet& markers = SelectMarkerTexts(document);
  ui_.status().setStatus("Get Criteria ");
  if (markers.Count() == 0) return;
  const cad::XData title = markers.Item(0).GetXData(kTitle);
  if (!title.Present() || title.Size() <= kSystemTypeItem) {
    ui_.message(
        "The project text on layer DUVRA carries no Title data; the Dia Select and System choices "
        "were not read.");
    return;
  }
  // The items are reals; the lists take whole numbers (halves to even).
  const double dia = support::RoundHalfEven(title.Number(kDiaSelectItem));
  double system = support::RoundHalfEven(title.Number(kSystemTypeItem));
  if (system > 3 || system < 0) system = 0;
  session_.panel.systemType = static_cast<int>(system);
  if (dia < 0 || dia > static_cast<double>(kDiaSelectEntries.size())) {
    ui_.message("The Dia Select value stored in the drawing (" + support::NumberText(dia) +
                ") is not one of the list's entries.");
    return;
  }
  session_.panel.diaSelect = static_cast<int>(dia);
  if (dia == 0) {
    view_.setListIndex(Field::DiaSelect, -1);
  } else {
    selectListEntry(Field::DiaSelect, dia - 1);
  }
  selectListEntry(Field::SystemList, session_.panel.systemType);
}

void PanelController::getData() {
  ui::CommandScope scope(ui_);
  setStep(10);
  if (!requireDrawing()) return;

  // The load replaces the tables only when the whole drawing was read; the reset of the
  // criteria before it is undone with them.
  const model::ProjectCriteria criteriaBefore = session_.criteria;
  const model::SettingsTables settingsBefore = session_.settings;
  const int32_t lineCountBefore = session_.network.lineCount;
  catalogue::ResetProjectDefaults(session_.criteria, session_.settings, session_.network);
  logText("Get data");
  if (session_.panel.diaSelect == 0) session_.panel.diaSelect = 3;

  auto context = session_.Acad(ui_);
  const acad::GetDataRequest request{view_.fieldText(Field::SewerLayer),
                                     view_.fieldText(Field::PackageList)};
  const acad::GetDataResult result = acad::GetData(context, request);
  if (result.outcome != command::Outcome::Done) {
    session_.criteria = criteriaBefore;
    session_.settings = settingsBefore;
    session_.network.lineCount = lineCountBefore;
    return;
  }
  session_.panel.excelMode = 0;  // the network now comes from the drawing
  if (result.diaSelect && *result.diaSelect >= 1 && *result.diaSelect <= 5) {
    view_.setListIndex(Field::DiaSelect, *result.diaSelect - 1);
  }
  if (result.packageMode) {
    disable(Solve);
    disable(TextWindow);
  } else {
    enable(Solve);
    enable(TextWindow);
  }
  enable(Sewer);
  enable(Latral);
  enable(Qsolve);
  enable(SetExcel);
}

// Project: the criteria from the project record, then the project form.
void PanelController::projectCommand() {
  setStep(11);
  if (!requireDrawing()) return;
  auto context = session_.Acad(ui_);
  const project::ProjectReadResult read = project::ReadProjectCriteria(context);
  if (!read.showForm) return;
  if (read.diaSelect && *read.diaSelect >= 1 &&
      *read.diaSelect <= static_cast<int>(kDiaSelectEntries.size())) {
    selectListEntry(Field::DiaSelect, *read.diaSelect - 1);
  }
  view_.showProjectForm();
}

// Edit: checks, numbers and orients the drawn lines; the links it resets need Match again.
void PanelController::editNetwork() {
  ui::CommandScope scope(ui_);
  setStep(2);
  disableEditingInvalidated();
  logText("EDIT");
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    netedit::EditNetwork(context, view_.fieldText(Field::SewerLayer));
  }
  view_.focusControl(Start);
}

// Match: links the lines by their end points.
void PanelController::matchNetwork() {
  ui::CommandScope scope(ui_);
  setStep(3);
  disableEditingInvalidated();
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    netedit::MatchNetwork(context, view_.fieldText(Field::SewerLayer));
  }
  view_.focusControl(Start);
}

// By Len: the longest path from a head line continues each lateral; names the laterals.
void PanelController::lateralsByLength() {
  ui::CommandScope scope(ui_);
  setStep(4);
  if (!requireDrawing()) return;
  auto context = session_.Acad(ui_);
  netedit::SetLateralsAndNames(context, view_.fieldText(Field::SewerLayer), netedit::kRankByLength,
                               view_.listIndex(Field::LatnameOption));
}

// Set-lateral: the head lines' colours rank the laterals; names the laterals.
void PanelController::lateralsByColour() {
  ui::CommandScope scope(ui_);
  setStep(5);
  disableEditingInvalidated();
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    netedit::SetLateralsAndNames(context, view_.fieldText(Field::SewerLayer),
                                 netedit::kRankByColour, view_.listIndex(Field::LatnameOption));
  }
  view_.focusControl(Start);
}

// Mhname: names the manholes along the laterals.
void PanelController::nameManholes() {
  ui::CommandScope scope(ui_);
  setStep(6);
  if (!requireDrawing()) return;
  auto context = session_.Acad(ui_);
  netedit::SetLateralsAndNames(context, view_.fieldText(Field::SewerLayer), netedit::kNameManholes,
                               10 + view_.listIndex(Field::MhnameOption));
}

// Elv-set: ground elevations of the manholes from the elevation codes, labelled on "GELV".
void PanelController::interpolateGroundElevations() {
  ui::CommandScope scope(ui_);
  setStep(7);
  disableEditingInvalidated();
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    site::InterpolateGroundElevations(context, view_.fieldText(Field::SewerLayer),
                                      view_.fieldText(Field::ValueBox));
  }
  view_.focusControl(Start);
}

// Gelv: the labels onto both ends of every line, then the ground check.
void PanelController::applyGelvTexts() {
  ui::CommandScope scope(ui_);
  setStep(8);
  disableEditingInvalidated();
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    site::ApplyGelvTexts(context, view_.fieldText(Field::SewerLayer));
  }
  view_.focusControl(Start);
}

// Region: catchment areas and densities or populations of the zones onto the lines.
void PanelController::buildCatchmentZones() {
  ui::CommandScope scope(ui_);
  setStep(9);
  disableEditingInvalidated();
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    site::BuildCatchmentZones(context, view_.fieldText(Field::SewerLayer));
  }
  view_.focusControl(Start);
}

// ">>": the package list gets "All" and the drawing's package names; Get Data loads by it.
void PanelController::scanPackages() {
  ui::CommandScope scope(ui_);
  if (!requireDrawing()) return;
  auto context = session_.Acad(ui_);
  const PackageScanResult scan = ScanPackages(context, view_.fieldText(Field::SewerLayer));
  view_.setListEntries(Field::PackageList, scan.names);
  selectListEntry(Field::PackageList, 0);
  if (scan.outcome == command::Outcome::Done) view_.setFieldEnabled(Field::PackageList, true);
}

// Draw Plan: the loaded network into the drawing as plan lines, after the project record.
void PanelController::drawPlan() {
  ui::CommandScope scope(ui_);
  setStep(19);
  if (!require(session_.network.lineCount > 0, kNeedNetwork)) return;
  if (!acad::ConnectAcad(session_.cad, session_.drawing, session_.panel, ui_)) return;
  auto context = session_.Acad(ui_);
  if (!project::SetAcad(context)) return;
  acad::DrawPlan(context, acad::DrawPlanRequest{view_.fieldText(Field::SewerLayer),
                                                session_.panel.excelMode != 0});
}

// Set Area: the zone polylines' areas and densities into the lines; no step of its own.
void PanelController::assignAreasFromPolylines() {
  ui::CommandScope scope(ui_);
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    site::AssignAreasFromPolylines(context, view_.fieldText(Field::SewerLayer));
  }
}

// Set Package: the package outlines' names into the lines' package records; no step of its own.
void PanelController::assignPackages() {
  ui::CommandScope scope(ui_);
  if (requireDrawing()) {
    auto context = session_.Acad(ui_);
    site::AssignPackages(context, view_.fieldText(Field::SewerLayer));
  }
}

void PanelController::solve() {
  ui::CommandScope scope(ui_);
  setStep(14);
  if (!requireNetwork()) return;
  auto& panel = session_.panel;
  panel.solveMode = view_.checked(Simulate) ? "S" : "D";
  logText("Solve");
  acad::EraseErrorMarks(session_.drawing, ui_, panel.excelMode != 0);

  acad::DrawingFeedback feedback(session_.drawing, ui_);
  engine::EngineContext context = session_.Engine(feedback);
  const command::Outcome outcome = solveSteps(context);
  if (outcome == command::Outcome::Cancelled) logText("Cancel");
  // Results only after a complete run: a stop or a failure leaves the buttons as they were.
  if (outcome != command::Outcome::Done) return;
  for (Control control : kResultSet) enable(control);
  const auto& first = session_.network.sewerLines[1];
  view_.setFieldText(Field::InvertBase,
                     support::NumberText(static_cast<long long>(support::Fix(first.invertUp))));
}

command::Outcome PanelController::solveSteps(engine::EngineContext& context) {
  using command::Outcome;
  context.state.BeginCommand();
  if (const auto linked = engine::BuildLineLinks(context); linked != Outcome::Done) return linked;
  int dataChecked = 0;
  const bool linksBuilt = true;
  if (const auto checked = engine::CheckNetworkData(context, dataChecked, linksBuilt);
      checked != Outcome::Done) {
    return checked;
  }
  const Outcome solved = engine::SolveNetwork(context);
  if (solved == Outcome::Cancelled) return solved;
  if (session_.panel.excelMode != 0) {
    if (const auto branches = engine::BuildBranchTable(context); branches != Outcome::Done)
      return branches;
    if (const auto laterals = engine::BuildLateralTable(context); laterals != Outcome::Done)
      return laterals;
  }
  return solved;
}

void PanelController::quickSolve() {
  ui::CommandScope scope(ui_);
  if (!requireNetwork()) return;
  acad::DrawingFeedback feedback(session_.drawing, ui_);
  engine::EngineContext context = session_.Engine(feedback);
  if (engine::QuickSolve(context) != command::Outcome::Done) return;
  for (Control control : kQuickSolveResults) enable(control);
}

// --- Option controls
// -------------------------------------------------------------------------------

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
  const CommandUndoStep undoStep(session_.cad, std::string(Spec(list).label));
  switch (list) {
    case Field::DiaSelect: diaSelectChosen(); break;
    case Field::SystemList: systemChosen(); break;
    case Field::PackageList: packageChosen(); break;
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
  writeTitleItem(kDiaSelectItem, session_.panel.diaSelect);
}

void PanelController::systemChosen() {
  session_.panel.systemType = view_.listIndex(Field::SystemList);
  session_.network.diameterTable[0].diameter = 0;
  if (session_.drawing.acadDoc == nullptr)
    return;  // before Start: kept for the drawing Start attaches
  writeTitleItem(kSystemTypeItem, session_.panel.systemType);
}

// Writes the choice into the Title data of every project marker text, keeping the item's code.
void PanelController::writeTitleItem(std::size_t item, double value) {
  try {
    cad::Document& document = *session_.drawing.acadDoc;
    cad::SelectionSet& markers = SelectMarkerTexts(document);
    ui_.status().setStatus("Get Criteria ");
    for (cad::Entity* marker : markers) {
      cad::XData title = marker->GetXData(kTitle);
      if (!title.Present() || title.Size() <= item) {
        ui_.message(
            "A text on layer DUVRA carries no Title data; the choice was not stored in it.");
        return;
      }
      title.values[item] = cad::Value(value);
      marker->SetXData(title);
    }
  } catch (const std::exception& failure) {
    ui_.message(acad::FailureText(failure));
    if (session_.drawing.acadDoc->IsClosed()) ui_.message("Not found document");
  }
}

void PanelController::packageChosen() {
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return;
  const std::string name = view_.fieldText(Field::PackageList);
  if (cad::TextStyle* style = document->TextStyles().Find(name))
    document->SetActiveTextStyle(*style);
}

void PanelController::activeDocumentChosen() {
  const std::string name = view_.fieldText(Field::ActiveDocument);
  if (cad::Document* document = session_.cad.Documents().Find(name))
    session_.cad.SetActiveDocument(*document);
  start();
  if (!session_.drawing.connected) return;
  try {
    acad::OpenXRecord(session_.drawing, "Lastdate", "projecttag");
    auto* dictionary =
        dynamic_cast<cad::Dictionary*>(session_.drawing.acadDoc->Dictionaries().Find("Lastdate"));
    auto* record =
        dictionary ? dynamic_cast<cad::XRecord*>(dictionary->Find("projecttag")) : nullptr;
    if (record == nullptr) return;
    const cad::XRecordData data = record->GetXRecordData();
    if (data.Present()) {
      session_.drawing.lastSetDate = data.Text(0);
      logText("Last Set date : " + data.Text(0));
    }
  } catch (const std::exception& failure) {
    ui_.message(acad::FailureText(failure));
  }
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

void PanelController::topofout(HeaderCaptions& captions) const {
  const cad::Document* document = session_.drawing.acadDoc;
  HeaderSource source{
      session_.criteria, session_.panel.excelMode != 0,
      document != nullptr && !document->IsClosed() ? document->Name() : std::string(),
      session_.drawing.lastSetDate};
  WriteReportHeader(source, captions);
}

}  // namespace duvra::panel
