/*
 * Drives DesignBranch along a six-line chain and checks what it leaves in the lines, links,
 * results and feedback. SetUp fills the diameter table, criteria and panel, then builds the chain
 * and its design flows, so a test changes only what its case needs before calling DesignBranch.
 * The tests read a link's dropIn as the mark of a designed line: 1 once the walk has sized and
 * laid it, 0 while it is untouched. Lines above the start must already be designed when a test
 * starts an edit mode mid-branch, which is why those tests run a solve pass first.
 */
#include "engine/branch_design.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/self_cleansing.h"
#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

// A chain of lines 1 -> 2 -> ... -> n (the outfall line last), one branch, 60 m lines on ground
// falling 0.3 m per line, with a growing population.
class BranchDesignTest : public ::testing::Test {
 protected:
  EngineFixture f{6};

  void SetUp() override {
    f.SetTable({{200, 0.004f, 0.013f, 0.6f, 3.0f},
                {250, 0.0035f, 0.013f, 0.7f, 3.0f},
                {300, 0.003f, 0.013f, 0.7f, 3.0f},
                {400, 0.002f, 0.013f, 0.75f, 3.0f},
                {500, 0.0015f, 0.013f, 0.75f, 3.0f}});
    f.criteria.lpcd1 = 150.0;
    f.criteria.lpcd2 = 200.0;
    f.criteria.qmax1Option = 4;
    f.criteria.minVelocity = 0.6;
    f.criteria.minHD = 0.3;
    f.criteria.mhHeadloss = 0.03;
    f.criteria.peakFactor1 = 1.0;
    f.criteria.peakFactor2 = 1.0;
    f.panel.diaSelect = 3;
    BuildChain(6);
  }

  void BuildChain(int n) {
    // Row 0 is unused, row 1 holds the chain, and row 2 stays blank for the test that splits off a
    // side branch.
    f.state.branches.assign(3, BranchRow{});
    f.state.branches[1] = {1, n, 0, 0, 0, 0};
    f.state.branchCount = 1;
    for (int i = 1; i <= n; ++i) {
      model::SewerLine& l = f.Line(i);
      l.length = 60.0f;
      l.groundUp = 110.0f - 0.3f * (i - 1);
      l.groundDown = l.groundUp - 0.3f;
      l.minCover = 1.2f;
      l.diaOption = 3;
      f.Link(i).branchNo = 1;
      if (i < n) f.Connect(i, i + 1);
      f.Result(i).pop1Total = 400.0f * i;
      f.Result(i).pop2Total = 800.0f * i;
    }
    // The design flows come from the populations, so they are computed after those are set; a test
    // that changes the populations has to call this again.
    for (int i = 1; i <= n; ++i) ComputeDesignFlows(f.ctx, i);
  }

  // Every line designed, laid with cover, no line rising above the one before it.
  void ExpectSoundDesign(int from, int to) {
    for (int i = from; i <= to; ++i) {
      const model::SewerLine& l = f.Line(i);
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(f.Link(i).dropIn, 1.0f);
      EXPECT_GT(l.diameter, 0.0f);
      EXPECT_GT(l.slope, 0.0f);
      // Cover is measured from the ground to the crown, with the diameter turned from millimetres
      // into metres. The 0.011 allows for an invert rounded to whole centimetres, which the next
      // check requires.
      EXPECT_GE(l.groundDown - l.invertDown - l.diameter / 1000.0f, l.minCover - 0.011f);
      EXPECT_NEAR(l.invertDown, std::nearbyint(l.invertDown * 100.0f) / 100.0f, 1e-4);
      // With `from` above 1 this still reads the line above the range, so that line must have been
      // laid already.
      if (i > 1 && f.Link(i).mainUpLine > 0) {
        EXPECT_LE(l.invertUp, f.Line(f.Link(i).mainUpLine).invertDown + 1e-4f);
      }
    }
  }
};

TEST_F(BranchDesignTest, SolvePassDesignsEveryLine) {
  // The table's rows count from 1. Pricing all five gives the chosen pipe a price whichever
  // diameter the sizing takes.
  for (int r = 1; r <= 5; ++r) f.network.diameterTable[static_cast<size_t>(r)].pipePrice = 100.0f;
  EXPECT_EQ(DesignBranch(f.ctx, 3, kSolvePass), Outcome::Done);  // walks from the branch head
  ExpectSoundDesign(1, 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f.Line(i).diaOption, 3);
  EXPECT_GT(f.state.branchCostPerMetre, 0.0);
  EXPECT_TRUE(f.feedback.messages.empty());
}

