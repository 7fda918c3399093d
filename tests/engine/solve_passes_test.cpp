// The Solve driver against a plain driver that, in its second pass, designs every line from each
// branch's first line down to the outfall before the branch design, and puts back the lines the
// branch design then does not reach: on generated networks of three
// sizes, as generated, with existing and slope-given lines among them, and with a diameter table
// too small for the flows, every table must come out bit for bit the same.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/branch_design.h"
#include "engine/branch_table.h"
#include "engine/data_check.h"
#include "engine/flows.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/sheet_layout.h"
#include "engine/sizing.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "support/large_tables.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

bool Stopped(Outcome outcome) { return outcome == Outcome::Cancelled; }

bool PlainPass(EngineContext& ctx, bool designEveryLineDown, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = ctx.state.branches[static_cast<size_t>(b)].firstLine;
    ShowProgress(ctx.feedback, static_cast<int>(support::Int(100.0 * (b - 1) / count)));
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    // Each line of the way down as it was before its line design; the lines the branch design
    // does not reach (their mark stays at one half) go back to it.
    struct Before {
      int32_t line;
      model::SewerLine record;
      LineResult result;
    };
    std::vector<Before> before;
    if (designEveryLineDown && ctx.panel.systemType != 3) {
      int32_t x = first;
      for (int32_t steps = 0; steps < ctx.LineCount() && x >= 1 && x <= ctx.LineCount(); ++steps) {
        before.push_back({x, ctx.Line(x), ctx.Result(x)});
        DesignLine(ctx, x);
        x = ctx.Link(x).downLine;
      }
      for (const Before& line : before) {
        if (ctx.Link(line.line).dropIn == 1.0f) ctx.Link(line.line).dropIn = 0.5f;
      }
    }
    const Outcome designed = DesignBranch(ctx, first, kSolvePass);
    for (const Before& line : before) {
      if (ctx.Link(line.line).dropIn != 0.5f) continue;
      ctx.Line(line.line) = line.record;
      ctx.Result(line.line) = line.result;
      ctx.Link(line.line).dropIn = 1.0f;
    }
    if (designed == Outcome::Stopped) failed = true;
    if (Stopped(designed)) return false;
  }
  return true;
}

Outcome PlainSolve(EngineContext& ctx) {
  EnsureLineTables(ctx);
  const bool designMode = ctx.panel.solveMode == "D";
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    model::SewerLine& line = ctx.Line(i);
    const double gs = GroundSlope(line);
    if ((gs > 0.4 || gs < -0.1) && ctx.panel.excelMode == 0) {
      ctx.feedback.MarkError({i, LineEnd::Start}, 151,
                             "Error #151 :Gr-Slope= " + support::NumberText(gs));
    }
    const bool existing = line.status.HasFlag(U'E');
    const bool slopeGiven = line.status.HasFlag(U'S');
    if (line.slope <= 0.0f || (!existing && !slopeGiven && designMode)) {
      if (!existing) line.slope = static_cast<float>(gs <= 0.0 ? 0.001 : gs);
    }
  }
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) ComputeDesignFlows(ctx, i);
  bool failed = false;
  if (!PlainPass(ctx, false, failed) || !PlainPass(ctx, true, failed)) return Outcome::Cancelled;
  failed = failed || ctx.state.sizingError;
  ctx.state.optimizeCost = "No";
  SettleNetworkInfiltration(ctx);
  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  ctx.state.solveState = 2;
  return failed ? Outcome::Stopped : Outcome::Done;
}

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
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

void Prepare(GeneratedNetwork& net, const Variant& v) {
  bench::GenerateNetwork(v.lines, v.seed, net);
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

class SolvePasses : public ::testing::TestWithParam<Variant> {};

TEST_P(SolvePasses, DesignTheSameTablesAsDesigningEveryLineDown) {
  const Variant& v = GetParam();
  auto solved = std::make_unique<GeneratedNetwork>();
  auto plain = std::make_unique<GeneratedNetwork>();
  Prepare(*solved, v);
  Prepare(*plain, v);

  const Outcome outcome = SolveNetwork(solved->ctx);
  const Outcome expected = PlainSolve(plain->ctx);
  EXPECT_EQ(outcome, expected);

  const auto& lines = solved->network.sewerLines;
  const auto& plainLines = plain->network.sewerLines;
  ASSERT_EQ(lines.size(), plainLines.size());
  int32_t differing = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!(lines[i] == plainLines[i])) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(SameBits(solved->state.results, plain->state.results));
  EXPECT_TRUE(SameBits(solved->state.links, plain->state.links));
  EXPECT_TRUE(SameBits(solved->state.branches, plain->state.branches));
  EXPECT_TRUE(SameBits(solved->state.sheetSpans, plain->state.sheetSpans));
  EXPECT_EQ(std::memcmp(&solved->state.manningN, &plain->state.manningN, sizeof(float)), 0);
  EXPECT_EQ(solved->state.sizingError, plain->state.sizingError);
  EXPECT_EQ(solved->state.abortFlag, plain->state.abortFlag);
  EXPECT_EQ(solved->state.branchCostPerMetre, plain->state.branchCostPerMetre);
  EXPECT_EQ(solved->state.solveState, plain->state.solveState);
  // The comparison means something only when the design changed the lines.
  int32_t designed = 0;
  for (int32_t i = 1; i <= v.lines; ++i)
    designed += lines[static_cast<size_t>(i)].diameter > 0.0f ? 1 : 0;
  EXPECT_GT(designed, v.lines / 2);
}

// The solve keeps its line designs in tables it does not clear, read only where a design has
// written them. A second solve in one program gets the memory the first one freed, full of the
// first network's designs: the second network must still be designed as if from nothing.
TEST(SolvePassesOnReusedMemory, DesignTheSameTablesAsDesigningEveryLineDown) {
  support::KeepFreedHeapForReuse();  // as the program does: freed memory serves what comes next
  const Variant first{"first", 3'000, 11, false, 0};
  const Variant second{"second", 3'000, 5, true, 0};
  auto earlier = std::make_unique<GeneratedNetwork>();
  auto solved = std::make_unique<GeneratedNetwork>();
  auto plain = std::make_unique<GeneratedNetwork>();
  Prepare(*earlier, first);
  Prepare(*solved, second);
  Prepare(*plain, second);
  ASSERT_NE(SolveNetwork(earlier->ctx), Outcome::Cancelled);
  EXPECT_EQ(SolveNetwork(solved->ctx), PlainSolve(plain->ctx));
  int32_t differing = 0;
  for (int32_t i = 1; i <= second.lines; ++i) {
    const auto l = static_cast<size_t>(i);
    if (!(solved->network.sewerLines[l] == plain->network.sewerLines[l])) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(SameBits(solved->state.results, plain->state.results));
  EXPECT_TRUE(SameBits(solved->state.links, plain->state.links));
}

INSTANTIATE_TEST_SUITE_P(
    GeneratedNetworks, SolvePasses,
    ::testing::Values(Variant{"small", 400, 3, false, 0}, Variant{"middle", 3'000, 11, false, 0},
                      Variant{"large", 8'000, 11, false, 0}, Variant{"flagged", 3'000, 5, true, 0},
                      Variant{"flaggedLarge", 8'000, 7, true, 0},
                      Variant{"smallTable", 3'000, 11, false, 4}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duvra::engine
