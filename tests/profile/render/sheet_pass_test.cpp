#include "profile/render/sheet_pass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "profile/render/sheet_drawing.h"
#include "profile/render/station_layout.h"
#include "render_fixture.h"

namespace duvra::profile::render::testing {
namespace {

constexpr int kProjectColour = 4;  // default colour of the pipe lines
constexpr int kGroundColour = 2;   // default colour of the ground line

class SheetPassTest : public ::testing::Test {
 protected:
  // Band 1 over every position of the network, the selection on its first line.
  void ShowWholeNetworkAsBand1() {
    f.input.band1High = f.network.lineCount;
    f.input.band1Low = 1;
    f.input.selHigh = f.input.selLow = f.network.lineCount;
  }
  RenderFixture f;
};

TEST_F(SheetPassTest, BandBasesFollowTableStepPlanDrawAndMonoSheet) {
  f.AddBranch({HandLine{}, HandLine{}});
  struct Case {
    bool planDraw, mono;
    std::int16_t tableStep;
    float designerBase;
    double band1, band2;
  };
  const Case cases[] = {
      {true, false, -1, 0, 48.2 + 0 + 8 + 10, -4 + 22},
      {false, false, -1, 0, 48.2 - 8 + 10, -4 + 22},
      {true, false, 2, 0, 48.2 + 24 + 8 + 10, 8 + 22},
      {true, true, -1, 77.5f, 77.5, 18},
  };
  for (const Case& c : cases) {
    f.input.planDraw = c.planDraw;
    f.input.monoSheet = c.mono;
    f.input.tableStep = c.tableStep;
    f.input.bandBaseY = c.designerBase;
    // Band 1 holds line 1, band 2 line 2; each selected in turn: the view box stands 4.5 above
    // the base of the band it lies in.
    f.input.band1High = f.input.band1Low = 2;
    f.input.band2High = f.input.band2Low = 1;
    for (int band = 1; band <= 2; ++band) {
      f.screen.items.clear();
      f.input.selHigh = f.input.selLow = band == 1 ? 2 : 1;
      const SheetPassResult result = f.RunPass();
      const auto boxes = f.screen.All<ViewBoxPrimitive>();
      ASSERT_EQ(boxes.size(), 1u);
      const double base = band == 1 ? c.band1 : c.band2;
      EXPECT_NEAR(boxes[0].corner1.y, base + 4.5, 1e-5) << band;
      EXPECT_NEAR(boxes[0].corner2.y, base - (c.tableStep * 4 + 14), 1e-5) << band;
      EXPECT_NEAR(result.viewAnchorY, base, 1e-5);
    }
  }
}

TEST_F(SheetPassTest, TextScaleFollowsModeProfileTypeAndTheFirstRowsStyle) {
  f.AddBranch({HandLine{}});
  ShowWholeNetworkAsBand1();
  struct Case {
    PlotMode mode;
    std::int16_t profileType;
    const char* style;
    float scale;
  };
  constexpr PlotMode kScreen = PlotMode::Screen, kDxf = PlotMode::DxfFile,
                     kLineText = PlotMode::LineText;
  const Case cases[] = {{kScreen, 1, "ROMANS", 0.4f},  {kScreen, 2, "ROMANS", 0.3f},
                        {kLineText, 1, "0.25", 0.25f}, {kLineText, 1, "ROMANS", 0.3f},
                        {kLineText, 1, "0.5", 0.3f},   {kDxf, 1, "0.25", 0.3f}};
  for (const Case& c : cases) {
    f.mode = c.mode;
    f.input.profileType = c.profileType;
    f.settings.styleRows[1].style = c.style;
    const SheetPassResult result = f.RunPass();
    EXPECT_FLOAT_EQ(f.lastValues.textScale, c.scale) << static_cast<int>(c.mode) << " " << c.style;
    EXPECT_EQ(result.plotMode, PlotMode::Screen)
        << "every pass above the screen ends on the screen";
  }
  f.mode = PlotMode::None;
  EXPECT_EQ(f.RunPass().plotMode, PlotMode::None);
}

TEST_F(SheetPassTest, BandSumsCountPipeLengthAndManholesPerDiameter) {
  HandLine a{.length = 120, .diameter = 300};
  HandLine b{.length = 80, .diameter = 300};
  f.AddBranch({a, b});
  ShowWholeNetworkAsBand1();
  f.RunPass();
  EXPECT_FLOAT_EQ(f.lastValues.sheetPipeLength[2], 200.0f);
  EXPECT_FLOAT_EQ(f.lastValues.sheetManholeCount[2], 3.0f);
  // The diameter table's own depth-report slots are left alone.
  for (const auto& row : f.network.diameterTable) {
    for (float v : row.depthTotals) EXPECT_EQ(v, 0.0f);
  }
}

// Stations of a band: 8.4 plus length / 10 per line, 5 more after a branch's last line; a band
// whose first branch starts on the right runs leftward from 83.4. The pass runs with the sheet's
// own labels, which leave the gap at a branch's end.
TEST_F(SheetPassTest, StationsAdvanceByLengthAndLeaveAGapAfterEachBranch) {
  for (int flag : {1, 2}) {
    RenderFixture g;
    const auto first = g.AddBranch({HandLine{.length = 120}, HandLine{.length = 80}}, flag);
    const auto second = g.AddBranch({HandLine{.length = 50}, HandLine{.length = 0}});
    g.input.band1High = g.network.lineCount;
    g.input.band1Low = 1;
    g.input.selHigh = g.input.selLow = g.network.lineCount;
    SheetDrawing labels;
    g.RunPass(&labels);
    const double sign = flag == 2 ? -1 : 1;
    const double start = flag == 2 ? 83.4 : 8.4;
    const double expected[] = {start, start + sign * 12, start + sign * (12 + 8 + 5),
                               start + sign * (12 + 8 + 5 + 5)};
    const int lines[] = {first[0], first[1], second[0], second[1]};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g.PlotX(lines[i]), expected[i], 1e-4) << flag << i;

    // The layout alone gives the same stations.
    for (int i : lines) g.engine.results[static_cast<size_t>(i)].plotX = -1;
    const float laidOut = LayOutBandStations(
        g.network, g.engine,
        StationLayoutInput{.upperPosition = g.network.lineCount, .lowerPosition = 1});
    EXPECT_FLOAT_EQ(laidOut, static_cast<float>(start));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g.PlotX(lines[i]), expected[i], 1e-4) << flag << i;
  }
}

