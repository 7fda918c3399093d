// The profile output of every sheet of a solved network, on 1,000 (or 2,500) and 25,000 lines:
// into one DXF file through the designer (each sheet shown, then drawn into the file), and Draw
// All in Block-Attrib mode into the paper space of a new drawing (the profile blocks defined on
// the first sheet). The time per sheet does not grow with the network.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "session/session.h"
#include "ui/testing/default_service.h"

namespace {

using duvra::bench::GeneratedNetwork;
namespace fs = std::filesystem;

// Solved networks by size, made once.
GeneratedNetwork& Solved(int32_t lines) {
  // Both benchmarks ask for 25,000 lines and share that network, while 1,000 and 2,500 are each
  // built for one of them. A benchmark must not change what it gets from here, or the next one
  // would start from a different state; both therefore work on a session of their own.
  static std::map<int32_t, std::unique_ptr<GeneratedNetwork>> cache;
  auto& slot = cache[lines];
  if (!slot) {
    slot = std::make_unique<GeneratedNetwork>();
    duvra::bench::GenerateNetwork(lines, 11, *slot);
    // The order matters: the command begins and the settings are filled before the check, and the
    // check runs before the solve, all on one context.
    slot->state.BeginCommand();
    slot->panel.excelMode = -1;  // link by the generated manhole names
    duvra::model::ApplyDefaultSettings(slot->settings);
    int checked = 0;
    duvra::engine::CheckNetworkData(slot->ctx, checked);
    duvra::engine::SolveNetwork(slot->ctx);
  }
  return *slot;
}

void BM_AllSheetsDxf(benchmark::State& state) {
  GeneratedNetwork& net = Solved(static_cast<int32_t>(state.range(0)));
  auto session = std::make_unique<duvra::session::Session>();
  session->network = net.network;
  session->engine = net.state;
  session->criteria = net.criteria;
  session->panel = net.panel;
  session->settings = net.settings;
  // The process id in the name keeps two runs at the same time from writing into, or deleting,
  // each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("duvra-bench-profile-output-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  session->panel.settingsPath = (folder / "duvra.cfg").string();
  duvra::bench::SilentFeedback feedback;
  duvra::profile::designer::Designer designer(*session, feedback,
                                              duvra::model::ProgramFolders{folder, folder});
  // Opened once before the loop, so the sheeting and the first view are not counted in the time
  // per sheet.
  if (!designer.Open()) {
    state.SkipWithError("the designer did not open");
    return;
  }
  const std::string path = (folder / "all.dxf").string();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    duvra::profile::output::DxfOutputFile file(path);
    duvra::profile::output::DrawAllSheets(designer, file);
    // Finishing the file lies inside the clock, so completing the output counts toward the time
    // per sheet. The file size read after the loop relies on it too.
    file.Finish();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const auto sheets = static_cast<double>(designer.SheetList().size());
  state.counters["sheets"] = sheets;
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  // The seconds are summed over all iterations, so they are divided by sheets times iterations:
  // 0.2 s for 50 sheets in one iteration gives 0.2 * 1000 / 50 = 4 ms. Without sheets the result
  // is 0 rather than a division by zero.
  state.counters["ms_per_sheet"] =
      sheets > 0 ? seconds * 1e3 / (sheets * static_cast<double>(state.iterations())) : 0.0;
  fs::remove_all(folder);
}
BENCHMARK(BM_AllSheetsDxf)->Arg(1000)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawAllIntoPaperSpace(benchmark::State& state) {
  GeneratedNetwork& net = Solved(static_cast<int32_t>(state.range(0)));
  auto session = std::make_unique<duvra::session::Session>();
  session->network = net.network;
  session->engine = net.state;
  session->criteria = net.criteria;
  session->panel = net.panel;
  // Solved left -1 in the panel assigned just above, so this must follow that assignment. Only the
  // session's panel changes; the cached network keeps its -1 for later use.
  session->panel.excelMode = 0;  // the key plan and its block are drawn
  session->settings = net.settings;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("duvra-bench-profile-paper-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  session->panel.settingsPath = (folder / "duvra.cfg").string();
  duvra::bench::SilentFeedback feedback;
  duvra::profile::designer::Designer designer(*session, feedback,
                                              duvra::model::ProgramFolders{folder, folder});
  if (!designer.Open()) {
    state.SkipWithError("the designer did not open");
    return;
  }
  // The user picks the point (0, 0) and answers every box with its default.
  duvra::ui::testing::DefaultService ui;
  ui.point = duvra::ui::Point{0, 0, 0};
  duvra::profile::output::DrawPanel panel(designer, *session, ui, feedback);
  panel.panel.explodeAttributes = false;
  int sheets = 0;
  std::size_t entities = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration draws into a new document, made while the timer is paused. The session must
    // point to it before DrawAllSheets runs, and the entity count then covers this one pass.
    duvra::cad::Document& drawing = session->cad.Documents().Add();
    session->drawing.acadDoc = &drawing;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    sheets = panel.DrawAllSheets();
    // Assigned, not added up as in BM_AllSheetsDxf, so it holds the last pass alone and the time
    // per sheet below is not divided by the iterations: 0.5 s for 100 sheets gives 5 ms.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    entities = drawing.PaperSpace().Count();
  }
  // A pass that stopped early would show a flattering time, so a count that differs from the
  // designer's turns the result into an error.
  if (sheets != designer.SheetCount()) state.SkipWithError("not every sheet was drawn");
  state.counters["sheets"] = sheets;
  state.counters["paper_entities"] = static_cast<double>(entities);
  state.counters["ms_per_sheet"] = sheets > 0 ? seconds * 1000 / sheets : 0;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DrawAllIntoPaperSpace)
    ->Arg(2500)
    ->Arg(25000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
