// The renderer paints a small drawing into an image: entities appear where the view puts them,
// in their colours, and only what should show.
#include "cad/application.h"
#include "cad/block.h"
#include "cad/tables.h"
#include "cadview/aci_colors.h"
#include "cadview/renderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>

namespace duvra::cadview {
namespace {

// 200 x 200 pixels showing drawing (0,0)-(100,100): 2 pixels per unit, y up.
constexpr int kImageSize = 200;

QPoint pixelOf(double x, double y) { return QPoint(int(2 * x), int(kImageSize - 2 * y)); }

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    document().SetModelView({{50, 50, 0}, 100, 100, 0});
    document().SetPaperView({{50, 50, 0}, 100, 100, 0});
  }
  cad::Document& document() { return application.ActiveDocument(); }
  cad::Block& model() { return document().ModelSpace(); }

  QImage render(const cad::Block& space) {
    QImage image(kImageSize, kImageSize, QImage::Format_ARGB32);
    QPainter painter(&image);
    const cad::ViewState view =
        space.IsPaperSpace() ? document().PaperView() : document().ModelView();
    stats = renderer.paint(painter, document(), space,
                           ViewMapping::fit(view, QRectF(0, 0, kImageSize, kImageSize)));
    return image;
  }

  // Whether a pixel of the colour lies within `radius` pixels of p.
  static bool colorNear(const QImage& image, QPoint p, const QColor& color, int radius = 1) {
    for (int dx = -radius; dx <= radius; ++dx)
      for (int dy = -radius; dy <= radius; ++dy) {
        const QPoint q = p + QPoint(dx, dy);
        if (image.rect().contains(q) && image.pixelColor(q) == color) return true;
      }
    return false;
  }
  static int pixelsNotBackground(const QImage& image, const QRect& wanted) {
    const QRect area = wanted.normalized() & image.rect();
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x)
      for (int y = area.top(); y <= area.bottom(); ++y)
        count += image.pixelColor(x, y) != BackgroundColor();
    return count;
  }

  cad::Application application;
  Renderer renderer;
  RenderStats stats;
};

TEST_F(RenderTest, LinesShowInTheirColourWhereTheViewPutsThem) {
  model().AddLine({0, 50, 0}, {100, 50, 0}).SetColor(1);  // red, across the middle
  cad::Layer& sewer = document().Layers().Add("sewer");
  sewer.SetColor(3);
  cad::Line& byLayer = model().AddLine({25, 0, 0}, {25, 100, 0});
  byLayer.SetLayer("sewer");

  const QImage image = render(model());
  for (double x : {10.0, 50.0, 90.0})
    EXPECT_TRUE(colorNear(image, pixelOf(x, 50), AciColor(1))) << x;
  for (double y : {10.0, 90.0}) EXPECT_TRUE(colorNear(image, pixelOf(25, y), AciColor(3))) << y;
  EXPECT_EQ(image.pixelColor(pixelOf(75, 75)), BackgroundColor());
  EXPECT_EQ(image.pixelColor(pixelOf(75, 25)), BackgroundColor());
}

TEST_F(RenderTest, OnlyWhatIsInViewIsQueried) {
  model().AddLine({10, 10, 0}, {20, 20, 0});
  for (int i = 0; i < 50; ++i) model().AddLine({1000.0 + i, 1000, 0}, {1000.0 + i, 1010, 0});
  render(model());
  EXPECT_EQ(stats.entitiesQueried, 1u);
}

// A view that holds the whole space draws what the query of a view that does not would: the
// entities in database order (the last of overlapping circles on top), erased ones left out.
TEST_F(RenderTest, AViewOfTheWholeSpaceDrawsAsAQueryOfIt) {
  for (int k = 0; k < 40; ++k) {
    model().AddCircle({50.0 + k % 5, 50.0 + k % 3, 0}, 10.0 + k % 7).SetColor(1 + k % 6);
    model()
        .AddSolid({k * 2.0, 10, 0}, {k * 2.0 + 9, 10, 0}, {k * 2.0, 20, 0}, {k * 2.0 + 9, 20, 0})
        .SetColor(1 + k % 4);
  }
  model().AddCircle({50, 50, 0}, 12).Erase();
  const QImage whole = render(model());
  EXPECT_EQ(stats.entitiesQueried, 80u);
  model().AddLine({1000, 1000, 0}, {1001, 1001, 0});  // out of view: the view is queried
  EXPECT_EQ(render(model()), whole);
  EXPECT_EQ(stats.entitiesQueried, 80u);
}

