// The Solve with kept line designs against the Solve that runs every line design of the second
// pass: every table must come out bit for bit the same. On generated networks of three sizes, with
// existing and slope-given lines among them, with a diameter table too small for the flows, on
// hills with ground water between the pipes (where the infiltration rate turns on the laid levels),
// and on the two shapes that stress the line walks most: a chain of lines one after another, and a
// comb of one-line laterals along a trunk (each lateral's walk runs down the whole trunk); and
// networks solved a second time, where walks end early on the designs of the last walk. Few of
// those networks change one input of a kept design alone, so the key of the kept designs is also
// tested one input at a time.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/data_check.h"
#include "engine/line_design.h"
#include "engine/second_pass.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "pinned_network_options.h"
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
  // Solved once already, so that every line carries its laid levels (the way an engineer solves
  // again after an edit): the lines a lateral's walk runs down meet the designs of the last walk.
  bool solvedBefore = false;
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
  for (int solve = v.solvedBefore ? 2 : 1; solve > 0; --solve) {
    net.state.BeginCommand();
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done) << v.name;
    if (solve == 2) {
      ASSERT_NE(SolveNetwork(net.ctx, LineDesignReuse::None), Outcome::Cancelled);
    }
  }
  net.feedback.messages.clear();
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

// The key of a kept line design, one input at a time: the line is designed through the kept
// designs, put back as before, one input the design reads changed, and designed again. The kept
// design must not stand in: the line comes out as a design run on an identical copy leaves it.
// Each change is one that changes the design, so a key without that input fails here. Where an
// input changes the design only from some starting point (storm runoff on, a side line larger
// than the lines beside it), `prepare` sets that up on both copies before the first design.
struct ChangedInput {
  const char* name;
  void (*change)(EngineContext& ctx, int32_t line);
  void (*prepare)(EngineContext& ctx, int32_t line) = nullptr;
};

void PrintTo(const ChangedInput& c, std::ostream* os) { *os << c.name; }

int32_t Up(EngineContext& ctx, int32_t line) { return ctx.Link(line).mainUpLine; }
int32_t Side(EngineContext& ctx, int32_t line) { return ctx.Link(Up(ctx, line)).sideLine1; }

// Storm runoff on, with other storm coefficients after a middle time of concentration of 60 min,
// and the main upstream line's time of concentration at 25 min (so that the start time differs
// from the inlet time of 10 min and the line's own time lies before the middle time).
void TurnStormOn(EngineContext& ctx, int32_t line) {
  testing::TurnStormRunoffOn(ctx.criteria);
  ctx.Line(Up(ctx, line)).concTime = 25.0f;
}

// The largest pipe of the table on the side line: it sets the line's least diameter.
void WidenSideLine(EngineContext& ctx, int32_t line) {
  ctx.Line(Side(ctx, line)).diameter = ctx.Row(ctx.network.diameterCount).diameter;
}

class KeptDesignKey : public ::testing::TestWithParam<ChangedInput> {};

TEST_P(KeptDesignKey, AChangedInputIsDesignedAgain) {
  const Variant v{"key", 400, 3, false, 0, false, 0.0};
  auto kept = std::make_unique<GeneratedNetwork>();
  auto plain = std::make_unique<GeneratedNetwork>();
  Prepare(*kept, v);
  Prepare(*plain, v);
  ASSERT_EQ(SolveNetwork(kept->ctx, LineDesignReuse::None), Outcome::Done);
  ASSERT_EQ(SolveNetwork(plain->ctx, LineDesignReuse::None), Outcome::Done);
  // A line with a main upstream line that has a side line.
  int32_t line = 1;
  while (line <= v.lines && (Up(kept->ctx, line) == 0 || Side(kept->ctx, line) == 0)) ++line;
  ASSERT_LE(line, v.lines);

  if (GetParam().prepare != nullptr) {
    GetParam().prepare(kept->ctx, line);
    GetParam().prepare(plain->ctx, line);
  }
  const model::SewerLine record = kept->ctx.Line(line);
  const LineResult result = kept->ctx.Result(line);
  const LineLink link = kept->ctx.Link(line);
  const float manningN = kept->ctx.state.manningN;
  const auto putBack = [&](EngineContext& ctx) {
    ctx.Line(line) = record;
    ctx.Result(line) = result;
    ctx.Link(line) = link;
    ctx.state.manningN = manningN;
  };
  const std::unique_ptr<KeptLineDesigns> designs = KeepLineDesigns(kept->ctx);
  designs->DesignLineOfWalk(line);
  DesignLine(plain->ctx, line);
  const model::SewerLine firstRecord = plain->ctx.Line(line);
  const LineResult firstResult = plain->ctx.Result(line);
  putBack(kept->ctx);
  putBack(plain->ctx);

  GetParam().change(kept->ctx, line);
  GetParam().change(plain->ctx, line);
  designs->DesignLineOfWalk(line);
  DesignLine(plain->ctx, line);
  ASSERT_FALSE(plain->ctx.Line(line) == firstRecord &&
               SameBits(std::vector{plain->ctx.Result(line)}, std::vector{firstResult}))
      << "the change does not change the design";
  EXPECT_TRUE(kept->ctx.Line(line) == plain->ctx.Line(line));
  EXPECT_TRUE(SameBits(std::vector{kept->ctx.Result(line)}, std::vector{plain->ctx.Result(line)}));
  EXPECT_TRUE(SameBits(std::vector{kept->ctx.Link(line)}, std::vector{plain->ctx.Link(line)}));
}

