#pragma once
// The tables, a scripted user-interface service and a drawing, wired into the context that the
// drawing commands run in, for tests that run those commands on drawings built in code.

#include <algorithm>
#include <string>
#include <vector>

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

  cad::Line& Line(const cad::Point3& a, const cad::Point3& b, const std::string& layer) {
    cad::Line& line = Model().AddLine(a, b);
    line.SetLayer(layer);
    return line;
  }
  cad::Text& Text(const std::string& text, const cad::Point3& at, const std::string& layer) {
    cad::Text& entity = Model().AddText(text, at, 2.0);
    entity.SetLayer(layer);
    return entity;
  }
  // Entities of a type (DXF name) on a layer.
  std::vector<cad::Entity*> On(const std::string& type, const std::string& layer) {
    const cad::Layer* found = Doc().Layers().Find(layer);
    if (found == nullptr) return {};
    return Doc().EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName(type)}, found);
  }
  // The far ends of the error-mark lines of one number, in drawing order.
  std::vector<cad::Point3> Marks(int number) {
    std::vector<cad::Point3> points;
    for (cad::Entity* entity : On("LINE", "ERROR"))
      if (entity->Color() == number) points.push_back(static_cast<cad::Line*>(entity)->EndPoint());
    return points;
  }
  bool Logged(const std::string& line) const {
    const auto lines = ui.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

}  // namespace duvra::acad::testing
