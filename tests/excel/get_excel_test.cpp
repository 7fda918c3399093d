// Get Excel: a workbook written by Set Excel reads back into the same tables and designs the
// same; the end marks, cell readings and failures of workbooks a user edited; nothing changes
// unless all three sheets were read.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include "excel/design_workbook.h"
#include "support/address_sanitizer.h"
#include "excel/get_excel.h"
#include "excel/set_excel.h"
#include "engine/recording_services.h"
#include "excel_test_support.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel {
namespace {

using testing::Padded;
using testing::SolvedChain;
using testing::TempPath;

// Loads design workbooks at two levels: through GetExcel with a scripted file dialog, and through
// ReadDesignWorkbook, where streamed rows are compared with a sheet read whole. The files come
// from a solved chain written by SetExcel, or from EditedWorkbook, which needs no drawing and lets
// a case change cells before saving. Many tests load into the session of Before, whose odd values
// show which fields a load replaces, keeps or leaves alone after a failure. The file answer has to
// be queued before GetExcel runs, which this helper does for the plain case.
command::Outcome RunGetExcel(session::Session& session, ui::testing::ScriptedService& ui,
                             const std::string& path) {
  ui.expectOpenFile(path);
  ui::ServiceFeedback said(ui);
  return GetExcel(session, ui, said);
}

// Compares whole lines, so "4 Line" is not found in "14 Line".
bool Logged(const ui::testing::ScriptedService& ui, const std::string& line) {
  const std::vector<std::string> lines = ui.logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Checks the round trip twice: first the loaded fields against those written, then the result of
// solving the loaded network again.
TEST(GetExcel, ReadsBackWhatSetExcelWroteAndDesignsTheSame) {
  SolvedChain chain(5);
  // These two are set just before writing, so finding them in the other session shows that they
  // travelled through the file.
  chain.session.criteria.projectDate = "12/12/2026";
  chain.session.criteria.titleLine4 = "fourth line";
  const std::string path = TempPath("round-trip.xlsx");
  chain.ui.expectSaveFile(path);
  ui::ServiceFeedback said(chain.ui);
  ASSERT_EQ(SetExcel(chain.session, chain.ui, said), command::Outcome::Done);
  const model::NetworkTables written = chain.session.network;
  const model::ProjectCriteria criteria = chain.session.criteria;

  // A new session with its own service shares nothing with the chain, so what it holds afterwards
  // came from the file or from its own defaults.
  session::Session loaded;
  ui::testing::ScriptedService ui;
  ASSERT_EQ(RunGetExcel(loaded, ui, path), command::Outcome::Done);
  // The bar rises to 100 as the workbook is unpacked and parsed; it then moves with every row of
  // "sewer" (100 r / R, R = 8 the row that ends the table), then by 5 with every diameter row;
  // the design the sheet carries is then computed, which leaves the bar at 0 once more.
  std::vector<int> bar = {38, 50, 62, 75, 88, 100, 0};
  // The table takes at most 20 diameter rows, so steps of 5 stay within 100.
  for (int k = 1; k <= written.diameterCount; ++k) bar.push_back(5 * k);
  bar.insert(bar.end(), {0, 0, 0});
  const std::vector<int> history = ui.progressHistory();
  // The rows of "sewer" reach 100 too, so the first 100 is the one that ends the opening of the
  // file.
  const auto opened = std::find(history.begin(), history.end(), 100);
  ASSERT_NE(opened, history.end());
  // The number of steps while opening is left free: at least three values that never fall before
  // 100. What follows is compared value by value.
  EXPECT_GE(opened - history.begin(), 3);
  EXPECT_TRUE(std::is_sorted(history.begin(), opened + 1));
  EXPECT_EQ(std::vector<int>(opened + 1, history.end()), bar);
  EXPECT_EQ(loaded.panel.excelMode, -1);
  EXPECT_EQ(loaded.panel.diaSelect, 3);
  EXPECT_TRUE(loaded.drawing.lineObjects.empty());
  ASSERT_EQ(loaded.network.lineCount, 5);
  // Lines and diameter rows count from 1; entry 0 of the tables is not compared.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& b = loaded.network.sewerLines[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.fromManhole.Text(), Padded("MH" + std::to_string(i), 20));
    EXPECT_EQ(b.toManhole, a.toManhole);
    EXPECT_EQ(b.lateralName, a.lateralName);
    for (auto field :
         {&model::SewerLine::groundUp, &model::SewerLine::groundDown, &model::SewerLine::length,
          &model::SewerLine::invertUp, &model::SewerLine::invertDown, &model::SewerLine::diameter,
          &model::SewerLine::slope, &model::SewerLine::area1, &model::SewerLine::pop1,
          &model::SewerLine::area2, &model::SewerLine::pop2, &model::SewerLine::qAdd,
          &model::SewerLine::minCover, &model::SewerLine::x1, &model::SewerLine::y1,
          &model::SewerLine::x2, &model::SewerLine::y2}) {
      // Exact equality is meant: the numbers in the file must carry enough digits to give back the
      // same float.
      EXPECT_EQ(b.*field, a.*field);
    }
    EXPECT_EQ(b.lateralNumber, a.lateralNumber);
  }
  ASSERT_EQ(loaded.network.diameterCount, written.diameterCount);
  for (int j = 1; j <= written.diameterCount; ++j) {
    const model::DiameterRow& a = written.diameterTable[static_cast<std::size_t>(j)];
    const model::DiameterRow& b = loaded.network.diameterTable[static_cast<std::size_t>(j)];
    EXPECT_EQ(b.diameter, a.diameter);
    EXPECT_EQ(b.minSlope, a.minSlope);
    EXPECT_EQ(b.maxVelocity, a.maxVelocity);
    EXPECT_EQ(b.maxHD, a.maxHD);
    EXPECT_EQ(b.manningN, a.manningN);
    EXPECT_EQ(b.pipePrice, a.pipePrice);
    EXPECT_EQ(b.pipeConsCost, a.pipeConsCost);
    EXPECT_EQ(b.mhConsCost, a.mhConsCost);
  }
  const model::ProjectCriteria& c = loaded.criteria;
  EXPECT_EQ(c.projectDate, "12/12/2026");
  EXPECT_EQ(c.titleLine4, "fourth line");
  EXPECT_EQ(c.lpcd1, criteria.lpcd1);
  EXPECT_EQ(c.minCover, criteria.minCover);
  EXPECT_EQ(c.minVelocity, criteria.minVelocity);
  EXPECT_EQ(c.population1Type, criteria.population1Type);
  EXPECT_EQ(c.population2Type, criteria.population2Type);
  EXPECT_EQ(c.infiltrationEnd, criteria.infiltrationEnd);
  EXPECT_EQ(c.infiltrationFirst, criteria.infiltrationFirst);
  EXPECT_EQ(c.nVariable, criteria.nVariable);
  EXPECT_EQ(c.infiltrationType, criteria.infiltrationType);
  EXPECT_EQ(c.returnPeriod, criteria.returnPeriod);
  const std::vector<std::string> log = ui.logLines();
  const std::vector<std::string> expected = {"Get Excel",    "Get sewer",   "5 Line",
                                             "Get Diameter", "Get Project", "Get Excel..."};
  // The whole log is compared, so an extra line or another order fails as well.
  EXPECT_EQ(log, expected);
  // The workbook carries a design: it loads solved, the levels as the workbook gives them.
  EXPECT_EQ(loaded.engine.solveState, 2);

  // The loaded network designs as the drawn one did; the criteria the workbook does not carry
  // are the drawing's in both sessions.
  loaded.criteria.loadFactor = criteria.loadFactor;
  loaded.criteria.maxPeakFactor = criteria.maxPeakFactor;
  loaded.settings = chain.session.settings;
  // The workbook does not carry these two columns either, so the loaded rows hold the session's
  // own values. Without the copy, Solve would start from different input than the drawn network
  // had.
  for (int j = 1; j <= written.diameterCount; ++j) {
    loaded.network.diameterTable[static_cast<std::size_t>(j)].baseDepth =
        written.diameterTable[static_cast<std::size_t>(j)].baseDepth;
    loaded.network.diameterTable[static_cast<std::size_t>(j)].costFactor =
        written.diameterTable[static_cast<std::size_t>(j)].costFactor;
  }
  auto context = loaded.Acad(ui);
  ASSERT_EQ(acad::SolveDrawing(context, false), command::Outcome::Done);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& b = loaded.network.sewerLines[static_cast<std::size_t>(i)];
    // Diameters come from the table and must match exactly. Slopes and inverts are computed anew,
    // so EXPECT_FLOAT_EQ allows them a few units in the last place.
    EXPECT_EQ(b.diameter, a.diameter);
    EXPECT_FLOAT_EQ(b.slope, a.slope);
    EXPECT_FLOAT_EQ(b.invertUp, a.invertUp);
    EXPECT_FLOAT_EQ(b.invertDown, a.invertDown);
  }
}

