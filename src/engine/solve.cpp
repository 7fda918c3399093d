#include "engine/solve.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/branch_design.h"
#include "engine/branch_table.h"
#include "engine/flows.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/over_capacity.h"
#include "engine/sheet_layout.h"
#include "engine/sizing.h"
#include "support/numbers.h"
#include "support/prefetch.h"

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
// The design writes only its own line's record, results and link (and the working state).
std::array<int32_t, 4> LinesRead(EngineContext& ctx, int32_t line) {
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

constexpr float kDesigned = 1.0f;
constexpr float kAwaitingWalk = 0.5f;

// The lines of a branch's way down as they were before their line designs of the second pass.
// The branch walk may stop at a line designed before (its diameter and crown meet); the lines
// below that point were re-sized without being laid again, so they go back to the design whose
// levels they still carry. The walk's designed mark tells the two apart: the lines it is yet to
// reach carry a mark that counts as designed, which its end-of-line step replaces.
class PathBeforeLineDesigns {
 public:
  void Remember(EngineContext& ctx, int32_t line) {
    lines_.push_back({line, ctx.Line(line), ctx.Result(line), ctx.Link(line)});
  }
  void AwaitWalk(EngineContext& ctx) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn == kDesigned) ctx.Link(r.line).dropIn = kAwaitingWalk;
    }
  }
  // Calls `restored(line, same)` for every line put back; `same` when the line is now exactly
  // as remembered (its link too, which is not put back).
  template <typename Restored>
  void RestoreUnwalked(EngineContext& ctx, Restored restored) {
    for (const Remembered& r : lines_) {
      if (ctx.Link(r.line).dropIn != kAwaitingWalk) continue;
      ctx.Line(r.line) = r.record;
      ctx.Result(r.line) = r.result;
      ctx.Link(r.line).dropIn = kDesigned;
      restored(r.line, std::memcmp(&ctx.Link(r.line), &r.link, sizeof(LineLink)) == 0);
    }
  }
  void Forget() { lines_.clear(); }
  // The last line remembered, as it was.
  const model::SewerLine& RecordBefore() const { return lines_.back().record; }
  // The record of `line` as it was when remembered; nullptr when it was not.
  const model::SewerLine* Before(int32_t line) const {
    for (auto r = lines_.rbegin(); r != lines_.rend(); ++r) {
      if (r->line == line) return &r->record;
    }
    return nullptr;
  }
  const LineLink& LinkBefore() const { return lines_.back().link; }

 private:
  struct Remembered {
    int32_t line;
    model::SewerLine record;
    LineResult result;
    LineLink link;
  };
  std::vector<Remembered> lines_;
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

// What a line design reads of the command's working state besides the working Manning n: the
// failure state and the criteria the design puts right when unset.
struct WorkingState {
  bool sizingError = false;
  std::string abortFlag;
  model::CriteriaNumber peakFactor1, peakFactor2, midConcTime;
  int32_t diaSelect = 0;

  static WorkingState Of(const EngineContext& ctx) {
    return {ctx.state.sizingError,    ctx.state.abortFlag,      ctx.criteria.peakFactor1,
            ctx.criteria.peakFactor2, ctx.criteria.midConcTime, ctx.panel.diaSelect};
  }
  bool operator==(const WorkingState&) const = default;
};

// The parts of a line's record that its design may write: the status text and the numbers. The
// names and the as-built texts around them are checked to stay as they were.
class DesignedParts {
 public:
  void Take(const model::SewerLine& line) {
    std::memcpy(status_.data(), Bytes(line) + kStatusBegin, status_.size());
    std::memcpy(numbers_.data(), Bytes(line) + kNumbersBegin, numbers_.size());
  }
  void Put(model::SewerLine& line) const {
    std::memcpy(reinterpret_cast<std::byte*>(&line) + kStatusBegin, status_.data(), status_.size());
    std::memcpy(reinterpret_cast<std::byte*>(&line) + kNumbersBegin, numbers_.data(),
                numbers_.size());
  }
  bool Same(const model::SewerLine& line) const {
    return std::memcmp(status_.data(), Bytes(line) + kStatusBegin, status_.size()) == 0 &&
           std::memcmp(numbers_.data(), Bytes(line) + kNumbersBegin, numbers_.size()) == 0;
  }
  // True when a and b agree outside the parts.
  static bool RestSame(const model::SewerLine& a, const model::SewerLine& b) {
    return std::memcmp(Bytes(a), Bytes(b), kStatusBegin) == 0 &&
           std::memcmp(Bytes(a) + kStatusEnd, Bytes(b) + kStatusEnd, kNumbersBegin - kStatusEnd) ==
               0 &&
           std::memcmp(Bytes(a) + kNumbersEnd, Bytes(b) + kNumbersEnd,
                       sizeof(model::SewerLine) - kNumbersEnd) == 0;
  }

