// After a command has designed a network, every line meets the design rules at the flow it finally
// carries, or is named to the user: a pipe that runs fuller than its diameter row allows, or slower
// than the minimum velocity where the rule applies, must appear in what the command said
// ("... Line#n"). The infiltration of a line follows its laid end invert, which the design only
// knows once the line is laid; flows that change after the sizing must not leave pipes silently
// over capacity. The counts use their own arithmetic: Manning on the part-full circle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/branch_design.h"
#include "engine/data_check.h"
#include "engine/quick_solve.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "pinned_network_options.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

constexpr double kPi = 3.14159265358979323846;
// The design's part-full relations are fitted curves; they may differ this much from the circle.
constexpr double kCapacityTolerance = 0.005;
constexpr double kVelocityTolerance = 0.01;  // m/s
constexpr double kFullestFlowDepth = 0.938;  // depth ratio of the greatest part-full flow

// Manning flow (m3/s) of a circular pipe of diameter d (m) at depth ratio h.
double FlowAt(double d, double slope, double n, double h) {
  const double theta = 2.0 * std::acos(1.0 - 2.0 * std::clamp(h, 0.0, 1.0));
  const double area = d * d / 8.0 * (theta - std::sin(theta));
  const double wetted = d / 2.0 * theta;
  if (!(wetted > 0.0)) return 0.0;
  return area * std::pow(area / wetted, 2.0 / 3.0) * std::sqrt(slope) / n;
}

struct PartFull {
  double depth = 0.0, velocity = 0.0;
};

// Depth ratio and velocity of flow q (m3/s); none when the pipe cannot carry it part full.
std::optional<PartFull> Carry(double q, double d, double slope, double n) {
  if (!(q > 0.0) || !(slope > 0.0) || q > FlowAt(d, slope, n, kFullestFlowDepth)) return {};
  double low = 0.0, high = kFullestFlowDepth;
  for (int k = 0; k < 80; ++k) {
    const double mid = (low + high) / 2.0;
    (FlowAt(d, slope, n, mid) < q ? low : high) = mid;
  }
  const double h = (low + high) / 2.0;
  const double theta = 2.0 * std::acos(1.0 - 2.0 * h);
  return PartFull{h, q / (d * d / 8.0 * (theta - std::sin(theta)))};
}

bool Flag(const model::SewerLine& l, char letter) {
  for (char c : l.status.Text()) {
    if (std::toupper(static_cast<unsigned char>(c)) == letter) return true;
  }
  return false;
}

// Manning's n of a line: the number after its "N" when it lies in 0.01..0.04, else its row's.
double ManningN(const model::SewerLine& l, double rowN) {
  std::string text = l.status.Text();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t at = text.find('N');
  if (at == std::string::npos) return rowN;
  const double n = std::atof(text.substr(at + 1, 7).c_str());
  return n >= 0.01 && n <= 0.04 ? n : rowN;
}

// Lines that end off the rules: fuller than their row's H/D limit at the design flow, or slower
// than the minimum velocity where the rule applies (a filling above the minimum H/D; at the
// design flow only down to 6 m deep). Existing lines are not designed and pressure lines run
// full; a line whose slope is given ("S") keeps it, so only its filling is counted, and so are all
// lines of a command that keeps the slopes (`slopesChosen` false).
struct OffRule {
  int line = 0;
  std::string what;
};

std::vector<OffRule> LinesOffTheRules(const GeneratedNetwork& net, bool slopesChosen) {
  std::vector<OffRule> off;
  const model::ProjectCriteria& c = net.criteria;
  const double minHD = c.minHD.value_or(0.0);
  const double minVelocity = c.minVelocity.value_or(0.0);
  for (int i = 1; i <= net.network.lineCount; ++i) {
    const model::SewerLine& l = net.network.sewerLines[static_cast<size_t>(i)];
    const LineResult& r = net.state.results[static_cast<size_t>(i)];
    if (Flag(l, 'E') || Flag(l, 'F') || !(l.slope > 0.0f)) continue;
    const model::DiameterRow* row = nullptr;
    for (int k = 1; k <= net.network.diameterCount; ++k) {
      if (net.network.diameterTable[static_cast<size_t>(k)].diameter == l.diameter)
        row = &net.network.diameterTable[static_cast<size_t>(k)];
    }
    if (row == nullptr) {
      off.push_back({i, "diameter not in the table"});
      continue;
    }
    const double d = l.diameter / 1000.0;
    const double n = ManningN(l, row->manningN);
    const double slope = l.slope;
    const double limit = 1000.0 * FlowAt(d, slope, n, row->maxHD);
    if (r.qDesign > limit * (1.0 + kCapacityTolerance)) {
      off.push_back({i, "design flow " + std::to_string(r.qDesign) + " l/s above " +
                            std::to_string(limit) + " l/s at H/D " + std::to_string(row->maxHD)});
      continue;
    }
    if (Flag(l, 'S') || !slopesChosen) continue;
    const double depth = static_cast<double>(l.groundDown) - l.invertDown;
    if (const auto at = Carry(r.qDesign / 1000.0, d, slope, n);
        at && at->depth > minHD + 0.005 && at->velocity < minVelocity - kVelocityTolerance &&
        depth <= 6.0) {
      off.push_back({i, "velocity " + std::to_string(at->velocity) + " m/s at the design flow"});
      continue;
    }
    if (const auto at = Carry(r.qMax1 / 1000.0, d, slope, n);
        r.qMax1 > 0.0f && at && at->depth >= minHD + 0.005 &&
        at->velocity < minVelocity - kVelocityTolerance) {
      off.push_back({i, "velocity " + std::to_string(at->velocity) + " m/s at the first peak"});
    }
  }
  return off;
}

