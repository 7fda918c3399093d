// Painting a 100,000-line drawing into an offscreen image: the whole drawing (zoom extents) and
// a close-up (a twentieth of its width), as when panning around a network.
#include "cad/application.h"
#include "cad/block.h"
#include "cad/tables.h"
#include "cadview/renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace duvra;

constexpr double drawingSize = 20000.0;

// A network-like drawing: short lines on a few coloured layers, one label per `textEvery` lines.
void buildNetworkDrawing(cad::Document& document, int lineCount, int textEvery) {
  const char* layers[] = {"sewer", "EDIT", "Latral"};
  int color = 1;
  for (const char* name : layers) document.Layers().Add(name).SetColor(color++);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> position(0.0, drawingSize);
  std::uniform_real_distribution<double> direction(0.0, 6.283185307179586);
  std::uniform_real_distribution<double> length(20.0, 60.0);
  document.BeginBulkLoad();
  for (int i = 0; i < lineCount; ++i) {
    const double x = position(random), y = position(random);
    const double a = direction(random), l = length(random);
    cad::Line& line =
        document.ModelSpace().AddLine({x, y, 0}, {x + l * std::cos(a), y + l * std::sin(a), 0});
    line.SetLayer(layers[i % 3]);
    if (i % textEvery == 0) document.ModelSpace().AddText("MH" + std::to_string(i), {x, y, 0}, 2.5);
  }
  document.EndBulkLoad();
}

void paintView(benchmark::State& state, double shownWidth, int textEvery = 20) {
  cad::Application application;
  cad::Document& document = application.ActiveDocument();
  buildNetworkDrawing(document, static_cast<int>(state.range(0)), textEvery);
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  cadview::Renderer renderer;
  const cad::ViewState view{
      {drawingSize / 2, drawingSize / 2, 0}, shownWidth, shownWidth * 1000 / 1600, 0};
  const cadview::ViewMapping mapping = cadview::ViewMapping::fit(view, QRectF(image.rect()));
  cadview::RenderStats stats;
  for (auto _ : state) {
    QPainter painter(&image);
    stats = renderer.paint(painter, document, document.ModelSpace(), mapping);
  }
  state.counters["entities_drawn"] = double(stats.entitiesDrawn);
  state.SetLabel("time per frame");
}

void BM_PaintWholeDrawing(benchmark::State& state) { paintView(state, drawingSize * 1.6); }
void BM_PaintCloseUp(benchmark::State& state) { paintView(state, drawingSize / 20); }
// Labels on every line, at a zoom where they are just legible (about 2 pixels high).
void BM_PaintLegibleLabels(benchmark::State& state) { paintView(state, drawingSize / 10, 1); }

BENCHMARK(BM_PaintWholeDrawing)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintCloseUp)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLegibleLabels)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
