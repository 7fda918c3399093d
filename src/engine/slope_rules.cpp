#include "engine/slope_rules.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>
#include <string>
#include <string_view>

#include "engine/hydraulics.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"
#include "engine/status_letters.h"
#include "engine/sizing.h"
#include "engine/start_inverts.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;

// Rounds of the loops that the rules themselves leave unbounded; far more than a line needs.
constexpr int kMaxVelocityRounds = 1000;
constexpr int kMaxMinimumVelocityRounds = 200;

// Forwards to the real feedback. While it records, it keeps every call that says something to the
// user (all but the Esc poll), in order, and can say them again. The records of a thread's slope
// rules share one list whose texts keep their storage from round to round.
class RecordingFeedback : public command::ForwardingFeedback {
 public:
  explicit RecordingFeedback(Feedback& inner) : ForwardingFeedback(inner) {
    if (!shared_.busy) {
      shared_.busy = true;
      said_ = &shared_.said;
    }
  }
  ~RecordingFeedback() override {
    if (said_ == &shared_.said) shared_.busy = false;
  }
  RecordingFeedback(const RecordingFeedback&) = delete;
  RecordingFeedback& operator=(const RecordingFeedback&) = delete;

  void StartRecording() {
    recording_ = true;
    count_ = 0;
  }
  void StopRecording() {
    recording_ = false;
    count_ = 0;
  }
  // Says the recorded calls again (the rules that record never read a message box's answer).
  void Repeat() {
    for (size_t k = 0; k < count_; ++k) {
      const Said& s = (*said_)[k];
      switch (s.kind) {
        case Kind::Message: Inner().ShowMessage(s.text, s.buttons); break;
        case Kind::Status: Inner().SetStatusText(s.text); break;
        case Kind::Progress: Inner().SetProgress(s.number); break;
        case Kind::ProgressText: Inner().SetProgressText(s.text); break;
        case Kind::ProgressVisible: Inner().SetProgressVisible(s.number != 0); break;
        case Kind::Log: Inner().LogText(s.text); break;
        case Kind::Mark: Inner().MarkError(s.at, s.number, s.text); break;
      }
    }
  }

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    Keep(Kind::Message, text).buttons = buttons;
    return ForwardingFeedback::ShowMessage(text, buttons);
  }
  void SetStatusText(std::string_view text) override {
    Keep(Kind::Status, text);
    ForwardingFeedback::SetStatusText(text);
  }
  void SetProgress(int percent) override {
    Keep(Kind::Progress, {}).number = percent;
    ForwardingFeedback::SetProgress(percent);
  }
  void SetProgressText(std::string_view text) override {
    Keep(Kind::ProgressText, text);
    ForwardingFeedback::SetProgressText(text);
  }
  void SetProgressVisible(bool visible) override {
    Keep(Kind::ProgressVisible, {}).number = visible ? 1 : 0;
    ForwardingFeedback::SetProgressVisible(visible);
  }
  void LogText(std::string_view message) override {
    Keep(Kind::Log, message);
    ForwardingFeedback::LogText(message);
  }
  void MarkError(ErrorMarkAt at, int number, std::string_view message) override {
    Said& s = Keep(Kind::Mark, message);
    s.at = at;
    s.number = number;
    ForwardingFeedback::MarkError(at, number, message);
  }

 private:
  enum class Kind { Message, Status, Progress, ProgressText, ProgressVisible, Log, Mark };
  struct Said {
    Kind kind = Kind::Log;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    ErrorMarkAt at{};
    int number = 0;
  };
  struct SharedList {
    std::vector<Said> said;
    bool busy = false;
  };
  Said& Keep(Kind kind, std::string_view text) {
    if (!recording_) return scratch_;
    if (count_ == said_->size()) said_->emplace_back();
    Said& s = (*said_)[count_++];
    s.kind = kind;
    s.text.assign(text);
    s.buttons = MessageButtons::Ok;
    s.at = {};
    s.number = 0;
    return s;
  }

  static thread_local SharedList shared_;
  bool recording_ = false;
  std::vector<Said> own_;  // used while another record holds the shared list
  std::vector<Said>* said_ = &own_;
  size_t count_ = 0;  // calls recorded since recording started
  Said scratch_;
};

