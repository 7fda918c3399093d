/*
 * Turns a line's accumulated populations, areas and added flow into its average, design and
 * horizon 1 peak flows. The peaks come first, then infiltration and inflow, and the sums for the
 * two horizons last, as each step uses the ones before. Results go to the line's result row, and
 * powers are kept per line so that repeated sizing with the same population does not take them
 * again.
 */
#include "engine/flows.h"

#include <array>
#include <cmath>

#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;

// Computed peak factor 5 / (contributing population in thousands)^0.167. A population that
// contributes nothing (connection rate 0 or less) has no computed factor; the cap then applies.
double ComputedPeakFactor(double population, double connectPercent, double cap, KeptPower& kept) {
  // For 10,000 persons at 80 percent the base is 8 and the factor about 3.53. A base below 1 gives
  // more than 5, which is why the callers apply the cap afterwards.
  const double base = population / 1000.0 * connectPercent / 100.0;
  if (!(base > 0.0)) return cap;
  return 5.0 / PowerOf(base, 0.167, kept);
}

}  // namespace

double PowerOf(double x, double y, KeptPower& kept) {
  // Only the base is compared, not the exponent, so one kept entry must never serve two different
  // exponents.
  if (!support::SameBits(x, kept.base)) {
    kept.power = std::pow(x, y);
    kept.base = x;
  }
  return kept.power;
}

int InfiltrationAreaClass(double area) {
  // Bounds are inclusive: 2 ha is class 0 and 2.5 ha class 1. The position found is also the index
  // into the criteria's B and C tables, so the order must stay ascending.
  static constexpr std::array<double, 19> kUpperBounds = {
      2, 3, 4, 5, 6, 10, 20, 40, 50, 60, 70, 100, 150, 200, 300, 400, 500, 1000, 5000};
  for (size_t k = 0; k < kUpperBounds.size(); ++k) {
    if (area <= kUpperBounds[k]) return static_cast<int>(k);
  }
  return 19;
}

double InfiltrationCurveFlow(const model::ProjectCriteria& criteria, double area) {
  const int k = InfiltrationAreaClass(area);
  const double b = criteria.infiltrationB[static_cast<size_t>(k)];
  const double c = criteria.infiltrationC[static_cast<size_t>(k)];
  // Class 16 is the first above 400 ha. At 500 ha the square term takes off 1.25.
  const double square = k >= 16 ? 0.000005 : 0.0;
  return b * area + c - square * area * area;
}

double PeakFactorLimit(const model::ProjectCriteria& criteria) {
  constexpr double kDefaultLimit = 5.0;
  return Num(criteria.maxPeakFactor) < 1.0 ? kDefaultLimit : Num(criteria.maxPeakFactor);
}

double EffectiveMaxPeakFactor(model::ProjectCriteria& criteria) {
  const double limit = PeakFactorLimit(criteria);
  criteria.maxPeakFactor = limit;
  return limit;
}

