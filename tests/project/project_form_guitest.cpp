// The project window and the table window with widgets (offscreen).

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "acad_test_bench.h"
#include "project/qt/infiltration_window.h"
#include "project/qt/project_form_window.h"

namespace duvra::project {
namespace {

using acad::testing::Bench;

void ClickTab(QTabBar* tabs, int index) {
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// The tab strip shows "Title" chosen on opening: the Title page shows with it.
TEST(ProjectWindow, OpensOnTheTitlePage) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  b.criteria.projectName = "Town sewers";
  auto* window = new ProjectFormWindow(b.context, model::ProgramFolders{});
  window->resize(window->sizeHint());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->Tabs()->currentIndex(), 0);
  EXPECT_EQ(window->Tabs()->tabText(0), "Title");
  EXPECT_TRUE(window->PageBox(0)->isVisible());
  EXPECT_EQ(window->PageLabel(0)->text(), "Project :");
  EXPECT_EQ(window->PageBox(0)->text(), "Town sewers");
  EXPECT_GT(window->PageBox(0)->height(), 0);
  window->close();
}

TEST(ProjectWindow, CloseBoxStoresTheOptionPageInViewAndWritesTheRecord) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  b.criteria.inflowType = 1;
  bool closed = false;
  auto* window = new ProjectFormWindow(b.context, model::ProgramFolders{});
  window->SetClosedHandler([&closed] { closed = true; });
  window->show();
  ClickTab(window->Tabs(), 5);  // Inflow
  EXPECT_TRUE(window->ModeButton(0)->isChecked());
  window->ValueBox(0)->setText("7");
  ClickTab(window->Tabs(), 1);  // Criteria: the Inflow page is stored on the way
  EXPECT_EQ(b.criteria.inflowFirst, 7.0);
  EXPECT_EQ(window->PageLabel(5)->text(), "Load Factor");
  ClickTab(window->Tabs(), 5);
  EXPECT_EQ(window->ValueBox(0)->text(), "7");
  window->ModeButton(3)->click();
  window->ValueBox(0)->setText("8");
  window->close();  // the close box
  EXPECT_TRUE(closed);
  EXPECT_EQ(b.criteria.inflowType, 4.0);
  const auto markers = b.On("TEXT", "DUVRA");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers.front()->GetXData("Infiltration").Number(8), 8.0);
}

// A refused value is told and keeps its criterion; it never keeps the window (or the program's
// quit, which closes it) from closing.
TEST(ProjectWindow, ARefusedValueIsToldAndTheWindowCloses) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  b.criteria.lpcd1 = 150;
  bool closed = false;
  auto* window = new ProjectFormWindow(b.context, model::ProgramFolders{});
  window->SetClosedHandler([&closed] { closed = true; });
  window->show();
  ClickTab(window->Tabs(), 1);  // Criteria
  window->PageBox(0)->setText("abc");
  b.ui.expectMessage(
      "\"abc\" for LPCD1 is not a number: LPCD1 keeps 150; it takes a number of 0 or more.",
      ui::MessageAnswer::Ok);
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(closed);
  EXPECT_EQ(b.criteria.lpcd1, 150.0);
  EXPECT_TRUE(b.ui.scriptFinished());
}

TEST(ProjectWindow, ViewOpensTheTableWithTheDensityCurve) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  auto* window = new ProjectFormWindow(b.context, model::ProgramFolders{});
  window->show();
  ClickTab(window->Tabs(), 2);  // Population(1)
  window->ModeButton(3)->click();
  ASSERT_TRUE(window->ViewButton()->isVisibleTo(window));
  window->ValueBox(0)->setText("10");
  window->ValueBox(1)->setText("40");
  window->ValueBox(2)->setText("100");
  window->ValueBox(3)->setText("200");
  window->ViewButton()->click();
  InfiltrationWindow& table = window->TableWindow();
  EXPECT_TRUE(table.isVisible());
  EXPECT_EQ(table.windowTitle(), "View");
  EXPECT_EQ(table.AreaLabel(15)->text(), " 40");
  EXPECT_EQ(table.BBox(15)->text(), "200");
  table.SetDefaultsClicked();
  EXPECT_EQ(table.AreaLabel(15)->text(), "300-400");
  table.BBox(0)->setText("2");
  table.CloseClicked();
  EXPECT_FALSE(table.isVisible());
  EXPECT_EQ(b.criteria.infiltrationB[0], 2.0f);
  window->close();
}

// The Title and Population(1) pages switch their frame's border off, and it stays off; another
// window taking the focus hides the first four value boxes, not their captions, and keeps what
// they hold.
TEST(ProjectWindow, FramesLoseTheirBorderAndValueBoxesHideWhenTheFocusGoes) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  auto* window = new ProjectFormWindow(b.context, model::ProgramFolders{});
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_TRUE(window->PageFrameBox()->isFlat());  // the Title page shown on opening
  ClickTab(window->Tabs(), 1);                    // Criteria
  EXPECT_TRUE(window->PageFrameBox()->isFlat());
  ClickTab(window->Tabs(), 3);  // Population(2): the option frame keeps its border so far
  EXPECT_FALSE(window->OptionFrameBox()->isFlat());
  ClickTab(window->Tabs(), 2);  // Population(1)
  EXPECT_TRUE(window->OptionFrameBox()->isFlat());
  window->ModeButton(3)->click();
  window->ValueBox(0)->setText("10");
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(window->ValueBox(k)->isVisible()) << k;

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(window->ValueBox(k)->isVisible()) << k;
    EXPECT_TRUE(window->ValueLabel(k)->isVisible()) << k;
  }
  EXPECT_EQ(window->ValueLabel(3)->text(), "Density2");
  EXPECT_TRUE(window->ValueBox(4)->isVisible());
  EXPECT_EQ(window->ValueBox(0)->text(), "10");
  window->close();  // "Close" stores the hidden boxes as well
  EXPECT_EQ(b.criteria.pop1CurveArea1, 10.0);
}

}  // namespace
}  // namespace duvra::project
