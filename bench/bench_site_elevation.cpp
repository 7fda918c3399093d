// Elv-set and Gelv on generated drawings of 10,000 and 100,000 lines: chains of 30-unit lines on a
// grid, an elevation code every 12 units in both directions (so every window of 20 holds a few
// dozen codes). Every look-up of codes or labels near a point goes through the drawing's spatial
// index, so the time per line stays nearly flat as the drawing grows.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "acad/connect.h"
#include "site/ground_elevation.h"

namespace {

using namespace duvra;

struct SurveyedDrawing : bench::CommandDrawing {
  explicit SurveyedDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    acad::DefineStandardBlocks(document);

    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lineCount))));
    cad::Block& space = document.ModelSpace();
    document.BeginBulkLoad();
    std::int64_t made = 0;
    for (int row = 0; row < side && made < lineCount; ++row) {
      for (int col = 0; col < side && made < lineCount; ++col, ++made) {
        cad::Line& line =
            space.AddLine({col * 30.0 + 30.0, row * 30.0, 0.0}, {col * 30.0, row * 30.0, 0.0});
        line.SetLayer("sewer");
      }
    }
    for (double x = -5.0; x < side * 30.0 + 30.0; x += 12.0) {
      for (double y = -7.0; y < side * 30.0; y += 12.0) {
        cad::Text& code =
            space.AddText(std::to_string(100.0 + 0.001 * x + 0.002 * y), {x, y, 0.0}, 0.5);
        code.SetLayer("ELEVATION");
      }
    }
    space.InsertBlock({0.0, 0.0, 0.0}, "Endblock", 1.0, 1.0, 1.0, 0.0);
    document.EndBulkLoad();
  }
};

void BM_ElvSet(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto drawing = std::make_unique<SurveyedDrawing>(state.range(0));
    state.ResumeTiming();
    site::InterpolateGroundElevations(drawing->context, "sewer", "20");
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ElvSet)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Gelv(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto drawing = std::make_unique<SurveyedDrawing>(state.range(0));
    site::InterpolateGroundElevations(drawing->context, "sewer", "20");
    state.ResumeTiming();
    site::ApplyGelvTexts(drawing->context, "sewer");
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Gelv)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
