// How the sheet pass calls the routines of the other parts of a sheet: the level scale at run
// starts and breaks, the labels of joining lines, the key plan and the sheet frame, the line
// labels; what each call receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "profile/render/sheet_pass.h"
#include "render_fixture.h"

namespace duvra::profile::render::testing {
namespace {

struct JoinCall {
  std::int32_t joining;
  bool outside;
  double stationX, invertY, side;
};

class RecordingSteps : public SheetSteps {
 public:
  void LevelScale(SheetPass& pass, std::int32_t line, bool shifted, std::int16_t) override {
    levelScales.push_back({line, shifted, pass.Values().levelDatum});
  }
  void JoinLabel(SheetPass&, std::int32_t joining, bool outside, double stationX, double invertY,
                 double side) override {
    joins.push_back({joining, outside, stationX, invertY, side});
  }
  void KeyPlan(SheetPass&) override { ++keyPlans; }
  void SheetFrame(SheetPass&) override { ++frames; }
  StepEnd LineLabels(SheetPass& pass) override {
    labelled.push_back(pass.Values().drawnLine);
    return endAfter > 0 && static_cast<int>(labelled.size()) >= endAfter ? StepEnd::EndPass
                                                                         : StepEnd::Continue;
  }

  struct Scale {
    std::int32_t line;
    bool shifted;
    double datum;
  };
  std::vector<Scale> levelScales;
  std::vector<JoinCall> joins;
  std::vector<std::int32_t> labelled;
  int keyPlans = 0;
  int frames = 0;
  int endAfter = 0;
};

TEST(SheetStepsTest, JoiningLinesAreLabelledWhereTheyMeetTheDrawnLine) {
  RenderFixture f;
  // The ground runs on from line to line.
  const auto main = f.AddBranch({HandLine{.length = 60}, HandLine{.length = 40,
                                                                  .groundUp = 99.5f,
                                                                  .groundDown = 99,
                                                                  .invertUp = 97.8f,
                                                                  .invertDown = 97.6f}});
  const auto side = f.AddBranch({HandLine{.length = 30, .invertDown = 98.1f}});
  // The side line ends where the first main line ends; two outside lines end at the second
  // main line's upstream manhole.
  f.Link(main[0]).sideLine1 = side[0];
  f.network.ResizeOtherSewerLines(3);
  f.network.otherLineCount = 2;
  f.network.otherSewerLines[1].invertDown = 98.4f;
  f.network.otherSewerLines[2].invertDown = 98.3f;
  f.Link(main[1]).importedUpLine2 = 1;
  f.Link(main[1]).importedUpLine3 = 2;
  f.input.band1High = f.network.lineCount;
  f.input.band1Low = 1;
  f.input.selHigh = f.input.selLow = f.network.lineCount;
  RecordingSteps steps;
  f.RunPass(&steps);

  ASSERT_EQ(steps.joins.size(), 3u);
  // The run starts at the main line's upstream ground: 100 at the band base less its fraction.
  const double base = 48.2 + 8 + 10;
  const double datum = 100.0 - base;
  EXPECT_EQ(steps.joins[0].joining, side[0]);
  EXPECT_FALSE(steps.joins[0].outside);
  EXPECT_NEAR(steps.joins[0].stationX, 8.4 + 6, 1e-5);
  EXPECT_NEAR(steps.joins[0].invertY, 98.1 - datum, 1e-4);
  EXPECT_DOUBLE_EQ(steps.joins[0].side, 0.7);
  for (int i : {1, 2}) {
    EXPECT_TRUE(steps.joins[static_cast<size_t>(i)].outside);
    EXPECT_EQ(steps.joins[static_cast<size_t>(i)].joining, i);
    EXPECT_NEAR(steps.joins[static_cast<size_t>(i)].stationX, 8.4 + 6, 1e-5);
  }
  EXPECT_NEAR(steps.joins[1].invertY, 98.4 - datum, 1e-4);
  EXPECT_DOUBLE_EQ(steps.joins[1].side, 0.7);
  EXPECT_DOUBLE_EQ(steps.joins[2].side, -0.7);

  // The side line is the last position: it does not flow on into a next position, so it gets
  // no join labels of its own, and every line is labelled once, upstream first.
  EXPECT_EQ(steps.labelled, (std::vector<std::int32_t>{main[0], main[1], side[0]}));
  // Level scales at the two run starts (band start and the side branch).
  ASSERT_EQ(steps.levelScales.size(), 2u);
  EXPECT_EQ(steps.levelScales[0].line, main[0]);
  EXPECT_EQ(steps.levelScales[1].line, side[0]);
  EXPECT_FALSE(steps.levelScales[0].shifted);
  // Band 1 alone on the screen: no key plan (drawn after band 1 only in Block-Attrib output)
  // and no sheet frame.
  EXPECT_EQ(steps.keyPlans, 0);
  EXPECT_EQ(steps.frames, 0);
}

TEST(SheetStepsTest, AStepThatEndsThePassStopsTheBandAndTheKeyPlan) {
  RenderFixture f;
  f.AddBranch({HandLine{}, HandLine{}, HandLine{}});
  f.input.band1High = 3;
  f.input.band1Low = 1;
  f.input.selHigh = f.input.selLow = 3;
  f.mode = PlotMode::BlockAttrib;
  RecordingSteps steps;
  steps.endAfter = 1;
  const SheetPassResult result = f.RunPass(&steps);
  EXPECT_EQ(steps.labelled.size(), 1u);
  EXPECT_EQ(steps.keyPlans, 0);
  EXPECT_EQ(steps.frames, 0);
  EXPECT_EQ(result.plotMode, PlotMode::Screen);
}

TEST(SheetStepsTest, ABreakRedrawsTheLevelScaleOnTheNewDatum) {
  RenderFixture f;
  // The third line starts 8.5 m below the first line's ground: the profile breaks downwards at
  // the second line.
  const auto lines = f.AddBranch(
      {HandLine{
           .length = 50, .groundUp = 100, .groundDown = 99, .invertUp = 98, .invertDown = 97.5f},
       HandLine{.length = 50,
                .groundUp = 99,
                .groundDown = 97,
                .invertUp = 97.5f,
                .invertDown = 91.5f,
                .slope = 0.12f},
       HandLine{.length = 50,
                .groundUp = 97,
                .groundDown = 96.5f,
                .invertUp = 89.5f,
                .invertDown = 89.3f}});
  f.input.band1High = 3;
  f.input.band1Low = 1;
  f.input.selHigh = f.input.selLow = 3;
  RecordingSteps steps;
  f.RunPass(&steps);
  ASSERT_GE(steps.levelScales.size(), 2u);
  EXPECT_EQ(steps.levelScales[0].line, lines[0]);
  const auto shifted = std::find_if(steps.levelScales.begin(), steps.levelScales.end(),
                                    [](const auto& s) { return s.shifted; });
  ASSERT_NE(shifted, steps.levelScales.end());
  // The new datum puts the whole metre of the broken line's upstream ground at the band base.
  const double base = 48.2 + 8 + 10;
  EXPECT_EQ(shifted->line, lines[1]);
  const model::SewerLine& broken = f.Line(shifted->line);
  EXPECT_NEAR(shifted->datum,
              broken.groundUp - (base + (broken.groundUp - std::trunc(broken.groundUp))), 1e-4);
}

}  // namespace
}  // namespace duvra::profile::render::testing
