// Get Data and Draw Plan on drawings of 10,000 and 100,000 numbered sewer lines with their
// records: the whole load or redraw must take seconds, not minutes.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "acad/connect.h"
#include "acad/draw_plan.h"
#include "acad/get_data.h"
#include "acad/records.h"
#include "cad/application.h"

namespace {

using namespace duvra;

// Answers every box with its default and never sees Esc.
class SilentService final : public ui::Service {
 public:
  ui::Answer message(std::string_view, ui::Buttons b, ui::DefaultButton d) override {
    return ui::defaultAnswer(b, d);
  }
  std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> openFileName(const ui::FileRequest&) override { return {}; }
  std::optional<std::string> saveFileName(const ui::FileRequest&) override { return {}; }
  std::optional<ui::Point> getPoint(const ui::PointRequest&) override { return {}; }
  void showDrawingWindow() override {}
  void showProgramWindow() override {}
  void acquireKeyboard() override {}
  bool cancelKeyPressed() override { return false; }
  void beginCommand() override {}
  void endCommand() override {}
};

struct Drawing {
  cad::Application app;
  acad::DrawingSession session;
  model::NetworkTables network;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  engine::EngineState engine;
  SilentService ui;
  acad::AcadContext context{session, network, criteria, panel, engine, ui};

  explicit Drawing(std::int64_t lines) {
    cad::Block& space = app.ActiveDocument().ModelSpace();
    for (std::int64_t i = 0; i < lines; ++i) {
      const double x = static_cast<double>(i % 300) * 30.0;
      const double y = static_cast<double>(i / 300) * 30.0;
      cad::Line& line = space.AddLine({x, y, 100.0}, {x + 30.0, y, 99.5});
      line.SetLayer("sewer");
      line.SetXData(acad::MaaRecord(static_cast<std::int32_t>(i + 1), 0, 0, 0, 0));
      model::SewerLine record;
      record.fromManhole = "MH" + std::to_string(i);
      record.toManhole = "MH" + std::to_string(i + 1);
      record.diameter = 200.0f;
      record.slope = 0.005f;
      line.SetXData(acad::SewerRecord(record));
    }
    acad::ConnectAcad(app, session, panel, ui);
  }
};

void BM_GetData(benchmark::State& state) {
  Drawing drawing(state.range(0));
  for (auto _ : state) {
    const auto result = acad::GetData(drawing.context, {"sewer", "All"});
    benchmark::DoNotOptimize(result.outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetData)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DrawPlan(benchmark::State& state) {
  Drawing drawing(state.range(0));
  acad::GetData(drawing.context, {"sewer", "All"});
  for (auto _ : state) {
    const auto outcome = acad::DrawPlan(drawing.context, {"sewer", true});
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawPlan)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
