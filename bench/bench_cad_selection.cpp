// Cost of one crossing-window query at a line end, on sewer-like grids of 10,000 and 100,000
// lines. With the per-space R-tree the cost per query grows like log n, not like n.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "cad/document.h"

namespace {

using duvra::cad::Document;
using duvra::cad::Line;
using duvra::cad::Point3;
using duvra::cad::SelectMode;

// A grid network: manholes 30 units apart, a line along every grid edge (up to four lines
// meet at a manhole, as in a real network), with a little jitter and ground levels in z.
struct GridDrawing {
  std::unique_ptr<Document> document = std::make_unique<Document>();
  std::vector<Point3> lineEnds;

  explicit GridDrawing(std::int64_t lineCount) {
    const int side = static_cast<int>(std::ceil(std::sqrt(lineCount / 2.0))) + 1;
    std::uint32_t seed = 12345;
    auto jitter = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / double(1 << 24) - 0.5;
    };
    std::vector<Point3> manholes;
    for (int row = 0; row < side; ++row)
      for (int col = 0; col < side; ++col)
        manholes.push_back({col * 30.0 + jitter(), row * 30.0 + jitter(), 100.0 + jitter()});
    auto& space = document->ModelSpace();
    std::int64_t made = 0;
    for (int row = 0; row < side && made < lineCount; ++row)
      for (int col = 0; col < side && made < lineCount; ++col) {
        const Point3& from = manholes[row * side + col];
        if (col + 1 < side && made < lineCount) {
          space.AddLine(from, manholes[row * side + col + 1]);
          ++made;
        }
        if (row + 1 < side && made < lineCount) {
          space.AddLine(from, manholes[(row + 1) * side + col]);
          ++made;
        }
      }
    space.ForEach([this](duvra::cad::Entity& e) {
      const auto& line = static_cast<Line&>(e);
      lineEnds.push_back(line.StartPoint());
      lineEnds.push_back(line.EndPoint());
    });
  }
};

void BM_CrossingQueryAtLineEnd(benchmark::State& state) {
  GridDrawing drawing(state.range(0));
  auto& set = drawing.document->SelectionSets().Add("ss4");
  std::size_t next = 0;
  std::size_t hits = 0;
  for (auto _ : state) {
    const Point3& end = drawing.lineEnds[next];
    next = (next + 1) % drawing.lineEnds.size();
    set.Clear();
    set.Select(SelectMode::kCrossing, end, end, duvra::cad::Filter{{0, "LINE"}});
    hits += set.Count();
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.counters["hits/query"] =
      benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrossingQueryAtLineEnd)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_SmallWindowAtLineEnd(benchmark::State& state) {
  GridDrawing drawing(state.range(0));
  auto& set = drawing.document->SelectionSets().Add("ss4");
  std::size_t next = 0;
  for (auto _ : state) {
    const Point3& end = drawing.lineEnds[next];
    next = (next + 1) % drawing.lineEnds.size();
    set.Clear();
    set.Select(SelectMode::kCrossing, {end.x - 0.1, end.y - 0.1, 0}, {end.x + 0.1, end.y + 0.1, 0});
    benchmark::DoNotOptimize(set.Count());
  }
}
BENCHMARK(BM_SmallWindowAtLineEnd)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Building the drawing (creation plus index maintenance) per line.
void BM_AddLines(benchmark::State& state) {
  for (auto _ : state) {
    GridDrawing drawing(state.range(0));
    benchmark::DoNotOptimize(drawing.lineEnds.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddLines)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
