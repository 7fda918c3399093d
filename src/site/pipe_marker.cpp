/*
 * Places the small texts that stand for sewer lines in polygon selections, and resets the values
 * that the zone commands leave on those lines. AddNumberedPipeMarker joins the other helpers: it
 * places the text at the midpoint and attaches the record with line number and length. It reads
 * the number without a size check, so the caller must first make sure that the "MAA" record
 * reaches kLineNumberItem.
 */
#include "site/pipe_marker.h"

#include <string>

#include "acad/records.h"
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
  // 12.5 is stored as 12 and 13.5 as 14; a line of 0.5 or less is stored as 0.
  record.Append(cad::xdata::kReal, support::RoundHalfEven(lineLength));
  for (int k = 0; k < 3; ++k) record.Append(cad::xdata::kReal, 0.0);
  return record;
}

cad::Text& AddNumberedPipeMarker(cad::Block& space, const cad::Line& line, const cad::XData& maa,
                                 std::string_view sewerLayer) {
  cad::Text& marker = AddPipeMarker(space, line, maa.Text(kLineNumberItem), sewerLayer);
  marker.SetXData(PipeMarkerRecord(maa.Number(kLineNumberItem), line.Length()));
  return marker;
}

void ClearSharedAreaValues(cad::Line& line) {
  cad::XData sewer = line.GetXData(acad::names::kSewer);
  // One test against the highest of the four indices covers them all.
  if (sewer.Size() > kLastSharedAreaItem) {
    for (const std::size_t k : kSharedAreaItems) sewer.values[k] = 0.0;
    line.SetXData(sewer);
  }
  cad::XData maa = line.GetXData(acad::names::kMaa);
  if (maa.Size() > kZoneItem) {
    maa.values[kZoneItem] = std::string("0");
    line.SetXData(maa);
  }
}

void LogSewerTextsErased(command::Feedback& feedback, std::int64_t erased) {
  if (erased > 0) feedback.LogText(std::to_string(erased) + " texts of the sewer layer erased");
}

}  // namespace duvra::site
