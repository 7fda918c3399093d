// The annotation buttons of the panel as a user presses them: enabled by their commands, run on a
// drawing attached with Start, loaded with Get Data and designed with Solve.

#include <QLineEdit>

#include <gtest/gtest.h>

#include "cad/block.h"
#include "cad/document.h"
#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"

namespace duvra::panel {
namespace {

using testing::AddChainDrawing;
using testing::SetDesignCriteria;

class AnnotationButtons : public testing::PanelButtonFixture {
 protected:
  void SetUp() override {
    // A fixed clock keeps whatever is derived from the time the same in every run.
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
  }
  std::size_t On(const std::string& type, const std::string& layer) {
    cad::Document& document = session.cad.ActiveDocument();
    cad::Layer* found = document.Layers().Find(layer);
    // A layer not yet made counts as empty, so a test can expect 0 before a command has run.
    if (found == nullptr) return 0;
    return document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName(type)}, found).size();
  }
  void StartLoadAndSolve(int lines) {
    AddChainDrawing(session.cad, lines);
    Start();
    SetDesignCriteria(session.cad.ActiveDocument());
    Click(Control::GetData);
    ASSERT_EQ(session.network.lineCount, lines);
    Click(Control::Solve);
    ASSERT_EQ(session.engine.solveState, 2);
  }
};

TEST_F(AnnotationButtons, SetDataWaitsForSolveThenAnnotatesThePlan) {
  AddChainDrawing(session.cad, 4);
  Start();
  EXPECT_FALSE(Clickable(Control::SetData));
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  EXPECT_FALSE(Clickable(Control::SetData));
  Click(Control::Solve);
  ASSERT_TRUE(Clickable(Control::SetData));
  // Read after Solve, so the comparison below sees only what Set Data does to the step.
  const int step = session.panel.currentStep;

  Click(Control::SetData);
  // The counts follow from the four lines: one length text and two coordinate texts per line, and
  // a single block for the outfall.
  EXPECT_EQ(On("TEXT", "OUT-Len"), 4u);
  EXPECT_EQ(On("TEXT", "Cordinate"), 8u);
  EXPECT_EQ(On("INSERT", "OUT-TEXT"), 1u);
  EXPECT_EQ(session.panel.currentStep, step);  // the step stays
  EXPECT_TRUE(Panel().logText().ends_with("Set data...\r\n"));
  EXPECT_EQ(Panel().statusText().toStdString(), "");
  EXPECT_EQ(ui.commandDepth(), 0);
}

// Calls Run on the controller because the button stays disabled until Solve; that way the
// command's own checks are reached. They are met in order: no drawing, no network loaded, network
// not solved.
TEST_F(AnnotationButtons, SetDataBeforeItsInputSaysWhatIsMissing) {
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  Controller().Run(Control::SetData);
  AddChainDrawing(session.cad, 2);
  Start();
  ui.expectMessage(std::string(kNeedNetwork), ui::MessageAnswer::Ok);
  Controller().Run(Control::SetData);
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  ui.expectMessage("The network is not solved. Run Solve first.", ui::MessageAnswer::Ok);
  Controller().Run(Control::SetData);
  EXPECT_EQ(On("TEXT", "OUT-Len"), 0u);
  EXPECT_TRUE(ui.scriptFinished());
}

TEST_F(AnnotationButtons, DirectRunsOnALoadedNetworkAndLatnameDoesNothing) {
  AddChainDrawing(session.cad, 3);
  Start();
  ASSERT_TRUE(Clickable(Control::Direct));
  ASSERT_TRUE(Clickable(Control::Latname));
  // The button is clickable with no network loaded, so the refusal has to come from running the
  // command; the box is scripted before the click that raises it.
  ui.expectMessage(std::string(kNeedNetwork), ui::MessageAnswer::Ok);
  Click(Control::Direct);
  EXPECT_EQ(On("INSERT", "direct"), 0u);

  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  // No Solve in between: a loaded network is enough for Direct, which inserts two blocks for each
  // of the three lines.
  Click(Control::Direct);
  EXPECT_EQ(On("INSERT", "direct"), 6u);
  EXPECT_TRUE(Panel().logText().ends_with("Dirrect...\r\n"));

  // Log, status and step are taken right before the click, so a change Latname made to them would
  // show.
  const std::string log = Panel().logText();
  const std::string status = Panel().statusText().toStdString();
  const int step = session.panel.currentStep;
  Click(Control::Latname);
  EXPECT_EQ(Panel().logText(), log);
  EXPECT_EQ(Panel().statusText().toStdString(), status);
  EXPECT_EQ(session.panel.currentStep, step);
  EXPECT_TRUE(ui.scriptFinished());
}

TEST_F(AnnotationButtons, DsBlockAndSetDataBlockAfterSolve) {
  AddChainDrawing(session.cad, 4);
  Start();
  EXPECT_FALSE(Clickable(Control::DsBlock));
  EXPECT_FALSE(Clickable(Control::SetDataBlock));
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  Click(Control::Solve);
  ASSERT_TRUE(Clickable(Control::DsBlock));
  ASSERT_TRUE(Clickable(Control::SetDataBlock));

  Click(Control::SetDataBlock);
  EXPECT_EQ(On("INSERT", "OUT-TEXT"), 4u + 5u);  // pipe blocks, manhole blocks and the outfall's
  // One leader per manhole block: four at the line starts and one at the outfall.
  EXPECT_EQ(On("LINE", "OUT-TEXT"), 5u);
  EXPECT_TRUE(Panel().logText().ends_with("Set Data Block...\r\n"));

  // The lines are drawn in the colour of their layer (256).
  Panel().box(Field::ValueBox)->setText("256");
  // The message carries the number of lines found and the colour typed into the box, and has to be
  // scripted before the click.
  ui.expectMessage("4 Sewer Line With Color = 256 Found", ui::MessageAnswer::Ok);
  Click(Control::DsBlock);
  // These inserts are on a layer of their own, so the blocks SetDataBlock left on OUT-TEXT do not
  // add to the count.
  EXPECT_EQ(On("INSERT", "DS"), 4u);
  EXPECT_TRUE(Panel().logText().ends_with("DS Block...\r\n"));
  EXPECT_TRUE(ui.scriptFinished());
  EXPECT_EQ(ui.commandDepth(), 0);
}

}  // namespace
}  // namespace duvra::panel
