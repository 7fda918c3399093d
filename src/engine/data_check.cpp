#include "engine/data_check.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/branch_table.h"
#include "engine/hydraulics.h"
#include "engine/line_links.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

using model::Num;

// Esc is polled on the first call and then every few calls: the walks take many short steps and
// a poll lets the window repaint, which would dominate a large network.
class EscPoll {
 public:
  explicit EscPoll(Feedback& feedback) : services_(feedback) {}
  bool Pressed() { return (calls_++ % kEvery) == 0 && services_.CancelKeyPressed(); }

 private:
  static constexpr int kEvery = 64;
  Feedback& services_;
  long long calls_ = 0;
};

// The Esc end of the check: "Ready" and cleared progress, then "Error" so that callers stop.
Outcome CancelCheck(EngineContext& ctx) {
  command::LeaveReady(ctx.feedback);
  ctx.feedback.SetStatusText("Error");
  return Outcome::Cancelled;
}

Outcome FailCheck(EngineContext& ctx, const std::string& message) {
  ctx.feedback.ShowMessage(message);
  ctx.feedback.SetStatusText("Error");
  return Outcome::Stopped;
}

bool DiameterTableUsable(const model::NetworkTables& network) {
  if (network.diameterCount <= 0) return false;  // nothing to size pipes with
  float previous = 0.0f;
  for (int32_t d = 1; d <= network.diameterCount; ++d) {
    const model::DiameterRow& row = network.diameterTable[static_cast<size_t>(d)];
    if (row.minSlope == 0.0f || !(row.maxHD >= 0.4f) || row.manningN == 0.0f ||
        row.diameter == 0.0f || !(row.diameter > previous)) {
      return false;
    }
    previous = row.diameter;
  }
  return true;
}

// A density curve needs two distinct positive areas (it is linear in their logarithms).
bool CurveUsable(const model::CriteriaNumber& area1, const model::CriteriaNumber& area2) {
  const double a1 = Num(area1);
  const double a2 = Num(area2);
  return a1 > 0.0 && a2 > 0.0 && a1 != a2;
}

bool CurveInUse(int16_t type, const model::CriteriaNumber& area1) {
  return type == 3 && support::RoundHalfEven(Num(area1)) != 0.0;
}

bool CriteriaUsable(const model::ProjectCriteria& c) {
  for (int k = 1; k <= 3; ++k) {
    if (Num(c.factorRow1[static_cast<size_t>(k)]) == 0.0) return false;
  }
  return Num(c.connect2) > 0.0 && Num(c.minCover) > 0.0;
}

// The second line of "Error in criteria": the first criterion that stops the check.
std::string MissingCriterion(const model::ProjectCriteria& c) {
  for (int k = 1; k <= 3; ++k) {
    if (Num(c.factorRow1[static_cast<size_t>(k)]) == 0.0) {
      return "The manhole cost factor " + std::to_string(k) +
             " of the depth classes is 0: set it with Project.";
    }
  }
  if (!(Num(c.connect2) > 0.0)) return "Connect2 is not above 0: set it with Project.";
  if (!(Num(c.minCover) > 0.0)) return "minCover(m) is not above 0: set it with Project.";
  if (CurveInUse(c.population1Type, c.pop1CurveArea1) &&
      !CurveUsable(c.pop1CurveArea1, c.pop1CurveArea2)) {
    return "The density curve of population 1 needs two different areas above 0: set them with "
           "Project.";
  }
  return "The density curve of population 2 needs two different areas above 0: set them with "
         "Project.";
}

bool PopulationCurvesUsable(const model::ProjectCriteria& c) {
  if (CurveInUse(c.population1Type, c.pop1CurveArea1) &&
      !CurveUsable(c.pop1CurveArea1, c.pop1CurveArea2)) {
    return false;
  }
  return !CurveInUse(c.population2Type, c.pop2CurveArea1) ||
         CurveUsable(c.pop2CurveArea1, c.pop2CurveArea2);
}

// Two totals a walk carries side by side (the two horizons, or the two areas).
using TotalPair = std::array<float, 2>;

