#pragma once
// Lateral names and levels of a network that came from a sheet, joined only by its manhole
// names. At every manhole the inlet of the largest diameter carries the branch on; branches are
// named from the outfalls upward ("01", "02", ... per outfall, then the name of the branch a
// lateral joins followed by a two-digit counter) and every line gets a level: 1 on a branch
// that reaches an outfall, one more for each lateral joint (two more for a manhole's third
// inlet).

#include "engine/engine_context.h"

namespace duvra::excel {

// Sets `lateralName` and `lateralNumber` of lines 1..lineCount and leaves the branch table with
// one branch per head line; runs BuildLineLinks first and last (the network must be linked by
// names, `excelMode` set). Every walk stops after lineCount steps, so a closed loop ends it:
// lines downstream of no head line keep the name "00".
void setlatralbylen(engine::EngineContext& ctx);

}  // namespace duvra::excel
