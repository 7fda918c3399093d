/*
 * Draws sets of lines in a fresh document, has AddRegion find the closed areas among them and
 * checks the regions that come back. Tests fill a Shapes, then build from its curves in the order
 * they were added; the expectations rely on that order, since the first line decides where a
 * face's loop starts. Where several faces are found, the outer region is expected last, after the
 * faces themselves. The last test goes the other way and turns a region back into lines with
 * ExplodeRegion.
 */
#include "cad/region_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "cad/document.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

// The curves point at entities made in this object's own document, so they and the regions built
// from them are used only while the Shapes lives.
struct Shapes {
  Document doc;
  std::vector<Entity*> curves;

  Line& Add(double x1, double y1, double x2, double y2) {
    Line& line = doc.ModelSpace().AddLine({x1, y1, 0.0}, {x2, y2, 0.0});
    curves.push_back(&line);
    return line;
  }
  // A closed outline through the corners, one line per side.
  void Outline(std::initializer_list<Point3> corners) {
    std::vector<Point3> c(corners);
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Point3& a = c[i];
      // The index wraps so that the last side returns to the start: with four corners, i = 3 joins
      // c[3] to c[0].
      const Point3& b = c[(i + 1) % c.size()];
      Add(a.x, a.y, b.x, b.y);
    }
  }
  std::vector<Region*> Build() { return AddRegion(doc.ModelSpace(), curves); }
};

std::vector<double> Areas(const std::vector<Region*>& regions) {
  std::vector<double> areas;
  for (const Region* r : regions) areas.push_back(r->Area());
  return areas;
}

TEST(RegionBuilder, TwoAdjacentSquaresGiveTwoFacesAndTheOuterRegion) {
  Shapes s;
  s.Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // Three lines are enough for the second square: its fourth side, x = 10 from y = 0 to 10, is the
  // one the first outline already drew.
  s.Add(10, 0, 20, 0);
  s.Add(20, 0, 20, 10);
  s.Add(20, 10, 10, 10);
  const auto regions = s.Build();
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(Areas(regions), (std::vector<double>{100.0, 100.0, 200.0}));
  EXPECT_FALSE(regions[0]->IsOuter());
  EXPECT_FALSE(regions[1]->IsOuter());
  EXPECT_TRUE(regions[2]->IsOuter());
  // The first face is the one of the first line; it starts with that line, counter-clockwise.
  const auto& loop = regions[0]->Loops().at(0);
  ASSERT_EQ(loop.size(), 4u);
  EXPECT_EQ(loop[0], (Point3{0, 0, 0}));
  EXPECT_EQ(loop[1], (Point3{10, 0, 0}));
  EXPECT_EQ(loop[2], (Point3{10, 10, 0}));
  EXPECT_EQ(regions[1]->Loops().at(0).size(), 4u);
}

TEST(RegionBuilder, IslandIsItsOwnRegionAndNotCutOut) {
  Shapes s;
  s.Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  s.Outline({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
  const auto regions = s.Build();
  ASSERT_EQ(regions.size(), 3u);
  // The outer region's area is the sum of its two loops, 10000 + 400; cutting the island out would
  // give 9600.
  EXPECT_EQ(Areas(regions), (std::vector<double>{10000.0, 400.0, 10400.0}));
  EXPECT_TRUE(regions[2]->IsOuter());
  EXPECT_EQ(regions[2]->Loops().size(), 2u);
}

TEST(RegionBuilder, DanglingLinesAndBridgesAreIgnored) {
  Shapes s;
  s.Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  s.Add(10, 10, 15, 15);  // dangling
  s.Add(0, 0, 0, 0);      // no length
  s.Add(10, 0, 10, 10);   // drawn twice
  const auto one = s.Build();
  ASSERT_EQ(one.size(), 1u) << "one face alone has no outer region";
  EXPECT_FALSE(one[0]->IsOuter());
  EXPECT_DOUBLE_EQ(one[0]->Area(), 100.0);

  Shapes bridged;
  bridged.Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  bridged.Add(10, 5, 30, 5);   // ends on no corner: not a node of either square
  bridged.Add(10, 10, 30, 0);  // bridge from corner to corner
  bridged.Outline({{30, 0}, {40, 0}, {40, 10}, {30, 10}});
  EXPECT_EQ(Areas(bridged.Build()), (std::vector<double>{100.0, 100.0, 200.0}));
}

TEST(RegionBuilder, EndsWithinToleranceMeetAtTheFirstCoordinate) {
  Shapes s;
  s.Add(0, 0, 10, 0);
  // Starts 1e-7 beyond the end of the first line, yet the triangle must close, with its corner at
  // x = 10 as the first line gave it.
  s.Add(10.0000001, 0, 10, 10);
  s.Add(10, 10, 0, 0);
  const auto regions = s.Build();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0]->Loops()[0][1], (Point3{10, 0, 0}));
}

TEST(RegionBuilder, NoClosedAreaRaisesInvalidInput) {
  Shapes s;
  s.Add(0, 0, 10, 0);
  s.Add(10, 0, 10, 10);
  EXPECT_CAD_ERROR(s.Build(), error_code::kInvalidInput);
  // The failed build adds nothing: the model space still holds just the two lines.
  EXPECT_EQ(s.doc.ModelSpace().Count(), 2u);
  Shapes circle;
  // Pushed by hand because Add makes only lines; a circle alone is refused with the same error.
  circle.curves.push_back(&circle.doc.ModelSpace().AddCircle({0, 0, 0}, 1.0));
  EXPECT_CAD_ERROR(circle.Build(), error_code::kInvalidInput);
}

TEST(RegionBuilder, ExplodedSegmentsShareExactCornersAsFloats) {
  Shapes s;
  const double x = 512345.678, y = 3123456.789;
  s.Add(x + 20, y, x, y);  // first line drawn clockwise
  s.Add(x, y, x, y + 15.3);
  s.Add(x, y + 15.3, x + 20, y + 15.3);
  s.Add(x + 20, y + 15.3, x + 20, y);
  s.doc.Layers().Add("T-REGION");
  const auto regions = s.Build();
  ASSERT_EQ(regions.size(), 1u);
  regions[0]->SetLayer("T-REGION");
  regions[0]->SetColor(50);
  const auto lines = ExplodeRegion(*regions[0]);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(regions[0]->IsErased());
  // Counter-clockwise from the first line, which thus runs reversed.
  EXPECT_EQ(lines[0]->StartPoint(), (Point3{x, y, 0}));
  EXPECT_EQ(lines[0]->EndPoint(), (Point3{x + 20, y, 0}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& a = *lines[i];
    const Line& b = *lines[(i + 1) % lines.size()];
    EXPECT_EQ(static_cast<float>(a.EndPoint().x), static_cast<float>(b.StartPoint().x));
    EXPECT_EQ(static_cast<float>(a.EndPoint().y), static_cast<float>(b.StartPoint().y));
    EXPECT_EQ(a.Layer(), "T-REGION");
    EXPECT_EQ(a.Color(), 50);
  }
  // At this size neighbouring floats are 1/32 apart, so 512345.678 rounds to 512345.6875.
  EXPECT_EQ(static_cast<float>(lines[0]->StartPoint().x), 512345.6875f);
}

}  // namespace
}  // namespace duvra::cad