// A line as the walks from the heads see it: where it flows and its two totals. The walks step
// through every line below every head, so they run on this packed table rather than on the line,
// link and result records.
struct WalkNode {
  int32_t down = 0;  // 0 at an outfall
  TotalPair total{};
};

// One stretch of a walk: from `cur` down while there is a line below and `steps` is under `stop`.
// A line first reached (its total still 0) takes `own` plus the total of the line above it; a
// line reached again takes what the walk carries (the part not yet counted). Each total goes its
// own way. Returns the line where the stretch stopped.
int32_t StepDown(WalkNode* nodes, const TotalPair* own, int32_t cur, TotalPair& carried,
                 int32_t& steps, int32_t stop) {
  float carried0 = carried[0];
  float carried1 = carried[1];
  int32_t step = steps;
  for (; step < stop; ++step) {
    const int32_t d = nodes[cur].down;
    if (d == 0) break;
    const WalkNode& above = nodes[cur];
    WalkNode& node = nodes[d];
    if (node.total[0] == 0.0f) {
      node.total[0] = own[d][0] + above.total[0];
      carried0 = node.total[0];
    } else {
      node.total[0] = node.total[0] + carried0;
    }
    if (node.total[1] == 0.0f) {
      node.total[1] = own[d][1] + above.total[1];
      carried1 = node.total[1];
    } else {
      node.total[1] = node.total[1] + carried1;
    }
    cur = d;
  }
  carried = {carried0, carried1};
  steps = step;
  return cur;
}

// The lines as a forest that flows to its outfalls, laid out for walks from a line down to its
// outfall: every line lies on one chain of lines, each line's chain running up through the
// branch above it that holds the most lines, and each chain takes consecutive places from its
// lowest line up. A walk down from any line then crosses a few chains: each step from one chain
// to the next more than doubles the lines above, so a walk adds to at most log2(lines) + 1 runs
// of consecutive places instead of stepping from line to line.
class DownForest {
 public:
  // False when the links hold a loop (the forest is then not built).
  bool Build(const std::vector<WalkNode>& nodes) {
    const size_t size = nodes.size();
    const int32_t n = static_cast<int32_t>(size) - 1;
    down_.resize(size);
    for (size_t i = 0; i < size; ++i) down_[i] = nodes[i].down;
    // Upstream lines before the line they flow into: a line is taken once all lines above it
    // are. The lines of a loop are never taken.
    std::vector<int32_t> above(size, 0);
    for (int32_t i = 1; i <= n; ++i) ++above[static_cast<size_t>(Down(i))];
    std::vector<int32_t> order;
    order.reserve(size);
    for (int32_t i = 1; i <= n; ++i) {
      if (above[static_cast<size_t>(i)] == 0) order.push_back(i);
    }
    for (size_t k = 0; k < order.size(); ++k) {
      const int32_t d = Down(order[k]);
      if (d != 0 && --above[static_cast<size_t>(d)] == 0) order.push_back(d);
    }
    if (static_cast<int32_t>(order.size()) != n) return false;
    upstreamFirst_ = order;
    // Lines above each line (into `above`), and the upstream line heading the most of them.
    std::vector<int32_t>& linesAbove = above;
    std::vector<int32_t> largestUp(size, 0);
    for (int32_t x : order) {
      const int32_t d = Down(x);
      const int32_t heading = ++linesAbove[static_cast<size_t>(x)];
      if (d == 0) continue;
      linesAbove[static_cast<size_t>(d)] += heading;
      int32_t& largest = largestUp[static_cast<size_t>(d)];
      if (largest == 0 || heading > linesAbove[static_cast<size_t>(largest)]) largest = x;
    }
    place_.assign(size, 0);
    chainFoot_.assign(size, 0);
    int32_t next = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const int32_t x = *it;
      const int32_t d = Down(x);
      if (d != 0 && largestUp[static_cast<size_t>(d)] == x) continue;  // on the chain of d
      for (int32_t y = x; y != 0; y = largestUp[static_cast<size_t>(y)]) {
        chainFoot_[static_cast<size_t>(y)] = x;
        place_[static_cast<size_t>(y)] = next++;
      }
    }
    return true;
  }
  int32_t Down(int32_t line) const { return down_[static_cast<size_t>(line)]; }
  int32_t Place(int32_t line) const { return place_[static_cast<size_t>(line)]; }
  // The lowest line of the chain of `line`.
  int32_t ChainFoot(int32_t line) const { return chainFoot_[static_cast<size_t>(line)]; }
  // Every line, each after all the lines above it.
  const std::vector<int32_t>& UpstreamFirst() const { return upstreamFirst_; }

 private:
  std::vector<int32_t> down_;  // by line, 0 at an outfall
  std::vector<int32_t> upstreamFirst_;
  std::vector<int32_t> place_;
  std::vector<int32_t> chainFoot_;
};

