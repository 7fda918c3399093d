// The panel's command logic without windows (also run under the sanitizers).

#include "panel_test_support/fake_panel_view.h"
#include "acad/connect.h"
#include "cad/dxf/dxf_file.h"
#include "panel/panel_controller.h"
#include "panel_network.h"
#include "ui/testing/scripted_service.h"

#include <gtest/gtest.h>

namespace duvra::panel {
namespace {

// Runs panel commands through a real PanelController and reads their effect from three places it
// shares with the test: the session's tables and flags, a fake view's fields and frames, and a
// scripted service's messages, log and polls. Most tests follow one path: make a drawing, Start,
// write the design criteria, Get Data, then Solve or the command under test. A message a command
// will show is queued with expectMessage before that command runs. Esc is likewise armed
// beforehand, counted in polls.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock keeps times taken from the session the same in each run; it is set before
    // Initialize so that the controller starts with it.
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
    controller.Initialize();
  }
  // The second message holds the active drawing's name, read when this is called, so a test has to
  // add its drawing and make it active first. Both messages are queued before Run, in the order
  // they are expected.
  void Start() {
    ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
    ui.expectMessage("ActiveDocument=" + session.cad.ActiveDocument().Name(),
                     ui::MessageAnswer::Ok);
    controller.Run(Control::Start);
  }

  session::Session session;
  ui::testing::ScriptedService ui;
  testing::FakePanelView view;
  // Has to stay below the other three members: C++ constructs members in declaration order and
  // destroys them in reverse, so the session, service and view exist for the controller's whole
  // life.
  PanelController controller{session, ui, view};
};

TEST_F(Controller, CreationLeavesOnlyTheWiredCommandsClickable) {
  EXPECT_TRUE(view.ControlEnabled(Control::Start));
  EXPECT_TRUE(view.ControlEnabled(Control::TextWindow));
  EXPECT_TRUE(view.ControlEnabled(Control::ImportSyncron));
  // Asked of the controller and of the view, because a command can be enabled by its rules while
  // its button is not clickable.
  EXPECT_TRUE(controller.CommandEnabled(Control::OutToFileBrowse));  // ".." from the start
  EXPECT_TRUE(view.ControlEnabled(Control::OutToFileBrowse));
  EXPECT_FALSE(view.ControlEnabled(Control::Solve));
  EXPECT_EQ(view.FieldText(Field::PackageList), "All");
  EXPECT_FALSE(view.FieldEnabled(Field::SystemList));
  EXPECT_EQ(ui.logLines().front(), "DUVRA");
}

TEST_F(Controller, ImportSyncronOpensTheWindowAndAnImportSwitchesToSheetData) {
  // Command43 opens the same window but enables neither the System field nor Sewer; the second
  // opening below, through ImportSyncron, does both.
  controller.Run(Control::Command43);
  EXPECT_EQ(view.importFormsShown, 1);
  EXPECT_FALSE(view.FieldEnabled(Field::SystemList));
  EXPECT_FALSE(controller.CommandEnabled(Control::Sewer));

  controller.Run(Control::ImportSyncron);
  EXPECT_EQ(view.importFormsShown, 2);
  EXPECT_TRUE(view.HighlightVisible(17));
  EXPECT_TRUE(view.HighlightVisible(kViewFrame));
  EXPECT_TRUE(view.FieldEnabled(Field::SystemList));
  for (Control c : {Control::Sewer, Control::ColorZone, Control::DrawPlan, Control::View})
    EXPECT_TRUE(controller.CommandEnabled(c)) << static_cast<int>(c);
  // Opening the window does not switch the session to sheet data; a completed import does.
  EXPECT_EQ(session.panel.excelMode, 0);
  EXPECT_FALSE(controller.CommandEnabled(Control::Solve));

  testing::AddChainDrawing(session.cad, 2);
  Start();
  // Start must have enabled Edit, otherwise the check below that an import takes it away would
  // pass on a command that was never enabled.
  ASSERT_TRUE(controller.CommandEnabled(Control::Edit));
  // Called directly, in place of a window reporting a finished import. Solve becomes available
  // without Get Data, while the commands that work from the drawing go.
  controller.NetworkImported();
  EXPECT_TRUE(controller.CommandEnabled(Control::Solve));
  EXPECT_TRUE(controller.CommandEnabled(Control::SetExcel));
  EXPECT_FALSE(controller.CommandEnabled(Control::Edit));
  EXPECT_FALSE(controller.CommandEnabled(Control::GetData));
}

