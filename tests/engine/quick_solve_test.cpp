#include "engine/quick_solve.h"

#include <gtest/gtest.h>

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

TEST_F(QuickSolveTest, FailedDataCheckStopsTheQuickSolve) {
  f.network.diameterCount = 0;
  EXPECT_EQ(QuickSolve(f.ctx), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages, std::vector<std::string>{"Error in Diameter data , check data"});
  EXPECT_EQ(f.Line(1).invertDown, 0.0f);  // nothing computed
  EXPECT_EQ(f.panel.solveMode, "D");
}

}  // namespace
}  // namespace duvra::engine::testing
