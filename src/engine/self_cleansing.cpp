/*
 * Works out slopes for a single line from the diameter table and the part-full flow of a circular
 * pipe. One path solves the wetted angle of the horizon-1 peak flow and scales the row's minimum
 * slope by it. The other steps one table row down or up and asks which slope that diameter needs
 * at its maximum filling. Both proposals call SetWorkingManningN before ProposeNeighbourRow, which
 * reads `state.manningN`.
 */
#include "engine/self_cleansing.h"

#include <cmath>

#include "engine/hydraulics.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

SlopeProposal OwnSlopeAndDiameter(EngineContext& ctx, int32_t line) {
  return {ctx.Line(line).slope, ctx.Line(line).diameter};
}

// Fitted wetted angle at relative depth x and the flow ratio c(x) of the part-full section.
double FittedFlowRatio(double x) {
  const double theta = std::sqrt((0.0077222766 + 15.773371 * x - 13.845662 * x * x) /
                                 (1.0 - 1.2602747 * x + 0.31362942 * x * x));
  // Area and radius are relative to the full bore, so Manning's law gives the flow ratio as
  // radius^(2/3) times area. At x = 0.5 theta is about 3.14, the radius ratio about 1 and the
  // result about 0.5.
  const double area = theta / 2.0 / kPi - std::sin(theta) / 2.0 / kPi;
  const double radius = 1.0 - std::sin(theta) / theta;
  return std::pow(radius, 2.0 / 3.0) * area;
}

float LargestInflowDiameterAll(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return 0.0f;  // a head line has no inflow to respect
  float largest = ctx.Line(up).diameter;
  const LineLink& upLink = ctx.Link(up);
  // The side lines are read from the main upstream line's link row, not from this line's own.
  // Existing lines (E) count here too.
  for (int32_t side : {upLink.sideLine1, upLink.sideLine2}) {
    if (side > 0) largest = std::max(largest, ctx.Line(side).diameter);
  }
  if (ctx.panel.excelMode == 0) {
    for (int32_t other : {upLink.importedUpLine1, upLink.importedUpLine2, upLink.importedUpLine3}) {
      if (other > 0 && other <= ctx.network.otherLineCount) {
        largest =
            std::max(largest, ctx.network.otherSewerLines[static_cast<size_t>(other)].diameter);
      }
    }
  }
  return largest;
}

SlopeProposal ProposeNeighbourRow(EngineContext& ctx, int32_t line, int32_t row) {
  const float candidate = ctx.Row(row).diameter;
  const double fill = ctx.Row(FindDiameterRow(ctx.network, candidate)).maxHD;
  // A diameter limited to less than half full is not proposed; the line keeps what it has.
  if (fill < 0.5) return OwnSlopeAndDiameter(ctx, line);
  return {RequiredSlopeAtDepth(ctx.Result(line).qDesign, candidate, fill, ctx.state.manningN),
          candidate};
}

}  // namespace

std::optional<double> RequiredSlopeAtDepth(double qDesign, double diameterMm, double fillRatio,
                                           double manningN) {
  const double required = qDesign / FittedFlowRatio(fillRatio);
  if (!(required > 0.0)) return std::nullopt;
  const double fullFactor = 1000.0 * ManningFullFactor(diameterMm, manningN);
  // Squaring the flow over the full-bore factor gives the slope. A quotient of 0.0632 gives 39.94,
  // rounded to 40, so the result is 0.0040 + 0.0015 = 0.0055.
  const double count = support::RoundHalfEven(10000.0 * std::pow(required / fullFactor, 2.0));
  return count / 10000.0 + 0.0015;
}

std::optional<double> ComputeSelfCleansingSlope(EngineContext& ctx, int32_t line) {
  const LineResult& result = ctx.Result(line);
  if (result.qMax1 == 0.0f) return std::nullopt;
  const float n = SetWorkingManningN(ctx, line);
  const model::SewerLine& record = ctx.Line(line);
  const int32_t row = FindDiameterRow(ctx.network, record.diameter);
  if (row == 0) return std::nullopt;
  const double minSlope = ctx.Row(row).minSlope;
  const double fullFactor = ManningFullFactor(record.diameter, n);
  const double capacityAtMinimum =
      support::Int(fullFactor * std::sqrt(minSlope) * 1000.0 * 100.0) / 100.0;
  if (!(capacityAtMinimum > 0.0)) return std::nullopt;
  // A peak exactly at capacity still goes on to the depth solution; only a larger one stops here.
  if (result.qMax1 / capacityAtMinimum > 1.0) {
    ctx.state.abortFlag = "esc";
    return minSlope;
  }
  double q = result.qMax1 / 1000.0;
  const double radius = record.diameter / 2.0 / 1000.0;
  // The slope the line actually runs at decides whether a depth exists.
  const double slope = record.status.HasFlag(U'E') ? record.sewerItem12 : record.slope;
  if (!(slope > 0.0)) return std::nullopt;
  std::optional<double> theta = SolveWettedAngle(radius, slope, n, q);
  if (!theta) return std::nullopt;
  // The factor depends on the filling, so a first solution at constant n supplies it. The flow is
  // corrected once and solved again, without further iteration.
  if (VariableNOn(ctx.criteria)) {
    q *= VariableNFactor(FillRatioOfAngle(*theta));
    theta = SolveWettedAngle(radius, slope, n, q);
    if (!theta) return std::nullopt;
  }
  // The divisor is the part-full hydraulic radius over the full-bore one. At theta = 2 it is
  // 0.545, so a minimum of 0.004 becomes about 0.0073; above half full the result drops below the
  // minimum.
  return minSlope / (1.0 - std::sin(*theta) / *theta);
}

SlopeProposal ComputeRequiredSlope(EngineContext& ctx, int32_t line) {
  SetWorkingManningN(ctx, line);
  const float inflow = LargestInflowDiameterAll(ctx, line);
  const model::SewerLine& record = ctx.Line(line);
  const int32_t row = FindDiameterRow(ctx.network, record.diameter);
  // Row 0 means the diameter is not in the table and row 1 has nothing smaller, so neither has a
  // neighbour to propose.
  if (inflow == record.diameter || row <= 1) return OwnSlopeAndDiameter(ctx, line);
  return ProposeNeighbourRow(ctx, line, row - 1);
}

SlopeProposal ComputeUpsizedSlope(EngineContext& ctx, int32_t line) {
  const int32_t row = FindDiameterRow(ctx.network, ctx.Line(line).diameter);
  if (row == 0 || row >= ctx.network.diameterCount) return OwnSlopeAndDiameter(ctx, line);
  SetWorkingManningN(ctx, line);
  return ProposeNeighbourRow(ctx, line, row + 1);
}

}  // namespace duvra::engine
