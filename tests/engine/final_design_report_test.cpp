// What a command says about the lines it designed must hold for the design it leaves: a line is
// named over capacity ("Q/Qf = r") when its design flow ends above the full capacity of its final
// pipe, and over its filling limit ("H/D = h") when it ends fuller than its diameter row allows,
// each with its final ratio; a line that an earlier sizing of the same command found over capacity
// but that ends within its limits is not named. The velocity rule belongs to the slopes the design
// chooses: where a command keeps the slopes (Simulate, Qsolve) no line is named for its velocity.
// Qsolve right after a Solve keeps the storm design it is given. The judgements use their own
// arithmetic: Manning on the full circle, and the filling relation the H/D limit is stated in.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_check.h"
#include "engine/quick_solve.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "line_flags.h"
#include "pinned_network_options.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

constexpr double kPi = 3.14159265358979323846;
// Capacities are cut to hundredths of a l/s and flows held as 32-bit floats: ratios this close to a
// limit may fall either side of it.
constexpr double kRatioBand = 0.002;

// Full-pipe capacity (l/s) by Manning: area x R^(2/3) x sqrt(S) / n with R = D / 4.
double FullCapacity(double diameterMm, double slope, double n) {
  const double d = diameterMm / 1000.0;
  return 1000.0 * kPi * d * d / 4.0 * std::pow(d / 4.0, 2.0 / 3.0) * std::sqrt(slope) / n;
}

// Depth ratio of a part-full pipe at flow ratio x, by the fitted relation the diameter table's H/D
// limits are given in: 2 asin(sqrt x) / pi with small harmonic corrections.
double FillAt(double x) {
  return 2.0 * std::asin(std::sqrt(x)) / kPi + 0.0035 * std::sin(2.0 * kPi * x) +
         0.0033 * std::cos(kPi * x) - 0.00005;
}

using ::duvra::testing::Flag;
using ::duvra::testing::ManningN;

// Where a line ends against its limits: its flow ratio and filling, and which rule it breaks
// ("Q/Qf", "H/D" or none), with `near` when it lies so close to a limit that either way holds.
struct Standing {
  double ratio = 0.0, fill = 0.0;
  std::string off;
  bool near = false;
};

std::optional<Standing> Judge(const GeneratedNetwork& net, int i) {
  const model::SewerLine& l = net.network.sewerLines[static_cast<size_t>(i)];
  const LineResult& r = net.state.results[static_cast<size_t>(i)];
  if (Flag(l, 'E') || Flag(l, 'F') || !(l.slope > 0.0f) || !(r.qDesign > 0.0f)) return {};
  for (int k = 1; k <= net.network.diameterCount; ++k) {
    const model::DiameterRow& row = net.network.diameterTable[static_cast<size_t>(k)];
    if (row.diameter != l.diameter) continue;
    Standing s;
    s.ratio = r.qDesign / FullCapacity(l.diameter, l.slope, ManningN(l, row.manningN));
    if (s.ratio >= 1.0) {
      s.off = "Q/Qf";
      s.near = s.ratio < 1.0 + kRatioBand;
      return s;
    }
    s.fill = FillAt(s.ratio);
    s.near = s.ratio > 1.0 - kRatioBand || std::abs(s.fill - row.maxHD) < kRatioBand;
    if (s.fill >= row.maxHD) s.off = "H/D";
    return s;
  }
  return {};
}

// The rule and the number each text names a line with ("Q/Qf = r", "H/D = h > limit",
// "V = v < minimum ...", each ending "Line#n").
struct Named {
  std::string rule;
  double value = 0.0;
};

std::map<int, Named> NamedLines(const std::vector<std::string>& texts) {
  std::map<int, Named> named;
  for (const std::string& text : texts) {
    const size_t at = text.rfind("Line#");
    if (at == std::string::npos) continue;
    for (const char* rule : {"Q/Qf", "H/D", "V"}) {
      const std::string head = std::string(rule) + " = ";
      if (text.rfind(head, 0) != 0) continue;
      const int line = std::atoi(text.c_str() + at + 5);
      EXPECT_EQ(named.count(line), 0u) << "line " << line << " named twice: " << text;
      named[line] = {rule, std::atof(text.c_str() + head.size())};
    }
  }
  return named;
}

