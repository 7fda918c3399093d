/*
 * Turns cell positions into names and back, checks and compares sheet names, and keeps the cells
 * of each sheet sparse and sorted. A write that comes after the last cell, or that gives a new
 * value to a cell already held, goes straight into rows_. Other writes queue in pending_ until a
 * reading member calls Settle, which merges them in one pass. While pending_ holds something,
 * direct writes stop, so an older queued value cannot overwrite a newer one. Workbook finds sheets
 * by name through IndexOf, and the members that add a sheet look there first to keep names unique.
 */
#include "sheet/workbook.h"

#include <algorithm>

#include "sheet/error.h"

namespace duvra::sheet {

namespace {

void CheckInGrid(int row, int column) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
    Raise(ErrorKind::CellOutOfRange, "cell (row " + std::to_string(row) + ", column " +
                                         std::to_string(column) +
                                         ") lies outside the sheet (rows 1 to 1048576, columns "
                                         "1 to 16384)");
  }
}

// Changes A to Z and nothing else, whatever the locale, so the bytes of a non-ASCII character pass
// through as they are.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Builds the letters from the last to the first. For 28 the first pass gives digit 1, 'B', and
// leaves 1; the second gives digit 0, 'A', and leaves 0: "AB".
std::string ColumnName(int column) {
  CheckInGrid(1, column);
  std::string name;
  while (column > 0) {
    const int digit = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + digit));
    // The letters have no zero, hence the minus one: 26 gives 'Z' and then 25 / 26 = 0 ends the
    // loop, where 26 / 26 = 1 would put an 'A' in front.
    column = (column - 1) / 26;
  }
  return name;
}

std::string CellReference(int row, int column) {
  CheckInGrid(row, column);
  return ColumnName(column) + std::to_string(row);
}

CellAddress ParseCellReference(std::string_view reference) {
  auto malformed = [&]() {
    Raise(ErrorKind::CellOutOfRange,
          "\"" + std::string(reference.substr(0, 40)) + "\" is no cell reference inside the sheet");
  };
  std::size_t i = 0;
  long long column = 0;
  long long row = 0;
  while (i < reference.size() && ((reference[i] >= 'A' && reference[i] <= 'Z') ||
                                  (reference[i] >= 'a' && reference[i] <= 'z'))) {
    // "XFD" runs 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4 = 16384, the last column.
    column = column * 26 + (AsciiLower(reference[i]) - 'a' + 1);
    // Checked at each letter, not after the loop, so a long run of letters is refused before the
    // number can overflow.
    if (column > kMaxColumns) malformed();
    ++i;
  }
  // Both parts are required: "7" has no letters and "B" has no digits.
  if (i == 0 || i == reference.size()) malformed();
  for (; i < reference.size(); ++i) {
    if (!IsDigit(reference[i])) malformed();
    row = row * 10 + (reference[i] - '0');
    if (row > kMaxRows) malformed();
  }
  // Refuses "A0". Leading zeros do pass: "A007" is row 7.
  if (row < 1) malformed();
  return {static_cast<int>(row), static_cast<int>(column)};
}

std::optional<std::string> SheetNameProblem(std::string_view name) {
  if (name.empty()) return "a sheet name cannot be empty";
  if (name.size() > kMaxSheetNameLength) {
    return "sheet name \"" + std::string(name) + "\" is longer than 31 characters";
  }
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) {
    return "sheet name \"" + std::string(name) + "\" holds one of the characters : \\ / ? * [ ]";
  }
  if (name.front() == '\'' || name.back() == '\'') {
    return "sheet name \"" + std::string(name) + "\" begins or ends with an apostrophe";
  }
  return std::nullopt;
}

bool SameSheetName(std::string_view a, std::string_view b) {
  // The sizes must be compared first, as std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool CellValue::operator==(const CellValue& other) const {
  // Kinds must match before the values are read, since each accessor requires its own kind.
  if (Kind() != other.Kind()) return false;
  switch (Kind()) {
    case CellKind::Empty: return true;
    case CellKind::Number: return AsNumber() == other.AsNumber();
    case CellKind::Text: return AsText() == other.AsText();
    case CellKind::Boolean: return AsBoolean() == other.AsBoolean();
  }
  return false;
}

// --- Worksheet ---------------------------------------------------------------------------------

