// The table editor on a small solved network: the columns of each table, the Output file, the
// commit of edited cells into the records and the drawing, the editing keys, the undo list and
// the Edit menu, and a whole session saved and read back.

#include "tables/grid_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "annotate/annotate_bench.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "support/numbers.h"

namespace duvra::tables {
namespace {

using annotate::testing::SolvedPlan;

std::vector<int> Codes(const GridEditor& editor) {
  std::vector<int> codes;
  for (int c = 1; c < editor.Table().Cols(); ++c) codes.push_back(editor.ColumnCode(c));
  return codes;
}

// Clicks cell (row, col) as the user does: the move commits the cell left, then the click.
void ClickCell(GridEditor& editor, int row, int col) {
  editor.Table().SetCurrent(row, col);
  editor.Click();
}

void Type(GridEditor& editor, const std::string& text) {
  editor.Box().text = text;
  editor.Box().caret = static_cast<int>(text.size());
}

int ColumnOf(const GridEditor& editor, int code) {
  for (int c = 1; c < editor.Table().Cols(); ++c) {
    if (std::abs(editor.ColumnCode(c)) == code) return c;
  }
  return -1;
}

TEST(GridTables, SewerColumnsFollowThePopulationTypes) {
  struct Case {
    int type1, type2;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {3, 3, {1, 2, 37, 38, 40, 54, 3, 7, 31, 32, 58, 41, 59}},
      {1, 2, {1, 2, 37, 38, 40, 54, 3, 5, 7, 9, 31, 32, 58, 41, 59}},
      {2, 3, {1, 2, 37, 38, 40, 54, 3, 5, 7, 31, 32, 58, 41, 59}},
  };
  SolvedPlan plan;
  for (const Case& c : cases) {
    plan.criteria.population1Type = static_cast<std::int16_t>(c.type1);
    plan.criteria.population2Type = static_cast<std::int16_t>(c.type2);
    GridEditor editor(plan.context);
    editor.LoadSewerTable();
    EXPECT_EQ(Codes(editor), c.codes);
    EXPECT_EQ(editor.Table().Rows(), plan.LineCount() + 2);
    EXPECT_EQ(editor.Table().Text(2, 0), "1");
    EXPECT_EQ(editor.Table().Text(0, 1).size(), 25u);  // the full heading field
    EXPECT_EQ(editor.Table().Text(2, 1), plan.Record(1).fromManhole.Trimmed());
    EXPECT_EQ(editor.Kind(), TableKind::Line);
    EXPECT_FALSE(editor.ButtonVisible(GridButton::T4));
    EXPECT_TRUE(editor.ButtonVisible(GridButton::T1));
  }
}

TEST(GridTables, ColumnListAndDiameterColumns) {
  SolvedPlan plan;
  struct T4Case {
    std::vector<float> slots;
    std::vector<int> codes;
  };
  const T4Case t4[] = {
      {{1, 2, 40}, {1, 2, 40}}, {{-37}, {-37}}, {{106, 72, 119}, {0, 0, 119}}, {{120}, {}},
      {{0, 5.5f}, {0, 6}},
  };
  for (const T4Case& c : t4) {
    for (auto& row : plan.settings.columnLists) row.t4 = 0;
    for (std::size_t i = 0; i < c.slots.size(); ++i)
      plan.settings.columnLists[i + 1].t4 = c.slots[i];
    GridEditor editor(plan.context);
    editor.LoadT4();
    EXPECT_EQ(Codes(editor), c.codes);
  }
  GridEditor editor(plan.context);
  editor.LoadT4();
  EXPECT_EQ(editor.Table().Cols(), 3);
  const int column = 2;  // code 6
  (void)column;

  struct DiaCase {
    int system;
    std::vector<int> codes;
  };
  const DiaCase dia[] = {
      {0, {60, 61, 62, 63, 64, 65, 66, 67, 101, 102}},
      {1, {60, 62, 63, 64, 65, 66, 67, 101, 102}},
      {2, {60, 62, 64, 65, 66, 67, 101, 102}},
      {3, {}},
  };
  for (const DiaCase& c : dia) {
    plan.panel.systemType = c.system;
    GridEditor d(plan.context);
    d.LoadDiameterTable();
    EXPECT_EQ(Codes(d), c.codes);
    EXPECT_EQ(d.Table().Rows(), plan.network.diameterCount + 2);
    EXPECT_EQ(d.Table().Row(), 0);
    EXPECT_FALSE(d.ButtonVisible(GridButton::T1));
    EXPECT_EQ(d.Kind(), TableKind::Diameter);
  }
}

TEST(GridTables, LateralTableHasABranchPerRow) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadLateralTable();
  EXPECT_EQ(editor.Table().Rows(), plan.engine.branchCount + 2);
  EXPECT_EQ(editor.Table().Cols(), 13);
  EXPECT_EQ(editor.Table().Text(0, 0), " No.");
  EXPECT_EQ(editor.ColumnCode(1), 88);
  EXPECT_EQ(editor.ColumnCode(12), 99);
  EXPECT_FALSE(editor.ButtonVisible(GridButton::Custom));
  EXPECT_TRUE(editor.MenuEnabled(MenuEntry::InsertRow));
}

// A drawing never saved: the place is asked once, for both files; the depth report goes beside
// the table file. A table file that cannot be written stops there: no depth report.
TEST(GridTables, OutputOfAnUnsavedDrawingAsksOnceForBothFiles) {
  SolvedPlan plan;
  const auto folder = std::filesystem::temp_directory_path() / "duvra_grid_unsaved";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  GridEditor editor(plan.context);
  plan.ui.expectSaveFile((folder / "chosen.csv").string());
  editor.LoadOutputTable();
  EXPECT_TRUE(std::filesystem::exists(folder / "chosen.csv"));
  EXPECT_TRUE(std::filesystem::exists(folder / "chosen.out"));
  EXPECT_TRUE(plan.ui.scriptFinished());

  const auto unwritable = folder / "no such folder" / "lost.csv";
  plan.ui.expectSaveFile(unwritable.string());
  plan.ui.expectMessage("The output table file " + unwritable.string() +
                            " could not be written; the depth report was not written.",
                        ui::MessageAnswer::Ok);
  editor.LoadOutputTable();
  EXPECT_FALSE(std::filesystem::exists(folder / "no such folder" / "lost.out"));
  EXPECT_TRUE(plan.ui.scriptFinished());

  plan.ui.expectSaveFile(std::nullopt);  // cancelled: neither file
  editor.LoadOutputTable();
  EXPECT_EQ(plan.ui.logLines().back(),
            "The output table file and the depth report were not written.");
  EXPECT_TRUE(plan.ui.scriptFinished());
}

// Esc while the Output table's file is written ends it as every command: the file written before
// stays as it was, no depth report is made and the log says neither was written.
TEST(GridTables, EscWhileTheOutputFileIsWrittenKeepsTheOldFiles) {
  SolvedPlan plan;
  const auto folder = std::filesystem::temp_directory_path() / "duvra_grid_output_esc";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  plan.Doc().SetFullName((folder / "net.dwg").string());
  GridEditor editor(plan.context);
  { std::ofstream(folder / "net.csv") << "the old table"; }
  plan.ui.pressEscapeAtPoll(plan.ui.pollCount() + 1);
  editor.LoadOutputTable();
  std::ifstream file(folder / "net.csv", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "the old table");
  EXPECT_FALSE(std::filesystem::exists(folder / "net.out"));
  EXPECT_EQ(plan.ui.logLines().back(),
            "The output table file and the depth report were not written.");
  EXPECT_EQ(plan.ui.status(), "Ready");
  EXPECT_EQ(plan.ui.progressValue(), 0);
  std::filesystem::remove_all(folder);
}

TEST(GridTables, OutputTableAndItsFile) {
  SolvedPlan plan;
  const auto folder = std::filesystem::temp_directory_path() / "duvra_grid_output";
  std::filesystem::create_directories(folder);
  plan.Doc().SetFullName((folder / "net.dwg").string());
  GridEditor editor(plan.context);
  EXPECT_EQ(editor.OutputFileName(), (folder / "net.csv").string());
  // A comma in a cell is quoted so that the row keeps its fields.
  plan.Record(2).fromManhole = "A,B";
  editor.LoadOutputTable();
  EXPECT_EQ(editor.Table().Cols(), 72);
  EXPECT_EQ(editor.ColumnCode(60), 103);
  EXPECT_EQ(editor.ColumnCode(68), 68);
  for (int c = 1; c < 72; ++c) EXPECT_NE(editor.ColumnCode(c), 111);
  EXPECT_FALSE(editor.MenuEnabled(MenuEntry::Copy));
  EXPECT_FALSE(editor.MenuEnabled(MenuEntry::Cut));
  EXPECT_FALSE(editor.MenuEnabled(MenuEntry::InsertRow));
  EXPECT_EQ(editor.EditRow(), 1);

  std::ifstream file(folder / "net.csv", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::vector<std::string> lines;
  std::string text = content.str();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(plan.LineCount() + 2));
  EXPECT_EQ(lines[0].substr(0, 26), "Manhole                  ,");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_EQ(line.back(), ',');
    const auto commas = std::count(line.begin(), line.end(), ',');
    EXPECT_EQ(commas, i == 3 ? 72 : 71) << i;
  }
  EXPECT_EQ(lines[3].substr(0, 6), "\"A,B\",");

