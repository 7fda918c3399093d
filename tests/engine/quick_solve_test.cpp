#include "engine/quick_solve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

// Two 40 m lines A -> B -> outfall with diameters, slopes and start inverts already set.
void BuildTwoLines(NetworkFixture& f) {
  f.panel.excelMode = -1;
  f.SetDiameters({200, 300, 400});
  f.SetUsableCriteria();
  for (auto [from, to] : {std::pair{"A", "B"}, std::pair{"B", ""}}) {
    const int i = f.AddNamedLine(from, to, "01", 40.0f);
    f.Line(i).diameter = 300;
    f.Line(i).slope = 0.005f;
    f.Line(i).groundUp = 102.0f;
  }
  f.Line(1).invertUp = 100.0f;
}

class QuickSolveTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTwoLines(f); }
  NetworkFixture f;
};

TEST_F(QuickSolveTest, EndInvertsFollowTheGivenSlopesAndStartInverts) {
  f.Line(2).invertUp = 99.82f;  // 2 cm above the end of line 1 passes
  EXPECT_EQ(QuickSolve(f.ctx), Outcome::Done);
  EXPECT_NEAR(f.Line(1).invertDown, 99.80f, 1e-4);
  EXPECT_EQ(f.Line(1).invertUp, 100.0f);  // kept: the check runs in simulation mode
  EXPECT_EQ(f.panel.solveMode, "D");
  EXPECT_EQ(f.feedback.log.front(), "Qsolve");
  EXPECT_EQ(f.feedback.log.back(), "Qsolve...");
  EXPECT_EQ(f.Line(2).manholeType.Trimmed(), "T2");
  EXPECT_EQ(f.state.sheetCount, 1);
  EXPECT_TRUE(f.feedback.messages.empty());
}

TEST_F(QuickSolveTest, PressureLineKeepsItsAverageAndPeakFlows) {
  // 1000 persons at 150 l a day on the head line: qAvg2 1.7361 l/s and, with the peak factor 5,
  // qDesign 8.68 l/s on both lines.
  f.criteria.lpcd2 = 150.0;
  f.criteria.maxPeakFactor = 5.0;
  f.criteria.loadFactor = 1.0;
  f.Line(1).pop2 = 1000.0f;
  f.Line(2).status = "F";
  f.Line(2).invertUp = 99.8f;
  ASSERT_EQ(QuickSolve(f.ctx), Outcome::Done);
  EXPECT_NEAR(f.Result(2).qDesign, 8.68, 1e-3);
  EXPECT_NEAR(f.Result(2).qAvg2, 1.7361, 1e-3);  // not overwritten by the design flow
  EXPECT_NEAR(f.Result(2).vDesign, 8.68 / (3.14159 * 0.15 * 0.15) / 1000.0, 1e-4);  // full section
}

TEST_F(QuickSolveTest, FaultyDesignsAreReported) {
  struct Case {
    float invertUp2, slope2;
    const char* message;
  } cases[] = {{99.85f, 0.005f, "Invert Error"},
               {99.8f, 0.0f, "Calculation Error , Please Solve "}};
  for (const Case& c : cases) {
    NetworkFixture f;
    BuildTwoLines(f);
    f.Line(2).invertUp = c.invertUp2;
    f.Line(2).slope = c.slope2;
    EXPECT_EQ(QuickSolve(f.ctx), Outcome::Stopped);
    EXPECT_EQ(f.feedback.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(f.panel.solveMode, "D");
  }
}

// Lines that start at cover by their flags (existing line, lift station, pressure line) lie
// where the design puts them, not below the line above: the invert check passes them.
TEST_F(QuickSolveTest, LinesStartingAtCoverByTheirFlagsPassTheInvertCheck) {
  for (const char* status : {"E", "L", "F"}) {
    NetworkFixture g;
    BuildTwoLines(g);
    g.Line(2).status = status;
    g.Line(2).invertUp = 100.5f;  // 0.7 m above the end of line 1
    EXPECT_EQ(QuickSolve(g.ctx), Outcome::Done) << status;
    EXPECT_TRUE(g.feedback.messages.empty()) << status;
  }
}

// Full-pipe capacity (l/s) by Manning on the circular section.
double FullCapacity(double diameterMm, double slope, double n) {
  const double d = diameterMm / 1000.0;
  const double area = 3.14159265358979 * d * d / 4.0;
  return 1000.0 * area * std::pow(d / 4.0, 2.0 / 3.0) * std::sqrt(slope) / n;
}

// A storm network: the quick solve gives each line its runoff again and keeps a pipe that carries
// its whole design flow (line 1: 300 mm where 200 mm would do), and only a pipe that no longer
// does gets a larger one that does (line 2).
TEST_F(QuickSolveTest, StormPipesAreKeptWhileTheyCarryTheirWholeFlow) {
  f.criteria.stormA1 = 1000.0;  // I = 1000 / t: 100 mm/h at the stored 10 minutes
  f.criteria.stormB1 = 1.0;
  f.criteria.stormC1 = 0.0;
  f.criteria.midConcTime = 180.0;
  f.criteria.inletTime = 10.0;
  f.criteria.runoffC = 0.5;
  f.criteria.areaCoef = 1.0;
  f.criteria.peakFactor2 = 1.0;
  f.Line(1).area2 = 0.05f;  // 7 l/s of runoff
  f.Line(2).area2 = 0.5f;   // 76 l/s below the junction, over the 68 l/s of 300 mm at 0.5 %
  f.Line(2).invertUp = 99.8f;
  for (int i : {1, 2}) f.Line(i).concTime = 10.0f;
  ASSERT_EQ(QuickSolve(f.ctx), Outcome::Done)
      << (f.feedback.messages.empty() ? "" : f.feedback.messages[0]);
  EXPECT_NEAR(f.Result(1).qStorm, 0.05 * 100 * 0.5 * 2.78, 1e-3);
  EXPECT_NEAR(f.Result(2).qStorm, 0.55 * 100 * 0.5 * 2.78, 1e-2);
  EXPECT_EQ(f.Line(1).diameter, 300.0f);
  EXPECT_GT(f.Line(2).diameter, 300.0f);
  for (int i : {1, 2}) {
    EXPECT_EQ(f.Line(i).slope, 0.005f) << i;
    EXPECT_GE(f.Result(i).qDesign, f.Result(i).qStorm) << i;
    EXPECT_LT(f.Result(i).qDesign, FullCapacity(f.Line(i).diameter, 0.005, 0.013)) << i;
    EXPECT_GT(f.Result(i).vDesign, 0.0f) << i;
  }
}

TEST_F(QuickSolveTest, FailedDataCheckStopsTheQuickSolve) {
  f.network.diameterCount = 0;
  EXPECT_EQ(QuickSolve(f.ctx), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages, std::vector<std::string>{"Error in Diameter data , check data"});
  EXPECT_EQ(f.Line(1).invertDown, 0.0f);  // nothing computed
  EXPECT_EQ(f.panel.solveMode, "D");
}

}  // namespace
}  // namespace duvra::engine::testing
