// The report tables of the table editor (the column lists of T1 to T5 and the custom table, the
// as-built table), its search, column statistics and the Function frame's Ok, on a small solved
// network.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotate/annotate_bench.h"
#include "model/settings.h"
#include "support/numbers.h"
#include "tables/grid_editor.h"

namespace duvra::tables {
namespace {

using annotate::testing::SolvedPlan;

// Loads the table editor over a small solved network and reads the outcome back from its grid, the
// line records, the progress values and the messages it raises. The checks rest on one layout:
// rows 0 and 1 lie above the data, so line n sits in row n + 1, and column 0 holds the running
// number, so the first listed column is grid column 1. Column lists go into the plan's settings
// before a table is loaded, and an expected message is scripted before the call that raises it.
std::vector<int> Codes(const GridEditor& editor) {
  std::vector<int> codes;
  for (int c = 1; c < editor.Table().Cols(); ++c) codes.push_back(editor.ColumnCode(c));
  return codes;
}

// Compares without the sign, so a column listed as -37 is found under 37. Column 0 is never
// returned, and -1 means that the table lacks the code; callers that index with the result have to
// rule that out first.
int ColumnOf(const GridEditor& editor, int code) {
  for (int c = 1; c < editor.Table().Cols(); ++c) {
    if (std::abs(editor.ColumnCode(c)) == code) return c;
  }
  return -1;
}

// Every progress value a fill sets, in order.
class ProgressRecorder final : public ui::StatusSink, public ui::ProgressSink, public ui::LogSink {
 public:
  void setStatus(std::string_view) override {}
  void setProgressValue(int percent) override { values.push_back(percent); }
  void setProgressText(std::string_view) override {}
  void setProgressVisible(bool shown) override { visible = shown; }
  std::string logText() const override { return log; }
  void setLogText(std::string_view text) override { log = text; }
  // Repeated values are kept, so a fill without columns shows up as 0, 0 and not as a single 0.
  std::vector<int> values;
  bool visible = false;
  std::string log;
};

// Replaces one column list in the settings. The codes must be fewer than the rows of columnLists,
// as the index is not checked.
void SetList(model::SettingsTables& settings, std::int16_t model::ColumnList::*field,
             const std::vector<int>& codes) {
  // A shorter list would otherwise keep the tail of the list set before it.
  for (auto& row : settings.columnLists) row.*field = 0;
  // Row 0 is no slot, so code i goes to row i + 1: {-37, 71} fills rows 1 and 2. For t2 the output
  // window keeps its lines per page in row 0, which becomes 0 here.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    settings.columnLists[i + 1].*field = static_cast<std::int16_t>(codes[i]);
  }
}

TEST(ReportTables, ColumnsOfEachList) {
  using F = std::int16_t model::ColumnList::*;
  struct Case {
    GridButton button;
    F field;
    std::vector<int> slots;
    std::vector<int> codes;  // of grid columns 1..; 0: a slot left out before a later one
  };
  // A list takes only certain codes: Custom accepts 58 but neither 59 nor 71, while T2 accepts 71.
  // A refused or zero slot before an accepted one stays as a blank column, so {59, 71, 58} gives
  // {0, 0, 58}; at the end it is cut off, so {58, 59} gives {58}.
  const Case cases[] = {
      {GridButton::T1,
       &model::ColumnList::t1,
       {1, 2, 37, 38, 39, 40, 7, 5, 9, 54},
       {1, 2, 37, 38, 39, 40, 7, 5, 9, 54}},
      {GridButton::T2, &model::ColumnList::t2, {-37, 71, 72}, {-37, 71}},
      {GridButton::T3, &model::ColumnList::t3, {106, 120, 119, 107}, {0, 0, 119, 107}},
      {GridButton::T5, &model::ColumnList::t5, {}, {}},
      {GridButton::T5, &model::ColumnList::t5, {0, 0, 5}, {0, 0, 5}},
      {GridButton::Custom, &model::ColumnList::custom, {58, 59}, {58}},
      {GridButton::Custom, &model::ColumnList::custom, {59, 71, 58}, {0, 0, 58}},
      {GridButton::Custom, &model::ColumnList::custom, {107, -119, 120}, {107, -119}},
  };
  SolvedPlan plan;
  for (const Case& c : cases) {
    SetList(plan.settings, c.field, c.slots);
    // A new editor for each case keeps the columns of one list from hiding a fault in the next;
    // the plan itself is shared.
    GridEditor editor(plan.context);
    editor.LoadReportTable(c.button);
    EXPECT_EQ(Codes(editor), c.codes) << static_cast<int>(c.button);
    const Grid& grid = editor.Table();
    EXPECT_EQ(grid.Cols(), static_cast<int>(c.codes.size()) + 1);
    EXPECT_EQ(grid.Rows(), plan.LineCount() + 2);
    EXPECT_EQ(editor.Kind(), TableKind::Line);
    EXPECT_EQ(editor.EditRow(), 0);
    EXPECT_EQ(editor.EditCol(), 0);
    for (int line = 1; line <= plan.LineCount(); ++line) {
      EXPECT_EQ(grid.Text(line + 1, 0), std::to_string(line));
    }
    for (int col = 1; col < grid.Cols(); ++col) {
      // The codes start at grid column 1, hence the index col - 1.
      if (c.codes[static_cast<std::size_t>(col - 1)] == 0) {
        // The heading of a blank column may consist of blanks and is trimmed first, while its data
        // cells must be truly empty.
        EXPECT_EQ(support::TrimText(grid.Text(0, col)), "");
        EXPECT_EQ(grid.Text(2, col), "");
      } else {
        EXPECT_EQ(grid.Text(0, col).size(), 25u);  // headings keep their full field
      }
    }
  }
}

TEST(ReportTables, CellsHoldTheGettersTrimmedTexts) {
  SolvedPlan plan;
  SetList(plan.settings, &model::ColumnList::t2, {-37, 1, 40});
  // Set before the load, because the cells are filled from the records at that time.
  plan.Record(2).length = 12.345678f;
  GridEditor editor(plan.context);
  editor.LoadReportTable(GridButton::T2);
  const Grid& grid = editor.Table();
  // Holds only if the heading has at most 25 characters.
  EXPECT_EQ(grid.Text(0, 1), grid.Text(0, 1).substr(0, 25));
  for (int line = 1; line <= plan.LineCount(); ++line) {
    const model::SewerLine& record = plan.Record(line);
    EXPECT_EQ(grid.Text(line + 1, 1), support::TrimText(grid.Text(line + 1, 1)));
    // The tolerance allows for a cell rounded to two decimals, which can be off by half a
    // hundredth.
    EXPECT_NEAR(support::Val(grid.Text(line + 1, 1)), record.groundUp, 0.005);
    EXPECT_EQ(grid.Text(line + 1, 2), record.fromManhole.Trimmed());
  }
  EXPECT_EQ(grid.Text(3, 3), "12.35");
  // The minus sign of the slot survives in the column's code, although the cells show the same
  // ground level.
  EXPECT_EQ(editor.ColumnCode(1), -37);
}

TEST(ReportTables, ProgressRunsColumnByColumn) {
  struct Case {
    std::vector<int> slots;
    std::vector<int> progress;
  };
  // After column c of n the value is 100 * c / n, with halves going to the even number: for eight
  // columns 12.5 gives 12 and 37.5 gives 38. A 0 opens the fill and another closes it, which is
  // all that an empty list leaves.
  const Case cases[] = {
      {{1, 2, 3, 5, 7, 9, 31, 32}, {0, 12, 25, 38, 50, 62, 75, 88, 100, 0}},
      {{1, 2, 40}, {0, 33, 67, 100, 0}},
      {{}, {0, 0}},
  };
  for (const Case& c : cases) {
    SolvedPlan plan;
    ProgressRecorder recorder;
    // One recorder serves as all three sinks and has to be connected before the load, or the
    // opening 0 is missed.
    plan.ui.connectSinks(&recorder, &recorder, &recorder);
    SetList(plan.settings, &model::ColumnList::t3, c.slots);
    GridEditor editor(plan.context);
    editor.LoadReportTable(GridButton::T3);
    EXPECT_EQ(recorder.values, c.progress);
  }
}

TEST(ReportTables, WithoutLinesOnlyTheHeadings) {
  SolvedPlan plan;
  SetList(plan.settings, &model::ColumnList::t1, {1, 2, 40});
  // The records stay in place; only the count tells the editor that there are no lines.
  plan.network.lineCount = 0;
  GridEditor editor(plan.context);
  editor.LoadReportTable(GridButton::T1);
  EXPECT_EQ(editor.Table().Rows(), 2);
  EXPECT_EQ(editor.Table().Cols(), 4);
  EXPECT_NE(support::TrimText(editor.Table().Text(0, 3)), "");
}

TEST(ReportTables, DiameterColumnsEndWithTheDiameterTable) {
  SolvedPlan plan;
  SetList(plan.settings, &model::ColumnList::t1, {60});
  plan.network.diameterCount = 2;
  ASSERT_GT(plan.LineCount(), 3);
  GridEditor editor(plan.context);
  editor.LoadReportTable(GridButton::T1);
  EXPECT_NE(editor.Table().Text(2, 1), "");
  EXPECT_NE(editor.Table().Text(3, 1), "");
  // Lines beyond the diameter table have no diameter row: their cells stay empty instead of
  // repeating the last row's text.
  for (int row = 4; row < editor.Table().Rows(); ++row) EXPECT_EQ(editor.Table().Text(row, 1), "");
}

TEST(ReportTables, AsbuiltTableTakesItsCodesWhateverTheLists) {
  SolvedPlan plan;
  plan.Record(1).asbuiltFrom = "AB1";
  plan.Record(1).asbuiltDiameter = 250;
  GridEditor editor(plan.context);
  // Thirteen columns are loaded first, so that the as-built table has to replace a wider one and
  // not just fill an empty grid.
  SetList(plan.settings, &model::ColumnList::t1, {1, 2, 3, 5, 7, 9, 31, 32, 37, 38, 40, 41, 54});
  editor.LoadReportTable(GridButton::T1);
  ProgressRecorder recorder;
  plan.ui.connectSinks(&recorder, &recorder, &recorder);
  editor.LoadAsbuilt();
  // The last twelve values are the steps of the eleven columns and the closing 0. Counting from
  // the end leaves out whatever was reported before them, but needs at least twelve values.
  const std::vector<int> tail(recorder.values.end() - 12, recorder.values.end());
  EXPECT_EQ(tail, (std::vector<int>{9, 18, 27, 36, 45, 55, 64, 73, 82, 91, 100, 0}));
  EXPECT_EQ(editor.Kind(), TableKind::Asbuilt);
  EXPECT_EQ(Codes(editor),
            (std::vector<int>{112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122}));
  EXPECT_EQ(editor.Table().Rows(), plan.LineCount() + 2);
  EXPECT_EQ(editor.Table().Text(2, 1), "AB1");
  // Column 8 carries code 119, the eighth from 112. The comparison by value leaves the number
  // format open.
  EXPECT_EQ(support::Val(editor.Table().Text(2, 8)), 250.0);
  EXPECT_TRUE(editor.ViewerVisible());
}

// --- Search ----------------------------------------------------------------------------------

// A line table whose column 1 holds the given texts (more rows than texts are left empty).
void FillColumn(GridEditor& editor, const std::vector<std::string>& texts) {
  Grid& grid = editor.Table();
  // Without data rows there is no row 2 to stand on, so the current cell goes to the heading row.
  grid.SetCurrent(grid.Rows() > 2 ? 2 : 0, 1);
  for (int row = 2; row < grid.Rows(); ++row) grid.SetText(row, 1, "");
  // Text i lands in row i + 2; the grid must already have enough rows.
  for (std::size_t i = 0; i < texts.size(); ++i) grid.SetText(static_cast<int>(i) + 2, 1, texts[i]);
  // The edit box takes the current cell's new text, as after a click.
  editor.Click();
}

TEST(GridSearch, FindExactThenNumeric) {
  struct Case {
    std::vector<std::string> cells;
    std::string search;
    int row;  // -1: not found
  };
  // The exact pass ignores case and outer blanks but not inner ones. The numeric pass takes the
  // first number close enough: 11.95 passes for 12, while 12.2 and 11.85 do not.
  const Case cases[] = {
      {{"X", "  ab1 ", "AB1"}, "ab1", 3}, {{"a b1"}, "ab1", -1},
      {{"10", "11.95", "12.2"}, "12", 3}, {{"12.2", "11.85"}, "12", -1},
      {{"", "MH3", "0"}, "0.05", 4},  // a number lands on a number only
      {{"", "MH3", "0"}, "zz", -1},   // a name is no number: no numeric pass
      {{"7", "-7.05"}, " -7 ", 3},    // blanks around the search text
      {{"1E+07", "5"}, "10000000.05", 2},
  };
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  const std::string heading = support::TrimRightText(editor.Table().Text(0, 1));
  for (const Case& c : cases) {
    FillColumn(editor, c.cells);
    if (c.row < 0)
      plan.ui.expectMessage(c.search + "  in Col=" + heading + " Not Found", ui::MessageAnswer::Ok);
    EXPECT_EQ(editor.Find(c.search), c.row >= 0) << c.search;
    // A miss leaves the current cell in row 2, where FillColumn put it.
    EXPECT_EQ(editor.Table().Row(), c.row >= 0 ? c.row : 2) << c.search;
    EXPECT_EQ(editor.Table().Col(), 1);
    if (c.row >= 0) {
      EXPECT_EQ(editor.EditRow(), c.row);
      EXPECT_TRUE(editor.Box().visible);
    }
  }
  // The headings are searched too.
  EXPECT_TRUE(editor.Find(heading));
  EXPECT_EQ(editor.Table().Row(), 0);
}

TEST(GridSearch, NextGoesOnWithoutWrapping) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  // Four texts fill rows 2 to 5, which takes six rows.
  ASSERT_GE(editor.Table().Rows(), 6);
  FillColumn(editor, {"5", "x", "5.04", "5"});
  EXPECT_TRUE(editor.Find("5"));
  EXPECT_EQ(editor.Table().Row(), 2);
  EXPECT_TRUE(editor.Next("5"));
  EXPECT_EQ(editor.Table().Row(), 5);  // the exact pass comes first
  plan.ui.expectMessage("Not Found", ui::MessageAnswer::Ok);
  // Row 5 holds the last match, and the 5 in row 2 is not reached again.
  EXPECT_FALSE(editor.Next("5"));
  EXPECT_EQ(editor.Table().Row(), 5);
  EXPECT_TRUE(editor.Find("5.01"));  // no exact hit: the numeric pass from the top
  EXPECT_EQ(editor.Table().Row(), 2);
  EXPECT_TRUE(editor.Next("5.01"));
  // Row 3 holds no number, so the next one near 5.01 is 5.04 in row 4.
  EXPECT_EQ(editor.Table().Row(), 4);
  editor.Table().SetCurrent(editor.Table().Rows() - 1, 1);
  plan.ui.expectMessage("Not Found", ui::MessageAnswer::Ok);
  EXPECT_FALSE(editor.Next("5"));
}

