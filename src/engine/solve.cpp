#include "engine/solve.h"

#include <algorithm>
#include <array>
#include <limits>
#include <queue>
#include <utility>
#include <cstring>
#include <string>
#include <type_traits>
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

// Forwards to the real feedback and notes whether a call said anything to the user.
class WatchedFeedback : public Feedback {
 public:
  explicit WatchedFeedback(Feedback& inner) : inner_(inner) {}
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
  Feedback& inner_;
};

// The lines the design of one line reads besides its own results and links: its own record and
// those of the lines ending in its start manhole (the main upstream line and its side lines).
// The design writes only its own line's record and results (and the command's failure state).
struct LineDesignInputs {
  static std::array<int32_t, 4> LinesRead(EngineContext& ctx, int32_t line) {
    const int32_t up = ctx.Link(line).mainUpLine;
    std::array<int32_t, 4> lines{line, up, 0, 0};
    if (up >= 1 && up <= ctx.LineCount()) {
      lines[2] = ctx.Link(up).sideLine1;
      lines[3] = ctx.Link(up).sideLine2;
    }
    for (int32_t& l : lines) {
      if (l < 1 || l > ctx.LineCount()) l = 0;
    }
    return lines;
  }
};

// The lines of a branch's way down as they were before their line designs of the second pass.
// The branch walk may stop at a line designed before (its diameter and crown meet); the lines
// below that point were re-sized without being laid again, so they go back to the design whose
// levels they still carry. The walk's designed mark tells the two apart: the lines it is yet to
// reach carry a mark that counts as designed, which its end-of-line step replaces. A line whose
// design changed nothing needs no remembering: going back would change nothing.
class PathBeforeLineDesigns {
 public:
  void Remember(EngineContext& ctx, int32_t line) {
    lines_.push_back({line, ctx.Line(line), ctx.Result(line)});
  }
  void AwaitWalk(EngineContext& ctx) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn == kDesigned) ctx.Link(r.line).dropIn = kAwaitingWalk;
    }
  }
  // Calls `restored` for every line put back.
  template <typename Restored>
  void RestoreUnwalked(EngineContext& ctx, Restored restored) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn != kAwaitingWalk) continue;
      ctx.Line(r.line) = r.record;
      ctx.Result(r.line) = r.result;
      ctx.Link(r.line).dropIn = kDesigned;
      restored(r.line);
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

// The forest of lines along `downLine` (an outfall line is a root): each line's place in a
// depth-first order, so that "lies on the way down from line x" is a comparison of two numbers.
class FlowForest {
 public:
  // False when the links close on themselves somewhere.
  bool Build(EngineContext& ctx) {
    const int32_t n = ctx.LineCount();
    const auto rows = static_cast<size_t>(n) + 1;
    down_.assign(rows, 0);
    std::vector<int32_t> childCount(rows + 1, 0);
    for (int32_t x = 1; x <= n; ++x) {
      const int32_t d = ctx.Link(x).downLine;
      down_[static_cast<size_t>(x)] = d >= 1 && d <= n ? d : 0;
      ++childCount[static_cast<size_t>(down_[static_cast<size_t>(x)])];
    }
    firstChild_.assign(rows + 1, 0);
    for (size_t x = 1; x <= rows; ++x) firstChild_[x] = firstChild_[x - 1] + childCount[x - 1];
    children_.assign(static_cast<size_t>(firstChild_[rows]), 0);
    std::vector<int32_t> fill(firstChild_.begin(), firstChild_.end() - 1);
    for (int32_t x = 1; x <= n; ++x) {
      children_[static_cast<size_t>(fill[static_cast<size_t>(down_[static_cast<size_t>(x)])]++)] =
          x;
    }
    enter_.assign(rows, -1);
    leave_.assign(rows, 0);
    depth_.assign(rows, 0);
    root_.assign(rows, 0);
    // Depth-first from line 0, the common root of every outfall line.
    int32_t clock = 0;
    std::vector<std::pair<int32_t, int32_t>> stack{{0, firstChild_[0]}};
    while (!stack.empty()) {
      auto& [x, next] = stack.back();
      if (next == firstChild_[static_cast<size_t>(x) + 1]) {
        leave_[static_cast<size_t>(x)] = clock;
        stack.pop_back();
        continue;
      }
      const int32_t child = children_[static_cast<size_t>(next++)];
      const auto c = static_cast<size_t>(child);
      enter_[c] = clock++;
      depth_[c] = depth_[static_cast<size_t>(x)] + 1;
      root_[c] = x == 0 ? child : root_[static_cast<size_t>(x)];
      stack.emplace_back(child, firstChild_[c]);
    }
    return clock == n;
  }

