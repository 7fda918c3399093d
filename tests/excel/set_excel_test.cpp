// Set Excel on a network that Solve designed: the three sheets cell for cell as an independent
// reader sees them, a workbook's other sheets kept, the log, and a file that cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "excel/design_workbook.h"
#include "excel/set_excel.h"
#include "excel_test_support.h"
#include "sheet/error.h"
#include "sheet/xlsx_writer.h"
#include "support/single_decimal.h"

namespace duvra::excel {
namespace {

using sheet::CellKind;
using sheet::CellValue;
using testing::Padded;
using testing::ReadIndependently;
using testing::SolvedChain;
using testing::TempPath;

command::Outcome RunSetExcel(session::Session& session, ui::testing::ScriptedService& ui,
                             const std::string& path) {
  ui.expectSaveFile(path);
  ui::ServiceFeedback said(ui);
  return SetExcel(session, ui, said);
}

CellValue Text(const std::string& text) { return CellValue::Text(text); }
CellValue Num(double value) { return CellValue::Number(value); }
// A 32-bit value as a cell holds it: the shortest decimal that reads back as the float.
CellValue Single(float value) {
  for (int digits = 1;; ++digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    const double decimal = std::strtod(text, nullptr);
    if (static_cast<float>(decimal) == value || digits >= 9) return CellValue::Number(decimal);
  }
}

TEST(SetExcel, WritesTheSolvedNetworkCellForCell) {
  SolvedChain chain(4);
  const std::string path = TempPath("solved.xlsx");
  ASSERT_EQ(RunSetExcel(chain.session, chain.ui, path), command::Outcome::Done);

  const std::vector<std::string> log = chain.ui.logLines();
  const std::vector<std::string> tail = {"Save Excel", "sewer", "diameter",
                                         "project",    "  ",    "Save Excel..."};
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()), tail);
  EXPECT_EQ(chain.ui.progressValue(), 0);
  // The bar moves with every line row, then with every diameter row, then rises with the save
  // to its end and ends at 0.
  std::vector<int> rows = {25, 50, 75, 100};
  const int diameters = chain.session.network.diameterCount;
  for (int k = 1; k <= diameters; ++k) rows.push_back(100 * k / diameters);
  const std::vector<int>& bar = chain.ui.progressHistory();
  const auto tables = std::search(bar.begin(), bar.end(), rows.begin(), rows.end());
  ASSERT_NE(tables, bar.end()) << ::testing::PrintToString(bar);
  const std::vector<int> save(tables + static_cast<std::ptrdiff_t>(rows.size()), bar.end());
  ASSERT_GE(save.size(), 3u) << ::testing::PrintToString(bar);
  EXPECT_TRUE(std::is_sorted(save.begin(), save.end() - 1)) << ::testing::PrintToString(save);
  EXPECT_EQ(save[save.size() - 2], 100);
  EXPECT_EQ(save.back(), 0);
  EXPECT_EQ(chain.session.lastWorkbook, path);

  const sheet::Workbook book = ReadIndependently(path);
  EXPECT_EQ(book.ActiveSheet().Name(), "project");
  const sheet::Worksheet& sewer = book.SheetNamed("sewer");
  EXPECT_EQ(sewer.Value(1, 1), Text(Padded("Manhole", 25)));
  EXPECT_EQ(sewer.Value(2, 1), Text(Padded(" From", 25)));
  EXPECT_EQ(sewer.Value(1, 3), Text(Padded("Gr.Elv.", 25)));
  EXPECT_EQ(sewer.Value(1, 5), Text(Padded("Lenght", 25)));
  EXPECT_EQ(sewer.Value(1, 18), Text("Color"));
  EXPECT_TRUE(sewer.Value(2, 18).IsEmpty());
  EXPECT_EQ(sewer.Value(1, 19), Text(Padded("  X1", 25)));

