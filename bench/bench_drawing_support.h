#pragma once
// The tables, a silent user-interface service and a drawing, wired into the context that the
// drawing commands run in. Benchmarks derive their generated drawings from it.

#include "acad/acad_context.h"
#include "cad/application.h"
#include "ui/testing/silent_service.h"

namespace duvra::bench {

struct CommandDrawing {
  cad::Application app;
  acad::DrawingSession session;
  model::NetworkTables network;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  engine::EngineState engine;
  model::SettingsTables settings{.sheetLayoutType = 1};
  ui::testing::SilentService ui;
  acad::AcadContext context{session, network, criteria, panel, engine, settings, ui};

  // Attaches the session to the active document as a connected drawing with its project point at
  // (-100, -100), without reading anything from the drawing; returns that document.
  cad::Document& AttachSession();
};

}  // namespace duvra::bench
