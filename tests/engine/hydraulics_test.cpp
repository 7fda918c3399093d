/*
 * Checks the pipe hydraulics from the table lookup up to whole-line results. A diameter leads to a
 * row and a Manning n, these to a full capacity, and the flow's share of that capacity to filling,
 * velocity or wetted angle. Much of this reports through state as well as through return values:
 * the working n stays in state.manningN, and a pressure line has its slope rewritten. The tests
 * therefore check what a call leaves behind and what it must not touch.
 */
#include "engine/hydraulics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/partial_flow.h"
#include "engine_fixture.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

TEST(FindDiameterRow, FirstRowAtOrAboveTheValue) {
  EngineFixture f;
  f.SetTable(
      {{200, 0.005f, 0.013f, 0.6f}, {250, 0.004f, 0.013f, 0.7f}, {300, 0.003f, 0.013f, 0.7f}});
  struct Case {
    float diameter;
    int32_t row;
  };
  // Row 0 means that no row is large enough, as for 350. 260 moves up to the 300 row, and a
  // diameter of 0 gets the smallest row.
  for (Case c : {Case{250, 2}, Case{260, 3}, Case{150, 1}, Case{350, 0}, Case{0, 1}}) {
    EXPECT_EQ(FindDiameterRow(f.network, c.diameter), c.row) << c.diameter;
  }
  // The rows keep their values; the count alone makes the table empty.
  f.network.diameterCount = 0;
  EXPECT_EQ(FindDiameterRow(f.network, 100), 0);
}

TEST(PartFullRelations, DepthAndVelocityRatios) {
  struct Case {
    double flowRatio, depth, velocityRatio;
  };
  // The velocity ratio is taken from the depth ratio, not from the flow ratio, so the two calls
  // are chained. At half flow the pipe is about half full and runs at about its full-pipe
  // velocity.
  for (Case c :
       {Case{0.5, 0.49995, 1.0014}, Case{0.1, 0.2100, 0.6379}, Case{0.8, 0.6988, 1.0724}}) {
    const float depth = ComputeDepthRatio(c.flowRatio);
    EXPECT_NEAR(depth, c.depth, 1e-4) << c.flowRatio;
    EXPECT_NEAR(ComputeVelocityRatio(depth), c.velocityRatio, 1e-3) << c.flowRatio;
  }
  EXPECT_NEAR(VariableNFactor(1.0), 1.0000145, 1e-6);
  // At a filling of 0.3 the variable n lowers the velocity by about 22 percent; for a full pipe
  // the factor is practically 1.
  EXPECT_NEAR(VariableNFactor(0.3), 0.7815, 1e-4);
}

class FlowRatioTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    // The two rows differ in n, so taking the wrong row would show in state.manningN.
    f.SetTable({{200, 0.005f, 0.012f, 0.6f}, {300, 0.003f, 0.013f, 0.7f}});
    f.Line(1).diameter = 300;
    f.Line(1).slope = 0.004f;
  }
};

TEST_F(FlowRatioTest, CapacityIsCutToHundredths) {
  // Full capacity 61.159 l/s, cut to 61.15: half of it is exactly ratio 0.5.
  EXPECT_DOUBLE_EQ(*ComputeFlowRatio(f.ctx, 30.575, 1), 0.5);
  EXPECT_FLOAT_EQ(f.state.manningN, 0.013f);
  EXPECT_DOUBLE_EQ(*ComputeFlowRatio(f.ctx, 0.0, 1), 0.0);
  f.Line(1).slope = 0.0f;
  // A flat line has no capacity to divide by, so it gets the fixed ratio 0.001 whatever its flow.
  EXPECT_DOUBLE_EQ(*ComputeFlowRatio(f.ctx, 10.0, 1), 0.001);
  f.Line(1).slope = 0.004f;
  f.Line(1).diameter = 400;
  // No row reaches 400 mm, so there is no ratio at all, which callers must tell apart from a ratio
  // of 0.
  EXPECT_FALSE(ComputeFlowRatio(f.ctx, 10.0, 1).has_value());
}

