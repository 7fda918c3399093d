// Kept line designs: the second pass designs every line below a branch again before the branch
// design, and most of those designs meet exactly what an earlier design of the line met. Each
// line's last design is kept with the inputs it read (LineDesignInputs, the one list of them);
// a design whose inputs equal the kept ones, field by field and bit for bit, would leave what the
// kept one left, so that is written instead. Any other design runs. A walk that comes to a line
// from which it would only repeat the last walk ends there (LastWalk). The Solve's tests compare
// the Solve with and without kept designs on networks of every shape.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/line_design.h"
#include "engine/over_capacity.h"
#include "engine/second_pass.h"

namespace duvra::engine {
namespace {

using model::SewerLine;

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every member of the line record, and of the results of the lines above, is in the key or
// listed as one that no design reads, so that a member added to either cannot slip past the key:
// a design that came to read it would be replaced by kept designs made for another value of it.
// The lists are checked against the number of members that the records themselves have, found
// by MemberCount, so a new member fails the build here until it is put in the key or listed as
// not read. (A line's own results and link the key holds whole, bit for bit.)

// Converts to any type; declared only, for the unevaluated member count below.
struct AnyMember {
  template <typename T>
  operator T() const;
};

template <typename T, size_t... I>
constexpr bool BracesTake(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyMember{})...}; };
}

// Members of an aggregate: the most initialisers its braces take, one per member (a member of
// class type takes one initialiser of its own type, so its members do not count).
template <typename T, size_t N = 0>
constexpr size_t MemberCount() {
  static_assert(std::is_aggregate_v<T>);
  if constexpr (BracesTake<T>(std::make_index_sequence<N + 1>{})) {
    return MemberCount<T, N + 1>();
  } else {
    return N;
  }
}

template <typename A, typename B>
constexpr bool SameMember(A a, B b) {
  if constexpr (std::is_same_v<A, B>) {
    return a == b;
  } else {
    return false;
  }
}

// The members of a list (a tuple or array of pointers to members) as a tuple.
template <typename List>
constexpr auto MemberTuple(const List& list) {
  return std::apply([](auto... member) { return std::tuple{member...}; }, list);
}

// True when the list names every member of T, each once.
template <typename T, typename Tuple>
constexpr bool NamesEveryMemberOnce(const Tuple& members) {
  return std::apply(
      [](auto... member) {
        size_t equalPairs = 0;
        const auto countEqual = [&](auto one) {
          ((equalPairs += SameMember(one, member) ? 1 : 0), ...);
        };
        (countEqual(member), ...);
        return equalPairs == sizeof...(member) && sizeof...(member) == MemberCount<T>();
      },
      members);
}

// What the design of a line reads and writes of its own record: the flags and the numbers. Its
// names (manholes, lateral, sheet, as-built texts) it neither reads nor writes.
class RecordParts {
 public:
  static RecordParts Of(const SewerLine& line) {
    RecordParts parts;
    parts.status_ = line.status;
    for (size_t k = 0; k < kNumbers.size(); ++k) parts.numbers_[k] = Bits(line.*kNumbers[k]);
    for (size_t k = 0; k < kCounts.size(); ++k) parts.counts_[k] = line.*kCounts[k];
    return parts;
  }
  void PutInto(SewerLine& line) const {
    line.status = status_;
    for (size_t k = 0; k < kNumbers.size(); ++k)
      std::memcpy(&(line.*kNumbers[k]), &numbers_[k], sizeof(float));
    for (size_t k = 0; k < kCounts.size(); ++k) line.*kCounts[k] = counts_[k];
  }
  // The numbers as bits: a -0 and a 0 are different inputs.
  bool operator==(const RecordParts&) const = default;

 private:
  using SL = SewerLine;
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

  // The texts a design neither reads nor writes: names and the as-built texts.
  static constexpr std::tuple kNotRead{&SL::sheetName,      &SL::manholeType, &SL::lateralName,
                                       &SL::reverseMark,    &SL::fromManhole, &SL::toManhole,
                                       &SL::asbuiltFrom,    &SL::asbuiltTo,   &SL::asbuiltLateral,
                                       &SL::asbuiltMaterial};
  static_assert(NamesEveryMemberOnce<SewerLine>(std::tuple_cat(std::tuple{&SL::status},
                                                               MemberTuple(kNumbers),
                                                               MemberTuple(kCounts), kNotRead)),
                "a member of the line record is neither in the key nor listed as not read (think "
                "of the lines above too: InflowLineRead)");

