// Set Package: package outlines and their labels into the PACKAGE records of the lines.

#include "site/set_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cad/document.h"
#include "site/package_record.h"
#include "site_test_bench.h"

namespace duvra::site {
namespace {

using testing::Bench;
using testing::P;

cad::LwPolyline& Outline(Bench& bench, double x0, double y0, double x1, double y1) {
  // The last vertex, (x0, y1), is the corner near which the run puts its prompt, so the order of
  // the vertices matters to the tests.
  cad::LwPolyline& outline = bench.Model().AddLightWeightPolyline({x0, y0, x1, y0, x1, y1, x0, y1});
  outline.SetLayer("Package");
  return outline;
}

Outcome RunSetPackage(Bench& bench) { return AssignPackages(bench.context, "sewer"); }

// "(none)" means that the line has no record, whereas "0" is the name in the record of a line that
// belongs to no package.
std::string Name(const cad::Line& line) { return PackageNameOf(line).value_or("(none)"); }

TEST(SetPackage, WithoutOutlinesEveryLineGetsAFreshRecordAndNoMarkerStays) {
  Bench bench;
  cad::Line& line = bench.SewerLine(P(0, 0), P(10, 0), 1);
  cad::XData stale = FreshPackageRecord();
  // A name left from an earlier run, which must not survive when no outline claims the line.
  SetPackageName(stale, "7");
  line.SetXData(stale);
  bench.Text("DN 300", P(5, 1), "sewer");  // the user's own text on the layer goes as well
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_TRUE(bench.Logged("1 texts of the sewer layer erased"));
  const cad::XData record = line.GetXData("package");
  // The record is the application name, the package name and 19 fillers. The fillers are strings,
  // group 1000, that read as the number 0.
  ASSERT_EQ(record.Size(), 21u);
  EXPECT_EQ(record.Text(0), "PACKAGE");
  EXPECT_EQ(record.Text(1), "0");
  for (std::size_t k = 2; k <= 20; ++k) {
    EXPECT_EQ(record.codes[k], 1000);
    EXPECT_EQ(record.Number(k), 0.0);
  }
  // Set Package takes its own markers away at the end of a complete run, so the layer holds no
  // text at all, neither theirs nor the user's.
  EXPECT_TRUE(bench.On("TEXT", "sewer").empty());
  EXPECT_TRUE(bench.Logged("Set Package..."));
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(SetPackage, LabelsNameTheLinesInside) {
  struct Case {
    const char* label;
    const char* name;
  };
  const Case cases[] = {
      {"PACK=12", "12"},  {"pack=A", "A"},
      {"Pack= 3", " 3"},   // blanks after "=" belong to the name
      {"PACK A", "0"},     // no "=": not a label, so no package
      {"PACKAGE=4", "0"},  // does not begin with "PACK="
  };
  for (const Case& c : cases) {
    Bench bench;
    Outline(bench, 0, 0, 100, 50);
    bench.Text(c.label, P(10, 40), "Package");
    cad::Line& inside = bench.SewerLine(P(10, 10), P(30, 10), 1);
    // The line starts inside the outline, which ends at x = 100. Its midpoint decides, so it
    // belongs to no package.
    cad::Line& outside = bench.SewerLine(P(90, 10), P(130, 10), 2);  // midpoint (110, 10)
    ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
    EXPECT_EQ(Name(inside), c.name) << c.label;
    EXPECT_EQ(Name(outside), "0") << c.label;
    // A text inside the outline is enough to hold back the prompt, even when it is not a valid
    // label. That is why the last two cases name no package and still add nothing.
    EXPECT_TRUE(bench.On("TEXT", "package").size() == 1) << c.label;  // no prompt added
  }
}

TEST(SetPackage, FirstLabelNamesThePackageAndTurnsColour110) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  // This text was drawn before the labels, but it lacks the "PACK=" beginning. It is passed over
  // and does not stop the search for a label.
  cad::Text& note = bench.Text("north part", P(10, 45), "Package");
  cad::Text& first = bench.Text("PACK=B", P(10, 40), "Package");
  cad::Text& second = bench.Text("PACK=C", P(10, 30), "Package");
  bench.Text("PACK=D", P(95, 40), "Package");  // straddles the outline: not inside
  cad::Line& line = bench.SewerLine(P(10, 10), P(30, 10), 1);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(line), "B");
  // The colour shows which label was used. The second label and the note keep theirs, so a user
  // can see that they had no effect.
  EXPECT_EQ(first.Color(), 110);
  EXPECT_EQ(second.Color(), cad::kColorByLayer);
  EXPECT_EQ(note.Color(), cad::kColorByLayer);
}

TEST(SetPackage, OutlineWithoutAnyTextGetsAPromptAndNamesNoPackage) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=A", P(10, 40), "Package");
  Outline(bench, 200, 0, 300, 50);  // later, unlabelled: must not take "A"
  cad::Line& first = bench.SewerLine(P(10, 10), P(30, 10), 1);
  cad::Line& second = bench.SewerLine(P(210, 10), P(230, 10), 2);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(first), "A");
  // The name found for one outline must not carry over to the next, and the prompt added in this
  // run does not yet count as a label.
  EXPECT_EQ(Name(second), "0");
  const auto prompts = bench.On("TEXT", "package");
  ASSERT_EQ(prompts.size(), 2u);
  // The first text is the user's label "PACK=A"; the prompt was added after it.
  const auto& prompt = static_cast<const cad::Text&>(*prompts[1]);
  EXPECT_EQ(prompt.TextString(), "Pack=*");
  EXPECT_EQ(prompt.Height(), 1.0);
  EXPECT_EQ(prompt.Layer(), "Package");  // the layer of that name, in its stored spelling
  // A quarter of the way from the corner (200, 50) towards the mean of it and its neighbours (200,
  // 0) and (300, 50), with 0.1 added to each offset. This gives about (208.36, 45.86), inside the
  // outline, where the next run finds the text.
  EXPECT_NEAR(prompt.InsertionPoint().x, 200 + (100.0 / 3 + 0.1) / 4, 1e-9);
  EXPECT_NEAR(prompt.InsertionPoint().y, 50 + (-50.0 / 3 + 0.1) / 4, 1e-9);

  // The next run reads the prompt as the label of a package named "*".
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(first), "A");
  EXPECT_EQ(Name(second), "*");
  EXPECT_EQ(bench.On("TEXT", "package").size(), 2u);
}

