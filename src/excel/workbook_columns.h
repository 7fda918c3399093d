#pragma once
// The columns of the design workbook's "sewer" and "diameter" sheets, each declared once: in sheet
// order, each column names the catalogue column that heads it, how its cell holds the value and
// the record field it holds. The workbook's writer and reader take both layouts from here; the
// import window's default column map and row copy take the "sewer" columns' import slots.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "excel/column_map.h"
#include "model/network.h"
#include "sheet/workbook.h"

namespace duvra::excel {

// How a column's cell holds its field.
enum class ColumnCell {
  Text,         // the field's text at its full width; read cut to the field's width
  Number,       // a 32-bit number; read as the leading number of the cell's text
  WholeNumber,  // a 32-bit number; read only from a cell that is wholly a number
  Integer,      // a 16-bit whole number; read only from a cell that is wholly a number
};

// The line field a column holds.
using SewerField = std::variant<support::FixedText<7> model::SewerLine::*,
                                support::FixedText<20> model::SewerLine::*,
                                support::FixedText<40> model::SewerLine::*,
                                float model::SewerLine::*, std::int16_t model::SewerLine::*>;

inline constexpr int kNoSlot = -1;

struct SewerColumn {
  int code;  // the catalogue column whose two headings head it; 0: `heading` alone heads it
  ColumnCell cell;
  SewerField field;
  int importSlot = kNoSlot;  // the slot of the import column map that reads it
  std::string_view heading = {};
};

// The leading number of a cell's text, as a `number` cell reads; a number cell is that number,
// an empty or true/false cell 0.
double LeadingCellNumber(const sheet::CellValue& value);

// Why the number of the cell at (row, column) is refused for a 32-bit field: it lies beyond the
// float range. The one text of Get Excel and the import, naming the sheet and the cell and giving
// the cell as the user sees it (a number in the general number text, a text as typed).
std::string FloatRangeRefusal(const sheet::Worksheet& sheet, int row, int column);

// The columns of the "sewer" sheet in sheet order.
std::span<const SewerColumn> SewerColumns();

// The sheet column (1-based) of entry `index` of a table.
constexpr int ColumnOfEntry(std::size_t index) { return static_cast<int>(index) + 1; }

// The column that the import map's slot `slot` (0..kSlotCount - 1) reads.
const SewerColumn& SewerColumnOfSlot(int slot);

// Calls `use` with the line's field that `column` holds (a FixedText, a float or an int16).
template <typename Line, typename Use>
decltype(auto) WithSewerField(const SewerColumn& column, Line& line, Use&& use) {
  return std::visit([&](auto member) -> decltype(auto) { return use(line.*member); }, column.field);
}

struct DiameterColumn {
  int code;  // the catalogue column whose two headings head it
  ColumnCell cell;
  float model::DiameterRow::*field;
};

// The columns of the "diameter" sheet in sheet order.
std::span<const DiameterColumn> DiameterColumns();

}  // namespace duvra::excel