 private:
  static_assert(std::is_standard_layout_v<model::SewerLine> &&
                std::is_trivially_copyable_v<model::SewerLine>);
  static constexpr size_t kStatusBegin = offsetof(model::SewerLine, status);
  static constexpr size_t kStatusEnd = offsetof(model::SewerLine, fromManhole);
  static constexpr size_t kNumbersBegin = offsetof(model::SewerLine, area2);
  static constexpr size_t kNumbersEnd = offsetof(model::SewerLine, asbuiltFrom);
  static_assert(kStatusBegin < kStatusEnd && kStatusEnd <= kNumbersBegin &&
                kNumbersBegin < kNumbersEnd && kNumbersEnd < sizeof(model::SewerLine));
  static const std::byte* Bytes(const model::SewerLine& line) {
    return reinterpret_cast<const std::byte*>(&line);
  }

  std::array<std::byte, kStatusEnd - kStatusBegin> status_;
  std::array<std::byte, kNumbersEnd - kNumbersBegin> numbers_;
};

// A table whose elements are left unset until written, for large tables read only where written
// before: filling them with zeros first would be a pass over all of their memory.
template <class T>
class UnfilledTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  // Room for `count` elements, none of them set.
  void Reset(size_t count) {
    if (count > capacity_) {
      memory_.reset(static_cast<T*>(::operator new(count * sizeof(T))));
      capacity_ = count;
    }
  }
  T& operator[](size_t at) { return memory_.get()[at]; }
  const T& operator[](size_t at) const { return memory_.get()[at]; }

 private:
  struct Free {
    void operator()(T* memory) const { ::operator delete(memory); }
  };
  std::unique_ptr<T, Free> memory_;
  size_t capacity_ = 0;
};

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The line designs of the second pass on a network without loops. Before each branch design,
// every line from the branch's first line down to its outfall is designed in turn, and the lines
// the branch design does not reach are put back afterwards. A line's design reads only its own
// line, the lines ending in its start manhole and the working state; on most walks all of these
// are exactly as an earlier walk's design of the line found them, and the design would leave
// what it left then, silently. Such a design is not run again: what it left is kept aside and
// written into the line only when the branch design comes to read it. A line that is never
// written needs no putting back.
//
// Sameness is told by numbers: each line's state has a number that changes whenever anything
// may have written it, its names and as-built texts one that changes only when they did, and each
// kept design outcome one that changes only when a design leaves other bytes than the one before
// it, so that the lines below see the same line above again and their kept designs stand.
class RememberedLineDesigns : public PendingLines {
 public:
  explicit RememberedLineDesigns(EngineContext& ctx) : ctx_(ctx) {}

