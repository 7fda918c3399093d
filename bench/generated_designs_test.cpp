// Solve on generated networks of every shape (street-like laterals and irregular trees, gentle
// ground and hills with hollows, spreading in every direction, 50 to 500 lines), each checked
// line by line by the independent design check, with ground water below every pipe and through
// the middle of the pipes.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "design_checker.h"
#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"

namespace duvra::bench {
namespace {

struct Case {
  std::uint32_t seed;
  std::int32_t lines;
  NetworkShape shape;
};

std::string Describe(const Case& c) {
  return "seed " + std::to_string(c.seed) + ", " + std::to_string(c.lines) + " lines" +
         (c.shape.relief ? ", hills" : "") + (c.shape.irregular ? ", irregular" : "") +
         ", heading " + std::to_string(c.shape.heading);
}

// Where ground water stands: at a fixed level (0 m and 50 m lie below every pipe of these towns,
// whose ground is near 100 m), or at the median of the network's own laid end inverts, so that
// about half of the lines lie under it.
struct GroundWater {
  const char* name;
  double level;  // for the fixed levels
  bool median;
};

std::unique_ptr<GeneratedNetwork> Solved(const Case& c, double groundWater) {
  auto net = std::make_unique<GeneratedNetwork>();
  GenerateNetwork(c.lines, c.seed, *net, c.shape);
  net->criteria.groundWaterLevel = groundWater;
  net->state.BeginCommand();
  net->panel.excelMode = -1;  // linked by the generated manhole names
  int dataChecked = 0;
  EXPECT_EQ(engine::CheckNetworkData(net->ctx, dataChecked), engine::Outcome::Done);
  EXPECT_EQ(engine::SolveNetwork(net->ctx), engine::Outcome::Done);
  return net;
}

// The median end invert of the network as laid with ground water below every pipe.
double MedianEndInvert(const Case& c) {
  const auto net = Solved(c, 0.0);
  std::vector<float> ends;
  for (int i = 1; i <= net->network.lineCount; ++i)
    ends.push_back(net->network.sewerLines[static_cast<std::size_t>(i)].invertDown);
  std::nth_element(ends.begin(), ends.begin() + static_cast<long>(ends.size() / 2), ends.end());
  return ends[ends.size() / 2];
}

class GeneratedDesigns : public ::testing::TestWithParam<GroundWater> {};

TEST_P(GeneratedDesigns, EveryPipeOfThirtyNetworksKeepsTheRules) {
  std::size_t lineTotal = 0;
  std::size_t underWater = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const Case c{seed, static_cast<std::int32_t>(50 + (seed * 151) % 451),
                 NetworkShape{seed % 3 != 0, seed % 2 == 0, 0.9 * seed}};
    SCOPED_TRACE(Describe(c));
    const double level = GetParam().median ? MedianEndInvert(c) : GetParam().level;
    const auto net = Solved(c, level);
    if (::testing::Test::HasFailure()) return;
    for (int i = 1; i <= net->network.lineCount; ++i)
      underWater += net->network.sewerLines[static_cast<std::size_t>(i)].invertDown < level ? 1 : 0;

    testing::DesignCheckInputs inputs;
    inputs.network = &net->network;
    inputs.results = &net->state.results;
    inputs.criteria = &net->criteria;
    inputs.messages = net->feedback.messages;
    const model::NetworkTables& network = net->network;
    // The generator's own account of each line's catchment, not the records it wrote.
    const std::vector<GeneratedCatchment>& catchments = net->catchments;
    inputs.catchmentOf = [&catchments](int i) -> std::optional<testing::Catchment> {
      const GeneratedCatchment& c = catchments[static_cast<std::size_t>(i)];
      return testing::Catchment{c.area1, c.area2, c.persons1, c.persons2};
    };
    const std::vector<std::string> faults = testing::CheckDesign(inputs);
    std::string listed;
    for (std::size_t k = 0; k < faults.size() && k < 15; ++k) listed += "\n  " + faults[k];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed;
    lineTotal += static_cast<std::size_t>(network.lineCount);
  }
  EXPECT_GT(lineTotal, 30u * 50u);
  std::cout << "ground water " << GetParam().name << ": " << underWater << " of " << lineTotal
            << " lines end under water\n";
  if (GetParam().median) {
    // The level cuts through the pipes: a good share of the lines on each side of it.
    EXPECT_GT(underWater, lineTotal / 3);
    EXPECT_LT(underWater, lineTotal * 2 / 3);
  } else {
    EXPECT_EQ(underWater, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(GroundWater, GeneratedDesigns,
                         ::testing::Values(GroundWater{"at0m", 0.0, false},
                                           GroundWater{"at50m", 50.0, false},
                                           GroundWater{"atMedianEndInvert", 0.0, true}),
                         [](const ::testing::TestParamInfo<GroundWater>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace duvra::bench