CellValue Worksheet::Value(int row, int column) const {
  CheckInGrid(row, column);
  // Must come before the search: a merge replaces rows_ and can shift the index of a row.
  Settle();
  // Readers go row by row: the row found last, and the one after it, are tried first.
  const auto holds = [&](std::size_t index) {
    // rowFound_ may point past the end or at another row after a Clear or a merge, so both the
    // bound and the row number are checked.
    return index < rows_.size() && rows_[index].number == row;
  };
  std::size_t index = rowFound_;
  // The second test advances index itself, so when it succeeds index already names the matching
  // row. With row 5 found last at index 4, a read of row 6 succeeds at index 5 without a search.
  if (!holds(index) && !holds(++index)) {
    index = static_cast<std::size_t>(
        std::lower_bound(rows_.begin(), rows_.end(), row,
                         [](const Row& x, int number) { return x.number < number; }) -
        rows_.begin());
    if (!holds(index)) return {};
  }
  rowFound_ = index;
  const auto r = rows_.begin() + static_cast<std::ptrdiff_t>(index);
  const auto c = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                                  [](const Cell& x, int number) { return x.column < number; });
  if (c == r->cells.end() || c->column != column) return {};
  return c->value;
}

void Worksheet::SetValue(int row, int column, CellValue value) {
  CheckInGrid(row, column);
  if (pending_.empty()) {
    if (FollowsLastCell(row, column)) {
      Append(row, column, std::move(value));  // nothing there to clear when it is empty
      return;
    }
    // A cell already held changes in place.
    const auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                                    [](const Row& x, int number) { return x.number < number; });
    // An empty value is not written in place, as rows_ must hold no empty cells. It is queued, and
    // Settle takes the cell out.
    if (!value.IsEmpty() && r != rows_.end() && r->number == row) {
      const auto c = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                                      [](const Cell& x, int number) { return x.column < number; });
      if (c != r->cells.end() && c->column == column) {
        c->value = std::move(value);
        return;
      }
    }
  }
  pending_.push_back(PendingCell{row, column, std::move(value)});
}

void Worksheet::Settle() const {
  if (pending_.empty()) return;
  std::vector<PendingCell> pending;
  // Empties the member and leaves the local vector to own the queued cells during the merge.
  pending.swap(pending_);
  // Stable: of two settings of one cell, the later one stays last and wins.
  std::stable_sort(pending.begin(), pending.end(), [](const PendingCell& a, const PendingCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::vector<Row> merged;
  merged.reserve(rows_.size() + pending.size());
  std::size_t i = 0;  // next row of rows_
  std::size_t p = 0;  // next pending cell
  while (i < rows_.size() || p < pending.size()) {
    // Takes the lower of the two next row numbers; a side that has run out no longer counts.
    const int number = p == pending.size() ? rows_[i].number
                       : i == rows_.size() ? pending[p].row
                                           : std::min(rows_[i].number, pending[p].row);
    Row row{number, {}};
    std::vector<Cell> held;
    if (i < rows_.size() && rows_[i].number == number) held = std::move(rows_[i++].cells);
    std::size_t h = 0;
    while (p < pending.size() && pending[p].row == number) {
      // The last setting of this cell.
      std::size_t last = p;
      // Sorting has put settings of one cell side by side, in the order they were made.
      while (last + 1 < pending.size() && pending[last + 1].row == number &&
             pending[last + 1].column == pending[p].column) {
        ++last;
      }
      const int column = pending[p].column;
      while (h < held.size() && held[h].column < column) row.cells.push_back(std::move(held[h++]));
      // With columns 1, 3 and 5 held, clearing 3 and setting 4 copies 1, skips 3, adds 4 and then
      // copies 5.
      if (h < held.size() && held[h].column == column) ++h;  // replaced or cleared
      if (!pending[last].value.IsEmpty())
        row.cells.push_back(Cell{column, std::move(pending[last].value)});
      p = last + 1;
    }
    while (h < held.size()) row.cells.push_back(std::move(held[h++]));
    // A row whose cells were all cleared is dropped: FollowsLastCell and UsedRange take the first
    // or last cell of a row without checking that there is one.
    if (!row.cells.empty()) merged.push_back(std::move(row));
  }
  rows_ = std::move(merged);
}

bool Worksheet::FollowsLastCell(int row, int column) const {
  return rows_.empty() || rows_.back().number < row ||
         (rows_.back().number == row && rows_.back().cells.back().column < column);
}

bool Worksheet::Append(int row, int column, CellValue&& value) {
  CheckInGrid(row, column);
  // Queued cells are not compared with the new position, so nothing is appended while any wait.
  if (!pending_.empty() || !FollowsLastCell(row, column)) return false;
  // Tested after the order: an empty value beyond the last cell needs no storage, but one at or
  // before it might have to clear something, so that gets false.
  if (value.IsEmpty()) return true;
  if (rows_.empty() || rows_.back().number < row) {
    // Rows of a table are mostly as long as the one before.
    const std::size_t expected = rows_.empty() ? 0 : rows_.back().cells.size();
    rows_.push_back(Row{row, {}});
    rows_.back().cells.reserve(expected);
  }
  rows_.back().cells.push_back(Cell{column, std::move(value)});
  return true;
}

void Worksheet::HoldRow(const Row& row) {
  std::vector<Cell> cells;
  // Takes the vector out before Clear would destroy it, to keep its capacity. `row` must not
  // belong to this sheet, because Clear destroys the sheet's rows before the cells are copied.
  if (!rows_.empty()) cells = std::move(rows_.front().cells);
  Clear();
  cells.clear();
  for (const Cell& cell : row.cells) {
    CheckInGrid(row.number, cell.column);
    // Append refuses a cell that is not after those held, and holds no empty one.
    if (!cells.empty() && cell.column <= cells.back().column) continue;
    if (!cell.value.IsEmpty()) cells.push_back(cell);
  }
  if (!cells.empty()) rows_.push_back(Row{row.number, std::move(cells)});
}

std::optional<CellRange> Worksheet::UsedRange() const {
  Settle();
  if (rows_.empty()) return std::nullopt;
  // Rows are sorted, so the first and last give the row bounds. The columns start at opposite
  // extremes and the loop narrows them: row 2 with columns 3 to 5 and row 9 with 1 to 4 give
  // columns 1 to 5.
  CellRange range{rows_.front().number, kMaxColumns, rows_.back().number, 1};
  for (const Row& row : rows_) {
    range.firstColumn = std::min(range.firstColumn, row.cells.front().column);
    range.lastColumn = std::max(range.lastColumn, row.cells.back().column);
  }
  return range;
}

std::size_t Worksheet::CellCount() const {
  // Queued cells may repeat or clear others, so they can be counted only once merged.
  Settle();
  std::size_t count = 0;
  for (const Row& row : rows_) count += row.cells.size();
  return count;
}

// --- Workbook ----------------------------------------------------------------------------------

std::optional<std::size_t> Workbook::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (SameSheetName(sheets_[i].Name(), name)) return i;
  }
  return std::nullopt;
}

