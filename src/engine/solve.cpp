#include "engine/solve.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/branch_design.h"
#include "engine/branch_table.h"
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

// Forwards to the real services and notes whether a call said anything to the user.
class WatchedServices : public EngineServices {
 public:
  explicit WatchedServices(EngineServices& inner) : inner_(inner) {}
  bool spoke = false;

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    spoke = true;
    return inner_.ShowMessage(text, buttons);
  }
  void SetStatusText(std::string_view text) override {
    spoke = true;
    inner_.SetStatusText(text);
  }
  void SetProgress(int percent) override { inner_.SetProgress(percent); }
  void SetProgressText(std::string_view text) override { inner_.SetProgressText(text); }
  void LogText(std::string_view message) override {
    spoke = true;
    inner_.LogText(message);
  }
  void MarkError(ErrorMarkAt at, int number, std::string_view message) override {
    spoke = true;
    inner_.MarkError(at, number, message);
  }
  bool CancelKeyPressed() override {
    spoke = true;
    return inner_.CancelKeyPressed();
  }

 private:
  EngineServices& inner_;
};

// Everything the design of one line reads: its own record, results and links, and those of the
// lines ending in its start manhole (the main upstream line and its side lines), and the
// command's failure state.
struct LineDesignInputs {
  std::array<int32_t, 4> lines{};
  std::array<model::SewerLine, 4> records{};
  std::array<LineResult, 4> results{};
  LineLink link{};
  bool sizingError = false;
  std::string abortFlag;

  static LineDesignInputs Of(EngineContext& ctx, int32_t line) {
    LineDesignInputs in;
    const int32_t up = ctx.Link(line).mainUpLine;
    in.lines = {line, up, 0, 0};
    if (up >= 1 && up <= ctx.LineCount()) {
      in.lines[2] = ctx.Link(up).sideLine1;
      in.lines[3] = ctx.Link(up).sideLine2;
    }
    for (size_t k = 0; k < in.lines.size(); ++k) {
      const int32_t l = in.lines[k];
      if (l < 1 || l > ctx.LineCount()) continue;
      in.records[k] = ctx.Line(l);
      in.results[k] = ctx.Result(l);
    }
    in.link = ctx.Link(line);
    in.sizingError = ctx.state.sizingError;
    in.abortFlag = ctx.state.abortFlag;
    return in;
  }

  bool operator==(const LineDesignInputs& other) const {
    // Results and links are plain 32-bit fields without padding: compared bit for bit.
    return lines == other.lines && records == other.records &&
           std::memcmp(results.data(), other.results.data(), sizeof(results)) == 0 &&
           std::memcmp(&link, &other.link, sizeof(link)) == 0 && sizingError == other.sizingError &&
           abortFlag == other.abortFlag;
  }
};

// The line designs of the second pass. A line below many branches is designed once per branch
// above it; when its last design changed nothing and said nothing, and nothing it reads has
// changed since, designing it again gives the same line, so that design is not repeated.
class SettledLineDesigns {
 public:
  explicit SettledLineDesigns(EngineContext& ctx) : ctx_(ctx), settled_(static_cast<size_t>(ctx.LineCount()) + 1) {}

  void Design(int32_t line) {
    Settled& memo = settled_[static_cast<size_t>(line)];
    if (memo.valid && memo.inputs == LineDesignInputs::Of(ctx_, line)) {
      ctx_.state.manningN = memo.manningN;  // the working value the design would leave
      return;
    }
    LineDesignInputs before = LineDesignInputs::Of(ctx_, line);
    WatchedServices watched(ctx_.services);
    EngineContext watchedCtx{ctx_.network, ctx_.state, ctx_.criteria, ctx_.panel, watched, ctx_.settings};
    DesignLine(watchedCtx, line);
    memo.valid = !watched.spoke && before == LineDesignInputs::Of(ctx_, line);
    if (memo.valid) {
      memo.inputs = std::move(before);
      memo.manningN = ctx_.state.manningN;
    }
  }

 private:
  struct Settled {
    bool valid = false;
    LineDesignInputs inputs;
    float manningN = 0.0f;
  };
  EngineContext& ctx_;
  std::vector<Settled> settled_;
};