TEST_F(RenderTest, OffAndFrozenLayersAreNotDrawn) {
  cad::Layer& off = document().Layers().Add("off");
  off.SetLayerOn(false);
  cad::Layer& frozen = document().Layers().Add("frozen");
  frozen.SetFreeze(true);
  model().AddLine({0, 30, 0}, {100, 30, 0}).SetLayer("off");
  model().AddLine({0, 70, 0}, {100, 70, 0}).SetLayer("frozen");
  const QImage image = render(model());
  EXPECT_EQ(pixelsNotBackground(image, image.rect()), 0);
}

TEST_F(RenderTest, CirclesSolidsAndWidePolylines) {
  model().AddCircle({25, 75, 0}, 10).SetColor(2);
  // A solid's corners are drawn p1, p2, p4, p3: this one is a square.
  model().AddSolid({60, 60, 0}, {80, 60, 0}, {60, 80, 0}, {80, 80, 0}).SetColor(5);
  cad::Polyline& wide = model().AddPolyline({10, 20, 0, 90, 20, 0});
  wide.SetWidth(0, 4, 4);
  wide.SetColor(4);

  const QImage image = render(model());
  EXPECT_TRUE(colorNear(image, pixelOf(35, 75), AciColor(2)));
  EXPECT_TRUE(colorNear(image, pixelOf(25, 85), AciColor(2)));
  EXPECT_EQ(image.pixelColor(pixelOf(25, 75)), BackgroundColor());  // a circle is not filled
  EXPECT_EQ(image.pixelColor(pixelOf(70, 70)), AciColor(5));
  EXPECT_EQ(image.pixelColor(pixelOf(50, 21.5)), AciColor(4));  // inside the 4-unit band
  EXPECT_EQ(image.pixelColor(pixelOf(50, 18.5)), AciColor(4));
  EXPECT_EQ(image.pixelColor(pixelOf(50, 24)), BackgroundColor());
}

TEST_F(RenderTest, TextsDrawInTheirBox) {
  cad::Text& text = model().AddText("%%c200", {10, 10, 0}, 10);
  text.SetColor(7);
  const QImage image = render(model());
  // "Ø200": four characters, 0.8 x 10 units each, from the insertion point.
  EXPECT_GT(pixelsNotBackground(image, QRect(pixelOf(10, 20), pixelOf(42, 10))), 30);
  EXPECT_EQ(pixelsNotBackground(image, QRect(pixelOf(50, 40), pixelOf(100, 0))), 0);
  EXPECT_EQ(DisplayText("%%c200 %%d %%p %%%"), QString::fromUtf8("Ø200 ° ± %"));
  EXPECT_EQ(DisplayText("100%%"), QString("100%%"));
}

TEST_F(RenderTest, MiddleAlignedTextsCentreOnTheirAlignmentPoint) {
  cad::Text& text = model().AddText("AB", {0, 0, 0}, 10);  // the insertion point is not used
  text.SetAlignment(cad::TextAlignment::kMiddle);
  text.SetTextAlignmentPoint({50, 50, 0});
  const QImage image = render(model());
  // Two characters of 8 units: the box is x 42..58, y 45..55.
  EXPECT_GT(pixelsNotBackground(image, QRect(pixelOf(42, 55), pixelOf(50, 45))), 10);
  EXPECT_GT(pixelsNotBackground(image, QRect(pixelOf(50, 55), pixelOf(58, 45))), 10);
  EXPECT_EQ(pixelsNotBackground(image, QRect(pixelOf(0, 30), pixelOf(30, 0))), 0);
}

TEST_F(RenderTest, BulgesDrawArcsCounterClockwise) {
  // From (20,50) to (80,50) with bulge 1: a half circle about (50,50), counter-clockwise, so
  // through (50,20).
  cad::LwPolyline& arc = model().AddLightWeightPolyline({20, 50, 80, 50});
  arc.SetBulge(0, 1.0);
  arc.SetColor(1);
  const QImage image = render(model());
  EXPECT_TRUE(colorNear(image, pixelOf(50, 20), AciColor(1)));
  EXPECT_EQ(pixelsNotBackground(image, QRect(pixelOf(20, 100), pixelOf(80, 52))), 0);
}

