#include "engine/sizing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/over_capacity.h"
#include "engine/partial_flow.h"
#include "engine/status_letters.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;
using support::SameBits;

const double kFourPow5over3 = std::pow(4.0, 5.0 / 3.0);

// Largest diameter entering the line's start manhole: the main upstream line (also when it is an
// existing line) and its side lines that are not existing lines. A head line has none.
float LargestInflowDiameter(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return 0.0f;
  float largest = ctx.Line(up).diameter;
  for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
    if (side > 0 && ctx.Line(side).diameter > largest && !ctx.Line(side).status.HasFlag(U'E')) {
      largest = ctx.Line(side).diameter;
    }
  }
  return largest;
}

// True when the line itself is one of the lines LargestInflowDiameter reads (links that close on
// themselves): its sizing then changes what enters its start.
bool EntersOwnStart(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return false;
  return up == line || ctx.Link(up).sideLine1 == line || ctx.Link(up).sideLine2 == line;
}

// Drops the given-diameter flag only: the line's other flags (E, L, P, N...) stay.
void RemoveGivenDiameterFlag(EngineContext& ctx, int32_t line) {
  SewerLine& record = ctx.Line(line);
  const int at = record.status.FindFlag(U'D');
  if (at == 0) return;
  record.status.SetAt(at, U' ');
  ctx.feedback.LogText("Line " + std::to_string(line) + ": defined diameter " +
                       MessageNumber(record.diameter) + " does not carry the flow, D removed");
}

double RowMinimumSlope(EngineContext& ctx, int32_t line, const model::DiameterRow& row,
                       bool& stop) {
  switch (ctx.panel.systemType) {
    case 0: return row.minSlope;
    case 1: {
      // Without a design flow there is no minimum: the line takes the smallest diameter.
      const std::optional<double> minimum = SimplifiedMinimumSlope(ctx.Result(line).qDesign);
      if (!minimum) {
        ctx.Line(line).diameter = ctx.Row(1).diameter;
        stop = true;
        return 0.0;
      }
      return *minimum;
    }
    default: return 0.0005;
  }
}

bool FillingAccepted(int32_t systemType, double fill, float maxHD, bool inclusive) {
  if (systemType == 2) return inclusive ? fill <= 1.0 : fill < 1.0;
  if (systemType < 2) return fill < maxHD;
  return false;  // Water system: no row ends the search
}

// Infiltration add-ons written into the status: a from characters 2 to 4, b = a x the two
// characters after "/" (or the first two) / 100.
void InfiltrationAddOns(const SewerLine& record, double& a, double& b) {
  a = 0.0;
  b = 0.0;
  const bool sAfterFirst = record.status.FindFlag(U'S') >= 2;
  const char32_t first = support::UpperCharInline(record.status.At(1));
  if (!sAfterFirst && first != U'I' && first != U'D') return;
  a = support::Val(record.status.Mid(2, 3));
  const std::string text = record.status.Text();
  const int slash = support::FindText(text, "/");
  const std::string percent =
      slash > 0 ? support::MidText(text, slash + 1, 2) : support::MidText(text, 1, 2);
  b = a * support::Val(percent) / 100.0;
}

