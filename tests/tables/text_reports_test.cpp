// The table report and the depth report: their files byte for byte against golden files, the
// paging, rules and dividers, the column lists, the row order, the file names, and the reports
// on a network solved by the engine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "annotate/annotate_bench.h"
#include "cad/dictionary.h"
#include "command_test_support/command_drawing.h"
#include "duvra_fixtures.h"
#include "model/settings.h"
#include "tables/depth_report.h"
#include "tables/grid_editor.h"
#include "tables/table_report.h"
#include "tables/text_report.h"

namespace duvra::tables {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no CRLF>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A folder of the test's own (numbered: a test may make several).
struct TestFolder {
  static inline int made = 0;
  fs::path path =
      fs::temp_directory_path() / ("duvra-reports-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                   "-" + std::to_string(++made));
  TestFolder() { fs::create_directories(path); }
  ~TestFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A network of `count` lines in one branch (line i flows into line i + 1), on a drawing saved
// as net.dwg in the test folder, with the lists of the golden report: T1 manhole from and
// length, T2 manhole to and ground level up, the other tables empty.
struct ReportNetwork : acad::testing::CommandDrawing {
  TestFolder folder;
  model::ProgramFolders folders{folder.path / "program", folder.path / "user"};

  explicit ReportNetwork(int count) {
    AttachSession({0, 0, 0});
    Doc().SetFullName((folder.path / "net.dwg").string());
    network.ResizeSewerLines(count + 1);
    network.lineCount = count;
    engine.ResetLineTables(count);
    for (int i = 1; i <= count; ++i) {
      model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
      char name[24];
      std::snprintf(name, sizeof name, "MANHOLE-%04d", i);
      line.fromManhole = name;
      std::snprintf(name, sizeof name, "MANHOLE-%04d", i + 1);
      line.toManhole = name;
      line.lateralName = "01";
      line.length = 10.0f * static_cast<float>(i) + 0.5f;
      line.groundUp = 120.0f - 0.25f * static_cast<float>(i);
      engine.links[static_cast<std::size_t>(i)].downLine = i < count ? i + 1 : 0;
      engine.links[static_cast<std::size_t>(i)].mainUpLine = i - 1;
    }
    criteria.projectName = "TOWN SEWER";
    criteria.lpcd2 = 150;
    criteria.connect2 = 80;
    criteria.minCover = 1.2;
    Doc()
        .Dictionaries()
        .Add("Lastdate")
        .AddXRecord("projecttag")
        .SetXRecordData({2}, {cad::Value(std::string("12/12/2026 21:00"))});
    settings.columnLists = {};
    settings.columnLists[0].t1 = 1;
    settings.columnLists[0].t2 = 10;
    settings.columnLists[1].t1 = 1;
    settings.columnLists[2].t1 = 40;
    settings.columnLists[1].t2 = 2;
    settings.columnLists[2].t2 = 37;
  }
  std::string Report() { return ReadBytes(folder.path / "net.prn"); }
};

TEST(TableReport, PagingDividersAndRulesMatchTheGoldenFile) {
  ReportNetwork net(23);
  EXPECT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  const std::string report = net.Report();
  EXPECT_EQ(report, ReadBytes(DUVRA_FIXTURES "/tables/paging.prn"));
  EXPECT_TRUE(net.Logged("Set outdata to file net.prn"));
  EXPECT_TRUE(net.Logged("Out to file..."));
  EXPECT_EQ(net.ui.progressValue(), 0);
  for (const auto& entry : fs::directory_iterator(net.folder.path)) {
    EXPECT_EQ(entry.path().filename(), "net.prn");  // no temporary file left behind
  }

  // The structure the golden file holds: T1 on pages 1-3, T2 under page 3 again, then 4 and 5;
  // dividers after rows 5 and 15 (and 25 never comes), none after 10, 20 or the last row.
  const std::vector<std::string> lines = Lines(report);
  std::vector<std::string> pages;
  std::vector<std::size_t> dividersAfter;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind("Output File: net.prn", 0) == 0) pages.push_back(lines[k].substr(28));
    // A divider stands between two rows; a closing rule before a form feed or a header.
    auto isRow = [](const std::string& line) {
      return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
    };
    if (k > 0 && k + 1 < lines.size() && lines[k].find_first_not_of('-') == std::string::npos &&
        isRow(lines[k - 1]) && isRow(lines[k + 1])) {
      dividersAfter.push_back(std::stoul(lines[k - 1].substr(0, 6)));
    }
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"     Page  1 ", "     Page  2 ", "     Page  3 ",
                                             "     Page  3 ", "     Page  4 ", "     Page  5 "}));
  EXPECT_EQ(dividersAfter, (std::vector<std::size_t>{5, 15, 5, 15}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\f"), 4);
  EXPECT_EQ(lines.back(), std::string(28, '-'));  // T2's closing rule: 6 + 13 + 9
  // A 12-character name widens its 9-character column to 13 in its table: whole, then a blank.
  EXPECT_EQ(lines[8], "1     MANHOLE-0001 10.50  ");
}

TEST(TableReport, PagesDividersAndEmptyNetworks) {
  struct Case {
    int lines;
    std::int16_t linesPerPage;
    std::int16_t divider;
    int formFeeds;  // in T1 and T2 together
    int dividers;
    int closingRules;  // rules below rows, not the headers' own
  };
  const Case cases[] = {
      {0, 10, 1, 0, 0, 0},   // a header per table, no closing rule
      {20, 10, 1, 4, 4, 6},  // the last row ends a page: rule, form feed, header, rule
      {23, 10, 0, 4, 0, 6},  // no divider
      {23, 10, 2, 4, 0, 6},  // only 1 turns it on
      {23, 5, 1, 0, 8, 2},   // below 10 is taken as 50
      {60, 0, 0, 2, 0, 4},   // 0 (a missing settings file's) as well
  };
  for (const Case& c : cases) {
    ReportNetwork net(c.lines);
    net.settings.columnLists[0].t1 = c.divider;
    net.settings.columnLists[0].t2 = c.linesPerPage;
    ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
    const std::vector<std::string> lines = Lines(net.Report());
    int formFeeds = 0, rules = 0, headerRules = 0;
    for (const std::string& line : lines) {
      formFeeds += line == "\f";
      if (!line.empty() && line.find_first_not_of('-') == std::string::npos) ++rules;
      headerRules += line.rfind("Output File", 0) == 0;
    }
    const int dividers = rules - headerRules - (c.closingRules);
    EXPECT_EQ(formFeeds, c.formFeeds) << c.lines << " " << c.linesPerPage;
    EXPECT_EQ(dividers, c.dividers) << c.lines << " " << c.linesPerPage;
    if (c.linesPerPage < 10) {
      EXPECT_EQ(net.settings.columnLists[0].t2, 50);
    }
    if (c.lines == 0) {
      EXPECT_EQ(lines.size(), 1u + 2 * 7);
    }
  }
}

TEST(TableReport, ColumnListsAreClosedUpOverSlotsNoTableTakes) {
  model::SettingsTables settings;
  auto& l = settings.columnLists;
  l[1].t1 = 1;
  l[2].t1 = 60;  // a diameter column: never a report column
  l[3].t1 = -37;
  l[4].t1 = 120;
  l[5].t1 = 119;
  l[1].t4 = 58.5f;
  l[2].t4 = 106.0f;
  l[3].t4 = 106.5f;
  l[4].t4 = 59.0f;
  l[5].t4 = -40.0f;
  l[1].t5 = 106;
  EXPECT_EQ(TableReportColumns(settings, 1), (std::vector<int>{1, -37, 119}));
  EXPECT_EQ(TableReportColumns(settings, 4), (std::vector<int>{58, 106, -40}));
  EXPECT_TRUE(TableReportColumns(settings, 5).empty());
  EXPECT_TRUE(TableReportColumns(settings, 2).empty());

  const std::pair<int, int> widths[] = {{1, 9},   {3, 7},   {-40, 7}, {58, 7}, {59, 7},
                                        {107, 7}, {108, 7}, {109, 9}, {37, 9}, {41, 9}};
  for (const auto& [code, width] : widths) EXPECT_EQ(TableReportColumnWidth(code), width) << code;
}

TEST(TableReport, TablesWithoutColumnsAreLeftOutAndNegativeCodesPrintTheirColumn) {
  ReportNetwork net(3);
  net.settings.columnLists[2].t1 = 0;
  net.settings.columnLists[3].t1 = -40;
  net.settings.columnLists[1].t2 = 0;
  net.settings.columnLists[2].t2 = 75;  // no report column: T2 is left out
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  const std::vector<std::string> lines = Lines(net.Report());
  ASSERT_EQ(lines.size(), 1u + 7 + 3 + 1);
  EXPECT_EQ(lines[4], std::string(6 + 13 + 7, '='));
  EXPECT_EQ(lines[8], "1     MANHOLE-0001 10.50  ");
}

TEST(TableReport, RowsRunBranchByBranchInTheOrderOfTheHeadsNames) {
  // Branch "B" of lines 1-2 joins branch "A" (3-4-5) at line 4; branch "A" again (6), an equal
  // name with a higher index; line 7 is linked into a loop with 8 and nothing heads them.
  acad::testing::CommandDrawing d;
  d.network.ResizeSewerLines(9);
  d.network.lineCount = 8;
  d.engine.ResetLineTables(8);
  const char* names[] = {"", "B", "B", "A", "A", "A", "A", "C", "C"};
  const int down[] = {0, 2, 4, 4, 5, 0, 0, 8, 7};
  const int mainUp[] = {0, 0, 1, 0, 3, 4, 0, 8, 7};
  for (int i = 1; i <= 8; ++i) {
    d.network.sewerLines[static_cast<std::size_t>(i)].lateralName = names[i];
    d.engine.links[static_cast<std::size_t>(i)].downLine = down[i];
    d.engine.links[static_cast<std::size_t>(i)].mainUpLine = mainUp[i];
  }
  EXPECT_EQ(TableReportLineOrder(d.network, d.engine),
            (std::vector<std::int32_t>{3, 4, 5, 6, 1, 2, 7, 8}));
}

TEST(TableReport, FileNamesDateLineAndUnsavedDrawings) {
  const std::pair<const char*, const char*> names[] = {
      {"plan.dwg", "plan.prn"}, {"a.b.dwg", "a.prn"}, {"plan", "plan.prn"}};
  for (const auto& [drawing, report] : names) EXPECT_EQ(ReportFileName(drawing, "prn"), report);
  EXPECT_EQ(ReportFileName("plan.dxf", "out"), "plan.out");

  // A drawing without a "Lastdate" record: the file begins with the page header.
  ReportNetwork net(2);
  net.Doc().Dictionaries().Remove("Lastdate");
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  EXPECT_EQ(Lines(net.Report()).front(), "TOWN SEWER");
  // ... and one whose record holds no data.
  net.Doc().Dictionaries().Add("Lastdate").AddXRecord("projecttag");
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  EXPECT_EQ(Lines(net.Report()).front(), "TOWN SEWER");

  // A drawing never saved has no folder: the user says where the report goes.
  ReportNetwork unsaved(2);
  unsaved.Doc().SetFullName("");
  const fs::path chosen = unsaved.folder.path / "chosen.prn";
  unsaved.ui.expectSaveFile(chosen.string());
  ASSERT_EQ(WriteTableReport(unsaved.context, unsaved.folders), command::Outcome::Done);
  EXPECT_NE(ReadBytes(chosen).find("Output File: chosen.prn"), std::string::npos);
  unsaved.ui.expectSaveFile(std::nullopt);
  EXPECT_EQ(WriteTableReport(unsaved.context, unsaved.folders), command::Outcome::Cancelled);
  for (const auto& entry : fs::directory_iterator(unsaved.folder.path)) {
    EXPECT_EQ(entry.path().filename(), "chosen.prn");
  }
}

// A settings file whose lists hold one column, ground level up in T1, at 12 lines a page.
model::SettingsImage GroundLevelOnlySettings() {
  model::SettingsImage image = model::DefaultSettingsImage();
  model::ColumnList head;
  head.t2 = 12;
  image.WriteColumnList(0, head);
  for (int row = 1; row <= 20; ++row) image.WriteColumnList(row, {});
  model::ColumnList first;
  first.t1 = 37;
  image.WriteColumnList(1, first);
  return image;
}

TEST(TableReport, ListsComeFromTheSettingsFileWhenItHoldsThem) {
  ReportNetwork net(2);
  // The file's lists replace those in memory: T1 only ground level up, 12 lines per page.
  model::SettingsImage image = GroundLevelOnlySettings();
  fs::create_directories(net.folders.userFolder);
  ASSERT_EQ(model::WriteSettingsFile(net.folders.userFolder / "duvra.cfg", image), "");
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  EXPECT_EQ(net.settings.columnLists[0].t2, 12);
  EXPECT_EQ(net.settings.columnLists[1].t2, 0);
  const std::vector<std::string> lines = Lines(net.Report());
  ASSERT_EQ(lines.size(), 1u + 7 + 2 + 1);
  EXPECT_EQ(lines[8], "1     119.75   ");

  // A file that cannot be used stops the report with its reason; nothing is written.
  const fs::path damaged = net.folders.userFolder / "duvra.cfg";
  std::ofstream(damaged, std::ios::trunc) << "not a settings file";
  fs::remove(net.folder.path / "net.prn");
  net.ui.expectMessage(
      "The file " + damaged.string() + " is not a DUVRA settings file or is damaged.",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Stopped);
  EXPECT_FALSE(fs::exists(net.folder.path / "net.prn"));
}

// The report's rows read back word by word.
std::vector<std::vector<std::string>> ReportRows(const std::string& report) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(report)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream words(line);
    std::vector<std::string>& row = rows.emplace_back();
    for (std::string word; words >> word;) row.push_back(word);
  }
  return rows;
}

