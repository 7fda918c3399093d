// Depth-Velocity: lines, flow arrows and manhole marks in the colours of the design's velocity
// and depth classes, each line coloured from its own record.

#include "plantools/depth_velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cad/block.h"
#include "cad/document.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;

TEST(DepthVelocity, ClassesHoldTheirLowerLimits) {
  struct Case {
    float value;
    int velocity, depth;
  };
  const Case cases[] = {{-1.0f, 1, 1}, {0.0f, 1, 1}, {0.29f, 1, 1}, {0.3f, 2, 1}, {0.6f, 3, 1},
                        {1.0f, 4, 1},  {1.5f, 5, 1}, {1.99f, 5, 1}, {2.0f, 6, 2}, {3.0f, 7, 3},
                        {4.0f, 7, 4},  {5.5f, 7, 5}, {6.0f, 7, 6},  {7.0f, 7, 7}, {9.0f, 7, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(VelocityClassColour(c.value), c.velocity) << c.value;
    EXPECT_EQ(DepthClassColour(c.value), c.depth) << c.value;
  }
}

// Two loaded lines drawn in the other order than their records, and a line of layer EDIT that
// no record holds.
struct Loaded : Bench {
  Loaded() {
    second = &SewerLine(P(40, 0, 99), P(80, 0, 98), 2);
    first = &SewerLine(P(0, 0, 100), P(0, 40, 99), 1);
    extra = &Line(P(80, 0), P(90, 0), "EDIT");
    extra->SetColor(4);
    network.ResizeSewerLines(3);
    network.lineCount = 2;
    engine.ResetLineTables(2);
    session.lineObjects = {nullptr, first, second};
    engine.results[1].vDesign = 0.45f;  // colour 2
    engine.results[2].vDesign = 1.5f;   // colour 5
    network.sewerLines[1].groundUp = 100.0f;
    network.sewerLines[1].invertUp = 97.0f;  // depth 3: colour 3
    network.sewerLines[2].groundUp = 99.0f;
    network.sewerLines[2].invertUp = 98.5f;  // depth 0.5: colour 1
  }
  std::vector<cad::Insert*> Inserts(const char* block) {
    std::vector<cad::Insert*> found;
    for (cad::Entity* e : On("INSERT", "direct")) {
      auto* insert = static_cast<cad::Insert*>(e);
      if (insert->Name() == block) found.push_back(insert);
    }
    return found;
  }
  cad::Line* first = nullptr;
  cad::Line* second = nullptr;
  cad::Line* extra = nullptr;
};

TEST(DepthVelocity, EachLineTakesItsOwnRecord) {
  Loaded bench;
  ASSERT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(bench.first->Color(), 2);
  EXPECT_EQ(bench.second->Color(), 5);
  EXPECT_EQ(bench.extra->Color(), 4);  // no record: left as it was
  const auto arrows = bench.Inserts("swd");
  ASSERT_EQ(arrows.size(), 2u);
  // In selection order: the second record's line first.
  EXPECT_EQ(arrows[0]->InsertionPoint(), P(60, 0, 0));
  EXPECT_EQ(arrows[0]->Color(), 5);
  EXPECT_EQ(arrows[1]->InsertionPoint(), P(0, 20, 0));
  EXPECT_NEAR(arrows[1]->Rotation(), M_PI / 2, 1e-12);
  EXPECT_EQ(arrows[1]->Color(), 2);
  const auto marks = bench.Inserts("MHB");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]->InsertionPoint(), P(40, 0, 99));
  EXPECT_EQ(marks[0]->Color(), 1);
  EXPECT_EQ(marks[1]->Color(), 3);
  EXPECT_EQ(bench.ui.status(), "set color Manhole Block");
  EXPECT_EQ(bench.ui.logLines().back(), "MHB Color set...");
  EXPECT_TRUE(
      bench.Logged("Lines without a loaded record, left as they were: 1 (run Get Data again)"));

  // Again: one arrow and one mark a line, whichever command made the earlier ones.
  ASSERT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(bench.Inserts("swd").size(), 2u);
  EXPECT_EQ(bench.Inserts("MHB").size(), 2u);
}

// Esc ends the command as every command: at its first poll nothing has changed; at the last poll
// of a whole run (the lines') the earlier marks are gone and no new one is made.
TEST(DepthVelocity, EscEndsItWhereItIs) {
  Loaded bench;
  ASSERT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Done);
  const int start = bench.ui.pollCount();
  ASSERT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Done);
  const int polls = bench.ui.pollCount() - start;
  ASSERT_GE(polls, 2);

  bench.ui.acquireKeyboard();
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + 1);
  EXPECT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(bench.Inserts("swd").size(), 2u);
  EXPECT_EQ(bench.Inserts("MHB").size(), 2u);
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.ui.progressValue(), 0);

  bench.ui.acquireKeyboard();
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + polls);
  EXPECT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_TRUE(bench.Inserts("swd").empty());
  EXPECT_TRUE(bench.Inserts("MHB").empty());
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(DepthVelocity, MissingBlocksAreDefinedAfterSayingSo) {
  Loaded bench;
  bench.Doc().Blocks().Item("swd").Delete();
  bench.Doc().Blocks().Item("MHB").Delete();
  bench.ui.expectMessage("Block \"swd\" is not defined", ui::MessageAnswer::Ok);  // once for both
  EXPECT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(bench.Doc().Blocks().Item("swd").Count(), 3u);
  EXPECT_EQ(bench.Doc().Blocks().Item("MHB").Count(), 0u);
  EXPECT_EQ(bench.Inserts("swd").size(), 2u);
  EXPECT_EQ(bench.Inserts("MHB").size(), 2u);
}

TEST(DepthVelocity, WithoutALoadedNetworkItSaysSo) {
  Bench bench;
  bench.ui.expectMessage("No network is loaded: run Get Data and Solve first.",
                         ui::MessageAnswer::Ok);
  EXPECT_EQ(ShowDepthAndVelocity(bench.context, "sewer"), Outcome::Stopped);
}

}  // namespace
}  // namespace duvra::plantools
