// Infiltration by length of pipe takes the end rate below ground water and the first rate above
// it, read from the line's laid end invert, and every line carries the infiltration of the lines
// ending in its start manhole. The sizing reads the end invert before the branch design lays the
// line: after Solve, Qsolve and a designer's redesign the rate must still be the one of the level
// the line was laid at. The networks lie on hills, so that ground water between the pipes puts
// lines on both sides of it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/branch_design.h"
#include "engine/data_check.h"
#include "engine/quick_solve.h"
#include "engine/solve.h"
#include "network_generator.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

// The lines whose own infiltration (what they carry less what the lines entering their start
// manhole carry) is not the rate of their end invert times their length.
std::vector<std::string> WrongShares(const GeneratedNetwork& net, const std::vector<int>& lines) {
  const int n = net.network.lineCount;
  std::vector<double> entering2(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int down = net.state.links[static_cast<size_t>(i)].downLine;
    if (down >= 1 && down <= n)
      entering2[static_cast<size_t>(down)] += net.state.results[static_cast<size_t>(i)].qInfil2;
  }
  const double groundWater = model::Num(net.criteria.groundWaterLevel);
  std::vector<std::string> wrong;
  for (int i : lines) {
    const model::SewerLine& line = net.network.sewerLines[static_cast<size_t>(i)];
    const double rate = line.invertDown < groundWater ? model::Num(net.criteria.infiltrationEnd)
                                                      : model::Num(net.criteria.infiltrationFirst);
    const double expected = rate * line.length / 86400.0;
    const double own =
        net.state.results[static_cast<size_t>(i)].qInfil2 - entering2[static_cast<size_t>(i)];
    if (std::abs(own - expected) > 2e-6 + 1e-4 * expected) {
      wrong.push_back("line " + std::to_string(i) + " end invert " +
                      std::to_string(line.invertDown) + ": own " + std::to_string(own) +
                      " l/s, its rate gives " + std::to_string(expected));
    }
  }
  return wrong;
}

std::vector<int> EveryLine(const GeneratedNetwork& net) {
  std::vector<int> lines;
  for (int i = 1; i <= net.network.lineCount; ++i) lines.push_back(i);
  return lines;
}

std::string Listed(const std::vector<std::string>& wrong) {
  std::string text = std::to_string(wrong.size()) + " lines:";
  for (size_t k = 0; k < wrong.size() && k < 5; ++k) text += "\n  " + wrong[k];
  return text;
}

std::unique_ptr<GeneratedNetwork> SolvedOnHills(uint32_t seed, double groundWater) {
  auto net = std::make_unique<GeneratedNetwork>();
  bench::GenerateNetwork(static_cast<int32_t>(50 + (seed * 151) % 451), seed, *net,
                         bench::NetworkShape{true, seed % 2 == 0, 0.9 * seed});
  net->criteria.groundWaterLevel = groundWater;
  net->panel.excelMode = -1;
  net->state.BeginCommand();
  int dataChecked = 0;
  EXPECT_EQ(CheckNetworkData(net->ctx, dataChecked), Outcome::Done);
  EXPECT_EQ(SolveNetwork(net->ctx), Outcome::Done);
  return net;
}

TEST(InfiltrationLevels, SolveTakesEachRateFromTheLaidEndInvert) {
  for (uint32_t seed : {4u, 28u}) {
    for (double groundWater : {0.0, 50.0}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", ground water " +
                   std::to_string(groundWater));
      const auto net = SolvedOnHills(seed, groundWater);
      const std::vector<std::string> wrong = WrongShares(*net, EveryLine(*net));
      EXPECT_TRUE(wrong.empty()) << Listed(wrong);
    }
  }
}

// Ground water raised to the middle of the pipes after the Solve: the lines the command goes
// over take the rate of their levels, and the lines below them the new sums.
TEST(InfiltrationLevels, QsolveAndARedesignFollowARaisedGroundWater) {
  auto net = SolvedOnHills(28, 0.0);
  double lowest = 1e9, highest = -1e9;
  for (int i : EveryLine(*net)) {
    lowest = std::min(lowest, static_cast<double>(net->network.sewerLines[i].invertDown));
    highest = std::max(highest, static_cast<double>(net->network.sewerLines[i].invertDown));
  }
  net->criteria.groundWaterLevel = (lowest + highest) / 2.0;
  ASSERT_EQ(QuickSolve(net->ctx), Outcome::Done);
  std::vector<std::string> wrong = WrongShares(*net, EveryLine(*net));
  EXPECT_TRUE(wrong.empty()) << "Qsolve: " << Listed(wrong);

  // A designer's steeper head line lowers the levels of its way down: ground water just under
  // the head line's end as it lay before puts the lines below it under water.
  const int head = net->state.branches[1].firstLine;
  model::SewerLine& headLine = net->network.sewerLines[static_cast<size_t>(head)];
  net->criteria.groundWaterLevel = headLine.invertDown - 0.1;
  headLine.slope *= 3.0f;
  ASSERT_EQ(DesignBranch(net->ctx, head, kKeepStartSlope), Outcome::Done);
  ASSERT_LT(headLine.invertDown, model::Num(net->criteria.groundWaterLevel));
  std::vector<int> wayDown;
  for (int x = head; x != 0; x = net->state.links[static_cast<size_t>(x)].downLine)
    wayDown.push_back(x);
  wrong = WrongShares(*net, wayDown);
  EXPECT_TRUE(wrong.empty()) << "redesign: " << Listed(wrong);
}

