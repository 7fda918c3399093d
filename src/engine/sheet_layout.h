#pragma once

// Profile sheet layout: every line gets a profile position, branch by branch in branch-table
// order; the positions are cut into bands of limited pipe length, one or two bands per sheet.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// Band length limit (m of pipe) and per-branch allowance of a sheet type.
int32_t BandLengthLimit(const EngineSettings& settings);
int32_t BranchAllowance(const EngineSettings& settings);

// Lays the sheets out again. Mode 0 is the layout every caller uses; mode 1 gives every branch a
// sheet of its own. Shows "Error in sheetting" once for every branch it could not place.
void LayOutProfileSheets(EngineContext& ctx, int16_t layoutMode);

}  // namespace duvra::engine
