#include "engine/flows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

class DesignFlowsTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    f.criteria.lpcd1 = 150.0;
    f.criteria.lpcd2 = 150.0;
    f.criteria.peakFactor1 = 1.0;
    f.criteria.peakFactor2 = 1.0;
    // Option 4 adds nothing to the peak, so qMax1 shows the bare first-horizon peak unless a test
    // picks another option.
    f.criteria.qmax1Option = 4;
  }
  LineResult& r() { return f.Result(1); }
};

TEST_F(DesignFlowsTest, WaterSystemWritesNothing) {
  // The population would give an average of 1.74 l/s, so a qAvg2 still at 7 proves that nothing
  // was written.
  f.panel.systemType = 3;
  r().pop2Total = 1000.0f;
  r().qAvg2 = 7.0f;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_FLOAT_EQ(r().qAvg2, 7.0f);
  EXPECT_FLOAT_EQ(r().qDesign, 0.0f);
}

// The computed factor is 5 / P^0.167 with P in thousands, then capped. A peakFactor2 of 1 asks for
// this computation, while 2.5 is taken as it stands, even above a cap of 2.
TEST_F(DesignFlowsTest, PeakFactorOfHorizonTwo) {
  struct Case {
    float population;
    double maxPeakFactor, peakFactor2, expectedFactor;
  };
  const Case cases[] = {
      {1000, 5, 1, 5.0},  // computed 5 exactly
      {100, 5, 1, 5.0},   // computed 7.34, cut to the cap
      {100, 8, 1, 5.0 / std::pow(0.1, 0.167)},
      {100, 2, 2.5, 2.5},  // a fixed factor replaces the computed one and is not capped
  };
  for (const Case& c : cases) {
    f.criteria.maxPeakFactor = c.maxPeakFactor;
    f.criteria.peakFactor2 = c.peakFactor2;
    r().pop2Total = c.population;
    ComputeDesignFlows(f.ctx, 1);
    // Narrowed to float before the factor is applied, as the result row holds it.
    const float average = static_cast<float>(c.population * 150.0 / 86400.0);
    EXPECT_FLOAT_EQ(r().qAvg2, average);
    EXPECT_FLOAT_EQ(r().qDesign, static_cast<float>(average * c.expectedFactor)) << c.population;
  }
  EXPECT_NEAR(5.0 / std::pow(0.1, 0.167), 7.34, 0.005);
  // The last case left a cap of 2 and a fixed factor, so both are put back first: 1000 x 150 /
  // 86400 = 1.7361, times 5 = 8.68.
  f.criteria.maxPeakFactor = 5.0;
  f.criteria.peakFactor2 = 1.0;
  r().pop2Total = 1000.0f;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_NEAR(r().qAvg2, 1.7361, 1e-4);
  EXPECT_NEAR(r().qDesign, 8.68, 1e-3);
}

TEST_F(DesignFlowsTest, CapBelowOneIsCorrectedBeforeBothHorizons) {
  // A first-stage-only line computed while the cap is still 0 gets the peak of a cap of 5, not 0.
  f.criteria.maxPeakFactor = 0.0;
  r().pop1Total = 1000.0f;
  ComputeDesignFlows(f.ctx, 1);
  // The corrected cap is stored in the criteria, not just used for this call.
  EXPECT_DOUBLE_EQ(*f.criteria.maxPeakFactor, 5.0);
  EXPECT_NEAR(r().qMax1, 1000.0 * 150.0 / 86400.0 * 5.0, 1e-4);
  EXPECT_DOUBLE_EQ(EffectiveMaxPeakFactor(f.criteria), 5.0);
}

TEST_F(DesignFlowsTest, NoHorizonTwoPopulationKeepsAverageFlow) {
  r().qAvg2 = 3.0f;
  r().qStorm = 1.0f;
  r().qInfil2 = 0.5f;
  r().qAddTotal = 2.0f;
  f.criteria.loadFactor = 2.0;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_FLOAT_EQ(r().qAvg2, 3.0f);
  // Storm 1 + infiltration 0.5 + added 2 = 3.5, times the load factor 2. The kept average of 3
  // does not enter the sum.
  EXPECT_FLOAT_EQ(r().qDesign, 7.0f);
  f.criteria.loadFactor = -1.0;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_DOUBLE_EQ(*f.criteria.loadFactor, 1.0);
  EXPECT_FLOAT_EQ(r().qDesign, 3.5f);
}

TEST_F(DesignFlowsTest, InfiltrationCurveClasses) {
  struct Case {
    double area;
    int areaClass;
  };
  // Upper bounds belong to their class: 2 ha is still class 0 and 2.0001 ha is class 1. Zero and
  // negative areas fall into class 0.
  for (Case c : {Case{-1, 0}, Case{0, 0}, Case{2, 0}, Case{2.0001, 1}, Case{400, 15},
                 Case{400.5, 16}, Case{600, 17}, Case{5000, 18}, Case{5001, 19}}) {
    EXPECT_EQ(InfiltrationAreaClass(c.area), c.areaClass) << c.area;
  }
  f.criteria.infiltrationType = 3;
  f.criteria.infiltrationB[15] = 0.1f;
  f.criteria.infiltrationC[15] = 2.0f;
  f.criteria.infiltrationB[17] = 0.123f;
  f.criteria.infiltrationC[17] = 38.5f;
  r().area2Total = 600.0f;
  r().area1Total = 400.0f;
  ComputeDesignFlows(f.ctx, 1);
  // 0.123 x 600 + 38.5 = 112.3, less 0.000005 x 600 x 600 = 1.8, gives 110.5.
  EXPECT_NEAR(r().qInfil2, 110.5, 1e-4);
  EXPECT_NEAR(r().qInfil1, 42.0, 1e-4);  // no square term up to 400 ha
  EXPECT_NEAR(r().qDesign, 110.5, 1e-4);
}

