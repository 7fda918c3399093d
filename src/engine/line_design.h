#pragma once

// Design step of one line: sizing, and with storm data the storm runoff by the rational method,
// iterated until the designed velocity settles.

#include <cstdint>

#include "engine/engine_context.h"
#include "engine/sizing.h"

namespace duvra::engine {

// Designs the line. Without storm data it only sizes it. With storm data it does nothing once a
// sizing of the current command has failed (state.sizingError). Returns the last sizing outcome
// (NoDiameter when the command's sizing has failed).
// `choice` is handed to every sizing of the line.
SizeOutcome DesignLine(EngineContext& ctx, int32_t line, PipeChoice choice = PipeChoice::Search);

// Rainfall intensity (mm/h) at the time of concentration t (min) by I = A / (t + C)^B; no value
// when the relation is undefined there (a base of 0 or less).
std::optional<double> StormIntensity(const model::ProjectCriteria& criteria, double concTime);

}  // namespace duvra::engine
