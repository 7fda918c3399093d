#include "command/feedback.h"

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

void ProgressMeter::Show(std::int64_t done, std::int64_t total) {
  const int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
  if (percent == shown_) return;
  Send(percent);
}

void ProgressMeter::Reset() { Send(0); }

void ProgressMeter::ResetBar() {
  shown_ = 0;
  feedback_.SetProgress(0);
}

void ProgressMeter::Send(int percent) {
  shown_ = percent;
  if (panel_ == Panel::Shown) {
    ShowProgress(feedback_, percent);
  } else {
    feedback_.SetProgress(percent);
  }
}

}  // namespace duvra::command
