#pragma once

// The slope rules the branch design runs for each line it designs: ground and cover, downsizing
// trials, maximum velocity, excess depth and minimum velocity, re-sizing after every change.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

enum class SlopeAnswer { Continue, Cancelled, Stopped };

// `diaFactor` is the diameter option in force (1..10); `startLine` and `mode` as passed to the
// branch design. Stopped: a sizing failed (its message has been shown).
SlopeAnswer AdjustLineSlope(EngineContext& ctx, int32_t line, int mode, int diaFactor,
                            int32_t startLine);

// The message of a failed sizing inside the branch design.
std::string SizingFailedMessage(int32_t line);

}  // namespace duvra::engine