  const model::NetworkTables& network = chain.session.network;
  const float minCover = static_cast<float>(*chain.session.criteria.minCover);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const int r = i + 2;
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    // What the drawing holds, worked out here.
    EXPECT_EQ(sewer.Value(r, 1), Text(Padded("MH" + std::to_string(i), 20)));
    EXPECT_EQ(sewer.Value(r, 2), Text(Padded("MH" + std::to_string(i + 1), 20)));
    const float groundUp = static_cast<float>(100.0 - 0.4 * (i - 1));
    EXPECT_EQ(sewer.Value(r, 3), Single(groundUp));
    EXPECT_EQ(sewer.Value(r, 4), Single(static_cast<float>(100.0 - 0.4 * i)));
    EXPECT_EQ(sewer.Value(r, 5), Num(40.0));
    EXPECT_EQ(sewer.Value(r, 10), Num(1.0));
    EXPECT_EQ(sewer.Value(r, 11), Num(50.0));
    EXPECT_EQ(sewer.Value(r, 12), Num(1.5));
    EXPECT_EQ(sewer.Value(r, 13), Num(60.0));
    EXPECT_EQ(sewer.Value(r, 14), Num(2.0));
    EXPECT_EQ(sewer.Value(r, 15), Single(1.2f));
    EXPECT_EQ(sewer.Value(r, 17), Text(Padded("01", 40)));
    EXPECT_EQ(sewer.Value(r, 19), Num(40.0 * (i - 1)));
    EXPECT_EQ(sewer.Value(r, 20), Num(0.0));
    EXPECT_EQ(sewer.Value(r, 21), Num(40.0 * i));
    EXPECT_EQ(sewer.Value(r, 22), Num(0.0));
    // The design: the drop over the line is its slope times its length, the pipe lies under
    // the minimum cover, and its diameter is one of the diameter table's.
    ASSERT_EQ(sewer.Value(r, 6).Kind(), CellKind::Number);
    const double invertUp = sewer.Value(r, 6).AsNumber();
    const double invertDown = sewer.Value(r, 7).AsNumber();
    const double slope = sewer.Value(r, 9).AsNumber();
    EXPECT_NEAR(invertUp - invertDown, slope * 40.0, 0.005);
    EXPECT_GE(groundUp - invertUp, minCover - 1e-3);
    if (i > 1) {
      EXPECT_LE(invertUp, sewer.Value(r - 1, 7).AsNumber() + 1e-4);
    }
    const double diameter = sewer.Value(r, 8).AsNumber();
    bool listed = false;
    for (int k = 3; k < 3 + network.diameterCount; ++k)
      listed = listed || book.SheetNamed("diameter").Value(k, 1) == Num(diameter);
    EXPECT_TRUE(listed) << diameter;
    // The rest as the records hold it.
    EXPECT_EQ(sewer.Value(r, 6), Single(line.invertUp));
    EXPECT_EQ(sewer.Value(r, 8), Single(line.diameter));
    EXPECT_EQ(sewer.Value(r, 18), Num(line.lateralNumber));
    std::string status = line.status.Text();
    for (char& c : status) c = c == '\0' ? ' ' : c;
    EXPECT_EQ(sewer.Value(r, 16), Text(status));
  }
  for (int c = 1; c <= 22; ++c) EXPECT_TRUE(sewer.Value(7, c).IsEmpty()) << c;
  // The numbers the records stand for, not the binary tails of their floats.
  EXPECT_EQ(sewer.Value(4, 3), Num(99.6));
  EXPECT_EQ(sewer.Value(4, 15), Num(1.2));

  const sheet::Worksheet& diameter = book.SheetNamed("diameter");
  ASSERT_GT(network.diameterCount, 0);
  EXPECT_EQ(diameter.Value(1, 1), Text(Padded("   Dia", 25)));
  EXPECT_EQ(diameter.Value(1, 4), Text(Padded(" H/d max", 25)));
  for (int j = 1; j <= network.diameterCount; ++j) {
    const model::DiameterRow& d = network.diameterTable[static_cast<std::size_t>(j)];
    EXPECT_EQ(diameter.Value(j + 2, 1), Single(d.diameter));
    EXPECT_EQ(diameter.Value(j + 2, 4), Single(d.maxHD));
    EXPECT_EQ(diameter.Value(j + 2, 5), Single(d.manningN));
    EXPECT_EQ(diameter.Value(j + 2, 6), Single(d.pipePrice));
    EXPECT_EQ(diameter.Value(j + 2, 7), Single(d.pipeConsCost));
  }
  EXPECT_TRUE(diameter.Value(network.diameterCount + 3, 1).IsEmpty());

  const sheet::Worksheet& project = book.SheetNamed("project");
  EXPECT_EQ(project.Value(2, 1), Text("Project Name:"));
  EXPECT_EQ(project.Value(4, 1), Text("Date"));
  EXPECT_EQ(project.Value(6, 2), Num(150.0));
  EXPECT_EQ(project.Value(12, 1), Text("Mincover:"));
  EXPECT_EQ(project.Value(12, 2), Num(1.2));
  EXPECT_EQ(project.Value(13, 2), Num(0.6));
  EXPECT_EQ(project.Value(26, 1), Text("min  Con.Time:"));
  EXPECT_EQ(project.Value(30, 1), Text("Intermediate  Con.Time:"));
  EXPECT_EQ(project.Value(36, 1), Text("Area coef. :"));
  EXPECT_TRUE(project.Value(1, 1).IsEmpty());
  EXPECT_FALSE(project.UsedRange()->lastRow > 36);
}

