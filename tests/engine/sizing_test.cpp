/*
 * Sizes single lines against a small diameter table and checks the diameter, slope, flags,
 * infiltration and messages that result. A test sets slope, flow and status on the fixture, calls
 * SizeLine, then reads the line, its result row and the feedback. SizeLine writes its diameter and
 * slope back into the line, so tests that size a line twice start the second run from the first
 * run's values unless they reset them.
 */
#include "engine/sizing.h"

#include <gtest/gtest.h>

#include "engine/line_design.h"
#include "engine_fixture.h"

namespace duvra::engine {
namespace {

using testing::EngineFixture;

// Sizing examples: the 200/250/300/400 table, conventional system, a head line without flags. The
// added flow stands for the design flow so that the flow recomputation keeps it.
class SizeLineTest : public ::testing::Test {
 protected:
  EngineFixture f{3};
  void SetUp() override {
    f.SetSizingTable();
    f.criteria.qmax1Option = 4;
    for (int i = 1; i <= 3; ++i) f.Line(i).length = 100.0f;
  }
  void SetFlow(int line, float q) {
    f.Result(line).qDesign = q;
    f.Result(line).qAddTotal = q;
  }
};

TEST_F(SizeLineTest, WorkedSizes) {
  struct Case {
    float q, entrySlope, diameter, slope;
  };
  for (Case c : {Case{20, 0.002f, 250, 0.002f}, Case{40, 0.002f, 300, 0.003f}}) {
    // Cleared for each case, since the 250 written by the first would otherwise be the starting
    // diameter of the second.
    f.Line(1).diameter = 0;
    f.Line(1).slope = c.entrySlope;
    SetFlow(1, c.q);
    EXPECT_EQ(SizeLine(f.ctx, 1), SizeOutcome::Sized);
    EXPECT_FLOAT_EQ(f.Line(1).diameter, c.diameter) << c.q;
    EXPECT_FLOAT_EQ(f.Line(1).slope, c.slope) << c.q;
    EXPECT_GT(f.Result(1).vDesign, 0.0f);
  }
  EXPECT_TRUE(f.feedback.messages.empty());
}

// The slope is raised from 0.0005 to 0.0007 before the line stops, while the diameter of 500 stays
// as given.
TEST_F(SizeLineTest, DiameterAboveTheTableStopsTheLine) {
  f.Line(1).diameter = 500;
  f.Line(1).slope = 0.0005f;
  SetFlow(1, 10);
  EXPECT_EQ(SizeLine(f.ctx, 1), SizeOutcome::Stopped);
  EXPECT_FLOAT_EQ(f.Line(1).slope, 0.0007f);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 500);
  EXPECT_EQ(f.state.abortFlag, "esc");
  ASSERT_EQ(f.feedback.log.size(), 1u);
  EXPECT_EQ(f.feedback.log[0], "Dia= 500 > Defined Dia= 400");
}

TEST_F(SizeLineTest, InflowDiametersSetTheSmallestRow) {
  f.Connect(1, 2);
  f.Link(1).sideLine1 = 3;
  f.Line(1).diameter = 300;
  f.Line(2).slope = 0.01f;
  SetFlow(2, 5);
  SizeLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 300);

  // An existing side line does not raise the diameter; an existing main upstream line does.
  f.Line(1).diameter = 200;
  f.Line(3).diameter = 400;
  f.Line(3).status = "E";
  f.Line(2).diameter = 0;
  SizeLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 200);
  f.Line(1).diameter = 400;
  f.Line(1).status = "E";
  SizeLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 400);
}

// A diameter above the table stops a line only when it is the line's own; one that arrives from
// upstream is held to the last row, here 400 for 600.
TEST_F(SizeLineTest, InflowLargerThanTheTableStopsAtTheLastRow) {
  f.Connect(1, 2);
  f.Line(1).diameter = 600;
  f.Line(2).slope = 0.01f;
  SetFlow(2, 5);
  EXPECT_EQ(SizeLine(f.ctx, 2), SizeOutcome::Sized);
  EXPECT_FLOAT_EQ(f.Line(2).diameter, 400);
}

