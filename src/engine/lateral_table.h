#pragma once

// Lateral structure of a network linked by manhole names: at every manhole the largest inflow
// continues the main line; the branches are named in the lateral scheme ("01", "0101", ...), the
// lateral names and levels are written into the lines, and the line records are reordered so
// that they follow the names, each branch from its head downstream.

#include "engine/engine_context.h"

namespace duvra::engine {

// Rebuilds the lateral names and levels, the record order, the branch table and the sheet
// layout. The design results and the manhole drops move with their lines. Failed when the
// linking by names fails.
Outcome BuildLateralTable(EngineContext& ctx);

}  // namespace duvra::engine
