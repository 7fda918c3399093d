#pragma once
// A workbook in memory: worksheets in tab order, each with a name and cells addressed by row and
// column (both from 1, row 1 column 1 being cell A1), and the active sheet. A cell is empty or
// holds a number, a text or a boolean; a formula cell holds the value last computed for it, and a
// date holds its serial number. Cells are stored sparsely, row by row, so a sheet costs memory only
// for the cells that hold something.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace duvra::sheet {

// The grid of a sheet in the .xlsx format: rows 1..1048576, columns 1..16384 (A..XFD).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// Sheet names are at most this long.
inline constexpr std::size_t kMaxSheetNameLength = 31;

enum class CellKind { Empty, Number, Text, Boolean };

// A text held by cells. Cells that show one shared text of a workbook hold the same one, so a
// large text used by many cells is kept once.
using SharedText = std::shared_ptr<const std::string>;

class CellValue {
 public:
  CellValue() = default;
  static CellValue Number(double value) { return CellValue(value); }
  static CellValue Text(std::string value) {
    return CellValue(std::make_shared<const std::string>(std::move(value)));
  }
  // A text that other cells may hold too (not null).
  static CellValue Text(SharedText value) { return CellValue(std::move(value)); }
  static CellValue Boolean(bool value) { return CellValue(value); }

  CellKind Kind() const { return static_cast<CellKind>(value_.index()); }
  bool IsEmpty() const { return Kind() == CellKind::Empty; }
  // Empty, or a text of no characters: what a reader of a table treats as "nothing there".
  bool IsBlank() const { return IsEmpty() || (Kind() == CellKind::Text && AsText().empty()); }
  // The held value; each requires the matching kind.
  double AsNumber() const { return std::get<double>(value_); }
  const std::string& AsText() const { return *std::get<SharedText>(value_); }
  bool AsBoolean() const { return std::get<bool>(value_); }

  // Texts compare by their characters, not by which copy the cells hold.
  bool operator==(const CellValue& other) const;

 private:
  explicit CellValue(double value) : value_(value) {}
  explicit CellValue(SharedText value) : value_(std::move(value)) {}
  explicit CellValue(bool value) : value_(value) {}
  std::variant<std::monostate, double, SharedText, bool> value_;
};

// First and last used row and column (inclusive, from 1).
struct CellRange {
  int firstRow = 0;
  int firstColumn = 0;
  int lastRow = 0;
  int lastColumn = 0;
  int RowCount() const { return lastRow - firstRow + 1; }
  int ColumnCount() const { return lastColumn - firstColumn + 1; }
  bool operator==(const CellRange&) const = default;
};

// "A" for 1, "Z" for 26, "AA" for 27 ... "XFD" for 16384. Error CellOutOfRange outside 1..16384.
std::string ColumnName(int column);
// "B7" for row 7, column 2.
std::string CellReference(int row, int column);
struct CellAddress {
  int row = 0;
  int column = 0;
};
// Reads "B7" (letters in either case, then digits). Error CellOutOfRange for a malformed reference
// or one outside the grid.
CellAddress ParseCellReference(std::string_view reference);

// Whether the .xlsx format allows the name for a sheet: 1..31 characters, none of : \ / ? * [ ],
// no apostrophe at either end. Gives the reason when not, nullopt when it does.
std::optional<std::string> SheetNameProblem(std::string_view name);
// Sheet names compare without regard to the case of ASCII letters ("Sewer" is "sewer").
bool SameSheetName(std::string_view a, std::string_view b);

class Worksheet {
 public:
  struct Cell {
    int column = 0;
    CellValue value;
  };
  struct Row {
    int number = 0;
    std::vector<Cell> cells;  // by column, ascending; no empty values
  };

  explicit Worksheet(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }

