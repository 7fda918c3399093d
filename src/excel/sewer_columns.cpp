#include "excel/sewer_columns.h"

#include <iterator>
#include <type_traits>
#include <utility>

#include "support/numbers.h"

namespace duvra::excel {

namespace {

using model::SewerLine;

constexpr SewerColumn kColumns[] = {
    {1, SewerCell::text, &SewerLine::fromManhole, kSlotFrom},
    {2, SewerCell::text, &SewerLine::toManhole, kSlotTo},
    {37, SewerCell::number, &SewerLine::groundUp, kSlotGroundUp},
    {38, SewerCell::number, &SewerLine::groundDown, kSlotGroundDown},
    {40, SewerCell::number, &SewerLine::length, kSlotLength},
    {41, SewerCell::number, &SewerLine::invertUp, kSlotInvertUp},
    {42, SewerCell::number, &SewerLine::invertDown, kSlotInvertDown},
    {31, SewerCell::number, &SewerLine::diameter, kSlotDiameter},
    {32, SewerCell::number, &SewerLine::slope, kSlotSlope},
    {3, SewerCell::number, &SewerLine::area1, kSlotArea1},
    {5, SewerCell::number, &SewerLine::pop1, kSlotPop1},
    {7, SewerCell::number, &SewerLine::area2, kSlotArea2},
    {9, SewerCell::number, &SewerLine::pop2, kSlotPop2},
    {54, SewerCell::number, &SewerLine::qAdd},
    {58, SewerCell::number, &SewerLine::minCover},
    {59, SewerCell::text, &SewerLine::status},
    {88, SewerCell::text, &SewerLine::lateralName},
    // The lateral level, under a heading of its own.
    {0, SewerCell::integer, &SewerLine::lateralNumber, kNoSlot, "Color"},
    {68, SewerCell::wholeNumber, &SewerLine::x1, kSlotX1},
    {69, SewerCell::wholeNumber, &SewerLine::y1, kSlotY1},
    {70, SewerCell::wholeNumber, &SewerLine::x2, kSlotX2},
    {71, SewerCell::wholeNumber, &SewerLine::y2, kSlotY2},
};

template <typename Member>
constexpr bool FitsCell(SewerCell cell) {
  using Field = std::remove_cvref_t<decltype(std::declval<SewerLine&>().*std::declval<Member>())>;
  if constexpr (std::is_same_v<Field, float>)
    return cell == SewerCell::number || cell == SewerCell::wholeNumber;
  else if constexpr (std::is_same_v<Field, std::int16_t>)
    return cell == SewerCell::integer;
  else
    return cell == SewerCell::text;
}

// Every cell fits its field, only the unlisted column has a heading of its own, and every slot
// of the import map reads exactly one column.
constexpr bool IsSound() {
  int slotUses[kSlotCount] = {};
  for (const SewerColumn& column : kColumns) {
    const bool fits = std::visit(
        [&](auto member) { return FitsCell<decltype(member)>(column.cell); }, column.field);
    if (!fits || (column.code == 0) == column.heading.empty()) return false;
    if (column.importSlot == kNoSlot) continue;
    if (column.importSlot < 0 || column.importSlot >= kSlotCount) return false;
    ++slotUses[column.importSlot];
  }
  for (int uses : slotUses) {
    if (uses != 1) return false;
  }
  return true;
}

static_assert(IsSound());

// No number is written with more characters than this; the rest of a longer text is not read.
constexpr int kNumberTextLimit = 1024;

}  // namespace

double LeadingCellNumber(const sheet::CellValue& value) {
  if (value.Kind() == sheet::CellKind::Number) return value.AsNumber();
  if (value.Kind() == sheet::CellKind::Text)
    return support::Val(support::LeadingChars(value.AsText(), kNumberTextLimit));
  return 0.0;
}

std::span<const SewerColumn> SewerColumns() { return kColumns; }

const SewerColumn& SewerColumnOfSlot(int slot) {
  for (const SewerColumn& column : kColumns) {
    if (column.importSlot == slot) return column;
  }
  return kColumns[0];  // never reached: every slot reads one column
}

}  // namespace duvra::excel
