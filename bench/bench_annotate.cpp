// Set Data and SetDataBlock on drawings of 10,000 and 100,000 loaded and designed sewer lines:
// the time must grow about linearly with the lines (T(100k) / T(10k) at most 12).

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "acad/connect.h"
#include "acad/get_data.h"
#include "acad/records.h"
#include "annotate/data_blocks.h"
#include "annotate/set_data.h"
#include "bench_drawing_support.h"

namespace {

using namespace duvra;

// Lines in runs of 300 along x, each run ending at an outfall, loaded with Get Data and given
// the design tables a solve leaves.
struct Drawing : bench::CommandDrawing {
  explicit Drawing(std::int64_t lines) {
    cad::Block& space = app.ActiveDocument().ModelSpace();
    for (std::int64_t i = 0; i < lines; ++i) {
      const double x = static_cast<double>(i % 300) * 30.0;
      const double y = static_cast<double>(i / 300) * 30.0;
      cad::Line& line = space.AddLine({x, y, 100.0}, {x + 30.0, y, 99.5});
      line.SetLayer("sewer");
      line.SetXData(acad::MaaRecord(static_cast<std::int32_t>(i + 1), 0, 0, 0, 0));
      model::SewerLine record;
      record.fromManhole = "MH" + std::to_string(i);
      record.toManhole = "MH" + std::to_string(i + 1);
      record.lateralName = "MAIN";
      record.diameter = 200.0f;
      record.slope = 0.005f;
      record.invertUp = 98.0f;
      line.SetXData(acad::SewerRecord(record));
    }
    acad::ConnectAcad(app, session, panel, context.feedback);
    acad::GetData(context, {"sewer", "All"});
    const auto count = network.lineCount;
    engine.ResetLineTables(count);
    for (std::int32_t k = 1; k <= count; ++k) {
      network.sewerLines[static_cast<std::size_t>(k)].invertUp = 98.0f;
      network.sewerLines[static_cast<std::size_t>(k)].invertDown = 97.85f;
      engine.links[static_cast<std::size_t>(k)].downLine = k % 300 == 0 ? 0 : k + 1;
      engine.results[static_cast<std::size_t>(k)].qDesign = 12.5f;
    }
    engine.solveState = 2;
  }
};

void BM_SetData(benchmark::State& state) {
  Drawing drawing(state.range(0));
  for (auto _ : state) {
    const auto outcome = annotate::SetDataToPlan(drawing.context);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetData)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SetDataBlock(benchmark::State& state) {
  Drawing drawing(state.range(0));
  for (auto _ : state) {
    const auto outcome = annotate::SetDataBlocks(drawing.context);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetDataBlock)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
