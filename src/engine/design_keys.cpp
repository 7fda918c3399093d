/*
 * Changes the selected line's diameter, and for one key its slope, in place in the network tables.
 * Both keys find the present size by its table row, and the Water system goes round the table
 * instead of stopping at its end.
 */
#include "engine/design_keys.h"

#include "engine/hydraulics.h"
#include "engine/self_cleansing.h"

namespace duvra::engine {

namespace {

// The next row after the line's diameter, or row 1 from the last row or beyond it.
void StepDiameterRound(EngineContext& ctx, int32_t line) {
  model::SewerLine& l = ctx.Line(line);
  const int32_t row = FindDiameterRow(ctx.network, l.diameter);
  const int32_t next = row == 0 || row >= ctx.network.diameterCount ? 1 : row + 1;
  if (ctx.network.diameterCount > 0) l.diameter = ctx.Row(next).diameter;
}

}  // namespace

void ApplyDesignKey(EngineContext& ctx, std::string_view key, int32_t line) {
  model::SewerLine& l = ctx.Line(line);
  const bool water = ctx.panel.systemType == 3;
  if (key == "aF2") {
    double required = 0.0;
    // Row 1 has no smaller size and row 0 means no row is large enough, so both skip the proposal
    // and keep a required slope of 0.
    if (FindDiameterRow(ctx.network, l.diameter) > 1) {
      const SlopeProposal proposal = ComputeRequiredSlope(ctx, line);
      l.diameter = proposal.diameter;
      if (proposal.slope) required = *proposal.slope;
    }
    // The slope is only ever raised, to 0.001 above the requirement; one that already meets it
    // stays.
    if (l.slope < required) l.slope = static_cast<float>(required + 0.001);
    // The row is looked up afresh here, so the step starts from the diameter just proposed.
    if (water) StepDiameterRound(ctx, line);
  } else if (key == "F2") {
    if (water) {
      StepDiameterRound(ctx, line);  // one step, not two
      return;
    }
    const int32_t row = FindDiameterRow(ctx.network, l.diameter);
    // Row 0 leads to row 1, while the last row leaves the diameter alone.
    if (row < ctx.network.diameterCount) l.diameter = ctx.Row(row + 1).diameter;
  }
}

}  // namespace duvra::engine