// Adds `carried` to every total in [first, last).
void AddToRun(TotalPair* first, TotalPair* last, const TotalPair& carried) {
  const float c0 = carried[0];
  const float c1 = carried[1];
  for (TotalPair* at = first; at != last; ++at) {
    (*at)[0] += c0;
    (*at)[1] += c1;
  }
}

bool IsPositiveZero(float v) { return v == 0.0f && !std::signbit(v); }

// The total that tells whether a walk has reached a line, when the walks on a DownForest give
// the sums of the line by line walks: then each of the two totals is +0 for every line (not in
// use) or has every own and head value above 0 and finite, and every line's totals start at +0,
// so that a total in use is 0 exactly until a walk reaches its line. No value otherwise.
std::optional<size_t> ReachShownBy(const std::vector<WalkNode>& nodes,
                                   const std::vector<TotalPair>& atHead,
                                   const std::vector<TotalPair>& own) {
  std::array<bool, 2> inUse{false, false};
  std::array<bool, 2> allPositive{true, true};
  for (size_t i = 1; i < nodes.size(); ++i) {
    for (size_t k = 0; k < 2; ++k) {
      if (!IsPositiveZero(nodes[i].total[k])) return std::nullopt;
      for (const float v : {atHead[i][k], own[i][k]}) {
        if (!IsPositiveZero(v)) inUse[k] = true;
        if (!(v > 0.0f && std::isfinite(v))) allPositive[k] = false;
      }
    }
  }
  for (size_t k = 0; k < 2; ++k) {
    if (inUse[k] && !allPositive[k]) return std::nullopt;
  }
  return inUse[0] || !inUse[1] ? 0 : 1;
}

// One design horizon of the population accumulation.
struct Horizon {
  int16_t type;
  float model::SewerLine::*area;
  float model::SewerLine::*pop;
  float LineResult::*total;
};

class Accumulation {
 public:
  explicit Accumulation(EngineContext& ctx) : ctx_(ctx), esc_(ctx.feedback) {}

  Outcome Run() {
    const model::ProjectCriteria& c = ctx_.criteria;
    if (!ResetLines()) return CancelCheck(ctx_);
    if (c.population1Type < 3 || c.population2Type < 3) {
      std::vector<Horizon> horizons;
      if (c.population1Type < 3)
        horizons.push_back({c.population1Type, &model::SewerLine::area1, &model::SewerLine::pop1,
                            &LineResult::pop1Total});
      if (c.population2Type < 3)
        horizons.push_back({c.population2Type, &model::SewerLine::area2, &model::SewerLine::pop2,
                            &LineResult::pop2Total});
      if (!AccumulatePopulations(horizons)) return CancelCheck(ctx_);
    }
    for (int32_t i = 1; i <= N(); ++i) {
      if (c.population1Type == 4) ctx_.Result(i).pop1Total = ctx_.Line(i).pop1;
      if (c.population2Type == 4) ctx_.Result(i).pop2Total = ctx_.Line(i).pop2;
    }
    if (BuildBranchTable(ctx_) == Outcome::Stopped) return Outcome::Stopped;
    if (!AccumulateAreas()) return CancelCheck(ctx_);
    if (CurveInUse(c.population2Type, c.pop2CurveArea1) &&
        CurveUsable(c.pop2CurveArea1, c.pop2CurveArea2)) {
      if (!ApplyDensityCurve(c.pop2CurveArea1, c.pop2CurveArea2, c.pop2CurveDensity1,
                             c.pop2CurveDensity2, &LineResult::area2Total, &LineResult::pop2Total,
                             true)) {
        return CancelCheck(ctx_);
      }
    }
    if (CurveInUse(c.population1Type, c.pop1CurveArea1) &&
        CurveUsable(c.pop1CurveArea1, c.pop1CurveArea2)) {
      ApplyDensityCurve(c.pop1CurveArea1, c.pop1CurveArea2, c.pop1CurveDensity1,
                        c.pop1CurveDensity2, &LineResult::area1Total, &LineResult::pop1Total,
                        false);
    }
    if (!AccumulateAddedFlows()) return CancelCheck(ctx_);
    FinishLines();
    MeasureBranches(ctx_);
    ctx_.feedback.SetProgress(0);
    return Outcome::Done;
  }

