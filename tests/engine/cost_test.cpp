#include "engine/cost.h"

#include <gtest/gtest.h>

#include "engine/depth_bands.h"
#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

class DepthBandTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    f.SetTable({{300, 0.003f, 0.013f, 0.7f}});
    f.network.diameterTable[1].baseDepth = 2.0f;
    f.Line(1).diameter = 300;
  }
  // Both ground levels are 100 m, so an invert of 100 minus the wanted depth gives that depth
  // exactly where a test asks for it.
  DepthBands Split(float length, float depthUp, float depthDown) {
    f.Line(1).length = length;
    f.Line(1).groundUp = 100.0f;
    f.Line(1).invertUp = 100.0f - depthUp;
    f.Line(1).groundDown = 100.0f;
    f.Line(1).invertDown = 100.0f - depthDown;
    return SplitLengthByDepthBand(f.ctx, 1);
  }
};

TEST_F(DepthBandTest, WorkedSplits) {
  struct Case {
    float length, up, down;
    std::array<double, 8> lengths;
  };
  // With base depth B = 2 m, lengths[0] is the part shallower than B, lengths[1] to lengths[6]
  // each cover one metre below it, and lengths[7] is the part deeper than B + 6 = 8 m. In the
  // first case the depth grows 2.5 m over 50 m, so a metre of depth takes 20 m of line: 0.5 m down
  // to B gives 10 m, then 20 m each down to 3 m and 4 m.
  const Case cases[] = {
      {50, 1.5f, 4.0f, {10, 20, 20, 0, 0, 0, 0, 0}},
      {50, 4.0f, 1.5f, {10, 20, 20, 0, 0, 0, 0, 0}},
      {30, 1.0f, 1.8f, {30, 0, 0, 0, 0, 0, 0, 0}},
      {30, 8.5f, 9.0f, {0, 0, 0, 0, 0, 0, 0, 30}},
      {30, 5.2f, 5.8f, {0, 0, 0, 0, 30, 0, 0, 0}},
      {30, 5.0f, 5.0f, {0, 0, 0, 30, 0, 0, 0, 0}},  // level at B + 3: the band above it
      {30, 2.0f, 2.0f, {30, 0, 0, 0, 0, 0, 0, 0}},  // level at B: below base
  };
  for (const Case& c : cases) {
    const DepthBands bands = Split(c.length, c.up, c.down);
    for (size_t k = 0; k < 8; ++k)
      EXPECT_NEAR(bands.lengths[k], c.lengths[k], 1e-4) << c.up << " band " << k;
    EXPECT_NEAR(bands.minDepth, std::min(c.up, c.down), 1e-5);
    EXPECT_NEAR(bands.maxDepth, std::max(c.up, c.down), 1e-5);
  }
}

TEST_F(DepthBandTest, ShallowEndAtABandTop) {
  // From exactly B + 2 to inside band 4: crossings in bands 4, 3 and 2; band 1 takes the rest.
  const DepthBands bands = Split(45, 4.0f, 6.5f);
  double sum = 0.0;
  for (double l : bands.lengths) sum += l;
  EXPECT_NEAR(sum, 45.0, 1e-9);
  // The depth grows 2.5 m over 45 m, 18 m of line per metre: 6 to 6.5 m takes 9 m, and the two
  // full metres above it take 18 m each.
  EXPECT_NEAR(bands.lengths[5], 9.0, 1e-9);
  EXPECT_NEAR(bands.lengths[4], 18.0, 1e-9);
  EXPECT_NEAR(bands.lengths[3], 18.0, 1e-9);
  EXPECT_NEAR(bands.lengths[2], 0.0, 0.01);
  EXPECT_EQ(bands.lengths[1], 0.0);
  EXPECT_EQ(bands.lengths[0], 0.0);
}

TEST_F(DepthBandTest, ZeroLengthMeasuresNothing) {
  const DepthBands bands = Split(0, 1.5f, 3.0f);
  EXPECT_FALSE(bands.measured);
  for (double l : bands.lengths) EXPECT_EQ(l, 0.0);
  EXPECT_FLOAT_EQ(bands.minDepth, 1.5f);
  EXPECT_FLOAT_EQ(bands.maxDepth, 3.0f);
}

