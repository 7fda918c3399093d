// Panel tables and rules that need no window.

#include "panel/controls.h"
#include "panel/guide.h"
#include "panel/report_header.h"

#include <gtest/gtest.h>

using namespace duvra;
using namespace duvra::panel;

TEST(PanelLayout, ResizeRules) {
  struct Case {
    int panel, log, progressTop;
  };
  for (const Case c : {Case{3000, 1000, 2600}, Case{3001, 301, 2601}, Case{5025, 2325, 4625}}) {
    EXPECT_EQ(LogBoxHeightForPanel(c.panel), c.log) << c.panel;
    EXPECT_EQ(ProgressBarTopForPanel(c.panel), c.progressTop) << c.panel;
  }
}

TEST(PanelLayout, ControlTableIsCompleteAndInOrder) {
  ASSERT_EQ(ControlSpecs().size(), static_cast<std::size_t>(kControlCount));
  for (const auto& spec : ControlSpecs()) EXPECT_EQ(&Spec(spec.id), &spec);
  // Step n is the control lit by frame n - 1.
  EXPECT_EQ(Spec(Control::Solve).step, 14);
  EXPECT_EQ(Spec(Control::Simulate).step, 21);
  EXPECT_EQ(HighlightFrames().size(), 21u);
}

TEST(StepGuide, NextAndPreviousBounds) {
  EXPECT_EQ(NextStep(0, 15), 1);
  EXPECT_EQ(NextStep(15, 15), std::nullopt);
  EXPECT_EQ(NextStep(14, 4), std::nullopt);  // a command set a step past the limit
  EXPECT_EQ(PreviousStep(14), 13);
  EXPECT_EQ(PreviousStep(0), std::nullopt);
}

TEST(StepGuide, FramesOfTheSteps) {
  const std::pair<int, std::optional<int>> expected[] = {{0, std::nullopt},
                                                         {1, 0},
                                                         {2, 1},
                                                         {3, 2},
                                                         {4, 4},
                                                         {5, 5},
                                                         {6, 3},
                                                         {7, 6},
                                                         {8, 7},
                                                         {9, 8},
                                                         {10, 9},
                                                         {11, 10},
                                                         {12, 11},
                                                         {13, std::nullopt},
                                                         {14, 12},
                                                         {15, 13},
                                                         {16, std::nullopt},
                                                         {21, std::nullopt}};
  for (const auto& [step, frame] : expected) EXPECT_EQ(GuidePageOf(step).frame, frame) << step;
  EXPECT_FALSE(GuidePageOf(7).label.has_value());
  EXPECT_FALSE(GuidePageOf(13).label.has_value());
  EXPECT_TRUE(GuidePageOf(0).hidePanel);
  EXPECT_TRUE(GuidePageOf(2).showPanel);
}

TEST(ReportHeader, CaptionsFromTheCriteria) {
  model::ProjectCriteria c;
  c.lpcd1 = 150;
  c.lpcd2 = 200;
  c.connect1 = 100;
  c.infiltrationType = 3;
  c.infiltrationFirst = 0.5;
  c.inflowType = 4;
  c.inflowFirst = 10;
  c.inflowEnd = 12;
  c.population1Type = 2;
  auto captions = InitialHeaderCaptions();
  WriteReportHeader({c, false, "net.dxf", "01/02/2026 10:00"}, captions);
  EXPECT_EQ(captions[0], "LPCD1=150");
  EXPECT_EQ(captions[10], "LPCD2=200");
  EXPECT_EQ(captions[1], "%1=100");
  EXPECT_EQ(captions[3], "Pop");
  EXPECT_EQ(captions[13], " ");  // population type 0: not written
  EXPECT_EQ(captions[4], "I=0.5Curve");
  EXPECT_EQ(captions[14], "I=Curve");
  EXPECT_EQ(captions[5], "If=10%Peack");
  EXPECT_EQ(captions[15], "If=12%Peak");
  EXPECT_EQ(captions[20], "net.dxf");
  EXPECT_EQ(captions[21], "Date=01/02/2026 10:00");

  c.inflowType = 3;
  c.inflowFirst = 40;
  c.inflowEnd = 50;
  captions[20] = " ";
  WriteReportHeader({c, true, "net.dxf", ""}, captions);
  EXPECT_EQ(captions[5], "If=40Lpcd");
  EXPECT_EQ(captions[15], "If=50lpcd");
  EXPECT_EQ(captions[20], " ");  // Excel mode keeps the drawing caption
}