  // Without a folder the user is asked where; cancelled, nothing is written and the log says so.
  std::filesystem::remove(folder / "net.csv");
  plan.Doc().SetFullName("");
  EXPECT_EQ(editor.OutputFileName(), "");
  plan.ui.expectSaveFile(std::nullopt);
  editor.LoadOutputTable();
  EXPECT_TRUE(plan.Logged("The output table file and the depth report were not written."));
  EXPECT_FALSE(std::filesystem::exists(folder / "net.csv"));
  std::filesystem::remove_all(folder);
}

TEST(GridEditing, CommitStoresChangedCellsOnly) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  const int slope = ColumnOf(editor, 32);
  const int groundUp = ColumnOf(editor, 37);
  const int groundDown = ColumnOf(editor, 38);
  const float slopeBefore = plan.Record(3).slope;
  // Visiting cells changes nothing.
  ClickCell(editor, 4, slope);
  ClickCell(editor, 5, slope);
  EXPECT_EQ(plan.Record(3).slope, slopeBefore);
  // A typed slope is stored when the current cell moves on.
  ClickCell(editor, 4, slope);
  Type(editor, "0.0125");
  ClickCell(editor, 4, slope + 1);
  EXPECT_FLOAT_EQ(plan.Record(3).slope, 0.0125f);
  EXPECT_EQ(editor.Table().Text(4, slope), "0.0125");
  // The upstream ground level of line 3 is the downstream level of line 2: both show it, both
  // records and the entities' ends hold it.
  ClickCell(editor, 4, groundUp);
  Type(editor, "99.5");
  ClickCell(editor, 5, groundUp);
  EXPECT_FLOAT_EQ(plan.Record(3).groundUp, 99.5f);
  EXPECT_FLOAT_EQ(plan.Record(2).groundDown, 99.5f);
  EXPECT_NEAR(editor.Table().Text(3, groundDown) == ""
                  ? 0
                  : support::Val(editor.Table().Text(3, groundDown)),
              99.5, 1e-6);
  EXPECT_DOUBLE_EQ(plan.Entity(3).StartPoint().z, 99.5);
  EXPECT_DOUBLE_EQ(plan.Entity(2).EndPoint().z, 99.5);
  // The heading rows never reach a record: not the unused record 0, not a line's.
  std::vector<float> slopes;
  for (int line = 0; line <= plan.LineCount(); ++line) slopes.push_back(plan.Record(line).slope);
  ASSERT_NE(slopes[0], 7.0f);
  editor.Table().SetCurrent(1, slope);
  editor.Click();
  ASSERT_EQ(editor.EditRow(), 1);
  Type(editor, "7");
  editor.EnterCell();
  ClickCell(editor, 4, slope);
  for (int line = 0; line <= plan.LineCount(); ++line)
    EXPECT_EQ(plan.Record(line).slope, slopes[static_cast<std::size_t>(line)]) << line;
}