// A value that does not fit its column loses decimals; one whose whole part does not fit widens
// the column for that table; a blank always stands between two values.
TEST(TableReport, ValuesStayApartAndWhole) {
  ReportNetwork net(3);
  net.settings.columnLists = {};
  net.settings.columnLists[1].t1 = 3;   // area, 7 characters
  net.settings.columnLists[2].t1 = 5;   // population, 7 characters
  net.settings.columnLists[3].t1 = 40;  // length, 7 characters
  auto line = [&net](int k) -> model::SewerLine& { return net.network.sewerLines[k]; };
  line(1).area1 = 107.573f;
  line(1).pop1 = 13048.0f;
  line(2).area1 = 1234.5678f;
  line(2).pop1 = 2.0f;
  line(3).area1 = 0.5f;
  line(3).pop1 = 123456.0f;
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  using Row = std::vector<std::string>;
  EXPECT_EQ(ReportRows(net.Report()), (std::vector<Row>{{"1", "107.57", "13048", "10.50"},
                                                        {"2", "1234.6", "2", "20.50"},
                                                        {"3", "0.500", "123456", "30.50"}}));

  line(2).area1 = 12345678.0f;
  line(3).pop1 = 12345678.0f;
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  EXPECT_EQ(ReportRows(net.Report()), (std::vector<Row>{{"1", "107.573", "13048", "10.50"},
                                                        {"2", "12345678", "2", "20.50"},
                                                        {"3", "0.500", "12345678", "30.50"}}));
  const std::vector<std::string> lines = Lines(net.Report());
  EXPECT_EQ(lines[8], "1     107.573  13048    10.50  ") << "both columns widened to 9";
}

