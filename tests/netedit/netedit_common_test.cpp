// The run's numbers of lines by entity, and the plan order of the crossing check's searches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "cad/block.h"
#include "cad/document.h"
#include "netedit/netedit_common.h"

namespace duvra::netedit {
namespace {

cad::Line& NewLine(cad::Document& document, double x) {
  return document.ModelSpace().AddLine({x, 0.0, 0.0}, {x + 1.0, 0.0, 0.0});
}

// Lines made before the first numbered one, between numbered ones, and long after them (more
// entities than a run of two lines makes room for) all keep their numbers; others have none.
TEST(EntityNumbers, KeepsTheNumbersOfLinesMadeInAnyOrder) {
  cad::Document document("numbers.dxf");
  cad::Line& before = NewLine(document, 0.0);
  cad::Line& first = NewLine(document, 1.0);
  cad::Line& unnumbered = NewLine(document, 2.0);
  cad::Line& second = NewLine(document, 3.0);
  for (int k = 0; k < 5000; ++k) NewLine(document, 10.0 + k);
  cad::Line& farAfter = NewLine(document, 9000.0);

  EntityNumbers numbers;
  numbers.Reset(2);
  numbers.Add(&first, 1);
  numbers.Add(&second, 2);
  numbers.Add(&farAfter, 3);
  numbers.Add(&before, 4);
  numbers.Add(&first, 9);  // a line that has a number keeps it
  numbers.Add(&before, 8);

  const struct {
    const cad::Line* line;
    std::int32_t number;
  } cases[] = {{&first, 1}, {&second, 2}, {&farAfter, 3}, {&before, 4}, {&unnumbered, 0}};
  for (const auto& c : cases) EXPECT_EQ(numbers.Find(c.line), c.number);

  numbers.Reset(2);
  for (const auto& c : cases) EXPECT_EQ(numbers.Find(c.line), 0);
}

// Four groups of points, one in each quarter of their bounds, given mixed: the order takes one
// group after another (lower left, lower right, upper left, upper right), and equal points in
// the order they were given.
TEST(PlanOrder, TakesNearPointsTogetherAndEqualPointsInTheirOrder) {
  const cad::Point3 corners[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  std::vector<cad::Point3> points;
  std::vector<int> quarterOf;
  for (int k = 0; k < 300; ++k) {
    const int quarter = (k * 7) % 4;
    const cad::Point3& c = corners[quarter];
    points.push_back({c.x + k % 10, c.y + k % 3, 0.0});
    quarterOf.push_back(quarter);
  }
  for (int k = 0; k < 100; ++k) {  // the first hundred again
    points.push_back(points[static_cast<std::size_t>(k)]);
    quarterOf.push_back(quarterOf[static_cast<std::size_t>(k)]);
  }
  const std::vector<std::uint32_t> order = PlanOrder(points);

  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> all(points.size());
  std::iota(all.begin(), all.end(), 0u);
  ASSERT_EQ(sorted, all);

  for (std::size_t j = 1; j < order.size(); ++j) {
    EXPECT_LE(quarterOf[order[j - 1]], quarterOf[order[j]]) << "at " << j;
    const cad::Point3& a = points[order[j - 1]];
    const cad::Point3& b = points[order[j]];
    if (a.x == b.x && a.y == b.y) {
      EXPECT_LT(order[j - 1], order[j]) << "at " << j;
    }
  }
}

}  // namespace
}  // namespace duvra::netedit