TEST_F(BranchDesignTest, SolvePassStopsBeforeAnUndesignedMainLine) {
  // Line 6 becomes a side branch into line 4, whose main upstream line 3 is not designed yet.
  f.Link(5).downLine = 0;
  f.Link(6).mainUpLine = 0;
  f.Link(6).downLine = 4;
  f.Link(3).sideLine1 = 6;
  f.Link(6).sideLine1 = 3;
  f.Link(6).branchNo = 2;
  f.state.branches[2] = {6, 6, 0, 0, 0, 0};
  DesignBranch(f.ctx, 6, kSolvePass);
  EXPECT_FLOAT_EQ(f.Link(6).dropIn, 1.0f);
  EXPECT_FLOAT_EQ(f.Link(4).dropIn, 0.0f);
  EXPECT_FLOAT_EQ(f.Line(4).invertUp, 0.0f);
}

TEST_F(BranchDesignTest, SolvePassStopsAtADesignedLineItMeets) {
  for (int i = 1; i <= 6; ++i) {
    f.Result(i).pop1Total = 100.0f;
    f.Result(i).pop2Total = 100.0f;
    ComputeDesignFlows(f.ctx, i);
  }
  DesignBranch(f.ctx, 1, kSolvePass);
  ASSERT_FLOAT_EQ(f.Line(1).diameter, f.Line(2).diameter);
  ASSERT_FLOAT_EQ(f.Line(2).invertUp + f.Line(2).diameter / 1000.0f,
                  f.Line(1).invertDown + f.Line(1).diameter / 1000.0f);
  // The second walk meets line 2 designed, of the same pipe, crowns level: it ends at line 1.
  f.Line(2).invertDown = 0.0f;
  EXPECT_EQ(DesignBranch(f.ctx, 1, kSolvePass), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Line(2).invertDown, 0.0f);
}

TEST_F(BranchDesignTest, ExistingLinesKeepTheirPipe) {
  f.Line(2).status = "E";
  f.Line(2).diameter = 400;
  f.Line(2).slope = 0.001f;
  f.Line(2).sewerItem12 = 0.001f;
  DesignBranch(f.ctx, 1, kSolvePass);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 400);
  EXPECT_FLOAT_EQ(f.Line(2).slope, 0.001f);
  EXPECT_FLOAT_EQ(f.Line(2).invertUp, f.Line(2).groundUp - 1.2f - 0.4f);  // at cover
  // Unlike the invert, extraLevel continues from the line above, dropping by this line's fall of
  // 0.06 m.
  EXPECT_NEAR(f.Line(2).extraLevel, f.Line(1).extraLevel - 0.001f * 60.0f, 1e-4);
  ExpectSoundDesign(3, 6);
}

TEST_F(BranchDesignTest, GivenSlopeAndDiameter) {
  f.Line(2).status = "S";
  f.Line(2).slope = 0.02f;
  f.Line(4).status = "D";
  f.Line(4).diameter = 500;
  DesignBranch(f.ctx, 1, kSolvePass);
  EXPECT_FLOAT_EQ(f.Line(2).slope, 0.02f);
  EXPECT_FLOAT_EQ(f.Line(4).diameter, 500);
  EXPECT_EQ(f.Line(4).status.Trimmed(), "D");
  ExpectSoundDesign(1, 6);
}

TEST_F(BranchDesignTest, LiftStationStartsAtCover) {
  f.Line(3).status = "S";  // a steep line arriving deep
  // The line falls 1.8 m while the ground falls 0.3 m, so it ends 1.5 m deeper below ground than
  // it starts.
  f.Line(3).slope = 0.03f;
  f.Line(4).status = "L";
  DesignBranch(f.ctx, 1, kSolvePass);
  const model::SewerLine& lift = f.Line(4);
  // A lift station may start above the end of the line before it, which ExpectSoundDesign forbids,
  // so this test makes its own checks.
  EXPECT_GT(lift.invertUp, f.Line(3).invertDown);
  EXPECT_NEAR(lift.invertUp, lift.groundUp - 1.2f - lift.diameter / 1000.0f, 0.011);
}