  decltype(SL::status) status_;
  std::array<uint32_t, kNumbers.size()> numbers_{};
  std::array<int16_t, kCounts.size()> counts_{};
};

// A design that wrote nothing of the record but its parts.
bool OnlyPartsWritten(const SewerLine& before, const SewerLine& after) {
  SewerLine rebuilt = before;
  RecordParts::Of(after).PutInto(rebuilt);
  return rebuilt == after;
}

// What the design of a line reads of a line ending in its start manhole (the main upstream line
// or one of its side lines): its diameter and flags for the sizing, its time of concentration for
// the storm's start, its area and storm flow, and its infiltration for the upstream sums.
struct InflowLineRead {
  int32_t line = 0;  // 0: none
  decltype(SewerLine::status) status;
  float diameter = 0.0f;
  float concTime = 0.0f;
  float area2Total = 0.0f;
  float qStorm = 0.0f;
  float qInfil1 = 0.0f;
  float qInfil2 = 0.0f;

  // What the design reads and does not read of such a line's results. Its own results and link
  // the key holds whole (LineDesignInputs), and they have no padding (second_pass.h).
  static constexpr std::array kResultsRead{&LineResult::area2Total, &LineResult::qStorm,
                                           &LineResult::qInfil1, &LineResult::qInfil2};
  static constexpr std::array kResultsNotRead{
      &LineResult::area1Total,     &LineResult::qAddTotal,      &LineResult::pop1Total,
      &LineResult::pop2Total,      &LineResult::qMax1,          &LineResult::qDesign,
      &LineResult::qAvg2,          &LineResult::vAvg2,          &LineResult::vDesign,
      &LineResult::vMax1,          &LineResult::sheetSpanIndex, &LineResult::plotX,
      &LineResult::distToBranchEnd};
  static_assert(NamesEveryMemberOnce<LineResult>(std::tuple_cat(MemberTuple(kResultsRead),
                                                                MemberTuple(kResultsNotRead))),
                "a member of the line results is neither read of the lines above nor listed as "
                "not read");

  static InflowLineRead Of(EngineContext& ctx, int32_t line) {
    if (line < 1 || line > ctx.LineCount()) return {};
    const SewerLine& record = ctx.Line(line);
    const LineResult& result = ctx.Result(line);
    return {line,          record.status,  record.diameter, record.concTime, result.area2Total,
            result.qStorm, result.qInfil1, result.qInfil2};
  }
  bool operator==(const InflowLineRead& o) const {
    return line == o.line && status == o.status && Bits(diameter) == Bits(o.diameter) &&
           Bits(concTime) == Bits(o.concTime) && Bits(area2Total) == Bits(o.area2Total) &&
           Bits(qStorm) == Bits(o.qStorm) && Bits(qInfil1) == Bits(o.qInfil1) &&
           Bits(qInfil2) == Bits(o.qInfil2);
  }
};

// What a line design reads of the command's working state: the failure state, the working
// Manning n, the diameter option, and the criteria the design puts right when unset. The rest of
// the criteria, the diameter table and the panel are read too; nothing in the Solve's passes
// writes them.
struct WorkingState {
  bool sizingError = false;
  std::string abortFlag;
  float manningN = 0.0f;
  int32_t diaSelect = 0;
  model::CriteriaNumber peakFactor1, peakFactor2, midConcTime, maxPeakFactor, loadFactor;

  static WorkingState Of(const EngineContext& ctx) {
    const model::ProjectCriteria& cr = ctx.criteria;
    return {ctx.state.sizingError, ctx.state.abortFlag, ctx.state.manningN,
            ctx.panel.diaSelect,   cr.peakFactor1,      cr.peakFactor2,
            cr.midConcTime,        cr.maxPeakFactor,    cr.loadFactor};
  }
  bool operator==(const WorkingState& o) const {
    return sizingError == o.sizingError && abortFlag == o.abortFlag &&
           Bits(manningN) == Bits(o.manningN) && diaSelect == o.diaSelect &&
           peakFactor1 == o.peakFactor1 && peakFactor2 == o.peakFactor2 &&
           midConcTime == o.midConcTime && maxPeakFactor == o.maxPeakFactor &&
           loadFactor == o.loadFactor;
  }
};

