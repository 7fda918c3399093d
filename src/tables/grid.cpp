/*
 * Stores the grid's cell texts lazily: a row with an empty vector has no texts of its own, and
 * Text then asks the source within sourceRows_ and sourceCols_, or gives an empty string. Writes
 * go through Kept, which first turns such a row into a held one. Changes of shape adjust cells_,
 * the source bounds and the clamped positions before Reset tells the view. Only SetCurrent raises
 * onEnterCell, even between BeginUpdate and EndUpdate.
 */
#include "tables/grid.h"

#include <algorithm>

namespace duvra::tables {

Grid::Grid() : cells_(kFixedRows + 1) {}

void Grid::SetRows(std::int32_t rows) {
  rows = std::max<std::int32_t>(rows, kFixedRows);
  // New rows hold no texts: with the source bounded below them they read empty.
  cells_.resize(static_cast<std::size_t>(rows));
  // The bound only shrinks here: with a source set at 10 rows, going to 5 and back to 10 leaves it
  // at 5, so rows 5 to 9 read empty.
  sourceRows_ = std::min(sourceRows_, rows);
  Clamp();
  Reset();
}

void Grid::SetCols(std::int32_t cols) {
  cols = std::max<std::int32_t>(cols, kFixedCols);
  cols_ = cols;
  for (auto& row : cells_) {
    // Rows without texts must stay empty vectors; resizing one would make it count as held and
    // hide the source.
    if (!row.empty()) row.resize(static_cast<std::size_t>(cols));
  }
  sourceCols_ = std::min(sourceCols_, cols);
  Clamp();
  Reset();
}

void Grid::SetSource(CellSource source) {
  source_ = std::move(source);
  sourceRows_ = source_ ? Rows() : 0;
  sourceCols_ = source_ ? cols_ : 0;
  Reset();
}

void Grid::KeepAllTexts() {
  if (source_) {
    // Must run before the source is dropped, since Kept reads through it.
    for (std::int32_t r = 0; r < Rows(); ++r) Kept(r);
  }
  source_ = nullptr;
  sourceRows_ = sourceCols_ = 0;
}

std::vector<std::string>& Grid::Kept(std::int32_t row) {
  auto& texts = cells_[static_cast<std::size_t>(row)];
  if (texts.empty()) {
    // Filled apart from the row, because Text goes to the source only while the row's own vector
    // is empty.
    std::vector<std::string> read(static_cast<std::size_t>(cols_));
    for (std::int32_t c = 0; c < cols_; ++c) read[static_cast<std::size_t>(c)] = Text(row, c);
    texts = std::move(read);
  }
  return texts;
}

void Grid::Clamp() {
  const std::int32_t lastRow = Rows() - 1;
  const std::int32_t lastCol = cols_ - 1;
  row_ = std::clamp(row_, 0, lastRow);
  col_ = std::clamp(col_, 0, lastCol);
  rowSel_ = std::clamp(rowSel_, 0, lastRow);
  colSel_ = std::clamp(colSel_, 0, lastCol);
  // With only the two fixed rows, lastRow is 1, so the lower limit drops to 1; std::clamp needs
  // its low bound not above its high one.
  topRow_ = std::clamp(topRow_, std::min(kFixedRows, lastRow), lastRow);
  leftCol_ = std::clamp(leftCol_, std::min(kFixedCols, lastCol), lastCol);
}

std::string Grid::Text(std::int32_t row, std::int32_t col) const {
  if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return {};
  const auto& texts = cells_[static_cast<std::size_t>(row)];
  if (!texts.empty()) return texts[static_cast<std::size_t>(col)];
  if (source_ && row < sourceRows_ && col < sourceCols_) return source_(row, col);
  return {};
}

void Grid::SetText(std::int32_t row, std::int32_t col, std::string text) {
  if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return;
  Kept(row)[static_cast<std::size_t>(col)] = std::move(text);
  if (updating_ == 0 && onCellChanged) onCellChanged(row, col);
}

void Grid::ClearTexts() {
  source_ = nullptr;
  sourceRows_ = sourceCols_ = 0;
  // Swapping with a temporary also frees the storage, which clear() would keep.
  for (auto& row : cells_) std::vector<std::string>().swap(row);
  Reset();
}

bool Grid::SetRow(std::int32_t row) { return SetCurrent(row, col_); }
bool Grid::SetCol(std::int32_t col) { return SetCurrent(row_, col); }

bool Grid::SetCurrent(std::int32_t row, std::int32_t col) {
  if (row < 0 || row >= Rows() || col < 0 || col >= cols_) return false;
  const bool moved = row != row_ || col != col_;
  // Position and selection are set before the notification, so a handler sees the new cell.
  row_ = rowSel_ = row;
  col_ = colSel_ = col;
  if (moved && onEnterCell) onEnterCell();
  return true;
}

void Grid::SetRowSel(std::int32_t row) { rowSel_ = std::clamp(row, 0, Rows() - 1); }
void Grid::SetColSel(std::int32_t col) { colSel_ = std::clamp(col, 0, cols_ - 1); }

Grid::Range Grid::Selection() const {
  return Range{std::min(row_, rowSel_), std::min(col_, colSel_), std::max(row_, rowSel_),
               std::max(col_, colSel_)};
}

bool Grid::SetTopRow(std::int32_t row) {
  if (row < 0 || row >= Rows()) return false;
  topRow_ = row;
  return true;
}

void Grid::SetLeftCol(std::int32_t col) { leftCol_ = std::clamp(col, 0, cols_ - 1); }

std::string Grid::Clip() const {
  const Range range = Selection();
  std::string text;
  for (std::int32_t r = range.top; r <= range.bottom; ++r) {
    if (r > range.top) text += '\r';
    for (std::int32_t c = range.left; c <= range.right; ++c) {
      if (c > range.left) text += '\t';
      text += Text(r, c);
    }
  }
  return text;
}

// For a 2 by 2 selection, "a\tb\rc" fills three cells and the fourth keeps its text. An empty
// block still empties the top-left cell. Cells are written without onCellChanged; one Reset
// follows.
void Grid::SetClip(std::string_view text) {
  const Range range = Selection();
  std::int32_t r = range.top;
  std::size_t start = 0;
  while (r <= range.bottom) {
    const std::size_t lineEnd = text.find('\r', start);
    const std::string_view line = text.substr(
        start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    std::int32_t c = range.left;
    std::size_t cellStart = 0;
    while (c <= range.right) {
      const std::size_t tab = line.find('\t', cellStart);
      const std::string_view cell = line.substr(
          cellStart, tab == std::string_view::npos ? std::string_view::npos : tab - cellStart);
      Kept(r)[static_cast<std::size_t>(c)] = std::string(cell);
      ++c;
      if (tab == std::string_view::npos) break;
      cellStart = tab + 1;
    }
    ++r;
    if (lineEnd == std::string_view::npos) break;
    start = lineEnd + 1;
  }
  Reset();
}

bool Grid::InsertRow(std::int32_t row) {
  if (row < kFixedRows || row > Rows()) return false;
  // The source is asked by row number, so its texts must be held before rows shift.
  KeepAllTexts();
  cells_.insert(cells_.begin() + row, std::vector<std::string>(static_cast<std::size_t>(cols_)));
  Clamp();
  Reset();
  return true;
}

void Grid::AddRow() {
  // The new row lies at or beyond sourceRows_, so it reads empty without holding texts.
  cells_.emplace_back();
  Reset();
}

bool Grid::RemoveRow(std::int32_t row) {
  if (row < kFixedRows || row >= Rows()) return false;
  KeepAllTexts();
  cells_.erase(cells_.begin() + row);
  Clamp();
  Reset();
  return true;
}

}  // namespace duvra::tables