// A workbook of `lines` lines MH1 -> MH2 ... and `diameters` diameter rows, as Set Excel writes
// it, changed by `edit` before it is saved.
std::string EditedWorkbook(const std::string& name, int lines, int diameters,
                           const std::function<void(sheet::Workbook&)>& edit) {
  model::NetworkTables network;
  // One entry more than the lines, because line i is stored at index i and entry 0 stays unused.
  network.ResizeSewerLines(lines + 1);
  network.lineCount = lines;
  for (int i = 1; i <= lines; ++i) {
    model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    line.fromManhole = "MH" + std::to_string(i);
    line.toManhole = "MH" + std::to_string(i + 1);
    line.groundUp = 100.0f - static_cast<float>(i);
    line.groundDown = 99.0f - static_cast<float>(i);
    line.length = 40.0f;
    line.lateralNumber = 1;
  }
  network.diameterCount = diameters;
  for (int j = 1; j <= diameters; ++j) {
    // Row 1 gets 150 and row 2 gets 200; the cases below rely on the 150.
    network.diameterTable[static_cast<std::size_t>(j)].diameter = 100.0f + 50.0f * j;
    network.diameterTable[static_cast<std::size_t>(j)].manningN = 0.013f;
  }
  model::ProjectCriteria criteria;
  criteria.lpcd1 = 150.0;
  // Mode 2 means that the density curve of the first population is not read, which the cases on
  // curves depend on.
  criteria.population1Type = 2;
  sheet::Workbook book = BuildDesignWorkbook(network, criteria);
  // The edit comes last before saving, so it overrides what the builder wrote. It may also replace
  // the whole workbook, as the cases with a missing sheet do.
  edit(book);
  // Cases that share a name each start without the file of the case before.
  const std::string path = TempPath(name);
  sheet::SaveWorkbook(book, path);
  return path;
}

