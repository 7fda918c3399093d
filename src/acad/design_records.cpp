/*
 * Tests whether a drawing line's ends still match its record, and writes designed values into the
 * two line records through patch tables, so the choice of items lies in those tables and not here.
 */
#include "acad/design_records.h"

#include <cmath>

#include "acad/records.h"

namespace duvra::acad {

bool EndPointMatch(const model::SewerLine& line, const cad::Point3& start, const cad::Point3& end) {
  return std::abs(start.x - line.x1) < 1.0 && std::abs(start.y - line.y1) < 1.0 &&
         std::abs(end.x - line.x2) < 1.0 && std::abs(end.y - line.y2) < 1.0;
}

void PutDesignIntoSewerRecord(const model::SewerLine& line, cad::XData& record) {
  layout::PatchRecord(kDesignSewerPatch, record, line);
}

void PutDesignIntoAsbuiltRecord(const model::SewerLine& line, cad::XData& record) {
  layout::PatchRecord(kDesignAsbuiltPatch, record, line);
}

}  // namespace duvra::acad
