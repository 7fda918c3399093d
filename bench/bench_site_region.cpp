// Region on generated drawings of 10,000 and 100,000 sewer lines under a 10 x 10 grid of zones
// drawn on the "AREA-DENSITY" layer, a density text in every zone. Markers, zone contents and
// the line at each marker are all found through the drawing's spatial index, so the time per
// line stays nearly flat as the drawing grows.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "site/catchment_zones.h"

namespace {

using namespace duvra;

struct ZonedDrawing : bench::CommandDrawing {
  explicit ZonedDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    criteria.population1Type = criteria.population2Type = 1;
    cad::Block& model = document.ModelSpace();

    const auto perRow = static_cast<std::int64_t>(std::ceil(std::sqrt(double(lineCount))));
    const double pitch = 40.0;
    const double side = perRow * pitch;
    constexpr int kCells = 10;
    const double cell = side / kCells;
    for (int i = 0; i <= kCells; ++i)
      for (int j = 0; j < kCells; ++j) {
        model.AddLine({i * cell, j * cell, 0}, {i * cell, (j + 1) * cell, 0})
            .SetLayer("AREA-DENSITY");
        model.AddLine({j * cell, i * cell, 0}, {(j + 1) * cell, i * cell, 0})
            .SetLayer("AREA-DENSITY");
        model.AddText("D1=120", {i * cell + cell / 2, j * cell + cell / 2, 0}, 2.0)
            .SetLayer("DENSITY");
      }
    for (std::int64_t n = 1; n <= lineCount; ++n) {
      const double x = ((n - 1) % perRow) * pitch + 3, y = ((n - 1) / perRow) * pitch + 3;
      cad::Line& line = model.AddLine({x, y, 0}, {x + 30, y, 0});
      line.SetLayer("sewer");
      cad::XData sewer;
      sewer.Append(1001, "SEWER");
      for (int k = 1; k <= 15; ++k) {
        if (k == 1 || k == 2 || k == 8 || k == 15)
          sewer.Append(1000, "");
        else
          sewer.Append(1040, 0.0);
      }
      line.SetXData(sewer);
      cad::XData maa;
      maa.Append(1001, "MAA");
      maa.Append(1040, static_cast<double>(n));
      for (int k = 2; k <= 7; ++k) maa.Append(1040, 0.0);
      maa.Append(1000, "");
      maa.Append(1040, 0.0);
      maa.Append(1000, "");
      line.SetXData(maa);
    }
  }
};

void BM_Region(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto drawing = std::make_unique<ZonedDrawing>(state.range(0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(site::BuildCatchmentZones(drawing->context, "sewer"));
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Region)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
