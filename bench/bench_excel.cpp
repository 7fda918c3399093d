// Set Excel and Get Excel of a generated network of 100,000 lines (target: each under 5 s):
// the whole command, from the line links rebuilt to the file written, and from the file read to
// the tables committed. The import window's "OK" on the same workbook's sheet "sewer": the
// import (rows read, laterals named, links, branches and sheets) and the synchronisation by
// manhole names of the loaded network.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "excel/get_excel.h"
#include "excel/import_sheet.h"
#include "excel/set_excel.h"
#include "network_generator.h"
#include "session/session.h"
#include "ui/service.h"
#include "ui/service_feedback.h"
#include "ui/testing/default_service.h"

namespace {

using namespace duvra;

// Picks the workbook in every file dialog and answers every box with OK.
struct SilentUi : ui::testing::DefaultService {
  SilentUi() { answer = ui::MessageAnswer::Ok; }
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
  ui.fileName = WorkbookPath();
  for (auto _ : state) {
    std::filesystem::remove(ui.fileName);
    ui::ServiceFeedback said(ui);
    if (!excel::SetExcel(session, ui, said).IsDone()) state.SkipWithError("Set Excel failed");
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_SetExcel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetExcel(benchmark::State& state) {
  session::Session source;
  LoadGenerated(source);
  SilentUi ui;
  ui.fileName = WorkbookPath();
  ui::ServiceFeedback said(ui);
  std::filesystem::remove(ui.fileName);
  if (!excel::SetExcel(source, ui, said).IsDone()) state.SkipWithError("Set Excel failed");
  for (auto _ : state) {
    session::Session session;
    if (!excel::GetExcel(session, ui, said).IsDone()) state.SkipWithError("Get Excel failed");
    if (session.network.lineCount != kLines) state.SkipWithError("lines lost");
  }
  std::filesystem::remove(ui.fileName);
}
BENCHMARK(BM_GetExcel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sheet "sewer" of the generated network's workbook, written once.
const std::string& SewerWorkbook() {
  static const std::string path = [] {
    session::Session source;
    LoadGenerated(source);
    SilentUi ui;
    ui.fileName = WorkbookPath();
    std::filesystem::remove(ui.fileName);
    ui::ServiceFeedback said(ui);
    excel::SetExcel(source, ui, said);
    return ui.fileName;
  }();
  return path;
}

excel::ImportRequest SewerRequest(excel::ImportChoice choice) {
  excel::ImportRequest request;
  request.choice = choice;
  request.workbookPath = SewerWorkbook();
  request.sheetName = "sewer";
  for (int slot = excel::kSlotArea1; slot <= excel::kSlotY2; ++slot)
    request.map.items[static_cast<std::size_t>(slot)].ticked = true;
  return request;
}

void BM_ImportSheet(benchmark::State& state) {
  const excel::ImportRequest request = SewerRequest(excel::ImportChoice::Import);
  SilentUi ui;
  ui::ServiceFeedback feedback(ui);
  for (auto _ : state) {
    session::Session session;
    if (!excel::ImportOrSyncronize(session, ui, feedback, request).imported)
      state.SkipWithError("import failed");
    if (session.network.lineCount != kLines) state.SkipWithError("lines lost");
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_ImportSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SyncByNames(benchmark::State& state) {
  const excel::ImportRequest request = SewerRequest(excel::ImportChoice::ManholeFrom);
  session::Session session;
  LoadGenerated(session);
  SilentUi ui;
  ui::ServiceFeedback feedback(ui);
  for (auto _ : state) {
    if (excel::ImportOrSyncronize(session, ui, feedback, request).outcome != command::Outcome::Done)
      state.SkipWithError("synchronisation failed");
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_SyncByNames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