// Closing the diameter window stores only what was edited: values kept to more decimals than
// the grid shows stay whole, and a close without an edit leaves the drawing's circles alone.
// Rows below an inserted row keep their values too.
TEST(GridEditing, DiameterWindowStoresEditedCellsOnly) {
  SolvedPlan plan;
  plan.panel.systemType = 0;
  auto& rows = plan.network.diameterTable;
  rows[1].manningN = 0.0125f;
  rows[1].minSlope = 0.00412345f;
  rows[2].pipePrice = 12.6f;
  const auto before = rows;
  const std::int32_t count = plan.network.diameterCount;
  ASSERT_GE(count, 3);
  const std::string drawing = dxf::WriteDxf(plan.Doc());
  {
    GridEditor editor(plan.context);
    editor.LoadDiameterTable();
    ClickCell(editor, 2, 4);
    ClickCell(editor, 3, 6);
    editor.CommitOnClose();
  }
  for (std::int32_t k = 0; k <= count; ++k) EXPECT_TRUE(rows[k] == before[k]) << "row " << k;
  EXPECT_EQ(dxf::WriteDxf(plan.Doc()), drawing) << "a close without an edit wrote the circles";

  {
    GridEditor editor(plan.context);
    editor.LoadDiameterTable();
    editor.Table().SetCurrent(3, 1);
    editor.InsertRow();
    ClickCell(editor, 3, 1);
    Type(editor, "250");
    ClickCell(editor, 3, 2);
    editor.CommitOnClose();
  }
  ASSERT_EQ(plan.network.diameterCount, count + 1);
  EXPECT_TRUE(rows[1] == before[1]);
  EXPECT_FLOAT_EQ(rows[2].diameter, 250.0f);
  for (std::int32_t k = 2; k <= count; ++k) EXPECT_TRUE(rows[k + 1] == before[k]) << "row " << k;
}

