/*
 * Checks how BuildLineLinks joins separate sewer lines into a network, by manhole names when
 * excelMode is -1 and otherwise by end points lying under a tenth apart on each axis. The linking
 * tests add lines to a fixture, run the linking on its context, then read back the links, the
 * names and levels the run filled in, and what the feedback recorded. Line numbers start at 1 and
 * a link of 0 means no neighbour, so the order of the Add calls fixes the numbers that ties and
 * messages depend on. Faults such as a shared start name are reported and the run still ends Done,
 * while a fourth line into one manhole stops it.
 */
#include "engine/line_links.h"

#include <gtest/gtest.h>

#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

// Fills a name with blanks to the fixed width it has inside the messages. The text must not be
// longer than width, because the count of blanks is unsigned and cannot go below zero.
std::string Padded(const std::string& text, int width) {
  return text + std::string(width - text.size(), ' ');
}

// Each axis is judged by itself, not the straight distance: (0.0999, 0.0999) is about 0.141 away
// and still coincides, while 0.1 on one axis alone does not.
TEST(PointsCoincideTest, SquareWindowStrictlyBelowOneTenth) {
  struct Case {
    float dx, dy;
    bool coincide;
  } cases[] = {{0.0f, 0.0f, true},
               {0.0999f, 0.0999f, true},
               {0.1f, 0.0f, false},
               {0.0f, -0.1f, false},
               {-0.0999f, 0.05f, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointsCoincide(0.0f, 0.0f, c.dx, c.dy), c.coincide) << c.dx << "," << c.dy;
  }
}

// Setting excelMode to -1 before each test selects linking by names. The point tests further down
// leave the panel as the fixture sets it up.
class NameLinkingTest : public ::testing::Test {
 protected:
  void SetUp() override { f.panel.excelMode = -1; }
  NetworkFixture f;
};

TEST_F(NameLinkingTest, LinksByNamesAndNamesOpenEnds) {
  const int a = f.AddNamedLine("A", "J", "0101");
  const int b = f.AddNamedLine("B", "J", "01");
  const int c = f.AddNamedLine("J", "", "01");
  f.Line(c).groundUp = 101.5f;
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(a).downLine, c);
  EXPECT_EQ(f.Link(b).downLine, c);
  EXPECT_EQ(f.Link(c).mainUpLine, b);  // "01" sorts before "0101"
  EXPECT_EQ(f.Link(c).downLine, 0);
  EXPECT_EQ(f.Line(c).toManhole.Trimmed(), "0-3");
  EXPECT_EQ(f.Line(a).groundDown, 101.5f);
  EXPECT_EQ(f.Link(a).sideLine1, b);
  EXPECT_EQ(f.Link(b).sideLine1, a);
  EXPECT_TRUE(f.feedback.messages.empty());
}

TEST_F(NameLinkingTest, EqualLateralNamesGiveTheLowerLineNumber) {
  const int a = f.AddNamedLine("A", "J", "01");
  f.AddNamedLine("B", "J", "01");
  const int c = f.AddNamedLine("J", "0", "01");
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(c).mainUpLine, a);
}

// Of two lines into one manhole, the one whose lateral name is not after the other's in every
// stored character (blanks, NULs and letters past ASCII as their numbers) is the main line.
TEST_F(NameLinkingTest, MainLineByLateralNamesComparedInEveryCharacter) {
  const std::string stem(39, 'A');
  struct Case {
    const char* what;
    std::string first, second;
    bool secondNul;  // the second's last character a NUL where the first has a blank
    int main;        // 1 or 2
  };
  const Case cases[] = {
      {"equal", "01", "01", false, 1},
      {"differ in the last character", stem + "Z", stem + "Y", false, 2},
      {"differ in the last character, reversed", stem + "Y", stem + "Z", false, 1},
      {"NUL before blank", "01", "01", true, 2},
      // U+0100 after U+00FF, though its first stored byte is the lower
      {"by character numbers, not bytes", "\xC4\x80", "\xC3\xBF", false, 2},
  };
  for (const Case& c : cases) {
    // A network of its own for each case keeps the lines of earlier cases out of manhole J. It is
    // not the fixture's f, so it needs its own excelMode.
    NetworkFixture g;
    g.panel.excelMode = -1;
    const int a = g.AddNamedLine("A", "J", c.first);
    const int b = g.AddNamedLine("B", "J", c.second);
    // Positions count from 1, so 40 is the last character. NUL is 0 and a blank is 32, which puts
    // the second name first although the visible text is equal.
    if (c.secondNul) g.Line(b).lateralName.SetAt(40, U'\0');
    const int down = g.AddNamedLine("J", "0", "01");
    ASSERT_EQ(BuildLineLinks(g.ctx), Outcome::Done) << c.what;
    EXPECT_EQ(g.Link(down).mainUpLine, c.main == 1 ? a : b) << c.what;
  }
}

