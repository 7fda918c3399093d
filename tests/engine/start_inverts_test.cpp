#include "engine/start_inverts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

// Line 1 is the main upstream line of line 2; line 3 ends in the same manhole.
class StartInvertTest : public ::testing::Test {
 protected:
  EngineFixture f{3};
  void SetUp() override {
    f.Connect(1, 2);
    f.state.branches.assign(3, BranchRow{});
    f.state.branches[1].firstLine = 1;
    for (int i = 1; i <= 3; ++i) {
      f.Link(i).branchNo = 1;
      f.Line(i).groundUp = 101.0f;
      f.Line(i).groundDown = 100.5f;
      f.Line(i).minCover = 1.0f;
      f.Line(i).length = 50.0f;
      f.Line(i).slope = 0.005f;
    }
    f.Line(1).diameter = 200;
    f.Line(1).invertDown = 98.0f;
    f.criteria.mhHeadloss = 0.03;
  }
  float StartOf(float diameter) {
    f.Line(2).diameter = diameter;
    SetStartInvert(f.ctx, 2, 1);
    return f.Line(2).invertUp;
  }
};

TEST_F(StartInvertTest, BelowTheMainUpstreamLine) {
  EXPECT_FLOAT_EQ(StartOf(300), 97.90f);  // crowns level: a drop of 0.10
  EXPECT_FLOAT_EQ(StartOf(200), 98.00f);  // 97.97 after the head loss, then the 3 cm drop is closed
  f.criteria.mhHeadloss = 0.06;
  EXPECT_FLOAT_EQ(StartOf(200), 97.94f);
}

TEST_F(StartInvertTest, BelowTheOtherEnteringLines) {
  f.Link(1).sideLine1 = 3;
  f.Line(3).diameter = 200;
  f.Line(3).invertDown = 97.90f;
  EXPECT_NEAR(StartOf(200), 97.82f, 1e-5);
  // Unequal diameters: crowns level without allowance.
  f.Line(1).diameter = 250;
  f.Line(3).diameter = 300;
  f.Line(3).invertDown = 97.80f;
  EXPECT_NEAR(StartOf(250), 97.85f, 1e-5);
}

TEST_F(StartInvertTest, OutsidePackageLinesOnlyFromTheDrawing) {
  f.network.ResizeOtherSewerLines(2);
  f.network.otherLineCount = 1;
  f.network.otherSewerLines[1].diameter = 250;
  f.network.otherSewerLines[1].invertDown = 97.50f;
  f.Link(2).importedUpLine1 = 1;
  EXPECT_NEAR(StartOf(300), 97.45f, 1e-5);
  f.panel.excelMode = -1;
  EXPECT_NEAR(StartOf(300), 97.90f, 1e-5);
}

TEST_F(StartInvertTest, CoverStartsAndMarks) {
  f.Link(1).sideLine1 = 3;
  f.Line(2).status = "L";
  f.Line(2).diameter = 200;
  SetStartInvert(f.ctx, 2, 3);
  EXPECT_FLOAT_EQ(f.Line(2).invertUp, 101.0f - 1.0f - 0.2f);  // kept at cover above the arrival
  EXPECT_FLOAT_EQ(f.Link(3).dropIn, 1.0f);                    // side line marked outside the Solve
  f.Line(1).diameter = 200;
  SetStartInvert(f.ctx, 1, 1);
  EXPECT_FLOAT_EQ(f.Line(1).invertUp, 99.8f);  // branch head
}

TEST_F(StartInvertTest, ExistingLineLevelFollowsItsSlope) {
  f.Link(1).sideLine1 = 3;
  f.Line(2).status = "E";
  f.Line(2).sewerItem12 = 0.01f;
  f.Line(1).extraLevel = 98.0f;
  f.Line(3).extraLevel = 97.5f;
  SetStartInvert(f.ctx, 2, 1);
  EXPECT_FLOAT_EQ(f.Line(1).extraLevel, 97.5f);
  EXPECT_FLOAT_EQ(f.Line(2).extraLevel, 97.0f);
}

