#pragma once

// Quick solve: flows and hydraulics of a network whose slopes and inverts are already set, with
// the invert and completeness checks, manhole types and profile sheets.

#include <string_view>

#include "engine/engine_context.h"

namespace duvra::engine {

// Done: complete (the caller enables the result commands), and the network counts as solved.
// Failed: the data check failed, or a line starts above its main upstream line's end ("Invert
// Error") or has no diameter or slope
// ("Calculation Error , Please Solve "). Cancelled: a line design was stopped.
// `solveMode` reads "D" afterwards in every case.
Outcome QuickSolve(EngineContext& ctx);

// The cost optimisation of a designed network: flows and end inverts as the quick solve takes
// them (lines with a concentration time designed again), the branches ordered by depth, then
// every branch redesigned with its cheapest diameter option, with "Optimize" in the status panel.
// Done: every branch optimised (the caller enables what the quick solve enables). Failed: the data
// check failed (nothing computed). Cancelled: Esc during a branch (solveState 1).
// `solveMode` reads "D" afterwards; `diaSelect` is unchanged.
Outcome OptimizeNetworkCost(EngineContext& ctx);

// True when every loaded line has a diameter and a slope: the tables hold a design that a quick
// solve computes on as it stands.
bool HoldsDesign(const model::NetworkTables& network);

// What a command that needs a solved network says when it is not: the button to press.
std::string_view NotSolvedMessage(const model::NetworkTables& network);

}  // namespace duvra::engine