// Names beyond ASCII are counted in characters and written in Windows-1252; a name longer than
// its column widens it for the table; a cell of the Output file holding a comma or a quote is
// quoted.
TEST(TableReport, NamesBeyondAsciiCommasAndQuotes) {
  ReportNetwork net(3);
  net.settings.columnLists = {};
  net.settings.columnLists[1].t1 = 1;   // manhole from, 9 characters
  net.settings.columnLists[2].t1 = 40;  // length, 7 characters
  auto line = [&net](int k) -> model::SewerLine& { return net.network.sewerLines[k]; };
  line(1).fromManhole = "MH-\u00C91";
  line(2).fromManhole = "\u00C6\u00D8\u00C5-\u00C6\u00D8\u00C5-12";
  line(3).fromManhole = "A,B \"C\"";
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  std::vector<std::string> rows;
  for (const std::string& text : Lines(net.Report())) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) rows.push_back(text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1     MH-\xC9"
                                            "1      10.50  ",
                                            "2     \xC6\xD8\xC5-\xC6\xD8\xC5-12 20.50  ",
                                            "3     A,B \"C\"    30.50  "}));

  GridEditor editor(net.context);
  editor.LoadOutputTable();
  const std::vector<std::string> csv = Lines(ReadBytes(net.folder.path / "net.csv"));
  ASSERT_EQ(csv.size(), 5u);
  const std::vector<std::string> starts = {
      "MH-\xC9"
      "1,MANHOLE-0002,",
      "\xC6\xD8\xC5-\xC6\xD8\xC5-12,MANHOLE-0003,", "\"A,B \"\"C\"\"\",MANHOLE-0004,"};
  for (std::size_t k = 0; k < starts.size(); ++k) {
    EXPECT_EQ(csv[k + 2].substr(0, starts[k].size()), starts[k]) << k;
  }
}