 private:
  int32_t N() const { return ctx_.network.lineCount; }
  bool IsHead(int32_t i) { return ctx_.Link(i).mainUpLine == 0; }

  bool ResetLines() {
    for (int32_t i = 1; i <= N(); ++i) {
      if (esc_.Pressed()) return false;
      model::SewerLine& line = ctx_.Line(i);
      LineResult& result = ctx_.Result(i);
      result.qInfil1 = 0.0f;
      if (IsHead(i) && line.status.HasFlag(U'F')) {
        // A head line cannot be fed under pressure: only its "F" goes, the other flags stay.
        line.status.SetAt(line.status.FindFlag(U'F'), U' ');
        ctx_.feedback.LogText("Line" + std::to_string(i) +
                              ": pressure flag F removed from a head line");
      }
      ctx_.Link(i).dropIn = 0.0f;
      if (ctx_.panel.solveMode == "D") line.concTime = 0.0f;
      result.area1Total = result.area2Total = result.qAddTotal = 0.0f;
      result.pop1Total = result.pop2Total = 0.0f;
    }
    return true;
  }

  // One table of the current links and the totals read from the results.
  std::vector<WalkNode> WalkTable(float LineResult::*first, float LineResult::*second) {
    std::vector<WalkNode> nodes(static_cast<size_t>(N()) + 1);
    for (int32_t i = 1; i <= N(); ++i) {
      const int32_t d = ctx_.Link(i).downLine;
      WalkNode& node = nodes[static_cast<size_t>(i)];
      node.down = IsLine(ctx_, d) ? d : 0;
      node.total = {ctx_.Result(i).*first, second ? ctx_.Result(i).*second : 0.0f};
    }
    return nodes;
  }

  void WriteTotals(const std::vector<WalkNode>& nodes, float LineResult::*first,
                   float LineResult::*second) {
    for (int32_t i = 1; i <= N(); ++i) {
      const WalkNode& node = nodes[static_cast<size_t>(i)];
      ctx_.Result(i).*first = node.total[0];
      if (second) ctx_.Result(i).*second = node.total[1];
    }
  }

  // Walks every head line down to the outfall, the heads from the last line up: a head takes
  // `atHead`, every line below it what StepDown gives. The order of the heads fixes the float
  // sums. A walk longer than the network is a loop. False on Esc.
  bool WalkFromHeads(std::vector<WalkNode>& nodes, const std::vector<TotalPair>& atHead,
                     const std::vector<TotalPair>& own, bool reportLoops) {
    if (const std::optional<bool> done = WalkForest(nodes, atHead, own)) return *done;
    const int32_t n = N();
    for (int32_t h = n; h >= 1; --h) {
      if (!IsHead(h)) continue;
      if (esc_.Pressed()) return false;
      TotalPair carried = atHead[static_cast<size_t>(h)];
      nodes[static_cast<size_t>(h)].total = carried;
      int32_t cur = h;
      for (int32_t steps = 1;;) {
        const int32_t stop = std::min(steps + kStepsBetweenPolls, n + 1);
        cur = StepDown(nodes.data(), own.data(), cur, carried, steps, stop);
        if (nodes[static_cast<size_t>(cur)].down == 0) break;
        if (steps > n) {
          if (reportLoops) ReportLoop(ctx_, cur);
          break;
        }
        if (esc_.Pressed()) return false;
      }
    }
    return true;
  }

