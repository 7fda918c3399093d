/*
 * Solves the wetted angle of a partly filled pipe for a given flow, and gives the minimum slope
 * for each system type. SolvePartialFlowDepth has SetUpFlow choose between a fixed result and a
 * flow to solve, then calls SolveForLine. SetUpFlow must run first, since it sets the Manning n
 * that SolveForLine reads. With variable n on, both steps run once more with a corrected flow.
 */
#include "engine/partial_flow.h"

#include <cmath>

#include "engine/hydraulics.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

// Outcome of the flow set-up: either a fixed result (full or nearly full pipe) or the flow to
// solve for, in m3/s.
struct FlowSetup {
  std::optional<double> fixedResult;
  double qs = 0.0;
};

FlowSetup SetUpFlow(EngineContext& ctx, double q, int32_t line) {
  const double ratio = ComputeFlowRatio(ctx, q, line).value_or(0.0);
  SetWorkingManningN(ctx, line);
  FlowSetup setup;
  // Slightly over capacity is solved at full capacity: 105 l/s at ratio 1.05 becomes 0.1 m3/s. A
  // missing ratio counts as 0 and takes the next branch.
  if (ratio > 1.0 && ratio < 1.1) {
    setup.qs = q / ratio / 1000.0;
  } else if (ratio < 1.0) {
    setup.qs = q / 1000.0;
  } else {
    setup.fixedResult = 6.27;
    return setup;
  }
  if (ratio > 0.995 && ratio < 1.0) setup.fixedResult = 6.25;
  return setup;
}

std::optional<double> SolveForLine(EngineContext& ctx, int32_t line, double qs) {
  const model::SewerLine& record = ctx.Line(line);
  const double slope = record.status.HasFlag(U'E') ? record.sewerItem12 : record.slope;
  return SolveWettedAngle(record.diameter / 2000.0, slope, ctx.state.manningN, qs);
}

}  // namespace

std::optional<double> SolvePartialFlowDepth(EngineContext& ctx, double q, double& nRatio,
                                            int32_t line) {
  FlowSetup setup = SetUpFlow(ctx, q, line);
  if (setup.fixedResult) return setup.fixedResult;
  if (setup.qs == 0.0 || ctx.Line(line).slope == 0.0f) return std::nullopt;
  std::optional<double> theta = SolveForLine(ctx, line, setup.qs);
  if (!theta) return std::nullopt;
  if (!VariableNOn(ctx.criteria)) {
    nRatio = 1.0;
    return theta;
  }
  const double factor =
      support::RoundHalfEven(1000.0 * VariableNFactor(FillRatioOfAngle(*theta))) / 1000.0;
  // Back in l/s, as SetUpFlow expects: 0.05 m3/s with factor 0.8 gives 62.5. The larger flow can
  // now reach a fixed result.
  const double correctedQ = 1000.0 * setup.qs / factor;
  nRatio = factor;
  setup = SetUpFlow(ctx, correctedQ, line);
  if (setup.fixedResult) return setup.fixedResult;
  return SolveForLine(ctx, line, setup.qs);
}

std::optional<double> ComputeMinimumSlope(EngineContext& ctx, int32_t line) {
  switch (ctx.panel.systemType) {
    case 0: {
      const int32_t row = FindDiameterRow(ctx.network, ctx.Line(line).diameter);
      if (row == 0) return std::nullopt;
      return ctx.Row(row).minSlope;
    }
    case 1: return SimplifiedMinimumSlope(ctx.Result(line).qDesign);
    default: return 0.0005;
  }
}

std::optional<double> SimplifiedMinimumSlope(double qDesign) {
  // Zero would make the negative power infinite. The slope falls as flow grows: 0.00564 at 1,
  // about 0.00065 at 100.
  if (!(qDesign > 0.0)) return std::nullopt;
  return 0.00564 * std::pow(qDesign, -0.47);
}

}  // namespace duvra::engine
