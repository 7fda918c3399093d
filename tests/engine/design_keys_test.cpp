#include "engine/design_keys.h"

#include <gtest/gtest.h>

#include "engine/self_cleansing.h"
#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

class DesignKeyTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    f.SetTable(
        {{200, 0.004f, 0.013f, 0.8f}, {250, 0.0035f, 0.013f, 0.7f}, {300, 0.003f, 0.013f, 0.7f}});
  }
  // Overwrites only the diameter, so slope, flow and system type must be set before the call.
  float AfterKey(const char* key, float diameter) {
    f.Line(1).diameter = diameter;
    ApplyDesignKey(f.ctx, key, 1);
    return f.Line(1).diameter;
  }
};

TEST_F(DesignKeyTest, F2GivesTheNextLargerDiameter) {
  struct Case {
    float diameter, result;
  };
  // The last row, 300, stays put; 220, which is not in the table, gives 300 rather than 250, and
  // 400 gives 200.
  for (Case c : {Case{250, 300}, Case{300, 300}, Case{220, 300}, Case{400, 200}}) {
    EXPECT_FLOAT_EQ(AfterKey("F2", c.diameter), c.result) << c.diameter;
  }
  for (const char* other : {"f2", "AF2", "af2", "F3"})
    EXPECT_FLOAT_EQ(AfterKey(other, 250), 250) << other;
}

TEST_F(DesignKeyTest, AF2GivesTheSmallerDiameterWithItsSlope) {
  // 16.6 l/s needs 0.0042 in 200 mm at its maximum filling 0.8.
  f.Result(1).qDesign = 16.6f;
  ASSERT_NEAR(*RequiredSlopeAtDepth(16.6f, 200, 0.8f, 0.013), 0.0042, 1e-12);
  struct Case {
    float slope, result;
  };
  // 0.003 is below the needed 0.0042 and becomes 0.0052, 0.001 above the need; 0.005 already
  // suffices and stays.
  for (Case c : {Case{0.003f, 0.0052f}, Case{0.005f, 0.005f}}) {
    f.Line(1).slope = c.slope;
    EXPECT_FLOAT_EQ(AfterKey("aF2", 250), 200);
    EXPECT_FLOAT_EQ(f.Line(1).slope, c.result);
  }
  // In the first row nothing changes, whatever the flow.
  f.Line(1).slope = 0.001f;
  EXPECT_FLOAT_EQ(AfterKey("aF2", 200), 200);
  EXPECT_FLOAT_EQ(f.Line(1).slope, 0.001f);
}

TEST_F(DesignKeyTest, WaterSystemStepsRoundTheTable) {
  f.panel.systemType = 3;
  struct Case {
    float diameter, result;
  };
  // Here 300 wraps to the first row.
  for (Case c : {Case{200, 250}, Case{250, 300}, Case{300, 200}, Case{400, 200}}) {
    EXPECT_FLOAT_EQ(AfterKey("F2", c.diameter), c.result) << c.diameter;
  }
}

}  // namespace
}  // namespace duvra::engine