// The sheet frame reaches 0.6 past the right end of the widest band of the layout (its last
// station and the gap after it), never less than 84, the frame of a band of 700 m in one branch;
// a band drawn leftward ends on the right at its start, 83.4.
TEST_F(SheetPassTest, TheSheetFrameReachesPastTheWidestBand) {
  const int full = f.AddBranch({HandLine{.length = 700}})[0];
  const int a = f.AddBranch({HandLine{.length = 300}})[0];
  f.AddBranch({HandLine{.length = 300}});
  const int c = f.AddBranch({HandLine{.length = 100}})[0];
  const int leftward = f.AddBranch({HandLine{.length = 900}}, 2)[0];
  const auto position = [&](int line) { return f.PositionOf(line); };
  EXPECT_NEAR(BandRowEnd(f.network, f.engine, position(full), position(full)), 8.4 + 70 + 5, 1e-4);
  EXPECT_NEAR(BandRowEnd(f.network, f.engine, position(a), position(c)),
              8.4 + 30 + 5 + 30 + 5 + 10 + 5, 1e-4);
  EXPECT_NEAR(BandRowEnd(f.network, f.engine, position(leftward), position(leftward)), 83.4, 1e-4);
  f.engine.sheetSpans = {engine::SheetSpan{.bandAFirst = position(full),
                                           .bandALast = position(full),
                                           .bandBFirst = position(leftward),
                                           .bandBLast = position(leftward)}};
  EXPECT_NEAR(SheetFrameWidth(f.network, f.engine), 84, 1e-4);
  f.engine.sheetSpans.push_back(
      engine::SheetSpan{.bandBFirst = position(c), .bandBLast = position(a)});
  EXPECT_NEAR(SheetFrameWidth(f.network, f.engine), 8.4 + 70 + 15 + 0.6, 1e-4);
}