void ComputeDesignFlows(EngineContext& ctx, int32_t line) {
  // Leaves before any correction, so the criteria stay untouched too.
  if (ctx.panel.systemType == 3) return;
  model::ProjectCriteria& cr = ctx.criteria;
  LineResult& result = ctx.Result(line);

  // The cap is corrected before either horizon, so a first-stage-only line is not capped at 0.
  const double maxPeakFactor = EffectiveMaxPeakFactor(cr);
  LinePowers& powers = ctx.state.PowersOf(line);

  double qPeak2 = 0.0;
  if (result.pop2Total > 0.0f) {
    result.qAvg2 =
        static_cast<float>(result.pop2Total * Num(cr.lpcd2) / 86400.0 * Num(cr.connect2) / 100.0);
    double pf2 =
        ComputedPeakFactor(result.pop2Total, Num(cr.connect2), maxPeakFactor, powers.peakFactor2);
    if (pf2 > maxPeakFactor) pf2 = maxPeakFactor;
    // A fixed factor above 1 replaces the computed one after the cap, so the cap does not limit
    // it.
    if (Num(cr.peakFactor2) > 1.0) pf2 = Num(cr.peakFactor2);
    // The average already holds the connection rate, so it is not applied again here; horizon 1
    // has no stored average and applies it in its own product.
    qPeak2 = static_cast<double>(result.qAvg2) * pf2;
  }

  double qPeak1 = 0.0;
  if (result.pop1Total > 0.0f) {
    double pf1 =
        ComputedPeakFactor(result.pop1Total, Num(cr.connect1), maxPeakFactor, powers.peakFactor1);
    if (pf1 > maxPeakFactor) pf1 = maxPeakFactor;
    if (Num(cr.peakFactor1) > 1.0) pf1 = Num(cr.peakFactor1);
    qPeak1 = result.pop1Total * Num(cr.lpcd1) / 86400.0 * pf1 * Num(cr.connect1) / 100.0;
  }

  // For the other types the sums below use the infiltration already in the result row.
  if (cr.infiltrationType == 3) {
    result.qInfil2 = static_cast<float>(InfiltrationCurveFlow(cr, result.area2Total));
    result.qInfil1 = static_cast<float>(InfiltrationCurveFlow(cr, result.area1Total));
  }

  double qInflow1 = 0.0;
  double qInflow2 = 0.0;
  const double inflowType = Num(cr.inflowType);
  // Dividing by 86.4 turns cubic metres a day into l/s. Type 4 takes a percentage of the peaks, so
  // both must be known by now; an unlisted type adds no inflow.
  if (inflowType == 1.0) {
    qInflow1 = result.area1Total * Num(cr.inflowFirst) / 86.4;
    qInflow2 = result.area2Total * Num(cr.inflowEnd) / 86.4;
  } else if (inflowType == 2.0) {
    qInflow1 = Num(cr.lpcd1) * result.pop1Total * (Num(cr.inflowFirst) / 100.0) / 86400.0;
    qInflow2 = Num(cr.lpcd2) * result.pop2Total * (Num(cr.inflowEnd) / 100.0) / 86400.0;
  } else if (inflowType == 3.0) {
    qInflow1 = result.pop1Total * Num(cr.inflowFirst) / 86400.0;
    qInflow2 = result.pop2Total * Num(cr.inflowEnd) / 86400.0;
  } else if (inflowType == 4.0) {
    qInflow1 = qPeak1 * Num(cr.inflowFirst) / 100.0;
    qInflow2 = qPeak2 * Num(cr.inflowEnd) / 100.0;
  }

  // Must come before the product below, which a factor of 0 would wipe out.
  if (Num(cr.loadFactor) <= 0.0) cr.loadFactor = 1.0;
  result.qDesign = static_cast<float>(
      Num(cr.loadFactor) * (qPeak2 + result.qStorm + result.qInfil2 + result.qAddTotal + qInflow2));

  // The option numbers keep their captions' meaning: 2 "Qpeak1+Qadd", 3 "Qpeak1+Qadd * Connect".
  double qMax1 = qPeak1;
  // Neither the load factor nor storm runoff enters this flow. In option 3 the percentage applies
  // to the added flow alone: a peak of 10, an added flow of 5 and 80 percent give 14.
  switch (cr.qmax1Option) {
    case 0: qMax1 = qPeak1 + qInflow1 + result.qAddTotal; break;
    case 1: qMax1 = qPeak1 + qInflow1 + result.qInfil1 + result.qAddTotal; break;
    case 2: qMax1 = qPeak1 + result.qAddTotal; break;
    case 3: qMax1 = qPeak1 + result.qAddTotal * Num(cr.connect1) / 100.0; break;
    default: break;
  }
  result.qMax1 = static_cast<float>(qMax1);

  // Takes the line's own added flow, not the accumulated total, and drops the sum and its load
  // factor. The minimum below still applies, and a minimum of 0 or less turns it off.
  if (cr.population2Type == 5) result.qDesign = ctx.Line(line).qAdd;
  const double minQd = Num(cr.minQd);
  if (minQd > 0.0 && result.qDesign < minQd) result.qDesign = static_cast<float>(minQd);
}

}  // namespace duvra::engine
