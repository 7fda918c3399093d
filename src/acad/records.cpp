/*
 * Turns model values into extended-data records and back, taking item positions from the layout
 * tables instead of writing them out here. The item readers and the count check serve the layout
 * templates, which the record functions call. Bad input is met in two ways: RequireItems raises an
 * error, whereas the lateral rank and line number lookups return nothing.
 */
#include "acad/records.h"

#include "cad/error.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::acad {

bool IsSewerLayerName(std::string_view name) {
  return support::UpperText(support::MidText(name, 1, 5)) == "SEWER";
}

bool IsProjectMarker(const cad::Entity& entity) {
  // The type test must come first, as it is what makes the static_cast valid.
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
  // highestItem is an index: for item 20 the record needs 21 items, the application name included.
  if (record.Size() <= highestItem) {
    cad::Raise(cad::ErrorKind::SubscriptOutOfRange,
               "Subscript out of range: the " + std::string(what) + " record holds too few items");
  }
}

cad::XData DiameterRecord(const model::DiameterRow& row) {
  return layout::NewRecord(layouts::kDiameter, row);
}

model::DiameterRow DiameterRowFromRecord(const cad::XData& record) {
  model::DiameterRow row;
  layout::ReadRecord(layouts::kDiameter, record, row);
  // Both limits are accepted and fractions stay, so 2.5 is kept while 0.9 and 5.1 become 1.
  if (row.costFactor < 1.0f || row.costFactor > 5.0f) row.costFactor = 1.0f;
  return row;
}

cad::XData SewerRecord(const model::SewerLine& line) {
  return layout::NewRecord(layouts::kSewer, line);
}

cad::XData AsbuiltRecord(const model::SewerLine& line) {
  // Items come from the design members, not the as-built ones; the material has no source and
  // starts as 0.
  return layout::NewRecordFromSources(layouts::kAsbuilt, line);
}

std::optional<int> LateralRank(const cad::Line* line) {
  constexpr std::size_t kRankItem = layouts::MaaItem(&layouts::MaaFields::lateralRank);
  if (line == nullptr) return std::nullopt;
  try {
    const cad::XData record = line->GetXData(names::kMaa);
    if (record.Size() <= kRankItem) return std::nullopt;
    return support::ClampToInt32(record.Number(kRankItem));
  } catch (const cad::Error&) {
    return std::nullopt;
  }
}

std::optional<std::int32_t> MaaLineNumber(const cad::XData& maa, std::int32_t count) {
  constexpr std::size_t kOwnItem = layouts::MaaItem(&layouts::MaaFields::own);
  if (maa.Size() <= kOwnItem || !maa.ValueAt(kOwnItem).IsNumber()) return std::nullopt;
  const double number = maa.Number(kOwnItem);
  // The range is tested before the cast, so the cast cannot overflow, and the negated form also
  // refuses NaN. With a count of 40, 12 passes, 41 is out of range and 12.5 differs from its cast,
  // 12.
  if (!(number >= 1 && number <= count) || number != static_cast<std::int32_t>(number)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

cad::XData MaaRecord(std::int32_t own, std::int32_t down, std::int32_t mainUp, std::int32_t side1,
                     std::int32_t side2) {
  // The third side line, rank and origin keep their default 0, and sheet and zone their text "0".
  layouts::MaaFields fields;
  fields.own = own;
  fields.down = down;
  fields.mainUp = mainUp;
  fields.side1 = side1;
  fields.side2 = side2;
  return layout::NewRecord(layouts::kMaa, fields);
}

}  // namespace duvra::acad