TEST(SetExcel, AnExistingWorkbookKeepsItsOtherSheets) {
  const std::string path = TempPath("kept.xlsx");
  sheet::Workbook before;
  sheet::Worksheet& notes = before.AddSheet("notes");
  notes.SetText(1, 1, "keep me");
  notes.SetNumber(2, 2, 42.0);
  before.AddSheet("Sewer").SetText(100, 26, "old contents beside and below");
  sheet::SaveWorkbook(before, path);

  SolvedChain chain(2);
  ASSERT_EQ(RunSetExcel(chain.session, chain.ui, path), command::Outcome::Done);
  // A second run replaces the same sheets: no duplicates.
  ASSERT_EQ(RunSetExcel(chain.session, chain.ui, path), command::Outcome::Done);

  const sheet::Workbook after = ReadIndependently(path);
  ASSERT_EQ(after.SheetCount(), 4u);
  EXPECT_EQ(after.ActiveSheet().Name(), "project");
  // The kept sheet (the first part) is no longer a selected tab beside the active one.
  const std::string notesPart = testing::PartText(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(notesPart.find("keep me"), std::string::npos);
  EXPECT_EQ(notesPart.find("tabSelected"), std::string::npos);
  EXPECT_EQ(after.Sheet(0).Name(), "notes");
  EXPECT_EQ(after.Sheet(0).Value(1, 1), Text("keep me"));
  EXPECT_EQ(after.Sheet(0).Value(2, 2), Num(42.0));
  EXPECT_EQ(after.Sheet(0).CellCount(), 2u);
  const sheet::Worksheet& sewer = after.SheetNamed("sewer");
  EXPECT_TRUE(sewer.Value(100, 26).IsEmpty());
  EXPECT_EQ(sewer.UsedRange()->lastRow, 4);
  EXPECT_NE(after.FindSheet("diameter"), nullptr);
  EXPECT_NE(after.FindSheet("project"), nullptr);
}

// Esc ends Set Excel as every command, with the workbook as it was: at the first poll (the lines
// being written) an existing file keeps its bytes and a new one is not made; at the last poll of a
// whole run, within the save, the same.
TEST(SetExcel, EscLeavesTheWorkbookAsItWas) {
  SolvedChain chain(4);
  const std::string kept = TempPath("esc kept.xlsx");
  sheet::Workbook before;
  before.AddSheet("notes").SetText(1, 1, "keep me");
  sheet::SaveWorkbook(before, kept);
  const std::string original = testing::FileBytes(kept);
  const std::string fresh = TempPath("esc fresh.xlsx");
  const std::string measured = TempPath("esc measured.xlsx");
  std::filesystem::remove(fresh);
  std::filesystem::remove(measured);

  const int start = chain.ui.pollCount();
  ASSERT_EQ(RunSetExcel(chain.session, chain.ui, measured), command::Outcome::Done);
  const int polls = chain.ui.pollCount() - start;
  ASSERT_GE(polls, 2);
  chain.session.lastWorkbook.clear();

  const std::vector<std::pair<int, std::string>> cases = {{1, kept}, {1, fresh}, {polls, fresh}};
  for (const auto& [poll, path] : cases) {
    SCOPED_TRACE(path + ", Esc at poll " + std::to_string(poll));
    chain.ui.acquireKeyboard();
    chain.ui.pressEscapeAtPoll(chain.ui.pollCount() + poll);
    EXPECT_EQ(RunSetExcel(chain.session, chain.ui, path), command::Outcome::Cancelled);
    EXPECT_EQ(testing::FileBytes(kept), original);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_TRUE(chain.session.lastWorkbook.empty());
    EXPECT_EQ(chain.ui.status(), "Ready");
    EXPECT_EQ(chain.ui.progressValue(), 0);
    EXPECT_EQ(chain.ui.progressText(), "");
  }
}

TEST(SetExcel, AFileThatCannotBeWrittenIsSaidAndLeftAsItWas) {
  SolvedChain chain(2);
  const std::string path = TempPath("not-a-workbook.xlsx");
  { std::ofstream(path) << "just some notes"; }
  std::string reason;
  try {
    sheet::UpdateWorkbook(path, BuildDesignWorkbook(chain.session.network, chain.session.criteria),
                          DesignSheetNames());
  } catch (const sheet::Error& error) {
    reason = error.what();
  }
  ASSERT_FALSE(reason.empty());
  chain.ui.expectSaveFile(path);
  chain.ui.expectMessage("The workbook was not written: " + reason, ui::MessageAnswer::Ok);
  ui::ServiceFeedback said(chain.ui);
  EXPECT_EQ(SetExcel(chain.session, chain.ui, said), command::Outcome::Stopped);
  EXPECT_EQ(testing::FileBytes(path), "just some notes");
  EXPECT_NE(chain.ui.logLines().back(), "Save Excel...");
  EXPECT_TRUE(chain.session.lastWorkbook.empty());

  // A folder of that name is said to be one (it was once called an empty file).
  const std::string folder = TempPath("a folder.xlsx");
  std::filesystem::create_directories(folder);
  chain.ui.expectSaveFile(folder);
  chain.ui.expectMessage(
      "The workbook was not written: " + folder + ": cannot be written: it is a folder",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(SetExcel(chain.session, chain.ui, said), command::Outcome::Stopped);

  // Cancelling the dialog writes nothing.
  chain.ui.expectSaveFile(std::nullopt);
  EXPECT_EQ(SetExcel(chain.session, chain.ui, said), command::Outcome::Stopped);
}

// The headings and rows that follow the population and infiltration modes, and empty tables.
// Values met again, values of the same slot and values never met: each gives what
// support::SingleAsDecimal gives, to the bit.
TEST(DesignWorkbook, SingleDecimalsAreThoseOfSingleAsDecimal) {
  std::vector<float> values = {0.1f, 101.35f, -0.0f, 0.0f, 16777217.0f, 1e-45f, 3.4e38f};
  for (std::uint32_t i = 1; values.size() < 40000; ++i)
    values.push_back(std::bit_cast<float>(i * 2654435761u));
  SingleDecimals decimals;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < values.size(); i += pass + 1) {
      const float value = values[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(decimals.Of(value)),
                std::bit_cast<std::uint64_t>(support::SingleAsDecimal(value)))
          << value;
    }
  }
}

