// The grid model: block text in and out of the selection, the selection in any direction, row
// changes and the enter-cell notification.

#include "tables/grid.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// A table of a hundred thousand rows formats only the cells read; a row written to keeps what
// it showed, also when the source would now give other texts; rows and columns added later are
// empty; an inserted row moves the texts of the rows below with them.
TEST(Grid, CellSourceFormatsOnlyTheCellsRead) {
  Grid grid;
  grid.SetRows(100'002);
  grid.SetCols(72);
  int reads = 0;
  int version = 1;
  grid.SetSource([&](std::int32_t r, std::int32_t c) {
    ++reads;
    return std::to_string(version) + ":" + std::to_string(r) + "," + std::to_string(c);
  });
  EXPECT_EQ(grid.Text(50'000, 7), "1:50000,7");
  EXPECT_EQ(reads, 1);
  grid.SetText(3, 2, "x");
  version = 2;
  EXPECT_EQ(grid.Text(3, 1), "1:3,1");
  EXPECT_EQ(grid.Text(3, 2), "x");
  EXPECT_EQ(grid.Text(4, 1), "2:4,1");
  EXPECT_EQ(reads, 72 + 1 + 1);
  grid.SetRows(100'003);
  grid.SetCols(73);
  EXPECT_EQ(grid.Text(100'002, 1), "");
  EXPECT_EQ(grid.Text(5, 72), "");
  grid.ClearTexts();
  EXPECT_EQ(grid.Text(5, 1), "");

  Grid small;
  small.SetRows(5);
  small.SetCols(3);
  small.SetSource([&](std::int32_t r, std::int32_t c) {
    return std::to_string(version) + ":" + std::to_string(r) + "," + std::to_string(c);
  });
  EXPECT_TRUE(small.InsertRow(3));
  version = 3;
  EXPECT_EQ(small.Text(3, 1), "");
  EXPECT_EQ(small.Text(4, 1), "2:3,1");
  EXPECT_TRUE(small.RemoveRow(2));
  EXPECT_EQ(small.Text(3, 2), "2:3,2");
  small.AddRow();
  EXPECT_EQ(small.Text(5, 1), "");
}

}  // namespace
}  // namespace duvra::tables
