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
#include "engine/line_links.h"
#include "engine/quick_solve.h"
#include "engine/solve.h"
#include "network_fixture.h"
#include "network_generator.h"
#include "line_flags.h"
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

using ::duvra::testing::Flag;
using ::duvra::testing::ManningN;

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

// A designed network's tables, whichever fixture holds them.
struct Design {
  const model::NetworkTables& network;
  const EngineState& state;
  const model::ProjectCriteria& criteria;
};
Design Of(const GeneratedNetwork& net) { return {net.network, net.state, net.criteria}; }

// The rate a line's end invert takes, judged on the end as laid, to the centimetre.
double RateAtEnd(const Design& net, float endInvert) {
  const auto laid =
      static_cast<float>(std::nearbyint(static_cast<double>(endInvert) * 100.0) / 100.0);
  return laid < model::Num(net.criteria.groundWaterLevel)
             ? model::Num(net.criteria.infiltrationEnd)
             : model::Num(net.criteria.infiltrationFirst);
}

// Lines without flags whose own infiltration (what they carry less what the lines ending in their
// start manhole carry) is not the rate of their laid end times their pipe: length in m3 per day
// and km, or diameter in cm x length for the second type.
std::vector<std::string> RatesOffTheirEnds(const Design& net) {
  const int n = net.network.lineCount;
  std::vector<double> entering(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int down = net.state.links[static_cast<size_t>(i)].downLine;
    if (down >= 1 && down <= n)
      entering[static_cast<size_t>(down)] += net.state.results[static_cast<size_t>(i)].qInfil2;
  }
  std::vector<std::string> wrong;
  for (int i = 1; i <= n; ++i) {
    const model::SewerLine& l = net.network.sewerLines[static_cast<size_t>(i)];
    const int up = net.state.links[static_cast<size_t>(i)].mainUpLine;
    if (!l.status.IsBlank() ||
        (up > 0 && Flag(net.network.sewerLines[static_cast<size_t>(up)], 'F')))
      continue;
    const double pipe = net.criteria.infiltrationType == 2
                            ? static_cast<double>(static_cast<float>(l.diameter * l.length / 10.0f))
                            : l.length;
    const double expected = RateAtEnd(net, l.invertDown) * pipe / 86400.0;
    const double carried = net.state.results[static_cast<size_t>(i)].qInfil2;
    const double own = carried - entering[static_cast<size_t>(i)];
    // The sums are 32-bit: a few units of the last place of what the line carries.
    if (std::abs(own - expected) > 2e-6 + 1e-4 * expected + 5e-7 * carried) {
      wrong.push_back("line " + std::to_string(i) + " ends at " + std::to_string(l.invertDown) +
                      ": own infiltration " + std::to_string(own) + " l/s, its rate gives " +
                      std::to_string(expected));
    }
  }
  return wrong;
}

// Designed lines (not existing, not pressure lines) whose final design flow fills them beyond
// their row's H/D limit and that no over-capacity text names: pipes sized for another flow.
std::vector<std::string> PipesOverTheirLimit(const Design& net,
                                             const std::vector<std::string>& said) {
  std::vector<std::string> over;
  for (int i = 1; i <= net.network.lineCount; ++i) {
    const model::SewerLine& l = net.network.sewerLines[static_cast<size_t>(i)];
    if (Flag(l, 'E') || Flag(l, 'F') || !(l.slope > 0.0f)) continue;
    const model::DiameterRow* row = nullptr;
    for (int k = 1; k <= net.network.diameterCount; ++k) {
      if (net.network.diameterTable[static_cast<size_t>(k)].diameter == l.diameter)
        row = &net.network.diameterTable[static_cast<size_t>(k)];
    }
    if (row == nullptr) continue;
    const double d = l.diameter / 1000.0;
    const double limit = 1000.0 * FlowAt(d, l.slope, ManningN(l, row->manningN), row->maxHD);
    const double q = net.state.results[static_cast<size_t>(i)].qDesign;
    // A pipe may end fuller than its row allows only where no larger row could take it, and the
    // report then names it for its capacity or its filling.
    bool namedOffItsLimit = false;
    for (const std::string& text : said) {
      const bool offLimit = text.rfind("Q/Qf", 0) == 0 || text.rfind("H/D", 0) == 0;
      namedOffItsLimit = namedOffItsLimit || (offLimit && Named({text}, i));
    }
    if (q > limit * (1.0 + kCapacityTolerance) && !namedOffItsLimit) {
      over.push_back("line " + std::to_string(i) + ": " + std::to_string(q) + " l/s, " +
                     std::to_string(limit) + " l/s at H/D " + std::to_string(row->maxHD));
    }
  }
  return over;
}

