/*
 * Turns counts and fractions into percentages and carries them to the progress bar and panel. A
 * report is rounded by the step's style, dropped if it equals the percentage shown last (unless
 * the style sends every report), and otherwise goes out through Send, which remembers it for the
 * next comparison.
 */
#include "command/feedback.h"

#include "support/numbers.h"

namespace duvra::command {

void LeaveReady(Feedback& feedback) {
  feedback.SetStatusText("Ready");
  feedback.SetProgress(0);
  feedback.SetProgressText("");
}

void ShowProgress(Feedback& feedback, int percent) {
  feedback.SetProgress(percent);
  feedback.SetProgressText(std::to_string(percent));
}

int PercentOf(std::int64_t done, std::int64_t total, PercentRounding rounding) {
  if (total <= 0) return 0;
  // Multiplying before the integer division keeps the fraction: 2 of 3 gives 200 / 3 = 66, where
  // Nearest gives 67.
  if (rounding == PercentRounding::Down) return static_cast<int>(100 * done / total);
  return static_cast<int>(
      support::RoundHalfEven(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

int PercentOf(double fraction, PercentRounding rounding) {
  const double percent = 100.0 * fraction;
  return static_cast<int>(rounding == PercentRounding::Down ? support::Int(percent)
                                                            : support::RoundHalfEven(percent));
}

void ProgressStep::Report(Feedback& feedback, std::int64_t done, std::int64_t total) {
  ReportPercent(feedback, PercentOf(done, total, style_.rounding));
}

void ProgressStep::ReportPercent(Feedback& feedback, int percent) {
  // shown_ starts at -1, so a first report of 0 percent still goes out.
  if (percent != shown_ || style_.sending == ProgressSending::EveryReport) Send(feedback, percent);
}

void ProgressStep::Reset(Feedback& feedback) { Send(feedback, 0); }

void ProgressStep::ResetBar(Feedback& feedback) {
  shown_ = 0;
  feedback.SetProgress(0);
}

void ProgressStep::Send(Feedback& feedback, int percent) {
  shown_ = percent;
  if (style_.panel == ProgressPanel::Shown) {
    ShowProgress(feedback, percent);
  } else {
    feedback.SetProgress(percent);
  }
}

void ProgressStep::ReportFraction(Feedback& feedback, double fraction) {
  ReportPercent(feedback, PercentOf(fraction, style_.rounding));
}

// Leaves step_ as it was: its last percentage is still remembered, so the next step needs
// BeginProgress for an equal first value to be sent.
void Feedback::ClearProgress() {
  SetProgress(0);
  SetProgressText("");
}

}  // namespace duvra::command
