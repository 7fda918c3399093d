/*
 * Designs one sewer line by repeating a chain: the trial velocity gives the concentration time,
 * the time gives the rainfall intensity and storm runoff, and the summed flow goes to SizeLine,
 * whose velocity is the next trial. Sanitary flow and start time are found once, before the loop.
 * The inflow lines' times and storm flows are read as they stand, so those lines must be designed
 * first. Without storm constants the line is only sized.
 */
#include "engine/line_design.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/hydraulics.h"

namespace duvra::engine {

namespace {

using model::Num;

// The numbers of the two run-time faults the storm step can meet.
constexpr int kInvalidCallError = 5;
constexpr int kDivisionByZeroError = 11;

// DesignLine shares one reporter between the sanitary and storm steps, so a first fault also
// silences a later one of the other number.
class RunoffFaultReporter {
 public:
  RunoffFaultReporter(EngineContext& ctx, int32_t line) : ctx_(ctx), line_(line) {}
  // One message per line design, however many iterations meet the fault.
  void Report(int errorNumber) {
    if (shown_) return;
    shown_ = true;
    ctx_.feedback.ShowMessage("error no:" + std::to_string(errorNumber) + " in line # " +
                              std::to_string(line_) + "  check runoff data  press any key ");
  }

 private:
  EngineContext& ctx_;
  int32_t line_;
  bool shown_ = false;
};

double SanitaryPeakFlow(EngineContext& ctx, int32_t line, RunoffFaultReporter& faults) {
  model::ProjectCriteria& cr = ctx.criteria;
  const LineResult& result = ctx.Result(line);
  double pf = 0.0;
  if (result.pop2Total > 0.0f) {
    // Connected population in thousands: 10000 people at 80 percent give 8, and 5 / 8^0.167 is
    // about 3.53.
    const double base = result.pop2Total * Num(cr.connect2) / 100.0 / 1000.0;
    if (base > 0.0) {
      pf = 5.0 / std::pow(base, 0.167);
    } else {
      faults.Report(base == 0.0 ? kDivisionByZeroError : kInvalidCallError);
    }
  }
  if (pf > Num(cr.maxPeakFactor)) pf = Num(cr.maxPeakFactor);
  // A given factor above 1 replaces the computed one instead of multiplying it, even where there
  // is no population.
  if (Num(cr.peakFactor2) > 1.0) pf = 1.0;
  return result.qAvg2 * pf * Num(cr.peakFactor2);
}

double StartTime(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  double start = Num(ctx.criteria.inletTime);
  if (up > 0 && ctx.Result(up).area2Total != 0.0f) start = ctx.Line(up).concTime;
  if (ctx.Line(line).status.HasFlag(U'T')) start = StatusNumberAfter(ctx.Line(line), U'T');
  if (up > 0) {
    // Side lines can only raise the start time, even above one set by the T status; the latest
    // inflow governs.
    for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
      if (side > 0 && ctx.Line(side).concTime > start) start = ctx.Line(side).concTime;
    }
  }
  return start;
}

// The storm flow never falls below that of a line entering the start manhole.
float RaiseToInflowStorm(EngineContext& ctx, int32_t line, float storm) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return storm;
  for (int32_t source : {up, ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
    if (source > 0 && ctx.Result(source).qStorm > storm) storm = ctx.Result(source).qStorm;
  }
  return storm;
}

}  // namespace

std::optional<double> StormIntensity(const model::ProjectCriteria& cr, double concTime) {
  // A time equal to midConcTime already takes the second set. With A = 1000, B = 0.8, C = 10 and t
  // = 22, the result is 1000 / 32^0.8 = 62.5.
  const bool early = concTime < Num(cr.midConcTime);
  const double a = early ? Num(cr.stormA1) : Num(cr.stormA2);
  const double b = early ? Num(cr.stormB1) : Num(cr.stormB2);
  const double c = early ? Num(cr.stormC1) : Num(cr.stormC2);
  const double base = concTime + c;
  if (!(base > 0.0)) return std::nullopt;
  const double denominator = std::pow(base, b);
  if (denominator == 0.0 || !std::isfinite(denominator)) return std::nullopt;
  return a / denominator;
}