// A session holding a network of its own, to see what a load keeps or replaces.
struct Before {
  session::Session session;
  Before() {
    // Three entries for two lines, entry 0 being unused.
    session.network.ResizeSewerLines(3);
    session.network.lineCount = 2;
    session.network.sewerLines[1].fromManhole = "OLD";
    session.network.diameterCount = 1;
    session.network.diameterTable[1].diameter = 999.0f;
    // Lies beyond diameterCount, to show that a load leaves alone the rows it has no values for.
    session.network.diameterTable[2].diameter = 888.0f;
    // Has no column in the workbook, so it must survive even when row 1 itself is replaced.
    session.network.diameterTable[1].baseDepth = 1.5f;
    session.criteria.lpcd1 = 77.0;
    // A curve value that must stay as long as the population mode in the workbook is not 3.
    session.criteria.pop1CurveArea1 = 5.0;
    // Stands for a drawn network. The pointers are null because the tests look only at how many
    // there are: none after a load, three after a failure.
    session.drawing.lineObjects.assign(3, nullptr);
  }
};

// Esc ends Get Excel as every command, with nothing of the workbook taken: the network stays as
// it was, whether Esc comes while the workbook is unpacked and parsed (the first poll, before a
// line is read) or while its lines are read (the last poll of a whole load).
TEST(GetExcel, EscChangesNothing) {
  SolvedChain chain(3);
  const std::string path = TempPath("esc-read.xlsx");
  chain.ui.expectSaveFile(path);
  ui::ServiceFeedback said(chain.ui);
  ASSERT_EQ(SetExcel(chain.session, chain.ui, said), command::Outcome::Done);
  // The number of polls depends on the file, so a complete load of the same file counts them
  // first. The last one is then known for the second round.
  int polls = 0;
  {
    session::Session whole;
    ui::testing::ScriptedService ui;
    ASSERT_EQ(RunGetExcel(whole, ui, path), command::Outcome::Done);
    polls = ui.pollCount();
  }
  for (const auto& [poll, opening] : {std::pair{1, true}, std::pair{polls, false}}) {
    SCOPED_TRACE("Esc at poll " + std::to_string(poll) + " of " + std::to_string(polls));
    session::Session loaded;
    ui::testing::ScriptedService ui;
    ui.pressEscapeAtPoll(poll);
    EXPECT_EQ(RunGetExcel(loaded, ui, path), command::Outcome::Cancelled);
    // "Get sewer" is logged once the workbook is open, so its absence or presence proves in which
    // phase Esc was taken.
    EXPECT_EQ(Logged(ui, "Get sewer"), !opening);
    EXPECT_EQ(loaded.network.lineCount, 0);
    // A cancelled file must not be remembered as the last workbook.
    EXPECT_TRUE(loaded.lastWorkbook.empty());
    EXPECT_EQ(loaded.panel.excelMode, 0);
    EXPECT_EQ(ui.status(), "Ready");
    EXPECT_EQ(ui.progressValue(), 0);
  }
}

// What a read tells, step by step.
struct ToldSteps final : public DesignReadProgress {
  void LinesCounted(std::int32_t lines) override {
    steps.push_back("lines " + std::to_string(lines));
  }
  void LineRow(int row, int endRow) override {
    steps.push_back("row " + std::to_string(row) + " of " + std::to_string(endRow));
  }
  std::vector<std::string> steps;
};

// The line table a read gives, put in place of an older one.
model::SewerLineTable LinesOf(DesignTables& tables) {
  // Starts with nine entries as the older table. The caller checks that the size becomes endRow +
  // 1, so an old size that was kept would show.
  model::SewerLineTable lines(9);
  PutLinesInPlace(tables, lines);
  return lines;
}

