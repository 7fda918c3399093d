// Solve on generated networks of every shape (street-like laterals and irregular trees, gentle
// ground and hills with hollows, spreading in every direction, 50 to 500 lines), each checked
// line by line by the independent design check.

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

// Ground water at its default level, below every pipe, and at a level between the pipes, so that
// lines lie on both sides of it.
class GeneratedDesigns : public ::testing::TestWithParam<double> {};

TEST_P(GeneratedDesigns, EveryPipeOfThirtyNetworksKeepsTheRules) {
  std::size_t lineTotal = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const Case c{seed, static_cast<std::int32_t>(50 + (seed * 151) % 451),
                 NetworkShape{seed % 3 != 0, seed % 2 == 0, 0.9 * seed}};
    SCOPED_TRACE(Describe(c));
    auto net = std::make_unique<GeneratedNetwork>();
    GenerateNetwork(c.lines, c.seed, *net, c.shape);
    net->criteria.groundWaterLevel = GetParam();
    net->state.BeginCommand();
    net->panel.excelMode = -1;  // linked by the generated manhole names
    int dataChecked = 0;
    ASSERT_EQ(engine::CheckNetworkData(net->ctx, dataChecked), engine::Outcome::Done);
    ASSERT_EQ(engine::SolveNetwork(net->ctx), engine::Outcome::Done);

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
}

INSTANTIATE_TEST_SUITE_P(GroundWater, GeneratedDesigns, ::testing::Values(0.0, 50.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "at" + std::to_string(static_cast<int>(info.param)) + "m";
                         });

}  // namespace
}  // namespace duvra::bench
