#include "engine/branch_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/branch_orders.h"
#include "engine/data_check.h"
#include "engine/line_links.h"
#include "engine/sheet_layout.h"
#include "engine/solve.h"
#include "network_fixture.h"
#include "network_generator.h"

namespace duvra::engine::testing {
namespace {

// A chain of lines, each flowing into the next, all carrying `lateral`.
void AddChain(NetworkFixture& f, int count, const std::string& lateral, float length = 50.0f) {
  const int first = f.network.lineCount + 1;
  for (int k = 0; k < count; ++k) f.AddNamedLine("", "", lateral, length);
  for (int i = first; i < first + count - 1; ++i) f.Connect(i, i + 1);
}

TEST(BuildBranchTableTest, OneRunIsOneBranchWithDistancesToItsEnd) {
  NetworkFixture f;
  f.AddNamedLine("", "", "01", 30.0f);
  f.AddNamedLine("", "", "01", 20.0f);
  f.AddNamedLine("", "", "01", 10.0f);
  f.Connect(1, 2);
  f.Connect(2, 3);
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(f.state.branchCount, 1);
  EXPECT_EQ(f.state.branches.size(), 4u);  // row 0, the branch, two empty rows
  EXPECT_EQ(f.Branch(1).firstLine, 1);
  EXPECT_EQ(f.Branch(1).lastLine, 3);
  EXPECT_FLOAT_EQ(f.Result(1).distToBranchEnd, 60.0f);
  EXPECT_FLOAT_EQ(f.Result(2).distToBranchEnd, 30.0f);
  EXPECT_FLOAT_EQ(f.Result(3).distToBranchEnd, 10.0f);
}

TEST(BuildBranchTableTest, LateralJoiningTheMainLineIsABranchOfItsOwn) {
  NetworkFixture f;
  AddChain(f, 3, "01");  // 1 -> 2 -> 3
  const int lateral = f.AddNamedLine("", "", "0102");
  f.Connect(lateral, 3, false);
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(f.state.branchCount, 2);
  EXPECT_EQ(f.Branch(1).lastLine, 3);
  EXPECT_EQ(f.Branch(2).firstLine, lateral);
  EXPECT_EQ(f.Branch(2).lastLine, lateral);
  EXPECT_EQ(f.Link(lateral).branchNo, 2);
}

TEST(BuildBranchTableTest, LineBelowAPressureLineStartsABranch) {
  NetworkFixture f;
  AddChain(f, 3, "01");
  f.Line(2).status = "F";
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(f.state.branchCount, 2);
  EXPECT_EQ(f.Branch(1).lastLine, 2);  // the pressure line ends its branch: no line is shared
  EXPECT_EQ(f.Branch(2).firstLine, 3);
  EXPECT_EQ(f.Branch(2).lastLine, 3);
}

TEST(BuildBranchTableTest, ClosedChainIsReportedAsALoop) {
  NetworkFixture f;
  AddChain(f, 3, "01");
  f.AddNamedLine("", "", "01");
  f.Link(4).downLine = 2;  // line 4 is a head whose walk runs into 2 -> 3 -> ... -> 2
  f.Link(3).downLine = 2;
  EXPECT_EQ(BuildBranchTable(f.ctx), Outcome::Stopped);
  ASSERT_FALSE(f.feedback.messages.empty());
  EXPECT_NE(f.feedback.messages[0].find(" is in a loop"), std::string::npos);
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
}

// How many times the sheet layout puts each line on a profile, by line (0 unused).
std::vector<int> TimesOnProfiles(EngineContext& ctx, bool layOut = true) {
  if (layOut) LayOutProfileSheets(ctx, 0);
  std::vector<int> times(static_cast<size_t>(ctx.network.lineCount) + 1, 0);
  for (size_t p = 1; p < ctx.state.links.size(); ++p) {
    const int line = ctx.state.links[p].profileLine;
    if (line >= 1 && line <= ctx.network.lineCount) ++times[static_cast<size_t>(line)];
  }
  return times;
}

// Every line in exactly one branch (the row its branch number names, between that row's first
// and last line) and on exactly one profile position. With `layOut` false, the sheets as they
// were laid out last.
void ExpectEveryLineInOneBranch(EngineContext& ctx, const std::string& what, bool layOut = true) {
  const int n = ctx.network.lineCount;
  std::map<int, int> rowOfLine;
  for (int b = 1; b <= ctx.state.branchCount; ++b) {
    const BranchRow& row = ctx.state.branches[static_cast<size_t>(b)];
    for (int x = row.lastLine, steps = 0; x != 0 && steps <= n; ++steps) {
      EXPECT_TRUE(rowOfLine.emplace(x, b).second) << what << ": line " << x << " in two rows";
      if (x == row.firstLine) break;
      x = ctx.state.links[static_cast<size_t>(x)].mainUpLine;
    }
  }
  const std::vector<int> times = TimesOnProfiles(ctx, layOut);
  int inNoBranch = 0, wrongBranchNo = 0, onNoProfile = 0, onSeveralProfiles = 0;
  for (int i = 1; i <= n; ++i) {
    if (rowOfLine.count(i) != 1) ++inNoBranch;
    if (ctx.state.links[static_cast<size_t>(i)].branchNo != rowOfLine[i]) ++wrongBranchNo;
    if (times[static_cast<size_t>(i)] == 0) ++onNoProfile;
    if (times[static_cast<size_t>(i)] > 1) ++onSeveralProfiles;
  }
  EXPECT_EQ(inNoBranch, 0) << what << ": lines in no branch";
  EXPECT_EQ(wrongBranchNo, 0) << what << ": lines whose branch number is not their row";
  EXPECT_EQ(onNoProfile, 0) << what << ": lines on no profile";
  EXPECT_EQ(onSeveralProfiles, 0) << what << ": lines on more than one profile position";
}

void ExpectEveryLineInOneBranch(NetworkFixture& f, const std::string& what) {
  ExpectEveryLineInOneBranch(f.ctx, what);
}

// A line whose lateral name differs from the line above it starts a branch of its own after the
// branches of the heads, and runs on along its own name; where lines of one name meet, the one
// that comes first takes the line below. Networks whose heads' walks reach every line keep their
// rows as they were.
TEST(BuildBranchTableTest, EveryLineIsInOneBranchWhateverItsName) {
  struct Row {
    int first, last;
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;       // line 1, 2, ...
    std::vector<std::vector<int>> joins;  // {line, line below, 1 when main line above it}
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {"two heads into a trunk of a third name",
       {"A", "B", "C"},
       {{1, 3, 1}, {2, 3, 0}},
       {{1, 1}, {2, 2}, {3, 3}}},
      {"the trunk goes on below under its own name",
       {"A", "B", "C", "C"},
       {{1, 3, 1}, {2, 3, 0}, {3, 4, 1}},
       {{1, 1}, {2, 2}, {3, 4}}},
      {"every line its own name",
       {"A", "B", "C", "D"},
       {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}},
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"a side line of the trunk's name takes the trunk: as before",
       {"A", "B", "B"},
       {{1, 3, 1}, {2, 3, 0}},
       {{1, 1}, {2, 3}}},
      {"the main line's name goes on: as before",
       {"A", "B", "A"},
       {{1, 3, 1}, {2, 3, 0}},
       {{1, 3}, {2, 2}}},
      // 1 (A) -> 2 (B) and 3 (C) -> 4 (B) both into 5 (B): 2 comes first and takes 5.
      {"two runs of one name meet below other names",
       {"A", "B", "C", "B", "B"},
       {{1, 2, 1}, {3, 4, 1}, {2, 5, 0}, {4, 5, 1}},
       {{1, 1}, {3, 3}, {2, 5}, {4, 4}}},
      // Heads of one name meeting in a line of that name: the first head's walk takes the line
      // below, and the second head's branch ends above it, whichever the linking made the main
      // line.
      {"two heads of the trunk's name, the first the main line",
       {"A", "A", "A"},
       {{1, 3, 1}, {2, 3, 0}},
       {{1, 3}, {2, 2}}},
      {"two heads of the trunk's name, the second the main line",
       {"A", "A", "A"},
       {{1, 3, 0}, {2, 3, 1}},
       {{1, 3}, {2, 2}}},
      // Three heads of one name, the third joining a line below the junction of the first two.
      {"three heads of one name at two junctions",
       {"A", "A", "A", "A", "A"},
       {{1, 3, 1}, {2, 3, 0}, {3, 4, 1}, {5, 4, 0}},
       {{1, 4}, {2, 2}, {5, 5}}},
      // A run that starts below another name meets a head's run of its own name: the head's walk
      // came first and keeps the line below.
      {"a run below another name meets a head's run of its name",
       {"X", "A", "A", "A"},
       {{1, 2, 1}, {2, 4, 0}, {3, 4, 1}},
       {{1, 1}, {3, 4}, {2, 2}}},
  };
  for (const Case& c : cases) {
    NetworkFixture f;
    for (const std::string& name : c.names) f.AddNamedLine("", "", name, 40.0f);
    for (const std::vector<int>& j : c.joins) f.Connect(j[0], j[1], j[2] == 1);
    ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done) << c.what;
    ASSERT_EQ(f.state.branchCount, static_cast<int>(c.rows.size())) << c.what;
    for (size_t b = 1; b <= c.rows.size(); ++b) {
      EXPECT_EQ(f.Branch(static_cast<int>(b)).firstLine, c.rows[b - 1].first) << c.what;
      EXPECT_EQ(f.Branch(static_cast<int>(b)).lastLine, c.rows[b - 1].last) << c.what;
    }
    ExpectEveryLineInOneBranch(f, c.what);
    EXPECT_TRUE(f.feedback.log.empty()) << c.what << ": " << f.feedback.log.front();
  }
  // Heads 1 and 2 of one name into line 3 of that name: the main line into 3 stays that of
  // the first walk, so that the sheets' walk up from 3 reaches line 1.
  {
    NetworkFixture g;
    for (float length : {30.0f, 20.0f, 10.0f}) g.AddNamedLine("", "", "A", length);
    g.Connect(2, 3);
    g.Connect(1, 3, false);
    ASSERT_EQ(BuildBranchTable(g.ctx), Outcome::Done);
    EXPECT_EQ(g.Link(3).mainUpLine, 1);
    EXPECT_EQ(g.Link(3).branchNo, 1);
    EXPECT_FLOAT_EQ(g.Result(1).distToBranchEnd, 40.0f);
    EXPECT_FLOAT_EQ(g.Result(2).distToBranchEnd, 20.0f);
  }
  // The three-line case: the trunk's own branch is measured from its own length.
  NetworkFixture f;
  f.AddNamedLine("", "", "A", 30.0f);
  f.AddNamedLine("", "", "B", 20.0f);
  f.AddNamedLine("", "", "C", 10.0f);
  f.Connect(1, 3);
  f.Connect(2, 3, false);
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(3).branchNo, 3);
  EXPECT_EQ(f.Link(3).mainUpLine, 1);  // the linking's main line stays
  EXPECT_FLOAT_EQ(f.Result(3).distToBranchEnd, 10.0f);
  EXPECT_FLOAT_EQ(f.Result(1).distToBranchEnd, 30.0f);
}

