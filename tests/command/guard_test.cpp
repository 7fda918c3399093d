/*
 * Checks what the user sees and what the caller gets when a command ends, and how progress counts
 * become percentages on screen. Guard runs the work it is handed, catches what the work throws and
 * answers with an Outcome. The progress tests drive ProgressMeter and the feedback's own steps.
 * Messages land in a Recorder and are compared in order, so a changed sequence fails as surely as
 * a changed text.
 */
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
  // Kept apart from `said`, so the tests cannot tell whether a box came before or after a log or
  // status line.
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
  // The end of the line is left out of the record: marks at Start and at End read the same here.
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
    // Leaves the lambda by throwing, which Guard turns into Cancelled; the log line and the return
    // below are not run.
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
  EXPECT_EQ(outcome.Reason(), "Edit Error");
  EXPECT_EQ(feedback.boxes, (Said{"Edit Error"}));
  EXPECT_TRUE(feedback.said.empty());  // no Esc convention after a failure
}

TEST(Guard, AReportedStopAndACommandsOwnFailureMessage) {
  Recorder feedback;
  // A thrown Stopped hands on its text as the reason and shows nothing: the checks of `said` and
  // `boxes` below cover this run too.
  EXPECT_EQ(Guard(feedback, []() -> Outcome { throw Stopped{"loop"}; }).Reason(), "loop");
  // A handler passed by the command takes the place of the message box, and the outcome it returns
  // is what Guard gives back.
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
  // 1, 2 and 3 of 400 are 0.25, 0.5 and 0.75 %, cut down to 0. The first is still sent, since
  // nothing has been shown yet; the next two are dropped.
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
  EXPECT_EQ(hidden.Shown(), 0);
}

TEST(Guard, ANamedFailureReportShowsLogsAndLeavesThePanels) {
  struct Case {
    FailureReport report;
    Said said;
    std::string box;
    std::string reason;
  };
  using Panels = FailureReport::Panels;
  // The log line comes first, then the status, then bar and panel. `messageTail` lengthens the box
  // alone, and `reasonGiven = false` empties the reason though the outcome is still Stopped.
  const Case cases[] = {
      {{}, {}, "disk full", "disk full"},
      {{.logPrefix = "Direct stopped: ", .panels = Panels::Error},
       {"log:Direct stopped: disk full", "status:Error"},
       "disk full",
       "disk full"},
      {{.logPrefix = "Set data stopped: ", .panels = Panels::ErrorProgressCleared},
       {"log:Set data stopped: disk full", "status:Error", "bar:0", "panel:"},
       "disk full",
       "disk full"},
      {{.messageTail = " (left as it was)",
        .panels = Panels::ErrorBarCleared,
        .reasonGiven = false},
       {"status:Error", "bar:0"},
       "disk full (left as it was)",
       ""},
  };
  for (const Case& c : cases) {
    Recorder feedback;
    const Outcome outcome = Guard(
        feedback, []() -> Outcome { throw std::runtime_error("disk full"); }, c.report);
    EXPECT_EQ(outcome, Outcome::Stopped);
    EXPECT_EQ(outcome.Reason(), c.reason);
    EXPECT_EQ(feedback.said, c.said);
    EXPECT_EQ(feedback.boxes, (Said{c.box}));
  }
}

TEST(Feedback, OwnsItsProgressAndPassesAValueOnOnlyWhenItMoves) {
  Recorder feedback;
  feedback.BeginProgress();
  for (int done = 1; done <= 3; ++done) feedback.ReportProgress(done, 400);  // all 0 %
  feedback.ReportProgress(4, 8);
  feedback.ReportFraction(0.5);  // still 50 %
  feedback.ResetProgress();
  // Sends bar:0 although ResetProgress has just put it there, and blanks the panel where the reset
  // wrote 0.
  feedback.ClearProgress();
  EXPECT_EQ(feedback.said, (Said{"bar:0", "panel:0", "bar:50", "panel:50", "bar:0", "panel:0",
                                 "bar:0", "panel:"}));
  EXPECT_EQ(feedback.ProgressShown(), 0);

  // A new step shows its first value even when the last step ended on it; halves to even when
  // the step rounds to the nearest (1/8 = 12.5 % shows 12, 3/8 = 37.5 % shows 38).
  Recorder nearest;
  nearest.BeginProgress({ProgressPanel::Hidden, PercentRounding::Nearest});
  for (int done = 1; done <= 3; ++done) nearest.ReportProgress(done, 8);
  // Without Nearest the fraction is cut off, so 3 of 8 now shows 37; the repeat right after it is
  // dropped.
  nearest.BeginProgress({ProgressPanel::Hidden});
  nearest.ReportProgress(3, 8);
  nearest.ReportProgress(3, 8);
  // EveryReport turns that dropping off: the same 37 is sent twice, making three with the step
  // before.
  nearest.BeginProgress({.panel = ProgressPanel::Hidden, .sending = ProgressSending::EveryReport});
  nearest.ReportProgress(3, 8);
  nearest.ReportProgress(3, 8);
  EXPECT_EQ(nearest.said, (Said{"bar:12", "bar:25", "bar:38", "bar:37", "bar:37", "bar:37"}));
}

TEST(Feedback, ANumberedMarkCarriesItsOwnText) {
  Recorder feedback;
  // The caller gives just the place; the number 5 and the text come with the constant.
  feedback.Mark({3, LineEnd::Start}, marks::kNoGroundElevation);
  EXPECT_EQ(feedback.said, (Said{"mark:3/5/Error Gr.El.=0 (Error #5)"}));
}

}  // namespace
}  // namespace duvra::command
