#include "engine/slope_rules.h"

#include <gtest/gtest.h>

#include "engine/flows.h"
#include "engine/start_inverts.h"
#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

// Line 2 below line 1, both designed enough for the rules to start from.
class SlopeRulesTest : public ::testing::Test {
 protected:
  EngineFixture f{2};
  void SetUp() override {
    f.SetTable(
        {{200, 0.004f, 0.013f, 0.6f}, {250, 0.0035f, 0.013f, 0.7f}, {300, 0.003f, 0.013f, 0.7f}});
    f.criteria.lpcd2 = 200.0;
    f.criteria.qmax1Option = 4;
    f.criteria.minVelocity = 0.6;
    f.criteria.minHD = 0.3;
    f.state.branches.assign(3, BranchRow{});
    f.state.branches[1].firstLine = 1;
    f.Connect(1, 2);
    for (int i = 1; i <= 2; ++i) {
      model::SewerLine& l = f.Line(i);
      l.length = 100.0f;
      l.groundUp = 110.0f - i;
      l.groundDown = l.groundUp - 0.4f;
      l.minCover = 1.2f;
      l.diameter = 250;
      l.slope = 0.007f;
      f.Link(i).branchNo = 1;
      f.Result(i).pop2Total = 1000.0f * i;
      ComputeDesignFlows(f.ctx, i);
    }
    f.Line(1).invertDown = f.Line(1).groundDown - 1.5f;
  }
};

TEST_F(SlopeRulesTest, GivenSlopeOnlyMovesTheInverts) {
  f.Line(2).status = "S";
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Line(2).slope, 0.007f);
  EXPECT_FLOAT_EQ(f.Line(2).invertDown, f.Line(2).invertUp - 0.7f);
}

TEST_F(SlopeRulesTest, ExistingLineKeepsSlopeAndDiameter) {
  f.Line(2).status = "E";
  f.Line(2).sewerItem12 = 0.007f;
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Line(2).slope, 0.007f);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 250);
}

TEST_F(SlopeRulesTest, SimulateModeChangesNoSlope) {
  f.panel.solveMode = "S";
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Line(2).slope, 0.007f);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 250);
}

TEST_F(SlopeRulesTest, GroundSlopeWhenTheCoverSlopeIsSteep) {
  // diaFactor 3, ground slope 0.004; the start is deep enough that reaching cover at the end
  // would take 0.02, more than 0.004 + 0.0033: the line follows the ground.
  model::SewerLine& l = f.Line(2);
  l.groundDown = l.groundUp - 0.4f;
  l.invertUp = l.groundDown - 1.2f - 0.25f + 2.0f;  // c = 0.02
  f.Line(1).invertDown = l.invertUp;
  AdjustLineSlope(f.ctx, 2, 1, 3, 2);
  EXPECT_GE(l.slope, 0.004f - 1e-6f);
  EXPECT_LT(l.slope, 0.02f);
}

TEST_F(SlopeRulesTest, PressureLineEndsWithoutEsc) {
  f.Line(2).status = "F0.25";
  f.criteria.minVelocity = 50.0;  // unreachable: the velocity rule must not run for it
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Done);
}

TEST_F(SlopeRulesTest, MinimumVelocityLoopIsBounded) {
  f.criteria.minVelocity = 50.0;
  f.criteria.minHD = 0.0;
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Done);
  EXPECT_GT(f.Line(2).slope, 0.007f);
}

TEST_F(SlopeRulesTest, EscInsideTheRules) {
  f.feedback.cancelAfterPolls = 0;
  EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, 3, 2), Outcome::Cancelled);
}

}  // namespace
}  // namespace duvra::engine

