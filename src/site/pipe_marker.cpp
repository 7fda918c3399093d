#include "site/pipe_marker.h"

#include <string>

#include "site/catchment_zones.h"
#include "support/numbers.h"

namespace duvra::site {

cad::Point3 Midpoint(const cad::Line& line) {
  const cad::Point3 s = line.StartPoint(), e = line.EndPoint();
  return {(s.x + e.x) / 2, (s.y + e.y) / 2, (s.z + e.z) / 2};
}

cad::Text& AddPipeMarker(cad::Block& space, const cad::Line& line, std::string_view text,
                         std::string_view sewerLayer) {
  cad::Text& marker = space.AddText(text, Midpoint(line), kPipeMarkerHeight);
  marker.SetLayer(sewerLayer);
  return marker;
}

cad::XData PipeMarkerRecord(double lineNumber, double lineLength) {
  cad::XData record;
  record.Append(cad::xdata::kAppName, std::string(region::kMarkerRecord));
  record.Append(cad::xdata::kReal, lineNumber);
  record.Append(cad::xdata::kReal, support::RoundHalfEven(lineLength));
  for (int k = 0; k < 3; ++k) record.Append(cad::xdata::kReal, 0.0);
  return record;
}

}  // namespace duvra::site
