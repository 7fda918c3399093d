/*
 * Checks how the length, diameter and colour orders rearrange the rows of the branch table. Each
 * test builds a small network by hand, runs an order and reads back the first and last line of the
 * rows, or the main line above a junction, which an order may change. Ties are resolved
 * differently: the length and colour orders put the later row first, while the diameter order
 * keeps the row order.
 */
#include "engine/branch_orders.h"

#include <gtest/gtest.h>

#include "engine/branch_table.h"
#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

// Independent single-line branches, each an outfall.
void AddSingleLines(NetworkFixture& f, std::initializer_list<float> diameters) {
  for (float d : diameters) {
    const int i = f.AddNamedLine("", "", "01");
    f.Line(i).diameter = d;
  }
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
}

TEST(BranchOrdersTest, OneBranchStaysInRowOneUnderEveryOrder) {
  NetworkFixture f;
  for (int k = 0; k < 3; ++k) f.AddNamedLine("", "", "01", 10.0f * (k + 1));
  f.Connect(1, 2);
  f.Connect(2, 3);
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(OrderBranchesByLength(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Branch(1).firstLine, 1);
  EXPECT_EQ(f.Branch(1).lastLine, 3);
  EXPECT_FLOAT_EQ(f.Result(3).distToBranchEnd, 30.0f);
  EXPECT_FLOAT_EQ(f.Result(1).distToBranchEnd, 60.0f);
  OrderBranchesByDiameter(f.ctx);
  EXPECT_EQ(f.Branch(1).firstLine, 1);
  OrderBranchesByColour(f.ctx, [](int32_t) { return std::optional<int>(1); });
  EXPECT_EQ(f.Branch(1).lastLine, 3);
}

TEST(BranchOrdersTest, LengthOrderTakesTheLongestPathAndTheLaterRowOnTies) {
  NetworkFixture f;
  // Heads 1 (40 m) and 2 (40 m) join line 3; head 4 stands alone (40 m + nothing).
  f.AddNamedLine("", "", "01", 40.0f);
  f.AddNamedLine("", "", "02", 40.0f);
  f.AddNamedLine("", "", "01", 10.0f);
  f.AddNamedLine("", "", "03", 40.0f);
  f.Connect(1, 3);
  f.Connect(2, 3, false);
  f.Link(1).sideLine1 = 2;
  f.Link(2).sideLine1 = 1;
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(OrderBranchesByLength(f.ctx), Outcome::Done);
  // Both paths through line 3 are 50 m: the later row (head 2) wins and becomes the main line.
  EXPECT_EQ(f.Branch(1).firstLine, 2);
  EXPECT_EQ(f.Branch(1).lastLine, 3);
  EXPECT_EQ(f.Link(3).mainUpLine, 2);
  // Head 1's path now ends above the junction (40 m), as long as head 4's: the later row first.
  EXPECT_EQ(f.Branch(2).firstLine, 4);
  EXPECT_EQ(f.Branch(3).firstLine, 1);
  EXPECT_EQ(f.Branch(3).lastLine, 1);
  // The status text is finally blanked with 22 spaces, not set to "Ready".
  EXPECT_EQ(f.feedback.LastStatus(), std::string(22, ' '));
}

TEST(BranchOrdersTest, LengthOrderKeepsTheTableWhenRowsRunOutOfPaths) {
  NetworkFixture f;
  for (int k = 0; k < 3; ++k) f.AddNamedLine("", "", "01");
  f.Connect(1, 2);
  f.Connect(2, 3);
  f.Line(1).status = "F";  // line 2 heads a branch below a pressure line
  ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
  ASSERT_EQ(f.state.branchCount, 2);
  // The table has two rows, split at the pressure line, but the links form one path from head 1 to
  // outfall 3, so the second row gets none.
  EXPECT_EQ(OrderBranchesByLength(f.ctx), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages.size(), 1u);
  // A stopped order leaves both the rows and the main line links as they were.
  EXPECT_EQ(f.Branch(1).firstLine, 1);
  EXPECT_EQ(f.Branch(2).firstLine, 2);
  EXPECT_EQ(f.Link(3).mainUpLine, 2);
}

TEST(BranchOrdersTest, DiameterOrderLargestLastLineFirst) {
  NetworkFixture f;
  AddSingleLines(f, {500, 0, 300, 500});
  OrderBranchesByDiameter(f.ctx);
  const int expected[] = {1, 4, 3, 2};
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(f.Branch(b).firstLine, expected[b - 1]) << b;
}

TEST(BranchOrdersTest, DiameterOrderPrefersTheLargerInflowAtAJunction) {
  NetworkFixture f;
  f.AddNamedLine("", "", "01");  // 300 mm, main by the links
  f.AddNamedLine("", "", "02");  // 400 mm side line
  f.AddNamedLine("", "", "03");
  f.Line(1).diameter = 300;
  f.Line(2).diameter = 400;
  f.Line(3).diameter = 400;
  f.Connect(1, 3);
  f.Connect(2, 3, false);
  f.Link(1).sideLine1 = 2;
  f.Link(2).sideLine1 = 1;
  OrderBranchesByDiameter(f.ctx);
  // The 400 mm side line replaces the 300 mm line that the links had made the main one.
  EXPECT_EQ(f.Link(3).mainUpLine, 2);
}

TEST(BranchOrdersTest, ColourOrderByRankWithMissingRanksLast) {
  NetworkFixture f;
  AddSingleLines(f, {300, 300, 300, 300});
  const std::optional<int> ranks[] = {2, 1, 1, std::nullopt};
  OrderBranchesByColour(f.ctx, [&](int32_t line) { return ranks[line - 1]; });
  const int expected[] = {3, 2, 1, 4};
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(f.Branch(b).firstLine, expected[b - 1]) << b;
}

TEST(BranchOrdersTest, ColourOrderDoesNothingForNameLinkedNetworks) {
  NetworkFixture f;
  AddSingleLines(f, {300, 300});
  f.panel.excelMode = -1;
  OrderBranchesByColour(f.ctx, [](int32_t line) { return std::optional<int>(3 - line); });
  EXPECT_EQ(f.Branch(1).firstLine, 1);
}

}  // namespace
}  // namespace duvra::engine::testing