// A designed line's stored slope joins its rounded inverts only to within a tenth of a millimetre,
// so its start invert less slope x length may lie just under its stored end invert. With ground
// water exactly at a stored end invert the line is not under water for the Solve; Qsolve, which
// lays each line from its start invert and slope, must judge it on the same level and keep it.
TEST(InfiltrationLevels, QsolveJudgesTheRateOnTheStoredEndInvertAsSolveDid) {
  auto net = SolvedOnHills(28, 0.0);
  net->criteria.groundWaterLevel = 0.0;
  // Lines whose end invert, computed again from the start, falls just below the stored one.
  std::vector<int> drifting;
  for (int i : EveryLine(*net)) {
    const model::SewerLine& l = net->network.sewerLines[static_cast<size_t>(i)];
    const float along = l.invertUp - l.slope * l.length;
    if (along < l.invertDown) drifting.push_back(i);
  }
  ASSERT_FALSE(drifting.empty()) << "no line whose recomputed end lies below its stored end";
  const int chosen = drifting[drifting.size() / 2];
  const float level = net->network.sewerLines[static_cast<size_t>(chosen)].invertDown;
  net->criteria.groundWaterLevel = level;
  std::vector<float> stored;
  for (int i : EveryLine(*net))
    stored.push_back(net->network.sewerLines[static_cast<size_t>(i)].invertDown);

  ASSERT_EQ(QuickSolve(net->ctx), Outcome::Done);
  std::vector<int> moved;
  for (int i : EveryLine(*net)) {
    if (net->network.sewerLines[static_cast<size_t>(i)].invertDown !=
        stored[static_cast<size_t>(i - 1)])
      moved.push_back(i);
  }
  EXPECT_TRUE(moved.empty()) << moved.size() << " laid end inverts moved by Qsolve, the first of "
                             << "line " << moved.front();
  const std::vector<std::string> wrong = WrongShares(*net, EveryLine(*net));
  EXPECT_TRUE(wrong.empty()) << "Qsolve at ground water " << level << " m (the end of line "
                             << chosen << "): " << Listed(wrong);
}

// A drawing keeps no end invert: opening it sets each line's end from its start invert, slope and
// length, which may fall a fraction of a millimetre below the end the design laid. With ground
// water typed exactly at a laid end, the reopened design must take the rates it was designed
// with: Qsolve after the reopen moves no design flow.
TEST(InfiltrationLevels, ADesignReopenedAtGroundWaterOnALaidEndKeepsItsFlows) {
  auto net = SolvedOnHills(28, 0.0);
  auto reopenedEnd = [](const model::SewerLine& l) {
    return static_cast<float>(static_cast<double>(l.invertUp) -
                              static_cast<double>(l.length) * l.slope);
  };
  // Levels typed as centimetres at the laid ends of lines that reopen just below them.
  std::vector<double> levels;
  for (int i : EveryLine(*net)) {
    const model::SewerLine& l = net->network.sewerLines[static_cast<size_t>(i)];
    if (reopenedEnd(l) < l.invertDown && levels.size() < 8)
      levels.push_back(std::nearbyint(static_cast<double>(l.invertDown) * 100.0) / 100.0);
  }
  int crossing = 0;
  for (double level : levels) {
    SCOPED_TRACE("ground water " + std::to_string(level));
    net->criteria.groundWaterLevel = level;
    net->state.BeginCommand();
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(net->ctx, dataChecked), Outcome::Done);
    ASSERT_EQ(SolveNetwork(net->ctx), Outcome::Done);
    std::vector<float> designed;
    int crossingHere = 0;
    for (int i : EveryLine(*net)) {
      model::SewerLine& l = net->network.sewerLines[static_cast<size_t>(i)];
      designed.push_back(net->state.results[static_cast<size_t>(i)].qDesign);
      const float reopened = reopenedEnd(l);
      crossingHere += (l.invertDown < level) != (reopened < level) ? 1 : 0;
      l.invertDown = reopened;
    }
    crossing += crossingHere;
    ASSERT_EQ(QuickSolve(net->ctx), Outcome::Done);
    std::vector<std::string> moved;
    for (int i : EveryLine(*net)) {
      const float now = net->state.results[static_cast<size_t>(i)].qDesign;
      if (now != designed[static_cast<size_t>(i - 1)])
        moved.push_back("line " + std::to_string(i) + ": " +
                        std::to_string(designed[static_cast<size_t>(i - 1)]) + " -> " +
                        std::to_string(now) + " l/s");
    }
    EXPECT_TRUE(moved.empty()) << crossingHere << " lines reopen across the ground water; "
                               << Listed(moved);
  }
  ASSERT_GT(crossing, 0) << "no line reopened on the other side of the ground water";
}

}  // namespace
}  // namespace duvra::engine