INSTANTIATE_TEST_SUITE_P(
    OneInputEach, KeptDesignKey,
    ::testing::Values(
        // The line's end invert below the ground water: the other infiltration rate.
        ChangedInput{"ownRecord",
                     [](EngineContext& ctx, int32_t line) {
                       ctx.criteria.groundWaterLevel = ctx.Line(line).invertDown - 0.5;
                       ctx.Line(line).invertDown -= 1.0f;
                     }},
        ChangedInput{"ownResult",
                     [](EngineContext& ctx, int32_t line) { ctx.Result(line).pop2Total *= 3.0f; }},
        ChangedInput{"ownLink",
                     [](EngineContext& ctx, int32_t line) { ctx.Link(line).mainUpLine = 0; }},
        ChangedInput{
            "upstreamInfiltration",
            [](EngineContext& ctx, int32_t line) { ctx.Result(Up(ctx, line)).qInfil2 += 5.0f; }},
        ChangedInput{
            "sideLineInfiltration",
            [](EngineContext& ctx, int32_t line) { ctx.Result(Side(ctx, line)).qInfil2 += 5.0f; }},
        ChangedInput{"upstreamDiameter",
                     [](EngineContext& ctx, int32_t line) {
                       ctx.Line(Up(ctx, line)).diameter =
                           ctx.Row(ctx.network.diameterCount).diameter;
                     }},
        ChangedInput{"sideLineDiameter",
                     [](EngineContext& ctx, int32_t line) {
                       ctx.Line(Side(ctx, line)).diameter =
                           ctx.Row(ctx.network.diameterCount).diameter;
                     }},
        ChangedInput{"workingState",
                     [](EngineContext& ctx, int32_t) { ctx.criteria.loadFactor = 2.0; }},
        // Below a pressure line the line's infiltration is not summed again but stays as it
        // stands: from a stored value other than the sum, the design changes.
        ChangedInput{"upstreamPressureLine",
                     [](EngineContext& ctx, int32_t line) { ctx.Line(Up(ctx, line)).status = "F"; },
                     [](EngineContext& ctx, int32_t line) { ctx.Result(line).qInfil2 += 5.0f; }},
        // An existing side line does not count among the pipes the line must not be smaller than.
        ChangedInput{
            "existingSideLine",
            [](EngineContext& ctx, int32_t line) { ctx.Line(Side(ctx, line)).status = "E"; },
            WidenSideLine},
        // The storm inputs of the line above: its time of concentration starts the line's own
        // (while its area is not 0), and its storm flow is the least the line carries.
        ChangedInput{
            "upstreamConcentrationTime",
            [](EngineContext& ctx, int32_t line) { ctx.Line(Up(ctx, line)).concTime = 40.0f; },
            TurnStormOn},
        ChangedInput{
            "upstreamStormFlow",
            [](EngineContext& ctx, int32_t line) { ctx.Result(Up(ctx, line)).qStorm = 5000.0f; },
            TurnStormOn},
        ChangedInput{
            "upstreamArea2Total",
            [](EngineContext& ctx, int32_t line) { ctx.Result(Up(ctx, line)).area2Total = 0.0f; },
            TurnStormOn},
        // The criteria a design puts right when unset, set to other values.
        ChangedInput{"middleConcentrationTime",
                     [](EngineContext& ctx, int32_t) { ctx.criteria.midConcTime = 6.0; },
                     TurnStormOn},
        ChangedInput{"peakFactor1",
                     [](EngineContext& ctx, int32_t) { ctx.criteria.peakFactor1 = 2.5; }},
        ChangedInput{"peakFactor2",
                     [](EngineContext& ctx, int32_t) { ctx.criteria.peakFactor2 = 2.5; }},
        ChangedInput{"maximumPeakFactor",
                     [](EngineContext& ctx, int32_t) { ctx.criteria.maxPeakFactor = 1.2; }}),
    [](const ::testing::TestParamInfo<ChangedInput>& info) {
      return std::string(info.param.name);
    });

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
        Variant{"combOnHillsAt50m", 1'000, 10, true, 0, true, 50.0, bench::NetworkLayout::Comb},
        Variant{"combSolvedAgain", 1'201, 3, false, 0, false, 0.0, bench::NetworkLayout::Comb,
                true},
        Variant{"combFlaggedSmallTableSolvedAgain", 1'500, 5, true, 5, false, 0.0,
                bench::NetworkLayout::Comb, true},
        Variant{"combOnHillsSolvedAgainAt50m", 1'500, 10, true, 0, true, 50.0,
                bench::NetworkLayout::Comb, true},
        Variant{"smallTableSolvedAgain", 2'000, 11, false, 4, false, 0.0,
                bench::NetworkLayout::Tree, true},
        Variant{"hillsFlaggedSolvedAgainAt50m", 2'000, 9, true, 0, true, 50.0,
                bench::NetworkLayout::Tree, true},
        Variant{"chainSolvedAgain", 2'000, 3, false, 0, false, 0.0, bench::NetworkLayout::Chain,
                true}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duvra::engine
