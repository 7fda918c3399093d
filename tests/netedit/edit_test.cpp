#include <gtest/gtest.h>

#include <cmath>

#include "cad/error.h"
#include "netedit/edit_network.h"
#include "netedit/net_definition.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

constexpr double kTol = 1e-9;

::testing::AssertionResult Near(const cad::Point3& actual, const cad::Point3& expected) {
  if (std::abs(actual.x - expected.x) < kTol && std::abs(actual.y - expected.y) < kTol &&
      std::abs(actual.z - expected.z) < kTol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
         << ", " << expected.y << ", " << expected.z << ")";
}

int CountAt(const std::vector<cad::Point3>& marks, const cad::Point3& p) {
  int count = 0;
  for (const cad::Point3& m : marks)
    count += std::abs(m.x - p.x) < 1e-6 && std::abs(m.y - p.y) < 1e-6;
  return count;
}

// An outfall far from everything else, so that the run goes through to its end.
void AddOutfall(Bench& bench) {
  bench.EndBlock(P(-500, -500), "OUT");
  bench.Line(P(-490, -500), P(-500, -500));
}

TEST(Edit, ShortLinesAreErasedOrMarked) {
  Bench bench;
  AddOutfall(bench);
  cad::Line& two = bench.Line(P(100, 0), P(102, 0));
  bench.Line(P(100, 10), P(102.5, 10));
  bench.Line(P(100, 20), P(104, 20));

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_TRUE(two.IsErased());
  const auto marks = bench.Marks(40);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(Near(marks[0], P(100, 10)));
  EXPECT_TRUE(bench.Logged("Error : Length <4"));
  EXPECT_EQ(bench.panel.lastStep, 5);
  EXPECT_TRUE(bench.Logged("EDIT..."));
  EXPECT_EQ(bench.session.lineObjects.size(), 4u);  // 0 unused, three lines left
}

TEST(Edit, CrossingsAreMarkedFromEachSewerLine) {
  Bench bench;
  AddOutfall(bench);
  // Two recorded lines crossing: marked from each.
  bench.RecordedLine(P(0, 100), P(20, 100), 1);
  bench.RecordedLine(P(10, 90), P(10, 110), 2);
  // A new line crossing a recorded one: marked once.
  bench.RecordedLine(P(40, 100), P(60, 100), 3);
  bench.Line(P(50, 90), P(50, 110));
  // Two new lines crossing: new lines are never candidates.
  bench.Line(P(100, 90), P(100, 110));
  bench.Line(P(90, 100), P(110, 100));
  // A new line ending on the middle of a recorded one, without a node there.
  bench.RecordedLine(P(0, 200), P(20, 200), 4);
  bench.Line(P(10, 210), P(10, 200));
  // Lines meeting end to end form a node: no mark.
  bench.RecordedLine(P(0, 300), P(20, 300), 5);
  bench.RecordedLine(P(20, 300), P(20, 320), 6);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  const auto marks = bench.Marks(3);
  EXPECT_EQ(CountAt(marks, P(10, 100)), 2);
  EXPECT_EQ(CountAt(marks, P(50, 100)), 1);
  EXPECT_EQ(CountAt(marks, P(100, 100)), 0);
  EXPECT_EQ(CountAt(marks, P(10, 200)), 1);
  EXPECT_EQ(marks.size(), 4u);
  EXPECT_TRUE(bench.Logged("intersection error (error #3)"));
}

TEST(Edit, DuplicateMovesAsideKeepsItsNumberAndIsUnconnected) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  cad::Line& first = bench.RecordedLine(P(10, 0), P(0, 0), 1);
  cad::Line& second = bench.RecordedLine(P(0, 0), P(10, 0), 2);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_EQ(first.Layer(), "sewer");
  EXPECT_TRUE(SameLayer(second.Layer(), "temp"));
  ASSERT_EQ(bench.session.lineObjects.size(), 3u);
  EXPECT_EQ(bench.session.lineObjects[2], &second);
  const auto unconnected = bench.Marks(1);
  ASSERT_EQ(unconnected.size(), 1u);
  EXPECT_TRUE(Near(unconnected[0], second.EndPoint()));
  EXPECT_TRUE(bench.Logged("Net Connection Error #1"));
}

