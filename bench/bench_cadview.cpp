// Painting a 100,000-line drawing into an offscreen image: the whole drawing (zoom extents) and
// a close-up (a twentieth of its width), as when panning around a network.
// DUVRA_BENCH_DRAWING=<file.dxf> also paints that drawing's paper space (bench_town keeps the
// town after Draw All with DUVRA_BENCH_SAVE_DIR): the building of its plan index when it is first
// shown, the first paint at its extents, later ones, and a close-up;
// the wheel's steps in from the extents, each view at the middle and panned, with the slowest
// frame (DUVRA_BENCH_FRAMES=1 prints every frame's time); DUVRA_BENCH_PAINT_SAVE=<prefix> saves the
// pictures as <prefix>_extents.png and <prefix>_closeup.png.
#include "cad/application.h"
#include "cad/dxf/dxf_file.h"
#include "cad/block.h"
#include "cad/tables.h"
#include "cadview/renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace duvra;

constexpr double kDrawingSize = 20000.0;

// A network-like drawing: short lines on a few coloured layers, one label per `textEvery` lines.
void BuildNetworkDrawing(cad::Document& document, int lineCount, int textEvery) {
  const char* layers[] = {"sewer", "EDIT", "Latral"};
  int color = 1;
  for (const char* name : layers) document.Layers().Add(name).SetColor(color++);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> position(0.0, kDrawingSize);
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

void PaintView(benchmark::State& state, double shownWidth, int textEvery = 20) {
  cad::Application application;
  cad::Document& document = application.ActiveDocument();
  BuildNetworkDrawing(document, static_cast<int>(state.range(0)), textEvery);
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  cadview::Renderer renderer;
  const cad::ViewState view{
      {kDrawingSize / 2, kDrawingSize / 2, 0}, shownWidth, shownWidth * 1000 / 1600, 0};
  const cadview::ViewMapping mapping = cadview::ViewMapping::fit(view, QRectF(image.rect()));
  cadview::RenderStats stats;
  for (auto _ : state) {
    QPainter painter(&image);
    stats = renderer.paint(painter, document, document.ModelSpace(), mapping);
  }
  state.counters["entities_drawn"] = double(stats.entitiesDrawn);
  state.SetLabel("time per frame");
}

void BM_PaintWholeDrawing(benchmark::State& state) { PaintView(state, kDrawingSize * 1.6); }
void BM_PaintCloseUp(benchmark::State& state) { PaintView(state, kDrawingSize / 20); }
// Labels on every line, at a zoom where they are just legible (about 2 pixels high).
void BM_PaintLegibleLabels(benchmark::State& state) { PaintView(state, kDrawingSize / 10, 1); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of this thread.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The drawing of DUVRA_BENCH_DRAWING, read once; its paper space's index is built by the first
// benchmark that paints it, and that time is its counter.
struct FileDrawing {
  std::unique_ptr<cad::Document> document;
  double indexSeconds = 0.0;
  double longestGapSeconds = 0.0;
  double longestGapFrom = 0.0;  // the share reported at its start
  double longestGapProcessorSeconds = 0.0;
};

FileDrawing& LoadedFileDrawing() {
  static FileDrawing drawing = [] {
    FileDrawing read;
    read.document = dxf::LoadDxf(std::getenv("DUVRA_BENCH_DRAWING")).document;
    const auto start = std::chrono::steady_clock::now();
    // The longest wait between two reports of the build's progress (its start and end counted):
    // how long Esc may wait for an answer.
    // Also in processor time, which a busy machine does not stretch.
    auto told = start;
    double toldProcessor = ProcessorSeconds();
    double lastShare = 0.0;
    const auto report = [&](double share) {
      if (SecondsSince(told) > read.longestGapSeconds) {
        read.longestGapSeconds = SecondsSince(told);
        read.longestGapFrom = lastShare;
      }
      read.longestGapProcessorSeconds =
          std::max(read.longestGapProcessorSeconds, ProcessorSeconds() - toldProcessor);
      lastShare = share;
      told = std::chrono::steady_clock::now();
      toldProcessor = ProcessorSeconds();
      return true;
    };
    read.document->BuildIndexNow(read.document->PaperSpace(), report);
    read.document->BuildIndexNow(read.document->ModelSpace(), report);
    read.indexSeconds = SecondsSince(start);
    read.longestGapSeconds = std::max(read.longestGapSeconds, SecondsSince(told));
    read.longestGapProcessorSeconds =
        std::max(read.longestGapProcessorSeconds, ProcessorSeconds() - toldProcessor);
    return read;
  }();
  return drawing;
}

// `zoom` 1 paints the paper space's extents; larger, a close-up at its middle.
void PaintFilePaperSpace(benchmark::State& state, double zoom) {
  cad::Document& document = *LoadedFileDrawing().document;
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  // DUVRA_BENCH_FULL_DETAIL=1: inserts and viewports under a pixel drawn in full, as before.
  cadview::Renderer renderer(std::getenv("DUVRA_BENCH_FULL_DETAIL")
                                 ? cadview::Renderer::TinyDetail::kFull
                                 : cadview::Renderer::TinyDetail::kPixel);
  const cad::Box2 extents = document.Extents(document.PaperSpace());
  const cad::ViewState view{
      {(extents.minX + extents.maxX) / 2, (extents.minY + extents.maxY) / 2, 0},
      extents.Width() * 1.05 / zoom,
      extents.Height() * 1.05 / zoom,
      0};
  const cadview::ViewMapping mapping = cadview::ViewMapping::fit(view, QRectF(image.rect()));
  cadview::RenderStats stats;
  double first = -1.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&image);
    stats = renderer.paint(painter, document, document.PaperSpace(), mapping);
    if (first < 0.0) first = SecondsSince(start);
  }
  state.counters["index_s"] = LoadedFileDrawing().indexSeconds;
  state.counters["index_longest_gap_s"] = LoadedFileDrawing().longestGapSeconds;
  state.counters["index_longest_gap_from"] = LoadedFileDrawing().longestGapFrom;
  state.counters["index_longest_gap_cpu_s"] = LoadedFileDrawing().longestGapProcessorSeconds;
  state.counters["first_paint_s"] = first;
  state.counters["entities_queried"] = double(stats.entitiesQueried);
  state.counters["entities_drawn"] = double(stats.entitiesDrawn);
  if (const char* save = std::getenv("DUVRA_BENCH_PAINT_SAVE"))
    image.save(QString(save) + (zoom == 1.0 ? "_extents.png" : "_closeup.png"));
}

