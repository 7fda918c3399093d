// The import window's "OK": the rows a sheet gives through the column map, the import of a new
// network (atomic, named, linked, laid out, excelMode set only when it is complete), the
// synchronisation of a loaded network by manhole names or coordinates with the write-back into
// the drawing's line records, and the failures of the workbook.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>

#include "acad/records.h"
#include "excel/design_workbook.h"
#include "excel/import_sheet.h"
#include "excel_test_support.h"
#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel {
namespace {

using testing::Padded;
using testing::SolvedChain;
using testing::TempPath;

// --- Rows
// ------------------------------------------------------------------------------------------

// A sheet laid out as Set Excel writes it: headings in rows 1 and 2, lines from row 3.
void AddLine(sheet::Worksheet& sheet, int row, const std::string& from, double dia = 300) {
  // The values are fixed so that tests can expect them without reading the sheet back: grounds 100
  // and 99 in columns 3 and 4, inverts 98 and 97.5 in columns 6 and 7. A From name of "MH1" gives
  // the To name "TMH1".
  sheet.SetText(row, 1, from);
  sheet.SetText(row, 2, "T" + from);
  sheet.SetNumber(row, 3, 100);
  sheet.SetNumber(row, 4, 99);
  sheet.SetNumber(row, 5, 40);
  sheet.SetNumber(row, 6, 98);
  // Column 7 holds the downstream invert and is also where the reading looks for the END mark, so
  // a test that writes "END" here replaces this number.
  sheet.SetNumber(row, 7, 97.5);
  sheet.SetNumber(row, 8, dia);
  sheet.SetNumber(row, 9, 0.0125);
}

// The headings of a sewer sheet's first two columns, as a user types them.
void AddHeadings(sheet::Worksheet& sheet) {
  sheet.SetText(1, 1, "From");
  sheet.SetText(1, 2, "To");
}

// Lists the From names in reading order. The lists of SheetRows count from 1 up to and including
// count, so the loop starts at 1; index 0 belongs to no row.
std::vector<std::string> FromNames(const SheetRows& rows) {
  std::vector<std::string> names;
  for (std::int32_t j = 1; j <= rows.count; ++j) names.push_back(rows.Name(kSlotFrom, j));
  return names;
}

// Each case fills a fresh sheet, reads it through the default column map unless adjust changes it,
// and compares the From names alone. Those names show both where the reading ended and which rows
// it passed over.
TEST(ImportRows, WhereTheReadingStopsAndWhatItSkips) {
  struct Case {
    const char* name;
    std::function<void(sheet::Worksheet&)> fill;
    std::vector<std::string> expected;
    // The defaulted members let a case leave out its start row and map change; a case that needs
    // adjust must also spell out the start row before it.
    std::string startRow = "3";
    std::function<void(ImportColumnMap&)> adjust = {};
  };
  auto headings = [](sheet::Worksheet& s) {
    s.SetText(1, 1, "From");
    s.SetText(2, 1, "MH");
  };
  auto three = [headings](sheet::Worksheet& s) {
    headings(s);
    // Rows 3, 4 and 5 become MH1, MH2 and MH3, since the name's number is the row less 2.
    for (int r = 3; r <= 5; ++r) AddLine(s, r, "MH" + std::to_string(r - 2));
  };
  const Case cases[] = {
      {"a Set Excel sheet without an end mark reads to its last row", three, {"MH1", "MH2", "MH3"}},
      {"END in column 7 ends before its row",
       [three](sheet::Worksheet& s) {
         three(s);
         // The mark stands in row 5, the row of MH3, and that row is left out too: rows 3 and 4
         // remain.
         s.SetText(5, 7, "END");
       },
       {"MH1", "MH2"}},
      {"end in another case does not end",
       [three](sheet::Worksheet& s) {
         three(s);
         // The mark is compared with its case. Were either spelling taken as END, the result would
         // stop at MH1 or MH2 instead of reaching MH3.
         s.SetText(5, 7, "End");
         s.SetText(4, 7, "end");
       },
       {"MH1", "MH2", "MH3"}},
      {"END in another column does not end",
       [three](sheet::Worksheet& s) {
         three(s);
         // Text in the diameter and To columns must not be mistaken for the mark, even in a middle
         // row where an early stop would show.
         s.SetText(4, 8, "END");
         s.SetText(4, 2, "END");
       },
       {"MH1", "MH2", "MH3"}},
      {"END in the first data row: nothing",
       [three](sheet::Worksheet& s) {
         three(s);
         s.SetText(3, 7, "END");
       },
       {}},
      {"one empty From cell is skipped",
       [three](sheet::Worksheet& s) {
         three(s);
         s.SetValue(4, 1, {});
         AddLine(s, 6, "MH4");
       },
       {"MH1", "MH3", "MH4"}},
      {"two empty From cells end the reading",
       [three](sheet::Worksheet& s) {
         three(s);
         // Row 6 has a To text but no From name and row 7 is blank, which makes two empty From
         // cells in a row. MH9 in row 8 lies beyond them and must not be read.
         s.SetText(6, 2, "x");
         AddLine(s, 8, "MH9");
       },
       {"MH1", "MH2", "MH3"}},
      {"an empty text counts as empty",
       [three](sheet::Worksheet& s) {
         three(s);
         // Cells that hold a text of no characters behave like cells that hold nothing: rows 4 and
         // 5 make the pair that ends the reading, so MH9 in row 6 is not reached.
         s.SetText(4, 1, "");
         s.SetText(5, 1, "");
         AddLine(s, 6, "MH9");
       },
       {"MH1"}},
      {"the last used row with an empty From cell ends the reading",
       [three](sheet::Worksheet& s) {
         three(s);
         // The note makes row 6 the last used row although it has no From name; it must not add a
         // fourth, nameless line.
         s.SetText(6, 5, "note");
       },
       {"MH1", "MH2", "MH3"}},
      {"a table that starts below row 1 is read to its last row (not its row count)",
       [](sheet::Worksheet& s) {
         // The used rows are 3 to 6, four in number. Taking that count for the last row number
         // would stop the reading at row 4 and lose R5 and R6.
         for (int r = 3; r <= 6; ++r) AddLine(s, r, "R" + std::to_string(r));
       },
       {"R3", "R4", "R5", "R6"}},
      {"names lose the blanks around them; numbers in a name column read as text",
       [](sheet::Worksheet& s) {
         AddLine(s, 3, "  MH1  ");
         // A manhole name typed as a number arrives as a number cell, and its text form "12.5"
         // becomes the name.
         s.SetNumber(4, 1, 12.5);
         s.SetNumber(4, 7, 1);
       },
       {"MH1", "12.5"}},
      {"a start row below 1 reads nothing", three, {}, "0"},
      {"a start row without a number reads nothing", three, {}, "row 3"},
      {"the start row rounds half to even", three, {"MH3"}, "4.5"},
      {"a From column of 0 reads nothing",
       three,
       {},
       "3",
       [](ImportColumnMap& m) { m.items[kSlotFrom].column = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet::Worksheet sheet("sewer");
    c.fill(sheet);
    ImportColumnMap map = ImportColumnMap::Default();
    // Most cases leave adjust empty, and calling an empty std::function throws
    // std::bad_function_call, hence the test before the call.
    if (c.adjust) c.adjust(map);
    EXPECT_EQ(FromNames(ReadSheetRows(sheet, map, c.startRow)), c.expected);
  }
}

// Follows one row from the sheet through ReadSheetRows and CopyRow into a line, with one cell for
// each way a value can be kept, cut, read in part, refused or left out.
TEST(ImportRows, CopyRuleForNamesAndNumbers) {
  sheet::Worksheet sheet("s");
  AddLine(sheet, 3, " MH1 ");
  // With 26 letters this name is longer than the 20 characters of the field, so the copy ends at
  // T.
  sheet.SetText(3, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // A number followed by other text is read as that number, so the diameter becomes 12.5 and the
  // cell is not listed among the unread ones.
  sheet.SetText(3, 8, "12.5 mm");
  // No number can be read from this text. The cell is reported by sheet, address, column and line,
  // and the slope itself comes out as 0.
  sheet.SetText(3, 9, "steep");
  sheet.SetNumber(3, 10, 2.5);  // Area1, unticked by default
  // Column 19 is X1 in the default map. The value 1000.25 has an exact 32-bit float form, so the
  // later comparison can be exact.
  sheet.SetNumber(3, 19, 1000.25);
  ImportColumnMap map = ImportColumnMap::Default();
  map.items[kSlotX1].ticked = true;
  map.items[kSlotY2] = {0.0, true};  // ticked on column 0: never filled
  const SheetRows rows = ReadSheetRows(sheet, map, "3");
  ASSERT_EQ(rows.count, 1);
  // The text is compared up to the line that begins with "Nothing", so the closing advice to the
  // user is left to the test of the full message.
  EXPECT_EQ(rows.unreadNumbers.substr(0, rows.unreadNumbers.find("\nNothing")),
            "A number cell holds no number that can be read:\nsheet \"s\", cell I3, column 9, "
            "line 1: \"steep\" is not a number");
  model::SewerLine line;
  // The field starts at a value other than 0 to tell overwriting from leaving alone: a ticked slot
  // on column 0 sets it to 0 and does not keep the 7.
  line.y2 = 7.0f;
  CopyRow(rows, 1, map, line);
  // A name field keeps its fixed width, so the trimmed "MH1" is expected filled up to 20
  // characters.
  EXPECT_EQ(line.fromManhole.Text(), Padded("MH1", 20));
  EXPECT_EQ(line.toManhole.Text(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(line.diameter, 12.5f);
  EXPECT_EQ(line.slope, 0.0f);
  // The cell holds 2.5, but its slot is not ticked, so the value does not reach the line.
  EXPECT_EQ(line.area1, 0.0f);
  EXPECT_EQ(line.x1, 1000.25f);
  EXPECT_EQ(line.y2, 0.0f);
  EXPECT_EQ(line.groundUp, 100.0f);
  EXPECT_EQ(line.invertDown, 97.5f);
}

TEST(ImportRows, MinimumCoverIsTakenAtOneEnd) {
  struct Case {
    const char* name;
    float groundUp, groundDown, invertUp, invertDown, diameter, cover;
  };
  // Cover at an end is ground less invert less the diameter in metres. In the first case the
  // upstream end gives 101.5 - 99 - 0.3 = 2.2 and the downstream end 90 - 80 - 0.3 = 9.7, so 2.2
  // is taken; in the second they are 3.2 and 1.2. The last case gives -0.3 and -0.8, and a result
  // of 0 then leaves the cover to the project.
  const Case cases[] = {
      {"the upstream end has less cover", 101.5f, 90.0f, 99.0f, 80.0f, 300.0f, 2.2f},
      {"the downstream end has less cover", 101.5f, 100.0f, 98.0f, 98.5f, 300.0f, 1.2f},
      {"no inverts: the project's cover", 101.5f, 100.0f, 0.0f, 0.0f, 300.0f, 0.0f},
      {"a pipe above ground: the project's cover", 101.0f, 100.0f, 101.0f, 100.5f, 300.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::SewerLine line;
    line.groundUp = c.groundUp;
    line.groundDown = c.groundDown;
    line.invertUp = c.invertUp;
    line.invertDown = c.invertDown;
    line.diameter = c.diameter;
    // The inputs are 32-bit floats, and values such as 2.2 have no exact binary form, so a small
    // tolerance is needed.
    EXPECT_NEAR(ImportedMinCover(line), c.cover, 1e-5);
  }
}

// --- Matching
// --------------------------------------------------------------------------------------

TEST(SyncMatching, NamesAndCoordinates) {
  model::SewerLineTable lines(4);
  lines[1].fromManhole = "MH1";
  lines[1].toManhole = "MH2";
  lines[1].x1 = 100.0f;
  lines[1].y1 = 200.0f;
  lines[1].x2 = 140.0f;
  lines[1].y2 = 200.0f;
  lines[2] = lines[1];  // a second line leaving MH1
  lines[2].toManhole = "MH7";
  // Lower case on purpose: the row "MH3" must not match this line, whose expected entry is
  // therefore 0, meaning no row.
  lines[3].fromManhole = "mh3";

  struct Row {
    std::string from;
    std::string to;
    double x1, y1, x2, y2;
  };
  // Builds the rows directly, without a workbook. Each list first gets one filler entry so that
  // the data begins at index 1, as in rows that were read from a sheet.
  auto rowsOf = [](const std::vector<Row>& list) {
    SheetRows rows;
    for (auto& l : rows.names) l.assign(1, "");
    for (auto& l : rows.numbers) l.assign(1, 0.0);
    for (const Row& r : list) {
      ++rows.count;
      rows.names[kSlotFrom].push_back(r.from);
      rows.names[kSlotTo].push_back(r.to);
      // Each numeric slot grows by one for each row, so the lists stay equally long and back()
      // below is the entry of the current row.
      for (int slot = 0; slot < kSlotCount; ++slot)
        rows.numbers[static_cast<std::size_t>(slot)].push_back(0.0);
      rows.numbers[kSlotX1].back() = r.x1;
      rows.numbers[kSlotY1].back() = r.y1;
      rows.numbers[kSlotX2].back() = r.x2;
      rows.numbers[kSlotY2].back() = r.y2;
    }
    return rows;
  };
  struct Case {
    const char* name;
    ImportChoice choice;
    std::vector<Row> rows;
    std::vector<std::int32_t> expected;  // lines 1..3
  };
  const Case cases[] = {
      {"the upper of two rows of one name serves every line leaving it; case counts",
       ImportChoice::ManholeFrom,
       {{"MH3", "", 0, 0, 0, 0}, {"MH1", "MH2", 0, 0, 0, 0}, {"MH1", "X", 0, 0, 0, 0}},
       {2, 2, 0}},
      {"both names: a row with another To is passed over",
       ImportChoice::ManholeFromAndTo,
       {{"MH1", "MH9", 0, 0, 0, 0}, {"MH1", "MH7", 0, 0, 0, 0}, {"MH1", "MH2", 0, 0, 0, 0}},
       {3, 2, 0}},
      {"X1,Y1 within 0.99 matches, exactly 1 does not",
       ImportChoice::X1Y1,
       {{"", "", 101.0, 200.0, 0, 0}, {"", "", 100.99, 199.01, 0, 0}},
       {2, 2, 0}},
      {"both ends: the end must lie within 1 too",
       ImportChoice::X1Y1X2Y2,
       {{"", "", 100.5, 200.5, 141.0, 200.0}, {"", "", 100.5, 200.5, 140.5, 199.5}},
       {2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::int32_t> matched = MatchRows(lines, 3, rowsOf(c.rows), c.choice);
    // MatchRows gives one row number for each line, indexed from 1 like the lines, so entry 0 is
    // dropped before the comparison.
    EXPECT_EQ(std::vector<std::int32_t>(matched.begin() + 1, matched.end()), c.expected);
  }
}

// --- The command
// -----------------------------------------------------------------------------------

// The design workbook of a solved chain, its sheet "sewer" the one to read.
std::string ChainWorkbook(SolvedChain& chain, const std::string& name) {
  const std::string path = TempPath(name);
  sheet::SaveWorkbook(BuildDesignWorkbook(chain.session.network, chain.session.criteria), path);
  return path;
}

TEST(ImportCommand, ImportsAWholeSheetIntoANewNamedNetwork) {
  SolvedChain chain(5);
  const std::string path = ChainWorkbook(chain, "import-chain.xlsx");
  // The tables behind the workbook are the yardstick for what comes back; the import goes into a
  // separate session that shares nothing with the chain.
  const model::NetworkTables written = chain.session.network;

  session::Session session;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  // An earlier network from a drawing: replaced whole.
  session.network.ResizeSewerLines(40);
  // The earlier network is larger than the imported one, so lines left over from it would show in
  // the line count of 5 expected below.
  session.network.lineCount = 30;
  // One entry for each of the 30 lines plus the unused entry 0. After the import the list must be
  // empty, since the old links to drawing lines do not belong to the new network.
  session.drawing.lineObjects.assign(31, nullptr);
  const ImportRun run = ImportOrSyncronize(
      session, ui, said, {ImportChoice::Import, ImportColumnMap::Default(), "3", path, "sewer"});
  EXPECT_EQ(run.outcome, command::Outcome::Done);
  EXPECT_TRUE(run.closeWindow);
  EXPECT_TRUE(run.imported);
  // This mark marks the network as one that came from a sheet; refused imports and
  // synchronisations leave it at 0, as the tests further down check.
  EXPECT_EQ(session.panel.excelMode, -1);
  EXPECT_TRUE(session.drawing.lineObjects.empty());
  ASSERT_EQ(session.network.lineCount, 5);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& b = session.network.sewerLines[static_cast<std::size_t>(i)];
    // Names are compared without blanks, since the fields are filled up to a fixed width.
    EXPECT_EQ(b.fromManhole.Trimmed(), a.fromManhole.Trimmed());
    EXPECT_EQ(b.diameter, a.diameter);
    EXPECT_EQ(b.invertUp, a.invertUp);
    EXPECT_EQ(b.slope, a.slope);
    EXPECT_EQ(b.area1, 0.0f);  // unticked
    EXPECT_EQ(b.qAdd, 0.0f);   // no slot
    // The cover at the end with less of it, to the millimetre.
    EXPECT_NEAR(
        b.minCover,
        std::min(a.groundUp - a.invertUp, a.groundDown - a.invertDown) - a.diameter / 1000.0f,
        5.1e-4);
    // The five lines form one unbranched chain, so each gets the same lateral name and number, and
    // the engine counts a single branch.
    EXPECT_EQ(b.lateralName.TrimmedRight(), "01");
    EXPECT_EQ(b.lateralNumber, 1);
  }
  EXPECT_EQ(session.engine.branchCount, 1);
  EXPECT_GT(session.engine.sheetCount, 0);
  EXPECT_EQ(session.engine.links[1].downLine, 2);
  const std::vector<std::string> log = ui.logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Import Xls"), log.end());
  EXPECT_EQ(ui.progressText(), kImportDone);
  // Without criteria its design does not compute: loaded unsolved, without a message.
  EXPECT_EQ(session.engine.solveState, 0);
}

// A sheet that carries a design loads solved, computed as Qsolve does with its slopes and start
// inverts kept, so View and Set Data run on it without a new design.
TEST(ImportCommand, ASheetWithADesignLoadsSolved) {
  SolvedChain chain(5);
  const std::string path = ChainWorkbook(chain, "import-designed.xlsx");
  const model::NetworkTables written = chain.session.network;
  session::Session session;
  // The criteria and the diameter table are not part of what the import brings in here, so the
  // session gets them beforehand. The preceding test omits them, and its network stays unsolved.
  session.criteria = chain.session.criteria;
  session.network.diameterTable = written.diameterTable;
  session.network.diameterCount = written.diameterCount;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  const ImportRun run = ImportOrSyncronize(
      session, ui, said, {ImportChoice::Import, ImportColumnMap::Default(), "3", path, "sewer"});
  ASSERT_EQ(run.outcome, command::Outcome::Done);
  // State 2 stands for a computed design, against the 0 of a network that was loaded without one.
  EXPECT_EQ(session.engine.solveState, 2);
  ASSERT_EQ(session.network.lineCount, 5);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& b = session.network.sewerLines[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.slope, a.slope);
    EXPECT_EQ(b.invertUp, a.invertUp);
    // The slope and the start invert are kept and compare exactly. The end invert is compared
    // within half a millimetre, which leaves room for it to be computed anew.
    EXPECT_NEAR(b.invertDown, a.invertDown, 0.0005);
  }
}

TEST(ImportCommand, EndMarkInTheFirstRowImportsAnEmptyNetwork) {
  const std::string path = TempPath("import-empty.xlsx");
  {
    sheet::Workbook book;
    sheet::Worksheet& s = book.AddSheet("Sheet1");
    AddHeadings(s);
    AddLine(s, 3, "MH1");
    // END in the first data row leaves no lines, although row 4 below it holds a complete one. The
    // command still counts as done, and the three earlier lines are replaced by none.
    s.SetText(3, 7, "END");
    AddLine(s, 4, "MH2");
    sheet::SaveWorkbook(book, path);
  }
  session::Session session;
  session.network.ResizeSewerLines(4);
  session.network.lineCount = 3;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  const ImportRun run = ImportOrSyncronize(
      session, ui, said, {ImportChoice::Import, ImportColumnMap::Default(), "3", path, ""});
  EXPECT_EQ(run.outcome, command::Outcome::Done);
  EXPECT_EQ(session.network.lineCount, 0);
  EXPECT_EQ(session.engine.branchCount, 0);
}

// An import of `path` into a network of three lines, with `message` as the one box answered.
struct ImportIntoThreeLines {
  ImportIntoThreeLines(const std::string& path, const std::string& message,
                       const ImportColumnMap& columns) {
    session.network.ResizeSewerLines(4);
    session.network.lineCount = 3;
    ui::ServiceFeedback said(ui);
    // The answer has to be in the script before the command runs, because the command shows its
    // box during the call.
    ui.expectMessage(message, ui::MessageAnswer::Ok);
    run = ImportOrSyncronize(session, ui, said, {ImportChoice::Import, columns, "3", path, ""});
  }
  // The session, the scripted window and the result are members so that they outlive the
  // constructor and a test can examine them after the import.
  session::Session session;
  ui::testing::ScriptedService ui;
  ImportRun run;
};

// Nothing is imported, and the message is the log's last line.
void ExpectImportRefused(const std::string& path, const std::string& message) {
  const ImportIntoThreeLines import(path, message, ImportColumnMap::Default());
  EXPECT_FALSE(import.run.imported);
  // The count of three set up before the run shows that the refusal came before the network was
  // replaced.
  EXPECT_EQ(import.session.network.lineCount, 3);
  EXPECT_EQ(import.ui.logLines().back(), message);
}

// A number beyond the range of the 32-bit fields is said with its cell, and nothing is imported
// (it once became inf, and Solve showed "Gr-Slope= Inf").
TEST(ImportCommand, NumberBeyondTheFloatRangeIsSaidAndNothingImported) {
  const std::string path = TempPath("import-beyond.xlsx");
  {
    sheet::Workbook book;
    sheet::Worksheet& s = book.AddSheet("Sheet1");
    AddHeadings(s);
    // Row 3 is sound and the bad number comes in row 4, so an import that took lines over as it
    // read them would be caught.
    AddLine(s, 3, "MH1");
    AddLine(s, 4, "MH2");
    s.SetNumber(4, 8, -1e39);
    sheet::SaveWorkbook(book, path);
  }
  ExpectImportRefused(path,
                      "sheet \"Sheet1\", cell H4 holds -1E+39, a number beyond the range this "
                      "program stores (about -3.4E+38 to 3.4E+38)");
}

// A number cell of another program's sheet whose text has no number ("abc", "nan", "inf", a
// blank) or a decimal comma would come in as 0 or cut at the comma: every one is named, with its
// cell, column and line, in one message, and nothing is imported. A number followed by more
// ("12abc") is its number.
TEST(ImportCommand, NumberCellsWithoutANumberAreNamedInOneMessageAndNothingImported) {
  DUVRA_REQUIRE_READER(duvra::testing::OpenpyxlAvailable(), "python3-openpyxl");
  const std::string ours = TempPath("import-texts-ours.xlsx");
  const std::string path = TempPath("import-texts.xlsx");
  {
    sheet::Workbook book;
    sheet::Worksheet& s = book.AddSheet("Sheet1");
    AddHeadings(s);
    AddLine(s, 3, "MH1");
    AddLine(s, 4, "MH2");
    // Six cells are spoilt over two rows. Five come back in the message, ordered by line and then
    // by column; "12abc" in G4 is missing from it because it reads as 12.
    s.SetText(3, 3, "abc");
    s.SetText(3, 4, "nan");
    s.SetText(4, 5, "inf");
    s.SetText(4, 6, "1,5");
    s.SetText(4, 7, "12abc");
    s.SetText(4, 8, " ");
    sheet::SaveWorkbook(book, ours);
  }
  // The script gets the source file, its sheet, the target file and the target's sheet name. The
  // copy's sheet is called "Lines", which is why the expected message names that sheet and not
  // "Sheet1". The quotes keep a path with blanks in one piece.
  const std::string copy = "/usr/bin/python3 '" + std::string(DUVRA_FIXTURES) +
                           "/excel/copy_sheet_with_openpyxl.py' '" + ours + "' Sheet1 '" + path +
                           "' Lines";
  // Without the copy there is nothing to import, so the test ends here and prints the command that
  // failed.
  ASSERT_EQ(std::system(copy.c_str()), 0) << copy;
  ExpectImportRefused(
      path,
      "Number cells hold no number that can be read:\n"
      "sheet \"Lines\", cell C3, column 3, line 1: \"abc\" is not a number\n"
      "sheet \"Lines\", cell D3, column 4, line 1: \"nan\" is not a number\n"
      "sheet \"Lines\", cell E4, column 5, line 2: \"inf\" is not a number\n"
      "sheet \"Lines\", cell F4, column 6, line 2: \"1,5\" has a comma in its number (the "
      "decimal point is \".\", and numbers take no thousands separator)\n"
      "sheet \"Lines\", cell H4, column 8, line 2: \" \" is empty\n"
      "Nothing was imported. Write numbers with \".\" as the decimal point in those cells, save "
      "the workbook and import again.");
}

TEST(ImportCommand, WorkbookMissingOrUnreadableChangesNothing) {
  for (const std::string& path :
       {std::string(), TempPath("no-such.xlsx"), std::string(DUVRA_FIXTURES) + "/sheet"}) {
    SCOPED_TRACE(path);
    // The same message is expected for each path. An empty column map is enough, since the command
    // stops at the workbook.
    const ImportIntoThreeLines import(path, kSheetNotOpen, {});
    EXPECT_EQ(import.run.outcome, command::Outcome::Stopped);
    // The window stays open after a stop, so the user can choose another workbook.
    EXPECT_FALSE(import.run.closeWindow);
    EXPECT_EQ(import.session.network.lineCount, 3);
    EXPECT_EQ(import.session.panel.excelMode, 0);
  }
}

TEST(ImportCommand, ASheetNotHeadedAsASewerSheetIsRefusedBeforeAnythingIsReplaced) {
  SolvedChain chain(3);
  const std::string path = ChainWorkbook(chain, "import-headings.xlsx");
  {
    // The design workbook opens on its "project" sheet; the window offers "sewer".
    const sheet::Workbook book = sheet::LoadWorkbook(path);
    EXPECT_EQ(book.ActiveSheet().Name(), "project");
    EXPECT_EQ(book.Sheet(OfferedSheetIndex(book)).Name(), "sewer");
    // With no sheet called "sewer" the offer falls back to the active sheet. Indexes count from 0
    // here, so "b" is 1.
    sheet::Workbook other;
    other.AddSheet("a");
    other.AddSheet("b");
    other.SetActiveSheet("b");
    EXPECT_EQ(OfferedSheetIndex(other), 1u);
  }
  struct Case {
    const char* sheet;
    ImportChoice choice;
    std::string startRow;
    const char* refusal;  // empty: read
  };
  const char* const kTail = ". Nothing was changed; choose the sewer sheet or set the column map.";
  // A heading is looked for above the start row. With start row 1 there is no row above it, so
  // even the real sewer sheet is refused; with 3 it is accepted, for an import and for a
  // synchronisation alike.
  const Case cases[] = {
      {"project", ImportChoice::Import, "3",
       "The sheet \"project\" is not a sewer sheet: column 1 has no heading \"From\" above row 3"},
      {"diameter", ImportChoice::ManholeFrom, "3",
       "The sheet \"diameter\" is not a sewer sheet: column 1 has no heading \"From\" above row 3"},
      {"sewer", ImportChoice::Import, "1",
       "The sheet \"sewer\" is not a sewer sheet: column 1 has no heading \"From\" above row 1"},
      {"sewer", ImportChoice::Import, "3", ""},
      {"sewer", ImportChoice::ManholeFromAndTo, "3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " from row " + c.startRow);
    session::Session session;
    session.network.ResizeSewerLines(40);
    session.network.lineCount = 30;
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback said(ui);
    const std::string refusal = *c.refusal == '\0' ? "" : c.refusal + std::string(kTail);
    // A message is put in the script just for the cases that are refused; the others are expected
    // to run without a box.
    if (!refusal.empty()) ui.expectMessage(refusal, ui::MessageAnswer::Ok);
    const ImportRun run = ImportOrSyncronize(
        session, ui, said, {c.choice, ImportColumnMap::Default(), c.startRow, path, c.sheet});
    if (refusal.empty()) {
      EXPECT_EQ(run.outcome, command::Outcome::Done);
      // The checks after this point describe a refusal, and an accepted sheet has replaced or
      // updated the network by now.
      continue;
    }
    EXPECT_EQ(run.outcome, command::Outcome::Stopped);
    EXPECT_FALSE(run.closeWindow);
    EXPECT_EQ(session.network.lineCount, 30);
    EXPECT_EQ(session.panel.excelMode, 0);
    EXPECT_EQ(ui.logLines().back(), refusal);
  }
  // A user's sheet headed by the map's captions, in any case and with blanks.
  const std::string own = TempPath("import-own-headings.xlsx");
  {
    sheet::Workbook book;
    sheet::Worksheet& s = book.AddSheet("lines");
    // The two captions stand in different rows, 2 and 1, with blanks and in another case. Both lie
    // above start row 3, and that is enough for the sheet to be accepted.
    s.SetText(2, 1, "  manhole ");
    s.SetText(1, 2, " TO");
    AddLine(s, 3, "MH1");
    sheet::SaveWorkbook(book, own);
  }
  session::Session session;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback said(ui);
  // The session has no lines to synchronise, so this checks the acceptance of the headings and not
  // a transfer of values.
  EXPECT_EQ(ImportOrSyncronize(
                session, ui, said,
                {ImportChoice::ManholeFromAndTo, ImportColumnMap::Default(), "3", own, "lines"})
                .outcome,
            command::Outcome::Done);
}

TEST(ImportCommand, ReadFailureOffersRetryAndCancelChangesNothing) {
  SolvedChain chain(3);
  const std::string path = ChainWorkbook(chain, "import-retry.xlsx");
  const std::string missing = "the workbook has no sheet \"Lines\"";
  {
    session::Session session;
    session.network.ResizeSewerLines(4);
    session.network.lineCount = 3;
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback said(ui);
    // The sheet is gone; the user tries again once, then cancels.
    ImportRequest request{ImportChoice::Import, ImportColumnMap::Default(), "3", path, "Lines"};
    // Two boxes are expected: the first read fails and is tried again, the second fails in the
    // same way and is cancelled.
    ui.expectMessage(missing, ui::MessageAnswer::Retry)
        .expectMessage(missing, ui::MessageAnswer::Cancel);
    const ImportRun run = ImportOrSyncronize(session, ui, said, request);
    EXPECT_EQ(run.outcome, command::Outcome::Stopped);
    EXPECT_EQ(session.network.lineCount, 3);
    EXPECT_EQ(session.panel.excelMode, 0);
  }
  {
    // Three retries that do not help: one more message, "Error", and the command ends.
    session::Session session;
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback said(ui);
    ImportRequest request{ImportChoice::Import, ImportColumnMap::Default(), "3", path, "Lines"};
    // The first three failures each offer another try. The fourth read fails too, and its box
    // carries the added sentence and takes OK instead of another retry.
    for (int k = 0; k < 3; ++k) ui.expectMessage(missing, ui::MessageAnswer::Retry);
    ui.expectMessage(missing + "\nNothing was changed.", ui::MessageAnswer::Ok);
    const ImportRun run = ImportOrSyncronize(session, ui, said, request);
    EXPECT_EQ(run.outcome, command::Outcome::Stopped);
    EXPECT_EQ(ui.status(), "Error");
    EXPECT_EQ(session.network.lineCount, 0);
  }
}

TEST(SyncCommand, ByManholeNamesRewritesTheDrawingsRecords) {
  SolvedChain chain(5);
  session::Session& session = chain.session;
  // The session is a reference to the chain's own, which the command changes, so the tables and
  // the velocity are copied first.
  const model::NetworkTables before = session.network;
  const float velocityBefore = session.engine.results[2].vDesign;
  const std::string path = TempPath("sync-names.xlsx");
  {
    sheet::Workbook book;
    sheet::Worksheet& s = book.AddSheet("Sheet1");
    AddHeadings(s);
    AddLine(s, 3, "MH2", 450);
    AddLine(s, 4, " MH3 ", 500);
    AddLine(s, 5, "mh4", 600);
    AddLine(s, 6, "MH2", 999);  // the upper row of a name serves
    s.SetNumber(3, 10, 7.5);    // Area1: memory only
    sheet::SaveWorkbook(book, path);
  }
  // Nothing ticked but Dia and Area1: the choice ticks From.
  ImportColumnMap map = ImportColumnMap::Default();
  for (ImportSlot& slot : map.items) slot.ticked = false;
  map.items[kSlotDiameter].ticked = true;
  map.items[kSlotArea1].ticked = true;
  // Line 5 has no drawing line any more; line 1's line was moved by 2.
  session.drawing.lineObjects[5] = nullptr;
  cad::Line* moved = session.drawing.LineObject(1);
  moved->SetStartPoint({moved->StartPoint().x + 2.0, 0.0, moved->StartPoint().z});
  const cad::XData firstBefore = moved->GetXData(acad::names::kSewer);

  ui::ServiceFeedback said(chain.ui);
  const ImportRun run =
      ImportOrSyncronize(session, chain.ui, said, {ImportChoice::ManholeFrom, map, "3", path, ""});
  ASSERT_EQ(run.outcome, command::Outcome::Done);
  EXPECT_FALSE(run.imported);
  EXPECT_EQ(run.linesSkipped, 1);
  EXPECT_EQ(run.linesWritten, 3);
  EXPECT_EQ(session.network.lineCount, 5);
  auto line = [&session](int i) -> const model::SewerLine& {
    return session.network.sewerLines[static_cast<std::size_t>(i)];
  };
  EXPECT_EQ(line(2).diameter, 450.0f);
  EXPECT_EQ(line(2).area1, 7.5f);
  EXPECT_EQ(line(3).diameter, 500.0f);
  EXPECT_EQ(line(4).diameter, before.sewerLines[4].diameter);
  EXPECT_EQ(line(1).diameter, before.sewerLines[1].diameter);
  EXPECT_EQ(session.panel.excelMode, 0);
  // The lines carry a design: the results are those of the synchronised diameters.
  EXPECT_EQ(session.engine.solveState, 2);
  EXPECT_NE(session.engine.results[2].vDesign, velocityBefore);

  const cad::XData second = session.drawing.LineObject(2)->GetXData(acad::names::kSewer);
  EXPECT_EQ(second.Number(9), 450.0);
  EXPECT_EQ(second.Code(9), cad::xdata::kReal);
  EXPECT_EQ(second.Text(1), Padded("MH2", 20));
  // Item 4 (Area1) keeps the drawing's value.
  EXPECT_EQ(second.Number(4), before.sewerLines[2].area1);
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData(acad::names::kSewer), firstBefore);
  const std::vector<std::string> log = chain.ui.logLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "1 lines have no drawing line; their records were not written."),
            log.end());
}

// A saved workbook of one sheet laid out as Set Excel writes it, with a line a row from row 3:
// its From name and diameter.
std::string SavedLines(const std::string& name,
                       std::initializer_list<std::pair<std::string, double>> lines) {
  const std::string path = TempPath(name);
  sheet::Workbook book;
  sheet::Worksheet& s = book.AddSheet("Sheet1");
  AddHeadings(s);
  int row = 3;
  for (const auto& [from, diameter] : lines) AddLine(s, row++, from, diameter);
  sheet::SaveWorkbook(book, path);
  return path;
}

// Every item the synchronisation writes, at its place in each record and of the type it is
// written with; the items it does not write keep the drawing's values.
TEST(SyncCommand, WritesEachDesignItemAtItsPlaceAndKeepsTheOthers) {
  SolvedChain chain(2);
  session::Session& session = chain.session;
  const std::string path = SavedLines("sync-items.xlsx", {{"MH1", 450}});
  ImportColumnMap map = ImportColumnMap::Default();
  for (ImportSlot& slot : map.items) slot.ticked = false;
  map.items[kSlotDiameter].ticked = true;
  // Values of line 1 that no record holds yet, each different from the others.
  model::SewerLine& held = session.network.sewerLines[1];
  held.fromManhole = "MH1";
  held.toManhole = "TO-A";
  held.qAdd = 1.25f;
  held.slope = 0.0075f;
  held.minCover = 1.75f;
  held.sewerItem12 = 0.0035f;
  held.diaOption = 3;
  held.invertUp = 95.5f;
  held.status = "E";
  held.asbuiltGround1 = 101.25f;
  held.asbuiltGround2 = 100.75f;
  held.asbuiltInvert1 = 97.125f;
  cad::Line* entity = session.drawing.LineObject(1);
  // The as-built record is built from a copy, so 7, 8 and 9 go into that copy and the network's
  // line keeps its own values.
  model::SewerLine asbuiltSource = held;
  asbuiltSource.groundUp = 7.0f;
  asbuiltSource.groundDown = 8.0f;
  asbuiltSource.invertUp = 9.0f;
  entity->SetXData(acad::AsbuiltRecord(asbuiltSource));
  // Both records are read after the as-built one is attached and before the command runs; they
  // supply the expected value of each item that is not listed below.
  const cad::XData sewerBefore = entity->GetXData(acad::names::kSewer);
  const cad::XData asbuiltBefore = entity->GetXData(acad::names::kAsbuiltRead);

  ui::ServiceFeedback said(chain.ui);
  const ImportRun run =
      ImportOrSyncronize(session, chain.ui, said, {ImportChoice::ManholeFrom, map, "3", path, ""});
  ASSERT_EQ(run.outcome, command::Outcome::Done);

  struct Written {
    std::size_t item;
    cad::Value value;
  };
  // The fields are 32-bit floats and the record holds doubles, so the expected values are widened
  // floats. 0.0075f widened is not equal to the double 0.0075, and a plain literal would fail.
  const Written sewerItems[] = {
      {1, Padded("MH1", 20)},
      {2, Padded("TO-A", 20)},
      {3, static_cast<double>(1.25f)},
      {9, 450.0},
      {10, static_cast<double>(0.0075f)},
      {11, static_cast<double>(1.75f)},
      {12, static_cast<double>(0.0035f)},
      {13, 3.0},  // a real item: the drawing keeps the choice as a double
      {14, static_cast<double>(95.5f)},
      {15, Padded("E", 7)},
  };
  // Item 13 is not in this list, so the check demands that it keep the drawing's value between the
  // written items 12 and 14.
  const Written asbuiltItems[] = {
      {11, static_cast<double>(101.25f)},
      {12, static_cast<double>(100.75f)},
      {14, static_cast<double>(97.125f)},
  };
  auto check = [](const cad::XData& before, const cad::XData& after,
                  std::span<const Written> written, const char* record) {
    // Equal sizes come first because the loop uses one index for both records. A failure here
    // leaves the lambda, and the test goes on to the next record.
    ASSERT_EQ(after.Size(), before.Size()) << record;
    EXPECT_EQ(after.codes, before.codes) << record;
    for (std::size_t k = 0; k < after.Size(); ++k) {
      const auto it = std::find_if(written.begin(), written.end(),
                                   [k](const Written& w) { return w.item == k; });
      // An item in the list must hold its new value, and one that is not listed must equal what
      // the record held before, so a stray write fails as well as a missing one.
      const cad::Value& expected = it != written.end() ? it->value : before.values[k];
      EXPECT_EQ(after.values[k], expected) << record << " item " << k;
    }
  };
  check(sewerBefore, entity->GetXData(acad::names::kSewer), sewerItems, "SEWER");
  check(asbuiltBefore, entity->GetXData(acad::names::kAsbuiltRead), asbuiltItems, "ASBILT");
}

TEST(SyncCommand, DrawingThatRefusesARecordOffersRetryAndCancelChangesNothing) {
  SolvedChain chain(3);
  session::Session& session = chain.session;
  const std::string path = SavedLines("sync-refused.xlsx", {{"MH1", 450}, {"MH2", 500}});
  ImportColumnMap map = ImportColumnMap::Default();
  for (ImportSlot& slot : map.items) slot.ticked = false;
  map.items[kSlotDiameter].ticked = true;
  // Line 2's record holds a point where the diameter belongs: the drawing refuses a number there.
  cad::Line* second = session.drawing.LineObject(2);
  cad::XData odd = second->GetXData(acad::names::kSewer);
  // Group code 1010 is a point in extended data, so code and value agree and the drawing accepts
  // this altered record.
  odd.codes[9] = 1010;
  odd.values[9] = cad::Value(cad::Point3{1, 2, 0});
  second->SetXData(odd);
  const cad::XData firstBefore = session.drawing.LineObject(1)->GetXData(acad::names::kSewer);
  std::string refusal;
  // The drawing's own wording is obtained by provoking the same refusal, with the 500 the sheet
  // gives for MH2, so the expected message does not repeat that text here.
  try {
    cad::XData probe = odd;
    probe.values[9] = cad::Value(500.0);
    second->SetXData(probe);
  } catch (const std::exception& error) {
    refusal = std::string("The drawing refused a line's record: ") + error.what();
  }
  // Had the drawing accepted the number, the command would meet no refusal and the rest of the
  // test would prove nothing.
  ASSERT_FALSE(refusal.empty());
  const model::NetworkTables before = session.network;

  chain.ui.expectMessage(refusal, ui::MessageAnswer::Retry)
      .expectMessage(refusal, ui::MessageAnswer::Cancel);
  ui::ServiceFeedback said(chain.ui);
  const ImportRun run =
      ImportOrSyncronize(session, chain.ui, said, {ImportChoice::ManholeFrom, map, "3", path, ""});
  EXPECT_EQ(run.outcome, command::Outcome::Stopped);
  EXPECT_FALSE(run.closeWindow);
  EXPECT_EQ(session.network.sewerLines[1].diameter, before.sewerLines[1].diameter);
  EXPECT_EQ(session.network.sewerLines[2].diameter, before.sewerLines[2].diameter);
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData(acad::names::kSewer), firstBefore);
  EXPECT_EQ(second->GetXData(acad::names::kSewer), odd);
}

}  // namespace
}  // namespace duvra::excel
