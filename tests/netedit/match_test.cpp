/*
 * Runs MatchNetwork on small drawings built with Bench and reads the links back from the lines'
 * "MAA" records. Match numbers the lines in drawing order and joins line ends to line starts that
 * coincide in plan, so the order in which a test draws its lines decides the numbers it expects.
 * Expected links are worked out by hand or by a plain test of every pair. Two tests stop or cancel
 * the run and check that the old numbers are still there.
 */
#include "acad/check_messages.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "netedit/edit_network.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

// Items 1 to 6 of a line's "MAA" record.
std::array<double, 6> Links(const cad::Line& line) {
  // The array index is the item number less one, so Links(x)[1] is item 2. Item 1 is the line's
  // own number, item 2 the line it flows into, item 3 the arriving line of the same lateral, items
  // 4 to 6 the other arriving lines; 0 means no link.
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

  // Item 3 is kept for lateral A, so four arriving lines are enough to overflow: 2 and 3 take
  // items 4 and 5, 4 takes item 6, then 5 replaces it and one mark is drawn.
  EXPECT_EQ(Links(junction), (std::array<double, 6>{1, 0, 0, 2, 3, 5}));
  EXPECT_EQ(bench.Marks(44).size(), 1u);
}

// Match against a test of every pair of lines: on a jittered street grid with lines drawn either
// way, some ends just outside the window, doubled lines and a loop; the lines' laterals repeat
// far apart in number order and there are more than a hundred of them.
TEST(Match, LinksWhatATestOfEveryPairLinks) {
  Bench bench;
  std::uint32_t seed = 17;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  const auto node = [&](int col, int row) {
    // Jitter alone leaves two ends at one node at most 0.08 apart on an axis, inside the window.
    // The extra 0.1 takes an end outside unless the other end's jitter makes up for it: 0.1
    // against 0.08 is 0.02 apart.
    const double miss = next(9) == 0 ? 0.1 : 0.0;  // just out of the window
    return P(col * 20.0 + 0.01 * next(9) + miss, row * 20.0 - 0.01 * next(9));
  };
  for (int k = 0; k < 500; ++k) {
    const int col = static_cast<int>(next(12)), row = static_cast<int>(next(12));
    const bool across = next(2) == 0;
    cad::Point3 a = node(col, row), b = across ? node(col + 1, row) : node(col, row + 1);
    if (next(2) == 0) std::swap(a, b);
    const std::uint32_t pick = next(4);
    const std::string lateral = pick == 0   ? "L" + std::to_string(next(150))
                                : pick == 1 ? "main"
                                            : std::string(1, static_cast<char>('A' + next(3)));
    LateralLine(bench, a, b, lateral);
  }
  LateralLine(bench, P(0, 0), P(0.05, 0.05), "A");

  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  std::vector<const cad::Line*> lines;
  for (const cad::Line* line : bench.session.lineObjects)
    if (line != nullptr) lines.push_back(line);
  ASSERT_EQ(lines.size(), 501u);
  std::size_t marks = 0, mainUps = 0, twoSides = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const cad::Line& line = *lines[i];
    const std::string lateral = line.GetXData("MAA").Text(8);
    std::array<double, 6> expected{static_cast<double>(i + 1), 0, 0, 0, 0, 0};
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i) continue;
      const auto number = static_cast<double>(j + 1);
      // j runs upward, so the last coinciding start wins. The upstream test still follows, because
      // a line drawn back over this one meets it at both ends and is linked both ways.
      if (Coincide(line.EndPoint(), lines[j]->StartPoint())) expected[1] = number;
      if (!Coincide(line.StartPoint(), lines[j]->EndPoint())) continue;
      if (expected[2] == 0 && lines[j]->GetXData("MAA").Text(8) == lateral) {
        expected[2] = number;
        ++mainUps;
      } else if (expected[3] == 0) {
        expected[3] = number;
      } else if (expected[4] == 0) {
        expected[4] = number;
      } else {
        // Each replacement of a filled item 6 counts as one mark, so a node with two lines too
        // many counts two.
        marks += expected[5] != 0;
        expected[5] = number;
      }
    }
    twoSides += expected[4] != 0;
    EXPECT_EQ(Links(line), expected) << "line " << i + 1;
  }
  EXPECT_EQ(bench.Marks(44).size(), marks);
  // What the network holds, so that each rule is tested.
  EXPECT_GT(mainUps, 50u);
  EXPECT_GT(twoSides, 5u);
  EXPECT_GT(marks, 0u);
}

TEST(Match, ALineIsNeverLinkedToItself) {
  Bench bench;
  // The two ends are 0.05 apart on each axis and so coincide; a test of every pair that included
  // the line itself would link it both ways.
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
  // Item 3 held 77 before the run: an item that finds no link is written as 0, not left as it was.
  EXPECT_EQ(Links(up), (std::array<double, 6>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(once.Number(7), 3.0);
  EXPECT_EQ(once.Text(8), "L1");
  EXPECT_EQ(once.Number(9), 2.0);
  EXPECT_EQ(once.Text(10), "Z4");
  EXPECT_EQ(Links(edit)[3], 1.0);  // another lateral: not the main upstream line
  // A line sits in the slot of its own number, so two lines need slots 0 to 2.
  ASSERT_EQ(bench.session.lineObjects.size(), 3u);
  EXPECT_EQ(bench.session.lineObjects[2], &edit);
}

TEST(Match, ALineWithoutRecordStopsBeforeAnythingIsWritten) {
  Bench bench;
  cad::Line& up = bench.RecordedLine(P(0, 0), P(10, 0), 9);
  bench.Line(P(10, 0), P(20, 0));
  bench.ui.expectMessage(std::string(acad::kEditErrorMessage), ui::MessageAnswer::Ok);

  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Stopped);
  // This line has a record and comes before the one without, yet it keeps 9 instead of becoming 1:
  // the records are checked before the first is written.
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
  // Being constexpr, the int can go into the braced arrays of double below, where a variable would
  // be a narrowing error.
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
