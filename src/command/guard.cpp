/*
 * Shows a caught failure as its report asks, in the order message box, log, panels, and then
 * answers the stop.
 */
#include "command/guard.h"

namespace duvra::command {

Outcome ReportFailure(Feedback& feedback, const FailureReport& report,
                      const std::exception& failure) {
  const std::string text = FailureText(failure);
  feedback.ShowMessage(std::string(report.messageHead) + text + std::string(report.messageTail));
  if (!report.logPrefix.empty()) feedback.LogText(std::string(report.logPrefix) + text);
  using Panels = FailureReport::Panels;
  // Both cleared settings include the "Error" status, so only AsTheyAre skips it.
  if (report.panels != Panels::AsTheyAre) feedback.SetStatusText("Error");
  if (report.panels == Panels::ErrorBarCleared) feedback.SetProgress(0);
  if (report.panels == Panels::ErrorProgressCleared) feedback.ClearProgress();
  // Without reasonGiven the outcome is still Stopped, but its Reason() is empty.
  return report.reasonGiven ? Outcome::StoppedBecause(text) : Outcome(Outcome::Stopped);
}

}  // namespace duvra::command