TEST_F(SheetPassTest, StationLayoutEdgeCases) {
  const auto lines = f.AddBranch({HandLine{.length = 120}, HandLine{.length = 80}});
  f.AddBranch({HandLine{.length = 50}});
  Recording screen;
  Plotter plotter(PlotTargets{&screen, nullptr, nullptr});
  // One position; the selection box only on the screen, its foot 4 * tableStep + 16 below.
  for (PlotMode mode : {PlotMode::Screen, PlotMode::LineText}) {
    screen.items.clear();
    StationLayoutInput in{.upperPosition = 3,
                          .lowerPosition = 3,
                          .selHigh = 3,
                          .selLow = 3,
                          .plotMode = mode,
                          .tableStep = -1,
                          .bandBaseY = 50};
    LayOutBandStations(f.network, f.engine, in, &plotter);
    EXPECT_FLOAT_EQ(f.PlotX(lines[0]), 8.4f);
    const auto boxes = screen.All<ViewBoxPrimitive>();
    ASSERT_EQ(boxes.size(), mode == PlotMode::Screen ? 1u : 0u);
    if (mode == PlotMode::Screen) {
      EXPECT_NEAR(boxes[0].corner1.y, 54, 1e-6);
      EXPECT_NEAR(boxes[0].corner2.y, 50 - 12, 1e-6);
      EXPECT_NEAR(boxes[0].corner2.x, 8.4 + 12, 1e-5);
    }
  }
  // Upper below lower: nothing written.
  f.engine.results[static_cast<size_t>(lines[1])].plotX = -7;
  LayOutBandStations(f.network, f.engine,
                     StationLayoutInput{.upperPosition = 1, .lowerPosition = 2}, nullptr);
  EXPECT_FLOAT_EQ(f.PlotX(lines[1]), -7.0f);
  // Positions beyond the tables are passed over.
  LayOutBandStations(f.network, f.engine,
                     StationLayoutInput{.upperPosition = 1000, .lowerPosition = 1}, nullptr);
  EXPECT_NEAR(f.PlotX(lines[1]), 20.4, 1e-5);
}