  int32_t Enter(int32_t x) const { return enter_[static_cast<size_t>(x)]; }
  int32_t Leave(int32_t x) const { return leave_[static_cast<size_t>(x)]; }
  int32_t Depth(int32_t x) const { return depth_[static_cast<size_t>(x)]; }
  int32_t Root(int32_t x) const { return root_[static_cast<size_t>(x)]; }
  // True when `below` is `x` or lies on the way down from x.
  bool OnTheWayDown(int32_t x, int32_t below) const {
    return Enter(below) <= Enter(x) && Enter(x) < Leave(below);
  }
  template <typename Visit>
  void ForEachEntering(int32_t x, Visit visit) const {
    for (int32_t k = firstChild_[static_cast<size_t>(x)];
         k < firstChild_[static_cast<size_t>(x) + 1]; ++k) {
      visit(children_[static_cast<size_t>(k)]);
    }
  }

 private:
  std::vector<int32_t> down_, firstChild_, children_, enter_, leave_, depth_, root_;
};

// The smallest branch number still to come whose first line lies in a range of depth-first
// places (the lines upstream of a line).
class ComingBranches {
 public:
  static constexpr int32_t kNone = std::numeric_limits<int32_t>::max();

  void Build(const FlowForest& forest, EngineContext& ctx, int32_t lineCount) {
    size_ = 1;
    while (size_ < std::max(lineCount, 1)) size_ *= 2;
    tree_.assign(2 * static_cast<size_t>(size_), kNone);
    waiting_.assign(static_cast<size_t>(size_), {});
    for (int32_t b = ctx.state.branchCount; b >= 1; --b) {
      const int32_t first = FirstLineOf(ctx, b);
      if (first < 1 || first > lineCount) continue;
      waiting_[static_cast<size_t>(forest.Enter(first))].push_back(b);
    }
    for (int32_t place = 0; place < size_; ++place) Refresh(place);
  }

  // Branch b's walk begins: it no longer lies ahead.
  void Begin(const FlowForest& forest, int32_t first, int32_t b) {
    const auto place = static_cast<size_t>(forest.Enter(first));
    std::vector<int32_t>& here = waiting_[place];
    if (!here.empty() && here.back() == b) here.pop_back();
    Refresh(forest.Enter(first));
  }

  int32_t FirstIn(int32_t from, int32_t to) const {
    int32_t best = kNone;
    for (int32_t lo = from + size_, hi = to + size_; lo < hi; lo /= 2, hi /= 2) {
      if (lo & 1) best = std::min(best, tree_[static_cast<size_t>(lo++)]);
      if (hi & 1) best = std::min(best, tree_[static_cast<size_t>(--hi)]);
    }
    return best;
  }

 private:
  void Refresh(int32_t place) {
    const std::vector<int32_t>& here = waiting_[static_cast<size_t>(place)];
    auto node = static_cast<size_t>(place + size_);
    tree_[node] = here.empty() ? kNone : here.back();
    for (node /= 2; node >= 1; node /= 2)
      tree_[node] = std::min(tree_[2 * node], tree_[2 * node + 1]);
  }

  int32_t size_ = 1;
  std::vector<int32_t> tree_;
  std::vector<std::vector<int32_t>> waiting_;  // per place, branch numbers in descending order
};

// SewerLine's == (its floats compare as numbers) for a record and its copy from before a design:
// where the bytes agree, only a NaN can make the two differ; where they do not, the member-wise
// comparison decides.
bool SameRecord(const model::SewerLine& a, const model::SewerLine& b) {
  static_assert(std::is_trivially_copyable_v<model::SewerLine>);
  static_assert(sizeof(model::SewerLine) == 680, "a new field must join the NaN check below");
  if (std::memcmp(&a, &b, sizeof a) != 0) return a == b;
  for (float v : {a.area2,
                  a.area1,
                  a.qAdd,
                  a.length,
                  a.diameter,
                  a.sewerItem12,
                  a.slope,
                  a.pop1,
                  a.pop2,
                  a.groundUp,
                  a.groundDown,
                  a.invertUp,
                  a.invertDown,
                  a.extraLevel,
                  a.minCover,
                  a.concTime,
                  a.x1,
                  a.x2,
                  a.y1,
                  a.y2,
                  a.asbuiltDiameter,
                  a.asbuiltSlope,
                  a.asbuiltInvert1,
                  a.asbuiltInvert2,
                  a.asbuiltGround1,
                  a.asbuiltGround2,
                  a.asbuiltLength}) {
    if (v != v) return false;
  }
  return true;
}

// The line designs of the second pass. The pass designs every line from a branch's first line
// down to its outfall before the branch design; most of those designs find their line as the last
// one left it. A line's design reads only its own line and the lines ending in its start manhole,
// so it gives the same line again unless its last design changed something or said something, or
// one of those lines has been written since. Such lines are kept waiting for the next branch
// whose way down passes them, and a walk designs only those, in the order of the way down.
class SecondPassDesigns {
 public:
  explicit SecondPassDesigns(EngineContext& ctx) : ctx_(ctx) {}