TEST(Edit, NewLinesAreNumberedWithTheirRecordSkeletons) {
  Bench bench;
  // Four lines of the sewer layer first in the set; the new line is the fifth.
  bench.RecordedLine(P(0, 0), P(10, 0), 1);
  cad::Line& stale = bench.RecordedLine(P(0, 20), P(10, 20), 99);
  {
    cad::XData maa = stale.GetXData("MAA");
    maa.values[8] = cad::Value("L7");
    stale.SetXData(maa);
  }
  cad::Line& noMaa = bench.Line(P(0, 40), P(10, 40));
  noMaa.SetXData(NewSewerRecord(3));
  bench.RecordedLine(P(0, 60), P(10, 60), 4);
  cad::Line& fresh = bench.Line(P(0, 80), P(10, 80));
  bench.ui.expectMessage("Endpoint/sewer line Not found", ui::MessageAnswer::Ok);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);

  EXPECT_TRUE(bench.Logged("5 Line"));
  EXPECT_EQ(fresh.Layer(), "sewer");
  const cad::XData sewer = fresh.GetXData("SEWER");
  const std::vector<std::int16_t> sewerCodes{1001, 1000, 1000, 1040, 1040, 1040, 1040, 1040,
                                             1000, 1040, 1040, 1040, 1040, 1040, 1040, 1000};
  EXPECT_EQ(sewer.codes, sewerCodes);
  EXPECT_EQ(sewer.Text(1), "* 5");
  EXPECT_EQ(sewer.Text(2), "0");
  EXPECT_EQ(sewer.Text(8), "0");
  EXPECT_EQ(sewer.Text(15), "0");
  const cad::XData maa = fresh.GetXData("MAA");
  const std::vector<std::int16_t> maaCodes{1001, 1040, 1040, 1040, 1040, 1040,
                                           1040, 1040, 1000, 1040, 1000};
  EXPECT_EQ(maa.codes, maaCodes);
  EXPECT_EQ(maa.Number(1), 5.0);
  for (std::size_t item : {2u, 3u, 4u, 5u, 6u, 7u, 9u}) EXPECT_EQ(maa.Number(item), 0.0) << item;

  // A kept record takes this run's number and keeps the rest.
  const cad::XData kept = stale.GetXData("MAA");
  EXPECT_EQ(kept.Number(1), 2.0);
  EXPECT_EQ(kept.Text(8), "L7");
  // A sewer-layer line without a network record gets one.
  EXPECT_EQ(noMaa.GetXData("MAA").Number(1), 3.0);
  EXPECT_EQ(noMaa.GetXData("SEWER").Text(1), "* 3");
  EXPECT_EQ(bench.panel.lastStep, 15);  // the run ended early
}

TEST(Edit, EndBlocksReverseLinesAndNameOutfalls) {
  Bench bench;
  bench.EndBlock(P(0, 0), "MH-1");
  cad::Line& leaving = bench.Line(P(0.03, 0.04, 1.0), P(10, 0, 2.0));
  bench.EndBlock(P(50, 50), "LONELY");
  bench.EndBlock(P(90, 0), "PASSED");
  cad::Line& passing = bench.Line(P(90, -10), P(90, 10));
  // The name tag is matched exactly: "MHNAME" names nothing, though the line is an outfall.
  cad::Insert& upperCaseTag = bench.EndBlock(P(0, 100), "NOT-USED");
  upperCaseTag.GetAttributes().front()->SetTagString("MHNAME");
  cad::Line& unnamed = bench.Line(P(10, 100), P(0, 100));

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_TRUE(Near(leaving.StartPoint(), P(10, 0, 2.0)));
  EXPECT_EQ(leaving.EndPoint(), P(0, 0));
  EXPECT_EQ(leaving.GetXData("SEWER").Text(2), "MH-1");
  // A line that only passes a block is no outfall line and takes no name.
  EXPECT_EQ(passing.GetXData("SEWER").Text(2), "0");
  EXPECT_TRUE(Near(passing.StartPoint(), P(90, -10)));
  const auto blockMarks = bench.Marks(4);
  EXPECT_EQ(blockMarks.size(), 2u);
  EXPECT_EQ(CountAt(blockMarks, P(50, 50)), 1);
  EXPECT_EQ(CountAt(blockMarks, P(90, 0)), 1);
  EXPECT_EQ(CountAt(bench.Marks(1), P(90, 10)), 1);
  EXPECT_EQ(unnamed.GetXData("SEWER").Text(2), "0");
  EXPECT_EQ(CountAt(bench.Marks(1), P(0, 100)), 0);
  EXPECT_TRUE(bench.Logged("Endblock count = 4"));
  EXPECT_TRUE(bench.Logged("Endblock X= 0 Y=0"));
  EXPECT_TRUE(bench.Logged("Endpoint Error #4"));
}

