#pragma once

// The network data check that every design command runs first: the diameter table, the criteria,
// the line links, loops and defined diameters; then the downstream accumulation of areas,
// populations and added flows, the branches and each line's distance to the end of its branch.

#include "engine/engine_context.h"

namespace duvra::engine {

// With `dataChecked` 0 runs the whole check and sets it to 1 when every check passed; with 1 or
// more runs only the accumulation. Done: the tables are ready for design (status "Check data").
// Failed: a check failed, its message was shown, status "Error". Cancelled: Esc, status "Error".
// `linksBuilt`: the caller has just built the line links, so the check does not build them again.
Outcome CheckNetworkData(EngineContext& ctx, int& dataChecked, bool linksBuilt = false);

// A line on a closed chain of `downLine` links, or 0 when the links hold no loop.
int32_t FindLoopLine(EngineContext& ctx);

}  // namespace duvra::engine