  // False when the links hold a loop; every line on the way down is then designed.
  bool Prepare() {
    const int32_t n = ctx_.LineCount();
    if (!forest_.Build(ctx_)) return false;
    const auto rows = static_cast<size_t>(n) + 1;
    std::vector<int32_t> count(rows + 1, 0);
    for (int32_t x = 1; x <= n; ++x) {
      for (int32_t read : DistinctLinesRead(x)) {
        if (read != 0) ++count[static_cast<size_t>(read)];
      }
    }
    firstReader_.assign(rows + 1, 0);
    for (size_t x = 1; x <= rows; ++x) firstReader_[x] = firstReader_[x - 1] + count[x - 1];
    readers_.assign(static_cast<size_t>(firstReader_[rows]), 0);
    std::vector<int32_t> fill(firstReader_.begin(), firstReader_.end() - 1);
    for (int32_t x = 1; x <= n; ++x) {
      for (int32_t read : DistinctLinesRead(x)) {
        if (read != 0) readers_[static_cast<size_t>(fill[static_cast<size_t>(read)]++)] = x;
      }
    }
    coming_.Build(forest_, ctx_, n);
    waitingFor_.assign(static_cast<size_t>(ctx_.state.branchCount) + 1, {});
    queued_.assign(rows, 0);
    manningAfter_.assign(rows, 0.0f);
    Remember();
    for (int32_t x = 1; x <= n; ++x) Due(x);
    return true;
  }

  // The line designs of branch b's walk down from its first line.
  void Walk(int32_t b, int32_t first) {
    if (first < 1 || first > ctx_.LineCount()) return;
    coming_.Begin(forest_, first, b);
    first_ = first;
    std::vector<int32_t>& waiting = waitingFor_[static_cast<size_t>(b)];
    for (int32_t x : waiting) path_.push({forest_.Depth(x), x});
    std::vector<int32_t>().swap(waiting);
    int32_t last = 0;
    while (!path_.empty()) {
      const int32_t x = path_.top().second;
      path_.pop();
      queued_[static_cast<size_t>(x)] = 0;
      current_ = x;
      before_.Remember(ctx_, x);
      Design(x);
      last = x;
    }
    before_.AwaitWalk(ctx_);
    current_ = 0;
    first_ = 0;
    const int32_t outfall = forest_.Root(first);
    if (last != outfall) ctx_.state.manningN = manningAfter_[static_cast<size_t>(outfall)];
  }

  // After the branch design: the lines it walked, and their neighbours above and below, may have
  // been written.
  void Written(const std::vector<int32_t>& walked) {
    before_.RestoreUnwalked(ctx_, [&](int32_t line) { ReadersDue(line); });
    for (int32_t i : walked) {
      if (i < 1 || i > ctx_.LineCount()) continue;
      for (int32_t read : LineDesignInputs::LinesRead(ctx_, i)) {
        if (read != 0) ReadersDue(read);
      }
      forest_.ForEachEntering(i, [&](int32_t entering) { ReadersDue(entering); });
      if (const int32_t down = ctx_.Link(i).downLine; down >= 1 && down <= ctx_.LineCount())
        ReadersDue(down);
    }
    CheckFailureState();
  }

 private:
  // The lines read by x's design, each once; 0 in the other places.
  std::array<int32_t, 4> DistinctLinesRead(int32_t x) {
    std::array<int32_t, 4> lines = LineDesignInputs::LinesRead(ctx_, x);
    for (size_t k = 1; k < lines.size(); ++k) {
      for (size_t j = 0; j < k; ++j) {
        if (lines[k] == lines[j]) lines[k] = 0;
      }
    }
    return lines;
  }

  // A line's design writes only its own record and results: when they change, the designs that
  // read them are due; when it said something or its links changed, it is due itself.
  void Design(int32_t x) {
    beforeRecord_ = ctx_.Line(x);
    const LineResult beforeResult = ctx_.Result(x);
    const LineLink beforeLink = ctx_.Link(x);
    WatchedFeedback watched(ctx_.feedback);
    EngineContext watchedCtx{ctx_.network, ctx_.state,    ctx_.criteria,
                             ctx_.panel,   ctx_.settings, watched};
    DesignLine(watchedCtx, x);
    manningAfter_[static_cast<size_t>(x)] = ctx_.state.manningN;
    // Results and links are plain 32-bit fields without padding: compared bit for bit.
    if (watched.spoke || std::memcmp(&beforeLink, &ctx_.Link(x), sizeof(LineLink)) != 0) Due(x);
    if (!SameRecord(beforeRecord_, ctx_.Line(x)) ||
        std::memcmp(&beforeResult, &ctx_.Result(x), sizeof(LineResult)) != 0) {
      ReadersDue(x);
    }
    CheckFailureState();
  }