TEST(Edit, ChainWithReversedMiddleLineIsOrientedAndSnapped) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  cad::Line& down = bench.Line(P(10, 0, 1.0), P(0, 0));
  cad::Line& middle = bench.Line(P(10, 0, 1.0), P(20, 0, 2.0));  // drawn against the flow
  cad::Line& head = bench.Line(P(30, 0, 3.0), P(20.05, 0.05, 2.5));

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_TRUE(Near(down.StartPoint(), P(10, 0, 1.0)));
  EXPECT_TRUE(Near(middle.StartPoint(), P(20, 0, 2.0)));
  EXPECT_TRUE(Near(middle.EndPoint(), P(10, 0, 1.0)));
  EXPECT_TRUE(Near(head.StartPoint(), P(30, 0, 3.0)));
  EXPECT_EQ(head.EndPoint(), middle.StartPoint());  // snapped exactly, z included
  EXPECT_EQ(bench.MarkCount(), 0);
  EXPECT_TRUE(bench.Logged("Net Define"));
}

// Line M is reached first over the long line C; the route over the two short lines B1, B2 is
// shorter and keeps more fall, so M is turned to drain that way.
TEST(Edit, LineReachedAgainOverAShorterRouteWithMoreFallIsRerouted) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  bench.Line(P(0, 10), P(0, 0));                         // A, outfall
  bench.Line(P(100, 10, 1.0), P(0, 10));                 // C, long
  bench.Line(P(0, 20), P(0, 10));                        // B1
  bench.Line(P(0, 30), P(0, 20));                        // B2
  cad::Line& m = bench.Line(P(0, 30), P(100, 10, 1.0));  // M, first reached at C's start

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  EXPECT_TRUE(Near(m.StartPoint(), P(100, 10, 1.0)));
  EXPECT_TRUE(Near(m.EndPoint(), P(0, 30)));
  EXPECT_EQ(bench.MarkCount(), 0);
}

TEST(Edit, IslandWithoutOutfallIsMarkedAtEveryLineEnd) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  bench.Line(P(10, 0), P(0, 0));
  bench.Line(P(20, 0), P(10, 0));
  cad::Line& islandA = bench.Line(P(500, 0), P(510, 0));
  cad::Line& islandB = bench.Line(P(510, 0), P(520, 0));

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);

  const auto marks = bench.Marks(1);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(Near(marks[0], islandA.EndPoint()));
  EXPECT_TRUE(Near(marks[1], islandB.EndPoint()));
}

TEST(Edit, WithoutEndBlocksTheRunStopsAndKeepsTheStep) {
  Bench bench;
  bench.Line(P(10, 0), P(0, 0));
  bench.ui.expectMessage("Endpoint/sewer line Not found", ui::MessageAnswer::Ok);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);

  EXPECT_TRUE(bench.Logged("Endblock count = 0"));
  EXPECT_TRUE(bench.Logged("Endpoint/sewer line Not found"));
  EXPECT_EQ(bench.panel.lastStep, 15);
}

TEST(Edit, EmptyDrawingSaysNothingSelectedAndMarksEveryEndBlock) {
  Bench bench;
  bench.EndBlock(P(5, 5), "A");
  bench.ui.expectMessage("Nothing Selected", ui::MessageAnswer::Ok);
  bench.ui.expectMessage("Endpoint/sewer line Not found", ui::MessageAnswer::Ok);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);

  EXPECT_TRUE(bench.Logged("0 Line"));
  EXPECT_EQ(CountAt(bench.Marks(4), P(5, 5)), 1);
}

struct EscCase {
  int poll;
  bool cancelLogged;
};

class EditEsc : public ::testing::TestWithParam<EscCase> {};

// One line: poll 1 is its crossing check, poll 2 its own candidate, poll 3 the record phase.
TEST_P(EditEsc, EndsTheRunWithReady) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  cad::Line& line = bench.RecordedLine(P(10, 0), P(0, 0), 7);  // a stale number
  bench.ui.pressEscapeAtPoll(GetParam().poll);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Cancelled);

  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.Logged("Cancel"), GetParam().cancelLogged);
  EXPECT_EQ(line.GetXData("MAA").Number(1), 7.0);
  EXPECT_EQ(bench.panel.lastStep, 15);
}