// Everything a command said: message boxes, log lines and error marks.
class SaidFeedback : public Feedback {
 public:
  MessageAnswer ShowMessage(std::string_view text, MessageButtons) override {
    said.emplace_back(text);
    return MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view text) override { said.emplace_back(text); }
  void MarkError(ErrorMarkAt, int, std::string_view text) override { said.emplace_back(text); }
  bool CancelKeyPressed() override { return false; }
  std::vector<std::string> said;
};

// True when some text names the line as "Line#n".
bool Named(const std::vector<std::string>& said, int line) {
  const std::string name = "Line#" + std::to_string(line);
  for (const std::string& text : said) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const size_t after = at + name.size();
      if (after == text.size() || !std::isdigit(static_cast<unsigned char>(text[after])))
        return true;
    }
  }
  return false;
}

// The lines off the rules, and those of them that nothing names (too slow among them).
struct Count {
  int off = 0, silent = 0, silentSlow = 0;
  std::string listed;  // the first five silent lines
};

Count Silent(const GeneratedNetwork& net, const std::vector<std::string>& said,
             bool slopesChosen = true) {
  const std::vector<OffRule> off = LinesOffTheRules(net, slopesChosen);
  Count count;
  count.off = static_cast<int>(off.size());
  for (const OffRule& o : off) {
    if (Named(said, o.line)) continue;
    count.silentSlow += o.what.rfind("velocity", 0) == 0 ? 1 : 0;
    if (++count.silent <= 5) count.listed += "\n  line " + std::to_string(o.line) + ": " + o.what;
  }
  return count;
}

std::ostream& operator<<(std::ostream& out, const Count& c) {
  return out << c.off << " lines off the rules, " << c.silent << " not named (" << c.silentSlow
             << " of them too slow)";
}

struct Network {
  const char* name;
  int32_t lines;
  uint32_t seed;
  bool flagged, storm, hills;
  int infiltration;    // infiltration type (the generator's 1 when 0)
  double endRate = 0;  // infiltration under ground water (the generator's when 0)
};

// The pinned networks of the Solve (status flags on every fifth line, storm runoff) and
// generated towns on hills.
void Generate(GeneratedNetwork& net, const Network& v) {
  bench::GenerateNetwork(v.lines, v.seed, net,
                         bench::NetworkShape{v.hills, v.seed % 2 == 0, 0.9 * v.seed});
  net.panel.excelMode = -1;
  if (v.flagged) testing::FlagEveryFifthLine(net.network, v.lines);
  if (v.storm) testing::TurnStormRunoffOn(net.criteria);
  if (v.infiltration != 0) net.criteria.infiltrationType = v.infiltration;
  if (v.endRate != 0) net.criteria.infiltrationEnd = v.endRate;
}