thread_local RecordingFeedback::SharedList RecordingFeedback::shared_;

class SlopeRules {
 public:
  SlopeRules(EngineContext& ctx, int32_t line, int mode, int diaFactor)
      : feedback_(ctx.feedback), counted_{ctx.network, ctx.state,    ctx.criteria,
                                          ctx.panel,   ctx.settings, feedback_},
        ctx_(counted_), i_(line), mode_(mode), diaFactor_(diaFactor), l_(ctx.Line(line)),
        letters_(l_.status), designMode_(ctx.panel.solveMode == "D"), startFor_(l_.diameter) {}

  Outcome Run() {
    if (mode_ == kUpsizeMode) upsized_ = ComputeUpsizedSlope(ctx_, i_).slope.value_or(0.0);
    if (DesignMode() && !KeepsSlopeOrDiameter()) {
      if (!GroundAndCover()) return Outcome::Stopped;
    }
    StartInvert();
    EndInvert();
    if (DesignMode() && !KeepsSlopeOrDiameter() && mode_ != kUpsizeMode) {
      if (Outcome a = DownsizingTrials(); a != Outcome::Done) return a;
    }
    if (!letters_.Has(U'F')) {
      if (!MaximumVelocity()) return Outcome::Stopped;
    }
    if (letters_.Has(U'E')) return Outcome::Done;
    if (Outcome a = ExcessDepth(); a != Outcome::Done) return a;
    // A pressure line runs full: its slope comes from its flow, and the velocity rule cannot end.
    if (letters_.Has(U'F')) return Outcome::Done;
    return MinimumVelocity();
  }

 private:
  static constexpr int kUpsizeMode = 6;

  bool DesignMode() const { return designMode_; }
  // An existing line, a given slope or a given diameter (a sizing may drop the "D" as it goes).
  bool KeepsSlopeOrDiameter() const {
    return letters_.Has(U'E') || letters_.Has(U'S') || l_.status.HasFlag(U'D');
  }
  // The minimum slope is a matter of the diameter and the design flow (the system type and the
  // table stay as they are while the rules run); the rules ask for it again and again.
  double MinimumSlope() {
    const float diameter = l_.diameter;
    const float flow = ctx_.Result(i_).qDesign;
    if (!minimum_.known || !support::SameBits(diameter, minimum_.diameter) ||
        !support::SameBits(flow, minimum_.flow)) {
      minimum_ = {true, diameter, flow, ComputeMinimumSlope(ctx_, i_).value_or(0.0)};
    }
    return minimum_.value;
  }
  void EndInvert() { l_.invertDown = l_.invertUp - l_.slope * l_.length; }
  float CoverAtEnd() const {
    const int32_t down = ctx_.Link(i_).downLine;
    return down > 0 ? ctx_.Line(down).minCover : l_.minCover;
  }
  double GroundSlope() {
    const double g = (static_cast<double>(l_.groundUp) - l_.groundDown) / l_.length;
    const double minimum = MinimumSlope();
    return g < minimum ? minimum : g;
  }
  void StartInvert() {
    SetStartInvert(ctx_, i_, mode_);
    startFor_ = l_.diameter;
  }
  // The start invert belongs to the diameter: a re-size that changed it sets the start again,
  // or a larger pipe would start with its crown above the crowns entering its manhole.
  void Resize() {
    DesignLine(ctx_, i_);
    if (l_.diameter != startFor_) StartInvert();
  }
  // Sizes the line; false when the sizing failed (message shown).
  bool Size() {
    Resize();
    if (!ctx_.state.sizingError) return true;
    ctx_.feedback.ShowMessage(SizingFailedMessage(i_));
    return false;
  }