// The lines read from the rows of "sewer" as the reader gives them (held compactly until they are
// put in place) are those of the sheet read whole: the same table, the same steps told, the same
// failure at the same row.
TEST(GetExcel, LinesReadAsTheRowsComeAreThoseOfTheWholeSheet) {
  using sheet::Workbook;
  const auto sewer = [](Workbook& b) -> sheet::Worksheet& { return b.SheetNamed("sewer"); };
  const auto clearRow = [&](Workbook& b, int row) {
    // Empties columns 1 to 40, which leaves the row without cells rather than with a few blank
    // ones.
    for (int c = 1; c <= 40; ++c) sewer(b).SetValue(row, c, {});
  };
  const std::pair<const char*, std::function<void(Workbook&)>> cases[] = {
      {"as written", [](Workbook&) {}},
      {"a row without cells ends the table", [&](Workbook& b) { clearRow(b, 6); }},
      {"columns 1 to 4 empty end the table",
       [&](Workbook& b) {
         // Row 5 keeps its cells from column 5 on, so it still exists in the file and yet ends the
         // table after two lines.
         for (int c = 1; c <= 4; ++c) sewer(b).SetValue(5, c, {});
       }},
      {"no lines", [&](Workbook& b) { clearRow(b, 3); }},
      {"a ground level beyond 32-bit floats", [&](Workbook& b) { sewer(b).SetNumber(6, 3, 1e39); }},
      {"a bad cell below END is not read",
       [&](Workbook& b) {
         sewer(b).SetText(5, 1, "END");
         sewer(b).SetNumber(6, 3, 1e39);
       }},
      {"a bad cell below an empty row is not read",
       [&](Workbook& b) {
         // The same check with an empty row as the end: the bad cell stands two rows further down.
         clearRow(b, 5);
         sewer(b).SetNumber(7, 3, 1e39);
       }},
      {"rows below the lines", [&](Workbook& b) { sewer(b).SetText(20, 2, "note"); }},
      // Manhole names in columns 1 and 2, the status in 16 (7 characters), the lateral in 17 (40).
      {"texts of every kind in the text fields",
       [&](Workbook& b) {
         // The name mixes characters of one to four UTF-8 bytes with a tab and outer blanks, so a
         // length counted in bytes differs from one counted in characters.
         sewer(b).SetText(3, 1,
                          "  \xC3\x91"
                          "ame \xE2\x82\xAC\xF0\x9D\x84\x9E\tx  ");
         // A number in a name column has to become text in both readings.
         sewer(b).SetNumber(3, 2, 12.5);
         // Ten letters for a field of seven.
         sewer(b).SetText(3, 16, "ABCDEFGHIJ");
         sewer(b).SetBoolean(3, 17, true);
         // More blanks follow the name than the 20-character field can hold.
         sewer(b).SetText(4, 1, "MH4                       ");
         sewer(b).SetText(4, 2, "");
         // Eight characters in 15 bytes: the seventh, where the field ends, is the blank.
         sewer(b).SetText(4, 16, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9");
         // 39 letters and two characters of three bytes each make 41 characters, so the cut at 40
         // falls between the last two.
         sewer(b).SetText(4, 17, std::string(39, 'l') + "\xE2\x82\xAC\xE2\x82\xAC");
         sewer(b).SetNumber(5, 17, -0.000123456789);
         sewer(b).SetText(5, 16, " ");
         // The one visible character stands at position 46, beyond the 40 characters of the field.
         sewer(b).SetText(6, 17, std::string(45, ' ') + "x");
         // The "!" is the 21st character, just past the end of the name field, and the two before
         // it are blanks.
         sewer(b).SetText(6, 1, "19 characters here  !");
       }},
  };
  for (const auto& [what, edit] : cases) {
    SCOPED_TRACE(what);
    const std::string path = EditedWorkbook("rows.xlsx", 6, 2, edit);
    // The same object goes to LoadWorkbook, which fills it, and then to ReadDesignWorkbook, which
    // takes the lines from it.
    SewerRowsRead rows;
    const Workbook streamedBook = sheet::LoadWorkbook(path, {}, &rows);
    EXPECT_TRUE(rows.Streamed());
    // The streamed sheet keeps no cells, so the read below cannot fall back on them unnoticed.
    EXPECT_EQ(streamedBook.SheetNamed("sewer").CellCount(), 0u);
    // Keeps the failure as text instead of letting it end the test, so that two failing reads can
    // be compared. A failed read gives empty tables.
    const auto read = [](const Workbook& book, SewerRowsRead* streamed, ToldSteps& told,
                         std::string& failure) {
      try {
        return ReadDesignWorkbook(book, model::ProjectCriteria{}, told, streamed);
      } catch (const DesignReadError& error) {
        failure = error.what();
        return DesignTables{};
      }
    };
    ToldSteps wholeSteps, streamedSteps;
    std::string wholeFailure, streamedFailure;
    // Loads the file again without a row receiver, so this workbook holds the cells of "sewer"
    // itself.
    DesignTables whole = read(sheet::LoadWorkbook(path), nullptr, wholeSteps, wholeFailure);
    DesignTables streamed = read(streamedBook, &rows, streamedSteps, streamedFailure);
    EXPECT_EQ(streamedFailure, wholeFailure);
    // Compared for failed reads too: both must have told the same rows before they stopped.
    EXPECT_EQ(streamedSteps.steps, wholeSteps.steps);
    EXPECT_EQ(streamed.endRow, whole.endRow);
    EXPECT_EQ(streamed.lineCount, whole.lineCount);
    // A failed read has no lines to put in place; its message and steps were compared above.
    if (!wholeFailure.empty()) continue;
    const model::SewerLineTable wholeLines = LinesOf(whole);
    const model::SewerLineTable streamedLines = LinesOf(streamed);
    // The table has an entry for every index up to endRow, whatever size the older table had.
    ASSERT_EQ(wholeLines.size(), static_cast<std::size_t>(whole.endRow) + 1);
    ASSERT_EQ(streamedLines.size(), wholeLines.size());
    for (std::size_t i = 0; i < wholeLines.size(); ++i) {
      EXPECT_TRUE(streamedLines[i] == wholeLines[i])
          << i << ": " << streamedLines[i].fromManhole.Text() << "|"
          << streamedLines[i].toManhole.Text() << "|" << streamedLines[i].status.Text() << "|"
          << streamedLines[i].lateralName.Text();
    }
  }
}

// The streamed read takes no more memory than its lines need: under a limit on the address space
// far below a line record for every row of the grid the sheet is still streamed, with the same
// lines.
TEST(GetExcel, LinesAreReadWhereLittleAddressSpaceIsLent) {
#if defined(DUVRA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#else
  const std::string path = EditedWorkbook("lent.xlsx", 6, 2, [](sheet::Workbook&) {});
  // Read before the limit is set, because the sheet held whole is the yardstick and not what is
  // being measured.
  DesignTables whole = [&] {
    ToldSteps told;
    return ReadDesignWorkbook(sheet::LoadWorkbook(path), model::ProjectCriteria{}, told);
  }();
  // The first number in statm is the size of the process's address space in pages, the same
  // quantity that RLIMIT_AS limits.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  ASSERT_GT(pages, 0u);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  // What the process holds now and 256 MB more: far less than the grid's 700 MB.
  rlimit lent = old;
  // Pages times page size gives bytes, and 256 << 20 adds 268,435,456 of them. Only the soft limit
  // is lowered; the hard one stays, so the process may raise the soft limit again afterwards.
  lent.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lent), 0);
  SewerRowsRead rows;
  // Optional, because the workbook is made inside the try block and used after it.
  std::optional<sheet::Workbook> book;
  std::string failure;
  // The exception is caught and kept until the old limit is back. Leaving the test here would
  // leave the low limit in force for the tests that follow.
  try {
    book.emplace(sheet::LoadWorkbook(path, {}, &rows));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  setrlimit(RLIMIT_AS, &old);
  ASSERT_EQ(failure, "");
  EXPECT_TRUE(rows.Streamed());
  ToldSteps told;
  // Runs with the old limit restored: it is the load with its streamed rows that had to fit.
  DesignTables read = ReadDesignWorkbook(*book, model::ProjectCriteria{}, told, &rows);
  EXPECT_EQ(read.lineCount, whole.lineCount);
  const model::SewerLineTable wholeLines = LinesOf(whole);
  const model::SewerLineTable readLines = LinesOf(read);
  ASSERT_EQ(readLines.size(), wholeLines.size());
  for (std::size_t i = 0; i < wholeLines.size(); ++i)
    EXPECT_TRUE(readLines[i] == wholeLines[i]) << i;
#endif
}

