// The sheet pass on a network solved by the engine: stations from the chainage of the profile
// order and levels from the designed inverts, worked out here from the tables.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/data_check.h"
#include "engine/line_links.h"
#include "engine/network_fixture.h"
#include "engine/solve.h"
#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_pass.h"
#include "profile/render/targets/recording.h"
#include "render_fixture.h"

namespace duvra::profile::render::testing {
namespace {

using engine::testing::NetworkFixture;

// A main line of five 60 m lines eastward and a lateral of three 40 m lines joining it from the
// north at the end of its second line; the ground falls eastward and southward.
void BuildNetwork(NetworkFixture& f) {
  auto add = [&](float x1, float y1, float x2, float y2, const std::string& lateral) {
    const int i = f.AddLine(x1, y1, x2, y2, lateral);
    model::SewerLine& line = f.Line(i);
    line.groundUp = 110.0f - 0.01f * x1 + 0.01f * y1;
    line.groundDown = 110.0f - 0.01f * x2 + 0.01f * y2;
    line.area1 = line.area2 = 1.0f;
    line.pop1 = line.pop2 = 1000.0f;
    line.diaOption = 3;
  };
  for (int k = 0; k < 5; ++k) add(60.0f * k, 0, 60.0f * (k + 1), 0, "01");
  for (int j = 0; j < 3; ++j) add(120, 120.0f - 40.0f * j, 120, 80.0f - 40.0f * j, "0101");
  f.SetDiameters({200, 250, 300, 400});
  f.SetUsableCriteria();
  f.criteria.lpcd1 = f.criteria.lpcd2 = 172.8;
  f.criteria.peakFactor1 = f.criteria.peakFactor2 = 2.0;
  f.criteria.maxPeakFactor = 5.0;
  f.criteria.loadFactor = 1.0;
  f.criteria.minVelocity = 0.6;
  f.criteria.minHD = 0.3;
  f.criteria.mhHeadloss = 0.03;
  f.criteria.nVariable = "N";
  f.criteria.qmax1Option = 4;
  f.panel.diaSelect = 3;
}

TEST(SolvedNetworkPassTest, StationsAndLevelsOfTheFirstSheetFollowTheDesign) {
  NetworkFixture f{16};
  BuildNetwork(f);
  f.state.BeginCommand();
  ASSERT_EQ(engine::BuildLineLinks(f.ctx), engine::Outcome::Done);
  int checked = 0;
  ASSERT_EQ(engine::CheckNetworkData(f.ctx, checked), engine::Outcome::Done);
  ASSERT_EQ(engine::SolveNetwork(f.ctx), engine::Outcome::Done);
  ASSERT_GE(f.state.sheetCount, 1);
  model::ApplyDefaultSettings(f.settings);

  const engine::SheetSpan span = f.state.sheetSpans[0];
  Recording screen;
  Plotter plotter(PlotTargets{&screen, nullptr, nullptr});
  SheetView input;
  input.band1Low = span.bandAFirst;
  input.band1High = span.bandALast;
  input.band2Low = span.bandBFirst;
  input.band2High = span.bandBLast;
  const std::int32_t firstBand = input.band1Low > 0 ? 1 : 2;
  const std::int32_t high = firstBand == 1 ? input.band1High : input.band2High;
  const std::int32_t low = firstBand == 1 ? input.band1Low : input.band2Low;
  ASSERT_GT(high, 0);
  input.selHigh = input.selLow = high;
  SheetDrawing labels;
  SheetPass pass(input, PlotMode::Screen, SheetPassData{f.network, f.state, f.settings, {}, {}},
                 plotter, f.feedback, &labels);
  const SheetPassResult result = pass.Run();
  EXPECT_FALSE(result.failed);

  // Stations: the chainage of the profile order over ten, from 8.4, 5 more after the last line
  // of each branch (no branch here starts on the right).
  double station = 8.4;
  std::map<int, double> stationOf;
  for (std::int32_t k = high; k >= low; --k) {
    const int line = f.Link(k).profileLine;
    ASSERT_GT(line, 0);
    stationOf[line] = station;
    EXPECT_NEAR(f.Result(line).plotX, station, 1e-3) << "line " << line;
    station += f.Line(line).length / 10.0;
    if (f.Branch(f.Link(line).branchNo).lastLine == line) station += 5;
  }
  ASSERT_EQ(stationOf.size(), 8u) << "both branches on the first band";

  // Invert lines (colour 4, from 0.1 before the upstream station to 0.1 before the downstream
  // one): their fall is the designed fall of the line, and the ground line above each starts
  // groundUp - invertUp higher.
  const auto pipe = LinesOfColour(screen, 4);
  const auto ground = LinesOfColour(screen, 2);
  int inverts = 0;
  for (const auto& [line, x] : stationOf) {
    const model::SewerLine& rec = f.Line(line);
    const double x2 = x + rec.length / 10.0;
    for (const LinePrimitive& l : pipe) {
      if (std::abs(l.from.x - (x - 0.1)) > 1e-3 || std::abs(l.to.x - (x2 - 0.1)) > 1e-3) continue;
      ++inverts;
      EXPECT_NEAR(l.from.y - l.to.y, rec.invertUp - rec.invertDown, 1e-3) << line;
      bool groundFound = false;
      for (const LinePrimitive& g : ground) {
        if (std::abs(g.from.x - x) > 1e-3) continue;
        groundFound = true;
        EXPECT_NEAR(g.from.y - l.from.y, rec.groundUp - rec.invertUp, 1e-3) << line;
        EXPECT_NEAR(g.to.y - l.to.y, rec.groundDown - rec.invertDown, 1e-3) << line;
      }
      EXPECT_TRUE(groundFound) << line;
    }
  }
  EXPECT_EQ(inverts, 8);
}

// Three branches on one band, laid out by the engine: the main line and two laterals from the
// north. Where every line stands follows from the layout's own rule (length / 10 per line, one
// branch allowance of 50 m, that is 5 units, after a branch's last line); the drawn lines, the
// selection box of each branch's first line and the key-plan window over each branch stand
// there.
TEST(SolvedNetworkPassTest, ThreeBranchesStandWhereTheSheetLayoutPlacesThem) {
  NetworkFixture f{16};
  BuildNetwork(f);
  for (int j = 0; j < 2; ++j) {
    const int i = f.AddLine(240, 80.0f - 40.0f * j, 240, 40.0f - 40.0f * j, "0102");
    model::SewerLine& line = f.Line(i);
    line.groundUp = 110.0f - 2.4f + 0.01f * (80.0f - 40.0f * j);
    line.groundDown = 110.0f - 2.4f + 0.01f * (40.0f - 40.0f * j);
    line.area1 = line.area2 = 1.0f;
    line.pop1 = line.pop2 = 1000.0f;
    line.diaOption = 3;
  }
  f.state.BeginCommand();
  ASSERT_EQ(engine::BuildLineLinks(f.ctx), engine::Outcome::Done);
  int checked = 0;
  ASSERT_EQ(engine::CheckNetworkData(f.ctx, checked), engine::Outcome::Done);
  ASSERT_EQ(engine::SolveNetwork(f.ctx), engine::Outcome::Done);
  model::ApplyDefaultSettings(f.settings);
  const engine::SheetSpan span = f.state.sheetSpans[0];
  ASSERT_GT(span.bandAFirst, 0);
  const std::int32_t high = span.bandALast;
  const std::int32_t low = span.bandAFirst;

  // The layout's stations, and each branch's first position, first station and end station.
  struct Branch {
    std::int32_t position = 0;
    double first = 0, end = 0;
  };
  std::map<int, double> stationOf;
  std::vector<Branch> branches;
  double station = 8.4;
  for (std::int32_t k = high; k >= low; --k) {
    const int line = f.Link(k).profileLine;
    const engine::BranchRow& branch = f.Branch(f.Link(line).branchNo);
    if (branch.firstLine == line || k == high) branches.push_back({k, station, 0});
    stationOf[line] = station;
    station += f.Line(line).length / 10.0;
    branches.back().end = station;
    if (branch.lastLine == line) station += 5;
  }
  ASSERT_EQ(stationOf.size(), 10u) << "every line on the first band";
  ASSERT_EQ(branches.size(), 3u);

  SheetView input;
  input.band1Low = low;
  input.band1High = high;
  input.band2Low = span.bandBFirst;
  input.band2High = span.bandBLast;
  auto run = [&](PlotMode mode, std::int32_t selected, Recording& medium) {
    Plotter plotter(mode == PlotMode::Screen ? PlotTargets{&medium, nullptr, nullptr}
                                             : PlotTargets{nullptr, nullptr, &medium});
    input.selHigh = input.selLow = selected;
    SheetDrawing labels;
    SheetPass pass(input, mode, SheetPassData{f.network, f.state, f.settings, {}, {}}, plotter,
                   f.feedback, &labels);
    EXPECT_FALSE(pass.Run().failed);
  };

  // On the screen: every line's station, the invert line drawn from it, and the selection box
  // of each branch's first line over that line.
  for (const Branch& b : branches) {
    Recording screen;
    run(PlotMode::Screen, b.position, screen);
    for (const auto& [line, x] : stationOf) {
      EXPECT_NEAR(f.Result(line).plotX, x, 1e-3) << "line " << line;
    }
    const int line = f.Link(b.position).profileLine;
    const auto boxes = screen.All<ViewBoxPrimitive>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].corner1.x, b.first, 1e-3);
    EXPECT_NEAR(boxes[0].corner2.x, b.first + f.Line(line).length / 10.0, 1e-3);
    int inverts = 0;
    for (const LinePrimitive& l : LinesOfColour(screen, 4)) {
      if (std::abs(l.from.x - (b.first - 0.1)) < 1e-3 &&
          std::abs(l.to.x - (b.first + f.Line(line).length / 10.0 - 0.1)) < 1e-3) {
        ++inverts;
      }
    }
    EXPECT_EQ(inverts, 1) << "the box's line is drawn under it";
  }

  // Block-Attrib output: one key-plan window above each branch, 2.5 wider on its left.
  Recording paper;
  run(PlotMode::BlockAttrib, high, paper);
  const auto windows = paper.All<ViewportPrimitive>();
  ASSERT_EQ(windows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(windows[i].centre.x, (branches[i].first - 2.5 + branches[i].end) / 2, 1e-3) << i;
    EXPECT_NEAR(windows[i].width, branches[i].end - branches[i].first + 2, 1e-3) << i;
    EXPECT_NEAR(f.Result(f.Link(branches[i].position).profileLine).plotX, branches[i].first, 1e-3)
        << i;
  }
}

}  // namespace
}  // namespace duvra::profile::render::testing