class LineCostTest : public ::testing::Test {
 protected:
  EngineFixture f{2};
  void SetUp() override {
    f.SetTable({{300, 0.003f, 0.013f, 0.7f}});
    model::DiameterRow& row = f.network.diameterTable[1];
    row.pipeConsCost = 100;
    row.pipePrice = 50;
    row.mhConsCost = 200;
    row.baseDepth = 2;
    row.costFactor = 1;
    for (int k = 1; k <= 6; ++k) {
      f.criteria.factorRow1[static_cast<size_t>(k)] = 1.0;
      f.criteria.factorRow2[static_cast<size_t>(k)] = 1.0;
    }
    model::SewerLine& l = f.Line(1);
    l.diameter = 300;
    l.length = 50;
    l.groundUp = 101.5f;
    l.invertUp = 100.0f;
    l.groundDown = 101.0f;
    l.invertDown = 99.5f;
    l.slope = 0.01f;
    f.Link(1).downLine = 2;
  }
};

TEST_F(LineCostTest, ShallowLineByKind) {
  struct Case {
    double kind;
    int64_t cost;
  };
  // Pipe is (100 + 50) * 50 m = 7500 and the manhole 828, so the total is 8328. Kind 5 gives the
  // same total as kind 0.
  for (Case c : {Case{0, 8328}, Case{1, 7500}, Case{2, 828}, Case{5, 8328}}) {
    EXPECT_EQ(ComputeLineCost(f.ctx, 1, c.kind), c.cost) << c.kind;
  }
  f.Link(1).downLine = 0;  // an outfall line also carries its end manhole
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Manholes), 1656);
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Total), 9156);
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), 7500);
}

TEST_F(LineCostTest, GroundWaterSurcharge) {
  f.criteria.groundWaterLevel = 100.5;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Total), 8328);  // factors 1: no effect
  f.criteria.factorRow1[6] = 1.5;
  f.criteria.factorRow2[6] = 1.5;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), 7500 + 1875);
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Manholes), 943);
}

TEST_F(LineCostTest, EscalationByDepthBand) {
  model::SewerLine& l = f.Line(1);
  f.network.diameterTable[1].costFactor = 2;
  l.length = 40;
  l.groundUp = 100.0f;
  l.invertUp = 98.5f;
  l.groundDown = 100.0f;
  l.invertDown = 96.5f;
  // Depths of 1.5 to 3.5 m over 40 m put 10 m above the base depth, 20 m in the first band and 10
  // m in the second. The pipe price of 50 a metre isn't escalated; 12000 is the construction share
  // alone.
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), 40 * 50 + 12000);
  // Constant depth 3.5 m: every metre costs 6 times the unit cost.
  l.invertUp = 96.5f;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), 40 * 50 + 40 * 600);
  // Wholly deeper than the base depth + 6 (9 m): e = 9 - 8 = 1, F = 2, factor 2^6.
  l.invertUp = 91.0f;
  l.invertDown = 91.0f;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), 40 * 50 + 40 * 100 * 2 * 64);
}

TEST(ManholeCost, DepthClasses) {
  struct Case {
    double depth, cost;
  };
  for (Case c : {Case{1.4, 100}, Case{1.5, 200}, Case{2.0, 250}, Case{2.5, 250}, Case{3.5, 250},
                 Case{4.5, 359.2}, Case{6.0, 514.72}}) {
    EXPECT_NEAR(ManholeDepthClassCost(100, c.depth, 1, 1, 1), c.cost, 1e-9) << c.depth;
  }
}

TEST_F(LineCostTest, LimitsAndMissingRow) {
  f.network.diameterTable[1].mhConsCost = 1e10f;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Manholes), 0);
  EXPECT_EQ(f.feedback.messages.back(), "Cost Error");

  // Costs beyond 32 bits are kept whole.
  f.network.diameterTable[1].mhConsCost = 200;
  f.network.diameterTable[1].pipePrice = 1e8f;
  // 50 m at 1e8 is 5e9, beyond the 2147483647 a signed 32-bit integer holds; the 5000 is
  // construction, 50 m at 100.
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Pipe), int64_t{5000000000} + 5000);

  f.Line(1).diameter = 500;
  EXPECT_EQ(ComputeLineCost(f.ctx, 1, CostKind::Total), 0);
  EXPECT_NE(f.feedback.log.back().find("no diameter row"), std::string::npos);
}

}  // namespace
}  // namespace duvra::engine
