#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "cad/application.h"
#include "cad/document.h"
#include "cad/undo_journal.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

TEST(GeometryTest, LineLengthIsThreeDimensionalAndAngleIsPlan) {
  Document doc;
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {3, 4, 12});
  EXPECT_DOUBLE_EQ(line.Length(), 13.0);
  EXPECT_DOUBLE_EQ(line.Angle(), std::atan2(4.0, 3.0));
  Line& back = doc.ModelSpace().AddLine({0, 0, 0}, {0, -1, 0});
  EXPECT_DOUBLE_EQ(back.Angle(), 1.5 * std::numbers::pi);
  Application app;
  EXPECT_DOUBLE_EQ(app.Utility().AngleFromXAxis({1, 1, 0}, {0, 1, 0}), std::numbers::pi);
}

TEST(GeometryTest, PlanDistanceIgnoresZ) {
  EXPECT_DOUBLE_EQ(PlanDistance({0, 0, 5}, {3, 4, -7}), 5.0);
  EXPECT_DOUBLE_EQ(PlanDistance({1, 1, 0}, {1, 1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(PlanDistance({-1, 2, 0}, {2, -2, 0}), 5.0);
}

// Segments meet when they cross or come within eps of each other, however far from the origin
// they lie and right at eps itself.
TEST(GeometryTest, SegmentsMeetWhenTheyCrossOrComeWithinTheTolerance) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Point3 a1, a2, b1, b2;
    double eps;
    bool meet;
  };
  const double far = 6.5e6;  // a town's coordinates in metres
  const Case cases[] = {
      {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 0.0, true},             // crossing
      {{0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, {1, 0.5, 0}, 0.5, true},         // parallel, at eps
      {{0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, {1, 0.5, 0}, 0.4999999, false},  // just beyond it
      {{0, 0, 0}, {1, 0, 0}, {1.25, 0, 0}, {3, 0, 0}, 0.25, true},         // in line, gap eps
      {{0, 0, 0}, {1, 0, 0}, {1.25, 0, 0}, {3, 0, 0}, 0.2499999, false},   // in line, beyond
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, 1.0, true},             // a point, at eps
      {{0, 0, 0}, {1, 0, 0}, {40, 40, 0}, {50, 60, 0}, 1.0, false},        // far apart
      {{far, far, 0}, {far + 1, far, 0}, {far + 1.5, far, 0}, {far + 2, far, 0}, 0.5, true},
      {{far, far, 0}, {far + 1, far, 0}, {far + 1.5, far, 0}, {far + 2, far, 0}, 0.4999, false},
      {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b1.x << "," << c.b1.y << " eps " << c.eps);
    EXPECT_EQ(SegmentsMeet(c.a1, c.a2, c.b1, c.b2, c.eps), c.meet);
    EXPECT_EQ(SegmentsMeet(c.b1, c.b2, c.a1, c.a2, c.eps), c.meet);
  }
}

// Near the tolerance the answer is what the four end-to-segment distances say, for segments at
// every angle and at gaps on both sides of eps.
TEST(GeometryTest, SegmentsMeetAgreesWithTheirDistancesNearTheTolerance) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int near = 0;
  for (int i = 0; i < 200000; ++i) {
    const double base = i % 2 ? 0.0 : 4.2e5;
    const double eps = i % 3 ? 0.001 : 0.5;
    const Point3 a1{base + unit(random), base + unit(random), 0};
    const Point3 a2{a1.x + 2 * unit(random) - 1, a1.y + 2 * unit(random) - 1, 0};
    // b is placed a little beyond a's box, by a gap around eps, along x or y.
    const double gap = eps * (0.98 + 0.04 * unit(random));
    const double along = 2 * unit(random) - 1;
    Point3 b1 = i % 4 < 2 ? Point3{std::max(a1.x, a2.x) + gap, a1.y + along, 0}
                          : Point3{a1.x + along, std::max(a1.y, a2.y) + gap, 0};
    const Point3 b2{b1.x + unit(random), b1.y + unit(random), 0};
    const double d = std::min({DistancePointSegment(b1, a1, a2), DistancePointSegment(b2, a1, a2),
                               DistancePointSegment(a1, b1, b2), DistancePointSegment(a2, b1, b2)});
    if (std::abs(d - eps) < 0.02 * eps) ++near;
    ASSERT_EQ(SegmentsMeet(a1, a2, b1, b2, eps), d <= eps) << i;
  }
  EXPECT_GT(near, 5000);  // the cases did come close to eps
}

TEST(GeometryTest, IntersectWithInPlanWithZFromThisLine) {
  Document doc;
  Block& ms = doc.ModelSpace();
  Line& a = ms.AddLine({0, 0, 10}, {10, 0, 20});
  struct Case {
    const char* name;
    Point3 p1, p2;
    int extend;
    bool hit;
    Point3 at;
  } cases[] = {
      {"crossing at other heights", {5, -5, 100}, {5, 5, 100}, 0, true, {5, 0, 15}},
      {"touching at the end", {10, 0, 0}, {10, 5, 0}, 0, true, {10, 0, 20}},
      {"short of the line", {5, 1, 0}, {5, 5, 0}, 0, false, {}},
      {"extended other line", {5, 1, 0}, {5, 5, 0}, 2, true, {5, 0, 15}},
      {"parallel", {0, 1, 0}, {10, 1, 0}, 3, false, {}},
      {"collinear overlapping", {2, 0, 0}, {12, 0, 0}, 0, false, {}},
  };
  for (const Case& c : cases) {
    Line& b = ms.AddLine(c.p1, c.p2);
    auto points = a.IntersectWith(b, c.extend);
    ASSERT_EQ(points.size(), c.hit ? 1u : 0u) << c.name;
    if (c.hit) {
      EXPECT_NEAR(points[0].x, c.at.x, 1e-12) << c.name;
      EXPECT_NEAR(points[0].y, c.at.y, 1e-12) << c.name;
      EXPECT_NEAR(points[0].z, c.at.z, 1e-12) << c.name;
    }
  }
}

TEST(GeometryTest, PolylineAreaCountsBulgesAndClosesImplicitly) {
  struct Case {
    const char* name;
    std::vector<BulgeVertex> vertices;
    double area;
  } cases[] = {
      {"open square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4.0},
      {"clockwise square", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, 4.0},
      {"square with an outward half circle",
       {{0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
       4.0 + std::numbers::pi / 2},
      {"square with an inward half circle",
       {{0, 0, -1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
       4.0 - std::numbers::pi / 2},
      {"full circle from two bulges", {{-1, 0, 1}, {1, 0, 1}}, std::numbers::pi},
      {"single vertex", {{3, 3, 0}}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(PolylineArea(c.vertices), c.area, 1e-12) << c.name;
}

TEST(GeometryTest, TextBoxCountsSpecialCodesAsOneAndIgnoresTrailingBlanks) {
  EXPECT_EQ(VisibleCharacterCount("%%c200  "), 4);
  EXPECT_EQ(VisibleCharacterCount("PACK=1"), 6);
  EXPECT_EQ(VisibleCharacterCount("%%D%%p"), 2);
  TextPlacement right{{0, 0, 0}, {10, 0, 0}, 1.0, 0.0, 1.0, TextAlignment::kRight};
  auto corners = TextBoxCorners("AB", right);  // width 1.6 ending at x = 10
  EXPECT_NEAR(corners[0].x, 8.4, 1e-12);
  EXPECT_NEAR(corners[2].x, 10.0, 1e-12);
  TextPlacement rotated{{0, 0, 0}, {0, 0, 0}, 1.0, std::numbers::pi / 2, 1.0, 0};
  corners = TextBoxCorners("A", rotated);
  EXPECT_NEAR(corners[1].y, 0.8, 1e-12);
  EXPECT_NEAR(corners[2].x, -1.0, 1e-12);
}

TEST(GeometryTest, ExtentsSkipFrozenLayersAndEmptyDrawingsGiveTheLimits) {
  Document doc;
  EXPECT_EQ(doc.Extents(doc.ModelSpace()), Box2::Of({0, 0, 0}, {420, 297, 0}));
  doc.ModelSpace().AddLine({1, 2, 0}, {3, 4, 0});
  doc.ModelSpace().AddCircle({100, 100, 0}, 1).SetLayer("hidden");
  doc.Layers().Item("hidden").SetFreeze(true);
  EXPECT_EQ(doc.Extents(doc.ModelSpace()), Box2::Of({1, 2, 0}, {3, 4, 0}));
}

// The extents come from the plan index where they can: they must follow every move, erasure,
// undo and block change exactly as a walk over the entities would.
TEST(GeometryTest, ExtentsFollowMovesErasuresUndoAndBlockChanges) {
  Document doc;
  Block& model = doc.ModelSpace();
  for (int k = 0; k < 20; ++k) model.AddLine({double(k), 1, 0}, {double(k) + 0.5, 2, 0});
  Line& far = model.AddLine({5, 5, 0}, {500, 600, 0});
  EXPECT_EQ(doc.Extents(model), Box2::Of({0, 1, 0}, {500, 600, 0}));
  far.SetPoints({5, 5, 0}, {7, 8, 0});  // its old entry stays in the index as stale
  EXPECT_EQ(doc.Extents(model), Box2::Of({0, 1, 0}, {19.5, 8, 0}));

  doc.Journal().BeginStep("erase");
  far.Erase();
  doc.Journal().EndStep();
  EXPECT_EQ(doc.Extents(model), Box2::Of({0, 1, 0}, {19.5, 2, 0}));
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(doc.Extents(model), Box2::Of({0, 1, 0}, {19.5, 8, 0}));

  Block& def = doc.Blocks().Add({0, 0, 0}, "B");
  def.AddLine({0, 0, 0}, {1, 0, 0});
  model.InsertBlock({30, 1, 0}, "B", 1, 1, 1, 0);
  EXPECT_EQ(doc.Extents(model).maxX, 31.0);
  def.AddLine({0, 0, 0}, {70, 0, 0});
  EXPECT_EQ(doc.Extents(model).maxX, 100.0);
}

// A bound of zero keeps the sign the first entity in the drawing gives it, as it always has.
TEST(GeometryTest, AZeroBoundKeepsTheSignOfTheFirstEntity) {
  for (const double first : {0.0, -0.0}) {
    Document doc;
    doc.ModelSpace().AddLine({first, 1, 0}, {1, 2, 0});
    doc.ModelSpace().AddLine({-first, 1, 0}, {1, 2, 0});
    EXPECT_EQ(std::signbit(doc.Extents(doc.ModelSpace()).minX), std::signbit(first));
  }
}

TEST(GeometryTest, InsertExtentsUseTheTransformedDefinitionAndVisibleAttributes) {
  Document doc;
  Block& def = doc.Blocks().Add({1, 1, 0}, "B");
  def.AddLine({0, 1, 0}, {2, 1, 0});  // spans x -1..1 around the base point
  def.AddAttribute(1, AttributeMode::kInvisible, "", {1, 1, 0}, "HIDE", "LONG INVISIBLE TEXT");
  Insert& insert = doc.ModelSpace().InsertBlock({10, 10, 0}, "B", 2, 1, 1, 0);
  EXPECT_EQ(insert.PlanExtents(), Box2::Of({8, 10, 0}, {12, 10, 0}));
  Block& empty = doc.Blocks().Add({0, 0, 0}, "E");
  (void)empty;
  EXPECT_EQ(doc.ModelSpace().InsertBlock({5, 6, 0}, "E", 1, 1, 1, 0).PlanExtents(),
            Box2::Around({5, 6, 0}));
}

}  // namespace
}  // namespace duvra::cad
