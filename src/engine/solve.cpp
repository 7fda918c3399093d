#include "engine/solve.h"

#include <string>

#include "engine/branch_design.h"
#include "engine/flows.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/sheet_layout.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

constexpr int kSolveMode = kSolvePass;  // every line designed with the option diaSelect

int32_t FirstLineOf(EngineContext& ctx, int32_t branch) {
  return ctx.state.branches[static_cast<size_t>(branch)].firstLine;
}

// The branch design stops the run on Esc and on its data stop; a line it could not size is
// reported and the run goes on.
bool BranchDesignStopped(StepOutcome outcome) { return outcome == StepOutcome::Cancelled; }

// Starting slopes from the ground; false on Esc.
bool SetStartingSlopes(EngineContext& ctx) {
  const bool designMode = ctx.panel.solveMode == "D";
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    if (ctx.services.CancelKeyPressed()) return false;
    model::SewerLine& line = ctx.Line(i);
    const double gs = GroundSlope(line);
    if ((gs > 0.4 || gs < -0.1) && ctx.panel.excelMode == 0) {
      ctx.services.MarkError({i, LineEnd::Start}, 151, "Error #151 :Gr-Slope= " + support::NumberText(gs));
    }
    const bool existing = line.status.HasFlag(U'E');
    const bool slopeGiven = line.status.HasFlag(U'S');
    if (line.slope <= 0.0f || (!existing && !slopeGiven && designMode)) {
      const double start = gs <= 0.0 ? 0.001 : gs;
      if (!existing) line.slope = static_cast<float>(start);
    }
  }
  return true;
}

// One design pass over the branches; with `designLinesBelow` every line from the branch's head
// down to the outfall is designed first. False when the branch design stopped the run;
// `failed` is set when a branch design reported a line it could not design.
bool DesignPass(EngineContext& ctx, bool designLinesBelow, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = FirstLineOf(ctx, b);
    ShowProgress(ctx.services, static_cast<int>(support::Int(100.0 * (b - 1) / count)));
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    if (designLinesBelow && ctx.panel.systemType != 3) {
      int32_t x = first;
      for (int32_t steps = 0; steps < ctx.LineCount() && x >= 1 && x <= ctx.LineCount(); ++steps) {
        DesignLine(ctx, x);
        x = ctx.Link(x).downLine;
      }
    }
    const StepOutcome designed = DesignBranch(ctx, first, kSolveMode);
    if (designed == StepOutcome::Failed) failed = true;
    if (BranchDesignStopped(designed)) {
      ctx.services.SetProgress(0);
      ctx.services.SetProgressText("");
      return false;
    }
  }
  return true;
}

}  // namespace

double GroundSlope(const model::SewerLine& line) {
  if (!(line.length > 0.0f)) return 0.0;  // the data check rejects such a line
  const float scaled = (line.groundUp - line.groundDown) / line.length * 1000.0f;
  return static_cast<double>(support::RoundHalfEven(scaled)) / 1000.0;
}

void OptimizeBranchCost(EngineContext& ctx, int32_t branch) {
  const int32_t remembered = ctx.panel.diaSelect;
  const int32_t first = FirstLineOf(ctx, branch);
  ctx.panel.diaSelect = 10;
  DesignBranch(ctx, first, kSolveMode);
  double bestCost = ctx.state.branchCostPerMetre;
  int32_t bestOption = 10;
  for (int32_t option : {5, 4, 3, 2, 1}) {
    ctx.panel.diaSelect = option;
    DesignBranch(ctx, first, kSolveMode);
    if (ctx.state.branchCostPerMetre <= bestCost) {
      bestCost = ctx.state.branchCostPerMetre;
      bestOption = option;
    }
  }
  ctx.panel.diaSelect = bestOption;
  DesignBranch(ctx, first, kSolveMode);
  ctx.panel.diaSelect = remembered;
}

StepOutcome SolveNetwork(EngineContext& ctx) {
  EngineServices& services = ctx.services;
  if (!SetStartingSlopes(ctx)) {
    ShowCancelled(services);
    services.LogText("Cancel");
    return StepOutcome::Cancelled;
  }

  services.SetStatusText("Invert Calculation");
  services.LogText("Invert Calculation");
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) ComputeDesignFlows(ctx, i);
  services.SetProgress(0);

  bool failed = false;
  if (!DesignPass(ctx, false, failed) || !DesignPass(ctx, true, failed)) {
    services.LogText("Cancel");
    return StepOutcome::Cancelled;
  }
  failed = failed || ctx.state.sizingError;
  // A line that could not be designed keeps "Error" in the status panel.
  services.SetStatusText(failed ? "Error" : "");
  services.SetProgressText("");
  services.SetProgress(0);

  if (ctx.state.optimizeCost == "Yes") {
    for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
      OptimizeBranchCost(ctx, b);
      if (ctx.state.abortFlag == "esc") {
        ctx.state.solveState = 1;
        services.LogText("Cancel");
        return StepOutcome::Cancelled;
      }
    }
  }
  ctx.state.optimizeCost = "No";

  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  ctx.state.solveState = 2;
  services.LogText("Solve...");
  return failed ? StepOutcome::Failed : StepOutcome::Done;
}

}  // namespace duvra::engine