  // WalkFromHeads on a DownForest, the same sums added in the same order, when ReachShownBy
  // allows it and the links hold no loop; no value otherwise. A walk gives the lines it reaches
  // first their totals one by one; from the first line it finds reached, every line down to the
  // outfall takes what the walk carries, run by run. Esc is polled where WalkFromHeads polls it.
  std::optional<bool> WalkForest(std::vector<WalkNode>& nodes, const std::vector<TotalPair>& atHead,
                                 const std::vector<TotalPair>& own) {
    const std::optional<size_t> reachShownBy = ReachShownBy(nodes, atHead, own);
    if (!reachShownBy) return std::nullopt;
    const DownForest* forest = Forest();
    if (forest == nullptr) return std::nullopt;
    std::vector<TotalPair> totals(nodes.size(), TotalPair{});  // by place
    bool done = true;
    for (int32_t h = N(); h >= 1; --h) {
      if (!IsHead(h)) continue;
      if (esc_.Pressed() ||
          !ForestWalk(*forest, totals, own, h, atHead[static_cast<size_t>(h)], *reachShownBy)) {
        done = false;
        break;
      }
    }
    for (int32_t i = 1; i <= N(); ++i)
      nodes[static_cast<size_t>(i)].total = totals[static_cast<size_t>(forest->Place(i))];
    return done;
  }