// The report reads the column lists from the session's settings file, wherever it lies; lists
// without a column write nothing and say so.
TEST(TableReport, ListsComeFromTheSessionsSettingsFile) {
  ReportNetwork net(2);
  net.settings.columnLists = {};
  model::SettingsImage image = GroundLevelOnlySettings();
  const fs::path own = net.folder.path / "project" / "town.cfg";
  fs::create_directories(own.parent_path());
  ASSERT_EQ(model::WriteSettingsFile(own, image), "");
  net.panel.settingsPath = own.string();
  ASSERT_EQ(WriteTableReport(net.context, net.folders), command::Outcome::Done);
  EXPECT_EQ(ReportRows(net.Report()),
            (std::vector<std::vector<std::string>>{{"1", "119.75"}, {"2", "119.50"}}));

  image.WriteColumnList(1, {});
  ASSERT_EQ(model::WriteSettingsFile(own, image), "");
  fs::remove(net.folder.path / "net.prn");
  net.ui.expectMessage(
      "The report tables have no columns. Choose them with the \"..\" button beside \"Out To "
      "file\"; no report was written.",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Stopped);
  EXPECT_FALSE(fs::exists(net.folder.path / "net.prn"));
}

TEST(TableReport, AWriteFailureIsReportedAndLeavesNoFile) {
  ReportNetwork net(2);
  const fs::path target = net.folder.path / "net.prn";
  fs::create_directories(target);  // a folder where the file would go
  net.ui.expectMessage("The report could not be written: " + target.string() +
                           ": cannot be written: it is a folder.",
                       ui::MessageAnswer::Ok);
  EXPECT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Stopped);
  EXPECT_FALSE(net.Logged("Out to file..."));
  for (const auto& entry : fs::directory_iterator(net.folder.path)) {
    EXPECT_EQ(entry.path().filename(), "net.prn");  // no temporary file left behind
  }
}

