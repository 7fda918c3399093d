#include "engine/branch_design.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/branch_table.h"
#include "engine/cost.h"
#include "engine/line_design.h"
#include "engine/over_capacity.h"
#include "engine/partial_flow.h"
#include "engine/second_pass.h"
#include "engine/sizing.h"
#include "engine/slope_rules.h"
#include "engine/start_inverts.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;
using model::SewerLine;

Outcome CancelBranch(EngineContext& ctx) {
  command::LeaveReady(ctx.feedback);
  return Outcome::Cancelled;
}

// A walk that runs longer than the network has lines is going round a loop of links.
Outcome LoopFound(EngineContext& ctx, int32_t line) {
  ReportLoop(ctx, line);
  return Outcome::Stopped;
}

// Water system: every line laid at cover (or along its given slope below the line above), down to
// the outfall; nothing is sized.
Outcome DesignWaterBranch(EngineContext& ctx, int32_t line) {
  int32_t i = FirstLineOfBranch(ctx, line);
  for (int32_t n = 1; i > 0; ++n) {
    if (n > ctx.LineCount()) return LoopFound(ctx, i);
    SewerLine& l = ctx.Line(i);
    const int32_t up = ctx.Link(i).mainUpLine;
    const float coverInvert = l.groundUp - l.minCover - l.diameter / 1000.0f;
    if (l.status.IsBlank()) {
      l.invertUp = up == 0 ? coverInvert : ctx.Line(up).invertDown;
      l.invertDown = l.groundDown - l.minCover - l.diameter / 1000.0f;
      if (l.length != 0.0f) {
        l.slope = static_cast<float>(
            support::RoundHalfEven((static_cast<double>(l.groundUp) - l.groundDown) / l.length *
                                   10000.0) /
            10000.0);
      }
    } else {
      l.invertUp = up > 0 ? ctx.Line(up).invertDown : coverInvert;
      l.invertDown = l.invertUp - l.slope * l.length;
    }
    i = ctx.Link(i).downLine;
  }
  return Outcome::Done;
}

// Mode-1 stop: the line below is already designed with the same diameter and its start crown
// meets this line's end crown.
bool MeetsDesignedLine(EngineContext& ctx, int32_t i) {
  const int32_t down = ctx.Link(i).downLine;
  if (down <= 0) return false;
  const SewerLine& l = ctx.Line(i);
  const SewerLine& below = ctx.Line(down);
  if (below.diameter != l.diameter || !(ctx.Link(down).dropIn > 0.0f)) return false;
  const float belowCrown = below.diameter / 1000.0f + below.invertUp;
  const float arrivingCrown = l.diameter / 1000.0f + l.invertDown;
  return belowCrown == arrivingCrown;
}

class BranchCost {
 public:
  void Add(EngineContext& ctx, int32_t line) {
    cost_ += static_cast<double>(ComputeLineCost(ctx, line, CostKind::Total));
    length_ += ctx.Line(line).length;
  }
  double PerMetre() const { return length_ > 0.0 ? support::Int(cost_ / length_) : 0.0; }

 private:
  double cost_ = 0.0;
  double length_ = 0.0;
};

// How one line of a walk is designed: the branch design's mode, the diameter option in force,
// and whether the slope rules run (a designer's start line keeps the slope its edit gave it).
struct LineStep {
  int mode;
  int diaFactor;
  bool slopeRules;
  int32_t startLine;
};

// One line's design, the same for the branch design's walk and for the settle: the minimum slope,
// the flow check, the line design (not for Dia+, whose slope rules size the line), the start
// invert, the slope rules and the end inverts.
//   Cancelled: Esc, or a design flow below the first-stage peak flow ("Qmax(end) < Qmax(beg)"
//              shown); the caller leaves the panel ready;
//   Stopped: the slope rules could not size the line (message shown).
Outcome DesignOneLine(EngineContext& ctx, int32_t i, const LineStep& step) {
  SewerLine& l = ctx.Line(i);
  const LineResult& result = ctx.Result(i);
  if (!l.status.HasFlag(U'E')) {
    if (std::optional<double> minimum = ComputeMinimumSlope(ctx, i);
        minimum && l.slope < *minimum) {
      l.slope = static_cast<float>(*minimum);
    }
  }
  if (result.qDesign + 1.0f < result.qMax1) {
    ctx.feedback.ShowMessage("Qmax(end) < Qmax(beg)" + std::to_string(i));
    return Outcome::Cancelled;
  }
  if (step.mode != kUpsize) DesignLine(ctx, i);
  if (ctx.state.sizingError) ctx.feedback.ShowMessage(SizingFailedMessage(i));
  ctx.Link(i).dropIn = kDesignedMark;
  SetStartInvert(ctx, i, step.mode);
  if (step.slopeRules) {
    const Outcome answer = AdjustLineSlope(ctx, i, step.mode, step.diaFactor, step.startLine);
    if (answer != Outcome::Done) return answer;
  }
  FinishLineInverts(ctx, i);
  return Outcome::Done;
}