// A prompt left as it stood names its package "*"; the run marks each of its lines at the start
// point, and only those.
TEST(SetPackage, LinesOfAnUncompletedPromptGetErrorMark210) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=A", P(10, 40), "Package");
  Outline(bench, 200, 0, 300, 50);
  bench.Text("Pack=*", P(210, 40), "package");
  cad::Line& named = bench.SewerLine(P(10, 10), P(30, 10), 1);
  bench.SewerLine(P(210, 10), P(230, 12), 2);
  // Drawn from right to left, so that the start point cannot be mistaken for the left end; the
  // mark is expected at (250, 20).
  bench.SewerLine(P(250, 20), P(240, 30), 3);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(named), "A");
  const std::vector<cad::Point3> marks = bench.Marks(210);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], P(210, 10));
  EXPECT_EQ(marks[1], P(250, 20));
  EXPECT_EQ(bench.On("LINE", "ERROR").size(), 2u);
  const auto log = bench.ui.logLines();
  // One entry for each marked line, not one for each outline.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Set PACKAGE Error (Error #210)"), 2);
  // The closing line still comes last, so the marks do not end the run.
  EXPECT_EQ(log.back(), "Set Package...");
}

// The run that adds the prompt names no package "*" yet, so it marks nothing.
TEST(SetPackage, FreshPromptIsNotMarked) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.SewerLine(P(10, 10), P(30, 10), 1);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_TRUE(bench.On("LINE", "ERROR").empty());
  // Nothing in the drawing was changed by hand between the runs. The mark appears because the text
  // added by the first run is now read as a label.
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);  // the prompt is now a label "*"
  EXPECT_EQ(bench.Marks(210).size(), 1u);
}

TEST(SetPackage, LaterOutlineWinsWhereOutlinesOverlap) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=1", P(10, 40), "Package");
  Outline(bench, 50, 0, 150, 50);
  bench.Text("PACK=2", P(120, 40), "Package");
  // The midpoint (70, 10) lies in both outlines. They are handled in drawing order, and the second
  // name overwrites the first.
  cad::Line& shared = bench.SewerLine(P(60, 10), P(80, 10), 1);
  cad::Line& onlyFirst = bench.SewerLine(P(10, 10), P(30, 10), 2);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(shared), "2");
  EXPECT_EQ(Name(onlyFirst), "1");
}