void ComputeInfiltration(EngineContext& ctx, int32_t line) {
  model::ProjectCriteria& cr = ctx.criteria;
  const SewerLine& record = ctx.Line(line);
  LineResult& result = ctx.Result(line);
  const int32_t up = ctx.Link(line).mainUpLine;
  const bool belowPressureLine = up > 0 && ctx.Line(up).status.HasFlag(U'F');
  if (!belowPressureLine && cr.infiltrationType < 3) {
    double a = 0.0;
    double b = 0.0;
    InfiltrationAddOns(record, a, b);
    const float end =
        ctx.state.rateJudgedLine == line ? ctx.state.rateJudgedLevel : record.invertDown;
    const double rate =
        EndBelowGroundWater(end, cr) ? Num(cr.infiltrationEnd) : Num(cr.infiltrationFirst);
    // The line's own share is computed afresh on every call, so repeated sizings of the same
    // line do not add the upstream infiltration twice.
    double own2 = 0.0;
    double own1 = 0.0;
    if (cr.infiltrationType == 1) {
      own2 = rate * record.length / 86400.0 + a;
      if (result.pop1Total > 0.0f) own1 = rate * record.length / 86400.0 + b;
    } else if (cr.infiltrationType == 2) {
      const float pipeMeasure = record.diameter * record.length / 10.0f;
      own2 = rate * pipeMeasure / 86400.0 + a;
      if (result.pop1Total > 0.0f) own1 = rate * pipeMeasure / 86400.0 + b;
    }
    float q2 = static_cast<float>(own2);
    float q1 = static_cast<float>(own1);
    if (up > 0) {
      for (int32_t source : {up, ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
        if (source <= 0) continue;
        q2 += ctx.Result(source).qInfil2;
        q1 += ctx.Result(source).qInfil1;
      }
    }
    result.qInfil2 = q2;
    result.qInfil1 = q1;
  }
  if (cr.infiltrationType == 4) {
    result.qInfil1 = static_cast<float>(Num(cr.infiltrationFirst) * result.pop1Total / 86400.0);
    ComputeDesignFlows(ctx, line);
    result.qInfil2 = static_cast<float>(Num(cr.infiltrationEnd) * result.pop2Total / 86400.0);
    ComputeDesignFlows(ctx, line);
  }
}

// The velocities at the design, average and first-stage flows in the line's pipe.
void PipeVelocities(EngineContext& ctx, int32_t line, int32_t diameterRow) {
  const SewerLine& record = ctx.Line(line);
  LineResult& result = ctx.Result(line);
  if (!(record.slope > 0.0f)) return;
  // The three flows meet the same pipe: neither the slope nor the diameter changes in between
  // (a pressure line's slope does, and its velocities are computed one by one as before).
  LineVelocities pipe(ctx, line, record.slope, record.diameter, diameterRow);
  float unusedFill = 0.0f;
  pipe.At(result.qDesign, result.vDesign, unusedFill);
  pipe.At(result.qAvg2, result.vAvg2, unusedFill);
  if (result.qMax1 > 0.0f) pipe.At(result.qMax1, result.vMax1, unusedFill);
}

void ComputeVelocities(EngineContext& ctx, int32_t line) {
  SewerLine& record = ctx.Line(line);
  LineResult& result = ctx.Result(line);
  ComputeDesignFlows(ctx, line);
  int32_t diameterRow = -1;
  const double ratio = ComputeFlowRatio(ctx, result.qDesign, line, diameterRow).value_or(0.0);
  if (!(ratio < 1.0)) return;
  if (ctx.state.abortFlag == "esc") {
    // The hydraulics never set the stop, so only the design velocity is computed before it.
    float unusedFill = 0.0f;
    if (record.slope > 0.0f) {
      ComputeLineHydraulics(ctx, result.qDesign, result.vDesign, line, record.slope,
                            record.diameter, unusedFill);
    }
    ctx.state.abortFlag = "err";
    return;
  }
  PipeVelocities(ctx, line, diameterRow);
}

// The lines whose infiltration the line's own adds up: those ending in its start manhole.
std::array<int32_t, 3> InflowLines(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up < 1 || up > ctx.LineCount()) return {0, 0, 0};
  return {up, ctx.Link(up).sideLine1, ctx.Link(up).sideLine2};
}

}  // namespace

float FillingLimit(EngineContext& ctx, float diameter) {
  if (ctx.panel.systemType == 2) return 1.0f;
  return ctx.Row(FindDiameterRow(ctx.network, diameter)).maxHD;
}

bool PipeCarries(EngineContext& ctx, const SewerLine& line, std::optional<double> ratio) {
  if (!(line.diameter > 0.0f) || !(ratio.value_or(0.0) < 1.0)) return false;
  const double fill = ComputeDepthRatio(ratio.value_or(0.0));
  return FillingAccepted(ctx.panel.systemType, fill, FillingLimit(ctx, line.diameter), false);
}

bool EndBelowGroundWater(float endInvert, const model::ProjectCriteria& criteria) {
  return support::RoundToHundredths(endInvert) < Num(criteria.groundWaterLevel);
}

