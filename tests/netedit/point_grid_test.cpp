// The point grid against a test of every point: the same coinciding points, in increasing
// number, with points on and around the cell edges and the coincidence window's edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "netedit/plan_cells.h"
#include "netedit/point_grid.h"

namespace duvra::netedit {
namespace {

std::vector<std::int32_t> EveryPointNear(const std::vector<cad::Point3>& points,
                                         const std::vector<bool>& held, const cad::Point3& p) {
  std::vector<std::int32_t> numbers;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (held[k] && Coincide(p, points[k])) numbers.push_back(static_cast<std::int32_t>(k));
  }
  return numbers;
}

// A coordinate near a cell edge (multiples of 0.5) or a window edge (0.1 from a base point).
double NearEdge(std::mt19937& random, double base) {
  static const double kOffsets[] = {0.0, 1e-12, -1e-12, 0.05,    -0.05,     0.0999999, -0.0999999,
                                    0.1, -0.1,  0.1001, -0.1001, 0.2500001, -0.25,     0.4999999};
  const double offset = kOffsets[random() % std::size(kOffsets)];
  return base + offset * (random() % 2 == 0 ? 1.0 : 3.0);
}

// The cells of both tables are worked out without a call of floor: the same cells as floor gives,
// on both sides of zero and at the largest coordinates held and searched.
TEST(PlanCells, ACellIsTheFloorOfTheScaledCoordinate) {
  const double below = std::nextafter(1.0, 0.0);
  for (const double v : {0.0,
                         -0.0,
                         0.25,
                         0.5,
                         below,
                         1.0,
                         -0.25,
                         -0.5,
                         -below,
                         -1.0,
                         -1.5,
                         1.5,
                         123456.75,
                         -123456.75,
                         1e12 - 0.5,
                         -(1e12 - 0.5),
                         2e12 + 0.15,
                         -(2e12 + 0.15),
                         std::nextafter(-3.0, 0.0),
                         std::nextafter(3.0, 0.0)}) {
    EXPECT_EQ(plan_cells::CellOf<1>(v), static_cast<std::int64_t>(std::floor(v))) << v;
    EXPECT_EQ(plan_cells::CellOf<2>(v), static_cast<std::int64_t>(std::floor(2 * v))) << v;
  }
}

TEST(PointGrid, FindsWhatATestOfEveryPointFinds) {
  std::mt19937 random(38);
  for (int round = 0; round < 40; ++round) {
    const double scale = round % 4 == 0 ? 1e9 : round % 4 == 1 ? 1.0 : 250.0;
    const int count = 1 + static_cast<int>(random() % 400);
    std::vector<cad::Point3> points(count + 1);
    std::vector<bool> held(count + 1, false);
    for (int k = 1; k <= count; ++k) {
      const double bx = 0.5 * static_cast<double>(static_cast<int>(random() % 12) - 6) * scale;
      const double by = 0.5 * static_cast<double>(static_cast<int>(random() % 12) - 6) * scale;
      points[k] = {NearEdge(random, bx), NearEdge(random, by), static_cast<double>(k)};
      held[k] = random() % 5 != 0;
    }
    points[count / 2 + 1].x = std::numeric_limits<double>::quiet_NaN();
    PointGrid grid;
    grid.Build(points, [&](std::int32_t k) { return held[k]; });
    ASSERT_TRUE(grid.Usable());
    std::vector<std::int32_t> near;
    for (int q = 0; q < 300; ++q) {
      const cad::Point3 p =
          q % 3 == 0 ? points[1 + random() % count]
                     : cad::Point3{NearEdge(random, points[1 + random() % count].x),
                                   NearEdge(random, points[1 + random() % count].y), 0.0};
      grid.Near(p, near);
      ASSERT_EQ(near, EveryPointNear(points, held, p)) << "round " << round << " query " << q;
    }
  }
}

TEST(PointGrid, PointsTooFarOutLeaveItUnusableAndUnfinitePointsAreLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<cad::Point3> points = {{}, {0, 0, 0}, {inf, 0, 0}, {0.05, 0.05, 0}};
  PointGrid grid;
  grid.Build(points, [](std::int32_t) { return true; });
  ASSERT_TRUE(grid.Usable());
  std::vector<std::int32_t> near;
  grid.Near({0.01, 0.01, 0}, near);
  EXPECT_EQ(near, (std::vector<std::int32_t>{1, 3}));
  grid.Near({inf, 0, 0}, near);
  EXPECT_TRUE(near.empty());
  grid.Near({3e12, 0, 0}, near);
  EXPECT_TRUE(near.empty());

  points.push_back({2e12, 5, 0});
  grid.Build(points, [](std::int32_t) { return true; });
  EXPECT_FALSE(grid.Usable());
  grid.Build(points, [](std::int32_t k) { return k != 4; });
  EXPECT_TRUE(grid.Usable());
}

// The cell order the grid hands out is the one a sort by cell (x, then y) and then number gives,
// however the points spread: few cells either way, a plan far wider or far taller than there
// are points (which index otherwise), many points in one cell, and points right on cell edges,
// below zero among them (a cell is half a unit: -0.5 lies in cell -1, -0.0 in cell 0).
TEST(PointGrid, VisitsInTheOrderOfACellSortWithTiesInNumberOrder) {
  struct Spread {
    const char* name;
    double width, height;
  };
  const Spread spreads[] = {{"few cells", 3, 2},
                            {"wide", 1e6, 4},
                            {"tall", 4, 1e6},
                            {"wide and tall", 1e7, 1e7},
                            {"one cell", 0.2, 0.2}};
  std::mt19937 random(7);
  for (const Spread& spread : spreads) {
    for (const int count : {1, 2, 60, 700}) {
      std::vector<cad::Point3> points(static_cast<std::size_t>(count) + 1);
      for (int k = 1; k <= count; ++k) {
        const auto step = [&](double extent) {
          const double cells = std::max(1.0, std::floor(extent * 2));
          const double edge = 0.5 * static_cast<double>(random() % static_cast<unsigned>(cells)) -
                              std::floor(extent / 2);
          static const double kOffsets[] = {0.0, -0.0, 1e-9, -1e-9, 0.25, 0.4999999};
          return edge + kOffsets[random() % std::size(kOffsets)];
        };
        points[static_cast<std::size_t>(k)] = {step(spread.width), step(spread.height), 0.0};
      }
      PointGrid grid;
      grid.Build(points, [](std::int32_t k) { return k % 7 != 3; });
      ASSERT_TRUE(grid.Usable());
      std::vector<std::int32_t> visited;
      grid.ForEachInCellOrder([&](std::int32_t k, const cad::Point3& at) {
        visited.push_back(k);
        const cad::Point3& p = points[static_cast<std::size_t>(k)];
        EXPECT_TRUE(at.x == p.x && at.y == p.y) << spread.name << ", point " << k;
      });

      std::vector<std::int32_t> sorted;
      for (int k = 1; k <= count; ++k)
        if (k % 7 != 3) sorted.push_back(k);
      const auto cell = [&](std::int32_t k) {
        const cad::Point3& p = points[static_cast<std::size_t>(k)];
        return std::pair{std::floor(p.x * 2), std::floor(p.y * 2)};
      };
      std::sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) {
        return std::tuple{cell(a), a} < std::tuple{cell(b), b};
      });
      EXPECT_EQ(visited, sorted) << spread.name << ", " << count << " points";

      std::vector<std::int32_t> near;
      for (int q = 0; q < 50; ++q) {
        const cad::Point3& p = points[1 + random() % static_cast<unsigned>(count)];
        grid.Near(p, near);
        std::vector<bool> held(static_cast<std::size_t>(count) + 1);
        for (int k = 1; k <= count; ++k) held[static_cast<std::size_t>(k)] = k % 7 != 3;
        ASSERT_EQ(near, EveryPointNear(points, held, p)) << spread.name << ", " << count;
      }
    }
  }
}

}  // namespace
}  // namespace duvra::netedit
