// The designer's toolbar "Draw" and its frame over the profile view: the controls and their
// defaults, the greyed sheet choice, a sheet drawn into the drawing's layout, and Close.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include <filesystem>

#include <gtest/gtest.h>

#include "cad/undo_journal.h"
#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "profile/designer/qt/designer_window.h"
#include "profile/designer/qt/draw_frame.h"

namespace duvra::profile::designer {
namespace {

using panel::Control;

// Drives the designer's Draw frame from the outside: a chain drawing is loaded and solved through
// the panel, View opens the designer, and the tests click the frame's buttons. Each answer the
// program will ask for is queued in the scripted ui before the click that needs it, and the
// results are read from the drawing, its Undo journal and the panel's log. The fixture's session
// is shared by all these steps, so Open has to run before anything else in a test.
class DrawFrameTest : public panel::testing::PanelButtonFixture {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time from sharing one file.
    settingsFile = std::filesystem::temp_directory_path() /
                   ("duvra-drawframe-" + std::to_string(::getpid()) + ".cfg");
    // A file left by an earlier run with the same id must not supply settings to this one.
    std::filesystem::remove(settingsFile);
  }
  void TearDown() override { std::filesystem::remove(settingsFile); }

  // The order matters: the drawing must exist before Start, the criteria before Solve, and the
  // settings path before View, so the designer works with the temporary file. Returns null if no
  // visible designer is found, which callers assert on first.
  DesignerWindow* Open() {
    panel::testing::AddChainDrawing(session.cad, 8);
    Start();
    panel::testing::SetDesignCriteria(session.cad.ActiveDocument());
    Click(Control::GetData);
    Click(Control::Solve);
    session.panel.settingsPath = settingsFile.string();
    Click(Control::View);
    // View hands back no pointer, so the designer is looked up among the application's top-level
    // widgets; hidden ones are passed over.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) return d;
    }
    return nullptr;
  }

  std::filesystem::path settingsFile;
};

TEST_F(DrawFrameTest, ToolbarDrawOpensTheFrameThatDrawsIntoTheLayout) {
  DesignerWindow* window = Open();
  ASSERT_NE(window, nullptr);
  QPushButton* toolbarDraw = window->button("Draw");
  ASSERT_NE(toolbarDraw, nullptr);
  EXPECT_EQ(toolbarDraw->toolTip(), "Draw sheets in the drawing window");
  EXPECT_EQ(toolbarDraw->parentWidget(), window->toolbar());
  DrawFrame* frame = window->drawFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isVisible());

  toolbarDraw->click();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->parentWidget(), window->view()) << "the frame floats over the profile view";
  EXPECT_EQ(window->designer().CurrentPlotMode(), render::PlotMode::Screen);
  EXPECT_TRUE(frame->blockAttrib()->isChecked());
  EXPECT_FALSE(frame->lineText()->isChecked());
  EXPECT_TRUE(frame->explode()->isChecked());
  EXPECT_TRUE(frame->askPoint()->isChecked());
  EXPECT_FALSE(frame->selectSheet()->isEnabled());
  for (const char* caption :
       {"Draw", "Draw All", "Del Ref.", "Close", "DXF", "Del Format", "Sheet By Lat"}) {
    QPushButton* b = frame->button(caption);
    ASSERT_NE(b, nullptr) << caption;
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption)) << caption;
  }
  EXPECT_EQ(frame->button("Del Ref.")->toolTip(), "Del Prf Refrence");

  // Turning on line text greys the explode box but keeps its tick.
  frame->lineText()->click();
  EXPECT_FALSE(frame->explode()->isEnabled());
  EXPECT_TRUE(frame->explode()->isChecked());

  cad::Document& drawing = *session.drawing.acadDoc;
  // Counted before drawing, because the layout may already hold entities; only growth is checked.
  const std::size_t before = drawing.PaperSpace().Count();
  ui.expectPoint("Enter Insertion point: ", ui::Point{50, 60, 0});
  frame->button("Draw")->click();
  EXPECT_GT(drawing.PaperSpace().Count(), before);
  // Drawing leaves space 0 active, and Close at the end of the test brings back 1.
  EXPECT_EQ(drawing.ActiveSpace(), 0);
  EXPECT_EQ(window->designer().CurrentPlotMode(), render::PlotMode::Screen);

  // Del Ref. erases the profiles' references from the plan in one step of the drawing's Undo.
  cad::UndoJournal& journal = drawing.Journal();
  // A reference planted by hand in model space; its layer is what marks it for Del Ref.
  cad::Text& reference = drawing.ModelSpace().AddText("A-1", {0, 0, 0}, 1.0);
  reference.SetLayer("Sheet-index");
  frame->button("Del Ref.")->click();
  EXPECT_TRUE(reference.IsErased());
  EXPECT_EQ(journal.UndoName(), "Del Ref.");
  // A single Undo has to bring the text back, which shows the erase was recorded as a step.
  ASSERT_TRUE(journal.Undo());
  EXPECT_FALSE(reference.IsErased());

  frame->button("Close")->click();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(drawing.ActiveSpace(), 1);
  EXPECT_TRUE(ui.scriptFinished());
}

// "Draw All" after the point pick, which leaves the program's main window in front: the designer
// comes back to the front, shows the sheets as they are drawn and logs what it drew.
TEST_F(DrawFrameTest, DrawAllBringsTheDesignerBackAndLogsTheSheetsDrawn) {
  DesignerWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->button("Draw")->click();
  const int sheets = static_cast<int>(window->designer().SheetList().size());
  ASSERT_GE(sheets, 1);
  // Runs during the pick. The local designer pointer hides the fixture's main window of the same
  // name, hence this->window.
  ui.whilePointPicked = [this] {
    this->window.activateWindow();  // as the pick does when it ends
    EXPECT_TRUE(QTest::qWaitForWindowActive(&this->window));
  };
  ui.expectPoint("Enter Insertion point: ", ui::Point{50, 60, 0});
  window->drawFrame()->button("Draw All")->click();
  // Cleared so the hook does not run in a later pick.
  ui.whilePointPicked = nullptr;
  EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the designer is in front again";
  const std::string drawing = session.drawing.acadDoc->Name();
  // Only the log's tail is compared, since earlier commands may have logged too; with 2 sheets it
  // reads "Draw All: 2 of 2 sheets drawn into" and the drawing's name.
  EXPECT_TRUE(Panel().logText().ends_with("Draw All: " + std::to_string(sheets) + " of " +
                                          std::to_string(sheets) + " sheets drawn into " + drawing +
                                          "\r\n"))
      << Panel().logText();
  EXPECT_TRUE(ui.scriptFinished());
}

}  // namespace
}  // namespace duvra::profile::designer