TEST_F(Controller, ImportSyncronSetForASynchronisationTakesSolveAway) {
  testing::AddChainDrawing(session.cad, 3);
  Start();
  testing::SetDesignCriteria(session.cad.ActiveDocument());
  controller.Run(Control::GetData);
  ASSERT_TRUE(controller.CommandEnabled(Control::Solve));

  // The fake window's setting for a synchronisation. The result commands are enabled as for an
  // import, but the kViewFrame highlight stays off and Solve is taken away.
  view.importChosen = false;
  controller.Run(Control::ImportSyncron);
  EXPECT_FALSE(controller.CommandEnabled(Control::Solve));
  EXPECT_TRUE(view.HighlightVisible(17));
  EXPECT_FALSE(view.HighlightVisible(kViewFrame));
  for (Control c : {Control::Sewer, Control::ColorZone, Control::DrawPlan, Control::View})
    EXPECT_TRUE(controller.CommandEnabled(c)) << static_cast<int>(c);

  // Set for an import, the window leaves Solve as it was.
  controller.Run(Control::GetData);
  // Get Data has just been run again to bring Solve back, so the check below judges this opening
  // alone and not the synchronisation before it.
  view.importChosen = true;
  controller.Run(Control::ImportSyncron);
  EXPECT_TRUE(controller.CommandEnabled(Control::Solve));
}

// Get Data chooses the Dia Select it read as a user would, so every marker text agrees with it.
TEST_F(Controller, GetDataWritesTheDiaSelectItReadIntoEveryMarkerText) {
  cad::Document& document = testing::AddChainDrawing(session.cad, 2);
  Start();
  testing::SetDesignCriteria(document);
  const auto markers = document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("TEXT")},
                                                       &document.Layers().Item("DUVRA"));
  // Exactly one marker text exists at this point, so the one added below makes two and it is clear
  // which holds which value.
  ASSERT_EQ(markers.size(), 1u);
  cad::Entity* first = markers.front();
  cad::XData title = first->GetXData("Title");
  // Guards the direct write to item 10, which needs at least 11 items.
  ASSERT_GT(title.Size(), 10u);
  title.values[10] = cad::Value(5.0);
  first->SetXData(title);
  // The second marker gets a copy of the same record with 1 in item 10 where the first has 5. Get
  // Data reads 5, selects list entry 4 (entries count from 0, choices from 1) and overwrites the
  // second marker's 1 with 5.
  cad::Text& second = document.ModelSpace().AddText("DUVRA", {0, 0, 0}, 1.0);
  second.SetLayer("DUVRA");
  title.values[10] = cad::Value(1.0);
  second.SetXData(title);

  controller.Run(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 2);
  EXPECT_EQ(session.panel.diaSelect, 5);
  EXPECT_EQ(view.ListIndex(Field::DiaSelect), 4);
  EXPECT_EQ(second.GetXData("Title").Number(10), 5.0);
  EXPECT_EQ(first->GetXData("Title").Number(10), 5.0);
}

TEST_F(Controller, StepHighlighter) {
  // Steps count from 1 and frames from 0, so step 3 lights frame 2. ShowHighlightFrame takes the
  // frame number itself, and -1 hides them all.
  controller.HighlightStep(3);
  EXPECT_TRUE(view.HighlightVisible(2));
  EXPECT_TRUE(controller.CommandEnabled(Control::Start));
  controller.ShowHighlightFrame(0);
  EXPECT_TRUE(view.HighlightVisible(0));
  EXPECT_TRUE(view.HighlightVisible(17));
  controller.ShowHighlightFrame(-1);
  for (int frame = 0; frame < kFrameCount; ++frame) EXPECT_FALSE(view.HighlightVisible(frame));
  // The count runs from the view's creation, SetUp included: three highlight calls, the hiding one
  // among them, give three reshapes.
  EXPECT_EQ(view.reshapes, 3);
}

TEST_F(Controller, StartGetDataSolveAndEsc) {
  testing::AddChainDrawing(session.cad, 4);
  Start();
  ASSERT_TRUE(controller.CommandEnabled(Control::GetData));
  testing::SetDesignCriteria(session.cad.ActiveDocument());

  // Esc at the first poll: the earlier (empty) tables stay, nothing is enabled.
  ui.pressEscapeAtPoll(ui.pollCount() + 1);
  controller.Run(Control::GetData);
  EXPECT_EQ(ui.status(), "Ready");
  EXPECT_EQ(ui.progressValue(), 0);
  EXPECT_EQ(session.network.lineCount, 0);
  EXPECT_FALSE(controller.CommandEnabled(Control::Solve));

  // The same command without a new Esc must load all 4 lines, which shows that the stopped run
  // left nothing behind that blocks the next.
  controller.Run(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 4);
  EXPECT_TRUE(view.ControlEnabled(Control::Solve));
  controller.Run(Control::Solve);
  EXPECT_EQ(session.engine.solveState, 2);
  EXPECT_TRUE(controller.CommandEnabled(Control::View));
  EXPECT_TRUE(controller.CommandEnabled(Control::Output));
  // Back at zero after a stopped command and two completed ones, so each command that was entered
  // has also been left.
  EXPECT_EQ(ui.commandDepth(), 0);
}