TEST_F(BranchDesignTest, PressureLineRunsFullAndTheWalkEnds) {
  f.Line(3).status = "F0.3";
  f.Line(3).diameter = 300;
  EXPECT_EQ(DesignBranch(f.ctx, 1, kSolvePass), Outcome::Done);
  // Its velocity is the full-section velocity of its design flow; the walk goes on below it.
  const double q = f.Result(3).qDesign;
  const double radius = f.Line(3).diameter / 2000.0;
  // The flow is in litres per second and the radius in metres: 300 mm gives 0.15 m and a full
  // section of about 0.0707 square metres.
  EXPECT_NEAR(f.Result(3).vDesign, q / 1000.0 / (3.14159 * radius * radius), 1e-5);
  EXPECT_GT(f.Line(3).slope, 0.0f);
  // The mark on the last line shows that the walk passed the pressure line and reached the
  // outfall.
  EXPECT_FLOAT_EQ(f.Link(6).dropIn, 1.0f);
}

TEST_F(BranchDesignTest, WaterSystemLaysLinesAtCover) {
  f.panel.systemType = 3;
  f.Line(1).length = 100.0f;
  f.Line(1).groundUp = 101.23f;
  f.Line(1).groundDown = 100.0f;
  f.Line(1).diameter = 200;
  f.Line(2).status = "P";
  f.Line(2).diameter = 200;
  f.Line(2).slope = 0.004f;
  EXPECT_EQ(DesignBranch(f.ctx, 4, kSolvePass), Outcome::Done);
  // The slope is that of the ground: a fall of 1.23 m over 100 m.
  EXPECT_FLOAT_EQ(f.Line(1).slope, 0.0123f);
  EXPECT_FLOAT_EQ(f.Line(1).invertUp, 101.23f - 1.2f - 0.2f);
  EXPECT_FLOAT_EQ(f.Line(1).invertDown, 100.0f - 1.2f - 0.2f);
  EXPECT_FLOAT_EQ(f.Line(2).invertUp, f.Line(1).invertDown);
  EXPECT_FLOAT_EQ(f.Line(2).invertDown, f.Line(2).invertUp - 0.004f * 60.0f);
  EXPECT_FLOAT_EQ(f.Link(1).dropIn, 0.0f);  // nothing sized or marked
}

TEST_F(BranchDesignTest, EditModesKeepTheStartSlope) {
  DesignBranch(f.ctx, 1, kSolvePass);
  for (int mode : {kKeepStartSlope, kEditRedesign}) {
    // Set afresh for each mode, as the second mode works on the chain the first one left.
    f.Line(3).slope = 0.03f;
    const float diameter5 = f.Line(5).diameter;
    EXPECT_EQ(DesignBranch(f.ctx, 3, mode), Outcome::Done);
    EXPECT_FLOAT_EQ(f.Line(3).slope, 0.03f) << mode;
    EXPECT_NEAR(f.Line(3).invertDown, f.Line(3).invertUp - 0.03f * 60.0f, 0.011) << mode;
    EXPECT_GT(f.Line(5).diameter, 0.0f);
    (void)diameter5;
    ExpectSoundDesign(3, 6);
  }
}

TEST_F(BranchDesignTest, OptionSliderCarriesTheStartOption) {
  DesignBranch(f.ctx, 1, kSolvePass);
  f.Line(3).diaOption = 5;
  DesignBranch(f.ctx, 3, kOptionSlider);
  EXPECT_EQ(f.Line(2).diaOption, 3);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(f.Line(i).diaOption, 5);
  // An option of 0 stays on the start line; the lines after it get 2.
  f.Line(3).diaOption = 0;
  DesignBranch(f.ctx, 3, kOptionSlider);
  EXPECT_EQ(f.Line(3).diaOption, 0);
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(f.Line(i).diaOption, 2);
}

TEST_F(BranchDesignTest, UpsizeTakesTheLargerDiametersSlope) {
  DesignBranch(f.ctx, 1, kSolvePass);
  // The proposal has to be taken before the upsize, which changes the line it is computed from.
  const SlopeProposal larger = ComputeUpsizedSlope(f.ctx, 3);
  ASSERT_TRUE(larger.slope.has_value());
  EXPECT_EQ(DesignBranch(f.ctx, 3, kUpsize), Outcome::Done);
  EXPECT_GE(f.Line(3).slope, *larger.slope);
  ExpectSoundDesign(3, 6);
}