TEST(GridSearch, InfoCountsSumsAndBoundsFromTheValues) {
  struct Case {
    std::vector<std::string> cells;  // every data row; empty: a table without data rows
    std::string message;
  };
  // Text and empty cells count as 0, so {MH1, 4, empty} has the minimum 0. The bounds start from
  // the values, not from 0: the maximum of -1, -2.5 and -3 is -1. A number that is not negative
  // has a blank in the place of the sign.
  const Case cases[] = {
      {{"-1", "-2.5", "-3"}, "Rows= 3\nSum=-6.5\nMax=-1\nMin=-3"},
      {{"12000000", "20000000"}, "Rows= 2\nSum= 32000000\nMax= 2E+07\nMin= 1.2E+07"},
      {{"MH1", "4", ""}, "Rows= 3\nSum= 4\nMax= 4\nMin= 0"},
      {{"0.1", "0.2"}, "Rows= 2\nSum= .3\nMax= .2\nMin= .1"},
      {{}, "Rows= 0\nSum= 0\nMax=\nMin="},
  };
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  for (const Case& c : cases) {
    // Every data row counts, even an empty one, so the grid is cut to the case's cells before they
    // are filled in.
    editor.Table().SetRows(static_cast<int>(c.cells.size()) + 2);
    FillColumn(editor, c.cells);
    editor.Table().SetCol(1);
    plan.ui.expectMessage(c.message, ui::MessageAnswer::Ok);
    EXPECT_EQ(editor.Info(), c.message);
  }
}

