#include "engine/data_check.h"

#include <algorithm>
#include <cmath>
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

  // Walks every head line down to the outfall. A line first reached takes its own value plus the
  // total of the line above it; a line reached again takes the value the walk carries (the part
  // not yet counted). False on Esc.
  template <typename Start, typename Step>
  bool WalkFromHeads(Start start, Step step, bool reportLoops) {
    for (int32_t h = N(); h >= 1; --h) {
      if (!IsHead(h)) continue;
      start(h);
      int32_t cur = h;
      for (int32_t steps = 1;; ++steps) {
        const int32_t d = ctx_.Link(cur).downLine;
        if (!IsLine(ctx_, d)) break;
        if (steps > N()) {
          if (reportLoops) ReportLoop(ctx_, cur);
          break;
        }
        if (esc_.Pressed()) return false;
        step(cur, d);
        cur = d;
      }
    }
    return true;
  }

  bool AccumulatePopulations(const std::vector<Horizon>& horizons) {
    std::vector<float> carried(horizons.size());
    auto own = [&](const Horizon& hz, int32_t l) {
      const model::SewerLine& line = ctx_.Line(l);
      if (hz.type == 2) return line.*hz.pop;
      return support::RoundHalfEven(static_cast<float>(line.*hz.area * line.*hz.pop));
    };
    auto start = [&](int32_t h) {
      const model::SewerLine& line = ctx_.Line(h);
      for (size_t k = 0; k < horizons.size(); ++k) {
        const Horizon& hz = horizons[k];
        float& total = ctx_.Result(h).*hz.total;
        total = hz.type == 2 ? line.*hz.pop : static_cast<float>(line.*hz.area * line.*hz.pop);
        carried[k] = total;
      }
    };
    auto step = [&](int32_t cur, int32_t d) {
      for (size_t k = 0; k < horizons.size(); ++k) {
        const Horizon& hz = horizons[k];
        float& total = ctx_.Result(d).*hz.total;
        if (total == 0.0f) {
          total = own(hz, d) + ctx_.Result(cur).*hz.total;
          carried[k] = total;
        } else {
          total = total + carried[k];
        }
      }
    };
    return WalkFromHeads(start, step, true);
  }

  bool AccumulateAreas() {
    float carried1 = 0.0f;
    float carried2 = 0.0f;
    auto start = [&](int32_t h) {
      LineResult& r = ctx_.Result(h);
      r.area1Total = carried1 = ctx_.Line(h).area1;
      r.area2Total = carried2 = ctx_.Line(h).area2;
    };
    auto add = [](float& total, float own, float above, float& carried) {
      if (total == 0.0f) {
        total = own + above;
        carried = total;
      } else {
        total = total + carried;
      }
    };
    auto step = [&](int32_t cur, int32_t d) {
      LineResult& r = ctx_.Result(d);
      add(r.area1Total, ctx_.Line(d).area1, ctx_.Result(cur).area1Total, carried1);
      add(r.area2Total, ctx_.Line(d).area2, ctx_.Result(cur).area2Total, carried2);
    };
    return WalkFromHeads(start, step, false);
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
      const float added = line.qAdd;
      ctx_.Result(i).qAddTotal += added;
      if (added == 0.0f) continue;  // adding nothing below changes nothing
      int32_t cur = ctx_.Link(i).downLine;
      for (int32_t steps = 1; IsLine(ctx_, cur) && steps <= n; ++steps) {
        ctx_.Result(cur).qAddTotal += added;
        cur = ctx_.Link(cur).downLine;
      }
    }
    return true;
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

  EngineContext& ctx_;
  EscPoll esc_;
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