// One line drawn on the screen: its walls, ground, drop, crown and invert, against the levels
// of its record.
TEST_F(SheetPassTest, PipeProfileStandsOnTheLevelsOfTheLine) {
  const HandLine up{.length = 60,
                    .groundUp = 101.3f,
                    .groundDown = 100.9f,
                    .invertUp = 99.0f,
                    .invertDown = 98.76f,
                    .diameter = 300,
                    .slope = 0.004f};
  const HandLine down{.length = 40,
                      .groundUp = 100.9f,
                      .groundDown = 100.5f,
                      .invertUp = 98.5f,
                      .invertDown = 98.34f,
                      .diameter = 400,
                      .slope = 0.004f};
  const auto lines = f.AddBranch({up, down});
  ShowWholeNetworkAsBand1();
  f.RunPass();
  const auto pipe = LinesOfColour(f.screen, kProjectColour);
  const auto ground = LinesOfColour(f.screen, kGroundColour);
  // Per line: walls a and b, drop d, crown e, invert g; the ground line c.
  ASSERT_EQ(pipe.size(), 10u);
  ASSERT_EQ(ground.size(), 2u);

  const double base = 48.2 + 0 + 8 + 10;  // tableStep -1, plan drawn, no mono sheet
  // The run starts at the highest ground of the run (the first line's upstream ground).
  const double datum = up.groundUp - (base - (std::trunc(up.groundUp) - up.groundUp));
  const double x1 = 8.4, x2 = 8.4 + 6, x3 = 8.4 + 6 + 4;
  EXPECT_NEAR(f.PlotX(lines[0]), x1, 1e-5);
  EXPECT_NEAR(f.PlotX(lines[1]), x2, 1e-5);

  const LinePrimitive& g1 = ground[0];
  EXPECT_NEAR(g1.from.x, x1, 1e-5);
  EXPECT_NEAR(g1.from.y, up.groundUp - datum, 1e-4);
  EXPECT_NEAR(g1.to.x, x2, 1e-5);
  EXPECT_NEAR(g1.to.y, up.groundDown - datum, 1e-4);
  EXPECT_NEAR(ground[1].from.y, down.groundUp - datum, 1e-4);
  EXPECT_NEAR(ground[1].to.x, x3, 1e-5);

  // Line 1's invert (g): 0.1 before each station; crown (e) the diameter over the cosine above.
  const double thickness = 0.3 / std::cos(std::atan(10 * 0.004));
  const LinePrimitive& wallA = pipe[0];
  const LinePrimitive& invert = pipe[4];
  const LinePrimitive& crown = pipe[3];
  EXPECT_NEAR(wallA.from.x, x1 + 0.1, 1e-5);
  EXPECT_NEAR(wallA.from.y, up.groundUp - datum, 1e-4);
  EXPECT_NEAR(wallA.to.y, up.invertUp - datum + thickness - 2 * 0.004, 1e-4);
  EXPECT_NEAR(invert.from.x, x1 - 0.1, 1e-5);
  EXPECT_NEAR(invert.from.y, up.invertUp - datum, 1e-4);
  EXPECT_NEAR(invert.to.x, x2 - 0.1, 1e-5);
  EXPECT_NEAR(invert.to.y, up.invertDown - datum, 1e-4);
  EXPECT_NEAR(crown.to.y, up.invertDown - datum + thickness, 1e-4);
  // The drop (d) at the downstream manhole: from this invert down to the next line's.
  const LinePrimitive& drop = pipe[2];
  EXPECT_NEAR(drop.from.x, x2 - 0.1, 1e-5);
  EXPECT_NEAR(drop.from.y, up.invertDown - datum, 1e-4);
  EXPECT_NEAR(drop.to.y, down.invertUp - datum, 1e-4);
  // The outfall line's drop has no length.
  EXPECT_NEAR(pipe[7].from.y, pipe[7].to.y, 1e-9);
  // Screen: no fill. Line-Text: the drop fill under the drop, a wedge of layer "Text Info".
  EXPECT_TRUE(f.screen.All<SolidPrimitive>().empty());
  f.mode = PlotMode::LineText;
  f.RunPass();
  const auto solids = f.paper.All<SolidPrimitive>();
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_NEAR(solids[0].corners[0].x, x2 - 0.1, 1e-5);
  EXPECT_NEAR(solids[0].corners[2].x, x2 + 0.05, 1e-5);
  EXPECT_NEAR(solids[0].corners[0].y, up.invertDown - datum, 1e-4);
  EXPECT_NEAR(solids[0].corners[1].y, down.invertUp - datum, 1e-4);
  EXPECT_NEAR(solids[0].corners[2].y, down.invertUp - datum - 1.5 * 0.004, 1e-4);
  EXPECT_EQ(solids[0].colour, static_cast<int>(f.settings.styleRows[21].colour));
  // Prefixes of the output modes.
  EXPECT_EQ(f.lastValues.diameterPrefix, "%%c");
  EXPECT_EQ(f.lastValues.slopeSuffix, " o/oo");
}

TEST_F(SheetPassTest, WaterNetworksDrawNoWallsAndRunCrownAndInvertStationToStation) {
  const auto lines = f.AddBranch({HandLine{.length = 60}});
  ShowWholeNetworkAsBand1();
  f.systemType = 3;
  f.RunPass();
  const auto pipe = LinesOfColour(f.screen, kProjectColour);
  ASSERT_EQ(pipe.size(), 3u);  // drop, crown, invert
  EXPECT_NEAR(pipe[2].from.x, 8.4, 1e-5);
  EXPECT_NEAR(pipe[2].to.x, 14.4, 1e-5);
}

