#include "acad/records.h"

#include "cad/error.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::acad {

namespace {

using cad::xdata::kAppName;
using cad::xdata::kReal;
using cad::xdata::kText;

// Item 0 of a record of `items` items; the lists are sized once (records are written per line).
cad::XData Record(std::string_view application, std::size_t items) {
  cad::XData record;
  record.codes.reserve(items);
  record.values.reserve(items);
  record.Append(kAppName, cad::Value(std::string(application)));
  return record;
}

void AppendZeros(cad::XData& record, int count) {
  for (int i = 0; i < count; ++i) record.Append(kReal, cad::Value(0.0));
}

}  // namespace

bool IsSewerLayerName(std::string_view name) {
  return support::UpperText(support::MidText(name, 1, 5)) == "SEWER";
}

bool IsProjectMarker(const cad::Entity& entity) {
  return entity.Type() == cad::EntityType::Text &&
         support::UpperText(static_cast<const cad::Text&>(entity).TextString()) ==
             names::kMarkerText;
}

float ItemFloat(const cad::XData& record, std::size_t k) {
  return static_cast<float>(record.Number(k));
}

std::int16_t ItemInt16(const cad::XData& record, std::size_t k) {
  return support::ClampToInt16(record.Number(k));
}

void RequireItems(const cad::XData& record, std::size_t highestItem, std::string_view what) {
  if (!record.Present()) {
    cad::Raise(cad::ErrorKind::TypeMismatch, "Type mismatch: no " + std::string(what) + " record");
  }
  if (record.Size() <= highestItem) {
    cad::Raise(cad::ErrorKind::SubscriptOutOfRange,
               "Subscript out of range: the " + std::string(what) + " record holds too few items");
  }
}

cad::XData DiameterRecord(const model::DiameterRow& row) {
  cad::XData record = Record(names::kDiameter, 11);
  for (float value :
       {row.diameter, row.minSlope, row.maxVelocity, row.maxHD, row.manningN, row.pipePrice,
        row.pipeConsCost, row.mhConsCost, row.baseDepth, row.costFactor}) {
    record.Append(kReal, cad::Value(value));
  }
  return record;
}

model::DiameterRow DiameterRowFromRecord(const cad::XData& record) {
  RequireItems(record, 10, "Diameter");
  model::DiameterRow row;
  row.diameter = ItemFloat(record, 1);
  row.minSlope = ItemFloat(record, 2);
  row.maxVelocity = ItemFloat(record, 3);
  row.maxHD = ItemFloat(record, 4);
  row.manningN = ItemFloat(record, 5);
  row.pipePrice = ItemFloat(record, 6);
  row.pipeConsCost = ItemFloat(record, 7);
  row.mhConsCost = ItemFloat(record, 8);
  row.baseDepth = ItemFloat(record, 9);
  row.costFactor = ItemFloat(record, 10);
  if (row.costFactor < 1.0f || row.costFactor > 5.0f) row.costFactor = 1.0f;
  return row;
}

cad::XData SewerRecord(const model::SewerLine& line) {
  cad::XData record = Record(names::kSewer, 21);
  record.Append(kText, cad::Value(line.fromManhole.Text()));
  record.Append(kText, cad::Value(line.toManhole.Text()));
  record.Append(kReal, cad::Value(line.qAdd));
  record.Append(kReal, cad::Value(line.area1));
  record.Append(kReal, cad::Value(line.area2));
  record.Append(kReal, cad::Value(line.pop1));
  record.Append(kReal, cad::Value(line.pop2));
  record.Append(kText, cad::Value(line.lateralName.Text()));
  record.Append(kReal, cad::Value(line.diameter));
  record.Append(kReal, cad::Value(line.slope));
  record.Append(kReal, cad::Value(line.minCover));
  record.Append(kReal, cad::Value(line.sewerItem12));
  record.Append(kReal, cad::Value(line.diaOption));
  record.Append(kReal, cad::Value(line.invertUp));
  record.Append(kText, cad::Value(line.status.Text()));
  AppendZeros(record, 4);
  record.Append(kText, cad::Value(0.0));
  return record;
}

cad::XData AsbuiltRecord(const model::SewerLine& line) {
  cad::XData record = Record(names::kAsbuilt, 21);
  record.Append(kText, cad::Value(line.fromManhole.Text()));
  record.Append(kText, cad::Value(line.toManhole.Text()));
  AppendZeros(record, 4);
  record.Append(kReal, cad::Value(line.length));
  record.Append(kText, cad::Value(line.lateralName.Text()));
  record.Append(kReal, cad::Value(line.diameter));
  record.Append(kReal, cad::Value(line.slope));
  record.Append(kReal, cad::Value(line.groundUp));
  record.Append(kReal, cad::Value(line.groundDown));
  AppendZeros(record, 1);
  record.Append(kReal, cad::Value(line.invertUp));
  record.Append(kText, cad::Value(0.0));
  AppendZeros(record, 4);
  record.Append(kText, cad::Value(0.0));
  return record;
}

std::optional<int> LateralRank(const cad::Line* line) {
  constexpr std::size_t kRankItem = 7;
  if (line == nullptr) return std::nullopt;
  try {
    const cad::XData record = line->GetXData(names::kMaa);
    if (record.Size() <= kRankItem) return std::nullopt;
    return support::ClampToInt32(record.Number(kRankItem));
  } catch (const cad::Error&) {
    return std::nullopt;
  }
}

cad::XData MaaRecord(std::int32_t own, std::int32_t down, std::int32_t mainUp, std::int32_t side1,
                     std::int32_t side2) {
  cad::XData record = Record(names::kMaa, 11);
  for (std::int32_t number : {own, down, mainUp, side1, side2}) {
    record.Append(kReal, cad::Value(static_cast<double>(number)));
  }
  AppendZeros(record, 2);
  record.Append(kText, cad::Value(0.0));
  AppendZeros(record, 1);
  record.Append(kText, cad::Value(0.0));
  return record;
}

}  // namespace duvra::acad