TEST_F(FlowRatioTest, ManningNFromTheFlags) {
  struct Case {
    const char* status;
    float n;
  };
  // A number after the flag replaces the row's n when it is within range. 0.05 is refused and a
  // bare N has no number, so both keep 0.013. The letter's case does not matter.
  for (Case c : {Case{"N0.015", 0.015f}, Case{"N0.05", 0.013f}, Case{"N", 0.013f},
                 Case{"n0.011", 0.011f}, Case{"N.012", 0.012f}}) {
    f.Line(1).status = c.status;
    ComputeFlowRatio(f.ctx, 10.0, 1);
    EXPECT_FLOAT_EQ(f.state.manningN, c.n) << c.status;
  }
}

TEST_F(FlowRatioTest, LineHydraulicsOfPartFullPipe) {
  float velocity = -1.0f;
  float fill = -1.0f;
  // Untruncated capacity 61.159 l/s: half of it fills the pipe to 0.49995.
  ComputeLineHydraulics(f.ctx, 61.159 / 2.0, velocity, 1, 0.004f, 300, fill);
  EXPECT_NEAR(fill, 0.49995, 2e-4);
  // Capacity over the full area of 0.0707 m2 gives about 0.865 m/s, which the velocity ratio then
  // scales.
  const double fullVelocity = 61.159 / (3.14159 * 0.3 * 0.3 / 4.0) / 1000.0;
  EXPECT_NEAR(velocity, fullVelocity * ComputeVelocityRatio(fill), 1e-3);

  // Surcharged or zero flow and a flat line leave the outputs alone.
  velocity = -1.0f;
  // No computed velocity or filling is negative, so a -1 that survives the three calls shows that
  // nothing was written.
  fill = -1.0f;
  ComputeLineHydraulics(f.ctx, 70.0, velocity, 1, 0.004f, 300, fill);
  ComputeLineHydraulics(f.ctx, 0.0, velocity, 1, 0.004f, 300, fill);
  ComputeLineHydraulics(f.ctx, 10.0, velocity, 1, 0.0f, 300, fill);
  EXPECT_EQ(velocity, -1.0f);
  EXPECT_EQ(fill, -1.0f);
}

TEST_F(FlowRatioTest, ManningNLimitsByLineKind) {
  float velocity = 0.0f;
  float fill = 0.0f;
  f.Line(1).status = "N0.035";
  ComputeLineHydraulics(f.ctx, 10.0, velocity, 1, 0.004f, 300, fill);
  EXPECT_FLOAT_EQ(f.state.manningN, 0.035f);
  // An existing line has a tighter limit: the 0.035 just accepted is refused here, and the row's
  // 0.013 is used. The n left by the first call differs, so the second must have set its own.
  f.Line(1).status = "EN0.035";
  f.Line(1).sewerItem12 = 0.004f;
  ComputeLineHydraulics(f.ctx, 10.0, velocity, 1, 0.004f, 300, fill);
  EXPECT_FLOAT_EQ(f.state.manningN, 0.013f);
}

// The lookup answers 0 for a diameter above the table, and row 0 holds real-looking values after a
// sort. Line hydraulics must still work with 0.013 rather than 0.02, while the flow ratio gives no
// value and clears the working n.
TEST_F(FlowRatioTest, DiameterAboveTheTableNeverReadsTheExchangeRow) {
  f.network.diameterTable[0].manningN = 0.02f;  // left over from a sort
  float velocity = 0.0f;
  float fill = 0.0f;
  ComputeLineHydraulics(f.ctx, 10.0, velocity, 1, 0.004f, 400, fill);
  EXPECT_FLOAT_EQ(f.state.manningN, 0.013f);
  // ComputeFlowRatio reads the diameter from the line, whereas ComputeLineHydraulics was handed it
  // as an argument.
  f.Line(1).diameter = 400;
  EXPECT_FALSE(ComputeFlowRatio(f.ctx, 10.0, 1).has_value());
  EXPECT_FLOAT_EQ(f.state.manningN, 0.0f);
}

TEST_F(FlowRatioTest, VariableNCorrectsTheVelocity) {
  float plain = 0.0f;
  float corrected = 0.0f;
  float fill = 0.0f;
  ComputeLineHydraulics(f.ctx, 20.0, plain, 1, 0.004f, 300, fill);
  f.criteria.nVariable = "y";
  ComputeLineHydraulics(f.ctx, 20.0, corrected, 1, 0.004f, 300, fill);
  // The expected factor is taken at the filling that the second call wrote. The lower-case "y"
  // switches the correction on.
  EXPECT_NEAR(corrected, plain * VariableNFactor(fill), 1e-5);
}

