#pragma once
// The grid of the table editor without any window: cells of text, the two fixed heading rows and
// the fixed number column (which are cells like any other), the current cell and the selection,
// the first visible row and column, the block text of the selection, and a notification on
// every change of the current cell. A view shows it; the editor logic works on it alone.
//
// A table of many rows is not formatted up front: a cell source gives the text of every cell that
// was never set, when it is read. Only the rows that are written to hold their texts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace duvra::tables {

class Grid {
 public:
  static constexpr std::int32_t kFixedRows = 2;
  static constexpr std::int32_t kFixedCols = 1;

  Grid();

  std::int32_t Rows() const { return static_cast<std::int32_t>(cells_.size()); }
  std::int32_t Cols() const { return cols_; }
  // Changing the size keeps the texts of the cells that remain; new cells are empty. The
  // current cell, the selection and the first visible row and column stay inside the grid.
  void SetRows(std::int32_t rows);
  void SetCols(std::int32_t cols);

  std::string Text(std::int32_t row, std::int32_t col) const;
  // Setting a cell keeps its row: the row's other cells hold the texts they showed.
  void SetText(std::int32_t row, std::int32_t col, std::string text);
  // Every cell empty and no cell source; the size stays.
  void ClearTexts();

  // The texts of the cells of the present size that were never set, read when asked. Rows and
  // columns added later are empty. Inserting or removing a row first keeps every row's texts,
  // so that they move with their rows.
  using CellSource = std::function<std::string(std::int32_t row, std::int32_t col)>;
  void SetSource(CellSource source);
  // True when the cell's text is read from the source (it was never set), so that a reader
  // that knows the source may take the text from it directly.
  bool ReadsSource(std::int32_t row, std::int32_t col) const {
    return row >= 0 && row < sourceRows_ && col >= 0 && col < sourceCols_ && source_ &&
           cells_[static_cast<std::size_t>(row)].empty();
  }
  // Every row holds its texts and the source is dropped.
  void KeepAllTexts();

  // The current cell. Setting it collapses the selection onto it and raises the enter-cell
  // notification when the cell changed. A position outside the grid is refused (false).
  std::int32_t Row() const { return row_; }
  std::int32_t Col() const { return col_; }
  bool SetRow(std::int32_t row);
  bool SetCol(std::int32_t col);
  bool SetCurrent(std::int32_t row, std::int32_t col);
  // The far corner of the selection (the current cell is the other); kept inside the grid.
  std::int32_t RowSel() const { return rowSel_; }
  std::int32_t ColSel() const { return colSel_; }
  void SetRowSel(std::int32_t row);
  void SetColSel(std::int32_t col);
  struct Range {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  };
  Range Selection() const;

  // First visible scrollable row and column, as the view reports them.
  std::int32_t TopRow() const { return topRow_; }
  std::int32_t LeftCol() const { return leftCol_; }
  bool SetTopRow(std::int32_t row);
  void SetLeftCol(std::int32_t col);

  // Block text of the selection: cells of a row separated by tabs, rows by carriage returns.
  std::string Clip() const;
  // Fills the selection from its top-left cell with the block; block cells outside the
  // selection are ignored, selected cells the block does not reach keep their text.
  void SetClip(std::string_view text);

  // Row changes: a new empty row at `row` (rows below move down), one at the end, or removal.
  bool InsertRow(std::int32_t row);
  void AddRow();
  bool RemoveRow(std::int32_t row);

  // Between these the view is told nothing; the end tells it that everything changed.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() {
    if (--updating_ == 0) Reset();
  }

  // Raised after every change of the current cell (also when the program sets it).
  std::function<void()> onEnterCell;
  // Raised after a change of the size or of many texts at once, for the view.
  std::function<void()> onReset;
  // Raised after the text of one cell changed, for the view.
  std::function<void(std::int32_t row, std::int32_t col)> onCellChanged;

 private:
  void Clamp();
  // The row's texts held in the row (from the source when it held none).
  std::vector<std::string>& Kept(std::int32_t row);
  void Reset() {
    if (updating_ == 0 && onReset) onReset();
  }

  // A row without texts of its own (an empty vector) reads the source, or is empty.
  std::vector<std::vector<std::string>> cells_;
  CellSource source_;
  std::int32_t sourceRows_ = 0;
  std::int32_t sourceCols_ = 0;
  std::int32_t cols_ = kFixedCols + 1;
  std::int32_t row_ = kFixedRows;
  std::int32_t col_ = kFixedCols;
  std::int32_t rowSel_ = kFixedRows;
  std::int32_t colSel_ = kFixedCols;
  std::int32_t topRow_ = kFixedRows;
  std::int32_t leftCol_ = kFixedCols;
  int updating_ = 0;
};

}  // namespace duvra::tables