// A manhole takes three entering lines, which matches the one main and two side slots of a link.
// The fourth ends the run as Stopped, with the same text in the message and the log.
TEST_F(NameLinkingTest, FourthLineIntoOneManholeFailsTheRun) {
  for (const char* from : {"A", "B", "C", "D"}) f.AddNamedLine(from, "J");
  f.AddNamedLine("J", "");
  EXPECT_EQ(BuildLineLinks(f.ctx), Outcome::Stopped);
  const std::string text = "Many Bransh To " + Padded("J", 20) + "(Maximum = 3)";
  ASSERT_EQ(f.feedback.messages.size(), 1u);
  EXPECT_EQ(f.feedback.messages[0], text);
  EXPECT_EQ(f.feedback.log.back(), text);
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
}

TEST_F(NameLinkingTest, ThreeLinesIntoOneManholeListEachOtherAscending) {
  const int a = f.AddNamedLine("A", "J");
  const int b = f.AddNamedLine("B", "J");
  const int c = f.AddNamedLine("C", "J");
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(a).sideLine1, b);
  EXPECT_EQ(f.Link(a).sideLine2, c);
  EXPECT_EQ(f.Link(b).sideLine1, a);
  EXPECT_EQ(f.Link(b).sideLine2, c);
  EXPECT_EQ(f.Link(c).sideLine1, a);
  EXPECT_EQ(f.Link(c).sideLine2, b);
}

// Only the earlier line gets the "*" prefix and the later one keeps the name, so the start names
// differ again and the run can finish.
TEST_F(NameLinkingTest, TwoLinesLeavingOneManholeAreReportedAndRenamed) {
  f.AddNamedLine("A", "B");
  f.AddNamedLine("A", "C");
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  ASSERT_FALSE(f.feedback.messages.empty());
  EXPECT_EQ(f.feedback.messages[0], "Error: Line1& Line2From" + Padded("A", 20) + "!!");
  EXPECT_EQ(f.Line(1).fromManhole.Trimmed(), "*A");
  EXPECT_EQ(f.Line(2).fromManhole.Trimmed(), "A");
}

TEST_F(NameLinkingTest, ARenamedStartMeetsTheLinesOfItsNewName) {
  const int into = f.AddNamedLine("Z", "*A");  // compared before the rename
  const int renamed = f.AddNamedLine("A", "B");
  f.AddNamedLine("A", "C");
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Line(renamed).fromManhole.Trimmed(), "*A");
  EXPECT_EQ(f.Link(renamed).mainUpLine, into);
}

// A line linked to itself would trap any walk that follows downLine until it reaches 0, so both
// links must stay 0.
TEST_F(NameLinkingTest, LineFromAndToOneManholeIsReportedAndNotLinkedToItself) {
  const int a = f.AddNamedLine("X", "X");
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(a).downLine, 0);
  EXPECT_EQ(f.Link(a).mainUpLine, 0);
  ASSERT_EQ(f.feedback.messages.size(), 1u);
  EXPECT_EQ(f.feedback.messages[0], "Error: Line1  From = To  !!");
}

// The receiving line is added first and so has number 1, which shows that a line may link to a
// lower number. The end of b is 0.05 off on both axes, inside the window.
TEST(PointLinkingTest, LinksByEndPointsAndTakesNamesFromTheLineBelow) {
  NetworkFixture f;
  const int c = f.AddLine(100, 0, 150, 0);  // receives both
  const int b = f.AddLine(100, 50, 100.05f, 0.05f);
  const int a = f.AddLine(50, 0, 100, 0);
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(c).mainUpLine, b);  // the lower line number, whatever the names
  EXPECT_EQ(f.Link(a).downLine, c);
  EXPECT_EQ(f.Link(b).downLine, c);
  EXPECT_EQ(f.Line(a).toManhole.Trimmed(), "M1");
  EXPECT_EQ(f.Link(a).sideLine1, b);
  EXPECT_EQ(f.Link(b).sideLine1, a);
  EXPECT_TRUE(f.feedback.marks.empty());
}