// The wheel's steps from the paper space's extents in (1.25 a notch, as the drawing window
// zooms), each view painted once at the middle and once panned by a third of its width: the
// slowest frame is how long the window stops answering while the user zooms and pans.
void PaintFilePaperZoomSteps(benchmark::State& state) {
  cad::Document& document = *LoadedFileDrawing().document;
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  cadview::Renderer renderer;
  const cad::Box2 extents = document.Extents(document.PaperSpace());
  constexpr int kNotches = 24;
  double slowest = 0.0;
  double slowestZoom = 0.0;
  cadview::RenderStats slowestStats;
  double slowestProcessor = 0.0;  // processor time, which a busy machine does not stretch
  double total = 0.0;
  int frames = 0;
  for (auto _ : state) {
    for (int notch = 0; notch <= kNotches; ++notch) {
      const double zoom = std::pow(1.25, notch);
      const double width = extents.Width() * 1.05 / zoom;
      for (const double pan : {0.0, 1.0 / 3.0}) {
        const cad::ViewState view{
            {(extents.minX + extents.maxX) / 2 + pan * width, (extents.minY + extents.maxY) / 2, 0},
            width,
            extents.Height() * 1.05 / zoom,
            0};
        const cadview::ViewMapping mapping = cadview::ViewMapping::fit(view, QRectF(image.rect()));
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = ProcessorSeconds();
        QPainter painter(&image);
        const cadview::RenderStats stats =
            renderer.paint(painter, document, document.PaperSpace(), mapping);
        painter.end();
        const double seconds = SecondsSince(start);
        slowestProcessor = std::max(slowestProcessor, ProcessorSeconds() - startProcessor);
        total += seconds;
        ++frames;
        if (seconds > slowest) {
          slowest = seconds;
          slowestZoom = zoom;
          slowestStats = stats;
        }
        if (std::getenv("DUVRA_BENCH_FRAMES"))
          std::fprintf(stderr, "zoom %.3f pan %.2f: %.3f s, %zu queried, %zu drawn\n", zoom, pan,
                       seconds, stats.entitiesQueried, stats.entitiesDrawn);
      }
    }
  }
  state.counters["slowest_frame_s"] = slowest;
  state.counters["slowest_at_zoom"] = slowestZoom;
  state.counters["slowest_frame_cpu_s"] = slowestProcessor;
  state.counters["slowest_queried"] = double(slowestStats.entitiesQueried);
  state.counters["slowest_drawn"] = double(slowestStats.entitiesDrawn);
  state.counters["mean_frame_s"] = frames > 0 ? total / frames : 0.0;
}

void PaintFilePaperExtents(benchmark::State& state) { PaintFilePaperSpace(state, 1.0); }
void PaintFilePaperCloseUp(benchmark::State& state) { PaintFilePaperSpace(state, 40.0); }

BENCHMARK(BM_PaintWholeDrawing)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintCloseUp)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLegibleLabels)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (std::getenv("DUVRA_BENCH_DRAWING")) {
    benchmark::RegisterBenchmark("BM_PaintFilePaperExtents", PaintFilePaperExtents)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_PaintFilePaperCloseUp", PaintFilePaperCloseUp)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_PaintFilePaperZoomSteps", PaintFilePaperZoomSteps)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
