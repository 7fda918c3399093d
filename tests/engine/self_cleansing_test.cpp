/*
 * Checks the slope searches against worked numbers: the self-cleansing slope at a line's first
 * peak flow, and the slope proposals for the next smaller or larger table diameter at its design
 * flow. Slopes come back as optionals, empty where a flow or slope is lacking. The calls also
 * share the engine state, so the tests watch what happens to manningN and abortFlag.
 */
#include "engine/self_cleansing.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

class SelfCleansingTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    f.SetTable({{300, 0.003f, 0.013f, 0.7f}});
    f.Line(1).diameter = 300;
    f.Line(1).slope = 0.005f;
    f.Line(1).sewerItem12 = 0.005f;
  }
};

TEST_F(SelfCleansingTest, WorkedValues) {
  struct Case {
    float qMax1;
    const char* nVariable;
    double slope;
  };
  // The 'n' variable's letter is read without the blanks around it, as the project form takes it.
  for (Case c : {Case{20, "N", 0.003709}, Case{20, "y", 0.004102}, Case{20, " Y", 0.004102},
                 Case{20, "y ", 0.004102}, Case{20, "yes", 0.003709}}) {
    f.Result(1).qMax1 = c.qMax1;
    f.criteria.nVariable = c.nVariable;
    EXPECT_NEAR(*ComputeSelfCleansingSlope(f.ctx, 1), c.slope, 2e-6) << c.nVariable;
  }
  EXPECT_TRUE(f.state.abortFlag.empty());
  // By Manning, 300 mm at 0.005 carries about 57 l/s at its H/D limit of 0.7, so 60 l/s is too
  // much; the result is then the row's minimum slope, and abortFlag is set.
  f.Result(1).qMax1 = 60.0f;
  EXPECT_DOUBLE_EQ(*ComputeSelfCleansingSlope(f.ctx, 1), 0.003f);
  EXPECT_EQ(f.state.abortFlag, "esc");
}

// Without a first peak flow the call returns empty and the shared manningN keeps its earlier
// value.
TEST_F(SelfCleansingTest, NoPeakFlowLeavesManningNAlone) {
  f.state.manningN = 0.02f;
  EXPECT_FALSE(ComputeSelfCleansingSlope(f.ctx, 1).has_value());
  EXPECT_FLOAT_EQ(f.state.manningN, 0.02f);
}

TEST_F(SelfCleansingTest, UsesTheSlopeTheLineRunsAt) {
  // A new line without an existing slope still has a self-cleansing slope from its own slope.
  f.Result(1).qMax1 = 20.0f;
  f.Line(1).sewerItem12 = 0.0f;
  EXPECT_NEAR(*ComputeSelfCleansingSlope(f.ctx, 1), 0.003709, 2e-6);
  // An existing line runs at its existing slope; without one there is no value.
  f.Line(1).status = "E";
  EXPECT_FALSE(ComputeSelfCleansingSlope(f.ctx, 1).has_value());
  f.Line(1).sewerItem12 = 0.005f;
  // The two slopes do not stand in for each other: status "E" reads sewerItem12 even with slope at
  // zero, and a blank status gives no value although sewerItem12 is still 0.005.
  f.Line(1).slope = 0.0f;
  EXPECT_NEAR(*ComputeSelfCleansingSlope(f.ctx, 1), 0.003709, 2e-6);
  f.Line(1).status = "";
  EXPECT_FALSE(ComputeSelfCleansingSlope(f.ctx, 1).has_value());
}

TEST_F(SelfCleansingTest, ManningNFlags) {
  f.Result(1).qMax1 = 20.0f;
  struct Case {
    const char* status;
    float n;
  };
  // A flag without a number, or with one too low (0.009) or too high (0.05), falls back to the
  // row's 0.013; a lower-case n works too.
  for (Case c : {Case{"N0.013", 0.013f}, Case{"N0.05", 0.013f}, Case{"N", 0.013f},
                 Case{"N0.009", 0.013f}, Case{"n0.015", 0.015f}}) {
    f.Line(1).status = c.status;
    ComputeSelfCleansingSlope(f.ctx, 1);
    EXPECT_FLOAT_EQ(f.state.manningN, c.n) << c.status;
  }
}

TEST(RequiredSlope, WorkedValue) {
  EXPECT_NEAR(*RequiredSlopeAtDepth(10.0, 200.0, 0.8, 0.013), 0.0025, 1e-12);
  EXPECT_FALSE(RequiredSlopeAtDepth(0.0, 200.0, 0.8, 0.013).has_value());
}

class NeighbourDiameterTest : public ::testing::Test {
 protected:
  EngineFixture f{3};
  void SetUp() override {
    f.SetTable(
        {{200, 0.005f, 0.013f, 0.8f}, {250, 0.004f, 0.013f, 0.7f}, {300, 0.003f, 0.013f, 0.7f}});
    f.Line(2).diameter = 250;
    f.Line(2).slope = 0.004f;
    f.Result(2).qDesign = 10.0f;
  }
};

TEST_F(NeighbourDiameterTest, SmallerDiameterWithItsSlope) {
  // A head line has no inflow to respect.
  SlopeProposal proposal = ComputeRequiredSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 200);
  // Same value as RequiredSlopeAtDepth gives for 10 l/s in 200 mm at H/D 0.8, although the row's
  // minimum slope is 0.005.
  EXPECT_NEAR(*proposal.slope, 0.0025, 1e-12);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 250);  // the line itself is not changed

  // No smaller diameter than the largest inflow, nor below the first row.
  f.Connect(1, 2);
  f.Line(1).diameter = 250;
  proposal = ComputeRequiredSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 250);
  EXPECT_NEAR(*proposal.slope, 0.004, 1e-9);
  // The 150 mm inflow would allow less, but 200 mm is the first row.
  f.Line(1).diameter = 150;
  f.Line(2).diameter = 200;
  proposal = ComputeRequiredSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 200);
}

TEST_F(NeighbourDiameterTest, ShallowRowsAndMissingFlow) {
  // A smaller row is passed over when its H/D limit is 0.45 but taken at 0.5.
  f.network.diameterTable[1].maxHD = 0.45f;
  EXPECT_FLOAT_EQ(ComputeRequiredSlope(f.ctx, 2).diameter, 250);
  f.network.diameterTable[1].maxHD = 0.5f;
  EXPECT_FLOAT_EQ(ComputeRequiredSlope(f.ctx, 2).diameter, 200);
  // Without a design flow the diameter is still proposed, so the slope must be tested on its own.
  f.Result(2).qDesign = 0.0f;
  const SlopeProposal proposal = ComputeRequiredSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 200);
  EXPECT_FALSE(proposal.slope.has_value());
}

TEST_F(NeighbourDiameterTest, LargerDiameter) {
  SlopeProposal proposal = ComputeUpsizedSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 300);
  ASSERT_TRUE(proposal.slope.has_value());
  // From the largest row there is no step up: the proposal keeps 300 mm and the line's own slope
  // of 0.004, not the row's 0.003, and manningN stays as it was.
  f.Line(2).diameter = 300;
  f.state.manningN = 0.02f;
  proposal = ComputeUpsizedSlope(f.ctx, 2);
  EXPECT_FLOAT_EQ(proposal.diameter, 300);
  EXPECT_NEAR(*proposal.slope, 0.004, 1e-9);
  EXPECT_FLOAT_EQ(f.state.manningN, 0.02f);
}

}  // namespace
}  // namespace duvra::engine