TEST_F(Controller, SolveStoppedByEscEnablesNoResults) {
  testing::AddChainDrawing(session.cad, 4);
  Start();
  testing::SetDesignCriteria(session.cad.ActiveDocument());
  controller.Run(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 4);
  // pollCount() already includes the polls of Get Data, so +1 means the first poll inside Solve.
  // Arming it before Get Data would stop the load instead.
  ui.pressEscapeAtPoll(ui.pollCount() + 1);
  controller.Run(Control::Solve);
  EXPECT_FALSE(controller.CommandEnabled(Control::View));
  EXPECT_FALSE(controller.CommandEnabled(Control::Output));
  EXPECT_EQ(ui.logLines().back(), "Cancel");
}

// Latral after Solve: the incoming line of highest lateral rank (MAA item 7) continues the main
// line, whatever the lines' colours say, and a stale "esc" of an earlier command does not stop it.
TEST_F(Controller, LatralOrdersTheBranchesByLateralRank) {
  // Lines 1 (west) and 2 (north) end at J, line 3 runs on from J to the outfall along lateral
  // "B". Line 2 and the trunk rank 1, line 1 ranks 2; the colours rank line 1 first.
  cad::Document& document = session.cad.Documents().Add();
  session.cad.SetActiveDocument(document);
  document.Layers().Add("sewer");
  struct Drawn {
    cad::Point3 from, to;
    const char *fromName, *toName, *lateral;
    int rank, colour;
  };
  // Each line is 40 long in plan and falls 0.4, so neither length nor slope can decide between the
  // two that meet at J.
  const Drawn drawn[] = {{{0, 0, 100.4}, {40, 0, 100.0}, "A", "J", "A", 2, 1},
                         {{40, 40, 100.4}, {40, 0, 100.0}, "B", "J", "B", 1, 3},
                         {{40, 0, 100.0}, {80, 0, 99.6}, "J", "O", "B", 1, 5}};
  int number = 0;
  for (const Drawn& d : drawn) {
    cad::Line& line = document.ModelSpace().AddLine(d.from, d.to);
    line.SetLayer("sewer");
    line.SetColor(d.colour);
    // The number is raised before use, so the lines are 1, 2 and 3 in drawing order, the same
    // numbers the branch and link checks below use.
    cad::XData maa = testing::MaaRecord(++number);
    maa.values[7] = cad::Value(static_cast<double>(d.rank));
    line.SetXData(maa);
    cad::XData sewer = testing::SewerRecord(number, 2.0);
    sewer.values[1] = cad::Value(d.fromName);
    sewer.values[2] = cad::Value(d.toName);
    sewer.values[8] = cad::Value(d.lateral);
    line.SetXData(sewer);
  }
  Start();
  testing::SetDesignCriteria(document);
  controller.Run(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 3);
  controller.Run(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2);

  session.engine.abortFlag = "esc";  // left by an earlier command
  controller.Run(Control::Latral);
  EXPECT_NE(ui.status(), "Error");
  ASSERT_EQ(session.engine.branchCount, 2);
  EXPECT_EQ(session.engine.branches[1].firstLine, 2);
  EXPECT_EQ(session.engine.branches[1].lastLine, 3);
  EXPECT_EQ(session.engine.branches[2].firstLine, 1);
  EXPECT_EQ(session.engine.branches[2].lastLine, 1);
  EXPECT_EQ(session.engine.links[3].mainUpLine, 2);
}

