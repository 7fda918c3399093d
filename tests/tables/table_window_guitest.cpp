// The table window offscreen: the header captions, the buttons each table shows, the edit box
// laid over a clicked cell, typing and the arrow keys storing the cell, the Edit menu's state,
// the viewer beside the as-built table, and the commit when the window closes.

#include "tables/qt/asbuilt_window.h"
#include "tables/qt/table_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "annotate/annotate_bench.h"
#include "support/numbers.h"

namespace duvra::tables {
namespace {

using annotate::testing::SolvedPlan;

int ColumnOf(GridEditor& editor, int code) {
  for (int c = 1; c < editor.Table().Cols(); ++c) {
    if (std::abs(editor.ColumnCode(c)) == code) return c;
  }
  return -1;
}

// A press, one move and a release of the left button, as a user's drag by `by`.
void DragBy(QWidget& widget, QPoint at, QPoint by) {
  const QPoint to = at + by;
  QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent move(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, widget.mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

TEST(TableWindow, EditsACellAsAUserDoes) {
  SolvedPlan plan;
  TableWindow window(plan.context, model::ProgramFolders{});
  window.editor().LoadSewerTable();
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
  EXPECT_EQ(window.editor().Kind(), TableKind::Asbuilt);
  EXPECT_TRUE(window.findChild<QWidget*>("view1")->isVisible());
  EXPECT_EQ(window.editor().Table().Cols(), 12);
  plan.ui.expectSaveFile(std::nullopt);  // the drawing has no folder for the depth report
  window.editor().LoadOutputTable();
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

TEST(TableWindow, ReportButtonsSearchInfoAndFunction) {
  SolvedPlan plan;
  for (auto& row : plan.settings.columnLists) row = {};
  const std::int16_t t1[] = {1, 40, 58};
  for (int i = 0; i < 3; ++i) plan.settings.columnLists[static_cast<std::size_t>(i + 1)].t1 = t1[i];
  plan.settings.columnLists[1].t2 = 2;
  plan.settings.columnLists[1].t3 = 37;
  plan.settings.columnLists[1].t5 = 38;
  plan.settings.columnLists[2].custom = 31;
  TableWindow window(plan.context, model::ProgramFolders{});
  plan.ui.expectSaveFile(std::nullopt);  // the drawing has no folder for the depth report
  window.editor().LoadOutputTable();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::pair<GridButton, std::vector<int>> tables[] = {
      {GridButton::T2, {2}},         {GridButton::T3, {37}},        {GridButton::T5, {38}},
      {GridButton::Custom, {0, 31}}, {GridButton::T1, {1, 40, 58}},
  };
  for (const auto& [which, codes] : tables) {
    window.button(which).click();
    EXPECT_EQ(window.editor().Table().Cols(), static_cast<int>(codes.size()) + 1);
    for (std::size_t i = 0; i < codes.size(); ++i)
      EXPECT_EQ(window.editor().ColumnCode(static_cast<int>(i) + 1), codes[i]);
    EXPECT_EQ(window.view().model()->columnCount(), static_cast<int>(codes.size()));
  }
  // "--" waits for the output configuration: nothing happens without it.
  window.button(GridButton::Configure).click();

  // Find the third line's manhole: the edit box stands over the hit.
  const std::string third = window.editor().Table().Text(4, 1);
  window.view().setCurrentIndex(window.view().model()->index(0, 0));
  auto* search = window.findChild<QLineEdit*>("Text1");
  ASSERT_NE(search, nullptr);
  search->setText(QString::fromStdString(third));
  window.button(GridButton::Find).click();
  EXPECT_EQ(window.editor().Table().Row(), 4);
  EXPECT_TRUE(window.editBox().isVisible());
  EXPECT_EQ(window.editBox().geometry(),
            window.view().visualRect(window.view().model()->index(2, 0)));
  // Next from the last row finds nothing.
  window.editor().Table().SetCurrent(window.editor().Table().Rows() - 1, 2);
  plan.ui.expectMessage("Not Found", ui::MessageAnswer::Ok);
  window.button(GridButton::Next).click();

  double sum = 0;
  for (int line = 1; line <= plan.LineCount(); ++line)
    sum += support::Val(window.editor().Table().Text(line + 1, 2));
  const GridEditor::ColumnStatistics stats = window.editor().Statistics();
  EXPECT_EQ(stats.rows, plan.LineCount());
  EXPECT_NEAR(stats.sum, sum, 1e-9);
  plan.ui.expectMessage(
      "Rows= " + std::to_string(plan.LineCount()) + "\nSum=" + support::Str(stats.sum) +
          "\nMax=" + support::Str(*stats.max) + "\nMin=" + support::Str(*stats.min),
      ui::MessageAnswer::Ok);
  window.button(GridButton::Info).click();

  // The Function frame from the Edit menu: lengths times 2, typed as the operand.
  window.editor().Table().SetCurrent(2, 2);
  window.editor().OpenFunctionFrame();
  auto* frame = window.findChild<QWidget*>("Frame2");
  ASSERT_TRUE(frame->isVisible());
  // The user drags the frame by its surface off the cells it covers; it stays over the grid.
  const QPoint placed = frame->pos();
  DragBy(*frame, QPoint(frame->width() / 2, 3), QPoint(30, 20));
  EXPECT_EQ(frame->pos(), placed + QPoint(30, 20));
  DragBy(*frame, QPoint(frame->width() / 2, 3), QPoint(-5000, -5000));
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  auto* operand = window.findChild<QComboBox*>("Combo2");
  auto* op = window.findChild<QComboBox*>("Combo3");
  EXPECT_EQ(window.editor().Frame().target, 1);
  EXPECT_EQ(window.findChild<QComboBox*>("Combo1")->currentIndex(), 1);
  op->setCurrentIndex(3);
  EXPECT_EQ(op->currentText(), " *");
  operand->setEditText("2");
  const float before = plan.Record(3).length;
  window.findChild<QPushButton*>("Command7")->click();
  EXPECT_NEAR(plan.Record(3).length, 2 * before, 0.011);
  // A typed operator "-" subtracts.
  op->setEditText("-");
  operand->setEditText("1");
  const float doubled = plan.Record(3).length;
  window.findChild<QPushButton*>("Command7")->click();
  EXPECT_NEAR(plan.Record(3).length, doubled - 1, 1e-4);
  EXPECT_TRUE(frame->isVisible());
  window.findChild<QPushButton*>("Command8")->click();
  EXPECT_FALSE(frame->isVisible());
  window.close();
}

// The edit box open over a cell keeps to that cell when the user switches tables: it shows the
// new table's text of the cell, never the text of the cell clicked before or a heading; what was
// typed is stored first.
TEST(TableWindow, TheOpenEditBoxFollowsTheTableSwitch) {
  SolvedPlan plan;
  for (auto& row : plan.settings.columnLists) row = {};
  // Column 1 of each table: T1 the manhole names, T2 the lengths, T3 the slopes, T5 the
  // diameters; column 2 of T1 the slopes.
  const std::pair<GridButton, std::int16_t> firsts[] = {
      {GridButton::T1, 1}, {GridButton::T2, 40}, {GridButton::T3, 32}, {GridButton::T5, 31}};
  for (const auto& [table, code] : firsts) {
    model::ColumnList& slot = plan.settings.columnLists[1];
    if (table == GridButton::T1) slot.t1 = code;
    if (table == GridButton::T2) slot.t2 = code;
    if (table == GridButton::T3) slot.t3 = code;
    if (table == GridButton::T5) slot.t5 = code;
  }
  plan.settings.columnLists[2].t1 = 32;
  TableWindow window(plan.context, model::ProgramFolders{});
  window.resize(1000, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.button(GridButton::T1).click();
  ASSERT_EQ(window.editor().ColumnCode(2), 32);
  // Line 3's slope clicked and retyped, not yet stored.
  const QRect slopeCell = window.view().visualRect(window.view().model()->index(2, 1));
  QTest::mouseClick(window.view().viewport(), Qt::LeftButton, {}, slopeCell.center());
  ASSERT_TRUE(window.editBox().isVisible());
  window.editBox().selectAll();
  QTest::keyClicks(&window.editBox(), "0.0170");

  // T2 has one column: the box has no cell there and closes; the slope was stored.
  window.button(GridButton::T2).click();
  EXPECT_FLOAT_EQ(plan.Record(3).slope, 0.017f);
  EXPECT_FALSE(window.editBox().isVisible());

  // Line 4's length clicked, then T3 and T5: the box shows line 4's slope, then its diameter.
  const QRect firstCell = window.view().visualRect(window.view().model()->index(3, 0));
  QTest::mouseClick(window.view().viewport(), Qt::LeftButton, {}, firstCell.center());
  ASSERT_TRUE(window.editBox().isVisible());
  for (GridButton table : {GridButton::T3, GridButton::T5, GridButton::T1}) {
    window.button(table).click();
    SCOPED_TRACE(static_cast<int>(table));
    ASSERT_TRUE(window.editBox().isVisible());
    EXPECT_EQ(window.editor().EditRow(), 5);
    EXPECT_EQ(window.editor().EditCol(), 1);
    EXPECT_EQ(window.editBox().text().toStdString(),
              support::TrimText(window.editor().Table().Text(5, 1)));
    EXPECT_EQ(window.editBox().geometry(), firstCell);
  }
  EXPECT_EQ(window.editBox().text().toStdString(),
            support::TrimText(plan.Record(4).fromManhole.Text()));
  // The Output table: the box keeps to its cell there too, never on a heading.
  plan.ui.expectSaveFile(std::nullopt);  // the drawing has no folder for the depth report
  window.editor().LoadOutputTable();
  EXPECT_TRUE(window.editBox().isVisible());
  EXPECT_EQ(window.editor().EditRow(), 5);
  EXPECT_EQ(window.editBox().text().toStdString(),
            support::TrimText(window.editor().Table().Text(5, 1)));
  window.close();
}

TEST(AsbuiltWindow, FillsOnShowAndAgainAfterAResize) {
  SolvedPlan plan;
  plan.Record(2).asbuiltFrom = "A2";
  plan.Record(2).asbuiltDiameter = 300;
  AsbuiltWindow window(plan.context, model::ProgramFolders{});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Form5");
  GridEditor& editor = window.editor();
  EXPECT_EQ(editor.Kind(), TableKind::Asbuilt);
  EXPECT_EQ(editor.Table().Cols(), 12);
  EXPECT_EQ(editor.Table().Rows(), plan.LineCount() + 2);
  EXPECT_EQ(editor.ColumnCode(1), 112);
  EXPECT_EQ(editor.ColumnCode(11), 122);
  EXPECT_EQ(editor.Table().Text(3, 1), "A2");
  EXPECT_EQ(support::Val(editor.Table().Text(3, 8)), 300.0);
  EXPECT_TRUE(window.control().viewerPane().isVisible());
  EXPECT_LE(window.control().viewerPane().height(), 4000 / 15);
  EXPECT_EQ(plan.ui.progressValue(), 0);
  EXPECT_FALSE(window.findChild<QLineEdit*>("txtEdit", Qt::FindDirectChildrenOnly)->isVisible());

  // A changed record shows after the next resize.
  plan.Record(2).asbuiltDiameter = 350;
  window.resize(window.width() + 40, window.height() + 40);
  QTest::qWait(400);
  EXPECT_EQ(support::Val(editor.Table().Text(3, 8)), 350.0);
  window.close();
}

}  // namespace
}  // namespace duvra::tables
