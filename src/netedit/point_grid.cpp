#include "netedit/point_grid.h"

#include <algorithm>
#include <cmath>

namespace duvra::netedit {

void PointGrid::Index(const Extent& extent) {
  slots_.clear();
  columns_.clear();
  mask_ = 0;
  if (!usable_ || entries_.empty()) return;
  // The cells are in the order of the coordinates: the extreme cells are those of the extremes.
  firstColumn_ = CellOf(extent.minX);
  firstRow_ = CellOf(extent.minY);
  const std::uint64_t columns = static_cast<std::uint64_t>(CellOf(extent.maxX) - firstColumn_) + 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(CellOf(extent.maxY) - firstRow_) + 1;
  const std::uint64_t fewEnough = kColumnsPerEntry * entries_.size() + kFewColumns;
  if (columns <= fewEnough && rows <= fewEnough) {
    SortByCounting(static_cast<std::size_t>(columns), static_cast<std::size_t>(rows));
  } else {
    SortByComparing();
    IndexCells();
  }
}

// The entries come in number order (Build takes the points so): a stable pass by row and then
// one by column leave them by column, row and number, the order a comparison sort by the three
// gives, in time linear in the count. The column pass's counts are the table of the columns.
void PointGrid::SortByCounting(std::size_t columns, std::size_t rows) {
  const std::size_t n = entries_.size();
  std::vector<std::uint32_t> rowStart(rows + 1, 0);
  for (Entry& e : entries_) {
    e.row = static_cast<std::uint32_t>(CellOf(e.y) - firstRow_);
    ++rowStart[e.row + 1];
  }
  for (std::size_t r = 1; r <= rows; ++r) rowStart[r] += rowStart[r - 1];
  // Each entry in row order with its column beside it: the column pass then reads this list
  // front to back, not the entries themselves all over theirs.
  std::vector<std::uint64_t> byRow(n);
  columns_.assign(columns + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const Entry& e = entries_[k];
    const auto column = static_cast<std::uint64_t>(CellOf(e.x) - firstColumn_);
    ++columns_[column + 1];
    byRow[rowStart[e.row]++] = column << 32 | k;
  }
  std::vector<std::uint32_t>().swap(rowStart);
  for (std::size_t c = 1; c <= columns; ++c) columns_[c] += columns_[c - 1];
  // from[j]: the entry that goes to place j. Each column's cursor moves from its start to its
  // end, which is the next column's start: shifted back, the cursors are the starts again.
  std::vector<std::uint32_t> from(n);
  for (const std::uint64_t entry : byRow)
    from[columns_[entry >> 32]++] = static_cast<std::uint32_t>(entry);
  std::vector<std::uint64_t>().swap(byRow);
  for (std::size_t c = columns; c-- > 1;) columns_[c] = columns_[c - 1];
  columns_[0] = 0;
  Reorder(from);
}

void PointGrid::SortByComparing() {
  struct Keyed {
    std::int64_t cx, cy;
    std::uint32_t at;  // in number order
  };
  std::vector<Keyed> keys(entries_.size());
  for (std::size_t k = 0; k < entries_.size(); ++k)
    keys[k] = {CellOf(entries_[k].x), CellOf(entries_[k].y), static_cast<std::uint32_t>(k)};
  std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (a.cx != b.cx) return a.cx < b.cx;
    if (a.cy != b.cy) return a.cy < b.cy;
    return a.at < b.at;
  });
  std::vector<std::uint32_t> from(keys.size());
  for (std::size_t j = 0; j < keys.size(); ++j) from[j] = keys[j].at;
  std::vector<Keyed>().swap(keys);
  Reorder(from);
}

// Into a second table, written front to back; its reads are apart from each other, which the
// memory serves together, where moving the entries along the permutation's cycles waits for each.
void PointGrid::Reorder(const std::vector<std::uint32_t>& from) {
  decltype(entries_) ordered;
  ordered.reserve(entries_.capacity());
  for (const std::uint32_t k : from) ordered.push_back(entries_[k]);
  entries_.swap(ordered);
}

