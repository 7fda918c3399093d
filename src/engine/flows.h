#pragma once

// Design flows of one line from its accumulated loads and the project criteria.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// Writes qAvg2, qDesign, qMax1 (and, for the infiltration curve, qInfil2 and qInfil1) of the
// line's result row. Nothing for the Water system. Corrects maxPeakFactor (< 1 becomes 5) and
// loadFactor (<= 0 becomes 1) in the criteria.
void ComputeDesignFlows(EngineContext& ctx, int32_t line);

// Infiltration of the curve table for an accumulated area (ha): B * A + C, less 0.000005 A^2 above
// 400 ha.
double InfiltrationCurveFlow(const model::ProjectCriteria& criteria, double area);
// Area class 0..19 of the infiltration table.
int InfiltrationAreaClass(double area);

// x^y (y > 0, always the same for one `kept`), taken again only when x is not the base kept.
double PowerOf(double x, double y, KeptPower& kept);

// The peak-factor cap of the criteria: a cap below 1 (none set) is taken as 5.
double PeakFactorLimit(const model::ProjectCriteria& criteria);
// The same cap as the flow computation uses it: a cap below 1 is stored as 5.
double EffectiveMaxPeakFactor(model::ProjectCriteria& criteria);

}  // namespace duvra::engine
