// Direct on a solved network drawn in code: an arrow at every line's midpoint coloured by its
// design velocity, a mark at every line start coloured by its depth, lines matched to their
// records through the loaded entities, and reruns.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotate/annotate_bench.h"
#include "annotate/direction_blocks.h"
#include "cad/block.h"
#include "cad/entity.h"

namespace duvra::annotate {
namespace {

using command::Outcome;
using testing::P;
using testing::SolvedPlan;

TEST(DirectionClasses, VelocityAndDepthColours) {
  struct Case {
    float value;
    int colour;
  };
  const Case velocities[] = {{0.25f, 1}, {0.3f, 2},  {0.59f, 2}, {0.6f, 3}, {1, 4}, {1.5f, 4},
                             {2, 5},     {2.99f, 5}, {3, 6},     {12, 6},   {0, 0}, {-0.5f, 0}};
  for (const Case& c : velocities) EXPECT_EQ(VelocityColour(c.value), c.colour) << c.value;
  const Case depths[] = {{0.5f, 1}, {1.99f, 1}, {2, 2}, {3, 3}, {4.5f, 4}, {5, 5},
                         {6.5f, 6}, {7, 7},     {9, 7}, {0, 0}, {-1, 0}};
  for (const Case& c : depths) EXPECT_EQ(ManholeDepthColour(c.value), c.colour) << c.value;
}

TEST(Direct, AnArrowAtEveryMidpointAndAMarkAtEveryStart) {
  SolvedPlan b;
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  const std::vector<cad::Entity*> blocks = b.On("INSERT", "direct");
  ASSERT_EQ(blocks.size(), 10u);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const auto& arrow = static_cast<const cad::Insert&>(*blocks[2 * (i - 1)]);
    const auto& mark = static_cast<const cad::Insert&>(*blocks[2 * (i - 1) + 1]);
    const cad::Line& line = b.Entity(i);
    const cad::Point3 s = line.StartPoint();
    const cad::Point3 e = line.EndPoint();
    EXPECT_EQ(arrow.Name(), "swd");
    EXPECT_NEAR(arrow.InsertionPoint().x, (s.x + e.x) / 2, 1e-9);
    EXPECT_NEAR(arrow.InsertionPoint().y, (s.y + e.y) / 2, 1e-9);
    EXPECT_EQ(arrow.InsertionPoint().z, 0.0);
    EXPECT_NEAR(arrow.Rotation(),
                std::atan2(e.y - s.y, e.x - s.x) < 0 ? std::atan2(e.y - s.y, e.x - s.x) + 2 * M_PI
                                                     : std::atan2(e.y - s.y, e.x - s.x),
                1e-9);
    const float v = b.engine.results[static_cast<std::size_t>(i)].vDesign;
    ASSERT_GT(v, 0.0f);
    EXPECT_EQ(arrow.Color(), VelocityColour(v));

    EXPECT_EQ(mark.Name(), "MHB");
    EXPECT_EQ(mark.InsertionPoint().x, s.x);
    EXPECT_EQ(mark.InsertionPoint().y, s.y);
    EXPECT_EQ(mark.InsertionPoint().z, s.z);  // the mark keeps the line's elevation
    EXPECT_EQ(mark.Rotation(), 0.0);
    const float h = b.Record(i).groundUp - b.Record(i).invertUp;
    EXPECT_EQ(mark.Color(), ManholeDepthColour(h));
  }
  // Line 1 runs from (1000, 2000) to (1040, 2000): the arrow's tip points 1 unit downstream.
  const auto& first = static_cast<const cad::Insert&>(*blocks[0]);
  const cad::Point3 tip = first.Transform({1, 0, 0});
  EXPECT_NEAR(tip.x, 1021, 1e-9);
  EXPECT_NEAR(tip.y, 2000, 1e-9);
  EXPECT_EQ(b.ui.logLines().back(), "Dirrect...");
  EXPECT_EQ(b.ui.status(), "set Direction & Manhole Block");
  EXPECT_EQ(b.ui.progressValue(), 0);
}

TEST(Direct, EscEndsItReadyWithTheBlocksSoFar) {
  struct Case {
    bool rerun;  // a second run, which erases the first one's ten blocks before it draws
    int poll;    // Esc is tested after each block erased and each line drawn
    std::size_t blocks;
  };
  for (const Case& c : {Case{false, 2, 4u}, Case{true, 3, 7u}}) {
    SCOPED_TRACE(c.poll);
    SolvedPlan b;
    if (c.rerun) {
      ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
    }
    b.ui.pressEscapeAtPoll(b.ui.pollCount() + c.poll);
    EXPECT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Cancelled);
    EXPECT_EQ(b.On("INSERT", "direct").size(), c.blocks);
    EXPECT_EQ(b.ui.status(), "Ready");
    EXPECT_EQ(b.ui.progressValue(), 0);
    EXPECT_EQ(b.ui.logLines().back(), "Cancel");
  }
}

