#include "engine/start_inverts.h"

#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;

float CoverInvert(const SewerLine& l) { return l.groundUp - l.minCover - l.diameter / 1000.0f; }

// A drop of less than 5 cm below the main upstream line is closed.
void CloseSmallDrop(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return;
  SewerLine& l = ctx.Line(line);
  const float drop = ctx.Line(up).invertDown - l.invertUp;
  if (drop > 0.0f && drop < 0.05f) l.invertUp = ctx.Line(up).invertDown;
}

// Existing lines carry the lowest level arriving at their start along their existing slope;
// other lines carry their end invert.
void KeepExtraLevel(EngineContext& ctx, int32_t line) {
  SewerLine& l = ctx.Line(line);
  const int32_t up = ctx.Link(line).mainUpLine;
  if (!l.status.HasFlag(U'E') || up <= 0) {
    l.extraLevel = l.invertDown;
    return;
  }
  SewerLine& upper = ctx.Line(up);
  for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
    if (side > 0 && ctx.Line(side).extraLevel < upper.extraLevel) upper.extraLevel = ctx.Line(side).extraLevel;
  }
  l.extraLevel = upper.extraLevel - l.sewerItem12 * l.length;
}

bool StartsAtCover(const EngineContext& ctx, int32_t line) {
  const SewerLine& l = ctx.network.sewerLines[static_cast<size_t>(line)];
  const int32_t branch = ctx.state.links[static_cast<size_t>(line)].branchNo;
  const bool branchHead = branch > 0 && static_cast<size_t>(branch) < ctx.state.branches.size() &&
                          ctx.state.branches[static_cast<size_t>(branch)].firstLine == line;
  // A line without a main upstream line is always a head, whatever the branch table says.
  const bool noUpstream = ctx.state.links[static_cast<size_t>(line)].mainUpLine <= 0;
  return branchHead || noUpstream || l.status.HasFlag(U'E') || l.status.HasFlag(U'L') || l.status.HasFlag(U'F');
}

}  // namespace

void SetStartInvert(EngineContext& ctx, int32_t line, int mode) {
  SewerLine& l = ctx.Line(line);
  const int32_t up = ctx.Link(line).mainUpLine;
  const double headloss = Num(ctx.criteria.mhHeadloss);
  if (StartsAtCover(ctx, line)) {
    l.invertUp = CoverInvert(l);
  } else {
    const SewerLine& upper = ctx.Line(up);
    l.invertUp = static_cast<float>(upper.invertDown - (l.diameter - upper.diameter) / 1000.0);
    if (upper.invertDown - l.invertUp < headloss) l.invertUp = static_cast<float>(upper.invertDown - headloss);
  }
  if (mode != 1 && up > 0) {
    for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
      if (side > 0) ctx.Link(side).dropIn = 1.0f;
    }
  }

  double z = l.invertUp;
  if (!l.status.HasFlag(U'E')) {
    auto lowerBelow = [&](const SewerLine& entering) {
      const double allowance = l.diameter == entering.diameter ? headloss + 0.05 : 0.0;
      const double crownLevel = entering.invertDown - (l.diameter - entering.diameter) / 1000.0;
      if (z > crownLevel) z = crownLevel - allowance;
    };
    if (up > 0) {
      for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
        if (side > 0) lowerBelow(ctx.Line(side));
      }
    }
    if (ctx.panel.excelMode == 0) {
      const LineLink& link = ctx.Link(line);
      for (int32_t other : {link.importedUpLine1, link.importedUpLine2, link.importedUpLine3}) {
        if (other > 0 && other <= ctx.network.otherLineCount) {
          lowerBelow(ctx.network.otherSewerLines[static_cast<size_t>(other)]);
        }
      }
    }
  }
  if (!l.status.HasFlag(U'L')) l.invertUp = static_cast<float>(z);
  KeepExtraLevel(ctx, line);
  CloseSmallDrop(ctx, line);
}

void FinishLineInverts(EngineContext& ctx, int32_t line) {
  SewerLine& l = ctx.Line(line);
  l.invertDown = l.invertUp - l.slope * l.length;
  if (l.groundDown - l.invertDown - l.diameter / 1000.0f < l.minCover && !l.status.HasFlag(U'E')) {
    l.invertDown = l.groundDown - l.minCover - l.diameter / 1000.0f;
    l.invertUp = l.length * l.slope + l.invertDown;
    CloseSmallDrop(ctx, line);
  }
  l.invertDown = support::RoundToHundredths(l.invertDown);
  l.invertUp = support::RoundToHundredths(l.invertUp);
  CloseSmallDrop(ctx, line);
  KeepExtraLevel(ctx, line);
  ctx.Link(line).dropIn = 1.0f;
}

}  // namespace duvra::engine
