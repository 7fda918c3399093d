// The workbook model: cells, used range, sheet names and references.

#include "sheet/workbook.h"

#include <gtest/gtest.h>

#include "sheet/error.h"

namespace duvra::sheet {
namespace {

ErrorKind KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::FileAccess;
}

TEST(Worksheet, CellsSetInAnyOrderReadBackAndClear) {
  Worksheet sheet("s");
  sheet.SetText(5, 3, "  x  ");
  sheet.SetNumber(2, 7, 1.5);
  sheet.SetBoolean(5, 1, true);
  sheet.SetNumber(2, 7, 2.5);  // overwrite
  EXPECT_EQ(sheet.Value(5, 3), CellValue::Text("  x  "));
  EXPECT_EQ(sheet.Value(2, 7), CellValue::Number(2.5));
  EXPECT_EQ(sheet.Value(5, 1), CellValue::Boolean(true));
  EXPECT_TRUE(sheet.Value(5, 2).IsEmpty());
  EXPECT_TRUE(sheet.Value(1, 1).IsEmpty());
  EXPECT_EQ(sheet.CellCount(), 3u);
  EXPECT_EQ(sheet.UsedRange(), (CellRange{2, 1, 5, 7}));

  sheet.SetValue(2, 7, CellValue());  // emptying the only cell of a row drops the row
  EXPECT_EQ(sheet.UsedRange(), (CellRange{5, 1, 5, 3}));
  ASSERT_EQ(sheet.Rows().size(), 1u);
  EXPECT_EQ(sheet.Rows()[0].cells[0].column, 1);  // rows keep their cells by column
  sheet.Clear();
  EXPECT_FALSE(sheet.UsedRange().has_value());
}

// Cells set out of order, overwritten and cleared in turn: each read sees the last setting.
TEST(Worksheet, CellsSetOutOfOrderThenOverwrittenAndCleared) {
  Worksheet sheet("s");
  for (int row = 50; row >= 1; --row) sheet.SetNumber(row, 51 - row, row);
  sheet.SetText(10, 41, "ten");         // overwrite before the rows are settled
  sheet.SetValue(20, 31, CellValue());  // clear
  sheet.SetNumber(20, 31, 7);           // and set again
  sheet.SetValue(30, 21, CellValue());
  sheet.SetNumber(60, 1, 60);  // after every cell
  EXPECT_EQ(sheet.Value(10, 41), CellValue::Text("ten"));
  EXPECT_EQ(sheet.Value(20, 31), CellValue::Number(7));
  EXPECT_TRUE(sheet.Value(30, 21).IsEmpty());
  EXPECT_EQ(sheet.CellCount(), 50u);
  EXPECT_EQ(sheet.UsedRange(), (CellRange{1, 1, 60, 50}));
  sheet.SetNumber(60, 1, 61);  // in place, settled
  sheet.SetValue(1, 50, CellValue());
  int previous = 0;
  for (const Worksheet::Row& row : sheet.Rows()) {
    EXPECT_GT(row.number, previous);
    previous = row.number;
  }
  EXPECT_EQ(sheet.Value(60, 1), CellValue::Number(61));
  EXPECT_EQ(sheet.UsedRange(), (CellRange{2, 1, 60, 49}));
}

// Reads in any order find each cell, row after row or jumping back and forth, also once cells
// were added after a read.
TEST(Worksheet, ReadsInAnyOrderFindEachCell) {
  Worksheet sheet("s");
  for (int row : {2, 3, 7}) sheet.SetNumber(row, 2, row);
  const std::vector<int> order = {2, 3, 4, 7, 8, 1, 3, 2, 7, 7, 5, 3};
  for (int row : order) {
    EXPECT_EQ(sheet.Value(row, 2),
              row == 2 || row == 3 || row == 7 ? CellValue::Number(row) : CellValue{})
        << row;
    EXPECT_TRUE(sheet.Value(row, 1).IsEmpty()) << row;
  }
  sheet.SetNumber(1, 2, 1);
  sheet.SetNumber(8, 2, 8);
  for (int row : order) {
    EXPECT_EQ(sheet.Value(row, 2), row == 4 || row == 5 ? CellValue{} : CellValue::Number(row))
        << row;
  }
}

// HoldRow leaves the sheet as Clear and an Append of each cell would, whatever it held before:
// cells out of order and empty ones are not held, a cell outside the grid is refused.
TEST(Worksheet, HoldRowIsClearThenAppendOfEachCell) {
  using Cells = std::vector<Worksheet::Cell>;
  const CellValue one = CellValue::Number(1);
  const CellValue text = CellValue::Text("t");
  const std::vector<Worksheet::Row> rows = {
      {4, Cells{{1, one}, {3, text}, {9, one}}},
      {2, Cells{{5, one}, {5, text}, {2, one}, {7, text}}},  // a column again, one before
      {6, Cells{{1, CellValue{}}, {1, text}, {2, CellValue{}}}},
      {3, Cells{{4, CellValue{}}}},  // nothing held: no row
      {1, Cells{}},
  };
  Worksheet held("s");
  held.SetNumber(9, 9, 9);
  held.SetNumber(8, 1, 8);  // pending, out of order
  for (const Worksheet::Row& row : rows) {
    Worksheet appended("s");
    for (const Worksheet::Cell& cell : row.cells) {
      CellValue value = cell.value;
      appended.Append(row.number, cell.column, std::move(value));
    }
    held.HoldRow(row);
    ASSERT_EQ(held.Rows().size(), appended.Rows().size()) << row.number;
    EXPECT_EQ(held.UsedRange(), appended.UsedRange()) << row.number;
    EXPECT_EQ(held.CellCount(), appended.CellCount()) << row.number;
    for (int column = 1; column <= 10; ++column) {
      EXPECT_EQ(held.Value(row.number, column), appended.Value(row.number, column))
          << row.number << "," << column;
    }
  }
  EXPECT_EQ(KindOf([&] {
              held.HoldRow({1, Cells{{kMaxColumns + 1, one}}});
            }),
            ErrorKind::CellOutOfRange);
}

TEST(Worksheet, BlankMeansEmptyOrEmptyText) {
  EXPECT_TRUE(CellValue().IsBlank());
  EXPECT_TRUE(CellValue::Text("").IsBlank());
  EXPECT_FALSE(CellValue::Text(" ").IsBlank());
  EXPECT_FALSE(CellValue::Number(0).IsBlank());
}

TEST(Worksheet, CellsOutsideTheGridAreRefused) {
  Worksheet sheet("s");
  for (auto [row, column] : {std::pair{0, 1}, {1, 0}, {kMaxRows + 1, 1}, {1, kMaxColumns + 1}}) {
    EXPECT_EQ(KindOf([&] { sheet.SetNumber(row, column, 1); }), ErrorKind::CellOutOfRange);
    EXPECT_EQ(KindOf([&] { sheet.Value(row, column); }), ErrorKind::CellOutOfRange);
  }
  sheet.SetNumber(kMaxRows, kMaxColumns, 1);
  EXPECT_EQ(sheet.UsedRange(), (CellRange{kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}));
}

TEST(CellReferences, ColumnNamesAndParsing) {
  const std::pair<int, const char*> names[] = {{1, "A"},    {26, "Z"},    {27, "AA"},    {52, "AZ"},
                                               {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (auto [column, name] : names) {
    EXPECT_EQ(ColumnName(column), name);
    const CellAddress address = ParseCellReference(std::string(name) + "12");
    EXPECT_EQ(address.column, column);
    EXPECT_EQ(address.row, 12);
  }
  EXPECT_EQ(CellReference(1048576, 22), "V1048576");
  EXPECT_EQ(ParseCellReference("b7").column, 2);
  for (const char* bad : {"", "A", "7", "A0", "XFE1", "A1048577", "A1B", "$A$1", "A-1"}) {
    EXPECT_EQ(KindOf([&] { ParseCellReference(bad); }), ErrorKind::CellOutOfRange) << bad;
  }
}

TEST(Workbook, SheetsByNameIgnoringCaseAndTheActiveSheet) {
  Workbook book;
  EXPECT_EQ(KindOf([&] { book.ActiveSheet(); }), ErrorKind::MissingSheet);
  Worksheet& sewer = book.AddSheet("sewer");
  book.AddSheet("diameter");
  sewer.SetNumber(1, 1, 3);  // references stay valid as sheets are added
  book.AddSheet("project");
  EXPECT_EQ(&book.SheetNamed("SEWER"), &sewer);
  EXPECT_EQ(book.ActiveSheet().Name(), "sewer");
  book.SetActiveSheet("Project");
  EXPECT_EQ(book.ActiveIndex(), 2u);
  EXPECT_EQ(&book.SheetOrAdd("Diameter"), &book.Sheet(1));
  EXPECT_EQ(book.SheetOrAdd("extra").Name(), "extra");
  EXPECT_EQ(book.SheetCount(), 4u);

  try {
    book.SheetNamed("missing");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::MissingSheet);
    EXPECT_STREQ(error.what(), "the workbook has no sheet \"missing\"");
  }
  EXPECT_EQ(KindOf([&] { book.SetActiveSheet("missing"); }), ErrorKind::MissingSheet);
}

TEST(Workbook, SheetNamesTheFormatRefuses) {
  Workbook book;
  book.AddSheet("sewer");
  for (const char* bad : {"", "a:b", "a/b", "a\\b", "a?", "a*", "[a", "a]", "'a", "a'", "SEWER",
                          "0123456789012345678901234567890x"}) {
    EXPECT_EQ(KindOf([&] { book.AddSheet(bad); }), ErrorKind::InvalidArgument) << bad;
  }
  book.AddSheet("0123456789012345678901234567890");  // 31 characters
  book.AddSheet("it's a name");
}

}  // namespace
}  // namespace duvra::sheet
