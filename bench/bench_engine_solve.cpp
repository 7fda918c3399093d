// Solve of generated networks: the data check (links, loops, accumulation, branches) and the
// design passes, manhole types and profile sheets, as the Solve command runs them. Prints
// T(100k) / T(10k) at the end; a linear engine keeps it near 10.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"

namespace {

using duvra::bench::GeneratedNetwork;
using duvra::bench::GenerateNetwork;

// The freshly generated network, copied into the working network before every run (a Solve
// changes slopes, diameters and inverts).
void CopyNetwork(const GeneratedNetwork& from, GeneratedNetwork& to) {
  to.network = from.network;
  to.state = from.state;
  to.criteria = from.criteria;
  to.panel = from.panel;
}

void BM_Solve(benchmark::State& state) {
  const auto lines = static_cast<int32_t>(state.range(0));
  auto pristine = std::make_unique<GeneratedNetwork>();
  GenerateNetwork(lines, 11, *pristine);
  auto net = std::make_unique<GeneratedNetwork>();
  for (auto _ : state) {
    state.PauseTiming();
    CopyNetwork(*pristine, *net);
    state.ResumeTiming();
    net->state.BeginCommand();
    net->panel.excelMode = -1;  // link by the generated manhole names (its plan layout may cross itself)
    int dataChecked = 0;
    if (duvra::engine::CheckNetworkData(net->ctx, dataChecked) != duvra::engine::StepOutcome::Done) {
      state.SkipWithError("the data check failed on the generated network");
      break;
    }
    duvra::engine::SolveNetwork(net->ctx);
    benchmark::ClobberMemory();
  }
  state.counters["branches"] = net->state.branchCount;
  state.SetItemsProcessed(state.iterations() * lines);
}

BENCHMARK(BM_Solve)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Console output as usual, and the real time per iteration of every run, by line count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations > 0) seconds_[run.run_name.args] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatio() const {
    auto t10k = seconds_.find("10000");
    auto t100k = seconds_.find("100000");
    if (t10k != seconds_.end() && t100k != seconds_.end() && t10k->second > 0.0) {
      std::printf("T(100k)/T(10k) = %.2f\n", t100k->second / t10k->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