// A text without a number, typed where the design reads a number, is refused: the record and the
// line's drawing data keep their value, the cell shows it again, the box stays on the cell, and
// one message names the text, the column and the line. A number's leading digits are its value
// and "0" is a 0; text columns take any text.
TEST(GridEditing, TextWithoutANumberIsRefusedWhereTheDesignReadsANumber) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  struct Case {
    int code;
    std::string typed;
    std::optional<float> stored;  // none: refused
    std::string why;              // or the cell's text after the store: the number stored
  };
  const Case cases[] = {
      {31, "abc", std::nullopt, "is not a number"},
      {32, "-", std::nullopt, "is not a number"},
      {37, "x12", std::nullopt, "is not a number"},
      {40, "1e39", std::nullopt,
       "is beyond the range of numbers this program stores (about -3.4E+38 to 3.4E+38)"},
      {40, "1,5", std::nullopt,
       "has a comma in its number (the decimal point is \".\", and numbers take no thousands "
       "separator)"},
      {31, "0", 0.0f, "0"},
      {31, "250mm", 250.0f, "250"},
      {41, "101.5 m", 101.5f, "101.50"},
  };
  auto field = [&](int code) -> float& {
    model::SewerLine& line = plan.Record(3);
    switch (code) {
      case 31: return line.diameter;
      case 32: return line.slope;
      case 37: return line.groundUp;
      case 40: return line.length;
      default: return line.invertUp;
    }
  };
  for (const Case& c : cases) {
    const int col = ColumnOf(editor, c.code);
    ASSERT_GT(col, 0) << c.code;
    ClickCell(editor, 4, col);
    const std::string shown = editor.Table().Text(4, col);
    const float before = field(c.code);
    const cad::XData sewerBefore = plan.Entity(3).GetXData("SEWER");
    if (!c.stored) {
      const std::string heading = support::TrimText(editor.Table().Text(0, col)) + " " +
                                  support::TrimText(editor.Table().Text(1, col));
      plan.ui.expectMessage("\"" + c.typed + "\" " + c.why + ": " + heading + " of line 3 (" +
                                plan.Record(3).fromManhole.Trimmed() + " - " +
                                plan.Record(3).toManhole.Trimmed() + ") keeps " + shown +
                                ".\nType a number into the cell to change it.",
                            ui::MessageAnswer::Ok);
    }
    Type(editor, c.typed);
    int enter = 13;
    editor.KeyPress(enter);
    if (c.stored) {
      EXPECT_EQ(field(c.code), *c.stored) << c.typed;
      EXPECT_EQ(editor.Table().Col(), col + 1) << c.typed;
      EXPECT_EQ(editor.Table().Text(4, col), c.why) << c.typed;
      continue;
    }
    EXPECT_EQ(field(c.code), before) << c.typed;
    EXPECT_TRUE(plan.Entity(3).GetXData("SEWER") == sewerBefore) << c.typed;
    EXPECT_EQ(editor.Table().Text(4, col), shown) << c.typed;
    EXPECT_EQ(editor.EditCol(), col) << c.typed;
    EXPECT_EQ(editor.Box().text, shown) << c.typed;
  }
  EXPECT_TRUE(plan.ui.scriptFinished());

  // A text column takes a word.
  const int status = ColumnOf(editor, 59);
  ClickCell(editor, 4, status);
  Type(editor, "abc");
  ClickCell(editor, 5, status);
  EXPECT_EQ(plan.Record(3).status.Trimmed(), "abc");

  // Pasted over three rows: one message for the three cells, each row keeps its diameter.
  const int dia = ColumnOf(editor, 31);
  std::vector<float> diameters;
  std::string expected;
  for (int line = 1; line <= 3; ++line) {
    diameters.push_back(plan.Record(line).diameter);
    expected += "\"" + std::string(1, static_cast<char>('a' + line - 1)) +
                "\" is not a number: Dia (mm) of line " + std::to_string(line) + " (" +
                plan.Record(line).fromManhole.Trimmed() + " - " +
                plan.Record(line).toManhole.Trimmed() + ") keeps " +
                support::NumberText(plan.Record(line).diameter) + ".\n";
  }
  ClickCell(editor, 2, dia);
  editor.Table().SetRowSel(4);
  plan.ui.expectMessage(expected + "Type numbers into the cells to change them.",
                        ui::MessageAnswer::Ok);
  editor.Paste("a\nb\nc\n");
  for (int line = 1; line <= 3; ++line) {
    EXPECT_EQ(plan.Record(line).diameter, diameters[static_cast<std::size_t>(line - 1)]) << line;
  }
}

