#pragma once
// Quick solve: recomputes the flows and hydraulics of a network whose slopes and start inverts are
// already set, checks the inverts along the main lines and that every line has a diameter and a
// slope, then classifies the manholes and lays out the profile sheets.

#include "engine/engine_context.h"

namespace duvra::panel {

// Done: complete (results may be enabled). Failed: the data check or a final check failed (its
// message shown). Cancelled: a line design was stopped. `solveMode` reads "D" afterwards.
engine::StepOutcome QuickSolve(engine::EngineContext& ctx);

inline constexpr const char* kInvertError = "Invert Error";
inline constexpr const char* kCalculationError = "Calculation Error , Please Solve ";

}  // namespace duvra::panel
