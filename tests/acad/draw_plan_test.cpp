/*
 * Drawing the plan replaces the lines on one sewer layer by lines made from the network tables.
 * The fixture draws two old sewer lines and one line on another layer, connects, and then fills
 * the tables with a chain of three records. Its tests check the new lines with their records, and
 * that a refusal or a failed drawing step leaves the old lines as they were. The zoom window is
 * worked out from the tables alone and needs no drawing.
 */
#include "acad/draw_plan.h"

#include <gtest/gtest.h>

#include "acad_test_bench.h"
#include "plan_network.h"

namespace duvra::acad {
namespace {

using testing::Bench;

constexpr const char* kRefusal =
    "Draw Plan needs a connected drawing and a network loaded by Get Excel or Import.";

class DrawPlanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    old1 = &b.AddLine({0, 0, 0}, {10, 0, 0});
    old2 = &b.AddLine({10, 0, 0}, {20, 0, 0});
    other = &b.AddLine({0, 5, 0}, {10, 5, 0}, "area");
    ASSERT_TRUE(b.Connect());
    testing::FillChainNetwork(b);
  }
  // Erased lines are left out and the drawing order is kept: after a redraw this gives the 3 new
  // lines, not 5.
  std::vector<cad::Line*> SewerLines() {
    std::vector<cad::Line*> lines;
    for (cad::Entity* e : b.On("LINE", "sewer")) lines.push_back(static_cast<cad::Line*>(e));
    return lines;
  }
  std::vector<double> MaaNumbers(const cad::Line& line) {
    // Item 1 is the line's own number, and items 2 and 3 are the numbers of its neighbours in the
    // chain, 0 where there is none. The middle line, drawn second, therefore reads 2, 1, 3, while
    // the first reads 1, 0, 2.
    const cad::XData maa = line.GetXData("MAA");
    return {maa.Number(1), maa.Number(2), maa.Number(3), maa.Number(4), maa.Number(5)};
  }
  Bench b;
  cad::Line *old1 = nullptr, *old2 = nullptr, *other = nullptr;
};

TEST_F(DrawPlanFixture, ReplacesTheSewerLinesByTheTables) {
  ASSERT_EQ(DrawPlan(b.context, {"sewer", true}), command::Outcome::Done);
  EXPECT_TRUE(old1->IsErased());
  EXPECT_TRUE(old2->IsErased());
  EXPECT_FALSE(other->IsErased());

  // Drawn from the last record to the first: the layer's order is records 3, 2, 1.
  const auto lines = SewerLines();
  ASSERT_EQ(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const int record = 3 - k;
    const model::SewerLine& l = b.network.sewerLines[static_cast<std::size_t>(record)];
    EXPECT_EQ(lines[k]->StartPoint(), (cad::Point3{l.x1, l.y1, l.groundUp}));
    EXPECT_EQ(lines[k]->EndPoint(), (cad::Point3{l.x2, l.y2, l.groundDown}));
    EXPECT_EQ(lines[k]->Color(), record);
    EXPECT_EQ(lines[k]->GetXData("SEWER").Size(), 21u);
    EXPECT_EQ(lines[k]->GetXData("ASBILT").Size(), 21u);
    // The text is padded to 20 characters: "MH3" takes 3 and the blanks the other 17.
    EXPECT_EQ(lines[k]->GetXData("SEWER").Text(1),
              "MH" + std::to_string(record) + std::string(17, ' '));
    // The records' drawing lines are the new ones, not stale entities.
    EXPECT_EQ(b.session.lineObjects[static_cast<std::size_t>(record)], lines[k]);
  }
  EXPECT_EQ(lines[1]->GetXData("SEWER").Text(15), "E      ");
  EXPECT_EQ(lines[1]->GetXData("SEWER").Text(20), "0");
  // Numbers and links follow the layer's order.
  EXPECT_EQ(MaaNumbers(*lines[0]), (std::vector<double>{1, 0, 2, 0, 0}));
  EXPECT_EQ(MaaNumbers(*lines[1]), (std::vector<double>{2, 1, 3, 0, 0}));
  EXPECT_EQ(MaaNumbers(*lines[2]), (std::vector<double>{3, 2, 0, 0, 0}));
  EXPECT_EQ(lines[2]->GetXData("MAA").Text(8), "0");

  EXPECT_EQ(b.ui.status(), "Clear Text");
  EXPECT_EQ(b.ui.progressValue(), 0);
  const auto log = b.ui.logLines();
  // Only the last entry is checked, because connecting has already written to the log.
  EXPECT_EQ(log[log.size() - 1], "Draw plan sewer line  ");
}