// A line passing close to another line's marker keeps the package of its own marker.
TEST(SetPackage, NeighbourNearAnotherLinesMarkerKeepsItsOwnPackage) {
  Bench bench;
  Outline(bench, 0, 0, 100, 100);
  bench.Text("PACK=7", P(10, 90), "Package");
  cad::Line& own = bench.SewerLine(P(60, 50), P(100, 50), 1);                // marker (80, 50)
  // The midpoint is (129.5, 50.3), beyond the outline's edge at x = 100, although the line passes
  // 0.3 from the other line's marker. A line found by nearness to that marker would wrongly get
  // "7".
  cad::Line& neighbour = bench.SewerLine(P(79.5, 50.3), P(179.5, 50.3), 2);  // outside
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(Name(own), "7");
  EXPECT_EQ(Name(neighbour), "0");
}

TEST(SetPackage, EditLinesAndWorkLinesAreLeftOrCleared) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=1", P(10, 40), "Package");
  cad::Line& edit = bench.SewerLine(P(10, 10), P(30, 10), 1);
  edit.SetLayer("EDIT");
  // A work line of an earlier run; the run clears it away.
  bench.Line(P(0, 0), P(1, 1), "temp");
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  // A line on the EDIT layer gets no record at all, not even the fresh one with the name "0".
  EXPECT_FALSE(PackageNameOf(edit).has_value());
  EXPECT_TRUE(bench.On("LINE", "temp").empty());
}

TEST(SetPackage, SecondRunGivesTheSameRecords) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=A", P(10, 40), "Package");
  cad::Line& line = bench.SewerLine(P(10, 10), P(30, 10), 1);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  // A copy kept from the first run. An equal record after the second shows that names are set
  // afresh and not built up.
  const cad::XData first = line.GetXData("PACKAGE");
  ASSERT_EQ(RunSetPackage(bench), Outcome::Done);
  EXPECT_EQ(line.GetXData("PACKAGE").values, first.values);
  EXPECT_TRUE(bench.ui.messages().empty());
}

TEST(SetPackage, EscEndsTheRunAndKeepsWhatWasWritten) {
  Bench bench;
  Outline(bench, 0, 0, 100, 50);
  bench.Text("PACK=A", P(10, 40), "Package");
  Outline(bench, 200, 0, 300, 50);
  bench.Text("PACK=B", P(210, 40), "Package");
  cad::Line& first = bench.SewerLine(P(10, 10), P(30, 10), 1);
  cad::Line& second = bench.SewerLine(P(210, 10), P(230, 10), 2);
  // Polls: outline 1, its line, outline 2.
  bench.ui.pressEscapeAtPoll(3);
  ASSERT_EQ(RunSetPackage(bench), Outcome::Cancelled);
  EXPECT_EQ(Name(first), "A");
  // The lines get their fresh records before the outlines are gone through, so a line not yet
  // reached has the name "0" and not a missing record.
  EXPECT_EQ(Name(second), "0");
  // A cancelled run must still reset the progress display, while the closing log line is kept for
  // runs that reach the end.
  EXPECT_EQ(bench.ui.progressValue(), 0);
  EXPECT_EQ(bench.ui.progressText(), "");
  EXPECT_FALSE(bench.Logged("Set Package..."));
  EXPECT_EQ(bench.On("TEXT", "sewer").size(), 2u);  // markers stay until the next run
}

TEST(PackageRecord, NameOfALineWithoutRecordIsNone) {
  Bench bench;
  cad::Line& line = bench.SewerLine(P(0, 0), P(1, 0), 1);
  // No record gives an empty optional and not "0", so callers can tell a line never processed from
  // one outside every package.
  EXPECT_FALSE(PackageNameOf(line).has_value());
  cad::XData record = FreshPackageRecord();
  SetPackageName(record, "A");
  line.SetXData(record);
  EXPECT_EQ(PackageNameOf(line), "A");
}

}  // namespace
}  // namespace duvra::site
