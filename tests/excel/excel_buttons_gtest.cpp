// The panel's workbook buttons as a user presses them.

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "cad/document.h"
#include "excel/set_excel.h"
#include "excel_test_support.h"
#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_writer.h"
#include "tables/qt/table_window.h"

namespace duvra::panel {
namespace {

using testing::AddChainDrawing;
using testing::SetDesignCriteria;

// Presses the workbook buttons through the fixture's Click while a scripted user interface answers
// the file dialogs and message boxes. An answer has to be queued before the click that asks for
// it, and each test checks scriptFinished so that an answer nobody asked for counts as a failure.
// The files written are read back from disk or loaded through the panel again, so the checks cover
// the session, the enabled controls, the log and the cells together.
class WorkbookButtons : public testing::PanelButtonFixture {};

TEST_F(WorkbookButtons, SetExcelWaitsForALoadedNetworkThenWritesTheWorkbook) {
  AddChainDrawing(session.cad, 3);
  EXPECT_FALSE(Clickable(Control::SetExcel));
  Start();
  // Starting is not enough: the button stays off until Get Data has filled the network.
  EXPECT_FALSE(Clickable(Control::SetExcel));
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  ASSERT_TRUE(Clickable(Control::SetExcel));

  const std::string path = excel::testing::TempPath("from-the-panel.xlsx");
  ui.expectSaveFile(path);
  Click(Control::SetExcel);
  EXPECT_EQ(session.panel.currentStep, 20);
  ASSERT_TRUE(std::filesystem::exists(path));
  const sheet::Workbook book = sheet::LoadWorkbook(path);
  // Line i stands in row i + 2, below two heading rows, so three lines end in row 5.
  EXPECT_EQ(book.SheetNamed("sewer").UsedRange()->lastRow, 5);
  EXPECT_TRUE(Panel().logText().ends_with("Save Excel...\r\n"));
  EXPECT_EQ(ui.commandDepth(), 0);
  EXPECT_TRUE(ui.scriptFinished());
}

// A workbook written from the drawing, loaded back: the panel switches to the commands of a
// network from a workbook, and Solve and Draw Plan work on it.
TEST_F(WorkbookButtons, GetExcelSwitchesThePanelToTheWorkbookNetwork) {
  AddChainDrawing(session.cad, 3);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  const std::string path = excel::testing::TempPath("to-load.xlsx");
  ui.expectSaveFile(path);
  Click(Control::SetExcel);
  ASSERT_TRUE(std::filesystem::exists(path));
  ASSERT_TRUE(Clickable(Control::GetExcel));

  // A file without the sheets: nothing changes.
  const std::string other = excel::testing::TempPath("other.xlsx");
  sheet::Workbook empty;
  empty.AddSheet("notes");
  sheet::SaveWorkbook(empty, other);
  ui.expectOpenFile(other);
  Click(Control::GetExcel);
  EXPECT_TRUE(Panel().logText().ends_with(
      " Open Excel file and Try again \r\nthe workbook has no sheet \"sewer\"\r\n"));
  // The refused file leaves the panel on the drawn network: the mode stays 0, Edit stays clickable
  // and the line objects are still held.
  EXPECT_EQ(session.panel.excelMode, 0);
  EXPECT_TRUE(Clickable(Control::Edit));
  EXPECT_FALSE(session.drawing.lineObjects.empty());

  ui.expectOpenFile(path);
  Click(Control::GetExcel);
  EXPECT_EQ(session.panel.currentStep, 17);
  EXPECT_EQ(session.panel.excelMode, -1);
  EXPECT_EQ(session.network.lineCount, 3);
  // Lines from a workbook have no drawn counterpart, so the objects of the earlier drawing are
  // dropped although lineCount is 3 again.
  EXPECT_TRUE(session.drawing.lineObjects.empty());
  for (Control c : {Control::Solve, Control::Sewer, Control::DrawPlan, Control::SetExcel})
    EXPECT_TRUE(Clickable(c)) << static_cast<int>(c);
  for (Control c : {Control::Edit, Control::Match, Control::GetData, Control::Project,
                    Control::Diameter, Control::SetData, Control::Direct, Control::ByLen,
                    Control::SetLength, Control::ErrDisplay, Control::DataReset, Control::GetMh,
                    Control::UpdateDwg, Control::SetSheet, Control::ColorReset})
    EXPECT_FALSE(Clickable(c)) << static_cast<int>(c);
  for (int frame : {12, 13, 16}) EXPECT_TRUE(Panel().HighlightVisible(frame)) << frame;
  EXPECT_TRUE(Panel().logText().ends_with("Get Excel...\r\n"));

  Click(Control::Solve);
  EXPECT_EQ(session.engine.solveState, 2);
  // "C" marks lines in the drawing: a network from a workbook has none to mark.
  ASSERT_TRUE(Controller().CommandEnabled(Control::C));
  // The command stays enabled and answers with a message box, so the box is queued before Run.
  ui.expectMessage(std::string(kNeedLines), ui::MessageAnswer::Ok);
  Controller().Run(Control::C);
  EXPECT_EQ(ui.commandDepth(), 0);
  EXPECT_TRUE(ui.scriptFinished());
}

// A workbook loaded into a program with an empty drawing: Draw Plan draws its network.
TEST_F(WorkbookButtons, DrawPlanDrawsTheNetworkOfAWorkbook) {
  const std::string path = excel::testing::TempPath("to-draw.xlsx");
  {
    // The chain has its own session and service, and the block ends both before the panel starts.
    // The file is the one thing that passes from that network to the panel.
    excel::testing::SolvedChain chain(4);
    chain.ui.expectSaveFile(path);
    ui::ServiceFeedback said(chain.ui);
    ASSERT_EQ(excel::SetExcel(chain.session, chain.ui, said), command::Outcome::Done);
  }
  // The user starts on a new drawing that has a sewer layer, then loads the workbook.
  session.cad.Documents().Add().Layers().Add("sewer");
  Start();
  ui.expectOpenFile(path);
  Click(Control::GetExcel);
  ASSERT_EQ(session.network.lineCount, 4);
  ASSERT_TRUE(Clickable(Control::DrawPlan));
  // The connection messages come up during Draw Plan here, as no earlier step of this test has
  // read the drawing.
  ExpectConnectMessages();
  Click(Control::DrawPlan);
  cad::Document& document = session.cad.ActiveDocument();
  cad::Layer* layer = document.Layers().Find("sewer");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")}, layer).size(),
            4u);
  EXPECT_TRUE(ui.scriptFinished());
}

// The table window's Set EXCEL prints the grid it shows, under the header captions.
TEST_F(WorkbookButtons, TheTableWindowPrintsItsGridIntoAWorkbook) {
  AddChainDrawing(session.cad, 3);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  Click(Control::Sewer);
  tables::TableWindow* table = nullptr;
  // The click hands back no pointer, so the window is searched for among the top-level widgets.
  // Hidden ones are passed over.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* t = qobject_cast<tables::TableWindow*>(w); t != nullptr && t->isVisible()) table = t;
  }
  ASSERT_NE(table, nullptr);
  const tables::Grid& grid = table->editor().Table();
  // A fixed count keeps the loops below from passing on an empty grid.
  ASSERT_EQ(grid.Rows(), 5);

