#include "engine/branch_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_fixture.h"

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
  ASSERT_EQ(OrderBranchesByDepth(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(down).mainUpLine, 2);
  ASSERT_EQ(f.state.branchCount, 3);
  EXPECT_EQ(f.Branch(1).lastLine, 2);
  EXPECT_EQ(f.Branch(2).lastLine, 3);
  EXPECT_EQ(f.Branch(3).lastLine, 1);
  EXPECT_EQ(f.Link(2).branchNo, 1);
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

}  // namespace
}  // namespace duvra::engine::testing