TEST(GetExcel, EndMarksAndCellReadings) {
  struct Case {
    const char* name;
    std::function<void(sheet::Workbook&)> edit;
    int lines;  // lineCount after the load
    // Gets the session after the load, for what goes beyond the checks shared by the cases.
    std::function<void(const session::Session&)> check;
  };
  using sheet::Workbook;
  const auto sewer = [](Workbook& b) -> sheet::Worksheet& { return b.SheetNamed("sewer"); };
  const auto line = [](const session::Session& s, int i) -> const model::SewerLine& {
    return s.network.sewerLines[static_cast<std::size_t>(i)];
  };
  const Case cases[] = {
      {"END ends the table; rows below it are not read",
       [&](Workbook& b) { sewer(b).SetText(5, 1, "END"); }, 2, [](const session::Session&) {}},
      {"end in lower case is a manhole name", [&](Workbook& b) { sewer(b).SetText(5, 1, "end"); },
       4,
       [&](const session::Session& s) {
         EXPECT_EQ(line(s, 3).fromManhole.Text(), Padded("end", 20));
       }},
      {"a row with columns 1 to 4 empty ends the table",
       [&](Workbook& b) {
         for (int c = 1; c <= 4; ++c) sewer(b).SetValue(4, c, {});
       },
       1, [](const session::Session&) {}},
      {"an empty from name with a ground level is a line",
       [&](Workbook& b) { sewer(b).SetValue(4, 1, {}); }, 4,
       [&](const session::Session& s) {
         // One filled cell among columns 1 to 4 keeps the row a line. The missing name becomes 20
         // blanks, and the level is 100 - 2 = 98.
         EXPECT_EQ(line(s, 2).fromManhole.Text(), Padded("", 20));
         EXPECT_EQ(line(s, 2).groundUp, 98.0f);
       }},
      {"a length with its unit gives the number",
       [&](Workbook& b) { sewer(b).SetText(3, 5, "12.5 m"); }, 4,
       [&](const session::Session& s) { EXPECT_EQ(line(s, 1).length, 12.5f); }},
      {"long texts are cut to their fields",
       [&](Workbook& b) {
         // The from name is cut after 20 characters and the status after 7. The number 1005.0
         // becomes the name "1005", without a decimal part.
         sewer(b).SetText(3, 1, "A-MANHOLE-NAME-LONGER-THAN-TWENTY");
         sewer(b).SetText(3, 16, "SDLPFTN9");
         sewer(b).SetNumber(3, 2, 1005.0);
       },
       4,
       [&](const session::Session& s) {
         EXPECT_EQ(line(s, 1).fromManhole.Text(), "A-MANHOLE-NAME-LONGE");
         EXPECT_EQ(line(s, 1).status.Text(), "SDLPFTN");
         EXPECT_EQ(line(s, 1).toManhole.Text(), Padded("1005", 20));
       }},
      {"no lines at all",
       [&](Workbook& b) {
         // Row 3 is the first line, so the table ends before it begins. A workbook without lines
         // still loads, with a count of 0.
         for (int c = 1; c <= 4; ++c) sewer(b).SetValue(3, c, {});
       },
       0, [](const session::Session&) {}},
      {"a diameter row with a value in column 8 alone ends the table",
       [](Workbook& b) {
         // Columns 1 to 7 decide whether a diameter row is there. Row 4 is the second one, so the
         // count is 1 although column 8 may hold a value.
         for (int c = 1; c <= 7; ++c) b.SheetNamed("diameter").SetValue(4, c, {});
       },
       4,
       [](const session::Session& s) {
         EXPECT_EQ(s.network.diameterCount, 1);
         EXPECT_EQ(s.network.diameterTable[1].diameter, 150.0f);
         EXPECT_EQ(s.network.diameterTable[1].baseDepth, 1.5f);   // not in the workbook
         EXPECT_EQ(s.network.diameterTable[2].diameter, 888.0f);  // beyond the rows read
       }},
      {"an empty criterion cell empties the criterion; curves only for mode 3",
       [](Workbook& b) { b.SheetNamed("project").SetValue(6, 2, {}); }, 4,
       [](const session::Session& s) {
         // The criterion becomes empty rather than keeping the 77 of the older session. The curve
         // value does keep its 5, because mode 2 reads no curve.
         EXPECT_FALSE(s.criteria.lpcd1.has_value());
         EXPECT_EQ(s.criteria.pop1CurveArea1, 5.0);
         EXPECT_EQ(s.criteria.population1Type, 2);
       }},
      {"a density curve is read for mode 3 only, empty cells empty",
       [](Workbook& b) {
         sheet::Worksheet& project = b.SheetNamed("project");
         // B19 is the mode of the second population, and the cells to its right hold area and
         // density in pairs. C19 and D19 give 10 and 50, the latter from a text; E19 is empty and
         // empties the second area, while F19 still gives its density.
         project.SetNumber(19, 2, 3.0);
         project.SetNumber(19, 3, 10.0);
         project.SetText(19, 4, "50");
         project.SetNumber(19, 6, 40.0);
         // Row 18 belongs to the first population, whose mode is 2, so its curve area stays 5 and
         // does not become 11.
         project.SetNumber(18, 3, 11.0);  // mode 2: not read
       },
       4,
       [](const session::Session& s) {
         EXPECT_EQ(s.criteria.population2Type, 3);
         EXPECT_EQ(s.criteria.pop2CurveArea1, 10.0);
         EXPECT_EQ(s.criteria.pop2CurveDensity1, 50.0);
         EXPECT_FALSE(s.criteria.pop2CurveArea2.has_value());
         EXPECT_EQ(s.criteria.pop2CurveDensity2, 40.0);
         EXPECT_EQ(s.criteria.pop1CurveArea1, 5.0);
       }},
      {"exactly 20 diameter rows",
       [](Workbook& b) {
         // Rows 5 to 22 add 18 rows to the two already there, which makes 20, the most a table may
         // hold.
         for (int r = 5; r <= 22; ++r) b.SheetNamed("diameter").SetNumber(r, 1, 100.0 * r);
       },
       4, [](const session::Session& s) { EXPECT_EQ(s.network.diameterCount, 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = EditedWorkbook("edited.xlsx", 4, 2, c.edit);
    // A new session for every case, so values kept from before are those of Before and not of the
    // last load.
    Before before;
    ui::testing::ScriptedService ui;
    ASSERT_EQ(RunGetExcel(before.session, ui, path), command::Outcome::Done);
    EXPECT_EQ(before.session.network.lineCount, c.lines);
    EXPECT_TRUE(Logged(ui, std::to_string(c.lines) + " Line"));
    EXPECT_EQ(before.session.panel.excelMode, -1);
    EXPECT_TRUE(before.session.drawing.lineObjects.empty());
    EXPECT_EQ(before.session.criteria.factorRow1[1], 1.0);
    c.check(before.session);
  }
}

// A criterion cell holding a text keeps that text: Set Excel writes it back unchanged, while the
// design reads its leading number. A number cell stays a number.
TEST(GetExcel, TextCriteriaAreKeptAndWrittenBackUnchanged) {
  struct Cell {
    int row;
    int column;
    const char* text;
    double number;  // what the design reads
  };
  const Cell cells[] = {
      {6, 2, "150 lpcd", 150.0},       // lpcd1
      {12, 2, "1.2", 1.2},             // minCover
      {13, 2, "0.6 m/s", 0.6},         // minVelocity
      {22, 3, " 12.5 m3/km/d", 12.5},  // infiltrationEnd
  };
  const std::string path = EditedWorkbook("text-criteria.xlsx", 4, 2, [&](sheet::Workbook& b) {
    sheet::Worksheet& project = b.SheetNamed("project");
    for (const Cell& cell : cells) project.SetText(cell.row, cell.column, cell.text);
    project.SetNumber(26, 2, 7.5);  // minConcTime, a number cell
  });
  Before before;
  ui::testing::ScriptedService ui;
  ASSERT_EQ(RunGetExcel(before.session, ui, path), command::Outcome::Done);
  const model::ProjectCriteria& c = before.session.criteria;
  // In the order of the cells above: the loop pairs the two arrays by index.
  const model::CriteriaNumber* const read[] = {&c.lpcd1, &c.minCover, &c.minVelocity,
                                               &c.infiltrationEnd};
  for (std::size_t k = 0; k < std::size(cells); ++k) {
    SCOPED_TRACE(cells[k].text);
    // Text() gives null for a criterion held as a number, so this has to stop the test before the
    // pointer is followed.
    ASSERT_NE(read[k]->Text(), nullptr);
    EXPECT_EQ(*read[k]->Text(), cells[k].text);
    // The text keeps its unit and blanks while the design gets the number: " 12.5 m3/km/d" is used
    // as 12.5.
    EXPECT_EQ(model::Num(*read[k]), cells[k].number);
  }
  EXPECT_EQ(c.minConcTime.Text(), nullptr);
  EXPECT_EQ(c.minConcTime, 7.5);

  const std::string written = TempPath("text-criteria-written.xlsx");
  // Queued on the service that already answered the load, as the same session is now written out
  // again.
  ui.expectSaveFile(written);
  ui::ServiceFeedback said(ui);
  ASSERT_EQ(SetExcel(before.session, ui, said), command::Outcome::Done);
  const sheet::Workbook book = sheet::LoadWorkbook(written);
  const sheet::Worksheet& project = book.SheetNamed("project");
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.text);
    const sheet::CellValue value = project.Value(cell.row, cell.column);
    // A cell written as the number 150 would have lost its " lpcd", so the kind is checked before
    // the text.
    ASSERT_EQ(value.Kind(), sheet::CellKind::Text);
    EXPECT_EQ(value.AsText(), cell.text);
  }
  ASSERT_EQ(project.Value(26, 2).Kind(), sheet::CellKind::Number);
  EXPECT_EQ(project.Value(26, 2).AsNumber(), 7.5);
}

// A load fails in one of two ways. A missing sheet or a table without an end is told in the log; a
// cell whose value cannot be used is told in a message box. Each case fills the one text it
// expects and leaves the other empty, and the same checks for an unchanged session follow both.
TEST(GetExcel, AWorkbookThatCannotBeReadChangesNothing) {
  const std::string kNothingTaken =
      "Nothing of the workbook was taken. Write numbers with \".\" as the decimal point in those "
      "cells, save the workbook and Get Excel again.";
  struct Case {
    const char* name;
    std::function<void(sheet::Workbook&)> edit;
    std::string logged;   // the reason logged after " Open Excel file and Try again "
    std::string message;  // or the message box
  };
  const Case cases[] = {
      {"a 21st diameter row",
       [](sheet::Workbook& b) {
         // Rows 5 to 23 add 19 rows to the two already there, one more than the table takes.
         for (int r = 5; r <= 23; ++r) b.SheetNamed("diameter").SetNumber(r, 1, 100.0 * r);
       },
       "the sheet \"diameter\" holds more than 20 rows before its end", ""},
      {"no sheet project",
       [](sheet::Workbook& b) {
         // Copies the first two sheets into a new workbook, which leaves out the third, "project".
         sheet::Workbook other;
         for (std::size_t i = 0; i < 2; ++i) other.AddSheet(b.Sheet(i).Name()) = b.Sheet(i);
         b = other;
       },
       "the workbook has no sheet \"project\"", ""},
      {"a colour that is no number",
       [](sheet::Workbook& b) { b.SheetNamed("sewer").SetText(4, 18, "red"); }, "",
       "sheet \"sewer\", cell R4 holds \"red\", which is not a number"},
      {"a colour beyond 16 bits",
       [](sheet::Workbook& b) { b.SheetNamed("sewer").SetNumber(4, 18, 40000.0); }, "",
       "sheet \"sewer\", cell R4 holds 40000, which is outside -32768..32767"},
      {"a coordinate that is no number",
       [](sheet::Workbook& b) { b.SheetNamed("sewer").SetText(3, 21, "12.5 m"); }, "",
       "A number cell holds no number that can be read:\nsheet \"sewer\", cell U3, column 21, "
       "line 1: \"12.5 m\" holds more than a number\n" +
           kNothingTaken},
      // Every number cell that would read as 0 (or cut at a decimal comma) is named, in one
      // message: nothing of the workbook is taken.
      {"texts that hold no number",
       [](sheet::Workbook& b) {
         sheet::Worksheet& sewer = b.SheetNamed("sewer");
         sewer.SetText(3, 3, "high");
         sewer.SetText(3, 4, "nan");
         sewer.SetText(3, 6, "inf");
         sewer.SetText(4, 5, " ");
         sewer.SetText(4, 9, "1,5");
         sewer.SetText(4, 7, "12abc");  // a number first: 12
         b.SheetNamed("diameter").SetText(3, 2, "abc");
       },
       "",
       "Number cells hold no number that can be read:\n"
       "sheet \"sewer\", cell C3, column 3, line 1: \"high\" is not a number\n"
       "sheet \"sewer\", cell D3, column 4, line 1: \"nan\" is not a number\n"
       "sheet \"sewer\", cell F3, column 6, line 1: \"inf\" is not a number\n"
       "sheet \"sewer\", cell E4, column 5, line 2: \" \" is empty\n"
       "sheet \"sewer\", cell I4, column 9, line 2: \"1,5\" has a comma in its number (the "
       "decimal point is \".\", and numbers take no thousands separator)\n"
       "sheet \"diameter\", cell B3, column 2, row 1: \"abc\" is not a number\n" +
           kNothingTaken},
      {"a level beyond the float range",
       [](sheet::Workbook& b) { b.SheetNamed("sewer").SetNumber(4, 3, 1e39); }, "",
       "sheet \"sewer\", cell C4 holds 1E+39, a number beyond the range this program stores "
       "(about -3.4E+38 to 3.4E+38)"},
      {"a coordinate beyond the float range",
       [](sheet::Workbook& b) { b.SheetNamed("sewer").SetText(3, 21, "-4e38"); }, "",
       "sheet \"sewer\", cell U3 holds -4e38, a number beyond the range this program stores "
       "(about -3.4E+38 to 3.4E+38)"},
      {"a population mode that is no number",
       [](sheet::Workbook& b) { b.SheetNamed("project").SetText(18, 2, "two"); }, "",
       "sheet \"project\", cell B18 holds \"two\", which is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = EditedWorkbook("broken.xlsx", 4, 2, c.edit);
    Before before;
    // Copies taken before the load, so that the tables can be compared whole afterwards.
    const model::NetworkTables network = before.session.network;
    const model::ProjectCriteria criteria = before.session.criteria;
    ui::testing::ScriptedService ui;
    // RunGetExcel queues only the file, so a case with a message box queues both answers itself.
    // Such a refusal must not log the line that asks for another file.
    if (!c.message.empty()) {
      ui.expectOpenFile(path);
      ui.expectMessage(c.message, ui::MessageAnswer::Ok);
      ui::ServiceFeedback said(ui);
      EXPECT_EQ(GetExcel(before.session, ui, said), command::Outcome::Stopped);
      EXPECT_FALSE(Logged(ui, kOpenWorkbookAgain));
    } else {
      EXPECT_EQ(RunGetExcel(before.session, ui, path), command::Outcome::Stopped);
      const std::vector<std::string> log = ui.logLines();
      // With fewer than two lines, size() - 2 would wrap around to a huge index.
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[log.size() - 2], kOpenWorkbookAgain);
      EXPECT_EQ(log.back(), c.logged);
    }
    EXPECT_EQ(before.session.network.lineCount, 2);
    EXPECT_TRUE(before.session.network.sewerLines == network.sewerLines);
    EXPECT_TRUE(before.session.network.diameterTable == network.diameterTable);
    EXPECT_EQ(before.session.network.diameterCount, 1);
    EXPECT_EQ(before.session.criteria.lpcd1, criteria.lpcd1);
    EXPECT_EQ(before.session.panel.excelMode, 0);
    // The drawn lines are let go only by a load that succeeds.
    EXPECT_EQ(before.session.drawing.lineObjects.size(), 3u);
    EXPECT_EQ(ui.progressValue(), 0);
  }

  // A file that is no workbook, and no file at all.
  for (const std::string& path : {TempPath("no-such-file.xlsx"), TempPath("notes.xlsx")}) {
    // Both paths were cleared when the list was built, and only the second is written here, so the
    // first round opens a file that does not exist.
    if (path.ends_with("notes.xlsx")) std::ofstream(path) << "just some notes";
    Before before;
    ui::testing::ScriptedService ui;
    EXPECT_EQ(RunGetExcel(before.session, ui, path), command::Outcome::Stopped);
    EXPECT_TRUE(Logged(ui, kOpenWorkbookAgain));
    EXPECT_EQ(before.session.network.lineCount, 2);
  }
}

// The file is chosen through the user-interface service; what the load then says reaches the
// feedback the command was given, not the service: a refusal in a message box, a missing sheet in
// the log, the bar back at 0 either way.
TEST(GetExcel, SpeaksThroughTheFeedbackItIsGiven) {
  // The number in R4 does not fit 16 bits, which leads to the message box; the workbook below
  // lacks a sheet, which leads to the log.
  const std::string refused = EditedWorkbook("refused.xlsx", 4, 2, [](sheet::Workbook& b) {
    b.SheetNamed("sewer").SetNumber(4, 18, 40000.0);
  });
  const std::string incomplete = EditedWorkbook("incomplete.xlsx", 4, 2, [](sheet::Workbook& b) {
    sheet::Workbook other;
    for (std::size_t i = 0; i < 2; ++i) other.AddSheet(b.Sheet(i).Name()) = b.Sheet(i);
    b = other;
  });
  for (const std::string& path : {refused, incomplete}) {
    SCOPED_TRACE(path);
    Before before;
    ui::testing::ScriptedService ui;
    ui.expectOpenFile(path);
    // A separate recorder instead of the feedback that wraps ui, so that each text can be traced
    // to the object it was sent to.
    engine::testing::RecordingServices feedback;
    EXPECT_EQ(GetExcel(before.session, ui, feedback), command::Outcome::Stopped);
    if (path == refused) {
      EXPECT_EQ(feedback.messages,
                std::vector<std::string>{
                    "sheet \"sewer\", cell R4 holds 40000, which is outside -32768..32767"});
    } else {
      EXPECT_TRUE(feedback.messages.empty());
      ASSERT_GE(feedback.log.size(), 2u);
      EXPECT_EQ(feedback.log[feedback.log.size() - 2], kOpenWorkbookAgain);
      EXPECT_EQ(feedback.log.back(), "the workbook has no sheet \"project\"");
    }
    // Calling back() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(feedback.progressValues.empty());
    EXPECT_EQ(feedback.progressValues.back(), 0);
    // The service was asked for the file and nothing else: no box was shown and no line logged on
    // it.
    EXPECT_TRUE(ui.scriptFinished());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ui.logText(), "");
  }
}

TEST(GetExcel, DiaSelectZeroBecomesThreeOthersStay) {
  const std::string path = EditedWorkbook("dia-select.xlsx", 1, 1, [](sheet::Workbook&) {});
  for (const auto& [before, after] : {std::pair{0, 3}, {1, 1}, {2, 2}, {4, 4}, {5, 5}}) {
    // A new session in every round, since the load itself changes diaSelect from 0 to 3.
    session::Session session;
    session.panel.diaSelect = before;
    ui::testing::ScriptedService ui;
    ASSERT_EQ(RunGetExcel(session, ui, path), command::Outcome::Done);
    EXPECT_EQ(session.panel.diaSelect, after);
  }
}

}  // namespace
}  // namespace duvra::excel