// The lateral order keeps each row's lines, also those of rows that start below another name,
// and the depth order as well.
TEST(OrderBranchesTest, OrdersKeepEveryLineInOneBranch) {
  for (const bool byDepth : {false, true}) {
    NetworkFixture f;
    // Heads "Z1" and "Z2" into "M", which runs on as "M" and meets "A" above the outfall "B".
    for (const char* name : {"Z1", "Z2", "M", "M", "A", "B"}) f.AddNamedLine("", "", name, 40.0f);
    f.Connect(1, 3);
    f.Connect(2, 3, false);
    f.Connect(3, 4);
    f.Connect(4, 6);
    f.Connect(5, 6, false);
    for (int i = 1; i <= 6; ++i) f.Line(i).invertDown = 100.0f - static_cast<float>(i);
    ASSERT_EQ(byDepth ? OrderBranchesByDepth(f.ctx) : OrderBranchesByLateral(f.ctx), Outcome::Done);
    EXPECT_EQ(f.state.branchCount, 5);
    ExpectEveryLineInOneBranch(f, byDepth ? "depth" : "lateral");
  }
}

// Lines that flow round in a circle under one name are reached by no walk: the log names them.
TEST(BuildBranchTableTest, LinesLeftInNoBranchAreNamedInTheLog) {
  NetworkFixture f;
  f.AddNamedLine("", "", "01");  // a head of its own
  for (int k = 0; k < 3; ++k) f.AddNamedLine("", "", "02");
  f.Connect(2, 3);
  f.Connect(3, 4);
  f.Connect(4, 2);
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  EXPECT_EQ(f.state.branchCount, 1);
  ASSERT_EQ(f.feedback.log.size(), 1u);
  EXPECT_EQ(f.feedback.log[0].rfind("Lines in no branch (on no profile sheet): 2, 3, 4. ", 0), 0u)
      << f.feedback.log[0];
}

