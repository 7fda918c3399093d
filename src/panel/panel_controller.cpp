#include "panel/panel_controller.h"

#include "model/settings.h"

#include <algorithm>
#include <array>

namespace duvra::panel {

namespace {

// The buttons a drawing edit makes stale.
constexpr std::array kEditingInvalidated = {Control::Solve, Control::View, Control::Sewer, Control::Output};

// Commands this program has. Every other button stays disabled.
constexpr std::array kWired = {
    Control::Simulate,
    Control::TextWindow,
};

}  // namespace

PanelController::PanelController(Session& session, ui::Service& ui, PanelView& view)
    : session_(session), ui_(ui), view_(view)
{
}

void PanelController::initialize()
{
    for (const auto& spec : ControlSpecs()) {
        view_.setControlEnabled(spec.id, spec.enabledAtCreation && isWired(spec.id));
    }
    auto entries = [](auto const& fixed) { return std::vector<std::string>(fixed.begin(), fixed.end()); };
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
    logText("Press Start to attach the active drawing");

    // No drawing yet, so the Dia Select choice is shown but not written anywhere.
    view_.setListIndex(Field::DiaSelect, session_.panel.diaSelect - 1);

    view_.setListEntries(Field::PackageList, {"All"});
    view_.setListIndex(Field::PackageList, 0);
    view_.setFieldEnabled(Field::PackageList, false);

    const auto folders = model::StandardProgramFolders();
    session_.panel.settingsPath = (folders.programFolder / model::kSettingsFileName).string();
}

// --- Steps ---------------------------------------------------------------------------------------

void PanelController::torstepmatch(int step)
{
    if (step > 0) shapevisible(step - 1);
    if (step == 3) enable(Control::Start);
}

void PanelController::shapevisible(int shapeno)
{
    for (int frame = 0; frame < kFrameCount; ++frame) view_.setHighlightVisible(frame, frame == shapeno);
    // Step 1 also lights the frame of the other way in, "Import  Syncron".
    if (view_.highlightVisible(0)) view_.setHighlightVisible(17, true);
    view_.raiseReshape();
}

void PanelController::nextStep()
{
    auto& panel = session_.panel;
    if (panel.currentStep < panel.lastStep) {
        ++panel.currentStep;
        shapevisible(panel.currentStep - 1);
    }
}

void PanelController::previousStep()
{
    auto& panel = session_.panel;
    if (panel.currentStep > 0) {
        --panel.currentStep;
        shapevisible(panel.currentStep - 1);
    }
}

void PanelController::setStep(int step)
{
    session_.panel.currentStep = step;
    torstepmatch(step);
}

// --- Commands ------------------------------------------------------------------------------------

bool PanelController::isWired(Control control) const
{
    return std::find(kWired.begin(), kWired.end(), control) != kWired.end();
}

void PanelController::enable(Control control)
{
    if (isWired(control)) view_.setControlEnabled(control, true);
}

void PanelController::disableEditingInvalidated()
{
    for (Control control : kEditingInvalidated) disable(control);
}

void PanelController::run(Control control)
{
    if (!isWired(control)) return;
    switch (control) {
    case Control::TextWindow: textWindowClicked(); break;
    case Control::Simulate: simulateClicked(); break;
    default: break;
    }
}

bool PanelController::require(bool holds, std::string_view missing)
{
    if (!holds) ui_.message(missing);
    return holds;
}

bool PanelController::requireDrawing()
{
    return require(session_.cad.ActiveDocumentOrNull() != nullptr, kNeedDrawing);
}

bool PanelController::requireNetwork()
{
    return require(session_.network.lineCount > 0, kNeedNetwork);
}

void PanelController::logText(std::string_view message)
{
    auto& log = ui_.log();
    log.setLogText(log.logText() + std::string(message) + "\r\n");
}

void PanelController::start() {}
void PanelController::getData() {}
void PanelController::solve() {}
void PanelController::quickSolve() {}

// --- Option controls -------------------------------------------------------------------------------

void PanelController::textWindowClicked()
{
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

void PanelController::listChosen(Field list)
{
    switch (list) {
    case Field::DiaSelect: diaSelectChosen(); break;
    case Field::SystemList: systemChosen(); break;
    case Field::PackageList: packageChosen(); break;
    case Field::ActiveDocument: activeDocumentChosen(); break;
    default: break;  // the option lists are read where they are used
    }
}

void PanelController::selectListEntry(Field list, int index)
{
    view_.setListIndex(list, index);
    if (index >= 0) listChosen(list);
}

void PanelController::systemTextTyped() { selectListEntry(Field::SystemList, session_.panel.systemType); }

void PanelController::diaSelectChosen()
{
    session_.panel.diaSelect = view_.listIndex(Field::DiaSelect) + 1;
    session_.network.diameterTable[0].diameter = 0;
    requireDrawing();
}

void PanelController::systemChosen()
{
    session_.panel.systemType = view_.listIndex(Field::SystemList);
    session_.network.diameterTable[0].diameter = 0;
}

void PanelController::packageChosen()
{
    cad::Document* document = session_.cad.ActiveDocumentOrNull();
    if (document == nullptr) return;
    const std::string name = view_.fieldText(Field::PackageList);
    if (cad::TextStyle* style = document->TextStyles().Find(name)) document->SetActiveTextStyle(*style);
}

void PanelController::activeDocumentChosen() {}
void PanelController::activeDocumentFocused() {}

void PanelController::topofout(HeaderCaptions& captions) const
{
    const cad::Document* document = session_.cad.ActiveDocumentOrNull();
    HeaderSource source{session_.criteria, session_.panel.excelMode != 0,
                        document != nullptr ? document->Name() : std::string(), std::string()};
    WriteReportHeader(source, captions);
}

}  // namespace duvra::panel
