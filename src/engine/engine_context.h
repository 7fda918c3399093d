#pragma once

// Everything an engine function works on, handed over by reference: the network tables, the
// engine's own state, the project criteria, the panel state, the command feedback and the few
// settings the engine reads (as plain values, so the engine does not depend on the settings file).

#include <cstdint>

#include "command/feedback.h"
#include "command/outcome.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"

namespace duvra::engine {

// The engine speaks to the user through the command feedback and ends its steps with the
// command outcome.
using command::ErrorMarkAt;
using command::Feedback;
using command::LineEnd;
using command::MessageAnswer;
using command::MessageButtons;
using command::Outcome;
using command::ShowProgress;

struct EngineSettings {
  int16_t sheetLayoutType = 1;  // sheet length choice of the profile sheet layout
  float divideLength = 0.0f;    // table-format row 26: the sheet scale (0 is taken as 0.5)
  float rotation = 0.0f;        // table-format row 26: band length limit of sheet type 3
};

struct EngineContext {
  model::NetworkTables& network;
  EngineState& state;
  model::ProjectCriteria& criteria;
  model::PanelState& panel;
  Feedback& feedback;
  EngineSettings settings{};

  model::SewerLine& Line(int32_t i) { return network.sewerLines[static_cast<size_t>(i)]; }
  LineResult& Result(int32_t i) { return state.results[static_cast<size_t>(i)]; }
  LineLink& Link(int32_t i) { return state.links[static_cast<size_t>(i)]; }
  model::DiameterRow& Row(int32_t r) { return network.diameterTable[static_cast<size_t>(r)]; }
  int32_t LineCount() const { return network.lineCount; }
};

}  // namespace duvra::engine
