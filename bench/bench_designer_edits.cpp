// One design edit in the profile designer on a solved network of 100,000 lines: the slope of the
// current line typed into the slope box, the branch below it redesigned and the sheet redrawn.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"

namespace {

using duvra::bench::GeneratedNetwork;
namespace designer = duvra::profile::designer;

void BM_SlopeEdit(benchmark::State& state) {
  GeneratedNetwork net;
  duvra::bench::GenerateNetwork(static_cast<int32_t>(state.range(0)), 11, net);
  net.state.BeginCommand();
  net.panel.excelMode = -1;  // link by the generated manhole names
  duvra::model::ApplyDefaultSettings(net.settings);
  int checked = 0;
  duvra::engine::CheckNetworkData(net.ctx, checked);
  duvra::engine::SolveNetwork(net.ctx);

  auto session = std::make_unique<duvra::session::Session>();
  session->network = net.network;
  session->engine = net.state;
  session->criteria = net.criteria;
  session->panel = net.panel;
  session->settings = net.settings;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "duvra-bench-designer-edits";
  std::filesystem::create_directories(folder);
  session->panel.settingsPath = (folder / "duvra.cfg").string();
  duvra::bench::SilentFeedback feedback;
  designer::Designer d(*session, feedback, duvra::model::ProgramFolders{folder, folder});
  if (!d.Open()) {
    state.SkipWithError("the designer did not open");
    return;
  }
  designer::DesignEdits edits(d, *session, feedback);
  // Lines from the current line down to the outfall: what one edit redesigns.
  int below = 0;
  for (int32_t i = edits.CurrentLine(); i > 0 && below <= session->network.lineCount;
       i = session->engine.links[static_cast<size_t>(i)].downLine) {
    ++below;
  }
  bool high = false;
  for (auto _ : state) {
    edits.TypeSlope(high ? "13" : "12");
    high = !high;
    edits.ClickSlope();
  }
  state.counters["redesigns"] = edits.RedesignCount();
  state.counters["linesBelow"] = below;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SlopeEdit)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