TEST(GridSearch, LargeTablesCountBeyondSixteenBits) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  Grid& grid = editor.Table();
  // The last row index, 40001, lies beyond 32767, the largest signed 16-bit number.
  grid.SetRows(40002);
  for (int row = 2; row < grid.Rows(); ++row) grid.SetText(row, 1, "1");
  grid.SetText(40001, 1, "777");
  grid.SetCurrent(2, 1);
  EXPECT_TRUE(editor.Find("777"));
  EXPECT_EQ(grid.Row(), 40001);
  const GridEditor::ColumnStatistics s = editor.Statistics();
  EXPECT_EQ(s.rows, 40000);
  // 39999 cells hold 1 and one holds 777.
  EXPECT_EQ(s.sum, 39999.0 + 777.0);
}

// --- Function ----------------------------------------------------------------------------------

TEST(GridFunction, Operators) {
  struct Case {
    std::string cell, op, operand, result;
  };
  // The order of the first two cases matters: the first stores 4 in every record, and the refused
  // word in the second brings back that stored length as 4.00, not the 6 typed into the grid.
  const Case cases[] = {
      {"6", " =", "4", "4"},
      {"6", " =", "MH 7", "4.00"},  // a word is no length: every cell keeps its record's
      {"6", " +", "4", "10"},
      {"6", " --", "4", "2"},
      {"6", "-", "4.5", "1.5"},  // typed
      {"6", " *", "4", "24"},
      {"6", " /", "4", "1.5"},
      {"1", " /", "3", "0.333333333333333"},
      {"6", " ^", "4", "1296"},
      {"2", " ^", "-1", "0.5"},
      {"6", " /", "0", "6"},              // fails: the cell keeps its text
      {"-8", " ^", "0.5", "-8"},          // no real root
      {"1E300", " *", "1E300", "1E300"},  // overflow
      {"6", " %", "4", "6"},              // no such operator
      {"12.5 m", " +", "0.5x", "13"},     // leading numbers
  };
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  const int target = ColumnOf(editor, 40);
  for (const Case& c : cases) {
    // SetText changes the grid alone; the records keep their lengths until the function stores a
    // result.
    for (int row = 2; row < editor.Table().Rows(); ++row)
      editor.Table().SetText(row, target, c.cell);
    if (c.operand == "MH 7") {
      // All refused lines go into a single message, in line order.
      std::string refused;
      for (int line = 1; line <= plan.LineCount(); ++line) {
        refused += "\"MH 7\" is not a number: Lenght (m) of line " + std::to_string(line) + " (" +
                   plan.Record(line).fromManhole.Trimmed() + " - " +
                   plan.Record(line).toManhole.Trimmed() + ") keeps 4.00.\n";
      }
      plan.ui.expectMessage(refused + "Type numbers into the cells to change them.",
                            ui::MessageAnswer::Ok);
    }
    // The operand item -1 selects no column, so the typed operand is used.
    editor.ApplyFunction({target - 1, -1, c.operand, c.op});
    for (int row = 2; row < editor.Table().Rows(); ++row) {
      EXPECT_EQ(editor.Table().Text(row, target), c.result) << c.cell << c.op << c.operand;
    }
  }
}