// An end and a start link when they are under a tenth apart on each axis, wherever they lie:
// across whole and quarter units, across zero, and far from the origin.
TEST(PointLinkingTest, EndsLinkByDistanceWhereverTheyLie) {
  // Several pairs straddle a boundary, such as 50.24 and 50.33 on either side of 50.25. A lookup
  // that sorts points into cells must therefore also search the neighbouring cells.
  const struct Case {
    float x, y;    // the upper line's end
    float dx, dy;  // the lower line's start, from it
    bool linked;
  } cases[] = {
      {50.0f, 0.0f, -0.09f, 0.0f, true},    {50.0f, 0.0f, 0.09f, -0.09f, true},
      {50.24f, 10.24f, 0.09f, 0.09f, true}, {50.26f, 10.26f, -0.09f, -0.09f, true},
      {-0.05f, -0.05f, 0.09f, 0.09f, true}, {1000.3f, 2000.7f, -0.0999f, 0.0999f, true},
      {50.0f, 0.0f, 0.11f, 0.0f, false},    {50.24f, 10.24f, 0.0f, 0.11f, false},
      {-0.05f, 0.0f, 0.15f, 0.0f, false},   {-120.5f, -7.75f, -0.099f, 0.099f, true},
  };
  for (const Case& c : cases) {
    NetworkFixture f;
    // The far ends lie 10 units away from the joint, so only the upper line's end and the lower
    // line's start can meet.
    const int upper = f.AddLine(c.x - 10, c.y + 10, c.x, c.y);
    const int lower = f.AddLine(c.x + c.dx, c.y + c.dy, c.x + c.dx + 10, c.y + c.dy);
    ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
    EXPECT_EQ(f.Link(upper).downLine, c.linked ? lower : 0) << c.x << "," << c.y;
    EXPECT_EQ(f.Link(lower).mainUpLine, c.linked ? upper : 0) << c.x << "," << c.y;
  }
}

TEST(PointLinkingTest, FaultsAreMarkedAndTheFourthLineStopsTheRun) {
  NetworkFixture f;
  f.AddLine(0, 0, 4, 0);   // 4 m long: reported as short
  f.AddLine(0, 0, 0, 10);  // leaves the same point as line 1
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.feedback.log.front(), "  Error :Lenght in line 1<4   Press any key ...");
  ASSERT_EQ(f.feedback.marks.size(), 2u);  // each pair is met from both sides
  EXPECT_EQ(f.feedback.marks[0].number, 42);
  EXPECT_EQ(f.feedback.marks[0].at.objectIndex, 2);
  EXPECT_EQ(f.feedback.marks[0].message, "Sewer in Loop  (Error #42)");

  NetworkFixture g;
  // The four starts are 10 apart, so no two lines leave one point and the only mark is the one for
  // the fourth entering line.
  for (int k = 0; k < 4; ++k) g.AddLine(10.0f * k, 100, 50, 0);
  g.AddLine(50, 0, 100, 0);
  EXPECT_EQ(BuildLineLinks(g.ctx), Outcome::Stopped);
  ASSERT_EQ(g.feedback.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(g.feedback.messages[0].rfind("Error#44,Many Bransh To ", 0), 0u);
  ASSERT_EQ(g.feedback.marks.size(), 1u);
  EXPECT_EQ(g.feedback.marks[0].number, 44);
  EXPECT_EQ(g.feedback.marks[0].at.end, LineEnd::End);
  EXPECT_EQ(g.feedback.marks[0].message, "Many Bransh (Error#44) ");
  EXPECT_EQ(g.feedback.LastStatus(), "Error");
}

