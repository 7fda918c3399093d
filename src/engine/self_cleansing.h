#pragma once

// Per-line slopes: the self-cleansing slope, and the slope that the next smaller or next larger
// table diameter needs to carry the design flow at its maximum filling.

#include <cstdint>
#include <optional>

#include "engine/engine_context.h"

namespace duvra::engine {

// Minimum slope of the line's row scaled by the ratio of full-bore to part-full hydraulic radius at
// the depth of the horizon-1 peak flow. No value without a peak flow, without a positive slope of
// the line, without a diameter row or when no depth is found. A peak flow above the capacity at
// the minimum slope gives that minimum slope and sets abortFlag to "esc".
std::optional<double> ComputeSelfCleansingSlope(EngineContext& ctx, int32_t line);

// A proposed diameter with its slope. `slope` has no value when no slope was computed (no design
// flow); the caller then keeps its own.
struct SlopeProposal {
  std::optional<double> slope;
  float diameter = 0.0f;
};

// The next smaller table diameter with the slope it needs, or the line's own slope and diameter
// when no smaller diameter may be used.
SlopeProposal ComputeRequiredSlope(EngineContext& ctx, int32_t line);
// The same with the next larger table diameter.
SlopeProposal ComputeUpsizedSlope(EngineContext& ctx, int32_t line);

// Slope (m/m) that diameter d (mm) needs to carry `qDesign` at relative depth x with Manning n:
// the full-bore slope in whole units of 0.0001 plus 0.0015. No value when there is no flow.
std::optional<double> RequiredSlopeAtDepth(double qDesign, double diameterMm, double fillRatio,
                                           double manningN);

}  // namespace duvra::engine
