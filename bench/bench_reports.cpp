// The table report and the depth report on generated networks of 10,000 and 100,000 lines, with
// the default column lists (55 columns over five tables): each must stay under 2 s at 100,000
// lines.

#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench_drawing_support.h"
#include "cad/document.h"
#include "model/settings.h"
#include "network_generator.h"
#include "tables/depth_report.h"
#include "tables/table_report.h"

namespace {

using namespace duvra;
namespace fs = std::filesystem;

// Keeps one generated network and its output folder for the length of a benchmark; the folder is
// created with the object and deleted with it.
struct Reports : bench::CommandDrawing {
  fs::path folder =
      fs::temp_directory_path() / ("duvra-bench-reports-" + std::to_string(::getpid()));
  // Built from folder, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  model::ProgramFolders folders{folder / "program", folder / "user"};

  explicit Reports(std::int64_t lines) {
    // Needed only while the constructor runs; its parts are assigned to the members of the base,
    // which the reports then work on.
    bench::GeneratedNetwork generated;
    bench::GenerateNetwork(static_cast<std::int32_t>(lines), 7, generated);
    network = generated.network;
    engine = generated.state;
    criteria = generated.criteria;
    model::ApplyDefaultSettings(settings);
    fs::create_directories(folder);
    // The table report is later found beside this drawing under the same base name, as town.prn.
    AttachSession().SetFullName((folder / "town.dwg").string());
  }
  ~Reports() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the program.
    fs::remove_all(folder, ignored);
  }
};

void BM_TableReport(benchmark::State& state) {
  Reports reports(state.range(0));
  for (auto _ : state) {
    const command::Outcome outcome = tables::WriteTableReport(reports.context, reports.folders);
    if (!outcome.IsDone()) state.SkipWithError("the table report was not written");
  }
  // Read while reports still exists, since its destructor deletes the folder.
  state.counters["bytes"] = static_cast<double>(fs::file_size(reports.folder / "town.prn"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TableReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DepthReport(benchmark::State& state) {
  Reports reports(state.range(0));
  for (auto _ : state) {
    const command::Outcome outcome = tables::WriteDepthReport(reports.context);
    if (!outcome.IsDone()) state.SkipWithError("the depth report was not written");
  }
  // Items are lines, so the rate shown is lines per second: 5 iterations at 10,000 lines count as
  // 50,000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DepthReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