  const std::string path = excel::testing::TempPath("printed-grid.xlsx");
  ui.expectSaveFile(path);
  table->button(tables::GridButton::SetExcel).click();
  const sheet::Workbook book = excel::testing::ReadIndependently(path);
  const sheet::Worksheet& sheet = book.Sheet(0);
  EXPECT_EQ(sheet.Value(2, 1), sheet::CellValue::Text(table->headerLabel(0).text().toStdString()));
  for (int row = 0; row < grid.Rows(); ++row) {
    // Grid rows count from 0 and start at sheet row 5, so grid cell (0, 1) is compared with sheet
    // cell (5, 1). Grid column 0 is not compared, and each printed text ends in one added space.
    for (int column = 1; column < grid.Cols(); ++column) {
      EXPECT_EQ(sheet.Value(row + 5, column), sheet::CellValue::Text(grid.Text(row, column) + " "))
          << row << "," << column;
    }
  }
  // Five grid rows fill sheet rows 5 to 9, so row 10 must be empty.
  EXPECT_TRUE(sheet.Value(5 + grid.Rows(), 1).IsEmpty());
  EXPECT_TRUE(ui.scriptFinished());
  // A window left open could be found by the search of a later test in the same process.
  table->close();
}

}  // namespace
}  // namespace duvra::panel
