#pragma once

// Everything an engine function works on, handed over by reference into the session's parts: the
// network tables, the engine's own state, the project criteria, the panel state, the settings and
// the command feedback. The context is built from the session for each command and holds nothing
// of its own, so it never disagrees with the session.

#include <cstdint>

#include "command/feedback.h"
#include "command/outcome.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "model/settings.h"

namespace duvra::engine {

// The engine speaks to the user through the command feedback and ends its steps with the
// command outcome.
using command::ErrorMarkAt;
using command::Feedback;
using command::LineEnd;
using command::MessageAnswer;
using command::MessageButtons;
using command::Outcome;
using command::PercentRounding;
using command::ProgressPanel;
using command::ProgressSending;
using command::ShowProgress;

// The few settings the sheet layout reads, as read from the settings tables at the moment asked.
struct EngineSettings {
  int16_t sheetLayoutType = 1;  // sheet length choice of the profile sheet layout
  float divideLength = 0.0f;    // table-format row 26: the sheet scale (0 is taken as 0.5)
  float rotation = 0.0f;        // table-format row 26: band length limit of sheet type 3
};

inline EngineSettings SheetSettingsOf(const model::SettingsTables& settings) {
  const model::StyleRow& sheetRow = settings.styleRows[26];
  return EngineSettings{settings.sheetLayoutType, sheetRow.divideLength, sheetRow.rotation};
}

struct EngineContext {
  model::NetworkTables& network;
  EngineState& state;
  model::ProjectCriteria& criteria;
  model::PanelState& panel;
  const model::SettingsTables& settings;
  Feedback& feedback;

  EngineSettings SheetSettings() const { return SheetSettingsOf(settings); }

  model::SewerLine& Line(int32_t i) { return network.sewerLines[static_cast<size_t>(i)]; }
  LineResult& Result(int32_t i) { return state.results[static_cast<size_t>(i)]; }
  LineLink& Link(int32_t i) { return state.links[static_cast<size_t>(i)]; }
  model::DiameterRow& Row(int32_t r) { return network.diameterTable[static_cast<size_t>(r)]; }
  int32_t LineCount() const { return network.lineCount; }
};

}  // namespace duvra::engine