const Network kNetworks[] = {
    {"flagged", 2'000, 5, true, false, false, 0},
    {"stormFlagged", 1'500, 9, true, true, false, 2},
    {"hills4", 400, 4, false, false, true, 0},
    {"hills7", 300, 7, false, false, true, 2, 100.0},
    {"hills28", 350, 28, false, false, true, 0},
    {"hillsFlagged", 450, 13, true, false, true, 2, 100.0},
};

struct Solved {
  std::unique_ptr<GeneratedNetwork> net = std::make_unique<GeneratedNetwork>();
  SaidFeedback feedback;
  EngineContext ctx{net->network, net->state, net->criteria, net->panel, net->settings, feedback};
};

std::unique_ptr<Solved> Solve(const Network& v, double groundWater, bool optimizeCost = false) {
  auto s = std::make_unique<Solved>();
  Generate(*s->net, v);
  s->net->criteria.groundWaterLevel = groundWater;
  s->net->state.BeginCommand();
  int dataChecked = 0;
  EXPECT_EQ(CheckNetworkData(s->ctx, dataChecked), Outcome::Done);
  if (optimizeCost) s->net->state.optimizeCost = "Yes";
  const Outcome solved = SolveNetwork(s->ctx);
  EXPECT_NE(solved, Outcome::Cancelled);
  return s;
}

// A level with laid end inverts on both sides: their median.
double MedianEndInvert(const GeneratedNetwork& net) {
  std::vector<float> ends;
  for (int i = 1; i <= net.network.lineCount; ++i)
    ends.push_back(net.network.sewerLines[static_cast<size_t>(i)].invertDown);
  std::nth_element(ends.begin(), ends.begin() + static_cast<long>(ends.size() / 2), ends.end());
  return ends[ends.size() / 2];
}

int LinesUnderWater(const GeneratedNetwork& net) {
  int under = 0;
  for (int i = 1; i <= net.network.lineCount; ++i) {
    under += net.network.sewerLines[static_cast<size_t>(i)].invertDown <
                     model::Num(net.criteria.groundWaterLevel)
                 ? 1
                 : 0;
  }
  return under;
}

class SettledDesignRules : public ::testing::TestWithParam<Network> {};

TEST_P(SettledDesignRules, SolveNamesEveryLineOffTheRules) {
  const Network& v = GetParam();
  const double cutting = MedianEndInvert(*Solve(v, 0.0)->net);
  for (double groundWater : {0.0, 50.0, cutting}) {
    const auto s = Solve(v, groundWater);
    const Count count = Silent(*s->net, s->feedback.said);
    SCOPED_TRACE("ground water " + std::to_string(groundWater) + " m, " +
                 std::to_string(LinesUnderWater(*s->net)) + " of " + std::to_string(v.lines) +
                 " lines under water");
    std::cout << v.name << " Solve, ground water " << groundWater << " m ("
              << LinesUnderWater(*s->net) << " lines under water): " << count << "\n";
    EXPECT_EQ(count.silent, 0) << count.listed;
  }
}

// The cost optimisation designs every branch again with each diameter option.
TEST_P(SettledDesignRules, CostOptimisationNamesEveryLineOffTheRules) {
  const Network& v = GetParam();
  if (v.lines > 500) GTEST_SKIP() << "six designs of every branch: the small networks suffice";
  const double cutting = MedianEndInvert(*Solve(v, 0.0)->net);
  const auto s = Solve(v, cutting, true);
  const Count count = Silent(*s->net, s->feedback.said);
  std::cout << v.name << " cost optimisation at the median end invert: " << count << "\n";
  EXPECT_EQ(count.silent, 0) << count.listed;
}

// Qsolve keeps the laid levels and only computes the flows again: after ground water rises to
// the middle of the pipes, a line the new flows put off the rules must still be named. It keeps
// the slopes too, so it holds no line to the minimum velocity.
TEST_P(SettledDesignRules, QsolveNamesEveryLineOffTheRules) {
  const Network& v = GetParam();
  const auto s = Solve(v, 0.0);
  s->net->criteria.groundWaterLevel = MedianEndInvert(*s->net);
  s->feedback.said.clear();
  ASSERT_NE(QuickSolve(s->ctx), Outcome::Cancelled);
  const Count count = Silent(*s->net, s->feedback.said, false);
  std::cout << v.name << " Qsolve at the median end invert: " << count << "\n";
  EXPECT_EQ(count.silent, 0) << count.listed;
}

// A designer's edit: the head line of the first branch three times steeper, ground water just
// under its end as it lay, so the lines below go under water as the edit lowers them.
TEST_P(SettledDesignRules, RedesignNamesEveryLineOffTheRules) {
  const Network& v = GetParam();
  const auto s = Solve(v, 0.0);
  const int head = s->net->state.branches[1].firstLine;
  model::SewerLine& headLine = s->net->network.sewerLines[static_cast<size_t>(head)];
  s->net->criteria.groundWaterLevel = headLine.invertDown - 0.1;
  headLine.slope *= 3.0f;
  // Only the way down from the edited line is designed again: a line elsewhere is named by the
  // Solve, whose texts stay in the list.
  ASSERT_NE(DesignBranch(s->ctx, head, kEditRedesign), Outcome::Cancelled);
  const Count count = Silent(*s->net, s->feedback.said);
  std::cout << v.name << " redesign: " << count << "\n";
  EXPECT_EQ(count.silent, 0) << count.listed;
}

INSTANTIATE_TEST_SUITE_P(Networks, SettledDesignRules, ::testing::ValuesIn(kNetworks),
                         [](const ::testing::TestParamInfo<Network>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace duvra::engine
