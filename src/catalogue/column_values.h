#pragma once
// The value texts of the catalogue columns and the edits that parse them back. Both work on the
// engine's context (network, results, links, branches, sheets, criteria) and the table format.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/column_item.h"
#include "engine/engine_context.h"
#include "model/settings.h"

namespace duvra::cad {
class Entity;
}

namespace duvra::catalogue {

// Writes the value text of column `code` for `index` (a line, a diameter row, a table-format
// row or a branch, as the column reads) into items[code].value, and into its partner's value
// for the columns written together. The entries are cleared first, so a column that has nothing
// to show for this index shows nothing rather than the text of the index asked for before.
// Reading some columns refreshes what they show: column 32 rounds the line's slope to 4
// decimals, column 33 sets the working Manning n, columns 19, 22 and 29 recompute the stored
// velocity at their flow.
void GetColumnValue(engine::EngineContext& ctx, const model::SettingsTables& settings, int code,
                    std::int32_t index, std::span<ColumnItem> items);

// The drawing entity of each loaded line, indexed like the lines (element 0 unused); a null
// element, or a line beyond the end, has none.
using LineObjects = std::span<cad::Entity* const>;

struct ColumnEdit {
  bool stored = false;             // a record field took the value
  std::vector<std::string> notes;  // what was left undone and why, for the log
  // Why the text was refused and nothing changed ("is not a number", ...); empty otherwise.
  std::string refusal;
};

// True for the columns whose numbers the design reads: the areas and populations, diameter,
// slope, ground and invert levels, length, added flow, cover and the diameter table's rules.
bool IsDesignNumber(int code);

// Stores the text of items[code].value into the field that column `code` shows for `index`, and,
// where the drawing holds the quantity too, into the line's extended data or end points.
// Computed columns and the read-only field columns change nothing. A step that cannot be done
// (an index outside its table, a line without entity or extended data, a text that is not a
// number where the whole text must be one) is skipped with a note; the stores before it stay.
// A design number (IsDesignNumber) whose text holds no number is refused whole: nothing changes,
// and the edit says why, so that a typed word never becomes a design value of 0.
ColumnEdit SetColumnValue(engine::EngineContext& ctx, model::SettingsTables& settings,
                          LineObjects lineObjects, int code, std::int32_t index,
                          std::span<const ColumnItem> items);

}  // namespace duvra::catalogue
