#include "acad/design_records.h"

#include <cmath>

#include "acad/records.h"

namespace duvra::acad {

bool EndPointMatch(const model::SewerLine& line, const cad::Point3& start, const cad::Point3& end) {
  return std::abs(start.x - line.x1) < 1.0 && std::abs(start.y - line.y1) < 1.0 &&
         std::abs(end.x - line.x2) < 1.0 && std::abs(end.y - line.y2) < 1.0;
}

void PutDesignIntoSewerRecord(const model::SewerLine& line, cad::XData& record) {
  RequireItems(record, kSewerRecordItems - 1, names::kSewer);
  record.values[1] = cad::Value(line.fromManhole.Text());
  record.values[2] = cad::Value(line.toManhole.Text());
  record.values[3] = cad::Value(line.qAdd);
  record.values[9] = cad::Value(line.diameter);
  record.values[10] = cad::Value(line.slope);
  record.values[11] = cad::Value(line.minCover);
  record.values[12] = cad::Value(line.sewerItem12);
  record.values[13] = cad::Value(line.diaOption);
  record.values[14] = cad::Value(line.invertUp);
  record.values[15] = cad::Value(line.status.Text());
}

void PutDesignIntoAsbuiltRecord(const model::SewerLine& line, cad::XData& record) {
  RequireItems(record, kAsbuiltRecordItems - 1, names::kAsbuiltRead);
  record.values[11] = cad::Value(line.asbuiltGround1);
  record.values[12] = cad::Value(line.asbuiltGround2);
  record.values[14] = cad::Value(line.asbuiltInvert1);
}

}  // namespace duvra::acad