INSTANTIATE_TEST_SUITE_P(Phases, EditEsc,
                         ::testing::Values(EscCase{1, false}, EscCase{2, false}, EscCase{3, true}));

TEST(Edit, AFailingStepIsRetriedAtMostThreeTimes) {
  Bench bench;
  bench.EndBlock(P(0, 0), "OUT");
  cad::Line& line = bench.Line(P(10, 0), P(0, 0));
  bench.Doc().Options().autoCreateLayers = false;
  std::string description;
  try {
    line.SetLayer("EDIT");
  } catch (const cad::Error& failure) {
    description = failure.Description();
  }
  ASSERT_FALSE(description.empty());
  bench.ui.expectMessage(description, ui::MessageAnswer::Ok)
      .expectMessage("Match Error", ui::MessageAnswer::Retry)
      .expectMessage(description, ui::MessageAnswer::Ok)
      .expectMessage("Match Error", ui::MessageAnswer::Retry)
      .expectMessage(description, ui::MessageAnswer::Ok)
      .expectMessage("Match Error", ui::MessageAnswer::Ok);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);

  EXPECT_EQ(bench.ui.status(), "Error");
  int logged = 0;
  for (const auto& entry : bench.Log()) logged += entry == "Match Error";
  EXPECT_EQ(logged, 3);
  EXPECT_EQ(bench.panel.lastStep, 15);
}

TEST(Edit, CancelOnTheFailureBoxEndsAtOnce) {
  Bench bench;
  cad::Line& line = bench.Line(P(10, 0), P(0, 0));
  bench.Doc().Options().autoCreateLayers = false;
  std::string description;
  try {
    line.SetLayer("EDIT");
  } catch (const cad::Error& failure) {
    description = failure.Description();
  }
  bench.ui.expectMessage(description, ui::MessageAnswer::Ok)
      .expectMessage("Match Error", ui::MessageAnswer::Cancel);

  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(bench.ui.status(), "Error");
}

TEST(Edit, WithoutADrawingSaysSo) {
  Bench bench;
  bench.session.acadDoc = nullptr;
  bench.ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Stopped);
}

// A street grid drawn by hand: every end a little off its junction (up to 0.09 in x and in y, so
// that two ends of one junction may not coincide with each other), lines drawn either way, a third
// of them with their records from an earlier Edit (numbered before the others, which do not keep
// the drawing's order), ground falling toward the outfall with bumps that make routes worth
// turning; with a recorded line drawn twice, lines of another layer and of paper space at
// junctions, and a line passing through one.
std::vector<cad::Line*> DrawHandmadeGrid(Bench& bench) {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto unit = [&state] {  // in [0, 1)
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  constexpr int kSide = 12;
  const auto ground = [&](int i, int j) { return 0.05 * (i + j) + 0.08 * unit(); };
  const auto end = [&](int i, int j, double z) {
    return P(10.0 * i + 0.18 * unit() - 0.09, 10.0 * j + 0.18 * unit() - 0.09, z);
  };
  std::vector<cad::Line*> lines;
  bench.EndBlock(P(0, 0), "OUT");
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (i + di >= kSide || j + dj >= kSide) continue;
        cad::Point3 a = end(i, j, ground(i, j)), b = end(i + di, j + dj, ground(i + di, j + dj));
        if (unit() < 0.5) std::swap(a, b);
        const int k = static_cast<int>(lines.size());
        lines.push_back(k % 3 == 0 ? &bench.RecordedLine(a, b, k) : &bench.Line(a, b));
      }
    }
  }
  lines.push_back(&bench.RecordedLine(lines[42]->StartPoint(), lines[42]->EndPoint(), 900));
  lines.push_back(&bench.Line(P(50, 50), P(50, 80), "road"));
  lines.push_back(&bench.Doc().PaperSpace().AddLine(P(60, 60), P(60, 75)));
  lines.back()->SetLayer("sewer");
  lines.push_back(&bench.Line(P(25, 35), P(35, 25)));  // passes through (30, 30)
  return lines;
}

