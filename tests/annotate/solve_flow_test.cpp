// Solve on a network whose criteria give no flow: it designs as usual, then says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "acad/solve_drawing.h"
#include "annotate/annotate_bench.h"

namespace duvra::annotate::testing {
namespace {

bool Said(const SolvedPlan& plan, std::string_view text) {
  const std::vector<std::string> messages = plan.ui.messages();
  return std::count(messages.begin(), messages.end(), std::string(text)) == 1;
}

TEST(SolveFlow, ANetworkWithoutWaterUseIsDesignedAndTheUserIsTold) {
  SolvedPlan plan;
  ASSERT_EQ(plan.engine.solveState, 2);
  EXPECT_FALSE(Said(plan, acad::kNoDesignFlow)) << "the network with water use carries flow";

  // No water use, infiltration, inflow or added flow: nothing reaches any pipe.
  for (model::CriteriaNumber* value :
       {&plan.criteria.lpcd1, &plan.criteria.lpcd2, &plan.criteria.infiltrationFirst,
        &plan.criteria.infiltrationEnd, &plan.criteria.inflowFirst, &plan.criteria.inflowEnd})
    *value = 0.0;
  for (int line = 1; line <= plan.LineCount(); ++line) plan.Record(line).qAdd = 0.0f;
  plan.ui.expectMessage(std::string(acad::kNoDesignFlow), ui::MessageAnswer::Ok);
  ASSERT_EQ(acad::SolveDrawing(plan.context, false), command::Outcome::Done);
  for (int line = 1; line <= plan.LineCount(); ++line)
    ASSERT_EQ(plan.engine.results[static_cast<std::size_t>(line)].qDesign, 0.0f) << line;
  EXPECT_TRUE(Said(plan, acad::kNoDesignFlow));
  EXPECT_TRUE(plan.Logged(std::string(acad::kNoDesignFlow)));
}

}  // namespace
}  // namespace duvra::annotate::testing
