// Kept line designs: the second pass designs every line below a branch again before the branch
// design, and most of those designs meet exactly what an earlier design of the line met. Each
// line's last design is kept with the inputs it read (LineDesignInputs, the one list of them);
// a design whose inputs equal the kept ones, field by field and bit for bit, would leave what the
// kept one left, so that is written instead. Any other design runs. The Solve's tests compare the
// Solve with and without kept designs on networks of every shape.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/line_design.h"
#include "engine/second_pass.h"

namespace duvra::engine {
namespace {

using model::SewerLine;

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The numbers of a line record. Records compared with == may still differ in the sign of a zero,
// which a design can carry on, so their numbers are compared bit for bit as well.
constexpr std::array kRecordNumbers{&SewerLine::area2,
                                    &SewerLine::area1,
                                    &SewerLine::qAdd,
                                    &SewerLine::length,
                                    &SewerLine::diameter,
                                    &SewerLine::sewerItem12,
                                    &SewerLine::slope,
                                    &SewerLine::pop1,
                                    &SewerLine::pop2,
                                    &SewerLine::groundUp,
                                    &SewerLine::groundDown,
                                    &SewerLine::invertUp,
                                    &SewerLine::invertDown,
                                    &SewerLine::extraLevel,
                                    &SewerLine::minCover,
                                    &SewerLine::concTime,
                                    &SewerLine::x1,
                                    &SewerLine::x2,
                                    &SewerLine::y1,
                                    &SewerLine::y2,
                                    &SewerLine::asbuiltDiameter,
                                    &SewerLine::asbuiltSlope,
                                    &SewerLine::asbuiltInvert1,
                                    &SewerLine::asbuiltInvert2,
                                    &SewerLine::asbuiltGround1,
                                    &SewerLine::asbuiltGround2,
                                    &SewerLine::asbuiltLength};

bool SameRecord(const SewerLine& a, const SewerLine& b) {
  if (!(a == b)) return false;
  for (auto number : kRecordNumbers) {
    if (Bits(a.*number) != Bits(b.*number)) return false;
  }
  return true;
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

// Everything the design of one line reads: the line's own record, results and link, the lines
// ending in its start manhole, and the working state. A design writes only its own line and the
// working state.
struct LineDesignInputs {
  SewerLine record;
  LineResult result;
  LineLink link;
  std::array<InflowLineRead, 3> inflow;  // the main upstream line, then its two side lines
  WorkingState working;

  static LineDesignInputs Of(EngineContext& ctx, int32_t line) {
    const int32_t up = ctx.Link(line).mainUpLine;
    const bool hasUp = up >= 1 && up <= ctx.LineCount();
    const LineLink upLink = hasUp ? ctx.Link(up) : LineLink{};
    return {ctx.Line(line),
            ctx.Result(line),
            ctx.Link(line),
            {InflowLineRead::Of(ctx, hasUp ? up : 0), InflowLineRead::Of(ctx, upLink.sideLine1),
             InflowLineRead::Of(ctx, upLink.sideLine2)},
            WorkingState::Of(ctx)};
  }
  bool operator==(const LineDesignInputs& o) const {
    return SameRecord(record, o.record) && SameBits(result, o.result) && SameBits(link, o.link) &&
           inflow == o.inflow && working == o.working;
  }
};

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

class KeptDesigns final : public KeptLineDesigns {
 public:
  explicit KeptDesigns(EngineContext& ctx)
      : ctx_(ctx), kept_(static_cast<size_t>(ctx.LineCount()) + 1) {}

  void DesignLineOfWalk(int32_t line) override {
    std::optional<Kept>& kept = kept_[static_cast<size_t>(line)];
    LineDesignInputs inputs = LineDesignInputs::Of(ctx_, line);
    if (kept && kept->inputs == inputs) {
      ctx_.Line(line) = kept->record;
      ctx_.Result(line) = kept->result;
      ctx_.Link(line) = kept->link;
      ctx_.state.manningN = kept->manningN;
      return;
    }
    // A design that speaks (a message, a mark, a look at the Esc key) or changes the working state
    // beyond the Manning n is run every time.
    WatchedFeedback watched(ctx_.feedback);
    EngineContext watchedCtx{ctx_.network, ctx_.state,    ctx_.criteria,
                             ctx_.panel,   ctx_.settings, watched};
    const std::int64_t notesBefore = ctx_.state.overCapacity.notesTaken();
    DesignLine(watchedCtx, line);
    WorkingState after = WorkingState::Of(ctx_);
    after.manningN = inputs.working.manningN;
    if (watched.spoke || ctx_.state.overCapacity.notesTaken() != notesBefore ||
        !(after == inputs.working)) {
      kept.reset();
      return;
    }
    kept = Kept{std::move(inputs), ctx_.Line(line), ctx_.Result(line), ctx_.Link(line),
                ctx_.state.manningN};
  }

 private:
  // A line's last design that may stand in for another: the inputs it read and what it left.
  struct Kept {
    LineDesignInputs inputs;
    SewerLine record;
    LineResult result;
    LineLink link;
    float manningN = 0.0f;
  };

  EngineContext& ctx_;
  std::vector<std::optional<Kept>> kept_;  // by line
};

}  // namespace

std::unique_ptr<KeptLineDesigns> KeepLineDesigns(EngineContext& ctx) {
  return std::make_unique<KeptDesigns>(ctx);
}

}  // namespace duvra::engine
