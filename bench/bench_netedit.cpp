// Edit and Match on generated raw drawings of 10,000 and 100,000 lines: lines drawn by hand on
// the sewer layer without records, some against the flow, ends a few hundredths apart, one end
// block at the outfall. Every search at a line or node goes through the drawing's spatial index,
// so the time per line stays nearly flat as the drawing grows.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "acad/connect.h"
#include "netedit/edit_network.h"
#include "netedit/match_network.h"

namespace {

using namespace duvra;

// A comb network on a 30-unit grid: a main line along y = 0 toward the outfall at the origin
// and a branch up every column. Every seventh line is drawn against the flow; line ends are
// jittered by up to 0.04 so that they meet only within the coincidence window.
struct RawDrawing : bench::CommandDrawing {
  explicit RawDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    acad::DefineStandardBlocks(document);

    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lineCount)))) + 1;
    std::uint32_t seed = 2026;
    auto jitter = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return ((seed >> 8) / double(1 << 24) - 0.5) * 0.08;
    };
    auto manhole = [&](int col, int row) {
      return cad::Point3{col * 30.0 + jitter(), row * 30.0 + jitter(), 100.0 + 0.01 * (col + row)};
    };
    cad::Block& space = document.ModelSpace();
    document.BeginBulkLoad();
    std::int64_t made = 0;
    auto add = [&](const cad::Point3& from, const cad::Point3& to) {
      cad::Line& line = made % 7 == 3 ? space.AddLine(to, from) : space.AddLine(from, to);
      line.SetLayer("sewer");
      ++made;
    };
    for (int col = 0; col + 1 < side && made < lineCount; ++col)
      add(manhole(col + 1, 0), manhole(col, 0));
    for (int col = 0; col < side && made < lineCount; ++col) {
      for (int row = 0; row + 1 < side && made < lineCount; ++row) {
        add(manhole(col, row + 1), manhole(col, row));
      }
    }
    space.InsertBlock({0.0, 0.0, 100.0}, "Endblock", 1.0, 1.0, 1.0, 0.0);
    document.EndBulkLoad();
  }
};

void BM_Edit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto drawing = std::make_unique<RawDrawing>(state.range(0));
    state.ResumeTiming();
    const auto outcome = netedit::EditNetwork(drawing->context, "sewer");
    if (outcome != netedit::Outcome::Done) state.SkipWithError("Edit did not run to its end");
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Edit)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

void BM_Match(benchmark::State& state) {
  RawDrawing drawing(state.range(0));
  if (netedit::EditNetwork(drawing.context, "sewer") != netedit::Outcome::Done) {
    state.SkipWithError("Edit did not run to its end");
    return;
  }
  for (auto _ : state) {
    const auto outcome = netedit::MatchNetwork(drawing.context, "sewer");
    if (outcome != netedit::Outcome::Done) state.SkipWithError("Match did not run to its end");
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Match)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
