// The generated town: counts, a tree connected to its outfalls, grid degrees, spot levels and
// zone outline, and that a seed always gives the same drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "drawgen/town_drawing.h"
#include "support/numbers.h"

namespace duvra::drawgen {
namespace {

using Key = std::pair<long, long>;
// Rounds to hundredths of a unit so that points can be map keys. A head manhole 1.5 short of its
// crossing still gets a key of its own.
Key KeyOf(const cad::Point3& p) { return {std::lround(p.x * 100), std::lround(p.y * 100)}; }

// The pointers refer to entities in the counted document and must not outlive it.
struct Census {
  std::vector<const cad::Line*> sewers, zoneLines;
  std::vector<const cad::Insert*> outfalls;
  std::vector<const cad::Text*> levels, densities;
};

// Sorts entities by type and layer; inserts count on whatever layer they are. Anything else is
// dropped, so a line on a wrong layer shows up as a missing one in the counts.
Census Count(cad::Document& document) {
  Census census;
  document.ModelSpace().ForEach([&](const cad::Entity& e) {
    if (e.Type() == cad::EntityType::Line && e.Layer() == kSewerLayer) {
      census.sewers.push_back(static_cast<const cad::Line*>(&e));
    } else if (e.Type() == cad::EntityType::Line && e.Layer() == kZoneLayer) {
      census.zoneLines.push_back(static_cast<const cad::Line*>(&e));
    } else if (e.Type() == cad::EntityType::Insert) {
      census.outfalls.push_back(static_cast<const cad::Insert*>(&e));
    } else if (e.Type() == cad::EntityType::Text && e.Layer() == kElevationLayer) {
      census.levels.push_back(static_cast<const cad::Text*>(&e));
    } else if (e.Type() == cad::EntityType::Text && e.Layer() == kDensityLayer) {
      census.densities.push_back(static_cast<const cad::Text*>(&e));
    }
  });
  return census;
}

TEST(TownDrawing, DrawsTheAskedNetworkConnectedToItsOutfalls) {
  for (const auto& [lines, outfalls, zones] :
       std::vector<std::tuple<int, int, int>>{{100, 1, 1}, {300, 2, 3}, {2500, 4, 5}}) {
    SCOPED_TRACE(lines);
    cad::Document document;
    // The braces fill TownOptions in declaration order (lines, seed, outfalls, zones), so
    // reordering its fields changes these tests. Relief and population texts stay off.
    const TownSummary summary = DrawTown(document, {lines, 11, outfalls, zones});
    const Census census = Count(document);
    EXPECT_EQ(summary.lines, lines);
    ASSERT_EQ(census.sewers.size(), static_cast<std::size_t>(lines));
    ASSERT_EQ(census.outfalls.size(), static_cast<std::size_t>(outfalls));
    EXPECT_EQ(census.densities.size(), static_cast<std::size_t>(2 * zones));
    // Each zone has a south and a north segment, and the zones share their dividers: 3 zones give
    // 6 + 4 = 10 lines.
    EXPECT_EQ(census.zoneLines.size(), static_cast<std::size_t>(3 * zones + 1));

    // Manholes: ends meet exactly, at most four lines at one, and all reach an outfall.
    std::map<Key, std::vector<Key>> graph;
    // Entered in both directions, because a line's drawn direction says nothing about its flow.
    for (const cad::Line* line : census.sewers) {
      const Key a = KeyOf(line->StartPoint()), b = KeyOf(line->EndPoint());
      graph[a].push_back(b);
      graph[b].push_back(a);
    }
    std::set<Key> reached;
    std::vector<Key> queue;
    for (const cad::Insert* outfall : census.outfalls) {
      const Key at = KeyOf(outfall->InsertionPoint());
      ASSERT_EQ(graph.count(at), 1u) << "an outfall block off the network";
      // Only the trunk sewer ends at an outfall point.
      EXPECT_EQ(graph[at].size(), 1u);
      if (reached.insert(at).second) queue.push_back(at);
      // With 300 lines and 2 outfalls the attributes read "1000" and "2000".
      EXPECT_GT(support::Val(outfall->GetAttributes().at(0)->TextString()), 0.0);
    }
    // One search started from all outfalls at once: it shows that every manhole reaches some
    // outfall, not which one.
    while (!queue.empty()) {
      const Key at = queue.back();
      queue.pop_back();
      for (const Key& next : graph[at]) {
        if (reached.insert(next).second) queue.push_back(next);
      }
    }
    EXPECT_EQ(reached.size(), graph.size());
    // One tree per outfall: one line leaves every manhole but the outfall points, so no two
    // lines start at one manhole.
    EXPECT_EQ(census.sewers.size() + census.outfalls.size(), graph.size());
    // A crossing on the south street has at most three streets, so an outfall sewer there makes
    // the fourth line.
    for (const auto& [at, neighbours] : graph) EXPECT_LE(neighbours.size(), 4u);

    // Both directions occur, and the ground rises away from the outfalls.
    std::size_t eastOrNorth = 0;
    for (const cad::Line* line : census.sewers) {
      const cad::Point3 s = line->StartPoint(), e = line->EndPoint();
      if (e.x - s.x + e.y - s.y > 0) ++eastOrNorth;
      EXPECT_EQ(s.z, 0.0);
    }
    // A coin decides each line's direction, so about half should count; for 100 lines, 26 to 74
    // pass. The fixed seed makes the result repeatable.
    EXPECT_GT(eastOrNorth, census.sewers.size() / 4);
    EXPECT_LT(eastOrNorth, census.sewers.size() * 3 / 4);
    EXPECT_EQ(census.levels.size(), static_cast<std::size_t>(summary.elevationTexts));
    for (const cad::Text* level : census.levels) {
      const auto value = support::ParseNumber(level->TextString());
      ASSERT_TRUE(value.has_value()) << level->TextString();
      // The texts are rounded to two decimals while the summary keeps full precision, hence the
      // slack.
      EXPECT_GE(*value, summary.lowestGround - 0.01);
      EXPECT_LE(*value, summary.highestGround + 0.01);
    }
    EXPECT_GT(summary.highestGround - summary.lowestGround, 1.0);
  }
}

// Compares the complete DXF text of separately built documents, so the writer's output must be
// repeatable as well as the drawing.
TEST(TownDrawing, SameSeedSameFileOtherSeedOtherTown) {
  auto text = [](std::uint64_t seed) {
    cad::Document document;
    DrawTown(document, {400, seed, 2, 3});
    return dxf::WriteDxf(document);
  };
  EXPECT_EQ(text(5), text(5));
  EXPECT_NE(text(5), text(6));
}

// The first five cases each break one fixed limit. The last passes those limits but fails on the
// grid: 100 lines give 9 columns, and 16 zones need 32.
TEST(TownDrawing, RefusesOptionsOutOfRange) {
  for (const TownOptions& options : std::vector<TownOptions>{{99, 1, 2, 3},
                                                             {100'001, 1, 2, 3},
                                                             {300, 1, 0, 3},
                                                             {300, 1, 17, 3},
                                                             {300, 1, 2, 0},
                                                             {100, 1, 2, 16}}) {
    cad::Document document;
    EXPECT_THROW(DrawTown(document, options), std::invalid_argument) << options.lineCount;
  }
}

}  // namespace
}  // namespace duvra::drawgen