  // False when the links close on themselves somewhere.
  bool Prepare() {
    const int32_t n = ctx_.LineCount();
    const auto rows = static_cast<size_t>(n) + 1;
    down_.assign(rows, 0);
    std::vector<int32_t> childCount(rows + 1, 0);
    for (int32_t x = 1; x <= n; ++x) {
      const int32_t d = ctx_.Link(x).downLine;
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
    if (!NumberInFlowOrder(n)) return false;
    ownState_.assign(rows, 1);
    restState_.assign(rows, 1);
    noted_.assign(rows, 0);
    kept_.assign(rows, {});
    // A line's kept record, results and link are read only once its kept outcome is set.
    keptRecord_.Reset(rows);
    keptResult_.Reset(rows);
    keptLink_.Reset(rows);
    onWalk_.assign(rows, kUntouched);
    touches_.assign(rows + 1, 0);
    settledAt_.assign(rows, 0);
    settledWorking_.assign(rows, 0);
    working_ = WorkingState::Of(ctx_);
    return true;
  }

  // The line designs from `first` down to the outfall.
  void Walk(int32_t first) {
    NoteWorkingState();
    float manning = ctx_.state.manningN;
    int32_t above = 0;
    reused_.clear();
    skipping_ = false;
    for (int32_t x = first; x != 0; above = x, x = down_[static_cast<size_t>(x)]) {
      PrefetchBelow(x);
      walk_.push_back(x);
      const bool reused = Reuse(x, above, manning);
      if (!reused) Design(x, above, manning);
      reused_.push_back(reused);
      manning = kept_[static_cast<size_t>(x)].manningAfter;
      if (reused && Settled(x)) {
        // Every line below stands for its kept design, the outfall's last.
        skipping_ = true;
        manning = kept_[static_cast<size_t>(root_[static_cast<size_t>(x)])].manningAfter;
        break;
      }
    }
    NoteSettled();
    ctx_.state.manningN = manning;
    path_.AwaitWalk(ctx_);
    walkEnded_ = true;
  }

  // The branch design is about to read `line`: it gets what its design left.
  void Provide(int32_t line) override {
    if (line < 1 || line > ctx_.LineCount()) return;
    auto& state = onWalk_[static_cast<size_t>(line)];
    if (state == kUntouched && skipping_) {
      // A line of the way down below where the walk stopped looking.
      walk_.push_back(line);
      state = kKept;
    }
    if (state == kKept) Write(line);
    // The walk's step at `line` may write the lines ending in its start manhole: their records
    // are noted first, to tell afterwards whether their names changed.
    for (int32_t read : LinesRead(ctx_, line)) NoteNeighbour(read);
    const auto x = static_cast<size_t>(line);
    for (int32_t k = firstChild_[x]; k < firstChild_[x + 1]; ++k)
      NoteNeighbour(children_[static_cast<size_t>(k)]);
  }

  // After the branch design: the lines it did not reach go back, and every line written for good
  // or that the branch design may have written gets a new number.
  void Finish(const std::vector<int32_t>& walked) {
    path_.RestoreUnwalked(ctx_, [&](int32_t line, bool same) {
      if (same) onWalk_[static_cast<size_t>(line)] = kPutBack;
    });
    // Lines written for good, or put back with another link.
    for (int32_t x : walk_) {
      if (onWalk_[static_cast<size_t>(x)] == kWritten) Written(x, path_.Before(x));
    }
    // A line put back exactly as it was is the same whatever the branch design did to it.
    const auto mayHaveWritten = [&](int32_t line) {
      if (line < 1 || line > ctx_.LineCount()) return;
      const auto l = static_cast<size_t>(line);
      if (onWalk_[l] == kPutBack) return;
      Written(line, onWalk_[l] == kUntouched ? NeighbourBefore(line) : path_.Before(line));
    };
    for (int32_t i : walked) {
      if (i < 1 || i > ctx_.LineCount()) continue;
      for (int32_t read : LinesRead(ctx_, i)) mayHaveWritten(read);
      const auto x = static_cast<size_t>(i);
      for (int32_t k = firstChild_[x]; k < firstChild_[x + 1]; ++k)
        mayHaveWritten(children_[static_cast<size_t>(k)]);
      mayHaveWritten(down_[x]);
    }
    for (const auto& noted : neighbours_) noted_[static_cast<size_t>(noted.first)] = 0;
    neighbours_.clear();
    path_.Forget();
    for (int32_t x : walk_) onWalk_[static_cast<size_t>(x)] = kUntouched;
    walk_.clear();
    walkEnded_ = false;
    skipping_ = false;
    NoteWorkingState();
  }

 private:
  // A line of the walk: not reached yet, standing for a kept design, written, or written and
  // put back exactly as it was.
  enum : uint8_t { kUntouched, kKept, kWritten, kPutBack };
  static constexpr uint64_t kOutcomeNumber = uint64_t{1} << 63;

  struct Kept {
    uint32_t outcome = 0;  // number of the state the design left; 0: none kept
    uint32_t own = 0;      // the line's own state's number when designed
    uint32_t rest = 0;     // the number of its names then
    uint64_t read[3]{};    // the numbers of the states read of the lines ending in its start
    int32_t lines[3]{};    // and those lines
    uint32_t manningBefore = 0, working = 0;
    float manningAfter = 0.0f;
    bool complete = false;  // the design wrote nothing of the record but the kept parts
    bool reusable = false;  // silent, the working state and the line's link left as they were
  };

  // Depth-first from line 0, the common root of every outfall line: false when some line is not
  // reached, which only links closing on themselves do.
  // Depth-first from line 0, the common root of every outfall line: each line's place, the end
  // of the places of the lines upstream of it, and its outfall line. False when some line is not
  // reached, which only links closing on themselves do.
  bool NumberInFlowOrder(int32_t n) {
    const auto rows = static_cast<size_t>(n) + 1;
    enter_.assign(rows, 0);
    leave_.assign(rows, 0);
    root_.assign(rows, 0);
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
      root_[c] = x == 0 ? child : root_[static_cast<size_t>(x)];
      stack.emplace_back(child, firstChild_[c]);
    }
    return clock == n;
  }