// Rounds of the settle: each designs again the lines whose infiltration moved in the round before.
constexpr int kSettleRounds = 8;

// A laid line whose flows changed designed again by the same step, its infiltration rate judged
// on the end it is laid at: the rate it is sized for is then the rate of the end it lays, unless
// that end moves to the other side of the ground water (the next round sees to that).
Outcome RedesignLine(EngineContext& ctx, int32_t i, int mode, bool keepSlope) {
  const int diaFactor = ctx.Line(i).diaOption > 0 ? ctx.Line(i).diaOption : 2;
  const RateJudgedAtLaidEnd judged(ctx, i);
  return DesignOneLine(ctx, i, {mode, diaFactor, !keepSlope, i});
}

// How a line's own designs in one settle have carried it across the ground water.
enum : uint8_t { kDryRateLaidWet = 1, kWetRateLaidDry = 2 };

// Designs a laid line again on the rate of the end it is laid at. A few lines have no design
// whose end takes the rate it was sized for: sized for the dry rate they are laid under the
// ground water, sized for the wet rate (more flow, less steepening for the velocity) above it.
// Once a line has gone both ways, it takes a slope that lays it under water and is sized there
// for the wet rate, which its end then gives: the pipe carries the larger flow it was sized for.
Outcome RedesignOnLaidEnd(EngineContext& ctx, int32_t x, int mode, bool keepSlope, uint8_t& flips) {
  const bool wet = EndBelowGroundWater(ctx.Line(x).invertDown, ctx.criteria);
  std::optional<std::pair<SewerLine, LineResult>> underWater;
  if (wet && (flips & kDryRateLaidWet) != 0) underWater.emplace(ctx.Line(x), ctx.Result(x));
  const Outcome answer = RedesignLine(ctx, x, mode, keepSlope);
  if (answer != Outcome::Done) return answer;
  if (EndBelowGroundWater(ctx.Line(x).invertDown, ctx.criteria) == wet) return answer;
  flips |= wet ? kWetRateLaidDry : kDryRateLaidWet;
  if (flips != (kDryRateLaidWet | kWetRateLaidDry)) return answer;
  if (underWater) {
    ctx.Line(x) = underWater->first;
    ctx.Result(x) = underWater->second;
  }
  return RedesignLine(ctx, x, mode, true);
}

// What the lines below a line read of it: where and how large it ends, and its storm runoff.
// Compared bit for bit.
struct ReadBelow {
  float values[4];
  explicit ReadBelow(EngineContext& ctx, int32_t i)
      : values{ctx.Line(i).invertDown, ctx.Line(i).diameter, ctx.Line(i).concTime,
               ctx.Result(i).qStorm} {}
  bool Same(const ReadBelow& o) const { return std::memcmp(values, o.values, sizeof values) == 0; }
};

// The lines of `order` (each after the lines ending in its start manhole) take their infiltration
// again from their laid end inverts and the lines above; a line whose infiltration changed, or
// below a line that now ends elsewhere, is designed again, and so on round by round until no rate
// changes. A line still moving after the last round keeps the flows of its last laid levels and is
// logged.
Outcome SettleDesign(EngineContext& ctx, const std::vector<int32_t>& order, int mode,
                     int32_t keptSlopeLine) {
  if (ctx.criteria.infiltrationType >= 3) return Outcome::Done;  // rates do not follow levels
  if (ctx.panel.systemType == 3) {
    // The Water system lays lines at cover and sizes none: only the flows follow.
    for (int32_t x : order) SettleInfiltration(ctx, x);
    return Outcome::Done;
  }
  const int32_t n = ctx.LineCount();
  std::vector<uint8_t> moved(static_cast<size_t>(n) + 1, 0);
  std::vector<uint8_t> flips(static_cast<size_t>(n) + 1, 0);
  for (int round = 1; round <= kSettleRounds; ++round) {
    bool redesigned = false;
    for (int32_t x : order) moved[static_cast<size_t>(x)] = 0;
    for (int32_t x : order) {
      bool aboveMoved = false;
      for (int32_t in : LinesEnteringStart(ctx, x))
        aboveMoved = aboveMoved || (in >= 1 && in <= n && moved[static_cast<size_t>(in)] != 0);
      const bool changed = SettleInfiltration(ctx, x);
      if (!changed && !aboveMoved) continue;
      const ReadBelow before(ctx, x);
      const Outcome answer =
          RedesignOnLaidEnd(ctx, x, mode, x == keptSlopeLine, flips[static_cast<size_t>(x)]);
      if (answer == Outcome::Cancelled) return answer;
      if (answer == Outcome::Stopped) {
        // A line that cannot be sized ends the design, as it ends a branch walk; the flows still
        // follow the levels laid.
        for (int32_t y : order) SettleInfiltration(ctx, y);
        return answer;
      }
      redesigned = true;
      moved[static_cast<size_t>(x)] = before.Same(ReadBelow(ctx, x)) ? 0 : 1;
    }
    if (!redesigned) return Outcome::Done;
  }
  for (int32_t x : order) {
    if (SettleInfiltration(ctx, x)) {
      ctx.feedback.LogText("Infiltration rate not settled after " + std::to_string(kSettleRounds) +
                           " designs, flows at the last laid end invert        Line#" +
                           std::to_string(x));
    }
  }
  return Outcome::Done;
}