TEST_F(SizeLineTest, GivenDiameterKeptWhenItCarriesTheFlow) {
  f.Line(1).diameter = 300;
  f.Line(1).slope = 0.003f;
  f.Line(1).status = "DL";
  // The full pipe carries about 20 / 0.38 = 53 l/s.
  SetFlow(1, 20);  // ratio about 0.38
  SizeLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 300);
  EXPECT_EQ(f.Line(1).status.Trimmed(), "DL");
}

TEST_F(SizeLineTest, FailedGivenDiameterLosesOnlyItsFlag) {
  f.Line(1).diameter = 200;
  f.Line(1).slope = 0.005f;
  f.Line(1).status = "DL";
  SetFlow(1, 22);  // ratio 0.95 in 200 mm
  SizeLine(f.ctx, 1);
  // The D is blanked in place, so L keeps its second column and the text its width of seven
  // characters.
  EXPECT_EQ(f.Line(1).status.Text(), " L     ");
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 250);
  ASSERT_EQ(f.feedback.log.size(), 1u);
  EXPECT_NE(f.feedback.log[0].find("D removed"), std::string::npos);
}

TEST_F(SizeLineTest, SystemTypesDecideTheFilling) {
  // 20 l/s at 0.005 in 200 mm fills 0.75: too full for the table's 0.6, fine for SDGS.
  f.Line(1).slope = 0.005f;
  SetFlow(1, 20);
  f.panel.systemType = 2;
  SizeLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 200);
  // The Water system tries every row and ends with the last.
  f.panel.systemType = 3;
  f.Line(1).diameter = 0;
  SizeLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 400);
}

TEST_F(SizeLineTest, SimplifiedSystemWithoutFlowTakesTheFirstRow) {
  f.panel.systemType = 1;
  f.Line(1).slope = 0.01f;
  SetFlow(1, 0);
  SizeLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 200);
}

TEST_F(SizeLineTest, OverCapacityIsReportedAndMarked) {
  f.Line(1).slope = 0.002f;
  SetFlow(1, 500);
  // The estimate stays below the last row, so every row is tried and all are too small.
  EXPECT_EQ(SizeLine(f.ctx, 1), SizeOutcome::Sized);
  EXPECT_FLOAT_EQ(f.Line(1).diameter, 400);
  ASSERT_EQ(f.feedback.messages.size(), 1u);
  EXPECT_EQ(f.feedback.messages[0].rfind("Q/Qf = ", 0), 0u);
  EXPECT_NE(f.feedback.messages[0].find("        Line#1"), std::string::npos);
  ASSERT_EQ(f.feedback.marks.size(), 1u);
  EXPECT_EQ(f.feedback.marks[0].number, 49);
  EXPECT_EQ(f.feedback.marks[0].at.objectIndex, 1);
  // With excelMode at -1 no mark is set, so the count stays at 1 after another sizing with the
  // same flow.
  f.panel.excelMode = -1;
  SizeLine(f.ctx, 1);
  EXPECT_EQ(f.feedback.marks.size(), 1u);
}

TEST_F(SizeLineTest, EmptyTableIsAnHDError) {
  // A count of 0 is enough to make the table empty. The failure then shows in the outcome, the
  // message, the status and sizingError.
  f.network.diameterCount = 0;
  f.Line(1).slope = 0.01f;
  SetFlow(1, 5);
  EXPECT_EQ(SizeLine(f.ctx, 1), SizeOutcome::NoDiameter);
  EXPECT_EQ(f.feedback.messages.at(0), "error  in line1  H/D calculation error ");
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
  EXPECT_TRUE(f.state.sizingError);
}

