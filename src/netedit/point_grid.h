#pragma once
// Points of a run's lines (end points, say) in plan cells of half a unit, stored contiguously,
// for finding the points that coincide with a given point: a handful of table probes instead of
// a spatial-index query over the whole drawing per look-up.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "cad/geometry.h"
#include "netedit/netedit_common.h"
#include "netedit/plan_cells.h"
#include "support/large_tables.h"

namespace duvra::netedit {

class PointGrid {
 public:
  // points[k] for k = 1..points.size() - 1 (entry 0 unused); `take` says which points to hold.
  // Points with a coordinate that is not finite are left out: they coincide with nothing.
  template <class Take>
  void Build(std::span<const cad::Point3> points, Take take) {
    Build(
        points.size(),
        [&](std::int32_t k) -> const cad::Point3& { return points[static_cast<std::size_t>(k)]; },
        take);
  }
  // The same for the points pointOf(k), k = 1..count - 1, read once each.
  template <class PointOf, class Take>
  void Build(std::size_t count, PointOf pointOf, Take take) {
    entries_.clear();
    entries_.reserve(count);
    usable_ = true;
    Extent extent;
    for (std::size_t k = 1; k < count; ++k) {
      const auto number = static_cast<std::int32_t>(k);
      if (!take(number)) continue;
      const cad::Point3& p = pointOf(number);
      if (!Finite(p)) continue;
      if (!Small(p)) {
        usable_ = false;
        continue;
      }
      entries_.push_back({p.x, p.y, number, 0});
      extent.Add(p);
    }
    Index(extent);
  }

  // False when a held point lies too far out for the cells: the caller must search otherwise.
  bool Usable() const { return usable_; }

  // Numbers of the held points that coincide with p (Coincide), in increasing order.
  void Near(const cad::Point3& p, std::vector<std::int32_t>& numbers) const;

  // Calls visit(number, point) for every held point in the order of their cells (by x, then y),
  // the point in plan (z zero): searches of this grid, or of another grid of points near these,
  // made in this order at these points read the entries of both front to back.
  template <class Visit>
  void ForEachInCellOrder(Visit visit) const {
    for (const Entry& entry : entries_) visit(entry.number, cad::Point3{entry.x, entry.y, 0.0});
  }

 private:
  // 24 bytes: a grid of 100,000 points is read from memory far beyond the caches, entry by entry.
  // The cells are the points' (CellOf), worked out again where they are wanted.
  struct Entry {
    double x, y;
    std::int32_t number;
    std::uint32_t row;  // with the table of the columns: the cell's row from firstRow_ on
  };

  static bool Finite(const cad::Point3& p) { return plan_cells::Finite(p); }
  // Points at or beyond plan_cells::kLargestCoordinate are not placed in cells (see Usable).
  static bool Small(const cad::Point3& p) { return plan_cells::Small(p); }
  static std::int64_t CellOf(double v) { return plan_cells::CellOf<2>(v); }
  static std::uint64_t Mix(std::int64_t cx, std::int64_t cy) { return plan_cells::Mix(cx, cy); }
  // The least and greatest coordinates of the points held.
  struct Extent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;
    void Add(const cad::Point3& p) {
      if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
      }
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  };
  void Index(const Extent& extent);
  // Points spread over a plan no wider and no taller than a few cells per point find their cells
  // through a table of the columns: searches made in the order of the cells read it, and the
  // entries, front to back. Points spread wider find them through a hash table of the cells.
  static constexpr std::uint64_t kColumnsPerEntry = 4;
  static constexpr std::uint64_t kFewColumns = 1024;
  void SortByCounting(std::size_t columns, std::size_t rows);
  void SortByComparing();
  // Moves the entry at from[j] to place j, for every j.
  void Reorder(const std::vector<std::uint32_t>& from);
  void IndexCells();
  // With the hash table of the cells: index into entries_ of the first entry of the cell, or -1.
  std::int64_t Find(std::int64_t cx, std::int64_t cy) const;
  // With the table of the columns: index of the first entry of column cx from row cy on (the
  // entry after the column's last when there is none), entries_.size() for a column outside.
  std::size_t FirstInColumn(std::int64_t cx, std::int64_t cy) const;
  void NearByColumns(const cad::Point3& p, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                     std::int64_t y1, std::vector<std::int32_t>& numbers) const;
  void NearByCells(const cad::Point3& p, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                   std::int64_t y1, std::vector<std::int32_t>& numbers) const;

  support::LargeVector<Entry> entries_;  // sorted by cell, then number
  // The first entry of each column of cells from firstColumn_ on, and one past the last.
  support::LargeVector<std::uint32_t> columns_;
  std::int64_t firstColumn_ = 0, firstRow_ = 0;
  support::LargeVector<std::uint32_t>
      slots_;  // open addressing: first entry of a cell + 1, 0 empty
  std::uint64_t mask_ = 0;
  bool usable_ = true;
};

}  // namespace duvra::netedit