TEST(DesignWorkbook, HeadingsAndCurveValuesFollowTheModes) {
  struct Case {
    int16_t population1;
    int16_t population2;
    int16_t infiltration;
    const char* heading11;
    const char* heading13;
    int row18Values;  // cells in columns 3..6 of row 18
    int row19Values;
    int row22Values;
  };
  const Case cases[] = {
      {1, 1, 1, "Den sity1", "Density2", 0, 0, 2},
      {2, 3, 3, "Pop.1", "Pop.2", 0, 4, 4},
      {3, 4, 4, "Pop.1", "Pop.2", 4, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading11);
    model::ProjectCriteria criteria;
    criteria.population1Type = c.population1;
    criteria.population2Type = c.population2;
    criteria.infiltrationType = c.infiltration;
    criteria.pop1CurveArea1 = criteria.pop1CurveDensity1 = criteria.pop1CurveArea2 =
        criteria.pop1CurveDensity2 = 5.0;
    criteria.pop2CurveArea1 = criteria.pop2CurveDensity1 = criteria.pop2CurveArea2 =
        criteria.pop2CurveDensity2 = 6.0;
    criteria.infiltCurveArea1 = criteria.infiltCurveValue1 = criteria.infiltCurveArea2 =
        criteria.infiltCurveValue2 = 7.0;
    criteria.infiltrationEnd = 8.0;
    criteria.infiltrationFirst = 9.0;
    model::NetworkTables network;
    network.ResizeSewerLines(1);
    const sheet::Workbook book = BuildDesignWorkbook(network, criteria);
    const sheet::Worksheet& sewer = book.SheetNamed("sewer");
    EXPECT_EQ(sewer.Value(1, 11), Text(Padded(c.heading11, 25)));
    EXPECT_EQ(sewer.Value(1, 13), Text(Padded(c.heading13, 25)));
    EXPECT_EQ(sewer.UsedRange()->lastRow, 2);  // no lines: the headings alone
    EXPECT_EQ(book.SheetNamed("diameter").UsedRange()->lastRow, 2);
    const sheet::Worksheet& project = book.SheetNamed("project");
    const auto count = [&project](int row) {
      int n = 0;
      for (int column = 3; column <= 6; ++column) n += project.Value(row, column).IsEmpty() ? 0 : 1;
      return n;
    };
    EXPECT_EQ(count(18), c.row18Values);
    EXPECT_EQ(count(19), c.row19Values);
    EXPECT_EQ(count(22), c.row22Values);
    if (c.infiltration != 3) {
      EXPECT_EQ(project.Value(22, 3), Num(8.0));  // end value before first value
      EXPECT_EQ(project.Value(22, 4), Num(9.0));
    }
    EXPECT_EQ(project.Value(18, 2), Num(c.population1));
    EXPECT_TRUE(project.Value(6, 2).IsEmpty());  // a criterion without a value
    EXPECT_EQ(project.Value(6, 1), Text("LPCD1"));
  }
}

}  // namespace
}  // namespace duvra::excel
