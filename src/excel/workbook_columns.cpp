/*
 * Holds the compile-time layouts of the "sewer" and "diameter" sheets and the rules for reading
 * their number cells. A compile-time check ties each sewer entry's cell kind to its field type and
 * each import slot to one entry. NumberCellFault judges a cell's text, UnreadNumbers gathers the
 * refusals into one message, and LeadingCellNumber converts. The check has to come before the
 * conversion, which gives 0 for a text without a number, so a bad cell would pass as a real 0.
 * Numbers beyond the float range pass that check and need a separate test by the caller.
 */
#include "excel/workbook_columns.h"

#include <iterator>
#include <type_traits>
#include <utility>

#include "support/numbers.h"

namespace duvra::excel {

namespace {

using model::SewerLine;

// An entry's place here sets its sheet column, through ColumnOfEntry; the code only picks the
// headings. groundUp, at index 2, sits in column 3 although its code is 37. Inserting or moving an
// entry therefore shifts the columns after it.
constexpr SewerColumn kSewerColumns[] = {
    {1, ColumnCell::Text, &SewerLine::fromManhole, kSlotFrom},
    {2, ColumnCell::Text, &SewerLine::toManhole, kSlotTo},
    {37, ColumnCell::Number, &SewerLine::groundUp, kSlotGroundUp},
    {38, ColumnCell::Number, &SewerLine::groundDown, kSlotGroundDown},
    {40, ColumnCell::Number, &SewerLine::length, kSlotLength},
    {41, ColumnCell::Number, &SewerLine::invertUp, kSlotInvertUp},
    {42, ColumnCell::Number, &SewerLine::invertDown, kSlotInvertDown},
    {31, ColumnCell::Number, &SewerLine::diameter, kSlotDiameter},
    {32, ColumnCell::Number, &SewerLine::slope, kSlotSlope},
    {3, ColumnCell::Number, &SewerLine::area1, kSlotArea1},
    {5, ColumnCell::Number, &SewerLine::pop1, kSlotPop1},
    {7, ColumnCell::Number, &SewerLine::area2, kSlotArea2},
    {9, ColumnCell::Number, &SewerLine::pop2, kSlotPop2},
    {54, ColumnCell::Number, &SewerLine::qAdd},
    {58, ColumnCell::Number, &SewerLine::minCover},
    {59, ColumnCell::Text, &SewerLine::status},
    {88, ColumnCell::Text, &SewerLine::lateralName},
    // The lateral level, under a heading of its own.
    {0, ColumnCell::Integer, &SewerLine::lateralNumber, kNoSlot, "Color"},
    {68, ColumnCell::WholeNumber, &SewerLine::x1, kSlotX1},
    {69, ColumnCell::WholeNumber, &SewerLine::y1, kSlotY1},
    {70, ColumnCell::WholeNumber, &SewerLine::x2, kSlotX2},
    {71, ColumnCell::WholeNumber, &SewerLine::y2, kSlotY2},
};

// This order also differs from DiameterRow's positions: maxHD comes before manningN here and after
// it there, so the two numberings can't be interchanged.
constexpr DiameterColumn kDiameterColumns[] = {
    {60, ColumnCell::WholeNumber, &model::DiameterRow::diameter},
    {61, ColumnCell::Number, &model::DiameterRow::minSlope},
    {62, ColumnCell::Number, &model::DiameterRow::maxVelocity},
    {63, ColumnCell::Number, &model::DiameterRow::maxHD},
    {64, ColumnCell::Number, &model::DiameterRow::manningN},
    {65, ColumnCell::Number, &model::DiameterRow::pipePrice},
    {66, ColumnCell::Number, &model::DiameterRow::pipeConsCost},
    {67, ColumnCell::Number, &model::DiameterRow::mhConsCost},
};

// Picks the permitted cell kinds from the type behind the member pointer. Whatever is neither
// float nor int16 counts as text, so a new field type in SewerField needs a branch of its own.
template <typename Member>
constexpr bool FitsCell(ColumnCell cell) {
  using Field = std::remove_cvref_t<decltype(std::declval<SewerLine&>().*std::declval<Member>())>;
  if constexpr (std::is_same_v<Field, float>)
    return cell == ColumnCell::Number || cell == ColumnCell::WholeNumber;
  else if constexpr (std::is_same_v<Field, std::int16_t>)
    return cell == ColumnCell::Integer;
  else
    return cell == ColumnCell::Text;
}

// Every cell fits its field, only the unlisted column has a heading of its own, and every slot
// of the import map reads exactly one column.
constexpr bool IsSound() {
  int slotUses[kSlotCount] = {};
  for (const SewerColumn& column : kSewerColumns) {
    const bool fits = std::visit(
        [&](auto member) { return FitsCell<decltype(member)>(column.cell); }, column.field);
    // The two tests must differ: code 54 with no heading gives false and true and passes, code 0
    // with "Color" gives true and false and passes, while having both or neither fails.
    if (!fits || (column.code == 0) == column.heading.empty()) return false;
    if (column.importSlot == kNoSlot) continue;
    if (column.importSlot < 0 || column.importSlot >= kSlotCount) return false;
    ++slotUses[column.importSlot];
  }
  for (int uses : slotUses) {
    if (uses != 1) return false;
  }
  // The field's declared type is already float, so only the cell kind can be wrong here.
  for (const DiameterColumn& column : kDiameterColumns) {
    if (column.cell != ColumnCell::Number && column.cell != ColumnCell::WholeNumber) return false;
  }
  return true;
}

static_assert(IsSound());

// No number is written with more characters than this; the rest of a longer text is not read.
constexpr int kNumberTextLimit = 1024;

}  // namespace

double LeadingCellNumber(const sheet::CellValue& value) {
  // The stored double is returned unrounded and may exceed what a float field can hold.
  if (value.Kind() == sheet::CellKind::Number) return value.AsNumber();
  if (value.Kind() == sheet::CellKind::Text)
    return support::Val(support::LeadingChars(value.AsText(), kNumberTextLimit));
  return 0.0;
}

std::string_view NumberCellFault(const sheet::CellValue& value, bool whole) {
  // Tests the kind, not the content: an empty cell passes here, but a text cell with nothing in it
  // goes on and is refused as Blank.
  if (value.Kind() != sheet::CellKind::Text) return {};
  const support::CheckedNumber checked =
      support::CheckNumberText(support::LeadingChars(value.AsText(), kNumberTextLimit));
  switch (checked.fault) {
    case support::NumberTextFault::None:
    case support::NumberTextFault::OutOfRange: return {};  // told by FloatRangeRefusal
    case support::NumberTextFault::TrailingText:
      return whole ? support::NumberTextFaultText(checked.fault) : std::string_view();
    case support::NumberTextFault::Blank:
    case support::NumberTextFault::NotANumber:
    case support::NumberTextFault::DecimalComma: return support::NumberTextFaultText(checked.fault);
  }
  return {};
}

bool UnreadNumbers::Check(const sheet::Worksheet& sheet, int row, int column,
                          const std::string& line, bool whole) {
  const sheet::CellValue value = sheet.Value(row, column);
  const std::string_view fault = NumberCellFault(value, whole);
  if (fault.empty()) return true;
  // Only the naming stops at the limit; the count goes on, so 23 bad cells give 20 names and "...
  // and 3 more."
  if (named_.size() < kNamedLimit) {
    named_.push_back("sheet \"" + sheet.Name() + "\", cell " + sheet::CellReference(row, column) +
                     ", column " + std::to_string(column) + ", " + line + ": \"" +
                     value.AsText().substr(0, 40) + "\" " + std::string(fault));
  }
  ++count_;
  return false;
}

// Meant for when Empty() is false; with a count of 0 it would still open with the plural sentence.
std::string UnreadNumbers::Message(std::string_view whatToDo) const {
  std::string message = count_ == 1 ? "A number cell holds no number that can be read:"
                                    : "Number cells hold no number that can be read:";
  for (const std::string& cell : named_) message += "\n" + cell;
  if (count_ > named_.size())
    message += "\n... and " + std::to_string(count_ - named_.size()) + " more.";
  message += "\n";
  message += whatToDo;
  return message;
}

// Only words the refusal, without testing the range itself. A cell that is neither number nor text
// would leave the value blank in the sentence.
std::string FloatRangeRefusal(const sheet::Worksheet& sheet, int row, int column) {
  const sheet::CellValue value = sheet.Value(row, column);
  const std::string text =
      value.Kind() == sheet::CellKind::Number
          ? support::NumberText(value.AsNumber(), {.leadingBlank = false, .leadingZero = true})
      : value.Kind() == sheet::CellKind::Text ? value.AsText().substr(0, 40)
                                              : std::string();
  return "sheet \"" + sheet.Name() + "\", cell " + sheet::CellReference(row, column) + " holds " +
         text + ", a number beyond the range this program stores (about -3.4E+38 to 3.4E+38)";
}

std::span<const SewerColumn> SewerColumns() { return kSewerColumns; }

std::span<const DiameterColumn> DiameterColumns() { return kDiameterColumns; }

// Pass a real slot only: kNoSlot would match the first entry without one, qAdd, and other unknown
// values fall through to the first column.
const SewerColumn& SewerColumnOfSlot(int slot) {
  for (const SewerColumn& column : kSewerColumns) {
    if (column.importSlot == slot) return column;
  }
  return kSewerColumns[0];  // never reached: every slot reads one column
}

}  // namespace duvra::excel
