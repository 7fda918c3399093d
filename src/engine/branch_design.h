#pragma once

// Design of one branch from a given line downstream: slopes, diameters, inverts, cover and drops,
// line by line along the downstream links.

#include <cstdint>

#include "engine/engine_context.h"

namespace duvra::engine {

// Modes of the branch design: 1 the Solve passes; 0 and 3 the profile designer's edits (the start
// line keeps its slope); 5 the diameter-option slider (its option goes to every line walked); 6
// Dia+ (the start line gets the next larger diameter's slope, no line design before the rules).
enum BranchDesignMode : int {
  kKeepStartSlope = 0,
  kSolvePass = 1,
  kEditRedesign = 3,
  kOptionSlider = 5,
  kUpsize = 6
};

// Told of every line a branch design comes to, before the design reads that line or the line
// below it.
class BranchWalkWatch {
 public:
  virtual ~BranchWalkWatch() = default;
  virtual void ComingTo(int32_t line) = 0;
};

// Designs from `line` (mode 1: from the first line of its branch) downstream.
//   Done: the walk ended (outfall, or one of the two stops of the Solve passes);
//   Cancelled: Esc, or a design flow below the first-stage peak flow ("Qmax(end) < Qmax(beg)");
//              status "Ready" and progress cleared; what was designed stays;
//   Failed: a line could not be sized inside the slope rules (message shown), or the walk met a
//           loop in the links (marked and logged, status "Error").
// Sets state.branchCostPerMetre when the walk ends normally. `watch`, when given, is told of
// every line the walk comes to, in order.
Outcome DesignBranch(EngineContext& ctx, int32_t line, int mode, BranchWalkWatch* watch = nullptr);

// Infiltration by length of pipe takes its rate from a line's laid end invert, which the sizing
// reads before the branch design lays the line. Once every line is laid, each line takes its
// infiltration again from its own end invert and the lines above; a line whose flows changed is
// designed again by the branch design's own step for a line (mode 1), its rate judged on the end
// it is laid at, and so are the lines below that the change reaches, until laying gives back the
// rates the lines were sized for (a bounded number of rounds; a line still moving is logged).
// Then every line off the filling or velocity rules is named with the over-capacity lines. The
// designer's redesigns do the same along their way down. Cancelled on Esc; Stopped when a line
// could not be sized (message shown; the flows follow the levels laid).
Outcome SettleNetworkDesign(EngineContext& ctx);

// The first line of the branch holding `line` (the line itself when its branch row is unknown).
int32_t FirstLineOfBranch(const EngineContext& ctx, int32_t line);

}  // namespace duvra::engine