TEST_F(RenderTest, InsertsTransformTheirBlockAndShowAttributes) {
  cad::Block& block = document().Blocks().Add({0, 0, 0}, "arrow");
  block.AddLine({0, 0, 0}, {10, 0, 0}).SetColor(cad::kColorByBlock);
  block.AddAttribute(5, 0, "Name", {0, -8, 0}, "Name", "MH12");
  // Rotated a quarter turn and doubled: the line runs from (50,50) up to (50,70).
  cad::Insert& insert = model().InsertBlock({50, 50, 0}, "arrow", 2, 2, 1, std::numbers::pi / 2);
  insert.SetColor(6);

  const QImage image = render(model());
  EXPECT_TRUE(colorNear(image, pixelOf(50, 60), AciColor(6)));
  EXPECT_EQ(image.pixelColor(pixelOf(60, 50)), BackgroundColor());
  ASSERT_EQ(insert.GetAttributes().size(), 1u);
  const cad::Box2 box = insert.GetAttributes()[0]->PlanExtents();
  EXPECT_GT(
      pixelsNotBackground(image, QRect(pixelOf(box.minX, box.maxY), pixelOf(box.maxX, box.minY))),
      10);
}

TEST_F(RenderTest, ViewportsShowModelSpaceThroughTheirViewAndTwist) {
  model().AddLine({40, 50, 0}, {60, 50, 0}).SetColor(1);  // horizontal, around (50,50)
  model().AddLine({0, 95, 0}, {100, 95, 0}).SetColor(2);  // outside the viewport's view
  cad::Viewport& viewport = document().PaperSpace().AddPViewport({50, 50, 0}, 60, 60);
  viewport.SetViewCenter({50, 50, 0});
  viewport.SetViewHeight(30);  // twice as large on paper
  viewport.SetColor(3);

  QImage image = render(document().PaperSpace());
  EXPECT_TRUE(colorNear(image, pixelOf(35, 50), AciColor(1)));  // 40 -> 30 on paper
  EXPECT_TRUE(colorNear(image, pixelOf(20, 40), AciColor(3)));  // the frame's left edge
  EXPECT_EQ(pixelsNotBackground(image, QRect(pixelOf(0, 100), pixelOf(100, 82))), 0);

  viewport.SetTwistAngle(std::numbers::pi / 2);
  image = render(document().PaperSpace());
  EXPECT_TRUE(colorNear(image, pixelOf(50, 35), AciColor(1)));
  EXPECT_EQ(image.pixelColor(pixelOf(35, 50)), BackgroundColor());
}

// A sheet: a block of many lines in a 10 x 10 frame with labels, large enough that an insert of it
// under a pixel is drawn as that pixel; a symbol block of a few lines, drawn in full at any size.
class TinyDetailTest : public RenderTest {
 protected:
  TinyDetailTest() {
    cad::Block& sheet = document().Blocks().Add({0, 0, 0}, "sheet");
    for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}}) {
      const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
      sheet.AddLine({corners[a][0], corners[a][1], 0}, {corners[b][0], corners[b][1], 0})
          .SetColor(cad::kColorByBlock);
    }
    for (int k = 0; k < 300; ++k)
      sheet.AddLine({1.0 + k % 8, 1 + k / 40.0, 0}, {2.0 + k % 8, 1.5 + k / 40.0, 0})
          .SetColor(1 + k % 6);
    sheet.AddText("SHEET", {1, 9, 0}, 0.5);
    cad::Block& labels = document().Blocks().Add({0, 0, 0}, "labels");
    for (int k = 0; k < 300; ++k) labels.AddText("MH" + std::to_string(k), {0, k / 30.0, 0}, 0.3);
    cad::Block& symbol = document().Blocks().Add({0, 0, 0}, "symbol");
    symbol.AddLine({0, 0, 0}, {1, 1, 0});
    symbol.AddLine({0, 1, 0}, {1, 0, 0});
    document().Layers().Add("hidden").SetLayerOn(false);
  }

  // The space painted in full and with tiny inserts and viewports drawn as pixels.
  std::pair<QImage, QImage> renderBoth(const cad::Block& space) {
    const QImage pixel = render(space);
    const RenderStats pixelStats = stats;
    Renderer full(Renderer::TinyDetail::kFull);
    std::swap(renderer, full);
    const QImage whole = render(space);
    std::swap(renderer, full);
    fullStats_ = stats;
    stats = pixelStats;
    return {whole, pixel};
  }
  static QImage coverage(const QImage& image) {
    QImage mask(image.size(), QImage::Format_Mono);
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        mask.setPixel(x, y, image.pixelColor(x, y) != BackgroundColor() ? 1 : 0);
    return mask;
  }

  RenderStats fullStats_;
};