TEST_F(SizeLineTest, InfiltrationPerLengthWithAddOnsAndUpstreamSums) {
  f.criteria.infiltrationType = 1;
  f.criteria.infiltrationFirst = 20.0;
  f.Line(1).slope = 0.01f;
  f.Line(1).status = "E";  // existing: infiltration without sizing
  f.Line(1).sewerItem12 = 0.01f;
  f.Line(1).diameter = 200;
  f.Result(1).pop1Total = 10.0f;
  SizeLine(f.ctx, 1);
  EXPECT_NEAR(f.Result(1).qInfil2, 20.0 * 100.0 / 86400.0, 1e-7);
  EXPECT_NEAR(f.Result(1).qInfil1, 20.0 * 100.0 / 86400.0, 1e-7);

  // The number before the slash is added to qInfil2 and the one after it to qInfil1. The length
  // adds 20 * 100 / 86400 = 0.023 to both, giving 100.023 and 20.023.
  f.Line(1).status = "I100/20";
  f.Line(1).diameter = 0;
  SizeLine(f.ctx, 1);
  EXPECT_NEAR(f.Result(1).qInfil2, 100.0 + 20.0 * 100.0 / 86400.0, 1e-4);
  EXPECT_NEAR(f.Result(1).qInfil1, 20.0 + 20.0 * 100.0 / 86400.0, 1e-4);

  // Downstream the upstream infiltration is added once, however often the line is sized.
  f.Connect(1, 2);
  f.Line(2).slope = 0.01f;
  SizeLine(f.ctx, 2);
  SizeLine(f.ctx, 2);
  EXPECT_NEAR(f.Result(2).qInfil2, f.Result(1).qInfil2 + 20.0 * 100.0 / 86400.0, 1e-4);
  EXPECT_NEAR(f.Result(2).qInfil1, f.Result(1).qInfil1, 1e-4);  // no own population

  // Below a pressure line nothing is computed or accumulated.
  f.Line(1).status = "F";
  // Cleared first, so that any share written for the line's own 100 m would show.
  f.Result(2).qInfil2 = 0.0f;
  SizeLine(f.ctx, 2);
  EXPECT_FLOAT_EQ(f.Result(2).qInfil2, 0.0f);
}

TEST_F(SizeLineTest, InfiltrationPerPersonRecomputesTheFlows) {
  f.criteria.infiltrationType = 4;
  f.criteria.infiltrationFirst = 86.4;
  f.criteria.infiltrationEnd = 172.8;
  f.criteria.lpcd2 = 150.0;
  f.Result(1).pop1Total = 1000.0f;
  f.Result(1).pop2Total = 1000.0f;
  f.Line(1).slope = 0.01f;
  SizeLine(f.ctx, 1);
  EXPECT_FLOAT_EQ(f.Result(1).qInfil1, 1.0f);
  EXPECT_FLOAT_EQ(f.Result(1).qInfil2, 2.0f);
  // The flow comes from the population, as no added flow is set: 150 * 1000 / 86400 = 1.736 l/s,
  // and 8.68 is five times that. The infiltration on top is qInfil2, 172.8 * 1000 / 86400 = 2.0,
  // not qInfil1.
  EXPECT_NEAR(f.Result(1).qDesign, 8.68 + 2.0, 1e-3);
}

TEST_F(SizeLineTest, LeftoverEscTurnsIntoErrAndSkipsVelocities) {
  f.state.abortFlag = "esc";
  f.Line(1).slope = 0.01f;
  SetFlow(1, 10);
  // With an average flow present, a vAvg2 of 0 shows that the velocity was skipped and not merely
  // computed from no flow.
  f.Result(1).qAvg2 = 5.0f;
  SizeLine(f.ctx, 1);
  EXPECT_EQ(f.state.abortFlag, "err");
  EXPECT_GT(f.Result(1).vDesign, 0.0f);
  EXPECT_EQ(f.Result(1).vAvg2, 0.0f);
}

}  // namespace
}  // namespace duvra::engine