RateJudgedAtLaidEnd::RateJudgedAtLaidEnd(EngineContext& ctx, int32_t line) : state_(ctx.state) {
  state_.rateJudgedLine = line;
  state_.rateJudgedLevel = ctx.Line(line).invertDown;
}
RateJudgedAtLaidEnd::~RateJudgedAtLaidEnd() { state_.rateJudgedLine = 0; }

std::string MessageNumber(float value) { return support::NumberText(value, {.leadingZero = true}); }
std::string MessageNumber(double value) {
  return support::NumberText(value, {.leadingZero = true});
}

SizeOutcome SizeLine(EngineContext& ctx, int32_t line, bool inflowRule, PipeChoice choice) {
  if (line <= 0) return SizeOutcome::Sized;
  SewerLine& record = ctx.Line(line);
  const int32_t rowCount =
      std::min<int32_t>(ctx.network.diameterCount, model::NetworkTables::kMaxDiameterCount);

  const StatusLetters letters(record.status);
  const bool pipeKept =
      choice == PipeChoice::KeepCarrying && record.slope > 0.0f &&
      FindDiameterRow(ctx.network, record.diameter) > 0 &&
      (!inflowRule || record.diameter >= LargestInflowDiameter(ctx, line)) &&
      PipeCarries(ctx, record, ComputeFlowRatio(ctx, ctx.Result(line).qDesign, line));
  if (!letters.Has(U'E') && !pipeKept) {
    if (record.slope < 0.0007f) record.slope = 0.0007f;
    const float entrySlope = record.slope;
    const float lastDiameter = ctx.Row(rowCount).diameter;
    if (rowCount > 0 && record.diameter > lastDiameter) {
      ctx.state.abortFlag = "esc";
      ctx.feedback.LogText("Dia= " + MessageNumber(record.diameter) +
                           " > Defined Dia= " + MessageNumber(lastDiameter));
      return SizeOutcome::Stopped;
    }
    // The rows below change the line's slope and diameter, and its status only where a given
    // diameter's flag is dropped: the other flags and the lines entering the start manhole stay.
    bool givenDiameter = letters.Has(U'D');
    const bool manningFlag = letters.Has(U'N');
    const bool pressureLine = letters.Has(U'F');
    // The ratio at the given diameter decides only for a given diameter; its working n is
    // otherwise replaced by the first row's before anything reads it.
    std::optional<double> defaultRatio;
    if (record.diameter > 0.0f && (givenDiameter || rowCount < 1))
      defaultRatio = ComputeFlowRatio(ctx, ctx.Result(line).qDesign, line);
    const bool inflowFixed = inflowRule && !EntersOwnStart(ctx, line);
    const float fixedInflow = inflowFixed ? LargestInflowDiameter(ctx, line) : 0.0f;

    const double qDesign = ctx.Result(line).qDesign;
    float chosen = 0.0f;
    std::optional<double> rowRatio;
    double estimate = 0.0;
    KeptPower& estimatePower = ctx.state.PowersOf(line).sizeEstimate;
    for (int32_t row = 1; row <= rowCount; ++row) {
      if (inflowRule) {
        // A larger inflow diameter than the table holds stops at the last row.
        const float inflow = inflowFixed ? fixedInflow : LargestInflowDiameter(ctx, line);
        while (row < rowCount && ctx.Row(row).diameter < inflow) ++row;
      }
      const model::DiameterRow& current = ctx.Row(row);
      chosen = current.diameter;

      if (givenDiameter && PipeCarries(ctx, record, defaultRatio)) {
        chosen = record.diameter;
        break;
      }
      if (givenDiameter) {
        RemoveGivenDiameterFlag(ctx, line);
        givenDiameter = record.status.HasFlag(U'D');
      }

      float n = current.manningN;
      if (manningFlag) {
        n = static_cast<float>(StatusNumberAfter(record, U'N'));
        if (!(n >= 0.01f && n <= 0.04f))
          n = ctx.Row(FindDiameterRow(ctx.network, static_cast<float>(estimate))).manningN;
      }
      ctx.state.manningN = n;

      bool stop = false;
      const double minSlope = RowMinimumSlope(ctx, line, current, stop);
      if (stop) return SizeOutcome::Sized;
      record.slope = record.slope < minSlope ? static_cast<float>(minSlope) : entrySlope;

      estimate = support::Int(
          1000.0 * PowerOf(qDesign * n /
                               (1000.0 * kPi * std::sqrt(static_cast<double>(record.slope)) *
                                kFourPow5over3),
                           0.375, estimatePower));
      if (estimate > lastDiameter) {
        ctx.state.abortFlag = "esc";
        return SizeOutcome::Stopped;
      }
      if (!(current.diameter > estimate)) continue;

      const double capacity = 1000.0 * std::sqrt(static_cast<double>(record.slope)) *
                              ManningFullFactor(current.diameter, n);
      rowRatio = qDesign / capacity;
      if (pressureLine) {
        chosen = static_cast<float>(1000.0 * support::Val(record.status.Mid(2, 3)));
        break;
      }
      if (*rowRatio < 1.0) {
        chosen = current.diameter;
        record.diameter = chosen;
        const double fill = ComputeDepthRatio(*rowRatio);
        if (FillingAccepted(ctx.panel.systemType, fill, current.maxHD, true)) break;
      }
      record.diameter = chosen;
    }

    if (chosen == 0.0f) {
      ctx.feedback.ShowMessage("error  in line" + std::to_string(line) +
                               "  H/D calculation error ");
      ctx.feedback.SetStatusText("Error");
      ctx.state.sizingError = true;
      return SizeOutcome::NoDiameter;
    }
    if (rowRatio && *rowRatio > 1.0) ReportOverCapacity(ctx, line, *rowRatio);
  }

  ComputeInfiltration(ctx, line);
  ComputeVelocities(ctx, line);
  return SizeOutcome::Sized;
}