  bool GroundAndCover() {
    if (l_.length > 0.0f) {
      const double cover = CoverAtEnd();
      const double g = GroundSlope();
      const double c = (l_.invertUp - (l_.groundDown - cover - l_.diameter / 1000.0)) / l_.length;
      double slope = c > g + 0.01 / diaFactor_ ? g : c;
      const double minimum = MinimumSlope();
      if (slope < minimum) slope = minimum;
      if (mode_ == kUpsizeMode && slope < upsized_) slope = upsized_ + 0.001;
      l_.slope = static_cast<float>(slope);
      if (g > 0.5 || g < -0.5)
        ctx_.feedback.ShowMessage("Gr-Slope= " + MessageNumber(static_cast<float>(g)));
    }
    return Size();
  }

  Outcome DownsizingTrials() {
    double required = 0.0;
    for (int round = 1; round <= 3; ++round) {
      const float savedSlope = l_.slope;
      const SlopeProposal proposal = ComputeRequiredSlope(ctx_, i_);
      if (proposal.slope) required = *proposal.slope;
      const float smaller = proposal.diameter;
      if (l_.length > 0.0f && l_.invertUp - l_.length * required > l_.groundDown - l_.minCover) {
        required = (l_.invertUp - (l_.groundDown - l_.minCover - l_.diameter / 1000.0)) / l_.length;
      }
      if (l_.groundDown - l_.invertDown >= 5.0 / diaFactor_ + 2.0) break;
      const int32_t smallerRow = FindDiameterRow(ctx_.network, smaller);
      if (smallerRow == 0 || required < ctx_.Row(smallerRow).minSlope) continue;
      if (l_.groundDown - l_.invertDown < 5.0f) {
        l_.slope = static_cast<float>(required + 0.001);
        l_.diameter = smaller;
      }
      if (!Size()) return Outcome::Stopped;
      // Steepen until the sizing keeps the smaller diameter (the depth is not recomputed here).
      for (int n = 1;; ++n) {
        if (ctx_.feedback.CancelKeyPressed()) return Outcome::Cancelled;
        if (n > 20) break;
        if (!Size()) return Outcome::Stopped;
        if (l_.groundDown - l_.invertDown < 5.0f && l_.diameter > smaller) {
          l_.slope += 0.0015f;
        } else {
          break;
        }
      }
      StartInvert();
      EndInvert();
      if (!(l_.length > 0.0f)) continue;
      const double g = GroundSlope();
      const double depthGrowth =
          (static_cast<double>(l_.groundDown) - l_.invertDown) - (l_.groundUp - l_.invertUp);
      if (l_.slope > g + (0.006 / diaFactor_ / l_.diameter) * 1000.0 ||
          depthGrowth > 3.0 * l_.diameter / diaFactor_ / 1000.0) {
        l_.slope = static_cast<float>(g);
        Resize();
        if (l_.slope < savedSlope) l_.slope = savedSlope;
        if (ctx_.state.sizingError) {
          ctx_.feedback.ShowMessage(SizingFailedMessage(i_));
          return Outcome::Stopped;
        }
        break;
      }
    }
    return Outcome::Done;
  }

  // Flattens a line whose full-pipe velocity exceeds its row's maximum.
  bool MaximumVelocity() {
    const LineResult& result = ctx_.Result(i_);
    if (result.qDesign > 0.0f) {
      for (int round = 1; round <= kMaxVelocityRounds; ++round) {
        const std::optional<double> ratio = ComputeFlowRatio(ctx_, result.qDesign, i_);
        if (!ratio || *ratio == 0.0) break;  // no capacity known: no velocity to limit
        const double d = l_.diameter / 1000.0;
        const double fullVelocity = result.qDesign / *ratio / (d * d) * 4.0 / 3140.0;
        const int32_t row = FindDiameterRow(ctx_.network, l_.diameter);
        if (row == 0 || !(fullVelocity > ctx_.Row(row).maxVelocity) || letters_.Has(U'E')) break;
        if (letters_.Has(U'S') || !DesignMode()) break;
        l_.slope -= 0.001f;
        if (!Size()) return false;
        if (!(l_.slope > MinimumSlope())) break;
      }
    }
    EndInvert();
    return true;
  }

