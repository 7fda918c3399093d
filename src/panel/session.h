#pragma once
// One run of the program: the state of every subsystem, owned here by value and handed to the
// commands by reference. Tests build their own.

#include "acad/acad_context.h"
#include "acad/drawing_session.h"
#include "cad/application.h"
#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "ui/service.h"

namespace duvra::panel {

struct Session {
  cad::Application cad;
  acad::DrawingSession drawing;
  model::NetworkTables network;
  engine::EngineState engine;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings;

  acad::AcadContext Acad(ui::Service& ui) {
    return acad::AcadContext{drawing, network, criteria, panel, engine, ui};
  }
  engine::EngineContext Engine(command::Feedback& feedback) {
    engine::EngineContext context{network, engine, criteria, panel, feedback};
    const auto& sheetRow = settings.styleRows[26];
    context.settings.sheetLayoutType =
        settings.sheetLayoutType > 0 ? settings.sheetLayoutType : int16_t{1};
    context.settings.divideLength = sheetRow.divideLength;
    context.settings.rotation = sheetRow.rotation;
    return context;
  }
};

}  // namespace duvra::panel
