#pragma once

// Levels of a line at its two manholes during the branch design.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// True when the line's start follows the lines entering its start manhole; an existing line, a
// lift station and a pressure line start at cover whatever arrives there.
bool KeepsCrownRule(const model::SewerLine& l);

// Start invert from the lines entering the start manhole (crowns level, at least the manhole head
// loss below the main upstream line, below every entering line), or at cover for a branch head, an
// existing line, a lift station or a pressure line. Outside the Solve passes (mode 1) it also
// marks the side lines of the main upstream line as designed.
void SetStartInvert(EngineContext& ctx, int32_t line, int mode);

// End invert from the slope, pushed down to the minimum cover at the end, both inverts rounded to
// centimetres, small drops closed, the existing-line level kept and the line marked designed.
void FinishLineInverts(EngineContext& ctx, int32_t line);

// The end invert of a line laid from its start invert along its slope. A designed line's stored
// slope joins its two rounded inverts only to within kLaidFallTolerance (a 32-bit slope times the
// length), so the stored end invert stands where the two agree that far: a level judged on it
// (the infiltration rate under ground water) is then the one the design judged.
inline constexpr float kLaidFallTolerance = 1e-4f;  // m
float EndInvertAlongSlope(const model::SewerLine& line);

}  // namespace duvra::engine
