// The grid model: block text in and out of the selection, the selection in any direction, row
// changes and the enter-cell notification.

#include "tables/grid.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::tables {
namespace {

// A grid of 7 rows and 6 columns whose cell (r, c) reads "rc".
Grid Numbered() {
  Grid grid;
  grid.SetRows(7);
  grid.SetCols(6);
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 6; ++c) grid.SetText(r, c, std::to_string(r) + std::to_string(c));
  }
  return grid;
}

TEST(Grid, PasteFillsOnlyTheSelection) {
  const std::string block = "a\tb\tc\rd\te\tf\rg\th\ti";
  struct Case {
    int row, col, rowSel, colSel;
    std::vector<std::pair<int, int>> changed;  // cells that take block text
  };
  const Case cases[] = {
      {2, 1, 2, 1, {{2, 1}}},  // one cell: the block's first cell only
      {2, 1, 6, 5, {{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}},
      {5, 4, 6, 5, {{5, 4}, {5, 5}, {6, 4}, {6, 5}}},  // the grid never grows
  };
  for (const Case& c : cases) {
    Grid grid = Numbered();
    grid.SetCurrent(c.row, c.col);
    grid.SetRowSel(c.rowSel);
    grid.SetColSel(c.colSel);
    grid.SetClip(block);
    EXPECT_EQ(grid.Rows(), 7);
    int changed = 0;
    for (int r = 0; r < 7; ++r) {
      for (int col = 0; col < 6; ++col) {
        const bool expected =
            std::find(c.changed.begin(), c.changed.end(), std::pair{r, col}) != c.changed.end();
        const std::string original = std::to_string(r) + std::to_string(col);
        if (expected) {
          ++changed;
          EXPECT_NE(grid.Text(r, col), original) << r << "," << col;
        } else {
          EXPECT_EQ(grid.Text(r, col), original) << r << "," << col;
        }
      }
    }
    EXPECT_EQ(changed, static_cast<int>(c.changed.size()));
  }
  Grid grid = Numbered();
  grid.SetCurrent(2, 1);
  grid.SetRowSel(6);
  grid.SetColSel(5);
  grid.SetClip(block);
  EXPECT_EQ(grid.Text(4, 3), "i");
  EXPECT_EQ(grid.Text(3, 2), "e");
}

TEST(Grid, ClipReadsTheSelectionDraggedEitherWay) {
  Grid grid = Numbered();
  grid.SetCurrent(4, 3);
  grid.SetRowSel(3);
  grid.SetColSel(2);
  EXPECT_EQ(grid.Clip(), "32\t33\r42\t43");
  grid.SetCurrent(5, 5);
  EXPECT_EQ(grid.Clip(), "55");
}

TEST(Grid, EnterCellOnEveryMoveAndRowChanges) {
  Grid grid = Numbered();
  int entered = 0;
  grid.onEnterCell = [&] { ++entered; };
  grid.SetCurrent(3, 2);
  grid.SetCurrent(3, 2);
  grid.SetRow(4);
  grid.SetCol(1);
  EXPECT_EQ(entered, 3);
  EXPECT_FALSE(grid.SetCurrent(7, 1));
  EXPECT_TRUE(grid.InsertRow(3));
  EXPECT_EQ(grid.Rows(), 8);
  EXPECT_EQ(grid.Text(3, 1), "");
  EXPECT_EQ(grid.Text(4, 1), "31");
  EXPECT_FALSE(grid.InsertRow(1));  // never among the heading rows
  EXPECT_TRUE(grid.RemoveRow(7));
  EXPECT_FALSE(grid.RemoveRow(0));
  EXPECT_EQ(grid.Rows(), 7);
  grid.SetRows(2);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Text(1, 1), "11");
}

}  // namespace
}  // namespace duvra::tables