TEST_F(SheetPassTest, ALineDeeperThanTheTableShowsOutOfRangeInsteadOfItsProfile) {
  // tableStep -1: a depth of 8 m is drawn, 8.5 m is out of range.
  for (float depth : {8.0f, 8.5f}) {
    RenderFixture g;
    HandLine deep{.length = 50,
                  .groundUp = 100,
                  .groundDown = 100,
                  .invertUp = 92.2f,
                  .invertDown = 100 - depth};
    const auto lines = g.AddBranch({deep, HandLine{.length = 30,
                                                   .groundUp = 100,
                                                   .groundDown = 99.8f,
                                                   .invertUp = 92.5f,
                                                   .invertDown = 92.3f}});
    g.input.band1High = 2;
    g.input.band1Low = 1;
    g.input.selHigh = g.input.selLow = 2;
    g.RunPass();
    const auto texts = g.screen.All<TextPrimitive>();
    const bool out = depth > 8.0f;
    ASSERT_EQ(texts.size(), out ? 1u : 0u) << depth;
    const auto ground = LinesOfColour(g.screen, kGroundColour);
    ASSERT_EQ(ground.size(), out ? 1u : 2u);
    if (out) {
      EXPECT_EQ(texts[0].text, "Out of Range");
      EXPECT_NEAR(texts[0].at.x, 8.4 + 2.5 - 1, 1e-5);
      EXPECT_NEAR(texts[0].height, 0.15, 1e-9);
      // The next line stands where the out-of-range line ends, and its station is written.
      EXPECT_NEAR(ground[0].from.x, 8.4 + 5, 1e-5);
      EXPECT_NEAR(g.PlotX(lines[1]), 8.4 + 5, 1e-5);
    }
  }
}

// Profile breaks: the new datum puts the whole metre of the ground at the band base, or 8 below
// it for a break upwards.
TEST_F(SheetPassTest, BreaksReBaseTheDatumAtTheGroundsWholeMetre) {
  struct Case {
    SheetPass::Break kind;
    float ground;
    double groundY, datum;
  };
  const Case cases[] = {{SheetPass::Break::Down, 103.45f, 48.65, 54.8},
                        {SheetPass::Break::Up, 103.45f, 40.65, 62.8},
                        {SheetPass::Break::Down, -3.7f, 47.5, -51.2}};
  for (const Case& c : cases) {
    RenderFixture g;
    const auto lines = g.AddBranch(
        {HandLine{},
         HandLine{
             .groundUp = c.ground, .invertUp = c.ground - 2, .diameter = 300, .slope = 0.005f}});
    SheetPass pass(g.input, g.mode, SheetPassData{g.network, g.engine, g.settings, {}, {}},
                   g.plotter, g.feedback);
    PassValues v;
    v.bandBaseY = 48.2f;
    pass.Place(v);
    double datum = 0, groundY = 60, invertY = 0;
    pass.DrawBreak(c.kind, lines[1], 20, datum, groundY, -100, invertY);
    EXPECT_NEAR(groundY, c.groundY, 1e-5);
    EXPECT_NEAR(datum, c.datum, 1e-4);
    EXPECT_NEAR(invertY, (c.ground - 2) - c.datum, 1e-4);
    // The first wall and pipe pieces are drawn in the old datum (0): the crown stands
    // 0.30037 above the invert, less twice the slope.
    const auto pipe = LinesOfColour(g.screen, kProjectColour);
    ASSERT_GE(pipe.size(), 1u);
    EXPECT_NEAR(pipe[0].from.x, 20.1, 1e-9);
    EXPECT_NEAR(pipe[0].from.y, 60, 1e-9);
    EXPECT_NEAR(pipe[0].to.y, 0.30037 + (c.ground - 2) - 0.01, 1e-4);
  }
}

