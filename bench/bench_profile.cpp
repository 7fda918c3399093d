// The profile view: one sheet drawn to the screen's display list on solved networks of 1,000 and
// 100,000 lines (the pass visits only the sheet's positions, so both cost the same), and opening
// the designer (sheeting, extents, the first sheet) on 100,000 lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "profile/designer/designer.h"
#include "profile/render/sheet_drawing.h"
#include "profile/render/sheet_pass.h"
#include "profile/render/targets/screen_list.h"

namespace {

using duvra::bench::GeneratedNetwork;
namespace render = duvra::profile::render;

// Solved networks by size, made once.
GeneratedNetwork& Solved(int32_t lines) {
  // The map lives as long as the process, so each size is generated and solved by whichever
  // benchmark asks first and handed out ready-made afterwards. The 100,000-line network is built
  // once and serves all three benchmarks here. The entries hold pointers, so a returned reference
  // stays valid when another size is added.
  static std::map<int32_t, std::unique_ptr<GeneratedNetwork>> cache;
  auto& slot = cache[lines];
  // A size not seen before gets a null entry from the map's operator[], and that null marks it as
  // still to be built.
  if (!slot) {
    slot = std::make_unique<GeneratedNetwork>();
    duvra::bench::GenerateNetwork(lines, 11, *slot);
    slot->state.BeginCommand();
    slot->panel.excelMode = -1;  // link by the generated manhole names
    // The defaults go in before the check and the solve, as both run on the context of this same
    // network.
    duvra::model::ApplyDefaultSettings(slot->settings);
    int checked = 0;
    duvra::engine::CheckNetworkData(slot->ctx, checked);
    duvra::engine::SolveNetwork(slot->ctx);
  }
  return *slot;
}

void BM_DrawSheet(benchmark::State& state) {
  GeneratedNetwork& net = Solved(static_cast<int32_t>(state.range(0)));
  // The first span is taken below, so a network that solved without sheets must leave here.
  if (net.state.sheetSpans.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  const duvra::engine::SheetSpan span = net.state.sheetSpans[0];
  render::SheetView input;
  input.band1Low = span.bandAFirst;
  input.band1High = span.bandALast;
  input.band2Low = span.bandBFirst;
  input.band2High = span.bandBLast;
  // Low and high get the same value, so the selection is a single position: the last of band A, or
  // the last of band B when band A has none. With bandALast 12 both are 12; with bandALast 0 and
  // bandBLast 8 both are 8.
  input.selHigh = input.selLow = span.bandALast > 0 ? span.bandALast : span.bandBLast;
  std::size_t items = 0;
  for (auto _ : state) {
    // A new list in each iteration keeps the count at one sheet's items instead of a growing sum.
    // Building it, the plotter and the pass is therefore part of the measured time.
    render::ScreenList screen;
    // Only the screen target is set; the two null ones leave the plotter with nothing else to draw
    // to.
    render::Plotter plotter(render::PlotTargets{&screen, nullptr, nullptr});
    render::SheetPass pass(input, render::PlotMode::Screen,
                           render::SheetPassData{net.network, net.state, net.settings, {}, {}},
                           plotter, net.feedback);
    pass.Run();
    // Overwritten on every pass, so the counter shows the items of one sheet, not of the whole
    // run.
    items = screen.Items().size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DrawSheet)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The complete sheet: frames, labels, table rows and hydraulic texts, by profile type.
void BM_DrawCompleteSheet(benchmark::State& state) {
  GeneratedNetwork& net = Solved(static_cast<int32_t>(state.range(0)));
  if (net.state.sheetSpans.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  const duvra::engine::SheetSpan span = net.state.sheetSpans[0];
  render::SheetView input;
  input.band1Low = span.bandAFirst;
  input.band1High = span.bandALast;
  input.band2Low = span.bandBFirst;
  input.band2High = span.bandBLast;
  input.selHigh = input.selLow = span.bandALast > 0 ? span.bandALast : span.bandBLast;
  // The second number of Args picks the profile type: {100000, 2} draws type 2 on the 100,000-line
  // network.
  input.profileType = static_cast<std::int16_t>(state.range(1));
  input.showHydraulics = 1;
  std::size_t items = 0;
  for (auto _ : state) {
    render::ScreenList screen;
    render::Plotter plotter(render::PlotTargets{&screen, nullptr, nullptr});
    // Handed to the pass by address, so it is declared before the pass and outlives it.
    // BM_DrawSheet leaves this argument out.
    render::SheetDrawing drawing;
    render::SheetPass pass(input, render::PlotMode::Screen,
                           render::SheetPassData{net.network, net.state, net.settings, {}, {}},
                           plotter, net.feedback, &drawing);
    pass.Run();
    items = screen.Items().size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DrawCompleteSheet)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMicrosecond);

void BM_OpenDesigner(benchmark::State& state) {
  GeneratedNetwork& net = Solved(static_cast<int32_t>(state.range(0)));
  auto session = std::make_unique<duvra::session::Session>();
  session->network = net.network;
  session->engine = net.state;
  session->criteria = net.criteria;
  session->panel = net.panel;
  session->settings = net.settings;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "duvra-bench-profile";
  std::filesystem::create_directories(folder);
  // Set after the panel is assigned, which would otherwise overwrite it, and before the designer
  // opens.
  session->panel.settingsPath = (folder / "duvra.cfg").string();
  duvra::bench::SilentFeedback feedback;
  duvra::profile::designer::Designer designer(*session, feedback,
                                              duvra::model::ProgramFolders{folder, folder});
  for (auto _ : state) {
    // The same designer is opened again in each of the three iterations. SkipWithError does not
    // leave the loop by itself, hence the break.
    if (!designer.Open()) {
      state.SkipWithError("the designer did not open");
      break;
    }
  }
  state.counters["sheets"] = session->engine.sheetCount;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenDesigner)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
