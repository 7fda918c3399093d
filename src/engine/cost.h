#pragma once

// Cost of one line from the diameter table's cost columns: pipe supply, pipe construction by
// depth band with a ground-water surcharge, and the manholes it carries.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

enum class CostKind { Total = 0, Pipe = 1, Manholes = 2 };

// The cost rounded to a whole number (halves to even). 0 with the message "Cost Error" when the
// construction cost exceeds 9,999,999,999, and 0 with a log line when the line's diameter has no
// table row.
int64_t ComputeLineCost(EngineContext& ctx, int32_t line, CostKind kind);
// Kinds as numbers: 1 pipe, 2 manholes, anything else the total.
int64_t ComputeLineCost(EngineContext& ctx, int32_t line, double kind);

// Depth-class step-up of a manhole of depth d (m) on its base cost c, with the three manhole
// factors k1..k3.
double ManholeDepthClassCost(double cost, double depth, double k1, double k2, double k3);

}  // namespace duvra::engine