bool SettleInfiltration(EngineContext& ctx, int32_t line) {
  if (ctx.criteria.infiltrationType >= 3) return false;  // read neither levels nor lines above
  LineResult& result = ctx.Result(line);
  const float infil1 = result.qInfil1;
  const float infil2 = result.qInfil2;
  ComputeInfiltration(ctx, line);
  if (SameBits(infil1, result.qInfil1) && SameBits(infil2, result.qInfil2)) return false;
  ComputeDesignFlows(ctx, line);
  int32_t diameterRow = -1;
  const double ratio = ComputeFlowRatio(ctx, result.qDesign, line, diameterRow).value_or(0.0);
  if (ratio < 1.0) PipeVelocities(ctx, line, diameterRow);
  return true;
}

std::vector<int32_t> UpstreamFirstOrder(EngineContext& ctx) {
  // Depth first from every line: a line is placed once the lines ending in its start manhole are.
  enum : uint8_t { kWaiting, kEntered, kPlaced };
  const int32_t n = ctx.LineCount();
  std::vector<uint8_t> state(static_cast<size_t>(n) + 1, kWaiting);
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  std::vector<int32_t> stack;
  for (int32_t start = 1; start <= n; ++start) {
    if (state[static_cast<size_t>(start)] != kWaiting) continue;
    stack.push_back(start);
    while (!stack.empty()) {
      const int32_t x = stack.back();
      uint8_t& mark = state[static_cast<size_t>(x)];
      if (mark == kWaiting) {
        mark = kEntered;
        for (int32_t in : InflowLines(ctx, x)) {
          // A line already entered closes a loop of links, which the data check reports.
          if (in >= 1 && in <= n && state[static_cast<size_t>(in)] == kWaiting) stack.push_back(in);
        }
        continue;
      }
      stack.pop_back();
      if (mark != kEntered) continue;
      mark = kPlaced;
      order.push_back(x);
    }
  }
  return order;
}

void SettleNetworkInfiltration(EngineContext& ctx) {
  if (ctx.criteria.infiltrationType >= 3) return;
  for (int32_t x : UpstreamFirstOrder(ctx)) SettleInfiltration(ctx, x);
}

std::array<int32_t, 3> LinesEnteringStart(EngineContext& ctx, int32_t line) {
  return InflowLines(ctx, line);
}

}  // namespace duvra::engine