// Esc ends the report as every command, at the first poll or at the last of a whole run (the last
// table's rows): the report written before stays as it was and nothing else is left.
TEST(TableReport, EscLeavesTheReportAsItWas) {
  ReportNetwork net(2);
  ASSERT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Done);
  const fs::path target = net.folder.path / "net.prn";
  const std::string before = ReadBytes(target);
  const int start = net.ui.pollCount();
  ASSERT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Done);
  const int polls = net.ui.pollCount() - start;
  ASSERT_GE(polls, 2);
  for (const int poll : {1, polls}) {
    SCOPED_TRACE("Esc at poll " + std::to_string(poll));
    net.ui.acquireKeyboard();
    net.ui.pressEscapeAtPoll(net.ui.pollCount() + poll);
    EXPECT_EQ(WriteTableReport(net.context, net.folders).GetKind(), command::Outcome::Cancelled);
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(net.ui.status(), "Ready");
    EXPECT_EQ(net.ui.progressValue(), 0);
    for (const auto& entry : fs::directory_iterator(net.folder.path))
      EXPECT_NE(entry.path().extension(), ".tmp~") << entry.path();
  }
}

// --- Depth report ------------------------------------------------------------------------------

// The worked example: 200 mm with base depth 1.5 m and 250 mm; a new line of 50 m from 2.0 to
// 3.0 m deep, an existing line of 40 m, a pressure line of 30 m on 250 mm.
struct DepthNetwork : acad::testing::CommandDrawing {
  TestFolder folder;
  DepthNetwork() {
    AttachSession({0, 0, 0});
    Doc().SetFullName((folder.path / "plan.dwg").string());
    network.diameterCount = 2;
    network.diameterTable[1].diameter = 200;
    network.diameterTable[1].baseDepth = 1.5f;
    network.diameterTable[2].diameter = 250;
    network.diameterTable[2].baseDepth = 1.6f;
    network.ResizeSewerLines(4);
    network.lineCount = 3;
    Set(1, 200, 50, "", 2.0f, 3.0f);
    Set(2, 200, 40, "E", 1.0f, 1.0f);
    Set(3, 250, 30, "F", 1.0f, 1.0f);
  }
  void Set(int i, float diameter, float length, const char* flags, float depthUp, float depthDown) {
    model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    line.diameter = diameter;
    line.length = length;
    line.status = flags;
    line.groundUp = 100.0f;
    line.invertUp = 100.0f - depthUp;
    line.groundDown = 99.0f;
    line.invertDown = 99.0f - depthDown;
  }
  float Sum(int row, int k) const {
    return network.diameterTable[static_cast<std::size_t>(row)]
        .depthTotals[static_cast<std::size_t>(k)];
  }
  std::string Report() { return ReadBytes(folder.path / "plan.out"); }
};

