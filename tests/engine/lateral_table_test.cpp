#include "engine/lateral_table.h"

#include <gtest/gtest.h>

#include <string>

#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

class LateralTableTest : public ::testing::Test {
 protected:
  void SetUp() override { f.panel.excelMode = -1; }
  int Add(const std::string& from, const std::string& to, float diameter,
          const std::string& lateral = "") {
    const int i = f.AddNamedLine(from, to, lateral);
    f.Line(i).diameter = diameter;
    return i;
  }
  std::string Name(int i) { return f.Line(i).lateralName.Trimmed(); }
  std::string From(int i) { return f.Line(i).fromManhole.Trimmed(); }
  NetworkFixture f;
};

// Main line A -> B -> C (300 mm) with D (200) into B's start and E (250), F (150) into C's start.
TEST_F(LateralTableTest, NamesLevelsRecordOrderAndRowsOfTheWorkedExample) {
  Add("a", "b", 300);          // A
  Add("b", "c", 300);          // B
  Add("c", "", 300);           // C
  Add("d", "b", 200);          // D
  Add("e", "c", 250);          // E
  Add("f", "c", 150);          // F
  f.Result(4).qDesign = 4.0f;  // D's results travel with its record
  ASSERT_EQ(BuildLateralTable(f.ctx), Outcome::Done);
  const char* order[] = {"a", "b", "c", "e", "f", "d"};
  const char* names[] = {"01", "01", "01", "0101", "0102", "0103"};
  const int levels[] = {1, 1, 1, 2, 3, 2};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(From(i), order[i - 1]) << i;
    EXPECT_EQ(Name(i), names[i - 1]) << i;
    EXPECT_EQ(f.Line(i).lateralNumber, levels[i - 1]) << i;
  }
  EXPECT_EQ(f.Result(6).qDesign, 4.0f);
  ASSERT_EQ(f.state.branchCount, 4);
  const int firstLines[] = {6, 5, 4, 1};  // D, F, E, A..C
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(f.Branch(b).firstLine, firstLines[b - 1]) << b;
  EXPECT_EQ(f.Branch(4).lastLine, 3);
  EXPECT_EQ(f.Link(6).downLine, 2);  // relinked in the new order
  EXPECT_EQ(f.Link(3).mainUpLine, 2);
  EXPECT_FLOAT_EQ(f.Result(1).distToBranchEnd, 150.0f);
  EXPECT_GT(f.state.sheetCount, 0);
}

TEST_F(LateralTableTest, LargerSideInflowBecomesTheMainLine) {
  Add("a", "j", 300);
  Add("b", "j", 400);
  Add("j", "", 400);
  ASSERT_EQ(BuildLateralTable(f.ctx), Outcome::Done);
  // The 400 mm inflow continues "01"; the 300 mm line is the side inlet "0101".
  EXPECT_EQ(From(1), "b");
  EXPECT_EQ(Name(1), "01");
  EXPECT_EQ(From(3), "a");
  EXPECT_EQ(Name(3), "0101");
  EXPECT_EQ(f.Link(2).mainUpLine, 1);
}

TEST_F(LateralTableTest, ExistingNamesStayAndCountersGoPastNine) {
  Add("m0", "", 300, "MAIN");
  for (int k = 1; k <= 11; ++k) {
    Add("m" + std::to_string(k), "m" + std::to_string(k - 1), 300, "MAIN");
  }
  Add("top", "m11", 300, "MAIN");
  for (int k = 1; k <= 11; ++k) Add("s" + std::to_string(k), "m" + std::to_string(k), 200);
  for (int k = 1; k <= 10; ++k) Add("o" + std::to_string(k), "", 200);
  ASSERT_EQ(BuildLateralTable(f.ctx), Outcome::Done);
  int tenth = 0, eleventh = 0, tenthOutfall = 0;
  for (int i = 1; i <= f.network.lineCount; ++i) {
    if (Name(i) == "0110") ++tenth;
    if (Name(i) == "0111") ++eleventh;
    if (Name(i) == "10") ++tenthOutfall;
    if (From(i) == "m3") {
      EXPECT_EQ(Name(i), "MAIN");
    }
  }
  EXPECT_EQ(tenth, 1);
  EXPECT_EQ(eleventh, 1);
  EXPECT_EQ(tenthOutfall, 1);
}

TEST_F(LateralTableTest, NestedSideInletsAreNamedBelowTheSixthLevel) {
  // Branch b: an upper line into junction Jb, a lower line from Jb into J(b-1), side inlet of
  // branch b - 1. Eight branches nest eight levels deep.
  for (int b = 1; b <= 8; ++b) {
    const std::string j = "J" + std::to_string(b);
    Add("U" + std::to_string(b), j, 300);
    Add(j, b == 1 ? "" : "J" + std::to_string(b - 1), 300);
  }
  ASSERT_EQ(BuildLateralTable(f.ctx), Outcome::Done);
  std::string expected = "01";
  for (int b = 2; b <= 8; ++b) expected += "01";
  bool found = false;
  for (int i = 1; i <= f.network.lineCount; ++i) {
    if (From(i) == "U8") {
      found = true;
      EXPECT_EQ(Name(i), expected);
      EXPECT_EQ(f.Line(i).lateralNumber, 8);
    }
    EXPECT_NE(Name(i), "00") << From(i);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace duvra::engine::testing
