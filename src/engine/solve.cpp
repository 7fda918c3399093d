// The Solve: starting slopes, design flows, the first pass over the branches, the second pass
// (each branch's line walk, then its design), the cost optimisation when asked for, the design
// settled on the infiltration of the laid levels, manhole types and profile sheets.

#include "engine/solve.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/branch_design.h"
#include "engine/branch_table.h"
#include "engine/flows.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/over_capacity.h"
#include "engine/second_pass.h"
#include "engine/sheet_layout.h"
#include "engine/sizing.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

constexpr int kSolveMode = kSolvePass;  // every line designed with the option diaSelect

int32_t FirstLineOf(EngineContext& ctx, int32_t branch) {
  return ctx.state.branches[static_cast<size_t>(branch)].firstLine;
}

// The branch design stops the run on Esc and on its data stop; a line it could not size is
// reported and the run goes on.
bool BranchDesignStopped(Outcome outcome) { return outcome == Outcome::Cancelled; }

// Starting slopes from the ground; false on Esc.
bool SetStartingSlopes(EngineContext& ctx) {
  const bool designMode = ctx.panel.solveMode == "D";
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    if (ctx.feedback.CancelKeyPressed()) return false;
    model::SewerLine& line = ctx.Line(i);
    const double gs = GroundSlope(line);
    if ((gs > 0.4 || gs < -0.1) && ctx.panel.excelMode == 0) {
      ctx.feedback.MarkError(
          {i, LineEnd::Start}, command::marks::kGroundSlope.number,
          std::string(command::marks::kGroundSlope.text) + support::NumberText(gs));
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

// Every line of the walk designed in turn, then the branch; the lines it did not reach go back.
// With kept line designs, a kept design may stand in for a line design of the walk, and the lines
// of a walk that ended early get their designs as the branch design comes to them.
class SecondPass : private BranchWalkWatch {
 public:
  SecondPass(EngineContext& ctx, KeptLineDesigns* kept) : ctx_(ctx), kept_(kept) {
    wayDown_.Prepare(ctx.LineCount());
  }

  Outcome DesignAfterLineWalk(int32_t first) {
    DesignWayDown(ctx_, first, wayDown_, kept_);
    reached_.clear();
    const Outcome designed = DesignBranch(ctx_, first, kSolveMode, this);
    if (kept_ != nullptr) kept_->EndWalk(reached_);
    wayDown_.PutBackUnreached(ctx_, reached_, [](int32_t, bool) {});
    wayDown_.Forget();
    return designed;
  }

 private:
  // A step of the branch design reads its own line and the line below it.
  void ComingTo(int32_t line) override {
    reached_.push_back(line);
    if (kept_ == nullptr) return;
    kept_->DesignLineLeftToBranch(line, wayDown_);
    const int32_t below = ctx_.Link(line).downLine;
    if (below >= 1 && below <= ctx_.LineCount()) kept_->DesignLineLeftToBranch(below, wayDown_);
  }

  EngineContext& ctx_;
  KeptLineDesigns* kept_;
  WayDown wayDown_;
  std::vector<int32_t> reached_;
};

// The first pass designs each branch; the second pass first designs every line from the
// branch's first line down to the outfall (the line walk), then the branch. Under the "Water"
// system the walk designs nothing.
enum class Pass { First, Second };

bool DesignPass(EngineContext& ctx, Pass pass, SecondPass& second, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  ctx.feedback.BeginProgress({.sending = ProgressSending::EveryReport});
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = FirstLineOf(ctx, b);
    ctx.feedback.ReportProgress(b - 1, count);
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    const Outcome designed = pass == Pass::Second && ctx.panel.systemType != 3
                                 ? second.DesignAfterLineWalk(first)
                                 : DesignBranch(ctx, first, kSolveMode);
    if (designed == Outcome::Stopped) failed = true;
    if (BranchDesignStopped(designed)) {
      ctx.feedback.ClearProgress();
      return false;
    }
  }
  return true;
}

}  // namespace