class LogFeedback : public Feedback {
 public:
  MessageAnswer ShowMessage(std::string_view text, MessageButtons) override {
    boxes.emplace_back(text);
    return MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view text) override { log.emplace_back(text); }
  void MarkError(ErrorMarkAt, int, std::string_view text) override { log.emplace_back(text); }
  bool CancelKeyPressed() override { return false; }
  void Clear() {
    boxes.clear();
    log.clear();
  }
  std::vector<std::string> boxes, log;
};

struct Pinned {
  const char* name;
  int32_t lines;
  uint32_t seed;
  bool flagged, storm;
  int infiltration;  // the generator's when 0
};

// The networks of the pinned Solve with storm runoff, and two without.
constexpr Pinned kStorm{"storm", 2'000, 7, false, true, 0};
constexpr Pinned kStormFlagged{"stormFlagged", 1'500, 9, true, true, 2};
constexpr Pinned kSmall{"small", 300, 3, false, false, 0};
constexpr Pinned kMiddle{"middle", 2'000, 11, false, false, 0};

struct Designed {
  std::unique_ptr<GeneratedNetwork> net = std::make_unique<GeneratedNetwork>();
  LogFeedback feedback;
  EngineContext ctx{net->network, net->state, net->criteria, net->panel, net->settings, feedback};

  explicit Designed(const Pinned& p) {
    bench::GenerateNetwork(p.lines, p.seed, *net);
    net->panel.excelMode = -1;
    if (p.flagged) testing::FlagEveryFifthLine(net->network, p.lines);
    if (p.storm) testing::TurnStormRunoffOn(net->criteria);
    if (p.infiltration != 0) net->criteria.infiltrationType = p.infiltration;
  }
  Outcome Solve(const char* mode) {
    net->panel.solveMode = mode;
    net->state.BeginCommand();
    int dataChecked = 0;
    if (const Outcome checked = CheckNetworkData(ctx, dataChecked); checked != Outcome::Done)
      return checked;
    return SolveNetwork(ctx);
  }
};

// Every line named is off the rule it is named for, with its final ratio, and every line off
// capacity or filling is named for it.
void ExpectNamedAsTheyEnd(const GeneratedNetwork& net, const std::vector<std::string>& log,
                          const std::string& what) {
  SCOPED_TRACE(what);
  const std::map<int, Named> named = NamedLines(log);
  int off = 0;
  for (int i = 1; i <= net.network.lineCount; ++i) {
    const std::optional<Standing> s = Judge(net, i);
    const auto it = named.find(i);
    if (!s) {
      EXPECT_EQ(it, named.end()) << "line " << i << " is not designed but named";
      continue;
    }
    off += s->off.empty() ? 0 : 1;
    if (it == named.end()) {
      EXPECT_TRUE(s->off.empty() || s->near)
          << "line " << i << " ends " << s->off << " (Q/Qf " << s->ratio << ", H/D " << s->fill
          << ") and is not named";
      continue;
    }
    const Named& n = it->second;
    if (n.rule == "V") {
      EXPECT_TRUE(s->off.empty() || s->near) << "line " << i << " named slow, ends " << s->off;
      continue;
    }
    EXPECT_TRUE(n.rule == s->off || s->near)
        << "line " << i << " named " << n.rule << " = " << n.value << ", ends Q/Qf " << s->ratio
        << ", H/D " << s->fill;
    const double own = n.rule == "Q/Qf" ? s->ratio : s->fill;
    EXPECT_NEAR(n.value, own, kRatioBand) << "line " << i << " named " << n.rule;
  }
  EXPECT_GT(off, 0) << "no line ends off its limits: the case shows nothing";
}

class StormReport : public ::testing::TestWithParam<Pinned> {};

TEST_P(StormReport, SolveNamesTheLinesAsTheyEnd) {
  Designed run(GetParam());
  ASSERT_NE(run.Solve("D"), Outcome::Cancelled);
  ExpectNamedAsTheyEnd(*run.net, run.feedback.log, "Solve");
}

// Qsolve right after Solve: the same pipes, slopes and levels, no line named that Solve did not
// name, and each named as it ends.
TEST_P(StormReport, QsolveKeepsTheStormDesign) {
  Designed run(GetParam());
  ASSERT_NE(run.Solve("D"), Outcome::Cancelled);
  const std::map<int, Named> solveNamed = NamedLines(run.feedback.log);
  const std::vector<model::SewerLine> solved(
      run.net->network.sewerLines.begin(),
      run.net->network.sewerLines.begin() + run.net->network.lineCount + 1);
  run.feedback.Clear();
  run.net->state.BeginCommand();
  QuickSolve(run.ctx);
  for (const std::string& box : run.feedback.boxes) EXPECT_NE(box, "Invert Error");
  int changed = 0;
  for (int i = 1; i <= run.net->network.lineCount; ++i) {
    const model::SewerLine& was = solved[static_cast<size_t>(i)];
    const model::SewerLine& is = run.net->network.sewerLines[static_cast<size_t>(i)];
    const bool same = was.diameter == is.diameter && was.slope == is.slope &&
                      std::abs(was.invertUp - is.invertUp) <= 1e-4f &&
                      std::abs(was.invertDown - is.invertDown) <= 1e-4f;
    if (!same && ++changed <= 5) {
      ADD_FAILURE() << "line " << i << ": " << was.diameter << " mm at " << was.slope << " from "
                    << was.invertUp << " to " << was.invertDown << " became " << is.diameter
                    << " mm at " << is.slope << " from " << is.invertUp << " to " << is.invertDown;
    }
  }
  EXPECT_EQ(changed, 0);
  for (const auto& [line, named] : NamedLines(run.feedback.log)) {
    EXPECT_EQ(solveNamed.count(line), 1u)
        << "Qsolve names line " << line << " (" << named.rule << ") that Solve did not";
  }
  ExpectNamedAsTheyEnd(*run.net, run.feedback.log, "Qsolve");
}

INSTANTIATE_TEST_SUITE_P(Pinned, StormReport, ::testing::Values(kStorm, kStormFlagged),
                         [](const ::testing::TestParamInfo<Pinned>& info) {
                           return std::string(info.param.name);
                         });

// Simulate keeps every slope, so no line is named for its velocity, though lines run slower than
// the minimum velocity at their filling (counted by the test's own arithmetic); Solve in design
// mode, which chooses the slopes, lifts them.
TEST(SimulatedReport, NamesNoLineForItsVelocity) {
  for (const Pinned& p : {kSmall, kMiddle}) {
    SCOPED_TRACE(p.name);
    Designed run(p);
    ASSERT_NE(run.Solve("S"), Outcome::Cancelled);
    const double minVelocity = run.net->criteria.minVelocity.value_or(0.0);
    const double minHD = run.net->criteria.minHD.value_or(0.0);
    int slow = 0;
    for (int i = 1; i <= run.net->network.lineCount; ++i) {
      const std::optional<Standing> s = Judge(*run.net, i);
      if (!s || !s->off.empty()) continue;
      const model::SewerLine& l = run.net->network.sewerLines[static_cast<size_t>(i)];
      // The mean velocity at the filling, by the circle's wetted area at that depth.
      const double theta = 2.0 * std::acos(1.0 - 2.0 * s->fill);
      const double d = l.diameter / 1000.0;
      const double area = d * d / 8.0 * (theta - std::sin(theta));
      const double velocity =
          run.net->state.results[static_cast<size_t>(i)].qDesign / 1000.0 / area;
      slow += s->fill > minHD && velocity < minVelocity - 0.01 ? 1 : 0;
    }
    EXPECT_GT(slow, 0) << "no slow line: the case shows nothing";
    for (const auto& [line, named] : NamedLines(run.feedback.log))
      EXPECT_NE(named.rule, "V") << "line " << line;
  }
}

}  // namespace
}  // namespace duvra::engine