TEST_F(BranchDesignTest, EscMidBranchKeepsWhatWasDesigned) {
  // Existing lines poll for Esc once each, so the third poll comes at line 3.
  for (int i : {1, 2}) {
    f.Line(i).status = "E";
    f.Line(i).diameter = 300;
    f.Line(i).sewerItem12 = 0.005f;
  }
  f.feedback.cancelAfterPolls = 2;
  EXPECT_EQ(DesignBranch(f.ctx, 1, kSolvePass), Outcome::Cancelled);
  EXPECT_FLOAT_EQ(f.Link(2).dropIn, 1.0f);
  for (int i = 3; i <= 6; ++i) {
    EXPECT_FLOAT_EQ(f.Link(i).dropIn, 0.0f);
    EXPECT_FLOAT_EQ(f.Line(i).invertUp, 0.0f);
  }
  // Cancelling also resets the display: the status returns to Ready and the progress bar is
  // emptied.
  EXPECT_EQ(f.feedback.LastStatus(), "Ready");
  EXPECT_EQ(f.feedback.progressValues.back(), 0);
  EXPECT_EQ(f.feedback.progressTexts.back(), "");
}

TEST_F(BranchDesignTest, DesignFlowBelowPeakFlowCancels) {
  struct Case {
    float qDesign;
    Outcome outcome;
  };
  // Both flows lie below the peak of 11.0, but only 9.9 cancels: a shortfall of 0.5 is tolerated,
  // one of 1.1 is not.
  for (Case c : {Case{9.9f, Outcome::Cancelled}, Case{10.5f, Outcome::Done}}) {
    f.Result(1).qDesign = c.qDesign;
    f.Result(1).qMax1 = 11.0f;
    f.feedback.messages.clear();
    EXPECT_EQ(DesignBranch(f.ctx, 1, kKeepStartSlope), c.outcome) << c.qDesign;
    if (c.outcome == Outcome::Cancelled) {
      EXPECT_EQ(f.feedback.messages.at(0), "Qmax(end) < Qmax(beg)1");
      EXPECT_EQ(f.feedback.LastStatus(), "Ready");
    }
    f.Result(1).qMax1 = 0.0f;
    ComputeDesignFlows(f.ctx, 1);
  }
}

TEST_F(BranchDesignTest, LoopInTheLinksIsReportedNotWalkedForever) {
  f.Link(6).downLine = 4;  // 4 -> 5 -> 6 -> 4
  // The start line is itself part of the circle, so the walk comes back to it without meeting an
  // outfall.
  EXPECT_EQ(DesignBranch(f.ctx, 4, kEditRedesign), Outcome::Stopped);
  ASSERT_FALSE(f.feedback.log.empty());
  EXPECT_NE(f.feedback.log.back().find("is in a loop"), std::string::npos);
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
}

TEST_F(BranchDesignTest, SimulateModeKeepsSlopes) {
  // The panel's mode holds the slopes here; no line has a status that fixes its own.
  f.panel.solveMode = "S";
  for (int i = 1; i <= 6; ++i) {
    f.Line(i).slope = 0.006f;
    f.Line(i).diameter = 300;
  }
  DesignBranch(f.ctx, 1, kSolvePass);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_FLOAT_EQ(f.Line(i).slope, 0.006f) << i;
    // Closing a small drop may raise the start by less than 5 cm.
    EXPECT_NEAR(f.Line(i).invertUp - f.Line(i).invertDown, 0.36f + 0.025f, 0.036f) << i;
  }
}

TEST_F(BranchDesignTest, SizingFailureStopsTheBranch) {
  f.network.diameterCount = 0;  // nothing to choose from
  EXPECT_EQ(DesignBranch(f.ctx, 1, kSolvePass), Outcome::Stopped);
  EXPECT_TRUE(f.state.sizingError);
  // The search is literal, including the two spaces before "diameter".
  EXPECT_NE(f.feedback.messages.back().find("Error:Defined or calculated  diameter"),
            std::string::npos);
}

}  // namespace
}  // namespace duvra::engine
