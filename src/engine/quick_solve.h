#pragma once

// Quick solve: flows and hydraulics of a network whose slopes and inverts are already set, with
// the invert and completeness checks, manhole types and profile sheets.

#include "engine/engine_context.h"

namespace duvra::engine {

// Done: complete (the caller enables the result commands). Failed: the data check failed, or a
// line starts above its main upstream line's end ("Invert Error") or has no diameter or slope
// ("Calculation Error , Please Solve "). Cancelled: a line design was stopped.
// `solveMode` reads "D" afterwards in every case.
Outcome QuickSolve(EngineContext& ctx);

}  // namespace duvra::engine
