#include "engine/slope_rules.h"

#include <cmath>
#include <string>

#include "engine/hydraulics.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"
#include "engine/sizing.h"
#include "engine/start_inverts.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;

// Rounds of the loops that the rules themselves leave unbounded; far more than a line needs.
constexpr int kMaxVelocityRounds = 1000;
constexpr int kMaxMinimumVelocityRounds = 200;

class SlopeRules {
 public:
  SlopeRules(EngineContext& ctx, int32_t line, int mode, int diaFactor)
      : ctx_(ctx), i_(line), mode_(mode), diaFactor_(diaFactor), l_(ctx.Line(line)),
        startFor_(l_.diameter) {}

  SlopeAnswer Run() {
    if (mode_ == kUpsizeMode) upsized_ = ComputeUpsizedSlope(ctx_, i_).slope.value_or(0.0);
    if (DesignMode() && !HasAny("ESD")) {
      if (!GroundAndCover()) return SlopeAnswer::Stopped;
    }
    StartInvert();
    EndInvert();
    if (DesignMode() && !HasAny("SED") && mode_ != kUpsizeMode) {
      if (SlopeAnswer a = DownsizingTrials(); a != SlopeAnswer::Continue) return a;
    }
    if (!l_.status.HasFlag(U'F')) {
      if (!MaximumVelocity()) return SlopeAnswer::Stopped;
    }
    if (l_.status.HasFlag(U'E')) return SlopeAnswer::Continue;
    if (SlopeAnswer a = ExcessDepth(); a != SlopeAnswer::Continue) return a;
    // A pressure line runs full: its slope comes from its flow, and the velocity rule cannot end.
    if (l_.status.HasFlag(U'F')) return SlopeAnswer::Continue;
    return MinimumVelocity();
  }

 private:
  static constexpr int kUpsizeMode = 6;

  bool DesignMode() const { return ctx_.panel.solveMode == "D"; }
  bool HasAny(const char* letters) const {
    for (const char* c = letters; *c; ++c) {
      if (l_.status.HasFlag(static_cast<char32_t>(*c))) return true;
    }
    return false;
  }
  double MinimumSlope() { return ComputeMinimumSlope(ctx_, i_).value_or(0.0); }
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

  SlopeAnswer DownsizingTrials() {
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
      if (!Size()) return SlopeAnswer::Stopped;
      // Steepen until the sizing keeps the smaller diameter (the depth is not recomputed here).
      for (int n = 1;; ++n) {
        if (ctx_.feedback.CancelKeyPressed()) return SlopeAnswer::Cancelled;
        if (n > 20) break;
        if (!Size()) return SlopeAnswer::Stopped;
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
          return SlopeAnswer::Stopped;
        }
        break;
      }
    }
    return SlopeAnswer::Continue;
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
        if (row == 0 || !(fullVelocity > ctx_.Row(row).maxVelocity) || l_.status.HasFlag(U'E'))
          break;
        if (l_.status.HasFlag(U'S') || !DesignMode()) break;
        l_.slope -= 0.001f;
        if (!Size()) return false;
        if (!(l_.slope > MinimumSlope())) break;
      }
    }
    EndInvert();
    return true;
  }

  SlopeAnswer ExcessDepth() {
    const float savedDiameter = l_.diameter;
    EndInvert();
    const double cover = CoverAtEnd();
    for (int m = 1; m <= 20; ++m) {
      if (!(l_.slope > MinimumSlope()) ||
          !(l_.groundDown - l_.invertDown > cover + l_.diameter / 1000.0 + 0.04))
        break;
      if (l_.status.HasFlag(U'S') || !DesignMode()) break;
      l_.slope -= 0.001f;
      const double minimum = MinimumSlope();
      if (l_.slope < minimum) l_.slope = static_cast<float>(minimum);
      if (!Size()) return SlopeAnswer::Stopped;
      if (l_.diameter > savedDiameter) {
        l_.slope += static_cast<float>((0.0008 / l_.diameter) * 1000.0);
        l_.diameter = savedDiameter;
        if (!Size()) return SlopeAnswer::Stopped;
        break;
      }
      EndInvert();
      if (ctx_.feedback.CancelKeyPressed()) return SlopeAnswer::Cancelled;
      if (!(l_.slope > MinimumSlope())) break;
    }
    return SlopeAnswer::Continue;
  }

  SlopeAnswer MinimumVelocity() {
    LineResult& result = ctx_.Result(i_);
    const double minHD = Num(ctx_.criteria.minHD);
    const double minVelocity = Num(ctx_.criteria.minVelocity);
    // Filling ratios of this line only: a value left from another line never decides here.
    float peakFill = 0.0f;
    float designFill = 0.0f;
    for (int round = 1; round <= kMaxMinimumVelocityRounds; ++round) {
      if (ctx_.feedback.CancelKeyPressed()) return SlopeAnswer::Cancelled;
      if (result.qMax1 > 0.0f)
        ComputeLineHydraulics(ctx_, result.qMax1, result.vMax1, i_, l_.slope, l_.diameter,
                              peakFill);
      if (result.qMax1 > 0.0f && peakFill >= minHD && result.vMax1 < minVelocity) {
        if (l_.status.HasFlag(U'S') || !DesignMode()) break;
        l_.slope += 0.001f;
        if (!Size()) return SlopeAnswer::Stopped;
        if (peakFill < 0.01f) break;
        l_.slope += 0.001f;
        if (!Size()) return SlopeAnswer::Stopped;
        StartInvert();
        continue;
      }
      if (l_.status.HasFlag(U'S') || !DesignMode()) break;
      ComputeLineHydraulics(ctx_, result.qDesign, result.vDesign, i_, l_.slope, l_.diameter,
                            designFill);
      if (!(designFill > minHD) || !(result.vDesign < minVelocity)) break;
      if (designFill <= 0.01f || l_.groundDown - l_.invertDown > 6.0f) break;
      l_.slope += 0.001f;
      if (!Size()) return SlopeAnswer::Stopped;
      StartInvert();
    }
    return SlopeAnswer::Continue;
  }

  EngineContext& ctx_;
  int32_t i_;
  int mode_;
  int diaFactor_;
  SewerLine& l_;
  float startFor_;  // the diameter the start invert was last set for
  double upsized_ = 0.0;
};

}  // namespace

std::string SizingFailedMessage(int32_t line) {
  return "Error:Defined or calculated  diameter is greater than diameter data" +
         std::to_string(line);
}

SlopeAnswer AdjustLineSlope(EngineContext& ctx, int32_t line, int mode, int diaFactor,
                            int32_t /*startLine*/) {
  if (diaFactor <= 0) diaFactor = 2;
  return SlopeRules(ctx, line, mode, diaFactor).Run();
}

}  // namespace duvra::engine
