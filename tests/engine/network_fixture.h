#pragma once

// A small network held in memory for the topology, branch, sheet and solve tests: the tables, the
// engine state, the criteria, the panel state and a recording feedback double, wired into one
// context. Lines are added one at a time with their end points or manhole names.

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/engine_context.h"
#include "recording_services.h"

namespace duvra::engine::testing {

struct NetworkFixture {
  model::NetworkTables network;
  EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings{.sheetLayoutType = 1};
  RecordingServices feedback;
  EngineContext ctx{network, state, criteria, panel, settings, feedback};

  explicit NetworkFixture(int capacity = 64) {
    network.ResizeSewerLines(capacity + 1);
    state.ResetLineTables(capacity);
    panel.solveMode = "D";
  }

  // Adds a line from (x1, y1) to (x2, y2); its length is the plan distance unless given.
  int AddLine(float x1, float y1, float x2, float y2, const std::string& lateral = "01") {
    const int i = ++network.lineCount;
    model::SewerLine& line = network.sewerLines[static_cast<size_t>(i)];
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    line.length = std::sqrt(dx * dx + dy * dy);
    line.lateralName = lateral;
    line.fromManhole = "M" + std::to_string(i);
    line.toManhole = "";
    return i;
  }

  // Adds a line between two named manholes (for linking by names).
  int AddNamedLine(const std::string& from, const std::string& to, const std::string& lateral = "",
                   float length = 50.0f) {
    const int i = ++network.lineCount;
    model::SewerLine& line = network.sewerLines[static_cast<size_t>(i)];
    line.fromManhole = from;
    line.toManhole = to;
    line.lateralName = lateral;
    line.length = length;
    return i;
  }

  model::SewerLine& Line(int i) { return network.sewerLines[static_cast<size_t>(i)]; }
  LineLink& Link(int i) { return state.links[static_cast<size_t>(i)]; }
  LineResult& Result(int i) { return state.results[static_cast<size_t>(i)]; }
  BranchRow& Branch(int b) { return state.branches[static_cast<size_t>(b)]; }

  // Links set by hand: `down` receives `line`'s flow and, when `main`, continues it.
  void Connect(int line, int down, bool main = true) {
    Link(line).downLine = down;
    if (main) Link(down).mainUpLine = line;
  }

  // A diameter table of the given diameters with usable rows.
  void SetDiameters(std::initializer_list<float> diameters) {
    int r = 0;
    for (float d : diameters) {
      model::DiameterRow& row = network.diameterTable[static_cast<size_t>(++r)];
      row.diameter = d;
      row.minSlope = 0.004f;
      row.maxVelocity = 3.0f;
      row.manningN = 0.013f;
      row.maxHD = 0.7f;
      row.baseDepth = 1.0f;
      row.costFactor = 1.0f;
    }
    network.diameterCount = r;
  }

  // Criteria that pass the data check.
  void SetUsableCriteria() {
    criteria.connect1 = 100.0;
    criteria.connect2 = 100.0;
    criteria.minCover = 1.2;
    criteria.factorRow1[1] = 1.0;
    criteria.factorRow1[2] = 1.0;
    criteria.factorRow1[3] = 1.0;
    criteria.population1Type = 2;
    criteria.population2Type = 2;
  }
};

}  // namespace duvra::engine::testing
