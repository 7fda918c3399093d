#pragma once

// Split of a line's length into depth bands below the base depth of its diameter row.

#include <array>
#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

struct DepthBands {
  // lengths[0] shallower than the base depth B, lengths[k] for k = 1..6 between B + k - 1 and
  // B + k, lengths[7] deeper than B + 6 (m).
  std::array<double, 8> lengths{};
  float minDepth = 0.0f;  // the shallower end depth
  float maxDepth = 0.0f;  // the deeper end depth
  bool measured = false;  // false for a line of zero length: no band could be measured
};

// A line whose diameter has no table row is measured from a base depth of 0.
DepthBands SplitLengthByDepthBand(const EngineContext& ctx, int32_t line);

}  // namespace duvra::engine