// Sheets, labels, symbols and viewports at least a pixel across one way (one flattened to a
// sliver, one turned) draw exactly as in full.
TEST_F(TinyDetailTest, InsertsAndViewportsOverAPixelDrawAsInFull) {
  cad::Block& paper = document().PaperSpace();
  paper.InsertBlock({5, 5, 0}, "sheet", 2, 2, 1, 0).SetColor(3);
  paper.InsertBlock({60, 10, 0}, "sheet", 3, 0.03, 1, 0);  // 60 pixels wide, 0.18 high
  paper.InsertBlock({70, 40, 0}, "sheet", 0.06, 0.06, 1, std::numbers::pi / 5);
  paper.InsertBlock({30, 70, 0}, "labels", 1, 1, 1, 0);
  for (int k = 0; k < 20; ++k) paper.InsertBlock({40 + k * 0.3, 90, 0}, "symbol", 0.1, 0.1, 1, 0);
  model().AddLine({0, 0, 0}, {100, 100, 0}).SetColor(2);
  cad::Viewport& thin = paper.AddPViewport({50, 60, 0}, 40, 0.2);  // a pixel's fifth high
  thin.SetViewCenter({50, 50, 0});
  thin.SetViewHeight(0.2);
  cad::Viewport& view = paper.AddPViewport({80, 80, 0}, 10, 10);
  view.SetViewCenter({50, 50, 0});
  view.SetViewHeight(30);

  const auto [whole, pixel] = renderBoth(paper);
  EXPECT_EQ(pixel, whole);
  EXPECT_EQ(stats.entitiesDrawn, fullStats_.entitiesDrawn);
}

// Sheets under a pixel, each well inside its pixel, drawn as a pixel cover the pixels they cover
// in full, to the rasterizer's rounding; a sheet of labels alone (too small to read) and a sheet
// on a layer turned off cover none either way.
TEST_F(TinyDetailTest, InsertsUnderAPixelCoverTheSamePixels) {
  cad::Block& paper = document().PaperSpace();
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      // 0.2 units (0.4 pixels) across, from 0.3 to 0.7 of a pixel each way.
      cad::Insert& insert = paper.InsertBlock(
          {i * 5 + 0.15, j * 5 + 0.15, 0}, (i + j) % 5 == 0 ? "labels" : "sheet", 0.02, 0.02, 1, 0);
      if ((i * j) % 7 == 3) insert.SetLayer("hidden");
      if (i == j) insert.SetColor(4);
    }

  const auto [whole, pixel] = renderBoth(paper);
  // The pixel of each sheet is one its lines cover; they may reach the next pixel too, as the
  // rasterizer rounds a line under a pixel by its direction.
  const QImage pixelCovers = coverage(pixel), wholeCovers = coverage(whole);
  const auto covered = [](const QImage& mask, int x, int y) {
    return mask.rect().contains(x, y) && mask.pixelIndex(x, y) == 1;
  };
  int pixelOnly = 0, wholeFar = 0;
  for (int x = 0; x < kImageSize; ++x)
    for (int y = 0; y < kImageSize; ++y) {
      pixelOnly += covered(pixelCovers, x, y) && !covered(wholeCovers, x, y);
      bool near = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) near = near || covered(pixelCovers, x + dx, y + dy);
      wholeFar += covered(wholeCovers, x, y) && !near;
    }
  EXPECT_EQ(pixelOnly, 0);
  EXPECT_EQ(wholeFar, 0);
  EXPECT_GT(pixelsNotBackground(whole, whole.rect()), 200);
  EXPECT_LT(stats.entitiesDrawn * 10, fullStats_.entitiesDrawn);  // the sheets were not walked
}

