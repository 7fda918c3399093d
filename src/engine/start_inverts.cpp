#include "engine/start_inverts.h"

#include <algorithm>
#include <cmath>

#include "engine/status_letters.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;

float CoverInvert(const SewerLine& l) { return l.groundUp - l.minCover - l.diameter / 1000.0f; }

// The highest start invert that keeps the line's crown at or below the crown of every line
// entering its start manhole.
double CrownLimit(EngineContext& ctx, int32_t line) {
  const SewerLine& l = ctx.Line(line);
  double limit = HUGE_VAL;
  auto lowerTo = [&](const SewerLine& entering) {
    limit = std::min(limit, entering.invertDown - (l.diameter - entering.diameter) / 1000.0);
  };
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up > 0) {
    lowerTo(ctx.Line(up));
    for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
      if (side > 0) lowerTo(ctx.Line(side));
    }
  }
  if (ctx.panel.excelMode == 0) {
    const LineLink& link = ctx.Link(line);
    for (int32_t other : {link.importedUpLine1, link.importedUpLine2, link.importedUpLine3}) {
      if (other > 0 && other <= ctx.network.otherLineCount) {
        lowerTo(ctx.network.otherSewerLines[static_cast<size_t>(other)]);
      }
    }
  }
  return limit;
}

// A drop of less than 5 cm below the main upstream line is closed, but a larger pipe is lifted
// only as far as the crowns entering the manhole allow.
void CloseSmallDrop(EngineContext& ctx, int32_t line) {
  const int32_t up = ctx.Link(line).mainUpLine;
  if (up <= 0) return;
  SewerLine& l = ctx.Line(line);
  const float drop = ctx.Line(up).invertDown - l.invertUp;
  if (!(drop > 0.0f && drop < 0.05f)) return;
  const float closed = std::min(ctx.Line(up).invertDown, static_cast<float>(CrownLimit(ctx, line)));
  if (closed > l.invertUp) l.invertUp = closed;
}

// Existing lines carry the lowest level arriving at their start along their existing slope;
// other lines carry their end invert. `existing` is the line's "E" flag.
void KeepExtraLevel(EngineContext& ctx, int32_t line, bool existing) {
  SewerLine& l = ctx.Line(line);
  const int32_t up = ctx.Link(line).mainUpLine;
  if (!existing || up <= 0) {
    l.extraLevel = l.invertDown;
    return;
  }
  SewerLine& upper = ctx.Line(up);
  for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
    if (side > 0 && ctx.Line(side).extraLevel < upper.extraLevel)
      upper.extraLevel = ctx.Line(side).extraLevel;
  }
  l.extraLevel = upper.extraLevel - l.sewerItem12 * l.length;
}

// `letters` are the line's status letters.
bool StartsAtCover(const EngineContext& ctx, int32_t line, const StatusLetters& letters) {
  const int32_t branch = ctx.state.links[static_cast<size_t>(line)].branchNo;
  const bool branchHead = branch > 0 && static_cast<size_t>(branch) < ctx.state.branches.size() &&
                          ctx.state.branches[static_cast<size_t>(branch)].firstLine == line;
  // A line without a main upstream line is always a head, whatever the branch table says.
  const bool noUpstream = ctx.state.links[static_cast<size_t>(line)].mainUpLine <= 0;
  return branchHead || noUpstream || letters.Has(U'E') || letters.Has(U'L') || letters.Has(U'F');
}

}  // namespace

bool KeepsCrownRule(const SewerLine& l) {
  return !l.status.HasFlag(U'E') && !l.status.HasFlag(U'L') && !l.status.HasFlag(U'F');
}

void SetStartInvert(EngineContext& ctx, int32_t line, int mode) {
  SewerLine& l = ctx.Line(line);
  const int32_t up = ctx.Link(line).mainUpLine;
  const double headloss = Num(ctx.criteria.mhHeadloss);
  // The status stays as it is here: its letters are read once.
  const StatusLetters letters(l.status);
  if (StartsAtCover(ctx, line, letters)) {
    l.invertUp = CoverInvert(l);
  } else {
    const SewerLine& upper = ctx.Line(up);
    l.invertUp = static_cast<float>(upper.invertDown - (l.diameter - upper.diameter) / 1000.0);
    if (upper.invertDown - l.invertUp < headloss)
      l.invertUp = static_cast<float>(upper.invertDown - headloss);
  }
  if (mode != 1 && up > 0) {
    for (int32_t side : {ctx.Link(up).sideLine1, ctx.Link(up).sideLine2}) {
      if (side > 0) ctx.Link(side).dropIn = kDesignedMark;
    }
  }

  double z = l.invertUp;
  if (!letters.Has(U'E')) {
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
  if (!letters.Has(U'L')) l.invertUp = static_cast<float>(z);
  KeepExtraLevel(ctx, line, letters.Has(U'E'));
  CloseSmallDrop(ctx, line);
}

float EndInvertAlongSlope(const SewerLine& line) {
  const float along = line.invertUp - line.slope * line.length;
  return std::abs(along - line.invertDown) <= kLaidFallTolerance ? line.invertDown : along;
}

void FinishLineInverts(EngineContext& ctx, int32_t line) {
  SewerLine& l = ctx.Line(line);
  l.invertDown = l.invertUp - l.slope * l.length;
  if (l.groundDown - l.invertDown - l.diameter / 1000.0f < l.minCover && !l.status.HasFlag(U'E')) {
    l.invertDown = l.groundDown - l.minCover - l.diameter / 1000.0f;
    l.invertUp = l.length * l.slope + l.invertDown;
    CloseSmallDrop(ctx, line);
  }
  const float unrounded = l.invertUp;
  const float designedFall = l.slope * l.length;
  l.invertDown = support::RoundToHundredths(l.invertDown);
  l.invertUp = support::RoundToHundredths(l.invertUp);
  // Rounding must not lift the crown above an entering crown (diameters that are no whole
  // number of centimetres): such a start goes down to the centimetre below.
  if (l.invertUp > unrounded && KeepsCrownRule(l) && ctx.Link(line).mainUpLine > 0) {
    const double limit = CrownLimit(ctx, line);
    if (l.invertUp > limit + 1e-4 && unrounded <= limit + 1e-4) {
      l.invertUp = static_cast<float>(std::floor(limit * 100.0 + 1e-4) / 100.0);
    }
  }
  CloseSmallDrop(ctx, line);
  // Nor may rounding leave the line flatter than designed: its capacity and velocities were
  // found at the designed slope. The end goes down a centimetre at a time, deepening the cover.
  if (!l.status.HasFlag(U'E')) {
    for (int k = 0; k < 3 && l.invertUp - l.invertDown < designedFall - 1e-4f; ++k) {
      l.invertDown = support::RoundToHundredths(l.invertDown - 0.01f);
    }
  }
  // The stored slope joins the two final inverts, so that a pipe built from one invert and the
  // slope ends where the design put it.
  if (l.length > 0.0f &&
      std::abs(l.invertUp - l.invertDown - l.slope * l.length) > kLaidFallTolerance) {
    l.slope = (l.invertUp - l.invertDown) / l.length;
  }
  KeepExtraLevel(ctx, line, l.status.HasFlag(U'E'));
  ctx.Link(line).dropIn = kDesignedMark;
}

}  // namespace duvra::engine