TEST_F(FlowRatioTest, PressureLineKeepsTheCallersFlow) {
  // A pressure line takes its design flow for the friction slope; the flow the caller passes (its
  // average flow here) stays as it was.
  f.Line(1).status = "F";
  f.Result(1).qDesign = 30.0f;
  f.Result(1).qAvg2 = 12.0f;
  float velocity = 0.0f;
  float fill = 0.0f;
  ComputeLineHydraulics(f.ctx, f.Result(1).qAvg2, f.Result(1).vAvg2, 1, f.Line(1).slope,
                        f.Line(1).diameter, fill);
  EXPECT_FLOAT_EQ(f.Result(1).qAvg2, 12.0f);
  const double factor = 1000.0 * ManningFullFactor(300, 0.013);
  // The friction slope is rounded to four decimals and then raised by 0.0001. Full flow at slope 1
  // is about 967 l/s, so (30 / 967)^2 = 0.00096 becomes 0.0010 and then 0.0011, which replaces the
  // line's 0.004.
  const double expected = std::nearbyint(10000.0 * std::pow(30.0 / factor, 2.0)) / 10000.0 + 0.0001;
  EXPECT_FLOAT_EQ(f.Line(1).slope, static_cast<float>(expected));
  // The velocity of a full pipe at the design flow, about 0.42 m/s; the average flow of 12 plays
  // no part.
  EXPECT_NEAR(f.Result(1).vDesign, 30.0 / 1000.0 / (3.14159 * 0.15 * 0.15), 1e-6);
  EXPECT_EQ(velocity, 0.0f);
}

TEST_F(FlowRatioTest, VelocitiesOfOnePipeMatchTheHydraulicsOfEachFlow) {
  // Plain, flagged, existing and pressure lines, a flat line and a diameter without a row, at
  // flows below, at and above capacity, with and without variable n: every output, and the
  // working n and the line left behind, bit for bit.
  struct Case {
    const char* status;
    float slope, diameter;
    const char* variableN;
  };
  for (Case c :
       {Case{"", 0.004f, 300, "N"}, Case{"N0.035", 0.004f, 300, "y"}, Case{"n.5", 0.002f, 200, "N"},
        Case{"E", 0.004f, 300, "N"}, Case{"F", 0.004f, 300, "N"}, Case{"", 0.0f, 300, "N"},
        Case{"", 0.004f, 400, "Y"}, Case{"1", 0.004f, 300, "N"}}) {
    for (double q : {0.0, 3.0, 30.0, 61.159, 70.0}) {
      const auto run = [&](int how) {  // 0: line hydraulics, 1: one pipe, 2: with its row
        // A new fixture for each way, because a call may change the line, the result row and the
        // working n.
        EngineFixture g;
        g.SetTable({{200, 0.005f, 0.012f, 0.6f}, {300, 0.003f, 0.013f, 0.7f}});
        g.Line(1).status = c.status;
        g.Line(1).diameter = c.diameter;
        g.Line(1).slope = c.slope;
        // Differs from the slopes in the cases, so an existing line worked at the wrong slope
        // gives other numbers.
        g.Line(1).sewerItem12 = 0.003f;
        g.Result(1).qDesign = 25.0f;
        g.criteria.nVariable = c.variableN;
        float velocity[2] = {-1.0f, -1.0f};
        float fill[2] = {-1.0f, -1.0f};
        if (how > 0) {
          // One object serves both flows of the pipe. A row of -1 stands for none given, which
          // must stay distinct from 0, the lookup's answer when no row fits.
          LineVelocities pipe(g.ctx, 1, c.slope, c.diameter,
                              how == 2 ? FindDiameterRow(g.network, c.diameter) : -1);
          pipe.At(q, velocity[0], fill[0]);
          pipe.At(q / 2.0, velocity[1], fill[1]);
        } else {
          ComputeLineHydraulics(g.ctx, q, velocity[0], 1, c.slope, c.diameter, fill[0]);
          ComputeLineHydraulics(g.ctx, q / 2.0, velocity[1], 1, c.slope, c.diameter, fill[1]);
        }
        // Holds side effects next to the outputs. Outputs that a call leaves alone are compared
        // too, through their starting -1.
        return std::vector<float>{
            velocity[0],     velocity[1],        fill[0], fill[1], g.state.manningN,
            g.Line(1).slope, g.Result(1).vDesign};
      };
      const std::vector<float> expected = run(0);
      for (int how : {1, 2}) {
        const std::vector<float> actual = run(how);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < actual.size(); ++k) {
          // Comparing bits also tells 0 from -0, which == would take as equal.
          EXPECT_EQ(std::bit_cast<uint32_t>(actual[k]), std::bit_cast<uint32_t>(expected[k]))
              << c.status << " q " << q << " way " << how << " output " << k;
        }
      }
    }
  }
}