TEST(DepthReport, WorkedExampleByteForByte) {
  DepthNetwork net;
  EXPECT_EQ(WriteDepthReport(net.context), command::Outcome::Done);
  EXPECT_EQ(net.Report(), ReadBytes(DUVRA_FIXTURES "/tables/depth_example.out"));
  EXPECT_EQ(net.Sum(1, 1), 25.0f);
  EXPECT_EQ(net.Sum(1, 2), 25.0f);
  EXPECT_EQ(net.Sum(1, 9), 56.25f);
  EXPECT_EQ(net.Sum(1, 10), 68.75f);
  EXPECT_EQ(net.Sum(1, 16), 90.0f);
  EXPECT_EQ(net.Sum(1, 17), 40.0f);
  EXPECT_EQ(net.Sum(2, 16), 0.0f);  // the pressure line counts nowhere
  EXPECT_EQ(net.ui.logLines(),
            (std::vector<std::string>{
                "Length of Pipe in Depth :", "Dia = 200           Base Depth(m)= 1.5",
                "L=25 Depth=2.25", "L=25 Depth=2.75", "Total Len200= 90 m"}));
}

TEST(DepthReport, RowsFlagsAndBands) {
  struct Case {
    const char* name;
    float diameter, length;
    const char* flags;
    float depthUp, depthDown;
    int rowsWritten;
    int row;  // the row that receives the line (0: none)
    float exist, total;
    int band;         // a band that holds the whole length (0: none)
    float meanDepth;  // of that band
  };
  const Case cases[] = {
      {"existing pressure", 250, 30, "ef", 1, 1, 1, 2, 30, 0, 0, 0},
      {"existing", 250, 30, "e", 1, 1, 2, 2, 30, 30, 0, 0},
      {"deeper than dp + 6", 250, 20, "", 8.0f, 9.0f, 2, 2, 0, 20, 8, 8.5f},
      {"shallower than dp", 250, 20, "", 0.5f, 1.0f, 2, 2, 0, 20, 1, 0.75f},
      {"larger than the table", 300, 20, "", 2, 2, 1, 0, 0, 0, 0, 0},
      {"zero length", 250, 0, "", 2, 3, 2, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DepthNetwork net;
    net.network.lineCount = 1;
    net.Set(1, c.diameter, c.length, c.flags, c.depthUp, c.depthDown);
    ASSERT_EQ(WriteDepthReport(net.context), command::Outcome::Done) << c.name;
    const std::vector<std::string> lines = Lines(net.Report());
    EXPECT_EQ(lines.size(), 5u + 2 * c.rowsWritten + 1) << c.name;
    if (c.row > 0) {
      EXPECT_FLOAT_EQ(net.Sum(c.row, 17), c.exist) << c.name;
      EXPECT_FLOAT_EQ(net.Sum(c.row, 16), c.total) << c.name;
    }
    if (c.band > 0) {
      EXPECT_FLOAT_EQ(net.Sum(c.row, c.band - 1), c.length) << c.name;
      EXPECT_FLOAT_EQ(net.Sum(c.row, 7 + c.band) / c.length, c.meanDepth) << c.name;
    }
    if (c.length == 0) {
      EXPECT_TRUE(net.Logged("Line 1 has no length: it is left out of the depth bands.")) << c.name;
    }
  }
}

TEST(DepthReport, MeanDepthsStayWithinTheirParts) {
  // One long line crossing every band: each band's mean lies between its bounds.
  DepthNetwork net;
  net.network.lineCount = 1;
  net.Set(1, 200, 90, "", 0.5f, 9.5f);
  ASSERT_EQ(WriteDepthReport(net.context), command::Outcome::Done);
  const float dp = 1.5f;
  float total = 0;
  for (int b = 1; b <= 8; ++b) {
    const float length = net.Sum(1, b - 1);
    total += length;
    ASSERT_GT(length, 0.0f) << b;
    const float mean = net.Sum(1, 7 + b) / length;
    const float top = b == 1 ? 0.5f : dp + static_cast<float>(b - 2);
    const float bottom = b == 8 ? 9.5f : dp + static_cast<float>(b - 1);
    EXPECT_GE(mean, top) << b;
    EXPECT_LE(mean, bottom) << b;
  }
  EXPECT_NEAR(total, 90.0f, 1e-3);
}

TEST(DepthReport, ExcelDataNoLinesAndFileNames) {
  {
    DepthNetwork net;
    net.panel.excelMode = -1;
    EXPECT_EQ(WriteDepthReport(net.context), command::Outcome::Done);
    EXPECT_FALSE(fs::exists(net.folder.path / "plan.out"));
    EXPECT_TRUE(net.ui.logLines().empty());
  }
  {
    DepthNetwork net;
    net.network.lineCount = 0;
    ASSERT_EQ(WriteDepthReport(net.context), command::Outcome::Done);
    const std::vector<std::string> lines = Lines(net.Report());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5].substr(0, 19), " 200" + std::string(11, ' ') + "1.5 ");
    EXPECT_EQ(lines[6],
              "    DEP                      0             0             0             0 "
              "            0             0             0             0 ");
    EXPECT_TRUE(net.Logged("Total Len200= 0 m"));
  }
  {
    DepthNetwork net;
    net.Doc().SetFullName((net.folder.path / "a.b.dwg").string());
    ASSERT_EQ(WriteDepthReport(net.context), command::Outcome::Done);
    EXPECT_TRUE(fs::exists(net.folder.path / "a.out"));
  }
}