  // One walk of WalkFromHeads from head h; false when Esc, polled after every
  // kStepsBetweenPolls steps that do not end at the outfall, stopped it.
  bool ForestWalk(const DownForest& forest, std::vector<TotalPair>& totals,
                  const std::vector<TotalPair>& own, int32_t h, TotalPair carried,
                  size_t reachShownBy) {
    TotalPair* const at = totals.data();
    auto total = [&](int32_t line) -> TotalPair& { return at[forest.Place(line)]; };
    // After `steps` steps down, with the walk not at the outfall.
    int64_t steps = 0;
    auto stoppedAtPoll = [&](int64_t taken) {
      steps += taken;
      return steps % kStepsBetweenPolls == 0 && esc_.Pressed();
    };
    total(h) = carried;
    int32_t cur = h;
    int32_t d = forest.Down(cur);
    for (; d != 0 && total(d)[reachShownBy] == 0.0f; d = forest.Down(cur)) {
      const TotalPair& above = total(cur);
      const TotalPair& ownTotal = own[static_cast<size_t>(d)];
      total(d) = {ownTotal[0] + above[0], ownTotal[1] + above[1]};
      carried = total(d);
      cur = d;
      if (forest.Down(cur) != 0 && stoppedAtPoll(1)) return false;
    }
    // The rest of the way in runs of consecutive places, d at the top of each, each run cut where
    // a poll falls due.
    while (d != 0) {
      const int32_t foot = forest.ChainFoot(d);
      int32_t top = forest.Place(d);
      const int32_t bottom = forest.Place(foot);
      while (top >= bottom) {
        const int64_t untilPoll = kStepsBetweenPolls - steps % kStepsBetweenPolls;
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(top - bottom + 1, untilPoll));
        AddToRun(at + (top - count + 1), at + top + 1, carried);
        top -= count;
        const bool atOutfall = top < bottom && forest.Down(foot) == 0;
        if (!atOutfall && stoppedAtPoll(count)) return false;
      }
      d = forest.Down(foot);
    }
    return true;
  }

  // The lines' way down to their outfalls as a DownForest, built once per check (the links do not
  // change while the totals are added up); none when the links hold a loop.
  const DownForest* Forest() {
    if (!forestTried_) {
      forestTried_ = true;
      std::vector<WalkNode> nodes(static_cast<size_t>(N()) + 1);
      for (int32_t i = 1; i <= N(); ++i) {
        const int32_t d = ctx_.Link(i).downLine;
        nodes[static_cast<size_t>(i)].down = IsLine(ctx_, d) ? d : 0;
      }
      forestBuilt_ = forest_.Build(nodes);
    }
    return forestBuilt_ ? &forest_ : nullptr;
  }

  bool AccumulatePopulations(const std::vector<Horizon>& horizons) {
    const size_t size = static_cast<size_t>(N()) + 1;
    std::vector<TotalPair> atHead(size, TotalPair{});
    std::vector<TotalPair> own(size, TotalPair{});
    for (int32_t i = 1; i <= N(); ++i) {
      const model::SewerLine& line = ctx_.Line(i);
      for (size_t k = 0; k < horizons.size(); ++k) {
        const Horizon& hz = horizons[k];
        const float people = static_cast<float>(line.*hz.area * line.*hz.pop);
        atHead[static_cast<size_t>(i)][k] = hz.type == 2 ? line.*hz.pop : people;
        own[static_cast<size_t>(i)][k] =
            hz.type == 2 ? line.*hz.pop : support::RoundHalfEven(people);
      }
    }
    float LineResult::*second = horizons.size() > 1 ? horizons[1].total : nullptr;
    std::vector<WalkNode> nodes = WalkTable(horizons[0].total, second);
    const bool done = WalkFromHeads(nodes, atHead, own, true);
    WriteTotals(nodes, horizons[0].total, second);
    return done;
  }

  bool AccumulateAreas() {
    const size_t size = static_cast<size_t>(N()) + 1;
    std::vector<TotalPair> own(size, TotalPair{});
    for (int32_t i = 1; i <= N(); ++i) {
      own[static_cast<size_t>(i)] = {ctx_.Line(i).area1, ctx_.Line(i).area2};
    }
    std::vector<WalkNode> nodes = WalkTable(&LineResult::area1Total, &LineResult::area2Total);
    const bool done = WalkFromHeads(nodes, own, own, false);
    WriteTotals(nodes, &LineResult::area1Total, &LineResult::area2Total);
    return done;
  }

  // Population from a density curve that is linear in the logarithm of the accumulated area.
  bool ApplyDensityCurve(const model::CriteriaNumber& area1, const model::CriteriaNumber& area2,
                         const model::CriteriaNumber& density1,
                         const model::CriteriaNumber& density2, float LineResult::*areaTotal,
                         float LineResult::*popTotal, bool pollEsc) {
    const double a1 = Num(area1);
    const double a2 = Num(area2);
    const double d1 = Num(density1);
    const double d2 = Num(density2);
    for (int32_t i = 1; i <= N(); ++i) {
      if (pollEsc && esc_.Pressed()) return false;
      LineResult& r = ctx_.Result(i);
      double x = r.*areaTotal;
      if (x < a1) x = a1;
      if (x > a2) x = a2;
      const double density =
          d1 + (d2 - d1) * (std::log10(x) - std::log10(a1)) / (std::log10(a2) - std::log10(a1));
      r.*popTotal = static_cast<float>(support::Int(density * r.*areaTotal));
    }
    return true;
  }

  bool AccumulateAddedFlows() {
    const int32_t n = N();
    for (int32_t i = 1; i <= n; ++i) {
      if (esc_.Pressed()) return false;
      model::SewerLine& line = ctx_.Line(i);
      const int32_t up = ctx_.Link(i).mainUpLine;
      if (IsLine(ctx_, up) && line.status.HasFlag(U'E') && ctx_.Line(up).status.HasFlag(U'E')) {
        line.sewerItem12 = ctx_.Line(up).sewerItem12;
      }
    }
    std::vector<float> added(static_cast<size_t>(n) + 1, 0.0f);
    for (int32_t i = 1; i <= n; ++i) added[static_cast<size_t>(i)] = ctx_.Line(i).qAdd;
    const DownForest* forest = Forest();
    if (forest != nullptr && AddExactly(*forest, added)) return true;
    if (forest != nullptr) {
      AddInRuns(*forest, added);
      return true;
    }
    // Each line's flow is added to its own total and then to every line below it, the lines in
    // table order: this order fixes the float sums.
    for (int32_t i = 1; i <= n; ++i) {
      const float flow = added[static_cast<size_t>(i)];
      ctx_.Result(i).qAddTotal += flow;
      if (flow == 0.0f) continue;  // adding nothing below changes nothing
      int32_t cur = ctx_.Link(i).downLine;
      for (int32_t steps = 1; IsLine(ctx_, cur) && steps <= n; ++steps) {
        ctx_.Result(cur).qAddTotal += flow;
        cur = ctx_.Link(cur).downLine;
      }
    }
    return true;
  }

  // The sums of the added flows line by line in table order, when no sum in any order can round:
  // every flow a whole multiple of the finest unit among them, and all of them together at most
  // 2^24 units, which a float holds exactly. Each total is then the exact sum of the flows at and
  // above its line, added up once from the heads down. False, and nothing written, otherwise.
  bool AddExactly(const DownForest& forest, const std::vector<float>& added) {
    int finest = INT_MAX;  // exponent of the finest unit
    for (size_t i = 1; i < added.size(); ++i) {
      const float flow = added[i];
      if (flow == 0.0f) continue;
      if (!std::isfinite(flow)) return false;
      int exponent = 0;
      const float fraction = std::frexp(flow, &exponent);  // flow = fraction * 2^exponent
      // The lowest set bit of the 24-bit significand.
      auto significand = static_cast<int64_t>(std::ldexp(std::fabs(fraction), 24));
      int lowest = exponent - 24;
      while ((significand & 1) == 0) {
        significand >>= 1;
        ++lowest;
      }
      finest = std::min(finest, lowest);
    }
    if (finest == INT_MAX) return true;  // no flow added anywhere
    constexpr int64_t kExactUnits = int64_t{1} << 24;
    std::vector<int64_t> units(added.size(), 0);
    int64_t allUnits = 0;
    for (size_t i = 1; i < added.size(); ++i) {
      if (added[i] == 0.0f) continue;
      const double scaled = std::ldexp(static_cast<double>(added[i]), -finest);
      if (std::fabs(scaled) > static_cast<double>(kExactUnits)) return false;
      units[i] = static_cast<int64_t>(scaled);
      allUnits += units[i] < 0 ? -units[i] : units[i];
      if (allUnits > kExactUnits) return false;
    }
    for (const int32_t x : forest.UpstreamFirst()) {
      const int32_t d = forest.Down(x);
      if (d != 0) units[static_cast<size_t>(d)] += units[static_cast<size_t>(x)];
    }
    for (int32_t i = 1; i <= N(); ++i) {
      ctx_.Result(i).qAddTotal +=
          std::ldexp(static_cast<float>(units[static_cast<size_t>(i)]), finest);
    }
    return true;
  }

  // The sums of the added flows line by line in table order, each flow added to its line and to
  // the runs of consecutive places down to the outfall.
  void AddInRuns(const DownForest& forest, const std::vector<float>& added) {
    std::vector<float> totals(added.size(), 0.0f);  // by place
    for (int32_t i = 1; i <= N(); ++i) {
      totals[static_cast<size_t>(forest.Place(i))] = ctx_.Result(i).qAddTotal;
    }
    float* const at = totals.data();
    for (int32_t i = 1; i <= N(); ++i) {
      const float flow = added[static_cast<size_t>(i)];
      at[forest.Place(i)] += flow;
      if (flow == 0.0f) continue;  // adding nothing below changes nothing
      for (int32_t d = forest.Down(i); d != 0;) {
        const int32_t foot = forest.ChainFoot(d);
        for (float* run = at + forest.Place(foot); run != at + forest.Place(d) + 1; ++run) {
          *run += flow;
        }
        d = forest.Down(foot);
      }
    }
    for (int32_t i = 1; i <= N(); ++i) {
      ctx_.Result(i).qAddTotal = totals[static_cast<size_t>(forest.Place(i))];
    }
  }

  void FinishLines() {
    const float projectCover = static_cast<float>(Num(ctx_.criteria.minCover));
    for (int32_t i = 1; i <= N(); ++i) {
      model::SewerLine& line = ctx_.Line(i);
      if (ctx_.criteria.qAddIsTotal == 1) ctx_.Result(i).qAddTotal = line.qAdd;
      if (line.minCover <= 0.0f) line.minCover = projectCover;
      ctx_.Link(i).dropIn = 0.0f;
    }
  }

  // A long walk polls Esc as well, every this many steps.
  static constexpr int32_t kStepsBetweenPolls = 4096;

  EngineContext& ctx_;
  EscPoll esc_;
  DownForest forest_;
  bool forestTried_ = false;
  bool forestBuilt_ = false;
};