TEST(Direct, ASecondRunLeavesOneSetAndErasesArrowsOnOtherLayersToo) {
  SolvedPlan b;
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  b.Doc().Layers().Add("other");
  b.Model().InsertBlock(P(0, 0), "SWD", 1, 1, 1, 0).SetLayer("other");
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  EXPECT_EQ(b.On("INSERT", "direct").size(), 10u);
  EXPECT_TRUE(b.On("INSERT", "other").empty());
  EXPECT_TRUE(b.Logged("Clear Direct Layer: 11 entities erased"));
}

TEST(Direct, LinesAreMatchedToTheirOwnRecordsAndTheOthersSkipped) {
  SolvedPlan b;
  // A line drawn on the sewer layer after the load has no record: skipped.
  cad::Line& extra = b.Model().AddLine(P(0, 0, 5), P(10, 0, 5));
  extra.SetLayer("sewer");
  // A line on "EDIT" carrying the number of line 3, whose entity is still there: not line 3.
  b.Doc().Layers().Add("EDIT");
  cad::Line& copy = b.Model().AddLine(P(0, 50, 5), P(10, 50, 5));
  copy.SetLayer("EDIT");
  copy.SetXData(b.Entity(3).GetXData("MAA"));
  // Line 2's velocity marks its arrow.
  for (int k = 1; k <= 5; ++k) b.engine.results[static_cast<std::size_t>(k)].vDesign = 1.5f;
  b.engine.results[2].vDesign = 0.25f;
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  EXPECT_EQ(b.On("INSERT", "direct").size(), 10u);
  EXPECT_TRUE(b.Logged("2 lines without a loaded record skipped (run Get Data again)"));
  int red = 0;
  for (cad::Entity* e : b.On("INSERT", "direct")) {
    auto* block = static_cast<cad::Insert*>(e);
    if (block->Name() == "swd" && block->Color() == 1) {
      ++red;
      EXPECT_NEAR(block->InsertionPoint().x, 1055, 1e-9);
    }
  }
  EXPECT_EQ(red, 1);
}

TEST(Direct, MissingDefinitionsAreMadeAfterOneMessage) {
  SolvedPlan b;
  b.Doc().Blocks().Item("swd").Delete();
  b.Doc().Blocks().Item("MHB").Delete();
  b.ui.expectMessage("Block \"swd\" is not defined", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  EXPECT_TRUE(b.ui.scriptFinished());
  EXPECT_EQ(b.On("INSERT", "direct").size(), 10u);
  // The mark made here is the drawing's own: a circle of radius 0.5.
  const cad::Block& mark = b.Doc().Blocks().Item("MHB");
  ASSERT_EQ(mark.Count(), 1u);
  EXPECT_EQ(static_cast<const cad::Circle&>(mark.Item(0)).Radius(), 0.5);
  EXPECT_EQ(b.Doc().Blocks().Item("swd").Count(), 3u);
}

TEST(Direct, BeforeALoadItSaysSoAndErasesNothing) {
  SolvedPlan b;
  ASSERT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Done);
  b.network.lineCount = 0;
  b.ui.expectMessage("No network is loaded. Run Get Data first.", ui::MessageAnswer::Ok);
  EXPECT_EQ(SetDirectionBlocks(b.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(b.On("INSERT", "direct").size(), 10u);
}

}  // namespace
}  // namespace duvra::annotate
