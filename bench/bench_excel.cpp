// Set Excel and Get Excel of a generated network of 100,000 lines (target: each under 5 s):
// the whole command, from the line links rebuilt to the file written, and from the file read to
// the tables committed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "excel/get_excel.h"
#include "excel/set_excel.h"
#include "network_generator.h"
#include "session/session.h"
#include "ui/service.h"

namespace {

using namespace duvra;

// Picks `workbook` in every file dialog and answers every box with OK.
class SilentUi final : public ui::Service {
 public:
  std::string workbook;
  ui::Answer message(std::string_view, ui::Buttons, ui::DefaultButton) override {
    return ui::Answer::ok;
  }
  std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> openFileName(const ui::FileRequest&) override { return workbook; }
  std::optional<std::string> saveFileName(const ui::FileRequest&) override { return workbook; }
  std::optional<ui::Point> getPoint(const ui::PointRequest&) override { return {}; }
  void showDrawingWindow() override {}
  void showProgramWindow() override {}
  void acquireKeyboard() override {}
  bool cancelKeyPressed() override { return false; }
  void beginCommand() override {}
  void endCommand() override {}
};

constexpr int kLines = 100000;

// A session holding the generated network, working from workbook data.
void LoadGenerated(session::Session& session) {
  bench::GeneratedNetwork generated;
  bench::GenerateNetwork(kLines, 2026, generated);
  session.network = generated.network;
  session.criteria = generated.criteria;
  session.engine = generated.state;
  session.panel.excelMode = -1;
}

std::string WorkbookPath() {
  return (std::filesystem::temp_directory_path() / "duvra-bench-excel.xlsx").string();
}

void BM_SetExcel(benchmark::State& state) {
  session::Session session;
  LoadGenerated(session);
  SilentUi ui;
  ui.workbook = WorkbookPath();
  for (auto _ : state) {
    std::filesystem::remove(ui.workbook);
    session::CommandReply reply;
    if (!excel::SetExcel(session, ui, {}, reply).done()) state.SkipWithError("Set Excel failed");
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_SetExcel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetExcel(benchmark::State& state) {
  session::Session source;
  LoadGenerated(source);
  SilentUi ui;
  ui.workbook = WorkbookPath();
  session::CommandReply reply;
  std::filesystem::remove(ui.workbook);
  if (!excel::SetExcel(source, ui, {}, reply).done()) state.SkipWithError("Set Excel failed");
  for (auto _ : state) {
    session::Session session;
    if (!excel::GetExcel(session, ui, {}, reply).done()) state.SkipWithError("Get Excel failed");
    if (session.network.lineCount != kLines) state.SkipWithError("lines lost");
  }
  std::filesystem::remove(ui.workbook);
}
BENCHMARK(BM_GetExcel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