TEST_F(SheetPassTest, BreakWedgeOnlyWhenThePreviousInvertLiesAbove) {
  const auto lines = f.AddBranch({HandLine{.invertDown = 97.8f, .slope = 0.004f},
                                  HandLine{.groundUp = 100, .invertUp = 97.5f}});
  for (double previous : {10.0, 0.0}) {
    f.paper.items.clear();
    f.mode = PlotMode::LineText;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v;
    v.bandBaseY = 50;
    pass.Place(v);
    double datum = 90, groundY = 10, invertY = 0;
    pass.DrawBreak(SheetPass::Break::Down, lines[1], 30, datum, groundY, previous, invertY);
    // New datum: 100 at 50, so the upstream invert 97.8 is at y 47.8.
    const auto solids = f.paper.All<SolidPrimitive>();
    if (previous > 47.8) {
      ASSERT_EQ(solids.size(), 1u);
      EXPECT_NEAR(solids[0].corners[0].x, 29.9, 1e-9);
      EXPECT_NEAR(solids[0].corners[0].y, previous, 1e-9);
      EXPECT_NEAR(solids[0].corners[1].y, 47.8, 1e-4);
      EXPECT_NEAR(solids[0].corners[2].x, 30.05, 1e-9);
      EXPECT_NEAR(solids[0].corners[2].y, 47.8 - 1.5 * 0.004, 1e-4);
    } else {
      EXPECT_TRUE(solids.empty());
    }
  }
}

TEST(SheetReferenceTest, TextAnglesKeepTextsReadable) {
  const std::pair<double, double> cases[] = {{92, -268}, {95, -85}, {100, -80}, {200, 20},
                                             {-60, -60}, {45, 45},  {90, 90},   {270, 90}};
  for (auto [direction, text] : cases) {
    EXPECT_NEAR(SheetReferenceTextAngle(direction), text, 1e-12) << direction;
  }
  // A line along x: the text stands 6 units beside the middle.
  const SheetReferencePlace east = PlaceSheetReference({0, 0}, {100, 0});
  EXPECT_NEAR(east.textPoint.x, 50, 1e-9);
  EXPECT_NEAR(std::abs(east.textPoint.y), 6, 1e-9);
  EXPECT_NEAR(east.textAngle, 0, 1e-12);
}

TEST_F(SheetPassTest, BlockAttribPassesNumberSheetReferencesAcrossBothBands) {
  f.AddBranch({HandLine{}, HandLine{}});
  f.AddBranch({HandLine{}});
  f.engine.results[1].sheetSpanIndex = 2;
  f.engine.results[3].sheetSpanIndex = 2;
  f.input.shownFirstSheet = 1;
  f.mode = PlotMode::BlockAttrib;
  f.input.band1High = 3;
  f.input.band1Low = 2;
  f.input.band2High = f.input.band2Low = 1;
  const SheetPassResult result = f.RunPass();
  const auto refs = f.paper.All<PlanReferencePrimitive>();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].text, "Prf-3-(1)");
  EXPECT_EQ(refs[1].text, "Prf-3-(2)");
  EXPECT_EQ(result.keyPlanCalls, 2);
  EXPECT_EQ(result.plotMode, PlotMode::Screen);
  // Both bands set up the key plan; the network outline goes onto the sheet once.
  int outlines = 0;
  for (const BlockPrimitive& block : f.paper.All<BlockPrimitive>()) {
    outlines += block.name == "Keyplan" ? 1 : 0;
  }
  EXPECT_EQ(outlines, 1);
  // The screen pass calls the key plan once, after band 2.
  f.mode = PlotMode::Screen;
  EXPECT_EQ(f.RunPass().keyPlanCalls, 1);
}

TEST_F(SheetPassTest, SheetLabelsOfTwoBandAndBand2OnlySheets) {
  f.AddBranch({HandLine{}, HandLine{}});
  f.AddBranch({HandLine{}});
  for (int line = 1; line <= 3; ++line)
    f.engine.results[static_cast<size_t>(line)].sheetSpanIndex = 4;
  f.Line(1).packageNumber = 7;
  f.input.shownFirstSheet = 1;
  f.input.showSheetRefs = true;
  struct Case {
    std::int32_t band1High, band1Low;
    size_t labels;
  };
  // Two bands; band 2 alone (a mono sheet); band 1 alone: no labels.
  for (const Case c : {Case{3, 2, 2u}, Case{0, 0, 2u}}) {
    f.screen.items.clear();
    f.input.band1High = c.band1High;
    f.input.band1Low = c.band1Low;
    f.input.band2High = c.band1High > 0 ? 1 : 3;
    f.input.band2Low = 1;
    f.input.selHigh = f.input.selLow = 1;
    f.RunPass();
    const auto texts = f.screen.All<TextPrimitive>();
    ASSERT_EQ(texts.size(), c.labels);
    EXPECT_EQ(texts[0].text, "DWG#(5)");
    EXPECT_NEAR(texts[0].at.x, 5, 1e-12);
    EXPECT_NEAR(texts[0].at.y, -3, 1e-12);
    EXPECT_NEAR(texts[0].rotation, -0.3, 1e-12);
    EXPECT_EQ(texts[1].text, " 7");
    EXPECT_NEAR(texts[1].at.y, -6, 1e-12);
  }
  f.screen.items.clear();
  f.input.band2High = f.input.band2Low = 0;
  f.input.band1High = 3;
  f.input.band1Low = 1;
  f.RunPass();
  EXPECT_TRUE(f.screen.All<TextPrimitive>().empty());
}

