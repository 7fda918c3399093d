// The panel's workbook buttons as a user presses them.

#include <gtest/gtest.h>

#include <filesystem>

#include "excel_test_support.h"
#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "sheet/xlsx_reader.h"

namespace duvra::panel {
namespace {

using testing::AddChainDrawing;
using testing::SetDesignCriteria;

class WorkbookButtons : public testing::PanelButtonFixture {};

TEST_F(WorkbookButtons, SetExcelWaitsForALoadedNetworkThenWritesTheWorkbook) {
  AddChainDrawing(session.cad, 3);
  EXPECT_FALSE(Clickable(Control::SetExcel));
  Start();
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
  EXPECT_EQ(book.SheetNamed("sewer").UsedRange()->lastRow, 5);
  EXPECT_TRUE(Panel().logText().ends_with("Save Excel...\r\n"));
  EXPECT_EQ(ui.commandDepth(), 0);
  EXPECT_TRUE(ui.scriptFinished());
}

}  // namespace
}  // namespace duvra::panel
