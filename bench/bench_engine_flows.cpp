// Design flows and sizing of every line of generated networks.

#include <benchmark/benchmark.h>

#include "engine/flows.h"
#include "engine/sizing.h"
#include "network_generator.h"

namespace {

using duvra::bench::GeneratedNetwork;
using duvra::bench::GenerateNetwork;

void BM_DesignFlows(benchmark::State& state) {
  GeneratedNetwork net;
  GenerateNetwork(static_cast<int32_t>(state.range(0)), 7, net);
  for (auto _ : state) {
    // Lines are numbered from 1 to lineCount inclusive; index 0 is never passed.
    for (int32_t i = 1; i <= net.network.lineCount; ++i)
      duvra::engine::ComputeDesignFlows(net.ctx, i);
    // Makes the compiler assume the network's memory is read here, so the flows written are not
    // optimised away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FlowsAndSizing(benchmark::State& state) {
  GeneratedNetwork net;
  GenerateNetwork(static_cast<int32_t>(state.range(0)), 7, net);
  for (auto _ : state) {
    for (int32_t i = 1; i <= net.network.lineCount; ++i) {
      duvra::engine::ComputeDesignFlows(net.ctx, i);
      // Diameter and slope are set again before each sizing, so values left by an earlier
      // iteration cannot carry over into this one.
      net.network.sewerLines[static_cast<size_t>(i)].diameter = 0.0f;
      net.network.sewerLines[static_cast<size_t>(i)].slope = 0.004f;
      duvra::engine::SizeLine(net.ctx, i);
    }
    benchmark::ClobberMemory();
  }
  // Counts lines, not passes: 3 iterations over 10,000 lines report 30,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_DesignFlows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowsAndSizing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