void DesignWayDown(EngineContext& ctx, int32_t first, WayDown& wayDown, KeptLineDesigns* kept) {
  int32_t x = first;
  for (int32_t steps = 0; steps < ctx.LineCount() && x >= 1 && x <= ctx.LineCount(); ++steps) {
    if (kept != nullptr && kept->WalkRepeatsFrom(x)) return;
    wayDown.Remember(ctx, x);
    if (kept != nullptr) {
      kept->DesignLineOfWalk(x);
    } else {
      DesignLine(ctx, x);
    }
    x = ctx.Link(x).downLine;
  }
}

double GroundSlope(const model::SewerLine& line) {
  if (!(line.length > 0.0f)) return 0.0;  // the data check rejects such a line
  const float scaled = (line.groundUp - line.groundDown) / line.length * 1000.0f;
  return static_cast<double>(support::RoundHalfEven(scaled)) / 1000.0;
}

Outcome OptimizeBranchCost(EngineContext& ctx, int32_t branch) {
  const int32_t remembered = ctx.panel.diaSelect;
  const int32_t first = FirstLineOf(ctx, branch);
  // Esc inside any of the trial designs ends the optimisation with the user's choice restored.
  const auto design = [&](int32_t option) {
    ctx.panel.diaSelect = option;
    return DesignBranch(ctx, first, kSolveMode) != Outcome::Cancelled;
  };
  if (!design(10)) {
    ctx.panel.diaSelect = remembered;
    return Outcome::Cancelled;
  }
  double bestCost = ctx.state.branchCostPerMetre;
  int32_t bestOption = 10;
  for (int32_t option : {5, 4, 3, 2, 1}) {
    if (!design(option)) {
      ctx.panel.diaSelect = remembered;
      return Outcome::Cancelled;
    }
    if (ctx.state.branchCostPerMetre <= bestCost) {
      bestCost = ctx.state.branchCostPerMetre;
      bestOption = option;
    }
  }
  const bool finished = design(bestOption);
  ctx.panel.diaSelect = remembered;
  return finished ? Outcome::Done : Outcome::Cancelled;
}

Outcome SolveNetwork(EngineContext& ctx, LineDesignReuse reuse) {
  const OverCapacityReport overCapacity(ctx);
  EnsureLineTables(ctx);
  Feedback& feedback = ctx.feedback;
  if (!SetStartingSlopes(ctx)) {
    command::LeaveReady(feedback);
    return Outcome::Cancelled;
  }

  feedback.SetStatusText("Invert Calculation");
  feedback.LogText("Invert Calculation");
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) ComputeDesignFlows(ctx, i);
  feedback.SetProgress(0);

  bool failed = false;
  const std::unique_ptr<KeptLineDesigns> kept =
      reuse == LineDesignReuse::Kept ? KeepLineDesigns(ctx) : nullptr;
  SecondPass second(ctx, kept.get());
  if (!DesignPass(ctx, Pass::First, second, failed)) return Outcome::Cancelled;
  if (!DesignPass(ctx, Pass::Second, second, failed)) return Outcome::Cancelled;
  failed = failed || ctx.state.sizingError;
  // A line that could not be designed keeps "Error" in the status panel.
  feedback.SetStatusText(failed ? "Error" : "");
  feedback.SetProgressText("");
  feedback.SetProgress(0);

  if (ctx.state.optimizeCost == "Yes") {
    for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
      if (OptimizeBranchCost(ctx, b) == Outcome::Cancelled || ctx.state.abortFlag == "esc") {
        ctx.state.solveState = 1;
        return Outcome::Cancelled;
      }
    }
  }
  ctx.state.optimizeCost = "No";

  if (SettleNetworkDesign(ctx) == Outcome::Cancelled) {
    command::LeaveReady(feedback);
    return Outcome::Cancelled;
  }
  if (!failed && ctx.state.sizingError) {
    failed = true;
    feedback.SetStatusText("Error");
  }
  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  ctx.state.solveState = 2;
  feedback.LogText("Solve...");
  return failed ? Outcome::Stopped : Outcome::Done;
}

}  // namespace duvra::engine