class PartialFlowTest : public ::testing::Test {
 protected:
  EngineFixture f;
  void SetUp() override {
    f.SetTable({{300, 0.003f, 0.013f, 0.7f}});
    f.Line(1).diameter = 300;
    f.Line(1).slope = 0.005f;
  }
  // Recovers the capacity, cut to hundredths, from the ratio of a known flow. It follows the
  // line's present slope and diameter and needs a diameter that has a row.
  double Capacity() { return 10.0 / *ComputeFlowRatio(f.ctx, 10.0, 1); }
};

TEST_F(PartialFlowTest, WorkedDepths) {
  double nRatio = 0.0;
  EXPECT_NEAR(Capacity(), 68.37, 0.01);
  // The result is the wetted angle in radians, not a length: 2.6175 is a filling of (1 -
  // cos(2.6175 / 2)) / 2 = 0.37, and a full circle would be 6.283.
  EXPECT_NEAR(*SolvePartialFlowDepth(f.ctx, 20.0, nRatio, 1), 2.6175, 1e-3);
  EXPECT_EQ(nRatio, 1.0);
  EXPECT_NEAR(*SolvePartialFlowDepth(f.ctx, 60.0, nRatio, 1), 4.0811, 1e-3);
  f.criteria.nVariable = "y";
  // Variable n slows the water, so the same 20 l/s needs a larger angle, and nRatio reports the
  // reduction used.
  EXPECT_NEAR(*SolvePartialFlowDepth(f.ctx, 20.0, nRatio, 1), 2.8314, 1e-3);
  EXPECT_DOUBLE_EQ(nRatio, 0.785);
}

TEST_F(PartialFlowTest, FullAndNearlyFullPipes) {
  const double capacity = Capacity();
  double nRatio = -1.0;
  struct Case {
    double ratio, theta;
  };
  // These flows get fixed angles just short of the full circle instead of a solved one: 6.27 at
  // capacity and from 1.15 times it, 6.25 at 0.998 of it.
  for (Case c : {Case{1.0, 6.27}, Case{1.15, 6.27}, Case{1.5, 6.27}, Case{0.998, 6.25}}) {
    EXPECT_DOUBLE_EQ(*SolvePartialFlowDepth(f.ctx, capacity * c.ratio, nRatio, 1), c.theta)
        << c.ratio;
  }
  // The fixed angles come back without nRatio being written, so callers cannot rely on it there.
  EXPECT_EQ(nRatio, -1.0);
  // Between capacity and 1.1 times it the flow is solved as the capacity itself.
  const double atCapacity = *SolvePartialFlowDepth(f.ctx, capacity * 0.9999, nRatio, 1);
  EXPECT_NE(*SolvePartialFlowDepth(f.ctx, capacity * 1.05, nRatio, 1), 6.27);
  // 4.5 rad is a filling of about 0.81. A circular pipe carries its full flow before it is full,
  // so the solved angle may lie well below 6.27.
  EXPECT_GT(atCapacity, 4.5);
}

TEST_F(PartialFlowTest, NoDepthWithoutFlowOrSlope) {
  double nRatio = -1.0;
  EXPECT_FALSE(SolvePartialFlowDepth(f.ctx, 0.0, nRatio, 1).has_value());
  EXPECT_EQ(nRatio, -1.0);
  f.Line(1).status = "E";
  f.Line(1).slope = 0.0f;
  f.Line(1).sewerItem12 = 0.004f;
  // The line's own slope of 0 rules out a depth, even though the existing slope in sewerItem12 is
  // above zero.
  EXPECT_FALSE(SolvePartialFlowDepth(f.ctx, 20.0, nRatio, 1).has_value());
}

