#include "profile/designer/sheet_progress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_test_support/feedback_calls.h"

namespace duvra::profile::designer {
namespace {

using command::testing::FeedbackCall;

// The sheet passes' own progress never reaches the bar the sheet list holds; all else does.
TEST(ProgressHeldFeedback, HoldsTheProgressBarAndPassesOnEverythingElse) {
  const std::set<std::string> held = {"SetProgress", "SetProgressText", "SetProgressVisible shown",
                                      "SetProgressVisible hidden"};
  command::testing::ExpectEveryCall(
      [](command::Feedback& inner) { return ProgressHeldFeedback(inner); },
      [&held](const FeedbackCall& call) {
        return held.count(call.name) ? std::vector<std::string>{} : call.said;
      });
}

}  // namespace
}  // namespace duvra::profile::designer
