#include "engine/quick_solve.h"

#include "engine/branch_design.h"
#include "engine/branch_table.h"
#include "engine/data_check.h"
#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/over_capacity.h"
#include "engine/sheet_layout.h"
#include "engine/sizing.h"
#include "engine/solve.h"
#include "engine/start_inverts.h"

namespace duvra::engine {
namespace {

// Flows, end invert and velocities of one line at its given start invert and slope; false when
// its line design was stopped.
bool RecomputeLine(EngineContext& ctx, int32_t i) {
  model::SewerLine& line = ctx.Line(i);
  LineResult& result = ctx.Result(i);
  ComputeDesignFlows(ctx, i);
  // The design stands: a storm line gets its runoff, and a pipe only where its own no longer
  // carries the flow.
  if (line.concTime > 0.0f) DesignLine(ctx, i, PipeChoice::KeepCarrying);
  line.invertDown = EndInvertAlongSlope(line);
  ctx.feedback.ReportProgress(i, ctx.LineCount());
  const double ratio = ComputeFlowRatio(ctx, result.qDesign, i).value_or(0.0);
  if (ratio >= 1.0) return true;  // full or over: the old velocities stay
  float fillRatio = 0.0f;
  if (line.slope > 0.0f) {
    ComputeLineHydraulics(ctx, result.qDesign, result.vDesign, i, line.slope, line.diameter,
                          fillRatio);
  }
  if (ctx.state.abortFlag == "esc") {
    ctx.state.abortFlag = "err";
    return false;
  }
  if (line.slope > 0.0f) {
    ComputeLineHydraulics(ctx, result.qAvg2, result.vAvg2, i, line.slope, line.diameter, fillRatio);
  }
  if (result.qMax1 > 0.0f && line.slope > 0.0f) {
    ComputeLineHydraulics(ctx, result.qMax1, result.vMax1, i, line.slope, line.diameter, fillRatio);
  }
  return true;
}

// The first line that fails the checks shows its message; false then. A line that starts at cover
// by its flags (existing line, lift station, pressure line) does not follow the line above, so
// its start is not held to that line's end.
bool CheckDesign(EngineContext& ctx) {
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    const model::SewerLine& line = ctx.Line(i);
    const int32_t up = ctx.Link(i).mainUpLine;
    if (up >= 1 && up <= ctx.LineCount() && KeepsCrownRule(line)) {
      const float stepUp = line.invertUp - ctx.Line(up).invertDown;
      if (stepUp > 0.03f) {
        ctx.feedback.ShowMessage("Invert Error");
        return false;
      }
    }
    if (line.diameter == 0.0f || line.slope == 0.0f) {
      ctx.feedback.ShowMessage("Calculation Error , Please Solve ");
      return false;
    }
  }
  return true;
}

}  // namespace

Outcome QuickSolve(EngineContext& ctx) {
  ctx.state.BeginCommand();
  const OverCapacityReport overCapacity(ctx);
  ctx.feedback.LogText("Qsolve");
  ctx.panel.solveMode = "S";
  auto finish = [&](Outcome outcome) {
    ctx.panel.solveMode = "D";
    return outcome;
  };
  int dataChecked = 0;
  // A failed check has shown its message; designing on top of it would report a false result.
  if (const Outcome checked = CheckNetworkData(ctx, dataChecked); checked != Outcome::Done) {
    return finish(checked);
  }
  ctx.feedback.BeginProgress({ProgressPanel::Hidden});
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    if (!RecomputeLine(ctx, i)) return finish(Outcome::Cancelled);
  }
  // The levels stay as laid: the lines whose flows now break a rule are named.
  SettleNetworkInfiltration(ctx);
  NameLinesOffTheRules(ctx, UpstreamFirstOrder(ctx));
  if (!CheckDesign(ctx)) return finish(Outcome::Stopped);
  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  // The tables hold a complete design: the commands that read one run on it as it stands.
  ctx.state.solveState = 2;
  ctx.feedback.SetProgress(0);
  ctx.feedback.LogText("Qsolve...");
  return finish(Outcome::Done);
}

Outcome OptimizeNetworkCost(EngineContext& ctx) {
  ctx.state.BeginCommand();
  const OverCapacityReport overCapacity(ctx);
  int dataChecked = 0;
  if (const Outcome checked = CheckNetworkData(ctx, dataChecked); checked != Outcome::Done) {
    ctx.panel.solveMode = "D";
    return checked;
  }
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    model::SewerLine& line = ctx.Line(i);
    ComputeDesignFlows(ctx, i);
    if (line.concTime > 0.0f) DesignLine(ctx, i);
    line.invertDown = EndInvertAlongSlope(line);
  }
  if (const Outcome ordered = OrderBranchesByDepth(ctx); ordered != Outcome::Done) {
    ctx.panel.solveMode = "D";
    return ordered;
  }
  ctx.panel.solveMode = "D";
  ctx.feedback.SetStatusText("Optimize");
  const int32_t count = ctx.state.branchCount;
  ctx.feedback.BeginProgress({ProgressPanel::Hidden});
  for (int32_t b = 1; b <= count; ++b) {
    ctx.feedback.ReportProgress(b, count);
    if (OptimizeBranchCost(ctx, b) == Outcome::Cancelled || ctx.state.abortFlag == "esc") {
      ctx.state.solveState = 1;
      command::LeaveReady(ctx.feedback);
      return Outcome::Cancelled;
    }
  }
  if (SettleNetworkDesign(ctx) == Outcome::Cancelled) {
    command::LeaveReady(ctx.feedback);
    return Outcome::Cancelled;
  }
  ctx.feedback.ClearProgress();
  return Outcome::Done;
}

bool HoldsDesign(const model::NetworkTables& network) {
  if (network.lineCount <= 0 ||
      network.sewerLines.size() <= static_cast<size_t>(network.lineCount)) {
    return false;
  }
  for (int32_t i = 1; i <= network.lineCount; ++i) {
    const model::SewerLine& line = network.sewerLines[static_cast<size_t>(i)];
    if (!(line.diameter > 0.0f) || !(line.slope > 0.0f)) return false;
  }
  return true;
}

std::string_view NotSolvedMessage(const model::NetworkTables& network) {
  if (HoldsDesign(network)) {
    return "The network is not solved. Press Qsolve to compute the design it holds, or Solve to "
           "design it anew.";
  }
  return "The network is not solved. Run Solve first.";
}

}  // namespace duvra::engine
