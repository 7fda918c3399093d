// The plan tools on generated drawings of 10,000 and 100,000 matched sewer lines with a name
// text at every line start: Main, Set Length, Err-Display, Data Reset, Update DWG and Get Mh.
// Each walks the lines once and searches only around a line through the drawing's spatial
// index, so the time per line stays nearly flat as the drawing grows.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "acad/connect.h"
#include "bench_drawing_support.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "netedit/match_network.h"
#include "plantools/data_reset.h"
#include "plantools/length_texts.h"
#include "plantools/main_line_copy.h"
#include "plantools/manhole_texts.h"
#include "ui/testing/default_service.h"

namespace {

using namespace duvra;

cad::XData SewerRecord(const std::string& from, const std::string& lateral) {
  cad::XData r;
  r.Append(1001, cad::Value("SEWER"));
  r.Append(1000, cad::Value(from));
  r.Append(1000, cad::Value(""));
  for (double v : {0.0, 1.0, 1.5, 50.0, 60.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(lateral));
  for (int i = 9; i <= 20; ++i) r.Append(1040, cad::Value(0.0));
  return r;
}

cad::XData MaaRecord(const std::string& identity) {
  cad::XData r;
  r.Append(1001, cad::Value("MAA"));
  for (int i = 1; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value(identity));
  r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value(""));
  return r;
}

// A comb network on a 30-unit grid: a main line (colour 7) along y = 0 toward the outfall at the
// origin and a lateral up every column, each line with its records and a name text at its start;
// matched.
struct CombDrawing : bench::CommandDrawing {
  explicit CombDrawing(std::int64_t lineCount) {
    cad::Document& document = AttachSession();
    acad::DefineStandardBlocks(document);
    // What Start leaves in every drawing it prepares: the date of the last preparation.
    document.Dictionaries().Add("Lastdate").AddXRecord("projecttag");
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lineCount)))) + 1;
    cad::Block& space = document.ModelSpace();
    document.BeginBulkLoad();
    std::int64_t made = 0;
    auto add = [&](int c0, int r0, int c1, int r1, const std::string& lateral, int colour) {
      const cad::Point3 from{c0 * 30.0, r0 * 30.0, 100.0};
      cad::Line& line = space.AddLine(from, {c1 * 30.0, r1 * 30.0, 99.0});
      line.SetLayer("sewer");
      line.SetColor(colour);
      const std::string name = "MH" + std::to_string(made);
      line.SetXData(SewerRecord(name, lateral));
      line.SetXData(MaaRecord(lateral));
      space.AddText(name, from, 2.0).SetLayer("MH-TEXT");
      ++made;
    };
    for (int col = 0; col + 1 < side && made < lineCount; ++col) add(col + 1, 0, col, 0, "M", 7);
    for (int col = 0; col < side && made < lineCount; ++col) {
      for (int row = 0; row + 1 < side && made < lineCount; ++row) {
        add(col, row + 1, col, row, "L" + std::to_string(col), 3);
      }
    }
    document.EndBulkLoad();
    netedit::MatchNetwork(context, "sewer");
  }

  // The loaded network as Get Data and Solve leave what Main reads: the lines, their links and
  // totals.
  void LoadForMain() {
    const auto n = static_cast<std::int32_t>(session.lineObjects.size()) - 1;
    network.lineCount = n;
    engine.ResetLineTables(n);
    for (std::int32_t k = 1; k <= n; ++k) {
      const cad::XData maa = session.lineObjects[static_cast<std::size_t>(k)]->GetXData("MAA");
      auto& link = engine.links[static_cast<std::size_t>(k)];
      link.downLine = static_cast<std::int32_t>(maa.Number(2));
      link.mainUpLine = static_cast<std::int32_t>(maa.Number(3));
      link.sideLine1 = static_cast<std::int32_t>(maa.Number(4));
      engine.results[static_cast<std::size_t>(k)] = {.area1Total = 2.0f, .pop1Total = 100.0f};
    }
    criteria.population1Type = 1;
    criteria.population2Type = 2;
  }
};

// Answers every box with Yes.
struct YesService : ui::testing::DefaultService {
  YesService() { answer = ui::MessageAnswer::Yes; }
};

template <class Prepare, class Command>
void Measure(benchmark::State& state, Prepare prepare, Command command) {
  for (auto _ : state) {
    state.PauseTiming();
    auto drawing = std::make_unique<CombDrawing>(state.range(0));
    prepare(*drawing);
    state.ResumeTiming();
    if (command(*drawing) != plantools::Outcome::Done) {
      state.SkipWithError("did not run to its end");
      break;
    }
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Nothing(CombDrawing&) {}

void BM_Main(benchmark::State& state) {
  Measure(
      state, [](CombDrawing& d) { d.LoadForMain(); },
      [](CombDrawing& d) { return plantools::CopyMainLines(d.context); });
}

void BM_SetLength(benchmark::State& state) {
  Measure(state, Nothing,
          [](CombDrawing& d) { return plantools::SetLengthTexts(d.context, "sewer", ">20"); });
}

void BM_ErrDisplay(benchmark::State& state) {
  Measure(
      state, [](CombDrawing& d) { plantools::SetLengthTexts(d.context, "sewer", ">20"); },
      [](CombDrawing& d) { return plantools::ToggleErrorMarks(d.context); });
}

void BM_DataReset(benchmark::State& state) {
  YesService yes;
  Measure(state, Nothing, [&yes](CombDrawing& d) {
    acad::AcadContext context{d.session, d.network, d.criteria, d.panel, d.engine, d.settings, yes};
    return plantools::ResetNetworkData(context, "sewer");
  });
}

void BM_UpdateDwg(benchmark::State& state) {
  Measure(state, Nothing,
          [](CombDrawing& d) { return plantools::UpdateDrawing(d.context, "sewer"); });
}

void BM_GetMh(benchmark::State& state) {
  Measure(state, Nothing,
          [](CombDrawing& d) { return plantools::GetManholeNames(d.context, "sewer"); });
}

#define PLANTOOLS_BENCHMARK(name)     \
  BENCHMARK(name)                     \
      ->Arg(10'000)                   \
      ->Arg(100'000)                  \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(2)                 \
      ->Complexity(benchmark::oN)

PLANTOOLS_BENCHMARK(BM_Main);
PLANTOOLS_BENCHMARK(BM_SetLength);
PLANTOOLS_BENCHMARK(BM_ErrDisplay);
PLANTOOLS_BENCHMARK(BM_DataReset);
PLANTOOLS_BENCHMARK(BM_UpdateDwg);
PLANTOOLS_BENCHMARK(BM_GetMh);

}  // namespace

BENCHMARK_MAIN();