// The working states met, each once: the same number, the same state.
class WorkingStates {
 public:
  uint32_t NumberOf(const WorkingState& state) {
    if (last_ < met_.size() && met_[last_] == state) return last_;
    const auto found = std::find(met_.begin(), met_.end(), state);
    last_ = static_cast<uint32_t>(found - met_.begin());
    if (found == met_.end()) met_.push_back(state);
    return last_;
  }

 private:
  std::vector<WorkingState> met_;
  uint32_t last_ = 0;
};

// Everything the design of one line reads: the line's own record parts, results and link, the
// lines ending in its start manhole, and the working state. A design writes only its own line and
// the working state.
struct LineDesignInputs {
  RecordParts record;
  LineResult result;
  LineLink link;
  std::array<InflowLineRead, 3> inflow;  // the main upstream line, then its two side lines
  uint32_t working = 0;                  // the number of the working state in WorkingStates

  static LineDesignInputs Of(EngineContext& ctx, int32_t line, WorkingStates& states) {
    const int32_t up = ctx.Link(line).mainUpLine;
    const bool hasUp = up >= 1 && up <= ctx.LineCount();
    const LineLink upLink = hasUp ? ctx.Link(up) : LineLink{};
    return {RecordParts::Of(ctx.Line(line)),
            ctx.Result(line),
            ctx.Link(line),
            {InflowLineRead::Of(ctx, hasUp ? up : 0), InflowLineRead::Of(ctx, upLink.sideLine1),
             InflowLineRead::Of(ctx, upLink.sideLine2)},
            states.NumberOf(WorkingState::Of(ctx))};
  }
  bool operator==(const LineDesignInputs& o) const {
    return record == o.record && support::SameBits(result, o.result) &&
           support::SameBits(link, o.link) && inflow == o.inflow && working == o.working;
  }
};

// Forwards to the real feedback and notes whether a call said anything to the user (the progress
// bar aside).
class WatchedFeedback : public command::ForwardingFeedback {
 public:
  using ForwardingFeedback::ForwardingFeedback;
  bool spoke = false;

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    spoke = true;
    return ForwardingFeedback::ShowMessage(text, buttons);
  }
  void SetStatusText(std::string_view text) override {
    spoke = true;
    ForwardingFeedback::SetStatusText(text);
  }
  void LogText(std::string_view message) override {
    spoke = true;
    ForwardingFeedback::LogText(message);
  }
  void MarkError(ErrorMarkAt at, int number, std::string_view message) override {
    spoke = true;
    ForwardingFeedback::MarkError(at, number, message);
  }
  bool CancelKeyPressed() override {
    spoke = true;
    return ForwardingFeedback::CancelKeyPressed();
  }
};

// The lines of the last line walk from its outfall up, as far as later walks may repeat them.
//
// Why a walk may end at a line y of the last walk's path whose kept design y's inputs meet (and
// every design from y down stands for the walk's own):
// - A walk's design of a line reads only the line, the lines ending in its start manhole and the
//   working state (LineDesignInputs), and writes only the line and the Manning n.
// - A line enters the path only as designed by a walk, quietly (no message or mark, the working
//   state but the Manning n as it was, an over-capacity note only of itself) and kept, and stays
//   there only while the branch design has not come to it and it was put back after the walk: so it
//   holds what it held when its kept design read it, and no walk has changed it since (a walk that
//   changes a line puts it on the path itself, as one later walks cannot repeat).
// - The line below y on the path read, when its design was kept, the design y's kept design
//   leaves and its other inflow lines as they still are (a walk that changes one of them
//   comes down through it, so the path runs through that line since, or the line below y was
//   designed again); so its kept design stands in as well, and so on down to the outfall.
// So the rest of the walk would write exactly the kept designs and say nothing, and every one of
// its lines the branch design does not come to would be put back: those lines need no design,
// and the lines the branch design comes to or reads get their kept design first. An
// over-capacity note of such a line would repeat the note it last took, which no design since
// has replaced (a design that notes it again is one of the branch design or of a walk).
class LastWalk {
 public:
  explicit LastWalk(int32_t lineCount) : at_(static_cast<size_t>(lineCount) + 1, kNone) {}