TEST_F(PartialFlowTest, ExistingLineSolvesAtItsExistingSlope) {
  double nRatio = 0.0;
  f.Line(1).status = "E";
  f.Line(1).slope = 0.002f;
  f.Line(1).sewerItem12 = 0.005f;
  const double existing = *SolvePartialFlowDepth(f.ctx, 20.0, nRatio, 1);
  // The same angle as for a plain line at 0.005, so sewerItem12 was used and the line's own 0.002
  // was not.
  EXPECT_NEAR(existing, 2.6175, 1e-3);
}

TEST(WettedAngle, NoDepthWhenTheSolveBreaksDown) {
  // Radius 0.15 m, slope, n and flow in m3/s: the pipe of the tests above at 20 l/s, but with no
  // slope to drive it.
  EXPECT_FALSE(SolveWettedAngle(0.15, 0.0, 0.013, 0.02).has_value());
  // A flow far beyond the pipe drives the angle out of the circle.
  EXPECT_FALSE(SolveWettedAngle(0.15, 0.005, 0.013, 5.0).has_value());
}

TEST(MinimumSlope, BySystemType) {
  EngineFixture f;
  f.SetTable({{300, 0.003f, 0.013f, 0.7f}});
  f.Line(1).diameter = 300;
  // The fixture's default system type takes the minimum slope from the diameter row; the types set
  // below do not.
  EXPECT_DOUBLE_EQ(*ComputeMinimumSlope(f.ctx, 1), 0.003f);
  f.panel.systemType = 1;
  struct Case {
    float q;
    double slope;
  };
  // The values follow 0.00564 / q^0.47, so a larger flow may run flatter: 10 l/s gives 0.00564 /
  // 2.951 = 0.0019111.
  for (Case c : {Case{10, 0.0019111}, Case{1, 0.00564}, Case{100, 0.00064756}}) {
    f.Result(1).qDesign = c.q;
    EXPECT_NEAR(*ComputeMinimumSlope(f.ctx, 1), c.slope, 1e-7) << c.q;
  }
  f.Result(1).qDesign = 0.0f;
  // The formula has no value at zero flow, so none is returned.
  EXPECT_FALSE(ComputeMinimumSlope(f.ctx, 1).has_value());
  for (int system : {2, 3}) {
    f.panel.systemType = system;
    EXPECT_DOUBLE_EQ(*ComputeMinimumSlope(f.ctx, 1), 0.0005);
  }
}

// The status number is the leading-number reading of the text after the flag (or of the whole
// status), bit for bit, whatever form the number takes.
TEST(StatusNumberAfter, ReadsAsTheLeadingNumberReading) {
  struct Case {
    const char* status;
    char32_t letter;
    bool fromStart;
    const char* after;  // the text the reading must give the value of
  };
  // The flag may stand anywhere and in either case, and a status without it reads as empty text.
  // Long text is cut: the 7 of N1234567 is not read. A character outside ASCII counts as one "?".
  // The last literal is split because a hex escape would otherwise take the 5 as one more of its
  // digits.
  const Case cases[] = {
      {"0", U'N', true, "0      "},
      {"12 S", U'N', true, "12 S   "},
      {"1 2", U'N', true, "1 2    "},
      {"D", U'N', true, "D      "},
      {"N.015", U'N', false, ".015  "},
      {"SN0.02", U'n', false, "0.02 "},
      {"N 1.5E2", U'N', false, " 1.5E2"},
      {"N2 D3", U'N', false, "2 D3 "},
      {"N-0", U'N', false, "-0    "},
      {"N+7", U'N', false, "+7    "},
      {"N&H1F", U'N', false, "&H1F  "},
      {"N12E", U'N', false, "12E   "},
      {"T25 S", U'T', false, "25 S  "},
      {"T 7.", U'T', false, " 7.   "},
      {"E", U'N', false, ""},
      {"N1234567", U'N', false, "123456"},
      {"\t3\n4x", U'N', true, "\t3\n4x   "},
      {"N\xc3\xa9"
       "5",
       U'N', false, "?5    "},
  };
  for (const Case& c : cases) {
    model::SewerLine line;
    line.status = c.status;
    const double read = StatusNumberAfter(line, c.letter, c.fromStart);
    // Compared as bits so that a reading of -0 cannot pass for 0.
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(support::Val(c.after)))
        << c.status;
  }
}

}  // namespace
}  // namespace duvra::engine