// The lines from a branch's head to the outfall as they were before their line designs of the
// second pass. The branch walk may stop at a line designed before (its diameter and crown meet);
// the lines below that point were re-sized without being laid again, so they go back to the
// design whose levels they still carry. The walk's designed mark tells the two apart: the lines
// it is yet to reach carry a mark that counts as designed, which its end-of-line step replaces.
class PathBeforeLineDesigns {
 public:
  void Remember(EngineContext& ctx, int32_t line) { lines_.push_back({line, ctx.Line(line), ctx.Result(line)}); }
  void AwaitWalk(EngineContext& ctx) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn == kDesigned) ctx.Link(r.line).dropIn = kAwaitingWalk;
    }
  }
  void RestoreUnwalked(EngineContext& ctx) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn != kAwaitingWalk) continue;
      ctx.Line(r.line) = r.record;
      ctx.Result(r.line) = r.result;
      ctx.Link(r.line).dropIn = kDesigned;
    }
    lines_.clear();
  }

 private:
  static constexpr float kDesigned = 1.0f;
  static constexpr float kAwaitingWalk = 0.5f;
  struct Remembered {
    int32_t line;
    model::SewerLine record;
    LineResult result;
  };
  std::vector<Remembered> lines_;
};

// One design pass over the branches; with `lineDesigns` every line from the branch's head down
// to the outfall is designed first. False when the branch design stopped the run; `failed` is
// set when a branch design reported a line it could not design.
bool DesignPass(EngineContext& ctx, SettledLineDesigns* lineDesigns, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  PathBeforeLineDesigns path;
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = FirstLineOf(ctx, b);
    ShowProgress(ctx.services, static_cast<int>(support::Int(100.0 * (b - 1) / count)));
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    if (lineDesigns != nullptr && ctx.panel.systemType != 3) {
      int32_t x = first;
      for (int32_t steps = 0; steps < ctx.LineCount() && x >= 1 && x <= ctx.LineCount(); ++steps) {
        path.Remember(ctx, x);
        lineDesigns->Design(x);
        x = ctx.Link(x).downLine;
      }
      path.AwaitWalk(ctx);
    }
    const StepOutcome designed = DesignBranch(ctx, first, kSolveMode);
    path.RestoreUnwalked(ctx);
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

StepOutcome OptimizeBranchCost(EngineContext& ctx, int32_t branch) {
  const int32_t remembered = ctx.panel.diaSelect;
  const int32_t first = FirstLineOf(ctx, branch);
  // Esc inside any of the trial designs ends the optimisation with the user's choice restored.
  const auto design = [&](int32_t option) {
    ctx.panel.diaSelect = option;
    return DesignBranch(ctx, first, kSolveMode) != StepOutcome::Cancelled;
  };
  if (!design(10)) {
    ctx.panel.diaSelect = remembered;
    return StepOutcome::Cancelled;
  }
  double bestCost = ctx.state.branchCostPerMetre;
  int32_t bestOption = 10;
  for (int32_t option : {5, 4, 3, 2, 1}) {
    if (!design(option)) {
      ctx.panel.diaSelect = remembered;
      return StepOutcome::Cancelled;
    }
    if (ctx.state.branchCostPerMetre <= bestCost) {
      bestCost = ctx.state.branchCostPerMetre;
      bestOption = option;
    }
  }
  const bool finished = design(bestOption);
  ctx.panel.diaSelect = remembered;
  return finished ? StepOutcome::Done : StepOutcome::Cancelled;
}

StepOutcome SolveNetwork(EngineContext& ctx) {
  EnsureLineTables(ctx);
  EngineServices& services = ctx.services;
  if (!SetStartingSlopes(ctx)) {
    ShowCancelled(services);
    return StepOutcome::Cancelled;
  }

  services.SetStatusText("Invert Calculation");
  services.LogText("Invert Calculation");
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) ComputeDesignFlows(ctx, i);
  services.SetProgress(0);

  bool failed = false;
  SettledLineDesigns lineDesigns(ctx);
  if (!DesignPass(ctx, nullptr, failed) || !DesignPass(ctx, &lineDesigns, failed)) {
    return StepOutcome::Cancelled;
  }
  failed = failed || ctx.state.sizingError;
  // A line that could not be designed keeps "Error" in the status panel.
  services.SetStatusText(failed ? "Error" : "");
  services.SetProgressText("");
  services.SetProgress(0);

  if (ctx.state.optimizeCost == "Yes") {
    for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
      if (OptimizeBranchCost(ctx, b) == StepOutcome::Cancelled || ctx.state.abortFlag == "esc") {
        ctx.state.solveState = 1;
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
