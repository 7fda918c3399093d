/*
 * Checks how WalkOutline chains loose segments into a closed ring of corners. Each test passes
 * hand-made segments and compares the corners, mostly through Corners, which drops z; some also
 * check the leftmost corner, its two neighbours and the bounding box. The expected corners begin
 * at the start point of the first segment, so the order and direction of the input matter to the
 * result.
 */
#include "site/zone_outline.h"

#include <gtest/gtest.h>

namespace duvra::site {
namespace {

cad::Point3 P(double x, double y) { return {x, y, 0.0}; }

std::vector<PlanVertex> Corners(const ZoneOutline& outline) {
  std::vector<PlanVertex> corners;
  for (const cad::Point3& p : outline.Points()) corners.push_back({p.x, p.y});
  return corners;
}

TEST(ZoneOutline, SquareInAnyOrderAndDirectionClosesOnItsCorners) {
  // Segments out of order.
  const std::vector<OutlineSegment> segments = {
      {P(0, 0), P(10, 0)}, {P(10, 10), P(0, 10)}, {P(10, 0), P(10, 10)}, {P(0, 10), P(0, 0)}};
  const ZoneOutline outline = WalkOutline(segments);
  // Five corners of x, y and z make 15 numbers, because the first corner is written again at the
  // end to close the ring.
  ASSERT_EQ(outline.vertices.size(), 15u);
  EXPECT_EQ(Corners(outline),
            (std::vector<PlanVertex>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  for (std::size_t i = 2; i < outline.vertices.size(); i += 3) EXPECT_EQ(outline.vertices[i], 0.0);
  EXPECT_EQ(outline.leftmost, (PlanVertex{0, 0}));
  EXPECT_EQ(outline.leftmostNext, (PlanVertex{10, 0}));
  // The leftmost corner is also the first one, so its predecessor is found past the repeated
  // closing corner, at (0, 10).
  EXPECT_EQ(outline.leftmostPrev, (PlanVertex{0, 10}));
  EXPECT_EQ(outline.bounds, (cad::Box2{0, 0, 10, 10}));
}

TEST(ZoneOutline, WalkTurnsRoundWhenTheFirstFitLiesAtTheWrittenVertex) {
  // Segment 1 starts where segment 0 starts: rule 2 reverses it and walks the other way.
  const std::vector<OutlineSegment> segments = {
      {P(0, 0), P(10, 0)}, {P(0, 0), P(0, 10)}, {P(0, 10), P(10, 10)}, {P(10, 10), P(10, 0)}};
  // The walk leaves (0, 0) by segment 1, so segment 0 is the one that closes the ring.
  EXPECT_EQ(Corners(WalkOutline(segments)),
            (std::vector<PlanVertex>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

TEST(ZoneOutline, CornersAreRoundedToSinglePrecision) {
  // At this size single precision moves in steps of 1/32, and the step nearest to 512345.678 is
  // 512345.6875.
  const double x = 512345.678;
  const std::vector<OutlineSegment> segments = {
      {P(x, 0), P(x + 5, 0)}, {P(x + 5, 0), P(x + 5, 5)}, {P(x + 5, 5), P(x, 0)}};
  const ZoneOutline outline = WalkOutline(segments);
  EXPECT_EQ(outline.vertices[0], 512345.6875);
  EXPECT_EQ(outline.leftmost.x, 512345.6875);
  EXPECT_EQ(outline.bounds.minX, x);  // the box is not rounded
}

TEST(ZoneOutline, GapRepeatsTheLastVertexFound) {
  const std::vector<OutlineSegment> segments = {
      {P(0, 0), P(10, 0)}, {P(10, 0), P(10, 10)}, {P(20, 20), P(30, 20)}};
  // The segment at (20, 20) joins nothing, so (10, 0) is written a second time and (10, 10) never
  // appears. The ring still gets its closing corner.
  EXPECT_EQ(Corners(WalkOutline(segments)),
            (std::vector<PlanVertex>{{0, 0}, {10, 0}, {10, 0}, {0, 0}}));
}

TEST(ZoneOutline, VerticalLeftEdgeTakesTheFirstWrittenLeftCorner) {
  const std::vector<OutlineSegment> segments = {
      {P(0, 10), P(0, 0)}, {P(0, 0), P(8, 0)}, {P(8, 0), P(8, 10)}, {P(8, 10), P(0, 10)}};
  const ZoneOutline outline = WalkOutline(segments);
  // (0, 10) and (0, 0) share the smallest x; the tie goes to the one written first, not to the
  // lower one.
  EXPECT_EQ(outline.leftmost, (PlanVertex{0, 10}));
  EXPECT_EQ(outline.leftmostNext, (PlanVertex{0, 0}));
  EXPECT_EQ(outline.leftmostPrev, (PlanVertex{8, 10}));
}

TEST(ZoneOutline, NoSegmentsGiveAnEmptyOutline) { EXPECT_TRUE(WalkOutline({}).vertices.empty()); }

}  // namespace
}  // namespace duvra::site
