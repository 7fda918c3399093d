#include "command/guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace duvra::command {
namespace {

// Records what reaches the user, in one stream: "status:..", "bar:..", "panel:..", "log:..".
class Recorder final : public Feedback {
 public:
  std::vector<std::string> said;
  std::vector<std::string> boxes;
  bool escPressed = false;

  MessageAnswer ShowMessage(std::string_view text, MessageButtons) override {
    boxes.emplace_back(text);
    return MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view text) override {
    said.push_back("status:" + std::string(text));
  }
  void SetProgress(int percent) override { said.push_back("bar:" + std::to_string(percent)); }
  void SetProgressText(std::string_view text) override {
    said.push_back("panel:" + std::string(text));
  }
  void LogText(std::string_view text) override { said.push_back("log:" + std::string(text)); }
  void MarkError(ErrorMarkAt at, int number, std::string_view text) override {
    said.push_back("mark:" + std::to_string(at.objectIndex) + "/" + std::to_string(number) + "/" +
                   std::string(text));
  }
  bool CancelKeyPressed() override { return escPressed; }
};

using Said = std::vector<std::string>;

TEST(Guard, EscDeepInTheWorkLeavesTheEscConventionAndAnswersCancelled) {
  Recorder feedback;
  feedback.escPressed = true;
  const Outcome outcome = Guard(feedback, [&]() -> Outcome {
    feedback.SetStatusText("Working");
    PollCancel(feedback);
    feedback.LogText("never reached");
    return Outcome::Done;
  });
  EXPECT_EQ(outcome, Outcome::Cancelled);
  EXPECT_EQ(feedback.said, (Said{"status:Working", "status:Ready", "bar:0", "panel:"}));
  EXPECT_TRUE(feedback.boxes.empty());
}

TEST(Guard, AFailureIsShownWithItsTextAndStopsTheCommand) {
  Recorder feedback;
  const Outcome outcome =
      Guard(feedback, []() -> Outcome { throw std::runtime_error("Edit Error"); });
  EXPECT_EQ(outcome, Outcome::Stopped);
  EXPECT_EQ(outcome.reason(), "Edit Error");
  EXPECT_EQ(feedback.boxes, (Said{"Edit Error"}));
  EXPECT_TRUE(feedback.said.empty());  // no Esc convention after a failure
}

TEST(Guard, AReportedStopAndACommandsOwnFailureMessage) {
  Recorder feedback;
  EXPECT_EQ(Guard(feedback, []() -> Outcome { throw Stopped{"loop"}; }).reason(), "loop");
  const Outcome own = Guard(
      feedback, []() -> Outcome { throw std::runtime_error("disk"); },
      [&](const std::exception& failure) {
        feedback.LogText("Error");
        return Outcome::StoppedBecause(FailureText(failure));
      });
  EXPECT_EQ(own, Outcome::Stopped);
  EXPECT_EQ(feedback.said, (Said{"log:Error"}));
  EXPECT_TRUE(feedback.boxes.empty());
  EXPECT_EQ(Guard(feedback, [] { return Outcome(Outcome::Done); }), Outcome::Done);
}

TEST(ProgressMeter, SendsOnlyWhenThePercentageMoves) {
  Recorder feedback;
  ProgressMeter meter(feedback);
  for (int done = 1; done <= 3; ++done) meter.Show(done, 400);  // all 0 %
  meter.Show(4, 8);
  meter.Show(0, 0);  // nothing to count reads as 0 %
  meter.Reset();     // already at 0: still sent, the bar is put back on purpose
  EXPECT_EQ(feedback.said, (Said{"bar:0", "panel:0", "bar:50", "panel:50", "bar:0", "panel:0",
                                 "bar:0", "panel:0"}));
  Recorder barOnly;
  ProgressMeter hidden(barOnly, ProgressMeter::Panel::Hidden);
  hidden.Show(1, 4);
  hidden.ResetBar();
  EXPECT_EQ(barOnly.said, (Said{"bar:25", "bar:0"}));
  EXPECT_EQ(hidden.shown(), 0);
}

TEST(Feedback, ANumberedMarkCarriesItsOwnText) {
  Recorder feedback;
  feedback.Mark({3, LineEnd::Start}, marks::kNoGroundElevation);
  EXPECT_EQ(feedback.said, (Said{"mark:3/5/Error Gr.El.=0 (Error #5)"}));
}

}  // namespace
}  // namespace duvra::command