  // Whether the lines below x are settled: on the walk that last went from x to its outfall, every
  // one of them met what its kept design met, and since then nothing on the way down has been
  // designed or may have been written, nor has the working state changed. Each change touches
  // the places of the lines upstream of the line changed (their ways down pass it), counted in a
  // Fenwick tree over the depth-first places.
  bool Settled(int32_t x) const {
    const auto l = static_cast<size_t>(x);
    return settledWorking_[l] == workingNumber_ && settledAt_[l] == TouchesAt(enter_[l]);
  }
  // After the walk's designs: the lines whose designs below all met their kept designs.
  void NoteSettled() {
    for (size_t k = walk_.size(); k-- > 0;) {
      if (!reused_[k]) break;
      const auto l = static_cast<size_t>(walk_[k]);
      settledAt_[l] = TouchesAt(enter_[l]);
      settledWorking_[l] = workingNumber_;
    }
  }
  void Touch(int32_t line) {
    if (line < 1 || line > ctx_.LineCount()) return;
    const auto l = static_cast<size_t>(line);
    AddTouches(enter_[l], 1);
    AddTouches(leave_[l], static_cast<uint32_t>(-1));
  }
  void AddTouches(int32_t place, uint32_t count) {
    for (auto k = static_cast<size_t>(place) + 1; k < touches_.size(); k += k & (~k + 1))
      touches_[k] += count;
  }
  uint32_t TouchesAt(int32_t place) const {
    uint32_t sum = 0;
    for (auto k = static_cast<size_t>(place) + 1; k > 0; k -= k & (~k + 1)) sum += touches_[k];
    return sum;
  }

  // The lines ending in x's start manhole as the design of x reads them now: `above` holds what
  // its design on this walk left, the others their own state.
  void Inputs(int32_t x, int32_t above, int32_t (&lines)[3], uint64_t (&numbers)[3]) const {
    const int32_t up = ctx_.Link(x).mainUpLine;
    lines[0] = up >= 1 && up <= ctx_.LineCount() ? up : 0;
    lines[1] = lines[2] = 0;
    if (lines[0] != 0) {
      const LineLink& upLink = onWalk_[static_cast<size_t>(up)] == kKept
                                   ? keptLink_[static_cast<size_t>(up)]
                                   : ctx_.Link(up);
      for (int k : {1, 2}) {
        const int32_t side = k == 1 ? upLink.sideLine1 : upLink.sideLine2;
        lines[k] = side >= 1 && side <= ctx_.LineCount() ? side : 0;
      }
    }
    for (int k = 0; k < 3; ++k) {
      const auto l = static_cast<size_t>(lines[k]);
      numbers[k] = lines[k] == 0       ? 0
                   : lines[k] == above ? kOutcomeNumber | kept_[l].outcome
                                       : ownState_[l];
    }
  }

  // The walk's next line lies anywhere in the tables: what its reuse reads is asked for while
  // the line above it is dealt with. (Most steps of a walk are reuses, which read little of the
  // line; its record is left to be fetched if it is designed.)
  void PrefetchBelow(int32_t x) {
    const int32_t next = down_[static_cast<size_t>(x)];
    if (next == 0) return;
    const auto l = static_cast<size_t>(next);
    support::Prefetch(&kept_[l]);
    support::Prefetch(&ownState_[l]);
    support::Prefetch(&onWalk_[l]);
    support::Prefetch(&ctx_.Link(next));
  }

