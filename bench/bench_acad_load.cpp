// Get Data and Draw Plan on drawings of 10,000 and 100,000 numbered sewer lines with their
// records: the whole load or redraw must take seconds, not minutes.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "acad/connect.h"
#include "acad/draw_plan.h"
#include "acad/get_data.h"
#include "acad/records.h"

namespace {

using namespace duvra;

// Fills the model space and connects the session in its constructor, so a benchmark that builds it
// before its loop leaves this work out of the timing.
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
      record.diameter = 200.0f;
      record.slope = 0.005f;
      line.SetXData(acad::SewerRecord(record));
    }
    acad::ConnectAcad(app, session, panel, context.feedback);
  }
};

void BM_GetData(benchmark::State& state) {
  Drawing drawing(state.range(0));
  // Every pass loads the same drawing again into the same session.
  for (auto _ : state) {
    const auto result = acad::GetData(drawing.context, {"sewer", "All"});
    benchmark::DoNotOptimize(result.outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetData)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DrawPlan(benchmark::State& state) {
  Drawing drawing(state.range(0));
  // Loaded once, untimed, so the loop measures the redraw alone.
  acad::GetData(drawing.context, {"sewer", "All"});
  for (auto _ : state) {
    const auto outcome = acad::DrawPlan(drawing.context, {"sewer", true});
    benchmark::DoNotOptimize(outcome);
  }
  // Counts lines, not redraws: 3 passes over 100,000 lines give 300,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawPlan)->Arg(10'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