// The diameter table's rules are design numbers too; the message names the row.
TEST(GridEditing, DiameterTableRefusesAWordForItsRules) {
  SolvedPlan plan;
  plan.panel.systemType = 0;
  const auto before = plan.network.diameterTable;
  GridEditor editor(plan.context);
  editor.LoadDiameterTable();
  const int n = ColumnOf(editor, 64);
  ClickCell(editor, 3, n);
  const std::string shown = editor.Table().Text(3, n);
  const std::string heading = support::TrimText(editor.Table().Text(0, n)) + " " +
                              support::TrimText(editor.Table().Text(1, n));
  plan.ui.expectMessage("\"n\" is not a number: " + heading + " of diameter row 2 keeps " + shown +
                            ".\nType a number into the cell to change it.",
                        ui::MessageAnswer::Ok);
  Type(editor, "n");
  editor.CommitOnClose();
  EXPECT_TRUE(plan.network.diameterTable[2] == before[2]);
}

TEST(GridEditing, Keys) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  const int slope = ColumnOf(editor, 32);
  ClickCell(editor, 3, slope);
  // The minus sign: first character only, except in the manhole name columns.
  struct MinusCase {
    int col;
    std::string text;
    bool kept;
  };
  const MinusCase minus[] = {
      {slope, "", true}, {slope, "12", false}, {1, "A", true}, {2, "MH", true}};
  for (const MinusCase& c : minus) {
    ClickCell(editor, 3, c.col);
    Type(editor, c.text);
    int key = '-';
    editor.KeyPress(key);
    EXPECT_EQ(key != 0, c.kept) << c.col << " " << c.text;
  }
  // Left moves only from the caret's first place or with Ctrl, never into column 0.
  ClickCell(editor, 3, 2);
  editor.Box().caret = 1;
  EXPECT_FALSE(editor.KeyDown(kKeyLeft, 0));
  EXPECT_TRUE(editor.KeyDown(kKeyLeft, kShiftCtrl));
  EXPECT_EQ(editor.Table().Col(), 1);
  editor.Box().caret = 0;
  EXPECT_FALSE(editor.KeyDown(kKeyLeft, 0));
  // Up in the first data row and Down in the last do nothing; F6 and other keys neither.
  ClickCell(editor, 2, 3);
  EXPECT_FALSE(editor.KeyDown(kKeyUp, 0));
  ClickCell(editor, editor.Table().Rows() - 1, 3);
  EXPECT_FALSE(editor.KeyDown(kKeyDown, 0));
  EXPECT_FALSE(editor.KeyDown(117, 0));
  // Esc brings back the text the cell had; a second Esc changes nothing.
  ClickCell(editor, 3, slope);
  const std::string old = editor.Box().text;
  Type(editor, "5");
  int esc = 27;
  editor.KeyPress(esc);
  EXPECT_EQ(editor.Box().text, old);
  editor.KeyPress(esc);
  EXPECT_EQ(editor.Box().text, old);
  // Enter over three rows of one column stores all three and moves one column right.
  ClickCell(editor, 2, slope);
  editor.Table().SetRowSel(4);
  Type(editor, "0.02");
  int enter = 13;
  editor.KeyPress(enter);
  EXPECT_EQ(enter, 0);
  for (int line = 1; line <= 3; ++line) EXPECT_FLOAT_EQ(plan.Record(line).slope, 0.02f);
  EXPECT_EQ(editor.Table().Col(), slope + 1);
  // Over two columns it stays.
  ClickCell(editor, 2, slope);
  editor.Table().SetColSel(slope + 1);
  int enter2 = 13;
  editor.KeyPress(enter2);
  EXPECT_EQ(editor.Table().Col(), slope);
}

