/*
 * Ties each panel button that runs a command to a row of constant data: its guided step, what must
 * be in place first, the buttons it switches on or off, and the function to call. A press leads
 * through FindCommand to the row; the invalidated buttons go off and the need is checked before
 * the function runs, and the other two lists apply when it returns Done. Most functions here are
 * thin adapters: they build a context from the shared Session, pass on the panel inputs their
 * subsystem takes and return its outcome unchanged. Findings for the panel travel back in
 * CommandReply.
 */
#include "panel/command_table.h"

#include <array>

#include "acad/connect.h"
#include "acad/draw_plan.h"
#include "acad/solve_drawing.h"
#include "annotate/data_blocks.h"
#include "annotate/direction_blocks.h"
#include "annotate/ds_blocks.h"
#include "annotate/set_data.h"
#include "engine/quick_solve.h"
#include "excel/get_excel.h"
#include "excel/import_command.h"
#include "excel/set_excel.h"
#include "netedit/edit_network.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "panel/package_scan.h"
#include "panel/panel_commands.h"
#include "plantools/colour_views.h"
#include "plantools/data_reset.h"
#include "plantools/depth_velocity.h"
#include "plantools/invert_bands.h"
#include "plantools/length_texts.h"
#include "plantools/manhole_texts.h"
#include "plantools/main_line_copy.h"
#include "plantools/sheet_index.h"
#include "profile/designer/commands/designer_commands.h"
#include "project/project_command.h"
#include "project/project_record.h"
#include "site/catchment_zones.h"
#include "site/ground_elevation.h"
#include "site/set_area.h"
#include "site/set_package.h"
#include "support/numbers.h"
#include "tables/table_commands.h"