  // What a round of the excess-depth loop writes, bit for bit: the line's record and results,
  // the working values, the criteria items a design puts right when unset, and the diameter the
  // start was set for. Of everything else a round reads (the lines entering its start manhole,
  // the links, the tables) it writes only the designed mark of the side lines, always to the same
  // value, and no round reads that mark.
  class RoundState {
   public:
    void Take(const SlopeRules& r) {
      std::memcpy(&line_, &r.l_, sizeof line_);
      std::memcpy(&result_, &r.ctx_.Result(r.i_), sizeof result_);
      manningN_ = r.ctx_.state.manningN;
      sizingError_ = r.ctx_.state.sizingError;
      abortFlag_ = r.ctx_.state.abortFlag;
      criteria_ = Criteria(r.ctx_.criteria);
      startFor_ = r.startFor_;
    }
    bool Same(const SlopeRules& r) const {
      return support::SameBits(line_, r.l_) && support::SameBits(result_, r.ctx_.Result(r.i_)) &&
             support::SameBits(manningN_, r.ctx_.state.manningN) &&
             sizingError_ == r.ctx_.state.sizingError && abortFlag_ == r.ctx_.state.abortFlag &&
             criteria_ == Criteria(r.ctx_.criteria) && support::SameBits(startFor_, r.startFor_);
    }

   private:
    static_assert(std::is_trivially_copyable_v<SewerLine>);
    static_assert(std::is_trivially_copyable_v<LineResult>);
    // Each item unset (NaN bits stand for that) or its value's bits.
    static std::array<uint64_t, 5> Criteria(const model::ProjectCriteria& c) {
      std::array<uint64_t, 5> bits{};
      size_t k = 0;
      for (const model::CriteriaNumber* item :
           {&c.peakFactor1, &c.peakFactor2, &c.midConcTime, &c.maxPeakFactor, &c.loadFactor}) {
        bits[k++] = item->has_value() ? std::bit_cast<uint64_t>(**item) : ~uint64_t{0};
      }
      return bits;
    }
    SewerLine line_;
    LineResult result_;
    float manningN_ = 0.0f;
    bool sizingError_ = false;
    std::string abortFlag_;
    std::array<uint64_t, 5> criteria_{};
    float startFor_ = 0.0f;
  };

  Outcome ExcessDepth() {
    constexpr int kRounds = 20;
    const float savedDiameter = l_.diameter;
    EndInvert();
    const double cover = CoverAtEnd();
    RoundState start;
    // Every round is recorded from its start; nothing else is.
    struct StopRecording {
      RecordingFeedback& feedback;
      ~StopRecording() { feedback.StopRecording(); }
    } stopRecording{feedback_};
    for (int m = 1; m <= kRounds; ++m) {
      start.Take(*this);
      feedback_.StartRecording();
      if (!(l_.slope > MinimumSlope()) ||
          !(l_.groundDown - l_.invertDown > cover + l_.diameter / 1000.0 + 0.04))
        break;
      if (letters_.Has(U'S') || !DesignMode()) break;
      l_.slope -= 0.001f;
      const double minimum = MinimumSlope();
      if (l_.slope < minimum) l_.slope = static_cast<float>(minimum);
      if (!Size()) return Outcome::Stopped;
      if (l_.diameter > savedDiameter) {
        l_.slope += static_cast<float>((0.0008 / l_.diameter) * 1000.0);
        l_.diameter = savedDiameter;
        if (!Size()) return Outcome::Stopped;
        break;
      }
      EndInvert();
      if (ctx_.feedback.CancelKeyPressed()) return Outcome::Cancelled;
      if (!(l_.slope > MinimumSlope())) break;
      // A round that left everything as it found it (the sizing put the slope back where the
      // round took it from) is what every round still to come would do again: they would only
      // say what it said and poll Esc.
      if (start.Same(*this)) {
        for (int rest = m + 1; rest <= kRounds; ++rest) {
          feedback_.Repeat();
          if (ctx_.feedback.CancelKeyPressed()) return Outcome::Cancelled;
        }
        break;
      }
    }
    return Outcome::Done;
  }

