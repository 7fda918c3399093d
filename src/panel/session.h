#pragma once
// One run of the program: the state of every subsystem, owned here by value and handed to the
// commands by reference. Tests build their own.

#include "cad/application.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "model/settings.h"

namespace duvra::panel {

struct Session {
    model::NetworkTables network;
    engine::EngineState engine;
    model::ProjectCriteria criteria;
    model::PanelState panel;
    model::SettingsTables settings;
    cad::Application cad;
};

}  // namespace duvra::panel
