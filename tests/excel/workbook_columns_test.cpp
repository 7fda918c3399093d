// The layouts of the "sewer" and "diameter" sheets: every field written by the workbook's writer
// lands in the column this test expects, under that column's headings, and comes back through the
// workbook's reader (and, for the lines, through the import window's default column map).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/column_item.h"
#include "excel/design_workbook.h"
#include "excel/import_sheet.h"
#include "excel_test_support.h"

namespace duvra::excel {
namespace {

using sheet::CellValue;
using testing::Padded;

// A line whose every field the sheet holds has a value of its own.
model::SewerLine DistinctLine() {
  // Nearly all the numbers and names differ from one another, so a field written to its
  // neighbour's column, or read back from it, shows up as a mismatch. Fields the sheet has no
  // column for are left at their fresh values, which lets the test compare whole records after the
  // round trip.
  model::SewerLine line;
  line.fromManhole = "MH-A";
  line.toManhole = "MH-B";
  line.groundUp = 101.5f;
  line.groundDown = 100.25f;
  line.length = 40.5f;
  line.invertUp = 99.125f;
  line.invertDown = 98.75f;
  line.diameter = 250.0f;
  line.slope = 0.0035f;
  line.area1 = 1.25f;
  line.pop1 = 120.0f;
  line.area2 = 2.5f;
  line.pop2 = 340.0f;
  line.qAdd = 0.75f;
  line.minCover = 1.1f;
  line.status = "ES";
  line.lateralName = "01-02";
  line.lateralNumber = 2;
  line.x1 = 1000.5f;
  line.y1 = 2000.25f;
  line.x2 = 1040.5f;
  line.y2 = 2001.75f;
  return line;
}

// The place of an entry in the expected list is its sheet column, counted from 1, so the order of
// the list is itself part of what is checked. For example, the entry with code 0 stands eighteenth
// and therefore describes column 18.
struct ExpectedColumn {
  int code;         // the catalogue column heading it; 0 for the "Color" column
  CellValue value;  // the cell of the line's row
  bool imported;    // the default import map reads it
};

// Used just to word the failure messages. The value is read through the accessor that matches its
// kind, and text is quoted so that padding blanks can be seen.
std::string Describe(const CellValue& value) {
  switch (value.Kind()) {
    case sheet::CellKind::Empty: return "(empty)";
    case sheet::CellKind::Number: return std::to_string(value.AsNumber());
    case sheet::CellKind::Text: return "\"" + value.AsText() + "\"";
    case sheet::CellKind::Boolean: return value.AsBoolean() ? "TRUE" : "FALSE";
  }
  return {};
}

// Row 1 of each column holds the first heading of the catalogue column `codes` names there (0:
// "Color").
void ExpectHeadings(const sheet::Worksheet& sheet, const std::vector<int>& codes,
                    const model::ProjectCriteria& criteria) {
  // The code is used directly as an index into the items, and the headings are filled in first
  // with the caller's criteria. Those must be the criteria the workbook was built with, as the
  // filling takes them as input.
  std::vector<catalogue::ColumnItem> items = catalogue::MakeColumnItems();
  catalogue::FillColumnHeadings(items, criteria);
  for (std::size_t c = 0; c < codes.size(); ++c) {
    const int code = codes[c];
    const std::string heading =
        code == 0 ? "Color" : items[static_cast<std::size_t>(code)].heading1.Text();
    // Sheet rows and columns count from 1 while the list counts from 0, so codes[0] is compared
    // with column 1.
    const CellValue cell = sheet.Value(1, static_cast<int>(c) + 1);
    EXPECT_TRUE(cell == CellValue::Text(heading))
        << "column " << c + 1 << ": " << Describe(cell) << " where \"" << heading << "\"";
  }
}

// The cells of sheet row `row`, columns 1.. in order, are `values` and no more.
void ExpectRow(const sheet::Worksheet& sheet, int row, const std::vector<CellValue>& values) {
  // Checked before the dereference below. A failed ASSERT leaves just this helper, and the calling
  // test goes on.
  ASSERT_TRUE(sheet.UsedRange());
  // The used range belongs to the whole sheet, so a surplus cell to the right fails here even when
  // it lies in the heading row. The sewer sheet must end at column 22, the diameter sheet at
  // column 8.
  EXPECT_EQ(sheet.UsedRange()->lastColumn, static_cast<int>(values.size()));
  for (std::size_t c = 0; c < values.size(); ++c) {
    const CellValue cell = sheet.Value(row, static_cast<int>(c) + 1);
    EXPECT_TRUE(cell == values[c])
        << "column " << c + 1 << ": " << Describe(cell) << " where " << Describe(values[c]);
  }
}

TEST(SewerSheetLayout, EveryFieldIsWrittenToItsColumnAndReadBack) {
  const auto text = [](const char* t, std::size_t width) {
    return CellValue::Text(Padded(t, width));
  };
  const auto number = [](double n) { return CellValue::Number(n); };
  // 0.0035 and 1.1 are doubles here but floats in the record, and a plain widening of 0.0035f does
  // not give the double 0.0035. The comparison holds only if the writer or the cell equality
  // bridges that difference. Texts are expected padded to their field widths, such as 20 for the
  // manhole names.
  const std::vector<ExpectedColumn> expected = {
      {1, text("MH-A", 20), true}, {2, text("MH-B", 20), true},    {37, number(101.5), true},
      {38, number(100.25), true},  {40, number(40.5), true},       {41, number(99.125), true},
      {42, number(98.75), true},   {31, number(250), true},        {32, number(0.0035), true},
      {3, number(1.25), true},     {5, number(120), true},         {7, number(2.5), true},
      {9, number(340), true},      {54, number(0.75), false},      {58, number(1.1), false},
      {59, text("ES", 7), false},  {88, text("01-02", 40), false}, {0, number(2), false},
      {68, number(1000.5), true},  {69, number(2000.25), true},    {70, number(1040.5), true},
      {71, number(2001.75), true}};

  model::NetworkTables network;
  // Element 0 is not a line: records start at 1, so one line needs two elements. The count is set
  // after the resize because resizing puts it back to zero.
  network.ResizeSewerLines(2);
  network.lineCount = 1;
  const model::SewerLine line = DistinctLine();
  network.sewerLines[1] = line;
  const model::ProjectCriteria criteria;
  const sheet::Workbook workbook = BuildDesignWorkbook(network, criteria);
  const sheet::Worksheet& sewer = workbook.SheetNamed(kSewerSheet);

  std::vector<int> codes;
  std::vector<CellValue> cells;
  for (const ExpectedColumn& column : expected) {
    codes.push_back(column.code);
    cells.push_back(column.value);
  }
  ExpectHeadings(sewer, codes, criteria);
  ExpectRow(sewer, kFirstTableRow, cells);

  DesignReadProgress quiet;
  const DesignTables read = ReadDesignWorkbook(workbook, criteria, quiet);
  // An ASSERT, so that the record at index 1 is not touched when the count is wrong.
  ASSERT_EQ(read.lineCount, 1);
  // Compares the full record, so a field without a column must also come back with its fresh
  // value.
  EXPECT_TRUE(read.lines[1] == line);

  // The default map with every slot ticked reads exactly the columns marked imported.
  ImportColumnMap map = ImportColumnMap::Default();
  for (ImportSlot& slot : map.items) slot.ticked = true;
  const SheetRows rows = ReadSheetRows(sewer, map, "3");
  ASSERT_EQ(rows.count, 1);
  model::SewerLine imported;
  // The target is a fresh record, so whatever the map does not cover keeps its starting value.
  CopyRow(rows, 1, map, imported);
  // The five fields reset below belong to columns 14 to 18, the ones marked false in the expected
  // list. Marking another column as not imported means resetting its field here too.
  model::SewerLine expectedImport = line;
  expectedImport.qAdd = 0.0f;
  expectedImport.minCover = 0.0f;
  expectedImport.status = model::SewerLine{}.status;
  expectedImport.lateralName = model::SewerLine{}.lateralName;
  expectedImport.lateralNumber = 0;
  EXPECT_TRUE(imported == expectedImport);
  std::vector<double> importedColumns;
  // Builds the column numbers 1 to 13 and 19 to 22. The vectors are compared element by element,
  // so the default map must list its slots in this order as well as name the same columns.
  for (std::size_t c = 0; c < expected.size(); ++c) {
    if (expected[c].imported) importedColumns.push_back(static_cast<double>(c + 1));
  }
  std::vector<double> mapColumns;
  for (const ImportSlot& slot : ImportColumnMap::Default().items) mapColumns.push_back(slot.column);
  EXPECT_EQ(mapColumns, importedColumns);
}

TEST(DiameterSheetLayout, EveryFieldIsWrittenToItsColumnAndReadBack) {
  // The record's order is not the sheet's: manningN is declared before maxHD and pipeConsCost
  // before pipePrice, while the sheet has each pair the other way round. The row expected below
  // therefore has 0.75 before 0.013 and 120.5 before 40.25.
  const model::DiameterRow row{.diameter = 250.0f,
                               .minSlope = 0.0035f,
                               .maxVelocity = 3.5f,
                               .manningN = 0.013f,
                               .maxHD = 0.75f,
                               .pipeConsCost = 40.25f,
                               .pipePrice = 120.5f,
                               .mhConsCost = 900.0f};
  model::NetworkTables network;
  network.diameterCount = 1;
  // The diameter table has a fixed size, so no resize is needed; as with the lines, the first
  // record is at index 1.
  network.diameterTable[1] = row;
  const model::ProjectCriteria criteria;
  const sheet::Workbook workbook = BuildDesignWorkbook(network, criteria);
  const sheet::Worksheet& diameter = workbook.SheetNamed(kDiameterSheet);

  ExpectHeadings(diameter, {60, 61, 62, 63, 64, 65, 66, 67}, criteria);
  const auto number = [](double n) { return CellValue::Number(n); };
  ExpectRow(diameter, kFirstTableRow,
            {number(250), number(0.0035), number(3.5), number(0.75), number(0.013), number(120.5),
             number(40.25), number(900)});

  DesignReadProgress quiet;
  const DesignTables read = ReadDesignWorkbook(workbook, criteria, quiet);
  ASSERT_EQ(read.diameterCount, 1);
  EXPECT_TRUE(read.diameterRows[1] == row);
}

}  // namespace
}  // namespace duvra::excel