  Outcome MinimumVelocity() {
    LineResult& result = ctx_.Result(i_);
    // Filling ratios of this line only: a value left from another line never decides here.
    float peakFill = 0.0f;
    float designFill = 0.0f;
    for (int round = 1; round <= kMaxMinimumVelocityRounds; ++round) {
      if (ctx_.feedback.CancelKeyPressed()) return Outcome::Cancelled;
      if (result.qMax1 > 0.0f)
        ComputeLineHydraulics(ctx_, result.qMax1, result.vMax1, i_, l_.slope, l_.diameter,
                              peakFill);
      if (result.qMax1 > 0.0f && SlowAtPeakFlow(ctx_, peakFill, result.vMax1)) {
        if (letters_.Has(U'S') || !DesignMode()) break;
        l_.slope += 0.001f;
        if (!Size()) return Outcome::Stopped;
        if (peakFill < 0.01f) break;
        l_.slope += 0.001f;
        if (!Size()) return Outcome::Stopped;
        StartInvert();
        continue;
      }
      if (letters_.Has(U'S') || !DesignMode()) break;
      ComputeLineHydraulics(ctx_, result.qDesign, result.vDesign, i_, l_.slope, l_.diameter,
                            designFill);
      if (!SlowAtDesignFlow(ctx_, l_, designFill, result.vDesign)) break;
      l_.slope += 0.001f;
      if (!Size()) return Outcome::Stopped;
      StartInvert();
    }
    return Outcome::Done;
  }

  struct Minimum {
    bool known = false;
    float diameter = 0.0f;
    float flow = 0.0f;
    double value = 0.0;
  };

  RecordingFeedback feedback_;
  EngineContext counted_;  // the caller's, with the recording feedback
  EngineContext& ctx_;
  int32_t i_;
  int mode_;
  int diaFactor_;
  SewerLine& l_;
  // The line's status letters: the rules' sizings drop at most its "D", read from the status.
  const StatusLetters letters_;
  const bool designMode_;  // the panel's mode stays as it is while the rules run
  float startFor_;         // the diameter the start invert was last set for
  double upsized_ = 0.0;
  Minimum minimum_;  // the minimum slope found last
};

}  // namespace

bool SlowAtPeakFlow(const EngineContext& ctx, float fill, float velocity) {
  return fill >= Num(ctx.criteria.minHD) && velocity < Num(ctx.criteria.minVelocity);
}

bool SlowAtDesignFlow(const EngineContext& ctx, const SewerLine& line, float fill, float velocity) {
  return fill > Num(ctx.criteria.minHD) && velocity < Num(ctx.criteria.minVelocity) &&
         !(fill <= 0.01f) && !(line.groundDown - line.invertDown > 6.0f);
}

std::string SizingFailedMessage(int32_t line) {
  return "Error:Defined or calculated  diameter is greater than diameter data" +
         std::to_string(line);
}

Outcome AdjustLineSlope(EngineContext& ctx, int32_t line, int mode, int diaFactor,
                        int32_t /*startLine*/) {
  if (diaFactor <= 0) diaFactor = 2;
  return SlopeRules(ctx, line, mode, diaFactor).Run();
}

}  // namespace duvra::engine
