/*
 * Builds the drawing that the network editing tests work on and reads back what the commands leave
 * in it. The constructor attaches the session before it defines the blocks in its document, and
 * the helpers then draw into that document's model space. Error marks are found as lines on layer
 * "ERROR" whose colour is the error number.
 */
#include "netedit_test_bench.h"

#include <algorithm>

#include "acad/connect.h"
#include "netedit/edit_network.h"

namespace duvra::netedit::testing {

cad::Point3 P(double x, double y, double z) { return {x, y, z}; }

Bench::Bench() {
  AttachSession({-1000.0, -1000.0, 0.0});
  acad::DefineStandardBlocks(Doc());
}

cad::Line& Bench::Line(const cad::Point3& a, const cad::Point3& b, const std::string& layer) {
  cad::Line& line = Model().AddLine(a, b);
  line.SetLayer(layer);
  return line;
}

cad::Line& Bench::RecordedLine(const cad::Point3& a, const cad::Point3& b, int number) {
  cad::Line& line = Line(a, b);
  line.SetXData(NewSewerRecord(number));
  line.SetXData(NewMaaRecord(number));
  return line;
}

cad::Insert& Bench::EndBlock(const cad::Point3& p, const std::string& name) {
  cad::Insert& block = Model().InsertBlock(p, "Endblock", 1.0, 1.0, 1.0, 0.0);
  for (cad::Attribute* attribute : block.GetAttributes()) attribute->SetTextString(name);
  return block;
}

std::vector<cad::Point3> Bench::Marks(int number) {
  std::vector<cad::Point3> points;
  const cad::Layer* layer = Doc().Layers().Find("ERROR");
  // The layer may not exist when nothing has been marked; that counts as no marks.
  if (layer == nullptr) return points;
  for (cad::Entity* entity : Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, layer)) {
    if (entity->Color() == number) points.push_back(static_cast<cad::Line*>(entity)->EndPoint());
  }
  return points;
}

int Bench::MarkCount() {
  const cad::Layer* layer = Doc().Layers().Find("ERROR");
  if (layer == nullptr) return 0;
  return static_cast<int>(Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, layer).size());
}

bool Bench::Logged(const std::string& line) const {
  // One copy is kept so that both iterators below belong to the same list; a log line must match
  // in full.
  const auto lines = ui.logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace duvra::netedit::testing