// The designer's redesign settles its way down: the edited line keeps the slope an edit gave it
// (a Dia+ is not made again).
Outcome SettleWayDown(EngineContext& ctx, int32_t line, int mode) {
  std::vector<int32_t> wayDown;
  for (int32_t x = line;
       x >= 1 && x <= ctx.LineCount() && wayDown.size() < static_cast<size_t>(ctx.LineCount());
       x = ctx.Link(x).downLine) {
    wayDown.push_back(x);
  }
  const bool keepsSlope = mode == kKeepStartSlope || mode == kEditRedesign || mode == kUpsize;
  const Outcome settled =
      SettleDesign(ctx, wayDown, mode == kUpsize ? kEditRedesign : mode, keepsSlope ? line : 0);
  NameLinesOffTheRules(ctx, wayDown);
  return settled;
}

}  // namespace

Outcome SettleNetworkDesign(EngineContext& ctx) {
  const std::vector<int32_t> order = UpstreamFirstOrder(ctx);
  const Outcome settled = SettleDesign(ctx, order, kSolvePass, 0);
  NameLinesOffTheRules(ctx, order);
  return settled;
}

int32_t FirstLineOfBranch(const EngineContext& ctx, int32_t line) {
  const int32_t branch = ctx.state.links[static_cast<size_t>(line)].branchNo;
  if (branch <= 0 || static_cast<size_t>(branch) >= ctx.state.branches.size()) return line;
  const int32_t first = ctx.state.branches[static_cast<size_t>(branch)].firstLine;
  return first > 0 ? first : line;
}

Outcome DesignBranch(EngineContext& ctx, int32_t line, int mode, BranchWalkWatch* watch) {
  if (line <= 0 || line > ctx.LineCount()) return Outcome::Done;
  if (ctx.panel.systemType == 3) return DesignWaterBranch(ctx, line);
  // A designer's edit is a command of its own; within a Solve the Solve reports.
  const OverCapacityReport overCapacity(ctx);

  int32_t i = mode == kSolvePass ? FirstLineOfBranch(ctx, line) : line;
  int diaFactor = mode == kSolvePass ? ctx.panel.diaSelect : ctx.Line(i).diaOption;
  BranchCost cost;

  for (int32_t walked = 1; i > 0; ++walked) {
    if (walked > ctx.LineCount()) return LoopFound(ctx, i);
    if (watch != nullptr) watch->ComingTo(i);
    SewerLine& l = ctx.Line(i);
    if (mode == kSolvePass) l.diaOption = static_cast<int16_t>(diaFactor);
    if (ctx.feedback.CancelKeyPressed()) return CancelBranch(ctx);
    if (mode == kOptionSlider) {
      l.diaOption = static_cast<int16_t>(diaFactor);
    } else {
      diaFactor = l.diaOption;
    }

    if (diaFactor <= 0) diaFactor = 2;
    const bool slopeRules =
        mode == kSolvePass || mode == kOptionSlider || mode == kUpsize || i != line;
    const Outcome answer = DesignOneLine(ctx, i, {mode, diaFactor, slopeRules, line});
    if (answer == Outcome::Cancelled) return CancelBranch(ctx);
    if (answer == Outcome::Stopped) return Outcome::Stopped;
    cost.Add(ctx, i);

    if (mode == kSolvePass && MeetsDesignedLine(ctx, i)) break;
    i = ctx.Link(i).downLine;
    if (mode == kSolvePass && i > 0) {
      const int32_t up = ctx.Link(i).mainUpLine;
      if (up > 0 && ctx.Link(up).dropIn == 0.0f) break;
    }
  }
  ctx.state.branchCostPerMetre = cost.PerMetre();
  // The Solve passes bring the whole network up to date at their end.
  if (mode == kSolvePass) return Outcome::Done;
  const Outcome settled = SettleWayDown(ctx, line, mode);
  if (settled == Outcome::Cancelled) return CancelBranch(ctx);
  return settled;
}

}  // namespace duvra::engine