  // Whether `line` is on the path with every line from it down repeatable.
  bool RepeatableFrom(int32_t line) const {
    const int32_t at = at_[static_cast<size_t>(line)];
    return at != kNone && entries_[static_cast<size_t>(at)].repeatableFromHere;
  }
  int32_t At(int32_t line) const { return at_[static_cast<size_t>(line)]; }
  int32_t LineAt(int32_t at) const { return entries_[static_cast<size_t>(at)].line; }
  int32_t Outfall() const { return entries_.front().line; }

  // Keeps the entries up to `at` (kNone: none), the walk's new path joining there.
  void KeepUpTo(int32_t at) {
    while (static_cast<int32_t>(entries_.size()) > at + 1) {
      at_[static_cast<size_t>(entries_.back().line)] = kNone;
      entries_.pop_back();
    }
  }
  // Says again whether the entry at `at` may be repeated, after a branch design read its line.
  void Renew(int32_t at, bool repeatable) {
    entries_[static_cast<size_t>(at)].repeatableFromHere = repeatable && RepeatableBelow(at);
  }
  void Add(int32_t line, bool repeatable) {
    const auto at = static_cast<int32_t>(entries_.size());
    entries_.push_back({line, repeatable && RepeatableBelow(at)});
    at_[static_cast<size_t>(line)] = at;
  }

  static constexpr int32_t kNone = -1;

 private:
  struct Entry {
    int32_t line;
    bool repeatableFromHere;  // this line and every line below it on the path
  };
  bool RepeatableBelow(int32_t at) const {
    return at == 0 || entries_[static_cast<size_t>(at) - 1].repeatableFromHere;
  }
  std::vector<Entry> entries_;  // from the outfall up
  std::vector<int32_t> at_;     // by line: its entry, or kNone
};

class KeptDesigns final : public KeptLineDesigns {
 public:
  explicit KeptDesigns(EngineContext& ctx)
      : ctx_(ctx), kept_(static_cast<size_t>(ctx.LineCount()) + 1), lastWalk_(ctx.LineCount()),
        reached_(static_cast<size_t>(ctx.LineCount()) + 1, 0) {}

  void DesignLineOfWalk(int32_t line) override {
    walked_.push_back(line);
    std::optional<Kept>& kept = kept_[static_cast<size_t>(line)];
    const LineDesignInputs inputs = LineDesignInputs::Of(ctx_, line, workingStates_);
    if (kept && kept->inputs == inputs) {
      WriteKept(line);
      ctx_.state.manningN = kept->manningN;
      return;
    }
    // A design that speaks (a message, a mark, a look at the Esc key) or changes the working state
    // beyond the Manning n, or writes more of the record than its parts, is run every time. One
    // that notes its line over capacity (the line it sizes is the only one it can note) is kept
    // with the ratio it noted last, and notes that again where it stands in.
    const SewerLine before = ctx_.Line(line);
    const float manningBefore = ctx_.state.manningN;
    WatchedFeedback watched(ctx_.feedback);
    EngineContext watchedCtx{ctx_.network, ctx_.state,    ctx_.criteria,
                             ctx_.panel,   ctx_.settings, watched};
    const std::int64_t notesBefore = ctx_.state.overCapacity.NotesTaken();
    DesignLine(watchedCtx, line);
    const float manningAfter = ctx_.state.manningN;
    WorkingState after = WorkingState::Of(ctx_);
    after.manningN = manningBefore;  // the Manning n a design leaves is kept with it
    const bool sameWorkingState = workingStates_.NumberOf(after) == inputs.working;
    const OverCapacityLines& overCapacity = ctx_.state.overCapacity;
    const bool noted = overCapacity.NotesTaken() != notesBefore;
    if (watched.spoke || (noted && !overCapacity.Collecting()) || !sameWorkingState ||
        !OnlyPartsWritten(before, ctx_.Line(line))) {
      kept.reset();
      return;
    }
    kept = Kept{
        inputs,       RecordParts::Of(ctx_.Line(line)),        ctx_.Result(line), ctx_.Link(line),
        manningAfter, noted ? overCapacity.RatioOf(line) : 0.0};
  }