SizeOutcome DesignLine(EngineContext& ctx, int32_t line, PipeChoice choice) {
  model::ProjectCriteria& cr = ctx.criteria;
  if (Num(cr.stormA1) == 0.0 || Num(cr.stormB1) == 0.0) return SizeLine(ctx, line, true, choice);
  if (ctx.state.sizingError) return SizeOutcome::NoDiameter;
  // These defaults are written into the shared criteria, so they stay in force for the lines
  // designed afterwards.
  if (Num(cr.peakFactor1) <= 0.0) cr.peakFactor1 = 1.0;
  if (Num(cr.peakFactor2) <= 0.0) cr.peakFactor2 = 1.0;

  RunoffFaultReporter faults(ctx, line);
  model::SewerLine& record = ctx.Line(line);
  LineResult& result = ctx.Result(line);
  const double qSanitary = SanitaryPeakFlow(ctx, line, faults);
  double trialVelocity = result.vDesign != 0.0f ? result.vDesign : 0.5;
  const double startTime = StartTime(ctx, line);
  constexpr int kMaxIterations = 20;
  SizeOutcome outcome = SizeOutcome::Sized;

  for (int k = 1;; ++k) {
    if (trialVelocity <= 0.0 || k > kMaxIterations) return outcome;
    // Mode D recomputes the time from each trial velocity; other modes keep a nonzero time,
    // including one computed on the first pass.
    if (!(record.concTime != 0.0f && ctx.panel.solveMode != "D")) {
      record.concTime = static_cast<float>(startTime + record.length / trialVelocity / 60.0);
    }
    if (record.concTime < Num(cr.minConcTime))
      record.concTime = static_cast<float>(Num(cr.minConcTime));
    if (!(Num(cr.midConcTime) > Num(cr.minConcTime))) cr.midConcTime = 180.0;

    double intensity = 0.0;
    if (std::optional<double> value = StormIntensity(cr, record.concTime)) {
      intensity = *value;
    } else {
      // Intensity stays 0 here, yet the line still takes the largest storm flow of its inflows.
      faults.Report(kInvalidCallError);
    }
    const float storm = static_cast<float>(Num(cr.areaCoef) * result.area2Total * intensity *
                                           Num(cr.runoffC) * 2.78);
    result.qStorm = RaiseToInflowStorm(ctx, line, storm);

    // The pipe is sized for the flow it is to carry: the storm runoff just found with the rest.
    const auto wholeFlow = [&] {
      return static_cast<float>(qSanitary + result.qStorm + result.qInfil2 + result.qAddTotal);
    };
    result.qDesign = wholeFlow();
    outcome = SizeLine(ctx, line, true, choice);
    result.qDesign = wholeFlow();

    if (std::fabs(result.vDesign - trialVelocity) < 0.05) return outcome;
    trialVelocity = result.vDesign;

    // Too fast: flatten the line, but never below its row's minimum slope, and not after the last
    // sizing (a change there would not be sized any more).
    const int32_t row = FindDiameterRow(ctx.network, record.diameter);
    if (k < kMaxIterations && row > 0 && trialVelocity > ctx.Row(row).maxVelocity &&
        !record.status.HasFlag(U'S') && ctx.panel.solveMode == "D") {
      const float lowered = record.slope - 0.001f;
      // With a minimum of 0.004, a slope of 0.0045 stops at 0.004, while one already at 0.003
      // stays there: the inner min keeps this step from steepening a line.
      record.slope = std::max(lowered, std::min(record.slope, ctx.Row(row).minSlope));
    }
  }
}

}  // namespace duvra::engine
