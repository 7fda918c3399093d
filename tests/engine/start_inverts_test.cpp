#include "engine/start_inverts.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace duvra::engine