namespace duvra::engine {
namespace {

// A deep line below a smaller main line: the downsizing trials try the next smaller diameter
// only while the end depth stays below the option's depth limit 5 / diaFactor + 2.
TEST(DownsizingTrials, DepthLimitByDiameterOption) {
  struct Case {
    int diaFactor;
    float diameter;
  };
  for (Case c : {Case{1, 250}, Case{3, 300}}) {
    testing::EngineFixture f{2};
    f.SetTable(
        {{200, 0.004f, 0.013f, 0.6f}, {250, 0.0035f, 0.013f, 0.7f}, {300, 0.003f, 0.013f, 0.7f}});
    f.criteria.qmax1Option = 4;
    f.criteria.mhHeadloss = 0.03;
    f.state.branches.assign(3, BranchRow{});
    f.state.branches[1].firstLine = 1;
    f.Connect(1, 2);
    f.Link(1).branchNo = 1;
    f.Link(2).branchNo = 1;
    f.Line(1).diameter = 200;
    f.Line(1).invertDown = 95.3f;
    model::SewerLine& l = f.Line(2);
    l.length = 100.0f;
    l.groundUp = 100.0f;
    l.groundDown = 99.8f;
    l.minCover = 1.2f;
    l.diameter = 300;
    l.slope = 0.003f;
    f.Result(2).qDesign = 35.0f;
    f.Result(2).qAddTotal = 35.0f;
    ComputeDesignFlows(f.ctx, 2);
    EXPECT_EQ(AdjustLineSlope(f.ctx, 2, 1, c.diaFactor, 2), Outcome::Done);
    EXPECT_FLOAT_EQ(l.diameter, c.diameter) << c.diaFactor;
  }
}

}  // namespace
}  // namespace duvra::engine

namespace duvra::engine {
namespace {

// Whatever the rules do to a line's diameter (downsizing trials, the re-size at the ground slope,
// the velocity and depth rules), its start crown ends at or below the crown arriving at its start
// manhole, and its stored slope joins its final inverts.
TEST(SlopeRulesCrowns, NoCrownAboveTheArrivingCrownAfterAnyResize) {
  int cases = 0, grown = 0;
  for (float upDiameter : {200.0f, 250.0f, 300.0f}) {
    for (float groundFall : {-0.3f, 0.0f, 0.25f, 0.6f, 1.5f, 3.0f}) {
      for (float flow : {3.0f, 12.0f, 25.0f, 45.0f, 70.0f}) {
        for (int diaFactor : {1, 2, 3}) {
          testing::EngineFixture f{2};
          f.SetSizingTable();
          f.criteria.qmax1Option = 4;
          f.criteria.mhHeadloss = 0.02;
          f.criteria.minVelocity = 0.6;
          f.criteria.minHD = 0.3;
          f.state.branches.assign(3, BranchRow{});
          f.state.branches[1].firstLine = 1;
          f.Connect(1, 2);
          f.Link(1).branchNo = 1;
          f.Link(2).branchNo = 1;
          f.Line(1).diameter = upDiameter;
          f.Line(1).invertDown = 98.37f;
          model::SewerLine& l = f.Line(2);
          l.length = 73.0f;
          l.groundUp = 100.0f;
          l.groundDown = 100.0f - groundFall;
          l.minCover = 1.2f;
          l.diameter = upDiameter;
          l.slope = 0.002f;
          f.Result(2).qAddTotal = flow;
          ComputeDesignFlows(f.ctx, 2);
          f.Result(2).qMax1 = flow;
          SetStartInvert(f.ctx, 2, 1);
          if (AdjustLineSlope(f.ctx, 2, 1, diaFactor, 2) != Outcome::Done) continue;
          FinishLineInverts(f.ctx, 2);
          ++cases;
          if (l.diameter > upDiameter) ++grown;
          SCOPED_TRACE(::testing::Message()
                       << "up " << upDiameter << " fall " << groundFall << " q " << flow
                       << " option " << diaFactor << " -> " << l.diameter);
          EXPECT_LE(l.invertUp + l.diameter / 1000.0f, 98.37f + upDiameter / 1000.0f + 1e-4f);
          EXPECT_NEAR(l.invertUp - l.slope * l.length, l.invertDown, 1e-4);
        }
      }
    }
  }
  EXPECT_GT(cases, 200);
  EXPECT_GT(grown, 20);  // the sweep reaches lines that leave the rules larger than they came
}

}  // namespace
}  // namespace duvra::engine
