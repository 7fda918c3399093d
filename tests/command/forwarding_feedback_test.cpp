/*
 * Checks the two feedbacks that wrap another one. Each is put around a SaidFeedback, whose written
 * lines are compared with the calls made. ExpectEveryCall runs its shared table of plain calls;
 * progress steps and a mark without text are outside that table, so they are played by hand.
 */
#include "command/feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support/feedback_calls.h"

namespace duvra::command {
namespace {

using testing::ExpectEveryCall;
using testing::FeedbackCall;
using testing::SaidFeedback;
using Said = std::vector<std::string>;

TEST(ForwardingFeedback, EveryCallReachesTheInnerFeedbackAndBringsBackItsAnswer) {
  ExpectEveryCall([](Feedback& inner) { return ForwardingFeedback(inner); },
                  [](const FeedbackCall& call) { return call.said; });
}

// The step is the wrapper's own: its values reach the inner feedback as they are shown.
TEST(ForwardingFeedback, TheProgressOfAStepReachesTheInnerFeedback) {
  SaidFeedback inner;
  ForwardingFeedback forwarding(inner);
  forwarding.BeginProgress();
  forwarding.ReportProgress(1, 4);
  forwarding.ReportProgress(1, 4);
  forwarding.ReportProgress(2, 4);
  forwarding.ClearProgress();
  EXPECT_EQ(inner.said, (Said{"bar:25", "panel:25", "bar:50", "panel:50", "bar:0", "panel:"}));
  // ClearProgress blanks the display but keeps the last percentage, so 2 of 4 still reads 50.
  EXPECT_EQ(forwarding.ProgressShown(), 50);
}

TEST(UnmarkedFeedback, LogsAMarksMessageInsteadOfTheMarkAndPassesOnEverythingElse) {
  ExpectEveryCall([](Feedback& inner) { return UnmarkedFeedback(inner); },
                  [](const FeedbackCall& call) {
                    return call.name == "MarkError" ? Said{"log:Too steep"} : call.said;
                  });
  SaidFeedback inner;
  UnmarkedFeedback unmarked(inner);
  // A mark without text leaves nothing to log, so the inner feedback hears neither mark nor log
  // line.
  unmarked.MarkError({7, LineEnd::Start}, 3, "");
  EXPECT_TRUE(inner.said.empty());
}

}  // namespace
}  // namespace duvra::command
