// The table window offscreen: the header captions, the buttons each table shows, the edit box
// laid over a clicked cell, typing and the arrow keys storing the cell, the Edit menu's state,
// the viewer beside the as-built table, and the commit when the window closes.

#include "tables/qt/table_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "annotate/annotate_bench.h"

namespace duvra::tables {
namespace {

using annotate::testing::SolvedPlan;

int ColumnOf(GridEditor& editor, int code) {
  for (int c = 1; c < editor.grid().Cols(); ++c) {
    if (std::abs(editor.ColumnCode(c)) == code) return c;
  }
  return -1;
}

TEST(TableWindow, EditsACellAsAUserDoes) {
  SolvedPlan plan;
  TableWindow window(plan.context, model::ProgramFolders{});
  window.editor().mnusewer();
  window.editor().MakeUndoBuffer();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Form3");
  EXPECT_EQ(window.headerLabel(21).text(), " ");
  EXPECT_TRUE(window.button(GridButton::T1).isVisible());
  EXPECT_FALSE(window.button(GridButton::T4).isVisible());
  EXPECT_EQ(window.view().model()->rowCount(), plan.LineCount());

  // A click on line 2's slope lays the edit box over the cell.
  const int slope = ColumnOf(window.editor(), 32);
  const QModelIndex cell = window.view().model()->index(1, slope - 1);
  const QRect rect = window.view().visualRect(cell);
  QTest::mouseClick(window.view().viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(window.editor().EditRow(), 3);
  EXPECT_EQ(window.editor().EditCol(), slope);
  EXPECT_TRUE(window.editBox().isVisible());
  EXPECT_EQ(window.editBox().geometry(), rect);

  // Typing and Down store the slope and move the box one row down.
  window.editBox().selectAll();
  QTest::keyClicks(&window.editBox(), "0.0150");
  QTest::keyClick(&window.editBox(), Qt::Key_Down);
  EXPECT_FLOAT_EQ(plan.Record(2).slope, 0.015f);
  EXPECT_EQ(window.editor().EditRow(), 4);
  EXPECT_EQ(window.editBox().geometry(),
            window.view().visualRect(window.view().model()->index(2, slope - 1)));

  // The Edit menu: Undo not yet possible; Cut and Copy offered; row changes refused here.
  window.button(GridButton::Edit).click();
  QMenu& menu = window.editMenu();
  const auto actions = menu.actions();
  EXPECT_EQ(actions.front()->text(), "Undo: Not possible");
  EXPECT_FALSE(actions.front()->isEnabled());
  menu.hide();
  window.editor().Copy();
  for (QAction* action : actions) {
    if (action->text() == "InsertRow") {
      EXPECT_FALSE(action->isEnabled());
    }
    if (action->text() == "Cut") {
      EXPECT_TRUE(action->isEnabled());
    }
  }

  // Typed and left unmoved, the cell is stored when the window closes.
  window.editBox().selectAll();
  QTest::keyClicks(&window.editBox(), "0.0175");
  window.close();
  EXPECT_FLOAT_EQ(plan.Record(3).slope, 0.0175f);
}

TEST(TableWindow, AsbuiltShowsTheViewerAndTheOutputDisablesCut) {
  SolvedPlan plan;
  TableWindow window(plan.context, model::ProgramFolders{});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.button(GridButton::Asbuilt).click();
  EXPECT_EQ(window.editor().Kind(), TableKind::asbuilt);
  EXPECT_TRUE(window.findChild<QWidget*>("view1")->isVisible());
  EXPECT_EQ(window.editor().grid().Cols(), 12);
  window.editor().mnuout();
  EXPECT_FALSE(window.findChild<QWidget*>("view1")->isVisible());
  bool cutEnabled = true;
  window.button(GridButton::Edit).click();
  for (QAction* action : window.editMenu().actions()) {
    if (action->text() == "Cut") cutEnabled = action->isEnabled();
  }
  window.editMenu().hide();
  EXPECT_FALSE(cutEnabled);
  window.close();
}

}  // namespace
}  // namespace duvra::tables
