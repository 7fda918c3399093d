// Solve of generated networks (the random tree, a chain of lines one after another, and a comb of
// one-line laterals along a trunk): the data check (links, loops, accumulation, branches) and the
// design passes, manhole types and profile sheets, as the Solve command runs them; and the data
// check alone. The town-like tree, and two shapes it lacks: a chain (one line after another, the
// longest walks) and a comb (a trunk with a one-line lateral at every junction, the most heads
// on one way down). Prints T(100k) / T(10k) of each at the end; a linear engine keeps it near 10
// (the comb's data check adds up every head's way down to the outfall, which is quadratic).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "instruction_count.h"
#include "network_generator.h"

namespace {

using duvra::bench::GeneratedNetwork;
using duvra::bench::GenerateNetwork;
using duvra::bench::NetworkLayout;

// The freshly generated network, copied into the working network before every run (a Solve
// changes slopes, diameters and inverts).
void CopyNetwork(const GeneratedNetwork& from, GeneratedNetwork& to) {
  to.network = from.network;
  to.state = from.state;
  to.criteria = from.criteria;
  to.panel = from.panel;
}

// DUVRA_PLAIN_SOLVE=1 runs every line design of the second pass (no kept line designs), to
// measure what keeping them saves.
duvra::engine::LineDesignReuse ReuseMeasured() {
  const char* plain = std::getenv("DUVRA_PLAIN_SOLVE");
  return plain != nullptr && std::string(plain) == "1" ? duvra::engine::LineDesignReuse::None
                                                       : duvra::engine::LineDesignReuse::Kept;
}

// Solve as the command runs it: the data check, then the design passes.
bool CheckAndSolve(GeneratedNetwork& net, duvra::engine::LineDesignReuse reuse) {
  net.state.BeginCommand();
  net.panel.excelMode =
      -1;  // link by the generated manhole names (its plan layout may cross itself)
  int dataChecked = 0;
  if (duvra::engine::CheckNetworkData(net.ctx, dataChecked) != duvra::engine::Outcome::Done)
    return false;
  duvra::engine::SolveNetwork(net.ctx, reuse);
  return true;
}

// `solvedBefore`: the network is solved once before it is measured, so that every line carries
// its laid levels, as when an engineer solves again after an edit.
void Solve(benchmark::State& state, NetworkLayout layout, bool solvedBefore = false) {
  const auto reuse = ReuseMeasured();
  const auto lines = static_cast<int32_t>(state.range(0));
  auto pristine = std::make_unique<GeneratedNetwork>();
  GenerateNetwork(lines, 11, *pristine, {.layout = layout});
  if (solvedBefore && !CheckAndSolve(*pristine, reuse)) {
    state.SkipWithError("the data check failed on the generated network");
    return;
  }
  auto net = std::make_unique<GeneratedNetwork>();
  // The messages reach the feedback as in the program, which shows them and keeps none.
  net->feedback.keepMessages = false;
  for (auto _ : state) {
    state.PauseTiming();
    CopyNetwork(*pristine, *net);
    net->feedback.messageCount = 0;
    state.ResumeTiming();
    duvra::bench::StartCountingInstructions();
    const bool checked = CheckAndSolve(*net, reuse);
    duvra::bench::StopCountingInstructions();
    if (!checked) {
      state.SkipWithError("the data check failed on the generated network");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["branches"] = net->state.branchCount;
  state.counters["messages"] = static_cast<double>(net->feedback.messageCount);
  state.SetItemsProcessed(state.iterations() * lines);
}

// The data check alone: links by names, loops, accumulation, branches and their lengths.
void CheckNetworkData(benchmark::State& state, NetworkLayout layout) {
  const auto lines = static_cast<int32_t>(state.range(0));
  auto net = std::make_unique<GeneratedNetwork>();
  GenerateNetwork(lines, 11, *net, {.layout = layout});
  net->panel.excelMode = -1;
  for (auto _ : state) {
    int dataChecked = 0;
    duvra::engine::CheckNetworkData(net->ctx, dataChecked);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}

void BM_Solve(benchmark::State& state) { Solve(state, NetworkLayout::Tree); }
void BM_SolveChain(benchmark::State& state) { Solve(state, NetworkLayout::Chain); }
void BM_SolveComb(benchmark::State& state) { Solve(state, NetworkLayout::Comb); }
void BM_SolveCombAgain(benchmark::State& state) { Solve(state, NetworkLayout::Comb, true); }
void BM_CheckNetworkData(benchmark::State& state) { CheckNetworkData(state, NetworkLayout::Tree); }
void BM_CheckNetworkDataChain(benchmark::State& state) {
  CheckNetworkData(state, NetworkLayout::Chain);
}
void BM_CheckNetworkDataComb(benchmark::State& state) {
  CheckNetworkData(state, NetworkLayout::Comb);
}

BENCHMARK(BM_Solve)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_SolveChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
// Solved for the first time, the comb's trunk is laid before its laterals, against their levels
// of 0, and the first pass's design of every lateral lays the whole trunk below it again: the
// line designs grow with the square of the lines, 1,000 to 10,000 lines.
BENCHMARK(BM_SolveComb)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Solved again, the branch designs stop below their laterals; the line walks down the trunk
// repeat the last walk's designs (each comb is solved once before, 19 s at 10,000 lines).
BENCHMARK(BM_SolveCombAgain)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CheckNetworkData)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckNetworkDataChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckNetworkDataComb)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Console output as usual, and the real time per iteration of every run, by benchmark and line
// count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      // "10000" of "BM_Solve/10000"; of a run with named arguments, "lines:10000/layout:2" is the
      // 10,000-line run of "BM_Solve/layout:2".
      std::string args = run.run_name.args;
      std::string name = run.run_name.function_name;
      if (const size_t slash = args.find('/'); slash != std::string::npos) {
        name += args.substr(slash);
        args = args.substr(0, slash);
      }
      if (args.rfind("lines:", 0) == 0) args = args.substr(6);
      seconds_[name][args] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    for (const auto& [name, byLines] : seconds_) {
      auto t10k = byLines.find("10000");
      auto t100k = byLines.find("100000");
      if (t10k != byLines.end() && t100k != byLines.end() && t10k->second > 0.0) {
        std::printf("%s: T(100k)/T(10k) = %.2f\n", name.c_str(), t100k->second / t10k->second);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