struct RefusalCase {
  const char* name;
  bool connected;
  bool fromExcel;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one of the fixture.
class DrawPlanRefusal : public DrawPlanFixture,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DrawPlanRefusal, LeavesTheDrawingAlone) {
  b.ui.expectMessage(kRefusal, ui::MessageAnswer::Ok);
  // SetUp has already connected, so in the first case this flag alone causes the refusal.
  b.session.connected = GetParam().connected;
  const command::Outcome outcome = DrawPlan(b.context, {"sewer", GetParam().fromExcel});
  EXPECT_EQ(outcome, command::Outcome::Stopped);
  EXPECT_EQ(outcome.Reason(), kRefusal);
  EXPECT_EQ(SewerLines(), (std::vector<cad::Line*>{old1, old2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawPlanRefusal,
                         ::testing::Values(RefusalCase{"NotConnected", false, true},
                                           RefusalCase{"NotFromExcel", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawPlanFixture, DrawsOnTheChosenSewerLayer) {
  ASSERT_EQ(DrawPlan(b.context, {"sewer-B", true}), command::Outcome::Done);
  EXPECT_EQ(b.On("LINE", "sewer-B").size(), 3u);
  EXPECT_FALSE(old1->IsErased());  // another sewer layer is not touched
}

TEST_F(DrawPlanFixture, AFailureLeavesTheOldLines) {
  // A record that starts beyond what a drawing holds: drawing the first new line fails.
  const auto last = static_cast<std::size_t>(b.network.lineCount);
  b.network.sewerLines[last].x1 = 1e30;
  std::string description;
  try {
    // A scratch document raises the same error first, which gives the expected text without
    // touching the drawing under test.
    cad::Document scratch;
    scratch.ModelSpace().AddLine({1e30, 0, 0}, {1, 1, 0});
  } catch (const cad::Error& e) {
    description = e.Description();
  }
  ASSERT_FALSE(description.empty());
  b.ui.expectMessage(description, ui::MessageAnswer::Ok);
  const command::Outcome outcome = DrawPlan(b.context, {"sewer", true});
  EXPECT_EQ(outcome, command::Outcome::Stopped);
  EXPECT_EQ(outcome.Reason(), description);
  EXPECT_EQ(SewerLines(), (std::vector<cad::Line*>{old1, old2}));
}

TEST(PlanZoomWindow, StartPointsMoveTheCorners) {
  model::NetworkTables n;
  // Records count from 1, so three of them need four places and place 0 stays unused.
  n.ResizeSewerLines(4);
  n.lineCount = 3;
  n.sewerLines[1].x1 = 100;
  n.sewerLines[1].y1 = 100;
  n.sewerLines[2].x1 = 300;
  n.sewerLines[2].y1 = 50;
  n.sewerLines[3].x1 = 8000;
  n.sewerLines[3].y1 = 200;
  const PlanWindow w = PlanZoomWindow(n);
  // The left edge is the smallest start x, 100, with no margin, while the bottom lies 5000 below
  // the smallest start y: 50 - 5000 = -4950.
  EXPECT_EQ(w.lowerLeft, (cad::Point3{100, 50 - 5000, 0}));
  EXPECT_EQ(w.upperRight, (cad::Point3{8000 + 5000, 100 + 5000, 0}));
}

}  // namespace
}  // namespace duvra::acad