  void ReadersDue(int32_t line) {
    const auto l = static_cast<size_t>(line);
    for (int32_t k = firstReader_[l]; k < firstReader_[l + 1]; ++k)
      Due(readers_[static_cast<size_t>(k)]);
  }

  // Line x must be designed again when a walk next passes it.
  void Due(int32_t x) {
    if (queued_[static_cast<size_t>(x)]) return;
    if (current_ != 0 && forest_.OnTheWayDown(first_, x) &&
        forest_.Depth(x) < forest_.Depth(current_)) {
      queued_[static_cast<size_t>(x)] = 1;
      path_.push({forest_.Depth(x), x});
      return;
    }
    const int32_t next = coming_.FirstIn(forest_.Enter(x), forest_.Leave(x));
    if (next == ComingBranches::kNone) return;
    queued_[static_cast<size_t>(x)] = 1;
    waitingFor_[static_cast<size_t>(next)].push_back(x);
  }

  // Every design reads the command's failure state: when it changes, every line is due.
  void CheckFailureState() {
    if (ctx_.state.sizingError == sizingError_ && ctx_.state.abortFlag == abortFlag_) return;
    Remember();
    for (int32_t x = 1; x <= ctx_.LineCount(); ++x) Due(x);
  }
  void Remember() {
    sizingError_ = ctx_.state.sizingError;
    abortFlag_ = ctx_.state.abortFlag;
  }

  EngineContext& ctx_;
  model::SewerLine beforeRecord_;
  PathBeforeLineDesigns before_;
  FlowForest forest_;
  ComingBranches coming_;
  std::vector<int32_t> firstReader_, readers_;    // lines whose design reads a line
  std::vector<std::vector<int32_t>> waitingFor_;  // per branch, the lines due on its walk
  std::vector<char> queued_;                      // due and waiting (or on the current walk)
  std::vector<float> manningAfter_;               // the working value a line's design leaves
  std::priority_queue<std::pair<int32_t, int32_t>>
      path_;  // due lines of the current walk, upstream first
  int32_t first_ = 0, current_ = 0;
  bool sizingError_ = false;
  std::string abortFlag_;
};

// The second pass's line designs on a network whose links hold a loop: every line from the
// branch's first line down, as far as there are lines.
void DesignEveryLineDown(EngineContext& ctx, int32_t first, PathBeforeLineDesigns& path) {
  int32_t x = first;
  for (int32_t steps = 0; steps < ctx.LineCount() && x >= 1 && x <= ctx.LineCount(); ++steps) {
    path.Remember(ctx, x);
    DesignLine(ctx, x);
    x = ctx.Link(x).downLine;
  }
  path.AwaitWalk(ctx);
}

// One design pass over the branches; in the second pass (`lineDesigns` given) the lines from
// the branch's first line down to the outfall are designed first. False when the branch design
// stopped the run; `failed` is set when a branch design reported a line it could not design.
bool DesignPass(EngineContext& ctx, SecondPassDesigns* lineDesigns, bool ready, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  std::vector<int32_t> walked;
  PathBeforeLineDesigns path;
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = FirstLineOf(ctx, b);
    ShowProgress(ctx.feedback, static_cast<int>(support::Int(100.0 * (b - 1) / count)));
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    const bool secondPass = lineDesigns != nullptr && ctx.panel.systemType != 3;
    if (secondPass && ready) lineDesigns->Walk(b, first);
    if (secondPass && !ready) DesignEveryLineDown(ctx, first, path);
    walked.clear();
    const Outcome designed =
        DesignBranch(ctx, first, kSolveMode, secondPass && ready ? &walked : nullptr);
    if (secondPass && ready) lineDesigns->Written(walked);
    if (secondPass && !ready) path.RestoreUnwalked(ctx, [](int32_t) {});
    if (designed == Outcome::Stopped) failed = true;
    if (BranchDesignStopped(designed)) {
      ctx.feedback.SetProgress(0);
      ctx.feedback.SetProgressText("");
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

Outcome SolveNetwork(EngineContext& ctx) {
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
  if (!DesignPass(ctx, nullptr, false, failed)) return Outcome::Cancelled;
  SecondPassDesigns lineDesigns(ctx);
  const bool ready = lineDesigns.Prepare();
  if (!DesignPass(ctx, &lineDesigns, ready, failed)) return Outcome::Cancelled;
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

  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  ctx.state.solveState = 2;
  feedback.LogText("Solve...");
  return failed ? Outcome::Stopped : Outcome::Done;
}

}  // namespace duvra::engine
