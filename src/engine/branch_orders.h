#pragma once

// Branch orders of the profile sheets by length, diameter and colour. Each one chooses the main
// upstream line at every junction by its own rule, rewrites the branch rows in its order,
// measures the branches again and lays the sheets out again.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/engine_context.h"

namespace duvra::engine {

// Longest upstream paths become the main lines, longest first. When the paths run out before
// every row has one (first lines lying below other branches), the earlier order is kept and a
// message says so (Failed).
Outcome OrderBranchesByLength(EngineContext& ctx);

// The largest incoming pipe becomes the main line; rows by the diameter of their last line,
// largest first (rows whose last line has no diameter last, in table order).
void OrderBranchesByDiameter(EngineContext& ctx);

// The lateral rank of a line as the drawing records it (1 the main line); no value when the line
// carries no rank.
using LateralRankOf = std::function<std::optional<int>(int32_t line)>;

// The incoming line of highest rank (smallest number) becomes the main line; rows by the rank of
// their last line. A line without a rank counts as rank 256, the lowest. Does nothing for a
// network linked by manhole names.
void OrderBranchesByColour(EngineContext& ctx, const LateralRankOf& rankOf);

}  // namespace duvra::engine