  bool WalkRepeatsFrom(int32_t line) override {
    if (!lastWalk_.RepeatableFrom(line)) return false;
    const std::optional<Kept>& kept = kept_[static_cast<size_t>(line)];
    if (!kept || !kept_[static_cast<size_t>(lastWalk_.Outfall())] ||
        !(kept->inputs == LineDesignInputs::Of(ctx_, line, workingStates_))) {
      return false;
    }
    joinedAt_ = nextLeft_ = lastWalk_.At(line);
    // The walk's last design, at the outfall, leaves its Manning n.
    ctx_.state.manningN = kept_[static_cast<size_t>(lastWalk_.Outfall())]->manningN;
    return true;
  }

  void DesignLineLeftToBranch(int32_t line, WayDown& wayDown) override {
    const int32_t at = lastWalk_.At(line);
    if (at == LastWalk::kNone || at > nextLeft_) return;  // designed by the walk, or not its line
    // The branch design goes down the path one line at a time: the lines above `line` first.
    for (; nextLeft_ >= at; --nextLeft_) {
      const int32_t left = lastWalk_.LineAt(nextLeft_);
      wayDown.Remember(ctx_, left);
      WriteKept(left);
    }
  }

  void EndWalk(const std::vector<int32_t>& reached) override {
    for (int32_t line : reached) reached_[static_cast<size_t>(line)] = 1;
    const bool walkedToOutfall = joinedAt_ != LastWalk::kNone ||
                                 (!walked_.empty() && !IsLine(ctx_.Link(walked_.back()).downLine));
    if (walkedToOutfall) {
      lastWalk_.KeepUpTo(joinedAt_);
      // The lines left to the branch design that it read: the branch design may have changed them.
      for (int32_t at = nextLeft_ + 1; at <= joinedAt_; ++at)
        lastWalk_.Renew(at, PutBackAsItWas(lastWalk_.LineAt(at)));
      for (auto line = walked_.rbegin(); line != walked_.rend(); ++line) {
        lastWalk_.Add(*line,
                      kept_[static_cast<size_t>(*line)].has_value() && PutBackAsItWas(*line));
      }
    } else {
      lastWalk_.KeepUpTo(LastWalk::kNone);  // a walk round a loop of links
    }
    for (int32_t line : reached) reached_[static_cast<size_t>(line)] = 0;
    walked_.clear();
    joinedAt_ = nextLeft_ = LastWalk::kNone;
  }

 private:
  // A line's last design that may stand in for another: the inputs it read and what it left.
  struct Kept {
    LineDesignInputs inputs;
    RecordParts record;
    LineResult result;
    LineLink link;
    float manningN = 0.0f;
    double overCapacityRatio = 0.0;  // 0: the line was not noted over capacity
  };

  bool IsLine(int32_t line) const { return line >= 1 && line <= ctx_.LineCount(); }
  void WriteKept(int32_t line) {
    const Kept& kept = *kept_[static_cast<size_t>(line)];
    kept.record.PutInto(ctx_.Line(line));
    ctx_.Result(line) = kept.result;
    ctx_.Link(line) = kept.link;
    if (kept.overCapacityRatio > 0.0) ReportOverCapacity(ctx_, line, kept.overCapacityRatio);
  }
  // A line of the walk the branch design did not come to and that goes back as it was before the
  // walk (the put-back takes only lines marked designed).
  bool PutBackAsItWas(int32_t line) const {
    return reached_[static_cast<size_t>(line)] == 0 && ctx_.Link(line).dropIn == kDesignedMark;
  }

  EngineContext& ctx_;
  WorkingStates workingStates_;
  std::vector<std::optional<Kept>> kept_;  // by line
  LastWalk lastWalk_;
  // The walk under way: the lines it designed, in order; where it joined the last walk's path
  // (the entry), and the entry of the next line below that the branch design has not read yet.
  std::vector<int32_t> walked_;
  int32_t joinedAt_ = LastWalk::kNone;
  int32_t nextLeft_ = LastWalk::kNone;
  std::vector<uint8_t> reached_;  // by line, while a walk ends
};

}  // namespace

std::unique_ptr<KeptLineDesigns> KeepLineDesigns(EngineContext& ctx) {
  return std::make_unique<KeptDesigns>(ctx);
}

}  // namespace duvra::engine
