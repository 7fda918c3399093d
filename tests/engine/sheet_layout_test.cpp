/*
 * Lays out profile sheets for small networks and checks which line positions land in which band
 * and sheet. The layout tests add their branches first; LayOut then builds the branch table, which
 * the sheet layout needs, and the spans are read from the shared fixture state. Spans hold
 * positions counted from 1, not line numbers, while the span rows count from 0.
 */
#include "engine/sheet_layout.h"

#include <gtest/gtest.h>

#include "engine/branch_table.h"
#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

// Branches of lines of equal length, each branch a chain, laid out after building the branches.
class SheetLayoutTest : public ::testing::Test {
 protected:
  // The first number is taken before the loop adds lines, so a second branch starts after the last
  // one and stays unconnected to it.
  void AddBranch(int lines, float length, const std::string& lateral) {
    const int first = f.network.lineCount + 1;
    for (int k = 0; k < lines; ++k) f.AddNamedLine("", "", lateral, length);
    for (int i = first; i < first + lines - 1; ++i) f.Connect(i, i + 1);
  }
  void LayOut(int16_t sheetType, float scale = 0.0f) {
    f.settings.sheetLayoutType = sheetType;
    f.settings.styleRows[26].divideLength = scale;
    ASSERT_EQ(BuildBranchTable(f.ctx), Outcome::Done);
    LayOutProfileSheets(f.ctx, 0);
  }
  const SheetSpan& Span(int s) { return f.state.sheetSpans[static_cast<size_t>(s)]; }
  NetworkFixture f;
};

TEST_F(SheetLayoutTest, SevenLinesOfOneHundredMetresFillABandOfSevenHundred) {
  AddBranch(10, 100.0f, "01");
  LayOut(0);
  // The second pass closes the open band, which starts a sheet row that stays empty.
  ASSERT_EQ(f.state.sheetSpans.size(), 2u);
  // Seven lines make exactly 700 m, which still fits; an eighth would make 800 m and so opens band
  // B.
  EXPECT_EQ(Span(0).bandAFirst, 1);
  EXPECT_EQ(Span(0).bandALast, 7);
  EXPECT_EQ(Span(0).bandBFirst, 8);
  EXPECT_EQ(Span(0).bandBLast, 10);  // the last band is closed at the end
  EXPECT_EQ(Span(0).sheetNo, 1);
  EXPECT_EQ(f.state.sheetCount, 1);
  EXPECT_EQ(f.Link(1).profileLine, 10);  // positions rise from the downstream end
  EXPECT_EQ(f.Link(10).profileLine, 1);
  EXPECT_EQ(f.Branch(1).firstPosition, 1);
  EXPECT_EQ(f.Branch(1).bandStartFlag, 1);
}

TEST_F(SheetLayoutTest, OneBandPerSheetUnlessTheScaleIsOneHalf) {
  AddBranch(3, 100.0f, "01");
  LayOut(2, 1.0f);  // 280 m bands, one per sheet
  ASSERT_EQ(f.state.sheetSpans.size(), 3u);
  EXPECT_EQ(Span(0).bandAFirst, 0);
  EXPECT_EQ(Span(0).bandBFirst, 1);
  EXPECT_EQ(Span(0).bandBLast, 2);
  EXPECT_EQ(Span(1).bandBFirst, 3);
  EXPECT_EQ(Span(1).bandBLast, 3);
  EXPECT_EQ(Span(1).sheetNo, 2);
  EXPECT_EQ(f.Result(1).sheetSpanIndex, 1.0f);
  EXPECT_EQ(f.state.sheetCount, 2);
  EXPECT_EQ(f.state.sheetScale, 1.0);
}

// The two lines make 750 m, over the 700 m limit, so band A closes with position 1 alone.
TEST_F(SheetLayoutTest, LongLastLineClosesThePartlyFilledBand) {
  AddBranch(1, 100.0f, "01");
  AddBranch(1, 650.0f, "02");
  LayOut(0);
  EXPECT_EQ(Span(0).bandAFirst, 1);
  EXPECT_EQ(Span(0).bandALast, 1);
  EXPECT_EQ(Span(0).bandBFirst, 2);
  EXPECT_EQ(f.Branch(2).firstPosition, 2);
}

TEST_F(SheetLayoutTest, LineLongerThanABandGetsABandOfItsOwnWithoutAnEmptyBand) {
  AddBranch(1, 900.0f, "01");
  LayOut(0);
  EXPECT_EQ(Span(0).bandAFirst, 1);
  EXPECT_EQ(Span(0).bandALast, 1);
  EXPECT_EQ(f.state.sheetCount, 1);
  EXPECT_TRUE(f.feedback.messages.empty());
}

TEST_F(SheetLayoutTest, NoBranchesLeaveOneEmptySheetRow) {
  LayOut(0);
  ASSERT_EQ(f.state.sheetSpans.size(), 1u);
  EXPECT_EQ(Span(0).bandAFirst, 0);
  EXPECT_TRUE(f.feedback.messages.empty());
  EXPECT_EQ(f.state.sheetCount, 1);
}

TEST(SheetSettingsTest, BandLimitsBySheetType) {
  struct Case {
    int16_t type;
    float rotation;
    int32_t limit, allowance;
  } cases[] = {
      {0, 0, 700, 50}, {1, 0, 1400, 50}, {2, 0, 280, 60}, {3, 500.5f, 500, 50}, {4, 0, 1400, 60}};
  for (const Case& c : cases) {
    // The values go in by position, so reordering the fields of EngineSettings would change what
    // these cases test. For type 3 the limit comes from the third value, 500.5 giving 500.
    EngineSettings settings{c.type, 0.0f, c.rotation};
    EXPECT_EQ(BandLengthLimit(settings), c.limit) << c.type;
    EXPECT_EQ(BranchAllowance(settings), c.allowance) << c.type;
  }
}

}  // namespace
}  // namespace duvra::engine::testing
