#pragma once

// Branches: runs of lines that carry one lateral name, from a head line downstream. The branch
// table, each line's branch number and distance to the end of its branch, and the two branch
// orders of the profile sheets (by depth and by lateral name).

#include "engine/engine_context.h"

namespace duvra::engine {

// Rebuilds the branch table (rows 0..branchCount + 2), `branchCount`, `branchNo` and
// `distToBranchEnd`, and re-points `mainUpLine` along lateral names. The branches of the head
// lines come first; then every line that no head's walk reached (its lateral name differs from
// the line above it) and that no line of its own name flows into starts a branch. A walk ends
// above a line already in another branch (where runs of one name meet, the first keeps the line
// below), so that every line is in exactly one branch; a line still in none (on a loop) is named
// in the log. Every walk is bounded by the line count; a walk that overruns it (a loop) is
// reported and the outcome is Stopped.
Outcome BuildBranchTable(EngineContext& ctx);

// For every branch: from its last line up the main upstream lines to its first line, sets
// `branchNo` and `distToBranchEnd` (the line's length plus the distance of the line below).
void MeasureBranches(EngineContext& ctx);

// Main upstream line by lowest end invert at every junction, rebuilt branches ordered by the end
// invert of their last line (deepest first), then the sheet layout.
Outcome OrderBranchesByDepth(EngineContext& ctx);

// Rebuilt branches ordered by the rising lateral name of their first line, each keeping its lines,
// then the sheet layout.
Outcome OrderBranchesByLateral(EngineContext& ctx);

// Helpers shared by the topology, branch and sheet steps.
inline bool IsLine(const EngineContext& ctx, int32_t k) {
  return k >= 1 && k <= ctx.network.lineCount;
}
// Grows the per-line result and link tables to lineCount + 1 elements when a caller sized them
// short, keeping what they hold, so that no step reads past their end.
void EnsureLineTables(EngineContext& ctx);
// "Error: Check line" & line & " is in a loop": message box, log line, a mark at the line's start
// (drawn networks) and "Error" in the status.
void ReportLoop(EngineContext& ctx, int32_t line);

}  // namespace duvra::engine