// --- On a network solved by the engine ---------------------------------------------------------

TEST(Reports, OnASolvedNetworkEveryLineIsOneRowWithTheValuesOfItsRecord) {
  annotate::testing::SolvedPlan plan;
  TestFolder folder;
  plan.Doc().SetFullName((folder.path / "town.dwg").string());
  model::ProgramFolders folders{folder.path / "program", folder.path / "user"};
  model::ApplyDefaultSettings(plan.settings);
  ASSERT_EQ(WriteTableReport(plan.context, folders), command::Outcome::Done);
  const std::vector<std::string> lines = Lines(ReadBytes(folder.path / "town.prn"));
  // T1 (the first table): manhole from and to, ground up and down, then the rest.
  std::vector<std::string> rows;
  bool inT1 = false;
  int headers = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind("No.   ", 0) == 0) inT1 = ++headers == 1;
    if (inT1 && !lines[k].empty() && std::isdigit(static_cast<unsigned char>(lines[k][0]))) {
      rows.push_back(lines[k]);
    }
  }
  ASSERT_EQ(static_cast<int>(rows.size()), plan.LineCount());
  std::vector<std::string> names;
  for (int i = 1; i <= plan.LineCount(); ++i) {
    std::string from = plan.Record(i).fromManhole.Text();
    from.resize(9, ' ');
    names.push_back(from);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].substr(0, 6), std::to_string(r + 1) + std::string(5 - (r + 1 >= 10), ' '));
    const std::string from = rows[r].substr(6, 9);
    const auto found = std::find(names.begin(), names.end(), from);
    ASSERT_NE(found, names.end()) << from;
    const int line = static_cast<int>(found - names.begin()) + 1;
    names[static_cast<std::size_t>(line - 1)] = "taken";
    // Ground levels as the records hold them, two decimals.
    char up[16];
    std::snprintf(up, sizeof up, "%.2f", static_cast<double>(plan.Record(line).groundUp));
    EXPECT_EQ(rows[r].substr(24, 9).substr(0, std::string(up).size()), up) << line;
  }

  // The Output table writes the depth report beside the drawing too.
  GridEditor editor(plan.context);
  editor.LoadOutputTable();
  const std::vector<std::string> depth = Lines(ReadBytes(folder.path / "town.out"));
  ASSERT_GE(depth.size(), 8u);
  EXPECT_EQ(depth.back(), "\f");
  float length = 0;
  for (int i = 1; i <= plan.LineCount(); ++i) length += plan.Record(i).length;
  float total = 0;
  for (int r = 1; r <= plan.network.diameterCount; ++r) {
    total += plan.network.diameterTable[static_cast<std::size_t>(r)].depthTotals[16];
  }
  EXPECT_NEAR(total, length, 1e-3);
}

}  // namespace
}  // namespace duvra::tables
