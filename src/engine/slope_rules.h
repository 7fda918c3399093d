#pragma once

// The slope rules the branch design runs for each line it designs: ground and cover, downsizing
// trials, maximum velocity, excess depth and minimum velocity, re-sizing after every change.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// `diaFactor` is the diameter option in force (1..10); `startLine` and `mode` as passed to the
// branch design. Done: the design of the line goes on; Cancelled: Esc; Stopped: a sizing failed
// (its message has been shown).
Outcome AdjustLineSlope(EngineContext& ctx, int32_t line, int mode, int diaFactor,
                        int32_t startLine);

// The message of a failed sizing inside the branch design.
std::string SizingFailedMessage(int32_t line);

}  // namespace duvra::engine