TEST_F(Controller, DrawPlanDrawsANetworkFromExcelData) {
  ui.expectMessage(std::string(kNeedNetwork), ui::MessageAnswer::Ok);
  controller.Run(Control::DrawPlan);

  // Lines are numbered from 1, so two lines need three slots and slot 0 stays unused.
  session.network.ResizeSewerLines(3);
  session.network.lineCount = 2;
  for (int i = 1; i <= 2; ++i) {
    auto& line = session.network.sewerLines[static_cast<std::size_t>(i)];
    line.x1 = 40.0f * static_cast<float>(i - 1);
    line.x2 = line.x1 + 40.0f;
    line.length = 40.0f;
    line.groundUp = 100.0f;
    line.groundDown = 99.0f;
  }
  session.engine.ResetLineTables(2);
  session.engine.links[1].downLine = 2;
  session.engine.links[2].mainUpLine = 1;
  // Marks the tables as sheet data. After Get Data this is 0, and Draw Plan refuses the network.
  session.panel.excelMode = -1;
  // No Start has run here, so Draw Plan makes the connection itself and shows the same two
  // messages.
  ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
  ui.expectMessage("ActiveDocument=" + session.cad.ActiveDocument().Name(), ui::MessageAnswer::Ok);
  view.SetFieldText(Field::SewerLayer, "sewer");
  controller.Run(Control::DrawPlan);
  EXPECT_EQ(session.panel.currentStep, 19);
  cad::Document& document = session.cad.ActiveDocument();
  const auto lines = document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")},
                                                     &document.Layers().Item("sewer"));
  EXPECT_EQ(lines.size(), 2u);
}

// Get Data loads tables that are not solved, whatever was solved before; tables that hold a
// design are solved by Qsolve, and the refusal says which button to press.
TEST_F(Controller, GetDataResetsTheSolvedStateAndQsolveSolvesADesign) {
  testing::AddChainDrawing(session.cad, 4);
  Start();
  testing::SetDesignCriteria(session.cad.ActiveDocument());
  controller.Run(Control::GetData);
  controller.Run(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2);
  // A copy by value, because the next Get Data replaces the session's table.
  const model::SewerLineTable designed = session.network.sewerLines;

  controller.Run(Control::GetData);
  // View stays enabled after the reload, so it is the command itself that must notice the unsolved
  // state when it runs.
  ASSERT_TRUE(controller.CommandEnabled(Control::View));
  ui.expectMessage("The network is not solved. Run Solve first.", ui::MessageAnswer::Ok);
  controller.Run(Control::View);
  EXPECT_EQ(view.designersShown, 0) << "the designer opened on unsolved tables";

  // The drawing's records carrying the design, as a designed drawing's do.
  session.network.sewerLines = designed;
  // The solve state is unchanged since the last refusal; only the line table now holds a design,
  // and that alone changes the wording of the message.
  ui.expectMessage(
      "The network is not solved. Press Qsolve to compute the design it holds, or Solve to "
      "design it anew.",
      ui::MessageAnswer::Ok);
  controller.Run(Control::View);
  EXPECT_EQ(view.designersShown, 0);
  controller.Run(Control::Qsolve);
  EXPECT_EQ(session.engine.solveState, 2);
  controller.Run(Control::View);
  EXPECT_EQ(view.designersShown, 1);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const model::SewerLine& now = session.network.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& then = designed[static_cast<std::size_t>(i)];
    EXPECT_EQ(now.diameter, then.diameter);
    EXPECT_EQ(now.slope, then.slope);
    EXPECT_EQ(now.invertUp, then.invertUp);
    // The downstream invert may differ by up to 0.0005, while the other values must come back from
    // Qsolve exactly.
    EXPECT_NEAR(now.invertDown, then.invertDown, 0.0005);
    EXPECT_EQ(now.minCover, then.minCover);
  }
}

// A network loaded from the drawing is not drawn again: one message, and the drawing saved
// afterwards is the drawing saved before.
TEST_F(Controller, ARefusedDrawPlanLeavesTheDrawingAsItWas) {
  testing::AddChainDrawing(session.cad, 4);
  Start();
  testing::SetDesignCriteria(session.cad.ActiveDocument());
  controller.Run(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 4);
  // Taken after Get Data, which can itself write to the drawing's marker texts, so that a
  // difference can come only from Draw Plan.
  const std::string before = dxf::WriteDxf(session.cad.ActiveDocument());
  ui.expectMessage(
      "Draw Plan needs a connected drawing and a network loaded by Get Excel or Import.",
      ui::MessageAnswer::Ok);
  // With the layer filled in, the refusal can be due only to where the network came from, not to
  // an empty field.
  view.SetFieldText(Field::SewerLayer, "sewer");
  controller.Run(Control::DrawPlan);
  EXPECT_EQ(dxf::WriteDxf(session.cad.ActiveDocument()), before);
  EXPECT_EQ(session.network.lineCount, 4);
}

}  // namespace
}  // namespace duvra::panel
