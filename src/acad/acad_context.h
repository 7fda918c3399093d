#pragma once
// What the drawing commands work on, handed over by reference into the session's parts: the
// drawing session, the network tables, the criteria, the panel state, the engine's tables, the
// settings, the user-interface service and the command feedback on both. Built from the session
// for each command; it holds nothing of its own.

#include "acad/drawing_feedback.h"
#include "acad/drawing_session.h"
#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "ui/service.h"

namespace duvra::acad {

struct AcadContext {
  DrawingSession& session;
  model::NetworkTables& network;
  model::ProjectCriteria& criteria;
  model::PanelState& panel;
  engine::EngineState& engine;
  model::SettingsTables& settings;
  ui::Service& ui;
  DrawingFeedback feedback{session, ui};

  // The engine's view of the same parts, speaking through this context's feedback.
  engine::EngineContext Engine() {
    return engine::EngineContext{network, engine, criteria, panel, settings, feedback};
  }
};

inline bool RequireDrawing(AcadContext& context) {
  return RequireDrawing(context.session, context.feedback);
}

}  // namespace duvra::acad
