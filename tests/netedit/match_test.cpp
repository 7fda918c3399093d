#include "acad/check_messages.h"
#include <gtest/gtest.h>

#include <array>

#include "netedit/edit_network.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

// Items 1 to 6 of a line's "MAA" record.
std::array<double, 6> Links(const cad::Line& line) {
  const cad::XData maa = line.GetXData("MAA");
  return {maa.Number(1), maa.Number(2), maa.Number(3), maa.Number(4), maa.Number(5), maa.Number(6)};
}

// A recorded line whose "MAA" item 8 (lateral identity) is given.
cad::Line& LateralLine(Bench& bench, const cad::Point3& a, const cad::Point3& b,
                       const std::string& lateral) {
  cad::Line& line = bench.RecordedLine(a, b, 0);
  cad::XData maa = line.GetXData("MAA");
  maa.values[8] = cad::Value(lateral);
  line.SetXData(maa);
  return line;
}

struct CoincidenceCase {
  double dx, dy, dz;
  bool linked;
};

class MatchCoincidence : public ::testing::TestWithParam<CoincidenceCase> {};

TEST_P(MatchCoincidence, EndsMeetInASquareWindow) {
  const CoincidenceCase& c = GetParam();
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(-10, 0), P(0, 0), 0);
  cad::Line& down = bench.RecordedLine(P(c.dx, c.dy, c.dz), P(10, 0), 0);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  const double expectedDown = c.linked ? 2 : 0;
  const double expectedUp = c.linked ? 1 : 0;
  EXPECT_EQ(Links(up), (std::array<double, 6>{1, expectedDown, 0, 0, 0, 0}));
  EXPECT_EQ(Links(down), (std::array<double, 6>{2, 0, expectedUp, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Offsets, MatchCoincidence,
                         ::testing::Values(CoincidenceCase{0.09, 0.09, 0, true},
                                           CoincidenceCase{-0.09, -0.09, 0, true},
                                           CoincidenceCase{0.1, 0, 0, false},
                                           CoincidenceCase{0, -0.1, 0, false},
                                           CoincidenceCase{0, 0, 7.5, true}));

TEST(Match, AForkLinksTheHigherNumberedLeavingLine) {
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(0, 0), P(10, 0), 0);
  bench.RecordedLine(P(10, 0), P(20, 0), 0);
  bench.RecordedLine(P(10, 0), P(10, -10), 0);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_EQ(Links(up)[1], 3.0);
  EXPECT_TRUE(bench.Logged("Match SewerNet Address"));
  EXPECT_TRUE(bench.Logged("Match..."));
}

TEST(Match, ArrivingLinesFillTheUpstreamItemsThenMarkTheFifth) {
  Bench bench;
  cad::Line& junction = LateralLine(bench, P(0, 0), P(10, 0), "A");
  const cad::Point3 node = P(0, 0);
  LateralLine(bench, P(-10, 0), node, "B");   // 2
  LateralLine(bench, P(-10, 5), node, "A");   // 3: same lateral, main upstream line
  LateralLine(bench, P(-10, -5), node, "C");  // 4
  LateralLine(bench, P(0, 10), node, "D");    // 5
  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(Links(junction), (std::array<double, 6>{1, 0, 3, 2, 4, 5}));
  EXPECT_TRUE(bench.Marks(44).empty());

  LateralLine(bench, P(0, -10), node, "E");  // 6: the fifth arriving line
  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(Links(junction), (std::array<double, 6>{1, 0, 3, 2, 4, 6}));
  ASSERT_EQ(bench.Marks(44).size(), 1u);
  EXPECT_EQ(bench.Marks(44)[0], node);
  EXPECT_TRUE(bench.Logged("More branches! (Error #44)"));
}

TEST(Match, WithoutALineOfItsOwnLateralTheMainUpstreamItemStaysEmpty) {
  Bench bench;
  cad::Line& junction = LateralLine(bench, P(0, 0), P(10, 0), "A");
  const cad::Point3 node = P(0, 0);
  LateralLine(bench, P(-10, 0), node, "B");
  LateralLine(bench, P(-10, 5), node, "C");
  LateralLine(bench, P(-10, -5), node, "D");
  LateralLine(bench, P(0, 10), node, "E");

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_EQ(Links(junction), (std::array<double, 6>{1, 0, 0, 2, 3, 5}));
  EXPECT_EQ(bench.Marks(44).size(), 1u);
}

TEST(Match, ALineIsNeverLinkedToItself) {
  Bench bench;
  cad::Line& loop = bench.RecordedLine(P(0, 0), P(0.05, 0.05), 0);
  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(Links(loop), (std::array<double, 6>{1, 0, 0, 0, 0, 0}));
}

TEST(Match, KeepsItemsSevenToTenAndGivesTheSameLinksTwice) {
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(0, 0), P(10, 0), 0);
  cad::Line& edit = bench.Line(P(10, 0), P(20, 0), "EDIT");  // lines of "EDIT" take part
  edit.SetXData(NewMaaRecord(0));
  cad::XData maa = up.GetXData("MAA");
  maa.values[7] = cad::Value(3.0);
  maa.values[8] = cad::Value("L1");
  maa.values[9] = cad::Value(2.0);
  maa.values[10] = cad::Value("Z4");
  maa.values[3] = cad::Value(77.0);  // stale link
  up.SetXData(maa);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  const cad::XData once = up.GetXData("MAA");
  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_EQ(up.GetXData("MAA"), once);
  EXPECT_EQ(Links(up), (std::array<double, 6>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(once.Number(7), 3.0);
  EXPECT_EQ(once.Text(8), "L1");
  EXPECT_EQ(once.Number(9), 2.0);
  EXPECT_EQ(once.Text(10), "Z4");
  EXPECT_EQ(Links(edit)[3], 1.0);  // another lateral: not the main upstream line
  ASSERT_EQ(bench.session.lineObjects.size(), 3u);
  EXPECT_EQ(bench.session.lineObjects[2], &edit);
}

TEST(Match, ALineWithoutRecordStopsBeforeAnythingIsWritten) {
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(0, 0), P(10, 0), 9);
  bench.Line(P(10, 0), P(20, 0));
  bench.ui.expectMessage(std::string(acad::kEditErrorMessage), ui::Answer::ok);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(Links(up)[0], 9.0);
}

TEST(Match, EscWhileReadingLeavesEveryRecordUntouched) {
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(0, 0), P(10, 0), 9);
  bench.RecordedLine(P(10, 0), P(20, 0), 8);
  bench.ui.pressEscapeAtPoll(2);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Cancelled);

  EXPECT_EQ(Links(up), (std::array<double, 6>{9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_TRUE(bench.Logged("Cancel"));
}

// Edit then Match on a small network: the links follow the flow Edit set.
TEST(EditThenMatch, LinksFollowTheOrientedNetwork) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  cad::Line& outfall = bench.Line(P(10, 0), P(0, 0));
  cad::Line& wrongWay = bench.Line(P(10, 0), P(20, 0));
  cad::Line& side = bench.Line(P(10, 10), P(10.05, 0.05));

  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_EQ(Links(outfall), (std::array<double, 6>{1, 0, 2, 3, 0, 0}));
  EXPECT_EQ(Links(wrongWay), (std::array<double, 6>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Links(side), (std::array<double, 6>{3, 1, 0, 0, 0, 0}));
}

// Line numbers and links beyond the range of 16-bit numbers.
TEST(Match, NumbersPast32767AreKept) {
  Bench bench;
  constexpr int kLines = 32800;
  // A meander of lines 10 long, loaded as a file load does (one packing of the index).
  const auto at = [](int k) { return P(10.0 * (k % 200), 10.0 * (k / 200) + (k % 2)); };
  bench.Doc().BeginBulkLoad();
  for (int k = 0; k < kLines; ++k) bench.Line(at(k + 1), at(k)).SetXData(NewMaaRecord(0));
  bench.Doc().EndBulkLoad();

  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  const cad::Line& last = *bench.session.lineObjects[kLines];
  EXPECT_EQ(Links(last), (std::array<double, 6>{kLines, kLines - 1, 0, 0, 0, 0}));
  EXPECT_EQ(Links(*bench.session.lineObjects[1]), (std::array<double, 6>{1, 0, 2, 0, 0, 0}));
  EXPECT_EQ(NewSewerRecord(kLines).Text(1), "* 32800");
  EXPECT_EQ(NewMaaRecord(kLines).Number(1), 32800.0);
}

}  // namespace
}  // namespace duvra::netedit::testing
