// The table editor's SEWER table on generated networks of 10,000 and 100,000 lines: the fill
// (one catalogue read per cell) must stay well under 2 s at 100,000 lines; the undo snapshot of
// the whole table is measured beside it.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "network_generator.h"
#include "tables/grid_editor.h"

namespace {

using namespace duvra;

struct Tables : bench::CommandDrawing {
  explicit Tables(std::int64_t lines) {
    bench::GeneratedNetwork generated;
    bench::GenerateNetwork(static_cast<std::int32_t>(lines), 7, generated);
    network = generated.network;
    engine = generated.state;
    criteria = generated.criteria;
  }
};

void BM_SewerTableFill(benchmark::State& state) {
  Tables tables(state.range(0));
  tables::GridEditor editor(tables.context);
  for (auto _ : state) {
    editor.LoadSewerTable();
    benchmark::DoNotOptimize(editor.Table().Rows());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SewerTableFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The Output table: 71 catalogue columns per line, then its file (none here: no saved drawing).
void BM_OutputTableFill(benchmark::State& state) {
  Tables tables(state.range(0));
  tables::GridEditor editor(tables.context);
  for (auto _ : state) {
    editor.LoadOutputTable();
    benchmark::DoNotOptimize(editor.Table().Rows());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OutputTableFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SewerTableSnapshot(benchmark::State& state) {
  Tables tables(state.range(0));
  tables::GridEditor editor(tables.context);
  editor.LoadSewerTable();
  for (auto _ : state) {
    editor.ResetUndoList();
    editor.MakeUndoBuffer();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SewerTableSnapshot)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