TEST_F(SheetPassTest, EscBeforeTheSecondBandEndsThePass) {
  f.AddBranch({HandLine{}});
  f.AddBranch({HandLine{}});
  f.mode = PlotMode::LineText;
  f.input.band1High = f.input.band1Low = 2;
  f.input.band2High = f.input.band2Low = 1;
  f.feedback.cancelAfterPolls = 1;
  const SheetPassResult result = f.RunPass();
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.plotMode, PlotMode::Screen);
  EXPECT_EQ(f.feedback.log.back(), "Cancel");
  EXPECT_EQ(f.feedback.statusTexts.back(), "Ready");
  EXPECT_EQ(result.keyPlanCalls, 0);
  // Only band 1's line was drawn: one ground line.
  EXPECT_EQ(LinesOfColour(f.paper, kGroundColour).size(), 1u);
}

// A step that fails for good ends the pass with one message; nothing loops.
class FailingSteps : public SheetSteps {
 public:
  void TableFrame(SheetPass&) override {
    ++calls;
    throw PlotFailure(kTypeMismatchError, "Type mismatch");
  }
  int calls = 0;
};

TEST_F(SheetPassTest, AFailureEndsThePassWithOneMessageAndTheScreenMode) {
  f.AddBranch({HandLine{}});
  ShowWholeNetworkAsBand1();
  f.mode = PlotMode::LineText;
  FailingSteps steps;
  const SheetPassResult result = f.RunPass(&steps);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.plotMode, PlotMode::Screen);
  EXPECT_EQ(f.feedback.messages, std::vector<std::string>{"Err#Type mismatch"});
}

TEST_F(SheetPassTest, BadInputDrawsWhatItCan) {
  // No lines, bands beyond the tables, zero-length lines: no crash, no hang.
  f.input.band1High = 50;
  f.input.band1Low = 1;
  f.input.band2High = 7;
  f.input.band2Low = 3;
  EXPECT_FALSE(f.RunPass().failed);
  f.AddBranch({HandLine{.length = 0}, HandLine{.length = 0}});
  ShowWholeNetworkAsBand1();
  EXPECT_FALSE(f.RunPass().failed);
  EXPECT_NEAR(f.PlotX(1), 8.4, 1e-6);
  EXPECT_NEAR(f.PlotX(2), 8.4, 1e-6);
}

TEST_F(SheetPassTest, ThePassShowsTheCurrentLinesSlopeCoverAndTheSelectionsCost) {
  f.AddBranch({HandLine{.slope = 0.0042f}, HandLine{}});
  f.Line(1).minCover = 1.235f;
  ShowWholeNetworkAsBand1();
  f.input.selLow = 1;
  SheetPass pass(f.input, f.mode,
                 SheetPassData{f.network,
                               f.engine,
                               f.settings,
                               [](std::int32_t line) { return std::int64_t{100} * line; },
                               {}},
                 f.plotter, f.feedback);
  const SheetPassResult result = pass.Run();
  EXPECT_EQ(result.slopeText, "4.2");
  EXPECT_EQ(result.coverText, "1.24");
  EXPECT_EQ(result.costText, "300");
}

}  // namespace
}  // namespace duvra::profile::render::testing