TEST(OrderBranchesTest, DepthOrderMakesTheLowestInflowTheMainLine) {
  NetworkFixture f;
  // Three lines into the start manhole of line 4; their end inverts 102.3, 101.9, 102.0.
  for (const char* name : {"01", "0101", "0102"}) f.AddNamedLine("", "", name);
  const int down = f.AddNamedLine("", "", "09");
  for (int i = 1; i <= 3; ++i) f.Connect(i, down, i == 1);
  f.Link(1).sideLine1 = 2;
  f.Link(1).sideLine2 = 3;
  f.Link(2).sideLine1 = 1;
  f.Link(2).sideLine2 = 3;
  f.Link(3).sideLine1 = 1;
  f.Link(3).sideLine2 = 2;
  f.Line(1).invertDown = 102.3f;
  f.Line(2).invertDown = 101.9f;
  f.Line(3).invertDown = 102.0f;
  f.Line(down).invertDown = 101.0f;
  ASSERT_EQ(OrderBranchesByDepth(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(down).mainUpLine, 2);
  // Line 4, named apart from every line into it, is a branch of its own, the deepest.
  ASSERT_EQ(f.state.branchCount, 4);
  EXPECT_EQ(f.Branch(1).firstLine, down);
  EXPECT_EQ(f.Branch(2).lastLine, 2);
  EXPECT_EQ(f.Branch(3).lastLine, 3);
  EXPECT_EQ(f.Branch(4).lastLine, 1);
  EXPECT_EQ(f.Link(2).branchNo, 2);
  EXPECT_FALSE(f.state.sheetSpans.empty());  // the sheets were laid out again
}

TEST(OrderBranchesTest, DepthOrderPutsTheDeepestEndFirstAndKeepsTiesInRowOrder) {
  NetworkFixture f;
  for (float invert : {95.0f, 90.0f, 95.0f}) {
    const int i = f.AddNamedLine("", "", "01");
    f.Line(i).invertDown = invert;
  }
  ASSERT_EQ(OrderBranchesByDepth(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Branch(1).firstLine, 2);
  EXPECT_EQ(f.Branch(2).firstLine, 1);
  EXPECT_EQ(f.Branch(3).firstLine, 3);
}

TEST(OrderBranchesTest, LateralOrderSortsByRisingName) {
  NetworkFixture f;
  f.AddNamedLine("", "", "03");
  f.AddNamedLine("", "", " 01");
  f.AddNamedLine("", "", "02");
  ASSERT_EQ(OrderBranchesByLateral(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Branch(1).firstLine, 2);
  EXPECT_EQ(f.Branch(2).firstLine, 3);
  EXPECT_EQ(f.Branch(3).firstLine, 1);
  EXPECT_EQ(f.Link(2).branchNo, 1);
}

// A walk goes on only to a line whose name is the same in every stored character: one that
// differs in the last of its 40, or in a NUL where the other has a blank, starts a branch.
TEST(BuildBranchTableTest, WalkComparesEveryStoredCharacterOfTheName) {
  const std::string stem(39, 'A');
  struct Case {
    const char* what;
    std::string below;  // the name of the line below, which `stem + "X"` flows into
    int branches;
  };
  for (const Case& c :
       {Case{"same name", stem + "X", 1}, Case{"differs in the last character", stem + "Y", 2},
        Case{"shorter", stem, 2}}) {
    NetworkFixture f;
    f.AddNamedLine("", "", stem + "X");
    f.AddNamedLine("", "", c.below);
    f.Connect(1, 2, false);  // the walk makes line 1 the main line above 2 when it goes on
    ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done) << c.what;
    EXPECT_EQ(f.state.branchCount, c.branches) << c.what;
    EXPECT_EQ(f.Branch(1).lastLine, c.branches == 1 ? 2 : 1) << c.what;
  }
  NetworkFixture f;
  f.AddNamedLine("", "", "");  // blanks
  f.AddNamedLine("", "", "");
  f.Line(2).lateralName.Clear();  // NULs: trimmed alike, stored otherwise
  f.Connect(1, 2, false);
  ASSERT_EQ(OrderBranchesByLateral(f.ctx), Outcome::Done);
  EXPECT_EQ(f.state.branchCount, 2);
  EXPECT_EQ(f.Branch(1).lastLine, 1);
}

// The lateral order compares the first lines' names trimmed, by their UTF-8 bytes (accented
// letters after every ASCII one, a name before the longer names it begins), and keeps the row
// order among names that trim alike; the walks after it number the lines by the new rows.
TEST(OrderBranchesTest, LateralOrderByTrimmedUtf8NamesWithTiesInRowOrder) {
  NetworkFixture f;
  const std::vector<std::string> heads = {
      " \xC3\x89"
      "clair",
      "Zeta",
      "\xC3\x84rger  ",
      "alpha",
      "",
      "CLEARED",
      "Zeta",
      "Zet",
      "M1",
      "M10",
      "M2",
      "m1",
      "M1 ",
      "\xC3\x84r",
      "Z"};
  for (const std::string& name : heads) {
    const int head = f.AddNamedLine("", "", name);
    if (name == "CLEARED") f.Line(head).lateralName.Clear();
  }
  // The first head flows into a line of its own name: a branch of two lines.
  const int below = f.AddNamedLine("", "",
                                   " \xC3\x89"
                                   "clair");
  f.Connect(1, below);
  ASSERT_EQ(OrderBranchesByLateral(f.ctx), Outcome::Done);
  // Names: "" "" M1 M1 M10 M2 Z Zet Zeta Zeta alpha m1, then \u00C4r \u00C4rger \u00C9clair
  const std::vector<int> expected = {5, 6, 9, 13, 10, 11, 15, 8, 2, 7, 4, 12, 14, 3, 1};
  ASSERT_EQ(f.state.branchCount, static_cast<int>(expected.size()));
  for (size_t row = 1; row <= expected.size(); ++row) {
    EXPECT_EQ(f.Branch(static_cast<int>(row)).firstLine, expected[row - 1]) << "row " << row;
  }
  EXPECT_EQ(f.Branch(15).lastLine, below);
  EXPECT_EQ(f.Link(1).branchNo, 15);
  EXPECT_EQ(f.Link(below).branchNo, 15);
  EXPECT_EQ(f.Link(below).mainUpLine, 1);
}

// A drawn town whose lateral names were typed by hand from two names at random, as in an
// imported workbook: lines of one name meet at junctions all over it. Linked by manhole names and
// by end points, every line is in one branch and on one profile position after the build and
// after every order that rebuilds the branches, and the build logs nothing.
TEST(BuildBranchTableTest, TownWithTwoLateralNamesAtRandomPutsEveryLineOnOneSheet) {
  for (const bool byNames : {true, false}) {
    for (const uint32_t seed : {3u, 8u}) {
      const std::string what =
          std::string(byNames ? "names" : "end points") + ", seed " + std::to_string(seed);
      bench::GeneratedNetwork net;
      bench::GenerateNetwork(3000, seed, net, {.irregular = seed % 2 == 0});
      std::mt19937 random(seed);
      for (int32_t i = 1; i <= net.network.lineCount; ++i)
        net.network.sewerLines[static_cast<size_t>(i)].lateralName = random() % 2 ? "A" : "B";
      net.panel.excelMode = byNames ? -1 : 0;
      RecordingServices feedback;
      EngineContext ctx{net.network, net.state, net.criteria, net.panel, net.settings, feedback};
      ASSERT_EQ(BuildLineLinks(ctx), Outcome::Done) << what;
      // Junctions where two lines of the name of the line below meet: the case at stake.
      int32_t sameNameMeetings = 0;
      for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
        const int32_t down = ctx.Link(i).downLine;
        const int32_t side = ctx.Link(i).sideLine1;
        const auto& name = [&](int32_t k) { return ctx.Line(k).lateralName; };
        if (down > 0 && side > i && name(i) == name(down) && name(side) == name(down))
          ++sameNameMeetings;
      }
      EXPECT_GT(sameNameMeetings, 50) << what;

      feedback.log.clear();  // the linking's own reports (two lines leaving one point)
      ASSERT_EQ(BuildBranchTable(ctx), Outcome::Done) << what;
      EXPECT_TRUE(feedback.log.empty()) << what << ": " << feedback.log.front();
      ExpectEveryLineInOneBranch(ctx, what);
      ASSERT_EQ(OrderBranchesByLateral(ctx), Outcome::Done) << what;
      ExpectEveryLineInOneBranch(ctx, what + ", lateral order", false);
      ASSERT_EQ(OrderBranchesByDepth(ctx), Outcome::Done) << what;
      ExpectEveryLineInOneBranch(ctx, what + ", depth order", false);
      OrderBranchesByDiameter(ctx);
      ExpectEveryLineInOneBranch(ctx, what + ", diameter order", false);
      EXPECT_EQ(
          std::count(feedback.messages.begin(), feedback.messages.end(), "Error in sheetting"), 0)
          << what;
    }
  }
}

// The same town solved: the data check builds the branches, the Solve designs them and lays out
// the sheets, with every line on one of them.
TEST(BuildBranchTableTest, SolvedTownWithTwoLateralNamesAtRandomHasEveryLineOnOneSheet) {
  bench::GeneratedNetwork net;
  bench::GenerateNetwork(1500, 5, net);
  std::mt19937 random(5);
  for (int32_t i = 1; i <= net.network.lineCount; ++i)
    net.network.sewerLines[static_cast<size_t>(i)].lateralName = random() % 2 ? "A" : "B";
  net.panel.excelMode = -1;
  RecordingServices feedback;
  EngineContext ctx{net.network, net.state, net.criteria, net.panel, net.settings, feedback};
  net.state.BeginCommand();
  int dataChecked = 0;
  ASSERT_EQ(CheckNetworkData(ctx, dataChecked), Outcome::Done);
  ASSERT_EQ(SolveNetwork(ctx), Outcome::Done);
  ExpectEveryLineInOneBranch(ctx, "solved", false);
  for (const std::string& line : feedback.log) {
    EXPECT_EQ(line.find("in no branch"), std::string::npos) << line;
    EXPECT_EQ(line.find("in a loop"), std::string::npos) << line;
  }
  EXPECT_EQ(std::count(feedback.messages.begin(), feedback.messages.end(), "Error in sheetting"),
            0);
}

}  // namespace
}  // namespace duvra::engine::testing
