#pragma once

// Manhole types: the drop into each line's start manhole and the type code of that manhole,
// from the designed diameters and inverts.

#include <string>

#include "engine/engine_context.h"

namespace duvra::engine {

// What decides the type of one start manhole.
struct ManholeFacts {
  float diameter = 0.0f;    // mm, of the line leaving the manhole
  float startDepth = 0.0f;  // m, ground minus invert at the line's start
  float drop = 0.0f;        // m, highest incoming invert above the line's start invert
  float dropDiameter =
      0.0f;  // mm, of the line the drop comes from (the line itself for its main inflow)
  bool sideInlet = false;  // a further line besides the main upstream line enters the manhole
};

// The type code for these facts: "T2".."T13", or " " when no rule applies.
std::string ManholeTypeCode(const ManholeFacts& facts);

// Writes `dropIn` and `manholeType` of every line 1..lineCount.
void ClassifyManholes(EngineContext& ctx);

}  // namespace duvra::engine