// The lines do not touch, so only the shared name is at fault. Each meeting of the pair sets two
// marks, one with the text and one with an empty message at the other line; two meetings make
// four.
TEST(PointLinkingTest, SameStartNameIsMarkedAtBothLines) {
  NetworkFixture f;
  f.AddLine(0, 0, 10, 0);
  f.AddLine(20, 0, 30, 0);
  f.Line(2).fromManhole = "M1";
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  ASSERT_EQ(f.feedback.marks.size(), 4u);
  EXPECT_EQ(f.feedback.marks[0].message, "Error: Line1& Line2From" + Padded("M1", 20));
  EXPECT_EQ(f.feedback.marks[1].message, "");
  EXPECT_EQ(f.feedback.marks[1].at.objectIndex, 2);
}

TEST(PointLinkingTest, LinesWithoutStartNamesAreMarkedAsSharingOne) {
  NetworkFixture f;
  f.AddLine(0, 0, 10, 0);
  f.AddLine(20, 0, 30, 0);
  f.AddLine(40, 0, 50, 0);
  f.Line(1).fromManhole = "";
  f.Line(3).fromManhole = "";
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  ASSERT_EQ(f.feedback.marks.size(), 4u);
  for (const auto& mark : f.feedback.marks) EXPECT_EQ(mark.number, 47);
  EXPECT_EQ(f.feedback.marks[0].message, "Error: Line1& Line3From" + Padded("", 20));
  EXPECT_EQ(f.feedback.marks[1].at.objectIndex, 3);
  EXPECT_EQ(f.feedback.marks[2].message, "Error: Line3& Line1From" + Padded("", 20));

  // Many unnamed lines: each is marked with its neighbours in line order, not with every other.
  NetworkFixture g{200};
  for (int k = 0; k < 200; ++k) g.AddLine(20.0f * k, 0, 20.0f * k + 10, 0);
  for (int k = 1; k <= 200; ++k) g.Line(k).fromManhole = "";
  ASSERT_EQ(BuildLineLinks(g.ctx), Outcome::Done);
  // 200 lines give 199 neighbouring pairs with four marks each, 796 in all. Marking every pair
  // would give 19900 pairs and 79600 marks.
  EXPECT_EQ(g.feedback.marks.size(), 4u * 199u);
}

// Links are built afresh on each run: once b's start moves 10 away, both sides of the old link
// must read 0.
TEST(PointLinkingTest, RelinkingForgetsNeighboursThatMovedAway) {
  NetworkFixture f;
  const int a = f.AddLine(0, 0, 50, 0);
  const int b = f.AddLine(50, 0, 100, 0);
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(a).downLine, b);
  f.Line(b).x1 = 60;
  ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
  EXPECT_EQ(f.Link(a).downLine, 0);
  EXPECT_EQ(f.Link(b).mainUpLine, 0);
}

TEST(PointLinkingTest, OutsidePackageLinesFillTheImportedSlotsOnce) {
  NetworkFixture f;
  const int a = f.AddLine(50, 0, 100, 0);
  f.network.ResizeOtherSewerLines(4);
  f.network.otherLineCount = 2;
  auto& up = f.network.otherSewerLines[1];
  up.x1 = 0;
  up.y1 = 0;
  up.x2 = 50;
  up.y2 = 0;
  auto& down = f.network.otherSewerLines[2];
  down.x1 = 100;
  down.y1 = 0;
  down.x2 = 150;
  down.y2 = 0;
  down.fromManhole = "OUT2";
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
    EXPECT_EQ(f.Link(a).importedUpLine1, 1);
    EXPECT_EQ(f.Link(a).importedUpLine2, 0);
    EXPECT_EQ(f.Link(a).importedDownLine, 2);
  }
  EXPECT_EQ(f.Line(a).toManhole.Trimmed(), "OUT2");
  // Names pass both ways across the package border: a takes its end name from the outside line
  // below, and the outside line above takes a's start name.
  EXPECT_EQ(up.toManhole.Trimmed(), "M1");
}

// Cancelling is an outcome apart from Stopped: the status returns to "Ready" instead of "Error",
// and the last progress value is 0.
TEST(PointLinkingTest, EscEndsTheRunWithReady) {
  NetworkFixture f;
  f.AddLine(0, 0, 50, 0);
  f.feedback.cancelAfterPolls = 0;
  EXPECT_EQ(BuildLineLinks(f.ctx), Outcome::Cancelled);
  EXPECT_EQ(f.feedback.LastStatus(), "Ready");
  EXPECT_EQ(f.feedback.progressValues.back(), 0);
}

}  // namespace
}  // namespace duvra::engine::testing
