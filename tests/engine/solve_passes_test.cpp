// The Solve with kept line designs against the Solve that runs every line design of the second
// pass: every table must come out bit for bit the same. On generated networks of three sizes, with
// existing and slope-given lines among them, with a diameter table too small for the flows, on
// hills with ground water between the pipes (where the infiltration rate turns on the laid levels),
// and on the two shapes that stress the line walks most: a chain of lines one after another, and a
// comb of one-line laterals along a trunk (each lateral's walk runs down the whole trunk).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

template <typename T, typename Allocator>
bool SameBits(const std::vector<T, Allocator>& a, const std::vector<T, Allocator>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

struct Variant {
  const char* name;
  int32_t lines;
  uint32_t seed;
  bool flagged;       // every seventh line existing, every eleventh with its slope given
  int32_t diameters;  // rows of the diameter table kept (0: all)
  bool hills = false;
  double groundWater = 0.0;
  bench::NetworkLayout layout = bench::NetworkLayout::Tree;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

void Prepare(GeneratedNetwork& net, const Variant& v) {
  bench::NetworkShape shape;
  if (v.hills) shape = {true, v.seed % 2 == 0, 0.9 * v.seed};
  shape.layout = v.layout;
  bench::GenerateNetwork(v.lines, v.seed, net, shape);
  net.criteria.groundWaterLevel = v.groundWater;
  net.panel.excelMode = -1;
  if (v.flagged) {
    for (int32_t i = 1; i <= v.lines; ++i) {
      if (i % 7 == 3) net.network.sewerLines[static_cast<size_t>(i)].status = "E";
      if (i % 11 == 5) net.network.sewerLines[static_cast<size_t>(i)].status = "S";
    }
  }
  if (v.diameters > 0) net.network.diameterCount = v.diameters;
  net.state.BeginCommand();
  int dataChecked = 0;
  ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done) << v.name;
}

void ExpectSameTables(const GeneratedNetwork& kept, const GeneratedNetwork& plain) {
  const auto& lines = kept.network.sewerLines;
  const auto& plainLines = plain.network.sewerLines;
  ASSERT_EQ(lines.size(), plainLines.size());
  int32_t differing = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!(lines[i] == plainLines[i])) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(SameBits(kept.state.results, plain.state.results));
  EXPECT_TRUE(SameBits(kept.state.links, plain.state.links));
  EXPECT_TRUE(SameBits(kept.state.branches, plain.state.branches));
  EXPECT_TRUE(SameBits(kept.state.sheetSpans, plain.state.sheetSpans));
  EXPECT_EQ(std::memcmp(&kept.state.manningN, &plain.state.manningN, sizeof(float)), 0);
  EXPECT_EQ(kept.state.sizingError, plain.state.sizingError);
  EXPECT_EQ(kept.state.abortFlag, plain.state.abortFlag);
  EXPECT_EQ(kept.state.branchCostPerMetre, plain.state.branchCostPerMetre);
  EXPECT_EQ(kept.state.solveState, plain.state.solveState);
  EXPECT_EQ(kept.feedback.messages, plain.feedback.messages);
}

class SolvePasses : public ::testing::TestWithParam<Variant> {};

TEST_P(SolvePasses, KeptLineDesignsGiveTheTablesOfEveryDesignRun) {
  const Variant& v = GetParam();
  auto kept = std::make_unique<GeneratedNetwork>();
  auto plain = std::make_unique<GeneratedNetwork>();
  Prepare(*kept, v);
  Prepare(*plain, v);

  EXPECT_EQ(SolveNetwork(kept->ctx), SolveNetwork(plain->ctx, LineDesignReuse::None));
  ExpectSameTables(*kept, *plain);
  // The comparison means something only when the design changed the lines.
  int32_t designed = 0;
  for (int32_t i = 1; i <= v.lines; ++i)
    designed += kept->network.sewerLines[static_cast<size_t>(i)].diameter > 0.0f ? 1 : 0;
  EXPECT_GT(designed, v.lines / 2);
}

// The solve keeps its line designs in tables it does not clear, read only where a design has
// written them. A second solve in one program gets the memory the first one freed, full of the
// first network's designs: the second network must still be designed as if from nothing.
TEST(SolvePassesOnReusedMemory, KeptLineDesignsGiveTheTablesOfEveryDesignRun) {
  const Variant first{"first", 3'000, 11, false, 0};
  const Variant second{"second", 3'000, 5, true, 0};
  auto earlier = std::make_unique<GeneratedNetwork>();
  auto kept = std::make_unique<GeneratedNetwork>();
  auto plain = std::make_unique<GeneratedNetwork>();
  Prepare(*earlier, first);
  Prepare(*kept, second);
  Prepare(*plain, second);
  ASSERT_NE(SolveNetwork(earlier->ctx), Outcome::Cancelled);
  EXPECT_EQ(SolveNetwork(kept->ctx), SolveNetwork(plain->ctx, LineDesignReuse::None));
  ExpectSameTables(*kept, *plain);
}

INSTANTIATE_TEST_SUITE_P(
    GeneratedNetworks, SolvePasses,
    ::testing::Values(
        Variant{"small", 400, 3, false, 0}, Variant{"middle", 3'000, 11, false, 0},
        Variant{"large", 8'000, 11, false, 0}, Variant{"flagged", 3'000, 5, true, 0},
        Variant{"flaggedLarge", 8'000, 7, true, 0}, Variant{"smallTable", 3'000, 11, false, 4},
        Variant{"hillsAt0m", 219, 28, false, 0, true, 0.0},
        Variant{"hillsAt50m", 219, 28, false, 0, true, 50.0},
        Variant{"hillsLargeAt50m", 3'000, 4, false, 0, true, 50.0},
        Variant{"hillsFlaggedAt50m", 3'000, 9, true, 0, true, 50.0},
        Variant{"hillsSmallTableAt0m", 3'000, 6, false, 5, true, 0.0},
        Variant{"chain", 2'000, 3, false, 0, false, 0.0, bench::NetworkLayout::Chain},
        Variant{"chainOnHillsAt50m", 2'000, 8, true, 0, true, 50.0, bench::NetworkLayout::Chain},
        Variant{"comb", 800, 3, false, 0, false, 0.0, bench::NetworkLayout::Comb},
        Variant{"combOnHillsAt50m", 1'000, 10, true, 0, true, 50.0, bench::NetworkLayout::Comb}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duvra::engine