// Pixel-mode and full pictures of the same space: pixels the first covers that the second does
// not, and pixels the second covers with none of the first within a pixel.
std::pair<int, int> CoverageDifference(const QImage& pixel, const QImage& whole) {
  const auto covered = [&](const QImage& image, int x, int y) {
    return image.rect().contains(x, y) && image.pixelColor(x, y) != BackgroundColor();
  };
  int pixelOnly = 0, wholeFar = 0;
  for (int x = 0; x < kImageSize; ++x)
    for (int y = 0; y < kImageSize; ++y) {
      bool wholeNear = false, pixelNear = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          wholeNear = wholeNear || covered(whole, x + dx, y + dy);
          pixelNear = pixelNear || covered(pixel, x + dx, y + dy);
        }
      pixelOnly += covered(pixel, x, y) && !wholeNear;
      wholeFar += covered(whole, x, y) && !pixelNear;
    }
  return {pixelOnly, wholeFar};
}

// A key plan: a block of far more lines than the pixels it covers, inserted on many sheets. It is
// drawn from one picture made for its scale, which covers what its lines cover to within a pixel
// (the inserts stand at other fractions of a pixel than the one the picture was made at).
TEST_F(TinyDetailTest, ADenseBlockShowsAsOnePictureForEveryInsert) {
  cad::Block& plan = document().Blocks().Add({0, 0, 0}, "plan");
  for (int k = 0; k < 3000; ++k) {
    const double x = (k * 37 % 1000) / 100.0, y = (k * 91 % 1000) / 100.0;
    plan.AddLine({x, y, 0}, {x + 0.3, y + 0.1 * (k % 3), 0}).SetColor(1 + k % 5);
  }
  cad::Block& paper = document().PaperSpace();
  for (int i = 0; i < 12; ++i)
    paper.InsertBlock({3 + (i % 4) * 24.3, 5 + (i / 4) * 31.7, 0}, "plan", 1.5, 1.5, 1, 0);

  const auto [whole, pixel] = renderBoth(paper);
  const auto [pixelOnly, wholeFar] = CoverageDifference(pixel, whole);
  EXPECT_EQ(pixelOnly, 0);
  EXPECT_EQ(wholeFar, 0);
  EXPECT_GT(pixelsNotBackground(pixel, pixel.rect()), 12 * 300);
  // The block's lines were drawn once, for the picture, not for each insert.
  EXPECT_LT(stats.entitiesDrawn, 2 * 3000u);
  EXPECT_GE(fullStats_.entitiesDrawn, 12 * 3000u);
  // A turned insert is drawn in full, as before.
  paper.InsertBlock({50, 50, 0}, "plan", 1.5, 1.5, 1, 0.3);
  render(paper);
  EXPECT_GE(stats.entitiesDrawn, 2 * 3000u);
}

// Sheets drawn straight into paper space, a great many small entities each: where a group of them
// lies under a pixel one of them stands for it, and the picture covers what they all do to within
// a pixel; texts too small to read and entities on a layer turned off stand for none.
TEST_F(TinyDetailTest, GroupsOfEntitiesUnderAPixelShowAsOne) {
  cad::Block& paper = document().PaperSpace();
  for (int sheet = 0; sheet < 30; ++sheet) {
    const double x0 = 2 + (sheet % 6) * 16.0, y0 = 4 + (sheet / 6) * 19.0;
    // 50 spots of eight lines, each spot a tenth of a pixel, the spots three pixels apart.
    for (int k = 0; k < 400; ++k) {
      const int spot = k / 8;
      const double x = x0 + (spot % 10) * 1.5 + (k % 8) * 0.005;
      const double y = y0 + (spot / 10) * 1.5 + (k % 8) * 0.005;
      paper.AddLine({x, y, 0}, {x + 0.01, y + 0.01, 0}).SetColor(1 + sheet % 6);
    }
    for (int k = 0; k < 100; ++k) paper.AddText("T", {x0 + k * 0.1, y0 - 1, 0}, 0.05);
    for (int k = 0; k < 50; ++k)
      paper.AddLine({x0, y0 + 15, 0}, {x0 + 0.1, y0 + 15.1, 0}).SetLayer("hidden");
  }

  const auto [whole, pixel] = renderBoth(paper);
  const auto [pixelOnly, wholeFar] = CoverageDifference(pixel, whole);
  EXPECT_EQ(pixelOnly, 0);
  EXPECT_EQ(wholeFar, 0);
  EXPECT_LT(stats.entitiesQueried * 2, fullStats_.entitiesQueried);
}

