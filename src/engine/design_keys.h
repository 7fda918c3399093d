#pragma once

// The two design keys of the profile designer on the selected line.

#include <cstdint>
#include <string_view>

#include "engine/engine_context.h"

namespace duvra::engine {

// "F2": the next larger table diameter (the smallest when the diameter is above the table).
// "aF2": the next smaller diameter that the required-slope rule allows, with the slope raised to
// what it needs. Any other key (the case matters) changes nothing. The Water system steps the
// diameter round the table: "F2" one row, "aF2" one row after its own change.
void ApplyDesignKey(EngineContext& ctx, std::string_view key, int32_t line);

}  // namespace duvra::engine
