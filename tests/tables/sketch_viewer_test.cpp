// The profile viewer's colours and mapping, and the pipe sketch that the grid draws into it from
// the current row of the as-built table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotate/annotate_bench.h"
#include "tables/grid_editor.h"
#include "tables/profile_viewer.h"

namespace duvra::tables {
namespace {

// Draws into a surface that records instead of painting, then checks the viewer's palette, its
// mapping and the sketch of an as-built row from the recorded items. The viewer turns a point (x,
// y) into (x - PanX, PanY - y), so y is flipped, and the sketch test undoes this to compare in
// drawing coordinates. Items stay in drawing order, and the checks find them by index; a changed
// order of drawing breaks them. The surface has to be set before anything is drawn.
struct Recorded {
  bool text = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string caption;
  double degrees = 0;
  int height = 0;
  std::uint32_t rgb = 0;
};

struct RecordingSurface : ViewerSurface {
  std::vector<Recorded> items;
  int clears = 0;
  void Clear() override {
    // Each redraw starts from an empty list, so the items describe the latest sketch only.
    items.clear();
    ++clears;
  }
  void Line(double x1, double y1, double x2, double y2, std::uint32_t rgb) override {
    items.push_back({false, x1, y1, x2, y2, {}, 0, 0, rgb});
  }
  void Text(double x, double y, const std::string& text, double degrees, int height,
            std::uint32_t rgb) override {
    // A text has one point, so x2 and y2 stay 0.
    items.push_back({true, x, y, 0, 0, text, degrees, height, rgb});
  }
};

// Red is the lowest byte: Rgb(0, 0, 255) is 16711680. Each part must lie between 0 and 255.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
}

TEST(ProfileViewer, Palette) {
  const std::pair<int, std::uint32_t> cases[] = {
      {0, 0},
      {300, 0},
      {-1, 0},
      {1, Rgb(255, 0, 0)},
      {5, Rgb(0, 0, 255)},
      {256, Rgb(255, 255, 255)},
      {18, Rgb(77, 0, 0)},
      {11, Rgb(255, 127, 127)},
      {20, Rgb(255, 63, 0)},
      {23, Rgb(204, 127, 102)},
      {26, Rgb(127, 31, 0)},
      {250, Rgb(51, 51, 51)},
  };
  for (const auto& [index, rgb] : cases) EXPECT_EQ(ProfileViewer::GetRGB(index), rgb) << index;
}

TEST(ProfileViewer, MappingPanZoomAndTexts) {
  ProfileViewer viewer;
  RecordingSurface surface;
  viewer.SetSurface(&surface);
  std::string lty = "dash ";
  // The line type is trimmed and put in capitals in the caller's own string, hence the named
  // variable.
  viewer.LINEplot(0, -110, 10, -110, 1, 1, lty);
  EXPECT_EQ(lty, "DASH");
  ASSERT_EQ(surface.items.size(), 1u);
  // PanY starts at -100: -100 - (-110) = 10.
  EXPECT_DOUBLE_EQ(surface.items[0].y1, 10);
  EXPECT_DOUBLE_EQ(surface.items[0].x2, 10);
  viewer.set0();
  viewer.LINEplot(20, 500, 20, 500, 1, 1, lty);
  EXPECT_DOUBLE_EQ(surface.items[1].x1, 20);
  // After set0 PanY is 540, and 540 - 500 = 40. The earlier line is still in the list, so this one
  // is item 1.
  EXPECT_DOUBLE_EQ(surface.items[1].y1, 40);
  // A drag from (10, 20) to (15, 30).
  const double panX = viewer.PanX();
  const double panY = viewer.PanY();
  viewer.MouseDown(10, 20);
  viewer.MouseUp(15, 30);
  // The drawing follows the mouse: 5 less in PanX moves it 5 to the right, and 10 more in PanY
  // moves it 10 down.
  EXPECT_DOUBLE_EQ(viewer.PanX(), panX - 5);
  EXPECT_DOUBLE_EQ(viewer.PanY(), panY + 10);
  // The zoom event comes before the new scale.
  double seenHeight = 0;
  viewer.onZoom = [&] { seenHeight = viewer.ScaleHeight(); };
  viewer.SetZoom(20);
  EXPECT_DOUBLE_EQ(seenHeight, 60);
  EXPECT_DOUBLE_EQ(viewer.ScaleWidth(), 140);
  // The height fits 60 + 5 * zoom and the width 40 + 5 * zoom, so 20 gives 140 by 160.
  EXPECT_DOUBLE_EQ(viewer.ScaleHeight(), 160);
  viewer.onZoom = nullptr;
  viewer.SetZoom(10);  // 90 by 110
  std::string sty;
  std::string txt = "INV.EL 12.5";
  viewer.txtplot(0, 0, 3, 0.5, 90, sty, txt, 1, 10);
  EXPECT_EQ(txt, "I.E 12.5");
  // The reference holds only until the next draw or clear, which may move or drop the items.
  const Recorded& text = surface.items.back();
  EXPECT_EQ(text.caption, "I.E 12.5");
  EXPECT_EQ(text.height, 13);
  // Turned by 90 degrees its start lies 4/3 of the height to the left of the point.
  EXPECT_NEAR(text.x1, (0 - viewer.PanX()) - 0.5 * 0.4 * std::sin(90 * 3.14 / 180) / 0.3, 1e-9);
  std::string shortText = "GR.EL";
  const auto before = surface.items.size();
  viewer.txtplot(0, 0, 3, 0.5, 0, sty, shortText, 1, 10);
  viewer.txtplot(0, 0, 3, 0.5, 0, sty, txt, 2, 10);
  EXPECT_EQ(surface.items.size(), before);
}

// The worked example of an as-built row, read back in viewer coordinates.
TEST(PipeSketch, WorkedExample) {
  annotate::testing::SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadAsbuilt();
  RecordingSurface surface;
  editor.Viewer().SetSurface(&surface);
  Grid& grid = editor.Table();
  grid.SetCurrent(2, 3);
  editor.Click();
  const char* cells[] = {"",   "MH7",   "MH8",   "104.75", "104.25",
                         "40", "102.5", "102.0", "300",    "0.0125"};
  // Starts at column 1, leaving the running number alone; the first entry of cells is only a
  // filler.
  for (int c = 1; c <= 9; ++c) grid.SetText(2, c, cells[c]);
  editor.Click();
  // Read after the last click, so that the pan values belong to the sketch being checked.
  const double panX = editor.Viewer().PanX();
  const double panY = editor.Viewer().PanY();
  auto vx = [&](double x) { return x + panX; };
  auto vy = [&](double y) { return panY - y; };
  std::vector<Recorded> lines;
  std::vector<Recorded> texts;
  for (const Recorded& item : surface.items) (item.text ? texts : lines).push_back(item);
  ASSERT_EQ(lines.size(), 9u);  // four level lines, two manholes, invert, ground, crown
  // Ten units stand for one unit of level, with 102 at 500: level 108 lies at 500 + 10 * 6 = 560,
  // and the start invert 102.5 at 505.
  const double levels[] = {560, 540, 520, 500};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(vy(lines[k].y1), levels[k], 1e-4);
    EXPECT_NEAR(vx(lines[k].x1), 10, 1e-9);
    EXPECT_NEAR(vx(lines[k].x2), 163.137, 1e-3);
    EXPECT_EQ(lines[k].rgb, Rgb(0, 0, 255));
    EXPECT_EQ(texts[k].caption, std::to_string(108 - 2 * k));
  }
  // The second manhole stands halfway along the level lines: (10 + 163.137) / 2 = 86.5685.
  EXPECT_NEAR(vx(lines[5].x1), 86.5685, 1e-4);
  EXPECT_NEAR(vy(lines[5].y2), 465, 1e-4);
  EXPECT_NEAR(vy(lines[6].y1), 505, 1e-4);  // invert
  EXPECT_NEAR(vy(lines[6].y2), 500, 1e-4);
  EXPECT_NEAR(editor.sketchValue1, 527.5, 1e-9);
  EXPECT_NEAR(editor.sketchValue2, 522.5, 1e-9);
  // The crown is the invert plus the diameter of 300 mm: 102.5 + 0.3 = 102.8, which lies at 508.
  EXPECT_NEAR(editor.sketchValue3, 508, 1e-9);
  EXPECT_NEAR(editor.sketchValue4, 503, 1e-9);
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(texts[4].caption, "MH7");
  EXPECT_EQ(texts[6].caption, "2");  // the grid row
  EXPECT_EQ(texts[7].caption, "D=300");
  EXPECT_EQ(texts[8].caption, "L=40");
  EXPECT_EQ(texts[9].caption, "S=0.0125");
  EXPECT_EQ(texts[10].caption, " 102.5");
  // The cell says 102.0, so the level is formatted anew and not copied.
  EXPECT_EQ(texts[11].caption, " 102");
  EXPECT_EQ(texts[12].caption, " 104.75");
  EXPECT_EQ(texts[13].caption, " 104.25");
  // An empty diameter draws nothing; the edit box still covers the cell.
  grid.SetText(2, 8, "");
  editor.Click();
  EXPECT_TRUE(surface.items.empty());
  EXPECT_TRUE(editor.Box().visible);
  // A negative start invert truncates toward zero.
  grid.SetText(2, 8, "300");
  grid.SetText(2, 6, "-2.3");
  grid.SetText(2, 7, "-2.3");
  editor.Click();
  ASSERT_FALSE(surface.items.empty());
  // Rounding down would make F -3 and the caption 3. Item 1 is the caption that follows the first
  // level line.
  EXPECT_EQ(surface.items[1].caption, "4");  // F + 6 with F = -2
}

}  // namespace
}  // namespace duvra::tables