int Unsettled(const std::vector<std::string>& said) {
  int count = 0;
  for (const std::string& text : said)
    count += text.find("Infiltration rate not settled") != std::string::npos ? 1 : 0;
  return count;
}

std::string FirstFive(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t k = 0; k < lines.size() && k < 5; ++k) text += "\n  " + lines[k];
  return text;
}

// Ground water through the pipes (at the median laid end invert): the settle comes to rest, every
// line's rate is that of the end it lays and every pipe carries the flow it was sized for.
TEST_P(SettledDesignRules, SolveSettlesEveryRateOnTheEndItLays) {
  const Network& v = GetParam();
  const double cutting = MedianEndInvert(*Solve(v, 0.0)->net);
  const auto s = Solve(v, cutting);
  const int unsettled = Unsettled(s->feedback.said);
  const std::vector<std::string> rates = RatesOffTheirEnds(Of(*s->net));
  const std::vector<std::string> over = PipesOverTheirLimit(Of(*s->net), s->feedback.said);
  std::cout << v.name << " Solve at the median end invert " << cutting << " m: " << unsettled
            << " unsettled, " << rates.size() << " rates off their ends, " << over.size()
            << " pipes over their H/D limit\n";
  EXPECT_EQ(unsettled, 0);
  EXPECT_TRUE(rates.empty()) << rates.size() << " lines:" << FirstFive(rates);
  EXPECT_TRUE(over.empty()) << over.size() << " lines:" << FirstFive(over);
}

// Three lines of 100 m in a row on falling ground, 1 ha, a given population and 200 mm each,
// designed
// with every line under water (ground water at 200 m). Infiltration by length of pipe: 100 m3 per
// day and km above ground water, 20,000 below, so that a line's rate moves its flow by 23 l/s and
// the pipes below it change size. Ground water then drops between the laid levels, and the design
// is settled again as the Solve settles it.
class SettleAfterGroundWaterDrops : public ::testing::Test {
 protected:
  void Design(float persons, float fallPerLine, const char* middleStatus) {
    f.SetDiameters({200, 250, 300, 400, 500, 600});
    f.SetUsableCriteria();
    model::ProjectCriteria& c = f.criteria;
    c.lpcd1 = c.lpcd2 = 172.8;
    c.peakFactor1 = c.peakFactor2 = 2.0;
    c.maxPeakFactor = 5.0;
    c.loadFactor = 1.0;
    c.minVelocity = 0.6;
    c.minHD = 0.3;
    c.mhHeadloss = 0.03;
    c.nVariable = "N";
    c.qmax1Option = 4;
    c.infiltrationType = 1;
    c.infiltrationFirst = 100.0;
    c.infiltrationEnd = 20000.0;
    c.groundWaterLevel = 200.0;
    f.panel.diaSelect = 3;
    for (int k = 0; k < 3; ++k) {
      const int i = f.AddLine(100.0f * k, 0, 100.0f * (k + 1), 0, "01");
      model::SewerLine& l = f.Line(i);
      l.groundUp = 100.0f - fallPerLine * k;
      l.groundDown = 100.0f - fallPerLine * (k + 1);
      l.area1 = l.area2 = 1.0f;
      l.pop1 = l.pop2 = persons;
      l.diaOption = 3;
      l.diameter = 200.0f;
    }
    f.Line(2).status = middleStatus;
    f.state.BeginCommand();
    ASSERT_EQ(BuildLineLinks(f.ctx), Outcome::Done);
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(f.ctx, dataChecked), Outcome::Done);
    ASSERT_EQ(SolveNetwork(f.ctx), Outcome::Done) << Said();
  }

  Outcome SettleAt(double groundWater) {
    f.criteria.groundWaterLevel = groundWater;
    f.feedback.log.clear();
    f.state.BeginCommand();
    return SettleNetworkDesign(f.ctx);
  }

  // Every line's rate that of its laid end, every pipe within its H/D limit at its final flow,
  // and nothing left unsettled.
  void ExpectSettled() {
    const duvra::engine::Design design{f.network, f.state, f.criteria};
    EXPECT_EQ(Unsettled(f.feedback.log), 0) << Said();
    const std::vector<std::string> rates = RatesOffTheirEnds(design);
    EXPECT_TRUE(rates.empty()) << FirstFive(rates);
    const std::vector<std::string> over = PipesOverTheirLimit(design, f.feedback.messages);
    EXPECT_TRUE(over.empty()) << FirstFive(over);
  }

  std::string Said() const {
    std::string text;
    for (const std::string& m : f.feedback.messages) text += m + "\n";
    for (const std::string& m : f.feedback.log) text += m + "\n";
    return text;
  }

  testing::NetworkFixture f{8};
};

