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

// The minimum-velocity rule on a line's filling and velocity at one flow: at the first-stage peak
// flow a line at least the minimum H/D full is too slow below the minimum velocity; at the design
// flow a line more than the minimum H/D (and 0.01) full, at most 6 m deep at its end. The rule
// raises the slope of such a line where the design chooses slopes.
bool SlowAtPeakFlow(const EngineContext& ctx, float fill, float velocity);
bool SlowAtDesignFlow(const EngineContext& ctx, const model::SewerLine& line, float fill,
                      float velocity);

// The message of a failed sizing inside the branch design.
std::string SizingFailedMessage(int32_t line);

}  // namespace duvra::engine