TEST_F(StartInvertTest, FinishPushesDownToCoverAndRounds) {
  f.Line(2).diameter = 300;
  f.Line(2).invertUp = 99.0f;
  f.Line(2).slope = 0.0f;
  f.Line(2).groundDown = 99.5f;  // end at 99.0: 0.2 m cover, 0.8 m too shallow
  FinishLineInverts(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).invertDown, 98.2f);
  EXPECT_FLOAT_EQ(f.Line(2).invertUp, 98.2f);
  EXPECT_FLOAT_EQ(f.Link(2).dropIn, 1.0f);
  EXPECT_FLOAT_EQ(f.Line(2).extraLevel, f.Line(2).invertDown);

  struct Case {
    float invert, rounded;
  };
  for (Case c : {Case{97.125f, 97.12f}, Case{97.375f, 97.38f}}) {
    f.Line(2).status = "E";  // no cover rule
    f.Line(2).invertUp = c.invert;
    FinishLineInverts(f.ctx, 2);
    EXPECT_FLOAT_EQ(f.Line(2).invertDown, c.rounded) << c.invert;
  }
}

// A 250 mm line followed by a 300 mm one: crowns level puts the start 5 cm below the arriving
// invert, which as 32-bit floats can come out a hair under 5 cm. Closing that "small drop" would
// lift the larger pipe's crown 5 cm above the incoming crown, at whatever level the manhole lies.
TEST_F(StartInvertTest, ClosingASmallDropKeepsTheCrownBelowTheIncomingCrown) {
  f.Line(1).diameter = 250;
  f.Line(2).diameter = 300;
  f.criteria.mhHeadloss = 0.0;
  for (int cm = 9500; cm <= 10500; ++cm) {
    const float arriving = static_cast<float>(cm / 100.0);
    f.Line(1).invertDown = arriving;
    const float crownIn = arriving + 0.25f;
    SetStartInvert(f.ctx, 2, 1);
    ASSERT_LE(f.Line(2).invertUp + 0.3f, crownIn + 1e-4f) << "set start below " << arriving;
    f.Line(2).slope = 0.004f;
    f.Line(2).groundDown = f.Line(2).invertUp + 5.0f;  // deep enough: no cover rule
    FinishLineInverts(f.ctx, 2);
    ASSERT_LE(f.Line(2).invertUp + 0.3f, crownIn + 1e-4f) << "finished below " << arriving;
  }
  // Equal diameters still close the drop to the arriving invert.
  f.Line(1).invertDown = 98.0f;
  f.criteria.mhHeadloss = 0.03;
  EXPECT_FLOAT_EQ(StartOf(250), 98.0f);
}

// The stored slope joins the final inverts: after the rounding and after a closed drop, a pipe
// rebuilt from its start invert and slope ends at its stored end invert; and no line comes out
// flatter than the slope its pipe was sized for.
TEST_F(StartInvertTest, FinishedSlopeJoinsTheTwoInverts) {
  f.Line(1).invertDown = 98.0f;
  f.Line(2).diameter = 200;
  struct Case {
    float start, slope, length;
  };
  for (Case c : {Case{97.97f, 0.0043f, 47.3f},   // drop of 3 cm closed: 3 cm more fall
                 Case{97.96f, 0.0051f, 33.1f},   // 4 cm closed
                 Case{97.50f, 0.00337f, 81.7f},  // rounding only
                 Case{97.123f, 0.0061f, 12.9f},
                 Case{97.504f, 0.004f, 41.5f}}) {  // rounding alone would flatten it
    model::SewerLine& l = f.Line(2);
    l.invertUp = c.start;
    l.slope = c.slope;
    l.length = c.length;
    l.groundDown = 110.0f;
    FinishLineInverts(f.ctx, 2);
    EXPECT_NEAR(l.invertUp - l.slope * l.length, l.invertDown, 1e-4) << c.start;
    EXPECT_NEAR(l.invertDown * 100.0f, std::round(l.invertDown * 100.0f), 1e-3) << c.start;
    EXPECT_GE(l.slope, c.slope * (1.0f - 1e-5f)) << "flatter than designed: " << c.start;
  }
}

}  // namespace
}  // namespace duvra::engine