  // The design of x would meet exactly what a kept design met: its outcome stands for it.
  bool Reuse(int32_t x, int32_t above, float manning) {
    const Kept& kept = kept_[static_cast<size_t>(x)];
    if (!kept.reusable || kept.own != ownState_[static_cast<size_t>(x)] ||
        kept.manningBefore != Bits(manning) || kept.working != workingNumber_) {
      return false;
    }
    int32_t lines[3];
    uint64_t numbers[3];
    Inputs(x, above, lines, numbers);
    for (int k = 0; k < 3; ++k) {
      if (lines[k] != kept.lines[k] || numbers[k] != kept.read[k]) return false;
    }
    onWalk_[static_cast<size_t>(x)] = kKept;
    return true;
  }

  void Design(int32_t x, int32_t above, float manning) {
    // The design reads the line above as its own design on this walk left it.
    if (above != 0 && onWalk_[static_cast<size_t>(above)] == kKept) Write(above);
    const auto l = static_cast<size_t>(x);
    Kept& kept = kept_[l];
    const bool restAsKept = kept.rest == restState_[l];
    kept.own = ownState_[l];
    kept.rest = restState_[l];
    Inputs(x, above, kept.lines, kept.read);
    kept.manningBefore = Bits(manning);
    kept.working = workingNumber_;

    path_.Remember(ctx_, x);
    onWalk_[l] = kWritten;
    ctx_.state.manningN = manning;
    WatchedFeedback watched(ctx_.feedback);
    EngineContext watchedCtx{ctx_.network, ctx_.state,    ctx_.criteria,
                             ctx_.panel,   ctx_.settings, watched};
    const std::int64_t notesBefore = ctx_.state.overCapacity.notesTaken();
    DesignLine(watchedCtx, x);
    // A line noted over capacity is reported as if it had spoken: its design is made again.
    const bool spoke = watched.spoke || ctx_.state.overCapacity.notesTaken() != notesBefore;
    kept.manningAfter = ctx_.state.manningN;
    Touch(x);  // the lines whose way down passes x may meet another design of it

    // Only the parts of the record a design writes are kept: the rest is the line's own, which
    // a kept design of the same line state shares.
    const bool partsOnly = DesignedParts::RestSame(path_.RecordBefore(), ctx_.Line(x));
    const bool sameOutcome =
        kept.outcome != 0 && kept.complete && partsOnly && restAsKept &&
        keptRecord_[l].Same(ctx_.Line(x)) &&
        std::memcmp(&keptResult_[l], &ctx_.Result(x), sizeof(LineResult)) == 0 &&
        std::memcmp(&keptLink_[l], &ctx_.Link(x), sizeof(LineLink)) == 0;
    if (!sameOutcome) {
      keptRecord_[l].Take(ctx_.Line(x));
      keptResult_[l] = ctx_.Result(x);
      keptLink_[l] = ctx_.Link(x);
      kept.outcome = ++clock_;
    }
    kept.complete = partsOnly;
    const LineLink& linkBefore = path_.LinkBefore();
    kept.reusable = !spoke && partsOnly && linkBefore.dropIn == kDesigned &&
                    std::memcmp(&linkBefore, &ctx_.Link(x), sizeof(LineLink)) == 0 &&
                    !NoteWorkingState();
  }

  // Writes into the line what its design on this walk left.
  void Write(int32_t x) {
    const auto l = static_cast<size_t>(x);
    path_.Remember(ctx_, x);
    onWalk_[l] = kWritten;
    keptRecord_[l].Put(ctx_.Line(x));
    ctx_.Result(x) = keptResult_[l];
    ctx_.Link(x) = keptLink_[l];
    if (walkEnded_ && ctx_.Link(x).dropIn == kDesigned) ctx_.Link(x).dropIn = kAwaitingWalk;
  }

  // The line may have been written: its state gets a new number, and so do its names unless
  // `before` shows them unchanged.
  void Written(int32_t line, const model::SewerLine* before) {
    const auto l = static_cast<size_t>(line);
    ownState_[l] = ++clock_;
    Touch(line);
    Touch(down_[l]);  // reads the line when it ends in its start manhole
    if (before == nullptr || !DesignedParts::RestSame(*before, ctx_.Line(line)))
      restState_[l] = ++clock_;
  }

