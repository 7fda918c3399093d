#include "engine/line_design.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

class DesignLineTest : public ::testing::Test {
 protected:
  EngineFixture f{3};
  void SetUp() override {
    f.SetSizingTable();
    f.criteria.qmax1Option = 4;
    for (int i = 1; i <= 3; ++i) {
      f.Line(i).length = 100.0f;
      f.Line(i).slope = 0.01f;
    }
    // I = 1000 / (t + 0)^1: 100 mm/h at 10 minutes.
    f.criteria.stormA1 = 1000.0;
    f.criteria.stormB1 = 1.0;
    f.criteria.stormC1 = 0.0;
    f.criteria.midConcTime = 180.0;
    f.criteria.inletTime = 10.0;
    f.criteria.minConcTime = 0.0;
    f.criteria.runoffC = 0.5;
    f.criteria.areaCoef = 1.0;
    f.criteria.peakFactor1 = 1.0;
    f.criteria.peakFactor2 = 1.0;
  }
};

TEST_F(DesignLineTest, WithoutStormDataOnlySizes) {
  f.criteria.stormB1 = 0.0;
  f.Result(1).qDesign = 10.0f;
  f.Result(1).qAddTotal = 10.0f;
  f.Line(1).concTime = 3.0f;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 200);
  EXPECT_FLOAT_EQ(f.Line(1).concTime, 3.0f);
  EXPECT_FLOAT_EQ(f.Result(1).qStorm, 0.0f);
}

TEST_F(DesignLineTest, AfterASizingFailureNothingChanges) {
  f.state.sizingError = true;
  f.Result(1).area2Total = 10.0f;
  EXPECT_EQ(DesignLine(f.ctx, 1), SizeOutcome::NoDiameter);
  EXPECT_FLOAT_EQ(f.Result(1).qStorm, 0.0f);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 0.0f);
}

TEST_F(DesignLineTest, RationalRunoffOfAHeadLine) {
  // A zero length keeps the time of concentration at the start time whatever the velocity.
  f.Line(1).length = 0.0f;
  f.Result(1).area2Total = 10.0f;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).concTime, 10.0f);
  EXPECT_NEAR(f.Result(1).qStorm, 1390.0, 1e-3);
  EXPECT_FLOAT_EQ(f.Result(1).qDesign, f.Result(1).qStorm);

  f.Line(1).status = "T12";
  f.Result(1).area2Total = 1.0f;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).concTime, 12.0f);
}

TEST_F(DesignLineTest, StartTimeAndStormFromTheEnteringLines) {
  f.Line(2).length = 0.0f;
  f.Connect(1, 2);
  f.Link(1).sideLine1 = 3;
  f.Line(1).concTime = 15.0f;
  f.Line(3).concTime = 20.0f;
  f.Result(1).area2Total = 5.0f;
  f.Result(2).area2Total = 1.0f;
  f.Result(3).qStorm = 900.0f;
  f.Line(2).status = "T12";  // replaces only the main upstream line's time
  DesignLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).concTime, 20.0f);
  EXPECT_FLOAT_EQ(f.Result(2).qStorm, 900.0f);

  // A main upstream line without area counts as no upstream time: the inlet time applies.
  f.Line(2).status = "";
  f.Line(3).concTime = 0.0f;
  f.Result(1).area2Total = 0.0f;
  DesignLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).concTime, 10.0f);
}

TEST_F(DesignLineTest, ConcentrationTimeLimits) {
  f.Line(1).length = 0.0f;
  f.Result(1).area2Total = 1.0f;
  f.criteria.minConcTime = 15.0;
  f.criteria.midConcTime = 0.0;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).concTime, 15.0f);
  EXPECT_DOUBLE_EQ(*f.criteria.midConcTime, 180.0);

  // Simulate mode keeps a stored time, raised to the minimum.
  f.panel.solveMode = "S";
  f.Line(1).concTime = 40.0f;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).concTime, 40.0f);
}

TEST_F(DesignLineTest, SanitaryPeakWithFixedFactor) {
  f.Line(1).length = 0.0f;
  f.criteria.peakFactor2 = 3.0;
  f.Result(1).qAvg2 = 2.0f;
  f.Result(1).qAddTotal = 1.0f;
  DesignLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Result(1).qDesign, 3.0f * 2.0f + 1.0f);
  f.criteria.peakFactor2 = 0.0;
  DesignLine(f.ctx, 1);
  EXPECT_DOUBLE_EQ(*f.criteria.peakFactor2, 1.0);
}

TEST_F(DesignLineTest, FastLinesAreFlattenedButNotBelowTheRowMinimum) {
  for (int i = 1; i <= 4; ++i) f.network.diameterTable[static_cast<size_t>(i)].maxVelocity = 0.1f;
  f.Line(1).slope = 0.05f;
  f.Result(1).area2Total = 0.1f;
  DesignLine(f.ctx, 1);
  const float rowMinimum = 0.005f;  // the 200 mm row
  EXPECT_GE(f.Line(1).slope, rowMinimum);
  EXPECT_LT(f.Line(1).slope, 0.05f);
}

// Full-pipe capacity (l/s) by Manning on the circular section.
double FullCapacity(double diameterMm, double slope, double n) {
  const double d = diameterMm / 1000.0;
  const double area = 3.14159265358979 * d * d / 4.0;
  return 1000.0 * area * std::pow(d / 4.0, 2.0 / 3.0) * std::sqrt(slope) / n;
}

// A storm line whose flows were computed before its runoff (as after a data check that cleared the
// stored storm flows): its pipe is sized for the runoff with the rest, not for the rest alone.
TEST_F(DesignLineTest, StormLineIsSizedOnItsWholeDesignFlow) {
  f.panel.solveMode = "S";  // the stored time of concentration stays: 100 mm/h
  f.Line(1).concTime = 10.0f;
  f.Result(1).area2Total = 0.5f;  // 0.5 x 100 x 0.5 x 2.78 = 69.5 l/s of runoff
  f.Result(1).qAddTotal = 2.0f;
  f.Result(1).qDesign = 2.0f;  // the flows without runoff
  DesignLine(f.ctx, 1);
  EXPECT_NEAR(f.Result(1).qStorm, 69.5, 1e-3);
  EXPECT_GE(f.Result(1).qDesign, 71.5f - 1e-3f);
  // 200 mm at 1 % carries about 33 l/s and 250 mm about 60 l/s.
  EXPECT_LT(f.Result(1).qDesign, FullCapacity(f.Line(1).diameter, f.Line(1).slope, 0.013));
  EXPECT_GT(f.Result(1).vDesign, 0.0f);
}

TEST_F(DesignLineTest, RunoffFaultIsShownOnce) {
  f.criteria.stormC1 = -100.0;  // negative base under the power in every iteration
  f.Result(1).area2Total = 1.0f;
  DesignLine(f.ctx, 1);
  ASSERT_EQ(f.feedback.messages.size(), 1u);
  EXPECT_EQ(f.feedback.messages[0], "error no:5 in line # 1  check runoff data  press any key ");
  EXPECT_FLOAT_EQ(f.Result(1).qStorm, 0.0f);
}

}  // namespace
}  // namespace duvra::engine
