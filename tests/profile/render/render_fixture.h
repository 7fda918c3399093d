#pragma once
// Small profile networks for the renderer tests: lines placed on profile positions by hand (or
// solved by the engine), the default table format, a recording target in every medium and a
// recording feedback.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "engine/recording_services.h"
#include "model/network.h"
#include "model/settings.h"
#include "profile/render/primitives.h"
#include "profile/render/sheet_pass.h"
#include "profile/render/targets/recording.h"

namespace duvra::profile::render {
// A plot mode in a test's message: its number.
inline std::ostream& operator<<(std::ostream& out, PlotMode mode) {
  return out << static_cast<int>(mode);
}
}  // namespace duvra::profile::render

namespace duvra::profile::render::testing {

struct HandLine {
  float length = 50.0f;
  float groundUp = 100.0f;
  float groundDown = 99.5f;
  float invertUp = 98.0f;
  float invertDown = 97.8f;
  float diameter = 300.0f;
  float slope = 0.004f;
};

struct RenderFixture {
  model::NetworkTables network;
  engine::EngineState engine;
  model::SettingsTables settings;
  engine::testing::RecordingServices feedback;
  Recording screen;
  Recording dxf;
  Recording paper;
  Plotter plotter{PlotTargets{&screen, &dxf, &paper}};
  SheetView input;
  PlotMode mode = PlotMode::Screen;
  std::int32_t systemType = 0;

  RenderFixture() {
    model::ApplyDefaultSettings(settings);
    network.ResizeSewerLines(1);
    engine.ResetLineTables(0);
    engine.branches.assign(3, engine::BranchRow{});
    network.diameterTable[1].diameter = 200;
    network.diameterTable[2].diameter = 300;
    network.diameterTable[3].diameter = 400;
    network.diameterCount = 3;
  }

  // Adds one branch of lines flowing into each other, placed on the next profile positions in
  // flow order from upstream; positions count down the band (the upstream line gets the highest
  // position of the branch). Returns the line numbers, upstream first.
  std::vector<int> AddBranch(const std::vector<HandLine>& lines, int bandStartFlag = 1) {
    std::vector<int> numbers;
    const int first = network.lineCount + 1;
    const int count = static_cast<int>(lines.size());
    network.sewerLines.resize(static_cast<size_t>(first + count));
    engine.results.resize(static_cast<size_t>(first + count));
    engine.links.resize(static_cast<size_t>(first + count));
    const int branch = static_cast<int>(engine.branches.size()) - 2;
    engine.branches.insert(engine.branches.end() - 2, engine::BranchRow{});
    for (int i = 0; i < count; ++i) {
      const int n = first + i;
      model::SewerLine& line = network.sewerLines[static_cast<size_t>(n)];
      line.length = lines[static_cast<size_t>(i)].length;
      line.groundUp = lines[static_cast<size_t>(i)].groundUp;
      line.groundDown = lines[static_cast<size_t>(i)].groundDown;
      line.invertUp = lines[static_cast<size_t>(i)].invertUp;
      line.invertDown = lines[static_cast<size_t>(i)].invertDown;
      line.diameter = lines[static_cast<size_t>(i)].diameter;
      line.slope = lines[static_cast<size_t>(i)].slope;
      line.lateralName = "L" + std::to_string(branch);
      // Plan lines far below the sheet, so that their key-plan segments (colour of the pipe
      // lines) stand apart: y / 400 = -10.
      line.x1 = 100.0f * n;
      line.x2 = 100.0f * n + line.length;
      line.y1 = line.y2 = -4000.0f;
      engine::LineLink& link = engine.links[static_cast<size_t>(n)];
      link.branchNo = branch;
      link.downLine = i + 1 < count ? n + 1 : 0;
      link.mainUpLine = i > 0 ? n - 1 : 0;
      numbers.push_back(n);
    }
    network.lineCount = first + count - 1;
    engine::BranchRow& row = engine.branches[static_cast<size_t>(branch)];
    row.firstLine = first;
    row.lastLine = first + count - 1;
    row.bandStartFlag = bandStartFlag;
    // Positions: the whole network again, latest branch last; position p holds the line drawn
    // there, the highest position the most upstream line of the first branch.
    const int total = network.lineCount;
    for (int p = 1; p <= total; ++p) {
      engine.links[static_cast<size_t>(p)].profileLine = total + 1 - p;
    }
    engine.branchCount = branch;
    return numbers;
  }
  int PositionOf(int line) const { return network.lineCount + 1 - line; }

  SheetPassResult RunPass(SheetSteps* steps = nullptr) {
    SheetPassData data{network, engine, settings, {}, {}};
    data.systemType = systemType;
    SheetPass pass(input, mode, std::move(data), plotter, feedback, steps);
    SheetPassResult result = pass.Run();
    lastValues = pass.Values();
    return result;
  }
  PassValues lastValues;

  const model::SewerLine& Line(int i) const { return network.sewerLines[static_cast<size_t>(i)]; }
  model::SewerLine& Line(int i) { return network.sewerLines[static_cast<size_t>(i)]; }
  engine::LineLink& Link(int i) { return engine.links[static_cast<size_t>(i)]; }
  float PlotX(int i) const { return engine.results[static_cast<size_t>(i)].plotX; }
};

// The profile lines of a recording in one colour (key-plan segments left out).
inline std::vector<LinePrimitive> LinesOfColour(const Recording& r, int colour) {
  std::vector<LinePrimitive> out;
  for (const LinePrimitive& l : r.All<LinePrimitive>()) {
    if (l.from.y == -10.0 && l.to.y == -10.0) continue;
    if (l.colour == colour) out.push_back(l);
  }
  return out;
}

}  // namespace duvra::profile::render::testing