// Two nodes at one junction 0.09 apart: N1, the start of La, far from the outfall, and N2, the
// start of Lb, near it. The end of C, at x = `c`, lies 0.09 from N1 and 0.18 from N2: C is reached
// at N1 and snapped onto it, which puts it within reach of N2, where the shorter route with more
// fall turns it to drain into Lb. With c = 0.99 a unit's line of x passes between C's end and
// both nodes; with c = 0.83 it passes between N1 and N2, and C's end lies too far from it for a
// cell of N2's: only where it was snapped to is within reach of N2.
std::vector<cad::Line*> DrawJunctionOfTwoNodes(Bench& bench, double c) {
  const double n1 = c + 0.09, n2 = c + 0.18;
  bench.EndBlock(P(0, -50), "OUT");
  return {
      &bench.Line(P(0, -40, 0.0), P(0, -50, -0.5)),   // outfall line
      &bench.Line(P(-80, -30, 4.0), P(0, -40, 0.0)),  // A1
      &bench.Line(P(n2, -20, 2.0), P(0, -40, 0.0)),   // B1
      &bench.Line(P(n1, 0, 8.3), P(-80, -30, 4.0)),   // La
      &bench.Line(P(n2, 0, 4.0), P(n2, -20, 2.0)),    // Lb
      &bench.Line(P(c, 30, 9.8), P(c, 0, 8.3)),       // C
  };
}

// The table of line ends must lead the walk exactly where the search of each node's window in
// the drawing leads it (a line too far out for the table makes the walk search the windows): the
// same lines turned, the same ends snapped, the same marks.
TEST(NetDefinition, LineEndTableWalksAsTheWindowSearchesWalk) {
  using Draw = std::vector<cad::Line*> (*)(Bench&);
  for (const Draw draw : std::initializer_list<Draw>{
           &DrawHandmadeGrid, [](Bench& bench) { return DrawJunctionOfTwoNodes(bench, 0.99); },
           [](Bench& bench) { return DrawJunctionOfTwoNodes(bench, 0.83); }}) {
    Bench table, windows;
    const std::vector<cad::Line*> byTable = draw(table);
    const std::vector<cad::Line*> byWindows = draw(windows);
    windows.Line(P(2e12, 0), P(2e12 + 10, 0));
    std::vector<std::pair<cad::Point3, cad::Point3>> drawn;
    for (const cad::Line* line : byTable) drawn.emplace_back(line->StartPoint(), line->EndPoint());

    ASSERT_EQ(EditNetwork(table.context, "sewer"), Outcome::Done);
    ASSERT_EQ(EditNetwork(windows.context, "sewer"), Outcome::Done);

    int moved = 0;
    for (std::size_t i = 0; i < byTable.size(); ++i) {
      const cad::Line& a = *byTable[i];
      const cad::Line& b = *byWindows[i];
      EXPECT_EQ(a.StartPoint(), b.StartPoint()) << "line " << i;
      EXPECT_EQ(a.EndPoint(), b.EndPoint()) << "line " << i;
      EXPECT_EQ(a.Layer(), b.Layer()) << "line " << i;
      moved += std::pair(a.StartPoint(), a.EndPoint()) != drawn[i];
    }
    EXPECT_GT(moved, 0);  // the walk turned or snapped lines: the drawing is worth comparing
    for (int number = 1; number <= 64; ++number) {
      std::vector<cad::Point3> marks = windows.Marks(number);
      std::erase_if(marks, [](const cad::Point3& p) { return p.x > 1e12; });  // the far line's
      EXPECT_EQ(table.Marks(number), marks) << "marks " << number;
    }
  }
}

TEST(NetDefinition, AnEndSnappedOntoANodeIsFoundAtTheNodesWithinReachOfIt) {
  for (const double c : {0.99, 0.83}) {
    Bench bench;
    const std::vector<cad::Line*> lines = DrawJunctionOfTwoNodes(bench, c);
    EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
    EXPECT_EQ(lines[5]->EndPoint(), P(c + 0.18, 0, 4.0)) << c;  // on N2, the start of Lb
    EXPECT_EQ(bench.MarkCount(), 0) << c;
  }
}

TEST(NetDefinition, PathFallMarginIsRoundedHalfToEvenAndCappedAtFour) {
  struct Case {
    std::int32_t receiving;
    float line;
    std::int32_t expected;
  };
  for (const Case& c : {Case{0, 0.5f, 0}, Case{0, 1.5f, 2}, Case{3, 2.0f, 4}, Case{0, -2.5f, -2},
                        Case{-40000, -1.0f, -40001}}) {
    EXPECT_EQ(NextPathFallMargin(c.receiving, c.line), c.expected) << c.receiving << " " << c.line;
  }
}

}  // namespace
}  // namespace duvra::netedit::testing
