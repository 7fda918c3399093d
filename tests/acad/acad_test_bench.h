#pragma once
// A drawing, a session and the tables for one test, with a scripted user-interface service.

#include <string>
#include <vector>

#include "acad/acad_context.h"
#include "acad/connect.h"
#include "cad/application.h"
#include "ui/testing/scripted_service.h"

namespace duvra::acad::testing {

struct Bench {
  cad::Application app;
  DrawingSession session;
  model::NetworkTables network;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  engine::EngineState engine;
  model::SettingsTables settings{.sheetLayoutType = 1};
  ui::testing::ScriptedService ui;
  AcadContext context{session, network, criteria, panel, engine, settings, ui};

  Bench();
  cad::Document& Doc() { return app.ActiveDocument(); }
  cad::Block& Model() { return Doc().ModelSpace(); }
  // Scripts the two boxes of a connection to the active document and connects.
  bool Connect();
  void ExpectConnectMessages();
  // A LINE on a layer.
  cad::Line& AddLine(const cad::Point3& a, const cad::Point3& b,
                     const std::string& layer = "sewer");
  // Entities of a type on a layer, in database order.
  std::vector<cad::Entity*> On(const std::string& type, const std::string& layer);
};

// "MAA" with the line number and links 0, the sheet text in item 8.
cad::XData Maa(int number, const std::string& sheet = "0");
// The 21-item "SEWER" record; items not given are 0 (texts "").
struct SewerItems {
  std::string from{}, to{};
  double qAdd = 0, area1 = 0, area2 = 0, pop1 = 0, pop2 = 0;
  std::string lateral{};
  double diameter = 0, slope = 0, minCover = 0, item12 = 0, diaOption = 0, invertUp = 0;
  std::string status{};
};
cad::XData Sewer(const SewerItems& items);

}  // namespace duvra::acad::testing