TEST_F(DesignFlowsTest, InflowByType) {
  r().pop1Total = 1000.0f;
  r().pop2Total = 2000.0f;
  r().area1Total = 10.0f;
  r().area2Total = 20.0f;
  f.criteria.inflowFirst = 10.0;
  f.criteria.inflowEnd = 20.0;
  // Option 0 adds the inflow to qMax1, so both horizons show it.
  f.criteria.qmax1Option = 0;
  const double peak2 = static_cast<float>(2000.0 * 150.0 / 86400.0) * (5.0 / std::pow(2.0, 0.167));
  const double peak1 = 1000.0 * 150.0 / 86400.0 * 5.0;
  struct Case {
    double type, inflow1, inflow2;
  };
  // Type 1 goes by area, 2 by a percentage of the water use, 3 by head and 4 by a percentage of
  // the peak; 7 adds no inflow.
  const Case cases[] = {
      {1, 10.0 * 10.0 / 86.4, 20.0 * 20.0 / 86.4},
      {2, 150.0 * 1000.0 * 0.1 / 86400.0, 150.0 * 2000.0 * 0.2 / 86400.0},
      {3, 1000.0 * 10.0 / 86400.0, 2000.0 * 20.0 / 86400.0},
      {4, peak1 * 0.1, peak2 * 0.2},
      {7, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    f.criteria.inflowType = c.type;
    ComputeDesignFlows(f.ctx, 1);
    EXPECT_NEAR(r().qDesign, peak2 + c.inflow2, 1e-4) << c.type;
    EXPECT_NEAR(r().qMax1, peak1 + c.inflow1, 1e-4) << c.type;
  }
}

TEST_F(DesignFlowsTest, Qmax1OptionsFollowTheirCaptions) {
  r().pop1Total = 1000.0f;
  r().qAddTotal = 4.0f;
  r().qInfil1 = 1.0f;
  f.criteria.connect1 = 50.0;
  f.criteria.inflowType = 1.0;
  f.criteria.inflowFirst = 86.4;
  r().area1Total = 2.0f;  // inflow 2 l/s
  // Computed factor 5 / 0.5^0.167 = 5.6, capped at 5.
  const double p = 1000.0 * 150.0 / 86400.0 * 5.0 * 0.5;
  struct Case {
    int16_t option;
    double extra;
  };
  // Option 3 takes the added flow at the connected share, 4 x 0.5 = 2. The unlisted option 9 adds
  // nothing, like 4.
  for (Case c : {Case{0, 2.0 + 4.0}, Case{1, 2.0 + 1.0 + 4.0}, Case{2, 4.0}, Case{3, 4.0 * 0.5},
                 Case{4, 0.0}, Case{9, 0.0}}) {
    f.criteria.qmax1Option = c.option;
    ComputeDesignFlows(f.ctx, 1);
    EXPECT_NEAR(r().qMax1, p + c.extra, 1e-4) << c.option;
  }
}

TEST_F(DesignFlowsTest, AddedFlowOnlyAndMinimumDesignFlow) {
  f.Line(1).qAdd = 0.5f;
  r().qAddTotal = 9.0f;
  // Type 5 designs for the line's own qAdd of 0.5 and ignores the accumulated 9; type 1 below uses
  // the total.
  f.criteria.population2Type = 5;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_FLOAT_EQ(r().qDesign, 0.5f);
  f.criteria.minQd = 1.5;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_FLOAT_EQ(r().qDesign, 1.5f);
  f.criteria.population2Type = 1;
  // A negative minimum leaves the design flow as computed.
  f.criteria.minQd = -1.0;
  ComputeDesignFlows(f.ctx, 1);
  EXPECT_FLOAT_EQ(r().qDesign, 9.0f);
}

}  // namespace
}  // namespace duvra::engine

namespace duvra::engine {
namespace {

TEST(InfiltrationCurve, BuiltInTableBeforeAnyEdit) {
  // 600 ha: class "500-1000", B .087, C 57.9, less the square term.
  model::ProjectCriteria criteria;
  EXPECT_NEAR(InfiltrationCurveFlow(criteria, 600.0),
              0.087f * 600.0 + 57.9f - 0.000005 * 600.0 * 600.0, 1e-4);
  // 1 ha lies in the first class, and no square term is taken off.
  EXPECT_NEAR(InfiltrationCurveFlow(criteria, 1.0), 1.25f, 1e-6);
}

}  // namespace
}  // namespace duvra::engine