TEST(GridUndo, CaptionsDepthAndRestore) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  editor.MakeUndoBuffer();
  EXPECT_EQ(editor.UndoCaption(), "Undo: Not possible");
  EXPECT_FALSE(editor.MenuEnabled(MenuEntry::Undo));
  const int slope = ColumnOf(editor, 32);
  const std::string before = editor.Table().Text(3, slope);
  ClickCell(editor, 3, slope);
  EXPECT_EQ(editor.Cut(), before);
  EXPECT_EQ(editor.UndoCaption(), "Undo: Cut");
  EXPECT_TRUE(editor.MenuEnabled(MenuEntry::Undo));
  EXPECT_FLOAT_EQ(plan.Record(2).slope, 0.0f);  // the cut cell is stored
  editor.UndoLastAction();
  EXPECT_EQ(editor.Table().Text(3, slope), before);
  // and so is the undone one, as its cell shows it
  EXPECT_FLOAT_EQ(plan.Record(2).slope, static_cast<float>(support::Val(before)));
  EXPECT_EQ(editor.UndoCaption(), "Undo: Not possible");
  // Delete twice on the same selection adds one snapshot.
  editor.Delete();
  editor.Delete();
  EXPECT_EQ(editor.UndoList().size(), 3u);
  // Eleven cuts of different cells: ten entries, eight undos.
  GridEditor other(plan.context);
  other.LoadSewerTable();
  other.MakeUndoBuffer();
  for (int k = 0; k < 11; ++k) {
    ClickCell(other, 2 + k % 5, 1 + k / 5);
    other.Cut();
  }
  EXPECT_EQ(other.UndoList().size(), 10u);
  int undone = 0;
  while (other.MenuEnabled(MenuEntry::Undo)) {
    other.UndoLastAction();
    ++undone;
  }
  EXPECT_EQ(undone, 8);
  other.UndoLastAction();  // nothing more to undo
  EXPECT_EQ(other.UndoList().size(), 2u);
  // Row changes are refused in the line tables.
  const int rows = other.Table().Rows();
  other.InsertRow();
  other.RemoveRow();
  EXPECT_EQ(other.Table().Rows(), rows);
}

