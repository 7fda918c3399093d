#pragma once
// The tables, a scripted user-interface service and a drawing, wired into the context that the
// drawing commands run in, for tests that run those commands on drawings built in code.

#include "acad/acad_context.h"
#include "cad/application.h"
#include "cad/document.h"
#include "ui/testing/scripted_service.h"

namespace duvra::acad::testing {

struct CommandDrawing {
  cad::Application app;
  DrawingSession session;
  model::NetworkTables network;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  engine::EngineState engine;
  model::SettingsTables settings{.sheetLayoutType = 1};
  ui::testing::ScriptedService ui;
  AcadContext context{session, network, criteria, panel, engine, settings, ui};

  cad::Document& Doc() { return app.ActiveDocument(); }
  cad::Block& Model() { return Doc().ModelSpace(); }

  // Attaches the session to the active document as a connected drawing with the given project
  // point, without reading anything from the drawing.
  void AttachSession(const cad::Point3& projectPoint) {
    session.acadApp = &app;
    session.acadDoc = &Doc();
    session.modelSpace = &Doc().ModelSpace();
    session.paperSpace = &Doc().PaperSpace();
    session.projectPoint = projectPoint;
    session.connected = true;
  }
};

}  // namespace duvra::acad::testing
