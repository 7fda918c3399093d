/*
 * Gives a test the engine's inputs, state and results as public members that ctx refers to, so a
 * criterion or line changed between two calls counts in the next one. Construct it for a number of
 * lines, fill the diameter table, then set and link lines before calling the engine. Lines and
 * diameter rows count from 1.
 */
#pragma once

// A small network in memory for engine tests: tables, criteria, panel state and recording
// feedback wired into one context.

#include <initializer_list>
#include <string>

#include "engine/engine_context.h"
#include "recording_services.h"

namespace duvra::engine::testing {

struct TableRow {
  float diameter;
  float minSlope;
  float manningN;
  float maxHD;
  float maxVelocity = 3.0f;
};

class EngineFixture {
 public:
  model::NetworkTables network;
  EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings{.sheetLayoutType = 1};
  RecordingServices feedback;
  // Declared after the members it is built from, because members are initialised in the order of
  // their declaration.
  EngineContext ctx{network, state, criteria, panel, settings, feedback};

  explicit EngineFixture(int lines = 1) {
    // One row more than there are lines, so that line i sits at index i.
    network.ResizeSewerLines(lines + 1);
    network.lineCount = lines;
    state.ResetLineTables(lines);
    panel.solveMode = "D";
    criteria.nVariable = "N";
    criteria.loadFactor = 1.0;
    criteria.maxPeakFactor = 5.0;
    criteria.connect1 = 100.0;
    criteria.connect2 = 100.0;
    for (int i = 1; i <= lines; ++i) Line(i).status = "";
  }

  void SetTable(std::initializer_list<TableRow> rows) {
    int i = 0;
    for (const TableRow& r : rows) {
      // The pre-increment starts at row 1 and leaves i at the row count: four rows end with i = 4.
      model::DiameterRow& row = network.diameterTable[static_cast<size_t>(++i)];
      row.diameter = r.diameter;
      row.minSlope = r.minSlope;
      row.manningN = r.manningN;
      row.maxHD = r.maxHD;
      row.maxVelocity = r.maxVelocity;
    }
    network.diameterCount = i;
  }
  // The table of the sizing examples: 200, 250, 300, 400 mm.
  void SetSizingTable() {
    SetTable({{200, 0.005f, 0.013f, 0.6f},
              {250, 0.004f, 0.013f, 0.7f},
              {300, 0.003f, 0.013f, 0.7f},
              {400, 0.002f, 0.013f, 0.75f}});
  }
  // Line `down` receives `up` as its main upstream line.
  void Connect(int up, int down) {
    state.links[static_cast<size_t>(up)].downLine = down;
    state.links[static_cast<size_t>(down)].mainUpLine = up;
  }

  model::SewerLine& Line(int i) { return network.sewerLines[static_cast<size_t>(i)]; }
  LineResult& Result(int i) { return state.results[static_cast<size_t>(i)]; }
  LineLink& Link(int i) { return state.links[static_cast<size_t>(i)]; }
};

}  // namespace duvra::engine::testing