TEST(GridFunction, OperandColumnAndStoresOnlyChangedCells) {
  SolvedPlan plan;
  plan.Record(2).length = 12.345678f;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  const int length = ColumnOf(editor, 40);
  const int cover = ColumnOf(editor, 58);
  // ColumnOf gives -1 for a missing column, which must not be used as an index below.
  ASSERT_GT(length, 0);
  ASSERT_GT(cover, length);
  EXPECT_EQ(editor.Table().Text(3, length), "12.35");
  // The frame takes its target from the current cell's column.
  editor.Table().SetCurrent(2, length);
  editor.OpenFunctionFrame();
  EXPECT_EQ(editor.Frame().target, length - 1);

  // "* 1" changes no text: nothing is stored, so line 2 keeps its unrounded length.
  editor.ApplyFunction({length - 1, -1, "1", " *"});
  EXPECT_FLOAT_EQ(plan.Record(2).length, 12.345678f);

  // Length plus the minimum cover of the same row, from the operand list (item k is column
  // k + 1); every changed cell reaches its record.
  std::vector<double> expected;
  for (int line = 1; line <= plan.LineCount(); ++line) {
    expected.push_back(support::Val(editor.Table().Text(line + 1, length)) +
                       support::Val(editor.Table().Text(line + 1, cover)));
  }
  editor.ApplyFunction({length - 1, cover - 1, "", " +"});
  for (int line = 1; line <= plan.LineCount(); ++line) {
    const double sum = expected[static_cast<std::size_t>(line - 1)];
    EXPECT_NEAR(support::Val(editor.Table().Text(line + 1, length)), sum, 1e-9);
    // The record holds a float, so the sum is narrowed before comparing, while the cell keeps more
    // digits.
    EXPECT_FLOAT_EQ(plan.Record(line).length, static_cast<float>(sum));
  }
  EXPECT_EQ(editor.EditRow(), 2);
  EXPECT_EQ(editor.EditCol(), length);
  // The edit box must show the new sum; its old text would no longer match the cell.
  EXPECT_EQ(editor.Box().text, editor.Table().Text(2, length));

  // A typed target names no column: nothing changes, the running numbers stay.
  editor.ApplyFunction({-1, -1, "5", " ="});
  EXPECT_EQ(editor.Table().Text(2, 0), "1");
  EXPECT_FLOAT_EQ(plan.Record(1).length, static_cast<float>(expected[0]));

  // A table without data rows: nothing to do.
  editor.Table().SetRows(2);
  editor.ApplyFunction({length - 1, -1, "5", " ="});
  EXPECT_EQ(editor.Table().Rows(), 2);
}

}  // namespace
}  // namespace duvra::tables
