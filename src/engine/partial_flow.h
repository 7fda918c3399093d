#pragma once

// Filling of a line at a given flow (wetted angle) and the minimum slope of the sewer system.

#include <cstdint>
#include <optional>

#include "engine/engine_context.h"

namespace duvra::engine {

// Wetted central angle (radians) of the line carrying q (l/s): 6.27 at or beyond 1.1 times the
// capacity (and at exactly full), 6.25 just below full; no value for a zero flow or design slope,
// or when no depth is found. `nRatio` receives 1, or the variable-n factor to three decimals when
// the variable-n option is on (left unchanged when the routine ends before solving).
std::optional<double> SolvePartialFlowDepth(EngineContext& ctx, double q, double& nRatio,
                                            int32_t line);

// Minimum slope of the line for the panel's sewer system: the row minimum (conventional), a slope
// falling with the design flow (simplified), 0.0005 otherwise. No value when it cannot be computed
// (no diameter row, or no design flow under the simplified system).
std::optional<double> ComputeMinimumSlope(EngineContext& ctx, int32_t line);

// Minimum slope of the simplified system, falling with the design flow (l/s). No value without a
// design flow above 0 (0 to a negative power): the caller has no minimum to apply.
std::optional<double> SimplifiedMinimumSlope(double qDesign);

}  // namespace duvra::engine
