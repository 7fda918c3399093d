#pragma once

// The Solve driver: designs the whole checked network in one run (starting slopes, design flows,
// two design passes over the branches, manhole types, profile sheets).

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// Precondition: CheckNetworkData has run on the current tables and returned Done.
// Done: complete (solveState 2). Cancelled: Esc, or the branch design stopped the run (status
// "Ready"; the branches designed so far keep their design). Failed: complete, but a line could
// not be sized (status "Error" stays, so the run does not read as a success).
// The second pass designs every line below a branch again before the branch design, and most of
// those designs meet exactly what an earlier one met: `Kept` keeps each line's last design and
// stands it in for a new one whose inputs are the same, with the same tables as `None`, which
// runs every design.
enum class LineDesignReuse { Kept, None };
Outcome SolveNetwork(EngineContext& ctx, LineDesignReuse reuse = LineDesignReuse::Kept);

// Redesigns a branch with the diameter options 10, 5, 4, 3, 2, 1 and leaves it designed with the
// cheapest (on equal costs the later option tried). `diaSelect` is unchanged on return.
// Cancelled when Esc ended one of the designs.
Outcome OptimizeBranchCost(EngineContext& ctx, int32_t branch);

// The starting slope of a line's design from its ground slope (rounded to 0.001).
double GroundSlope(const model::SewerLine& line);

}  // namespace duvra::engine