void PointGrid::IndexCells() {
  std::size_t size = 16;
  while (size < 2 * entries_.size()) size *= 2;
  slots_.assign(size, 0);
  mask_ = size - 1;
  std::int64_t lastX = 0, lastY = 0;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const std::int64_t cx = CellOf(entries_[k].x), cy = CellOf(entries_[k].y);
    if (k > 0 && cx == lastX && cy == lastY) continue;
    lastX = cx;
    lastY = cy;
    std::uint64_t slot = Mix(cx, cy) & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

// A search without branches: its steps' outcomes are not guessed, and so never guessed wrong.
std::size_t PointGrid::FirstInColumn(std::int64_t cx, std::int64_t cy) const {
  if (cx < firstColumn_ || cx - firstColumn_ >= static_cast<std::int64_t>(columns_.size()) - 1)
    return entries_.size();
  const auto c = static_cast<std::size_t>(cx - firstColumn_);
  const std::int64_t row = cy - firstRow_;
  // The first entry from row on lies in [base, base + count].
  const Entry* base = entries_.data() + columns_[c];
  std::size_t count = columns_[c + 1] - columns_[c];
  while (count > 1) {
    const std::size_t half = count / 2;
    base = static_cast<std::int64_t>(base[half - 1].row) < row ? base + half : base;
    count -= half;
  }
  if (count == 1 && static_cast<std::int64_t>(base->row) < row) ++base;
  return static_cast<std::size_t>(base - entries_.data());
}

std::int64_t PointGrid::Find(std::int64_t cx, std::int64_t cy) const {
  for (std::uint64_t slot = Mix(cx, cy) & mask_;; slot = (slot + 1) & mask_) {
    const std::uint32_t first = slots_[slot];
    if (first == 0) return -1;
    const Entry& e = entries_[first - 1];
    if (CellOf(e.x) == cx && CellOf(e.y) == cy) return static_cast<std::int64_t>(first - 1);
  }
}

void PointGrid::Near(const cad::Point3& p, std::vector<std::int32_t>& numbers) const {
  numbers.clear();
  if ((slots_.empty() && columns_.empty()) || plan_cells::FarFromAll(p)) return;
  using plan_cells::kReach;
  const std::int64_t x0 = CellOf(p.x - kReach), x1 = CellOf(p.x + kReach);
  const std::int64_t y0 = CellOf(p.y - kReach), y1 = CellOf(p.y + kReach);
  if (!columns_.empty()) {
    NearByColumns(p, x0, x1, y0, y1, numbers);
  } else {
    NearByCells(p, x0, x1, y0, y1, numbers);
  }
  if (x0 != x1 || y0 != y1) std::sort(numbers.begin(), numbers.end());
}

// The window's cells of a column lie one after another in it: one search finds them all.
void PointGrid::NearByColumns(const cad::Point3& p, std::int64_t x0, std::int64_t x1,
                              std::int64_t y0, std::int64_t y1,
                              std::vector<std::int32_t>& numbers) const {
  const std::int64_t lastRow = y1 - firstRow_;
  for (std::int64_t cx = x0; cx <= x1; ++cx) {
    const std::size_t first = FirstInColumn(cx, y0);
    if (first == entries_.size()) continue;
    const std::size_t end = columns_[static_cast<std::size_t>(cx - firstColumn_) + 1];
    for (std::size_t k = first; k < end; ++k) {
      const Entry& e = entries_[k];
      if (static_cast<std::int64_t>(e.row) > lastRow) break;
      if (Coincide(p, {e.x, e.y, 0.0})) numbers.push_back(e.number);
    }
  }
}

void PointGrid::NearByCells(const cad::Point3& p, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                            std::int64_t y1, std::vector<std::int32_t>& numbers) const {
  for (std::int64_t cx = x0; cx <= x1; ++cx) {
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
      const std::int64_t first = Find(cx, cy);
      if (first < 0) continue;
      for (auto k = static_cast<std::size_t>(first); k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        if (CellOf(e.x) != cx || CellOf(e.y) != cy) break;
        if (Coincide(p, {e.x, e.y, 0.0})) numbers.push_back(e.number);
      }
    }
  }
}

}  // namespace duvra::netedit