  void NoteNeighbour(int32_t line) {
    if (line < 1 || line > ctx_.LineCount()) return;
    const auto l = static_cast<size_t>(line);
    if (onWalk_[l] != kUntouched || noted_[l]) return;
    noted_[l] = 1;
    neighbours_.emplace_back(line, ctx_.Line(line));
  }
  const model::SewerLine* NeighbourBefore(int32_t line) const {
    for (const auto& [noted, record] : neighbours_) {
      if (noted == line) return &record;
    }
    return nullptr;
  }

  // True when the working state changed since last noted; no kept design stands for one made
  // before.
  bool NoteWorkingState() {
    WorkingState now = WorkingState::Of(ctx_);
    if (now == working_) return false;
    working_ = std::move(now);
    ++workingNumber_;
    return true;
  }

  EngineContext& ctx_;
  std::vector<int32_t> down_, firstChild_, children_, enter_, leave_, root_;
  std::vector<uint32_t> touches_;  // Fenwick tree over the depth-first places
  std::vector<uint32_t> settledAt_, settledWorking_;
  std::vector<bool> reused_;  // per line of the walk's designs: its kept design stood
  bool skipping_ = false;
  std::vector<uint32_t> ownState_;
  // Each line's names and as-built texts (the record outside the designed parts) have a number
  // of their own, which changes only when they may have changed.
  std::vector<uint32_t> restState_;
  std::vector<uint8_t> noted_;
  std::vector<std::pair<int32_t, model::SewerLine>> neighbours_;
  // The kept designs: a few hundred bytes a line, tables of tens of megabytes on a large network.
  // They live only while the solve runs, and come from the heap: there they reuse what the
  // commands before freed, and what they free serves the commands after.
  std::vector<Kept> kept_;
  UnfilledTable<DesignedParts> keptRecord_;
  UnfilledTable<LineResult> keptResult_;
  UnfilledTable<LineLink> keptLink_;
  std::vector<uint8_t> onWalk_;
  std::vector<int32_t> walk_;
  PathBeforeLineDesigns path_;
  WorkingState working_;
  uint32_t workingNumber_ = 1;
  uint32_t clock_ = 1;
  bool walkEnded_ = false;
};

// One design pass over the branches; in the second pass (`lineDesigns` given) the lines from
// the branch's first line down to the outfall are designed first. False when the branch design
// stopped the run; `failed` is set when a branch design reported a line it could not design.
bool DesignPass(EngineContext& ctx, RememberedLineDesigns* lineDesigns, bool ready, bool& failed) {
  const int32_t count = ctx.state.branchCount;
  std::vector<int32_t> walked;
  PathBeforeLineDesigns path;
  ctx.feedback.BeginProgress({.sending = ProgressSending::EveryReport});
  for (int32_t b = 1; b <= count; ++b) {
    const int32_t first = FirstLineOf(ctx, b);
    ctx.feedback.ReportProgress(b - 1, count);
    if (ctx.panel.diaSelect == 0) ctx.panel.diaSelect = 3;
    const bool secondPass = lineDesigns != nullptr && ctx.panel.systemType != 3;
    if (secondPass && ready) lineDesigns->Walk(first);
    if (secondPass && !ready) DesignEveryLineDown(ctx, first, path);
    walked.clear();
    const Outcome designed = secondPass && ready
                                 ? DesignBranch(ctx, first, kSolveMode, &walked, lineDesigns)
                                 : DesignBranch(ctx, first, kSolveMode);
    if (secondPass && ready) lineDesigns->Finish(walked);
    if (secondPass && !ready) {
      path.RestoreUnwalked(ctx, [](int32_t, bool) {});
      path.Forget();
    }
    if (designed == Outcome::Stopped) failed = true;
    if (BranchDesignStopped(designed)) {
      ctx.feedback.ClearProgress();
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
  if (!DesignPass(ctx, nullptr, false, failed)) return Outcome::Cancelled;
  RememberedLineDesigns lineDesigns(ctx);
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

  SettleNetworkInfiltration(ctx);
  ClassifyManholes(ctx);
  LayOutProfileSheets(ctx, 0);
  ctx.state.solveState = 2;
  feedback.LogText("Solve...");
  return failed ? Outcome::Stopped : Outcome::Done;
}

}  // namespace duvra::engine
