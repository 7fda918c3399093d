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
#include <vector>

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

// Why a number cell cannot be read, as the end of a sentence about it ("is not a number"); empty
// when it can. A text without a number (an empty text too) would read as 0 and one with a decimal
// comma ("1,5") as the number before the comma: both are refused. `whole`: the cell must be one
// number, as a coordinate or a whole-number column reads it ("12 m" refused too); otherwise a
// number with more after it gives that number ("50 m" gives 50). A number cell and an empty cell
// are read.
std::string_view NumberCellFault(const sheet::CellValue& value, bool whole);

// The number cells of a read that cannot be read, gathered so that one message names them all.
class UnreadNumbers {
 public:
  // Checks the cell at (row, column); true when it can be read. `line`: the line or row of the
  // table it belongs to, as the message names it ("line 3").
  bool Check(const sheet::Worksheet& sheet, int row, int column, const std::string& line,
             bool whole);
  bool Empty() const { return count_ == 0; }
  // One message: every cell (up to a limit, then how many more), and `whatToDo`.
  std::string Message(std::string_view whatToDo) const;

 private:
  static constexpr std::size_t kNamedLimit = 20;
  std::vector<std::string> named_;
  std::size_t count_ = 0;
};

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