Worksheet* Workbook::FindSheet(std::string_view name) {
  const auto index = IndexOf(name);
  return index ? &sheets_[*index] : nullptr;
}

const Worksheet* Workbook::FindSheet(std::string_view name) const {
  const auto index = IndexOf(name);
  return index ? &sheets_[*index] : nullptr;
}

Worksheet& Workbook::SheetNamed(std::string_view name) {
  if (Worksheet* sheet = FindSheet(name)) return *sheet;
  Raise(ErrorKind::MissingSheet, "the workbook has no sheet \"" + std::string(name) + "\"");
}

const Worksheet& Workbook::SheetNamed(std::string_view name) const {
  // The cast only shares the lookup: the other overload changes nothing in the workbook.
  return const_cast<Workbook*>(this)->SheetNamed(name);
}

Worksheet& Workbook::AddSheet(std::string name) {
  if (const auto problem = SheetNameProblem(name)) Raise(ErrorKind::InvalidArgument, *problem);
  if (FindSheet(name)) {
    Raise(ErrorKind::InvalidArgument, "the workbook already has a sheet \"" + name + "\"");
  }
  return sheets_.emplace_back(std::move(name));
}

Worksheet& Workbook::AddSheetAsRead(std::string name) {
  if (name.empty()) Raise(ErrorKind::Malformed, "a sheet of the workbook has no name");
  if (FindSheet(name)) {
    Raise(ErrorKind::Malformed, "the workbook names two sheets \"" + name + "\"");
  }
  return sheets_.emplace_back(std::move(name));
}

Worksheet& Workbook::SheetOrAdd(std::string_view name) {
  // A sheet already there is returned without a check of its name, so one added by AddSheetAsRead
  // under a freer name is still found; only a new name must pass AddSheet.
  if (Worksheet* sheet = FindSheet(name)) return *sheet;
  return AddSheet(std::string(name));
}

Worksheet& Workbook::ActiveSheet() {
  if (sheets_.empty()) Raise(ErrorKind::MissingSheet, "the workbook has no sheets");
  // The size is not zero here, so the subtraction cannot wrap around.
  return sheets_[std::min(active_, sheets_.size() - 1)];
}

const Worksheet& Workbook::ActiveSheet() const {
  return const_cast<Workbook*>(this)->ActiveSheet();
}

void Workbook::SetActiveSheet(std::size_t index) {
  if (index >= sheets_.size()) {
    // Indexes count from 0 but the message from 1: index 3 in a workbook of three sheets is
    // reported as number 4.
    Raise(ErrorKind::MissingSheet, "the workbook has no sheet number " + std::to_string(index + 1));
  }
  active_ = index;
}

void Workbook::SetActiveSheet(std::string_view name) {
  const auto index = IndexOf(name);
  if (!index)
    Raise(ErrorKind::MissingSheet, "the workbook has no sheet \"" + std::string(name) + "\"");
  active_ = *index;
}

}  // namespace duvra::sheet