TEST(GridUndo, DiameterRowsAndFunctionFrame) {
  SolvedPlan plan;
  plan.panel.systemType = 0;
  plan.network.diameterTable[1].minSlope = 0.00412345f;
  GridEditor editor(plan.context);
  editor.LoadDiameterTable();
  // Moving off the cell the load put the box on stores nothing: the box holds the cell's text.
  editor.Table().SetCurrent(3, 1);
  EXPECT_FLOAT_EQ(plan.network.diameterTable[1].minSlope, 0.00412345f);
  const int rows = editor.Table().Rows();
  const int count = plan.network.diameterCount;
  ASSERT_GE(count, 3);
  // The diameter table starts with an empty list: the first snapshot offers no undo yet.
  editor.MakeUndoBuffer();
  EXPECT_EQ(editor.UndoCaption(), "Undo: Not possible");
  editor.Table().SetCurrent(3, 1);
  editor.InsertRow();
  EXPECT_EQ(editor.Table().Rows(), rows + 1);
  EXPECT_EQ(editor.UndoCaption(), "Undo: Insert Row");
  EXPECT_EQ(plan.network.diameterCount, count + 1);
  EXPECT_FLOAT_EQ(plan.network.diameterTable[2].diameter, 0.0f);
  EXPECT_EQ(editor.Table().Text(rows, 0), std::to_string(rows - 1));
  editor.UndoLastAction();
  EXPECT_EQ(editor.Table().Rows(), rows);
  // Appending at the last row takes no snapshot; the 21st row is refused.
  editor.Table().SetCurrent(editor.Table().Rows() - 1, 1);
  const auto entries = editor.UndoList().size();
  editor.InsertRow();
  EXPECT_EQ(editor.UndoList().size(), entries);
  while (editor.Table().Rows() - 2 < 20) {
    editor.Table().SetCurrent(editor.Table().Rows() - 1, 1);
    editor.InsertRow();
  }
  plan.ui.expectMessage("The diameter table holds at most 20 rows.", ui::MessageAnswer::Ok);
  editor.InsertRow();
  EXPECT_EQ(editor.Table().Rows(), 22);
  // Remove Row while the edit box sits on the last row moves it up.
  editor.Table().SetCurrent(21, 1);
  editor.Click();
  editor.RemoveRow();
  EXPECT_EQ(editor.EditRow(), 20);
  // The Function frame on column 3 of ten.
  editor.Table().SetCurrent(2, 3);
  editor.OpenFunctionFrame();
  const FunctionFrame& frame = editor.Frame();
  EXPECT_EQ(frame.targets.size(), 10u);
  EXPECT_EQ(frame.target, 2);
  EXPECT_EQ(frame.operands.size(), 10u);
  EXPECT_EQ(frame.operands[0], "");
  EXPECT_EQ(frame.operators.front(), " =");
  EXPECT_EQ(frame.operators.back(), " ^");
  // Its snapshot equals the one before, so the list is as it was.
  EXPECT_EQ(editor.UndoCaption(), "Undo: Remove Row");
}

}  // namespace
}  // namespace duvra::tables