// Step 7 of the full check: loops and defined diameters, line by line.
Outcome CheckLines(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  for (int32_t i = 1; i <= n; ++i) {
    const LineLink& link = ctx.Link(i);
    const model::SewerLine& line = ctx.Line(i);
    if (link.downLine == link.mainUpLine && link.downLine > 0) {
      return FailCheck(ctx, " Error : loop In Line" + std::to_string(i));
    }
    if (line.status.HasFlag(U'D') && line.diameter > 0.0f &&
        FindDiameterRow(ctx.network, line.diameter) == 0) {
      return FailCheck(
          ctx, " Error :Diameter data not include defined Diameter in line " + std::to_string(i));
    }
    if (!(line.length > 0.0f)) {
      // The ground slope and every gradient divide by the length.
      return FailCheck(ctx, " Error :Length 0 in line " + std::to_string(i));
    }
  }
  if (const int32_t loopLine = FindLoopLine(ctx); loopLine != 0) {
    ReportLoop(ctx, loopLine);
    return Outcome::Stopped;
  }
  return Outcome::Done;
}

}  // namespace

int32_t FindLoopLine(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  // 0 not visited, 1 on the walk in progress, 2 known to reach an outfall.
  std::vector<uint8_t> state(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> path;
  for (int32_t start = 1; start <= n; ++start) {
    if (state[static_cast<size_t>(start)] != 0) continue;
    path.clear();
    int32_t cur = start;
    while (IsLine(ctx, cur) && state[static_cast<size_t>(cur)] == 0) {
      state[static_cast<size_t>(cur)] = 1;
      path.push_back(cur);
      cur = ctx.Link(cur).downLine;
    }
    if (IsLine(ctx, cur) && state[static_cast<size_t>(cur)] == 1) return cur;
    for (int32_t k : path) state[static_cast<size_t>(k)] = 2;
  }
  return 0;
}

Outcome CheckNetworkData(EngineContext& ctx, int& dataChecked, bool linksBuilt) {
  const int32_t n = ctx.LineCount();
  EnsureLineTables(ctx);
  if (dataChecked < 1) {
    ctx.state.results.assign(static_cast<size_t>(n) + 1, LineResult{});
    if (ctx.panel.solveMode != "S") {
      for (int32_t i = 1; i <= n; ++i) ctx.Line(i).invertUp = 0.0f;
    }
    ctx.feedback.SetStatusText("Check data");
    ctx.feedback.LogText("Check data");

    if (!DiameterTableUsable(ctx.network)) {
      ctx.feedback.ShowMessage("Error in Diameter data , check data");
      ctx.feedback.LogText("Error in Diameter data");
      ctx.feedback.SetStatusText("Error");
      return Outcome::Stopped;
    }
    const bool criteriaFailed =
        !CriteriaUsable(ctx.criteria) || !PopulationCurvesUsable(ctx.criteria);
    if (criteriaFailed) {
      ctx.feedback.ShowMessage("Error in criteria\n" + MissingCriterion(ctx.criteria));
      ctx.feedback.LogText("Error in criteria");
      ctx.feedback.SetStatusText("Error");
    }
    const Outcome linked = linksBuilt ? Outcome::Done : BuildLineLinks(ctx);
    if (linked == Outcome::Cancelled) return CancelCheck(ctx);
    if (linked == Outcome::Stopped || criteriaFailed) {
      ctx.feedback.SetStatusText("Error");
      return Outcome::Stopped;
    }
    if (ctx.state.abortFlag == "esc") {
      // A line design of this command was stopped: the check must not report ready.
      ctx.feedback.SetStatusText("Error");
      return Outcome::Stopped;
    }
    if (const Outcome lines = CheckLines(ctx); lines != Outcome::Done) return lines;
    dataChecked = 1;
  }
  return Accumulation(ctx).Run();
}

}  // namespace duvra::engine
