// The second pass with kept line designs: a line design whose inputs are exactly those an
// earlier walk's design of the line met leaves what that design left, so that design stands in for
// it. The plain second pass (solve.cpp) gives the same tables bit for bit; the Solve's tests
// compare the two on generated networks of every shape.

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/branch_design.h"
#include "engine/line_design.h"
#include "engine/over_capacity.h"
#include "engine/second_pass.h"

namespace duvra::engine {
namespace {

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

// The parts of a line's record that its design may write: the flags and the numbers. The names
// and as-built texts are the line's own, which every kept design of the line shares.
class DesignedParts {
 public:
  void Take(const model::SewerLine& line) {
    status_ = line.status;
    for (size_t k = 0; k < kNumbers.size(); ++k) numbers_[k] = line.*kNumbers[k];
    for (size_t k = 0; k < kCounts.size(); ++k) counts_[k] = line.*kCounts[k];
  }
  void Put(model::SewerLine& line) const {
    line.status = status_;
    for (size_t k = 0; k < kNumbers.size(); ++k) line.*kNumbers[k] = numbers_[k];
    for (size_t k = 0; k < kCounts.size(); ++k) line.*kCounts[k] = counts_[k];
  }
  bool Same(const model::SewerLine& line) const {
    DesignedParts now;
    now.Take(line);
    return now.status_ == status_ && SameBits(now.numbers_, numbers_) &&
           SameBits(now.counts_, counts_);
  }
  // True when a and b agree outside the parts.
  static bool RestSame(const model::SewerLine& a, const model::SewerLine& b) {
    return a.sheetName == b.sheetName && a.manholeType == b.manholeType &&
           a.lateralName == b.lateralName && a.reverseMark == b.reverseMark &&
           a.fromManhole == b.fromManhole && a.toManhole == b.toManhole &&
           a.asbuiltFrom == b.asbuiltFrom && a.asbuiltTo == b.asbuiltTo &&
           a.asbuiltLateral == b.asbuiltLateral && a.asbuiltMaterial == b.asbuiltMaterial;
  }

 private:
  using SL = model::SewerLine;
  static constexpr std::array kNumbers{&SL::area2,
                                       &SL::area1,
                                       &SL::qAdd,
                                       &SL::length,
                                       &SL::diameter,
                                       &SL::sewerItem12,
                                       &SL::slope,
                                       &SL::pop1,
                                       &SL::pop2,
                                       &SL::groundUp,
                                       &SL::groundDown,
                                       &SL::invertUp,
                                       &SL::invertDown,
                                       &SL::extraLevel,
                                       &SL::minCover,
                                       &SL::concTime,
                                       &SL::x1,
                                       &SL::x2,
                                       &SL::y1,
                                       &SL::y2,
                                       &SL::asbuiltDiameter,
                                       &SL::asbuiltSlope,
                                       &SL::asbuiltInvert1,
                                       &SL::asbuiltInvert2,
                                       &SL::asbuiltGround1,
                                       &SL::asbuiltGround2,
                                       &SL::asbuiltLength};
  static constexpr std::array kCounts{&SL::lateralNumber, &SL::packageNumber, &SL::diaOption};

  decltype(SL::status) status_;
  std::array<float, kNumbers.size()> numbers_;
  std::array<int16_t, kCounts.size()> counts_;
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
class RememberedLineDesigns final : public PendingLines, public SecondPassBranch {
 public:
  explicit RememberedLineDesigns(EngineContext& ctx) : ctx_(ctx) {}

  Outcome DesignAfterLineWalk(int32_t first) override {
    Walk(first);
    reached_.clear();
    const Outcome designed = DesignBranch(ctx_, first, kSolvePass, &reached_, this);
    Finish(reached_);
    return designed;
  }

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
    wayDown_.Prepare(n);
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
    wayDown_.PutBackUnreached(ctx_, walked, [&](int32_t line, bool same) {
      if (same) onWalk_[static_cast<size_t>(line)] = kPutBack;
    });
    // Lines written for good, or put back with another link.
    for (int32_t x : walk_) {
      if (onWalk_[static_cast<size_t>(x)] == kWritten) Written(x, wayDown_.Before(x));
    }
    // A line put back exactly as it was is the same whatever the branch design did to it.
    const auto mayHaveWritten = [&](int32_t line) {
      if (line < 1 || line > ctx_.LineCount()) return;
      const auto l = static_cast<size_t>(line);
      if (onWalk_[l] == kPutBack) return;
      Written(line, onWalk_[l] == kUntouched ? NeighbourBefore(line) : wayDown_.Before(line));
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
    wayDown_.Forget();
    for (int32_t x : walk_) onWalk_[static_cast<size_t>(x)] = kUntouched;
    walk_.clear();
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

    wayDown_.Remember(ctx_, x);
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
    const bool partsOnly = DesignedParts::RestSame(wayDown_.RecordBefore(), ctx_.Line(x));
    const bool sameOutcome = kept.outcome != 0 && kept.complete && partsOnly && restAsKept &&
                             keptRecord_[l].Same(ctx_.Line(x)) &&
                             SameBits(keptResult_[l], ctx_.Result(x)) &&
                             SameBits(keptLink_[l], ctx_.Link(x));
    if (!sameOutcome) {
      keptRecord_[l].Take(ctx_.Line(x));
      keptResult_[l] = ctx_.Result(x);
      keptLink_[l] = ctx_.Link(x);
      kept.outcome = ++clock_;
    }
    kept.complete = partsOnly;
    const LineLink& linkBefore = wayDown_.LinkBefore();
    kept.reusable = !spoke && partsOnly && linkBefore.dropIn == kDesignedMark &&
                    SameBits(linkBefore, ctx_.Link(x)) && !NoteWorkingState();
  }

  // Writes into the line what its design on this walk left.
  void Write(int32_t x) {
    const auto l = static_cast<size_t>(x);
    wayDown_.Remember(ctx_, x);
    onWalk_[l] = kWritten;
    keptRecord_[l].Put(ctx_.Line(x));
    ctx_.Result(x) = keptResult_[l];
    ctx_.Link(x) = keptLink_[l];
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
  WayDown wayDown_;
  std::vector<int32_t> reached_;
  WorkingState working_;
  uint32_t workingNumber_ = 1;
  uint32_t clock_ = 1;
};

}  // namespace

std::unique_ptr<SecondPassBranch> KeepLineDesigns(EngineContext& ctx) {
  auto kept = std::make_unique<RememberedLineDesigns>(ctx);
  if (!kept->Prepare()) return nullptr;
  return kept;
}

}  // namespace duvra::engine
