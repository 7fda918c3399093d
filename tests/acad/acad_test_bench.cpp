/*
 * Sets up a drawing session with a fixed clock for repeatable times, and builds the entities and
 * extended data that tests put into the drawing. Connect scripts its boxes first, because the
 * scripted service fails on a box it does not expect.
 */
#include "acad_test_bench.h"

#include <gtest/gtest.h>

#include "acad/connect.h"
#include "acad/drawing_helpers.h"

namespace duvra::acad::testing {

Bench::Bench() {
  // 12 December 2026, 15:43:20 UTC.
  session.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
}

void Bench::ExpectConnectMessages() {
  // The order matters, as the script is consumed from the front. The document name is read here,
  // so the intended document must already be active.
  ui.expectMessage(acad::ConnectedMessage(app.Version()), ui::MessageAnswer::Ok);
  ui.expectMessage("ActiveDocument=" + Doc().Name(), ui::MessageAnswer::Ok);
}

bool Bench::Connect() {
  ExpectConnectMessages();
  return ConnectAcad(app, session, panel, context.feedback);
}

cad::Line& Bench::AddLine(const cad::Point3& a, const cad::Point3& b, const std::string& layer) {
  cad::Line& line = Model().AddLine(a, b);
  line.SetLayer(layer);
  return line;
}

std::vector<cad::Entity*> Bench::On(const std::string& type, const std::string& layer) {
  std::vector<cad::Entity*> found;
  for (cad::Entity* e : Doc().EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName(type)},
                                                     &Doc().Layers().Item(layer))) {
    found.push_back(e);
  }
  return found;
}

// Counting "MAA" as item 0, the number is item 1, the loop fills items 2 to 7 and the sheet lands
// at 8.
cad::XData Maa(int number, const std::string& sheet) {
  cad::XData r;
  r.Append(1001, cad::Value("MAA"));
  r.Append(1040, cad::Value(static_cast<double>(number)));
  for (int i = 2; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value(sheet));
  r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

// Append order fixes the item numbers: from "SEWER" at 0, lateral is 8, diameter 9, item12 12,
// status 15 and the closing "0" 20.
cad::XData Sewer(const SewerItems& s) {
  cad::XData r;
  r.Append(1001, cad::Value("SEWER"));
  r.Append(1000, cad::Value(s.from));
  r.Append(1000, cad::Value(s.to));
  for (double v : {s.qAdd, s.area1, s.area2, s.pop1, s.pop2}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(s.lateral));
  for (double v : {s.diameter, s.slope, s.minCover, s.item12, s.diaOption, s.invertUp}) {
    r.Append(1040, cad::Value(v));
  }
  r.Append(1000, cad::Value(s.status));
  for (int i = 0; i < 4; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

}  // namespace duvra::acad::testing