// The head line comes out of the water and sheds 23 l/s; the middle line, sized again on its own
// wet rate for the smaller flow, takes a smaller pipe whose end lies above ground water: a second
// round sizes it on the dry rate of that end (and the line below it again).
TEST_F(SettleAfterGroundWaterDrops, ALineLaidOutOfTheWaterIsSizedAgainOnItsDryRate) {
  Design(200.0f, 0.3f, "");
  const float middleEnd = f.Line(2).invertDown;
  const float middleDiameter = f.Line(2).diameter;
  ASSERT_EQ(SettleAt(middleEnd + 0.03), Outcome::Done) << Said();
  ASSERT_LT(f.Line(2).diameter, middleDiameter) << "the middle line kept its pipe";
  ASSERT_GT(f.Line(2).invertDown, middleEnd + 0.03) << "the middle line did not come out";
  ExpectSettled();
}

// Below a pressure line no infiltration is gathered, so the last line's own flows do not change
// when the head line comes out of the water; but the pressure line, 23 l/s lighter, runs at
// another speed and its storm runoff arrives at another time: the line below must start its time
// of concentration there.
TEST_F(SettleAfterGroundWaterDrops, TheLineBelowAPressureLineTakesItsNewArrivalTime) {
  testing::TurnStormRunoffOn(f.criteria);
  Design(3000.0f, 0.8f, "F.20");
  const float pressureTime = f.Line(2).concTime;
  ASSERT_EQ(SettleAt(f.Line(2).invertDown + 0.10), Outcome::Done) << Said();
  ASSERT_GT(std::abs(f.Line(2).concTime - pressureTime), 0.05f)
      << "the pressure line's runoff arrives as before";
  // A line's time of concentration is the arrival at its start plus its travel time at the
  // velocity it settled on (to within 0.05 m/s).
  const double v = f.Result(3).vDesign;
  const double length = f.Line(3).length;
  ASSERT_GT(v, 0.1);
  EXPECT_NEAR(f.Line(3).concTime - f.Line(2).concTime, length / v / 60.0,
              length / 60.0 * (1.0 / (v - 0.05) - 1.0 / v) + 1e-3);
  ExpectSettled();
}

INSTANTIATE_TEST_SUITE_P(Networks, SettledDesignRules, ::testing::ValuesIn(kNetworks),
                         [](const ::testing::TestParamInfo<Network>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace duvra::engine