namespace duvra::panel {

namespace {

using enum Control;
using command::Outcome;
using session::CommandInput;
using session::CommandReply;
using session::Session;

// The buttons a drawing edit makes stale.
constexpr std::array kEditingInvalidated = {Solve, View, Sewer, Output};

// What Start makes available.
constexpr std::array kStartEnables = {
    Edit,        Match,      SetLateral, Gelv,       Mhname,    ElvSet,    Latname,    Region,
    PackageScan, ErrDisplay, Direct,     ColorReset, DataReset, SetLength, SetPackage, GetMh,
    UpdateDwg,   SetSheet,   SetArea,    GetData,    Project,   Diameter,  GetExcel,   ByLen};
// What a loaded network makes available (Solve too, unless one package was loaded).
constexpr std::array kLoadEnables = {Sewer, Latral, Qsolve, SetExcel};
// What a complete solve makes available, in the order it enables them.
constexpr std::array kResultSet = {View, Output, SetData, OutToFile,    DsBlock,
                                   Main, CInv,   C,       SetDataBlock, ColorZone};
// What a network loaded from a workbook makes available, and what it takes away (the commands
// that work on the drawing's lines).
constexpr std::array kWorkbookLoadEnables = {Solve, Sewer, ColorZone, DrawPlan, SetExcel};
// The list is kStartEnables without GetExcel, plus SetData from kResultSet. Because GetExcel is
// left out, another workbook can be loaded straight afterwards. It shares no button with
// kWorkbookLoadEnables, so the order in which the two lists are applied does not matter; keep them
// disjoint. A command on the drawing's lines that is added to kStartEnables belongs here as well.
constexpr std::array kWorkbookLoadDisables = {
    Edit,      Match,      SetLateral, Gelv,       Mhname,    ElvSet,   Region,     Project,
    Diameter,  GetData,    SetData,    ColorReset, Direct,    Latname,  SetPackage, PackageScan,
    SetLength, ErrDisplay, DataReset,  GetMh,      UpdateDwg, SetSheet, SetArea,    ByLen};
// What "Import  Syncron" makes available as it opens the import window.
constexpr std::array kImportWindowEnables = {Sewer, ColorZone, DrawPlan, View};
// The same as kResultSet but for DsBlock, SetDataBlock and ColorZone, which a quick solve leaves
// as they were. Enabling View does not waive its row's need: SolvedNetwork is still checked when
// the button is pressed.
constexpr std::array kQuickSolveResults = {View, Output, SetData, OutToFile, Main, CInv, C};

// --- The functions of the rows that call a subsystem's function as it stands -------------------

Outcome RunEdit(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // By the time this runs the row has already disabled Solve, View, Sewer and Output, and it
  // enables nothing afterwards. Even an edit that stops early leaves them off until another
  // command turns them on, as GetData does for Sewer.
  return netedit::EditNetwork(context, in.sewerLayer);
}

Outcome RunMatch(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // Takes the same inputs as Edit and has the same effect on the buttons; unlike Edit, its row
  // writes no log line when pressed.
  return netedit::MatchNetwork(context, in.sewerLayer);
}

// The entry chosen in the panel's Latname or Mhname list.
netedit::NamingOption LateralNaming(const CommandInput& in) {
  // The cast takes the list's number as the enumerator's value with no range check, so the entries
  // of the panel's list must stay in step with LatnameOption. The mhname member is not named here
  // and keeps its default.
  return {.latname = static_cast<netedit::LatnameOption>(in.latnameOption)};
}
netedit::NamingOption ManholeNaming(const CommandInput& in) {
  // The mirror of LateralNaming: only mhname is set, and the list's numbers must match the values
  // of MhnameOption.
  return {.mhname = static_cast<netedit::MhnameOption>(in.mhnameOption)};
}

Outcome RunByLen(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // ByLen, SetLateral and Mhname all run this one function; the mode tells them apart. A change to
  // it therefore reaches three buttons.
  return netedit::SetLateralsAndNames(context, in.sewerLayer, netedit::NamingMode::RankByLength,
                                      LateralNaming(in));
}

Outcome RunSetLateral(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // Differs from RunByLen only in the mode. Its row differs too: SetLateral disables the four
  // buttons of kEditingInvalidated and sends the focus back to Start, while ByLen does neither.
  return netedit::SetLateralsAndNames(context, in.sewerLayer, netedit::NamingMode::RankByColour,
                                      LateralNaming(in));
}

Outcome RunMhname(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // Here the choice comes from the Mhname list, so the function receives the default latname
  // whatever the Latname list shows.
  return netedit::SetLateralsAndNames(context, in.sewerLayer, netedit::NamingMode::NameManholes,
                                      ManholeNaming(in));
}

Outcome RunElvSet(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // The value box is one field shared by several commands: RunDsBlock and RunSetLength pass the
  // same in.valueBox, so what the user last typed for one of them arrives here too.
  return site::InterpolateGroundElevations(context, in.sewerLayer, in.valueBox);
}

Outcome RunGelv(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return site::ApplyGelvTexts(context, in.sewerLayer);
}

Outcome RunRegion(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return site::BuildCatchmentZones(context, in.sewerLayer);
}

Outcome RunSetArea(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return site::AssignAreasFromPolylines(context, in.sewerLayer);
}

Outcome RunSetPackage(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return site::AssignPackages(context, in.sewerLayer);
}

Outcome RunPackageScan(Session& s, ui::Service& ui, const CommandInput& in, CommandReply& out) {
  auto context = s.Acad(ui);
  PackageScanResult scan = ScanPackages(context, in.sewerLayer);
  // The names are handed over whatever the outcome, so the panel can receive a list from a scan
  // that did not finish; packagesComplete is what tells the two apart. Moving the names out leaves
  // scan.outcome intact for the two reads below.
  out.packageNames = std::move(scan.names);
  out.packagesComplete = scan.outcome == Outcome::Done;
  return scan.outcome;
}

// The loaded network into the drawing as plan lines, after the project record.
// A refusal comes before the connection and the project record: the drawing stays as it was.
Outcome RunDrawPlan(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  // Built once, before ConnectAcad is given s.panel, so the check for a network and the drawing
  // itself work from the same layer and the same Excel setting.
  const acad::DrawPlanRequest request{in.sewerLayer, s.panel.excelMode != 0};
  auto context = s.Acad(ui);
  if (!acad::DrawPlanHasNetwork(context.feedback, s.network, request)) return Outcome::Stopped;
  if (!acad::ConnectAcad(s.cad, s.drawing, s.panel, context.feedback)) return Outcome::Stopped;
  // The record must succeed before any plan line is drawn. Stopping here returns without undoing
  // the connection made in the step before.
  if (!project::SetAcad(context)) return Outcome::Stopped;
  return acad::DrawPlan(context, request);
}

Outcome RunSolve(Session& s, ui::Service& ui, const CommandInput& in, CommandReply& out) {
  auto context = s.Acad(ui);
  const Outcome outcome = acad::SolveDrawing(context, in.simulate);
  if (outcome == Outcome::Done) {
    // Index 1 is read only after a Done solve, and the code relies on that solve having left a
    // line there. On any other outcome invertBase in the reply is not touched.
    const float invertUp = s.network.sewerLines[1].invertUp;
    // The cast to long long makes the text a whole number, without decimals, whatever fraction the
    // line's invert has.
    out.invertBase = support::NumberText(static_cast<long long>(support::Fix(invertUp)));
  }
  return outcome;
}

Outcome RunQuickSolve(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  // The engine is obtained from the context, so the context is declared first: locals are
  // destroyed in reverse order, and it outlives the engine. Unlike RunSolve, this puts no
  // invertBase in the reply.
  auto engine = context.Engine();
  return engine::QuickSolve(engine);
}

// The solved design onto the plan: texts, outfall blocks, SEWER records and the project store.
Outcome RunSetData(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  return annotate::SetDataToPlan(context);
}

// Flow arrows and manhole marks on the plan.
Outcome RunDirect(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return annotate::SetDirectionBlocks(context, in.sewerLayer);
}

// Data blocks on the lines whose colour is the value box's number.
Outcome RunDsBlock(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return annotate::SetDsBlocks(context, in.valueBox);
}

// Pipe and manhole data blocks on every line.
Outcome RunSetDataBlock(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  return annotate::SetDataBlocks(context);
}

// The Latname button carries no command: a click changes nothing and says nothing.
Outcome RunLatname(Session&, ui::Service&, const CommandInput&, CommandReply&) {
  // The choice in the Latname list takes effect later, when RunByLen or RunSetLateral reads it
  // through LateralNaming.
  return Outcome::Done;
}

Outcome RunMain(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::CopyMainLines(context);
}

Outcome RunSetLength(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::SetLengthTexts(context, in.sewerLayer, in.valueBox);
}

Outcome RunErrDisplay(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::ToggleErrorMarks(context);
}

Outcome RunDataReset(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // DataReset and UpdateDwg disable the same four buttons as Edit, but their rows leave the
  // keyboard focus where it is.
  return plantools::ResetNetworkData(context, in.sewerLayer);
}

Outcome RunUpdateDwg(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::UpdateDrawing(context, in.sewerLayer);
}

Outcome RunGetMh(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // Its row carries step 3, as Match's does, so either button makes the same guided step current.
  return plantools::GetManholeNames(context, in.sewerLayer);
}

Outcome RunSetExcel(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  // The context serves only for its feedback; the session and the ui go in directly. The row needs
  // Nothing, so the panel makes no check before this call.
  return excel::SetExcel(s, ui, context.feedback);
}

// A network from a workbook; the guide lights SEWER and Solve beside its own step.
Outcome RunGetExcel(Session& s, ui::Service& ui, const CommandInput&, CommandReply& out) {
  auto context = s.Acad(ui);
  const Outcome outcome = excel::GetExcel(s, ui, context.feedback);
  if (outcome == Outcome::Done) {
    // Frames count from 0 and steps from 1: SEWER's step 13 is frame 12 and Solve's step 14 is
    // frame 13. If those steps are renumbered in the table, change these numbers too. A load that
    // does not end Done leaves the reply as it came.
    out.litFrames = {12, 13};
    out.firstPackageChosen = true;
  }
  return outcome;
}

Outcome RunColorReset(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::ResetLineColours(context, in.sewerLayer);
}

Outcome RunC(Session& s, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::MarkMainLines(context);
}

Outcome RunSetSheet(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::SetSheet(context, in.sewerLayer);
}

Outcome RunColorZone(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // GetExcel and the import window can enable ColorZone while no drawing is attached; the row's
  // need, Drawing, is then what keeps this from running.
  return plantools::ColourZones(context, in.sewerLayer);
}

Outcome RunCInv(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // The base comes from the panel's input, not from the network, although RunSolve replies with a
  // value of the same name.
  return plantools::ColourInvertBands(context, in.sewerLayer, in.invertBase);
}

Outcome RunAsbuiltDia(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::CompareAsbuiltDiameters(context, in.sewerLayer);
}

Outcome RunCommand39(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  // No list in this table enables or disables Command39, AsbuiltDia or DepthVelocity; of the row's
  // columns, only the need for a drawing holds them back.
  return plantools::CopyDesignToAsbuilt(context, in.sewerLayer);
}

Outcome RunDepthVelocity(Session& s, ui::Service& ui, const CommandInput& in, CommandReply&) {
  auto context = s.Acad(ui);
  return plantools::ShowDepthAndVelocity(context, in.sewerLayer);
}

// --- The table ---------------------------------------------------------------------------------
// control, step, need, invalidates, enables, run, escape, focusStart, announce
constexpr CommandRow kCommands[] = {
    {Start, 1, Need::Nothing, {}, kStartEnables, &AttachDrawing},
    {Edit, 2, Need::Drawing, kEditingInvalidated, {}, &RunEdit, true, true, "EDIT"},
    {Match, 3, Need::Drawing, kEditingInvalidated, {}, &RunMatch, true, true},
    {ByLen, 4, Need::Drawing, {}, {}, &RunByLen},
    {SetLateral, 5, Need::Drawing, kEditingInvalidated, {}, &RunSetLateral, true, true},
    {Mhname, 6, Need::Drawing, {}, {}, &RunMhname},
    {ElvSet, 7, Need::Drawing, kEditingInvalidated, {}, &RunElvSet, true, true},
    {Gelv, 8, Need::Drawing, kEditingInvalidated, {}, &RunGelv, true, true},
    {Region, 9, Need::Drawing, kEditingInvalidated, {}, &RunRegion, true, true},
    {SetArea, 0, Need::Drawing, {}, {}, &RunSetArea},
    {SetPackage, 0, Need::Drawing, {}, {}, &RunSetPackage},
    {PackageScan, 0, Need::Drawing, {}, {}, &RunPackageScan},
    {GetData, 10, Need::Drawing, {}, kLoadEnables, &LoadNetwork},
    {Project, 11, Need::Drawing, {}, {}, &project::ProjectCommand, false},
    {DrawPlan, 19, Need::NetworkToDraw, {}, {}, &RunDrawPlan},
    {Solve, 14, Need::Network, {}, kResultSet, &RunSolve},
    {Qsolve, 0, Need::Network, {}, kQuickSolveResults, &RunQuickSolve},
    {SetData, 0, Need::Lines, {}, {}, &RunSetData},
    {Direct, 0, Need::Lines, {}, {}, &RunDirect},
    {DsBlock, 0, Need::Lines, {}, {}, &RunDsBlock},
    {SetDataBlock, 0, Need::Lines, {}, {}, &RunSetDataBlock},
    {Latname, 0, Need::Nothing, {}, {}, &RunLatname, false},
    {View, 15, Need::SolvedNetwork, {}, {}, &profile::designer::ViewCommand, false},
    {Main, 0, Need::Network, {}, {}, &RunMain},
    {SetLength, 0, Need::Drawing, {}, {}, &RunSetLength},
    {ErrDisplay, 0, Need::Drawing, {}, {}, &RunErrDisplay},
    {SetExcel, 20, Need::Nothing, {}, {}, &RunSetExcel},
    {DataReset, 0, Need::Drawing, kEditingInvalidated, {}, &RunDataReset},
    {UpdateDwg, 0, Need::Drawing, kEditingInvalidated, {}, &RunUpdateDwg},
    {GetMh, 3, Need::Drawing, {}, {}, &RunGetMh},
    {Sewer, 13, Need::Network, {}, {}, &tables::SewerTableCommand, false},
    {Diameter, 12, Need::Drawing, {}, {}, &tables::DiameterTableCommand, false},
    {Output, 16, Need::Network, {}, {}, &tables::OutputTableCommand, false},
    {Latral, 0, Need::Network, {}, {}, &tables::LateralTableCommand},
    {OutToFile, 0, Need::Drawing, {}, {}, &tables::TableReportCommand},
    {OutToFileBrowse, 0, Need::Nothing, {}, {}, &tables::OutputConfigCommand, false},
    {GetExcel,
     17,
     Need::Nothing,
     {},
     kWorkbookLoadEnables,
     &RunGetExcel,
     true,
     false,
     {},
     kWorkbookLoadDisables},
    {ImportSyncron,
     18,
     Need::Nothing,
     {},
     kImportWindowEnables,
     &excel::ImportWindowCommand,
     false},
    {Command43, 0, Need::Nothing, {}, {}, &excel::ImportWindowCommand, false},
    {ColorReset, 0, Need::Drawing, {}, {}, &RunColorReset},
    {C, 0, Need::Lines, {}, {}, &RunC},
    {ColorZone, 0, Need::Drawing, {}, {}, &RunColorZone},
    {SetSheet, 0, Need::Drawing, {}, {}, &RunSetSheet},
    {DepthVelocity, 0, Need::Drawing, {}, {}, &RunDepthVelocity},
    {CInv, 0, Need::Drawing, {}, {}, &RunCInv},
    {AsbuiltDia, 0, Need::Drawing, {}, {}, &RunAsbuiltDia},
    {Command39, 0, Need::Drawing, {}, {}, &RunCommand39},
    {Asbuilt, 0, Need::Nothing, {}, {}, &tables::AsbuiltTableCommand, false},
    {Simulate, 21, Need::Nothing, {}, {}, nullptr, false},
    {TextWindow, 0, Need::Nothing, {}, {}, nullptr, false},
};

}  // namespace

// The span views a constant array that lasts as long as the program, so callers may keep it, or a
// row's address, without copying.
std::span<const CommandRow> CommandTable() { return kCommands; }

// Searches from the top and stops at the first match, so a second row for the same control would
// never be found. A row that is found may still have a null run, as Simulate and TextWindow do:
// check both the pointer and its run before calling.
const CommandRow* FindCommand(Control control) {
  for (const CommandRow& row : kCommands) {
    if (row.control == control) return &row;
  }
  return nullptr;
}

}  // namespace duvra::panel
