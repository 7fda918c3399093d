#pragma once
// What the drawing commands work on, handed over by reference: the drawing session, the network
// tables, the criteria, the panel state, the engine's tables, the user-interface service and
// the command feedback on both.

#include "acad/drawing_feedback.h"
#include "acad/drawing_session.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "ui/service.h"

namespace duvra::acad {

struct AcadContext {
  DrawingSession& session;
  model::NetworkTables& network;
  model::ProjectCriteria& criteria;
  model::PanelState& panel;
  engine::EngineState& engine;
  ui::Service& ui;
  DrawingFeedback feedback{session, ui};
};

}  // namespace duvra::acad
