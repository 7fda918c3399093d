// Print table to a workbook: the header rows, every grid cell as a text with one blank after it,
// the sheet name, and the file dialog's outcomes.

#include <gtest/gtest.h>

#include <vector>

#include "excel/print_table.h"
#include "excel_test_support.h"
#include "sheet/error.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel {
namespace {

using sheet::CellValue;
using testing::ReadIndependently;
using testing::TempPath;

PrintedTable Grid(std::vector<std::vector<std::string>> cells) {
  PrintedTable table;
  table.rowCount = static_cast<int>(cells.size());
  table.columnCount = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  table.cell = [cells](int row, int column) {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  };
  for (std::size_t i = 0; i < table.labels.size(); ++i) table.labels[i] = "L" + std::to_string(i);
  return table;
}

model::ProjectCriteria Criteria() {
  model::ProjectCriteria criteria;
  criteria.projectName = "Town";
  criteria.designerName = "A. Designer";
  criteria.projectDate = "12/12/2026";
  criteria.loadFactor = 1.0;
  criteria.minCover = 1.2;
  criteria.minVelocity = model::CriteriaNumber::FromText("0.6 m/s");  // as a workbook gave it
  return criteria;
}

TEST(PrintTable, HeaderAndEveryCellAsText) {
  const PrintedTable table =
      Grid({{"", "Manhole", "Dia"}, {"", " From", "(mm)"}, {"1", "MH1", "200"}, {"2", "MH2", ""}});
  const std::string path = TempPath("print.xlsx");
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  ui.expectSaveFile(path);
  ASSERT_EQ(PrintTableToWorkbook(ui, said, Criteria(), table), command::Outcome::Done);
  const sheet::Workbook book = ReadIndependently(path);
  ASSERT_EQ(book.SheetCount(), 1u);
  const sheet::Worksheet& sheet = book.Sheet(0);
  EXPECT_EQ(sheet.Name(), "Sheet1");
  const auto text = [&sheet](int row, int column) {
    const CellValue value = sheet.Value(row, column);
    return value.Kind() == sheet::CellKind::Text ? value.AsText() : "(not a text)";
  };
  EXPECT_EQ(text(1, 1), "Title=Town");
  EXPECT_EQ(text(1, 4), "Title=A. Designer");
  EXPECT_EQ(text(1, 7), "Title=12/12/2026");
  EXPECT_EQ(text(1, 10), "Loadfactor=1");
  // Labels 0..11 in row 2, 10..21 in row 3: 10 and 11 in both.
  EXPECT_EQ(text(2, 1), "L0");
  EXPECT_EQ(text(2, 12), "L11");
  EXPECT_EQ(text(3, 1), "L10");
  EXPECT_EQ(text(3, 12), "L21");
  EXPECT_EQ(text(4, 1), "Mincover=1.2");
  EXPECT_EQ(text(4, 2), "MinVel=0.6 m/s");  // a text criterion as it was read
  EXPECT_EQ(text(4, 3), "MinH/D=");         // a criterion without a value adds nothing
  // Grid row g in sheet row 5 + g, column 0 left out, each text with one blank after it.
  EXPECT_EQ(text(5, 1), "Manhole ");
  EXPECT_EQ(text(6, 1), " From ");
  EXPECT_EQ(text(7, 1), "MH1 ");
  EXPECT_EQ(text(7, 2), "200 ");  // a number arrives as text
  EXPECT_EQ(text(8, 2), " ");     // an empty cell as a single blank
  EXPECT_TRUE(sheet.Value(7, 3).IsEmpty());
  EXPECT_EQ(sheet.UsedRange()->lastRow, 8);
}

TEST(PrintTable, EdgesOfTheGridAndTheSheetName) {
  struct Case {
    int rows;
    int columns;
    std::string sheetName;
    int lastRow;
    std::string name;
  };
  const Case cases[] = {
      {0, 3, "", 4, "Sheet1"}, {3, 1, "", 4, "Sheet1"}, {2, 2, "Output", 6, "Output"}};
  for (const Case& c : cases) {
    PrintedTable table = Grid({{"0", "a"}, {"1", "b"}, {"2", "c"}});
    table.rowCount = c.rows;
    table.columnCount = c.columns;
    const sheet::Workbook book = PrintTableWorkbook(table, Criteria(), c.sheetName);
    EXPECT_EQ(book.Sheet(0).Name(), c.name);
    EXPECT_EQ(book.Sheet(0).UsedRange()->lastRow, c.lastRow);
  }
  EXPECT_THROW(PrintTableWorkbook(Grid({{"0"}}), Criteria(), "a/b"), sheet::Error);
}

TEST(PrintTable, TheFileDialogDecides) {
  const PrintedTable table = Grid({{"0", "a"}});
  const std::string path = TempPath("printed-before.xlsx");
  { std::ofstream(path) << "kept"; }
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  // Cancelled dialog; an existing file kept when the user says No, replaced on Yes.
  ui.expectSaveFile(std::nullopt);
  EXPECT_EQ(PrintTableToWorkbook(ui, said, Criteria(), table), command::Outcome::Stopped);
  ui.expectSaveFile(path);
  ui.expectMessage(path + " exists. Replace it?", ui::MessageAnswer::No);
  EXPECT_EQ(PrintTableToWorkbook(ui, said, Criteria(), table), command::Outcome::Stopped);
  EXPECT_EQ(testing::FileBytes(path), "kept");
  // The dialog speaks of the workbook file it writes.
  EXPECT_EQ(ui.interactions().front().text, "Print to workbook (.xlsx)");
  ui.expectSaveFile(path);
  ui.expectMessage(path + " exists. Replace it?", ui::MessageAnswer::Yes);
  EXPECT_EQ(PrintTableToWorkbook(ui, said, Criteria(), table), command::Outcome::Done);
  EXPECT_EQ(ReadIndependently(path).Sheet(0).Value(5, 1), CellValue::Text("a "));
  // A folder that does not exist: said, nothing written.
  const std::string nowhere = TempPath("no-such-folder") + "/print.xlsx";
  ui.expectSaveFile(nowhere);
  ui::testing::ScriptedService* script = &ui;
  try {
    sheet::SaveWorkbook(PrintTableWorkbook(table, Criteria()), nowhere);
  } catch (const std::exception& error) {
    script->expectMessage(std::string("The table was not printed: ") + error.what(),
                          ui::MessageAnswer::Ok);
  }
  EXPECT_EQ(PrintTableToWorkbook(ui, said, Criteria(), table), command::Outcome::Stopped);
}

}  // namespace
}  // namespace duvra::excel
