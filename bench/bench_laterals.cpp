// By Len and Mhname on generated comb networks of 10,000 and 100,000 linked lines: a main line
// toward the outfall at the origin and a branch up every column, each branch its own lateral;
// and By Len on generated towns of the same sizes.
// The walks work on the loaded links and every search at a block uses the spatial index, so the
// time per line stays nearly flat as the drawing grows.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "instruction_count.h"
#include "acad/connect.h"
#include "acad/drawing_helpers.h"
#include "drawgen/town_drawing.h"
#include "netedit/edit_network.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"

namespace {

using namespace duvra;

struct LinkedDrawing : bench::CommandDrawing {
  explicit LinkedDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    acad::DefineStandardBlocks(document);
    acad::OpenXRecord(session, "Lastdate", "projecttag");

    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lineCount))));
    cad::Block& space = document.ModelSpace();
    document.BeginBulkLoad();
    std::int32_t made = 0;
    auto add = [&](const cad::Point3& from, const cad::Point3& to, const std::string& lateral) {
      cad::Line& line = space.AddLine(from, to);
      line.SetLayer("sewer");
      line.SetXData(netedit::NewSewerRecord(++made));
      cad::XData maa = netedit::NewMaaRecord(made);
      maa.values[8] = cad::Value(lateral);
      line.SetXData(maa);
    };
    auto at = [](int col, int row) { return cad::Point3{col * 30.0, row * 30.0, 0.0}; };
    for (int col = 1; col <= side && made < lineCount; ++col) {
      add(at(col, 0), at(col - 1, 0), "main");
      for (int row = side - 1; row >= 1 && made < lineCount; --row) {
        add(at(col, row), at(col, row - 1), "c" + std::to_string(col));
      }
    }
    space.InsertBlock(at(0, 0), "Endblock", 1, 1, 1, 0);
    document.EndBulkLoad();
    netedit::MatchNetwork(context, "sewer");
  }
};

void BM_ByLength(benchmark::State& state) {
  for (auto _ : state) {
    LinkedDrawing drawing(state.range(0));
    const auto begin = std::chrono::steady_clock::now();
    netedit::SetLateralsAndNames(drawing.context, "sewer", netedit::NamingMode::RankByLength, {});
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ByLength)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// By Len on a generated town after Edit and Match: a street grid with many short laterals, where
// the ordering of the laterals by name has tens of thousands of rows to place.
struct TownDrawing : bench::CommandDrawing {
  explicit TownDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    acad::DefineStandardBlocks(document);
    drawgen::DrawTown(document, {lineCount, 2026, 2, 3});
    netedit::EditNetwork(context, "sewer");
    netedit::MatchNetwork(context, "sewer");
  }
};

void BM_ByLengthTown(benchmark::State& state) {
  for (auto _ : state) {
    TownDrawing drawing(state.range(0));
    const auto begin = std::chrono::steady_clock::now();
    bench::StartCountingInstructions();
    const auto outcome = netedit::SetLateralsAndNames(drawing.context, "sewer",
                                                      netedit::NamingMode::RankByLength, {});
    bench::StopCountingInstructions();
    if (outcome != netedit::Outcome::Done) state.SkipWithError("By Len did not run to its end");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    state.counters["laterals"] = drawing.context.engine.branchCount;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ByLengthTown)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_Mhname(benchmark::State& state) {
  for (auto _ : state) {
    LinkedDrawing drawing(state.range(0));
    const auto begin = std::chrono::steady_clock::now();
    netedit::SetLateralsAndNames(drawing.context, "sewer", netedit::NamingMode::NameManholes, {});
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mhname)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