  // The value at (row, column); empty when nothing is there. Error CellOutOfRange outside the grid.
  CellValue Value(int row, int column) const;
  // Sets a cell; an empty value clears it. Error CellOutOfRange outside the grid.
  void SetValue(int row, int column, CellValue value);
  void SetNumber(int row, int column, double value) {
    SetValue(row, column, CellValue::Number(value));
  }
  void SetText(int row, int column, std::string value) {
    SetValue(row, column, CellValue::Text(std::move(value)));
  }
  void SetBoolean(int row, int column, bool value) {
    SetValue(row, column, CellValue::Boolean(value));
  }
  // Empties every cell.
  void Clear() {
    rows_.clear();
    pending_.clear();
  }

  // The smallest range that holds every non-empty cell; nullopt for a sheet without cells.
  std::optional<CellRange> UsedRange() const;
  std::size_t CellCount() const;

  // The rows that hold cells, ascending, for writers and bulk readers.
  const std::vector<Row>& Rows() const {
    Settle();
    return rows_;
  }
  // Appends a cell after every cell held so far (a later row, or a later column of the last row):
  // the fast path of a reader. Returns false, changing nothing (`value` is left as it was), when
  // the cell is not after them. Error CellOutOfRange outside the grid.
  bool Append(int row, int column, CellValue&& value);
  // Holds just the cells of `row`, as Clear and then Append of each in turn would, in the memory
  // of the row held before: a reader that looks at one row at a time allocates once.
  void HoldRow(const Row& row);

 private:
  // A cell set out of order, not yet in its row.
  struct PendingCell {
    int row = 0;
    int column = 0;
    CellValue value;  // empty: the cell is cleared
  };
  bool FollowsLastCell(int row, int column) const;
  // Moves the cells set out of order into their rows: one sort and one merge, so that cells set
  // in any order cost n log n, not a shift of every later row per cell.
  void Settle() const;

  std::string name_;
  // Settled lazily by every reading member: the sheet's value never changes by it.
  mutable std::vector<Row> rows_;
  mutable std::vector<PendingCell> pending_;  // in the order they were set
  mutable std::size_t rowFound_ = 0;          // the index of the row Value found last (a hint only)
};

class Workbook {
 public:
  Workbook() = default;

  std::size_t SheetCount() const { return sheets_.size(); }
  Worksheet& Sheet(std::size_t index) { return sheets_.at(index); }
  const Worksheet& Sheet(std::size_t index) const { return sheets_.at(index); }
  // The sheet of that name (case ignored), or nullptr.
  Worksheet* FindSheet(std::string_view name);
  const Worksheet* FindSheet(std::string_view name) const;
  // The sheet of that name; Error MissingSheet naming it when there is none.
  Worksheet& SheetNamed(std::string_view name);
  const Worksheet& SheetNamed(std::string_view name) const;
  std::optional<std::size_t> IndexOf(std::string_view name) const;

  // Adds an empty sheet after the others. Error InvalidArgument for a name the format does not
  // allow or one already used. The first sheet added becomes the active one.
  Worksheet& AddSheet(std::string name);
  // The sheet of that name, added when there is none.
  Worksheet& SheetOrAdd(std::string_view name);
  // For readers: adds a sheet under the name a file gives it, which other programs may have made
  // longer or freer than AddSheet allows; only an empty or duplicate name is refused (Malformed).
  Worksheet& AddSheetAsRead(std::string name);

  // The sheet shown when the workbook is opened. Error MissingSheet for a workbook without sheets.
  Worksheet& ActiveSheet();
  const Worksheet& ActiveSheet() const;
  std::size_t ActiveIndex() const { return active_; }
  void SetActiveSheet(std::size_t index);
  void SetActiveSheet(std::string_view name);

  // Dates count days from 1904-01-01 instead of 1899-12-30 (a workbook setting).
  bool Uses1904Dates() const { return date1904_; }
  void SetUses1904Dates(bool value) { date1904_ = value; }

 private:
  std::deque<Worksheet> sheets_;  // a deque: references stay valid as sheets are added
  std::size_t active_ = 0;
  bool date1904_ = false;
};

}  // namespace duvra::sheet