TEST_F(RenderTest, ArcsEllipsesSplinesHatchBoundariesAndMTextShow) {
  // An arc about (50,50) of radius 30 from 0 to 90 degrees.
  auto& arc = static_cast<cad::Arc&>(model().AddEmpty(cad::EntityType::Arc));
  arc.SetCenter({50, 50, 0});
  arc.SetRadius(30);
  arc.SetAngles(0, std::numbers::pi / 2);
  arc.SetColor(1);
  // An ellipse about (50,50): major axis 40 along x, ratio 0.25.
  model()
      .AddOpaque("ELLIPSE", {{100, "AcDbEntity"},
                             {8, "0"},
                             {100, "AcDbEllipse"},
                             {10, "50"},
                             {20, "50"},
                             {30, "0"},
                             {11, "40"},
                             {21, "0"},
                             {31, "0"},
                             {40, "0.25"},
                             {41, "0"},
                             {42, "6.283185307179586"}})
      .SetColor(2);
  // A quadratic spline from (10,10) to (30,10) pulled towards (20,30): through (20,20).
  model()
      .AddOpaque(
          "SPLINE",
          {{100, "AcDbEntity"}, {8, "0"},  {100, "AcDbSpline"}, {70, "8"},  {71, "2"}, {72, "6"},
           {73, "3"},           {74, "0"}, {40, "0"},           {40, "0"},  {40, "0"}, {40, "1"},
           {40, "1"},           {40, "1"}, {10, "10"},          {20, "10"}, {30, "0"}, {10, "20"},
           {20, "30"},          {30, "0"}, {10, "30"},          {20, "10"}, {30, "0"}})
      .SetColor(3);
  // A hatch bounded by the rectangle (60,5)-(90,25): its boundary shows, not its pattern.
  model()
      .AddOpaque(
          "HATCH",
          {{100, "AcDbEntity"}, {8, "0"},   {100, "AcDbHatch"}, {10, "0"},  {20, "0"},  {30, "0"},
           {2, "SOLID"},        {70, "1"},  {71, "0"},          {91, "1"},  {92, "3"},  {72, "0"},
           {73, "1"},           {93, "4"},  {10, "60"},         {20, "5"},  {10, "90"}, {20, "5"},
           {10, "90"},          {20, "25"}, {10, "60"},         {20, "25"}, {97, "0"},  {75, "0"},
           {76, "1"},           {98, "1"},  {10, "75"},         {20, "15"}})
      .SetColor(4);
  // A paragraph text wrapped to a width of 25 units: "BBBB" goes to the second line.
  model()
      .AddOpaque("MTEXT", {{100, "AcDbEntity"},
                           {8, "0"},
                           {100, "AcDbMText"},
                           {10, "5"},
                           {20, "95"},
                           {30, "0"},
                           {40, "5"},
                           {41, "25"},
                           {71, "1"},
                           {1, "{\\fArial|b0;AAAA} BBBB"}})
      .SetColor(6);

  const QImage image = render(model());
  EXPECT_TRUE(
      colorNear(image, pixelOf(50 + 30 * std::cos(0.8), 50 + 30 * std::sin(0.8)), AciColor(1)));
  EXPECT_FALSE(colorNear(image, pixelOf(20, 50), AciColor(1), 2));
  EXPECT_TRUE(colorNear(image, pixelOf(90, 50), AciColor(2)));
  EXPECT_TRUE(colorNear(image, pixelOf(50, 60), AciColor(2)));
  EXPECT_TRUE(colorNear(image, pixelOf(20, 20), AciColor(3)));
  EXPECT_FALSE(colorNear(image, pixelOf(20, 30), AciColor(3), 2));
  EXPECT_TRUE(colorNear(image, pixelOf(75, 5), AciColor(4)));
  EXPECT_TRUE(colorNear(image, pixelOf(90, 15), AciColor(4)));
  EXPECT_EQ(image.pixelColor(pixelOf(75, 15)), BackgroundColor());
  EXPECT_GT(pixelsNotBackground(image, QRect(pixelOf(5, 90), pixelOf(25, 82))), 10);
  EXPECT_EQ(pixelsNotBackground(image, QRect(pixelOf(30, 95), pixelOf(55, 88))), 0);
  EXPECT_EQ(stats.entitiesDrawn, 5u);
}

}  // namespace
}  // namespace duvra::cadview
