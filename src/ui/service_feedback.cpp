/*
 * Forwards each feedback call of a running command to the user-interface service or to the status
 * and progress sinks it hands out. The object holds no state but a reference to that service,
 * which must outlive it.
 */
#include "ui/service_feedback.h"

#include "ui/log_text.h"

namespace duvra::ui {

command::MessageAnswer ServiceFeedback::ShowMessage(std::string_view text,
                                                    command::MessageButtons buttons) {
  return ui_.message(text, buttons);
}

void ServiceFeedback::SetStatusText(std::string_view text) { ui_.status().setStatus(text); }

void ServiceFeedback::SetProgress(int percent) {
  ui_.progress().setProgressValue(percent);
  ui_.repaintWindows();
}

void ServiceFeedback::SetProgressText(std::string_view text) {
  ui_.progress().setProgressText(text);
}

void ServiceFeedback::SetProgressVisible(bool visible) {
  ui_.progress().setProgressVisible(visible);
}

// The qualified name reaches the free function; unqualified, the one-argument member would hide
// it.
void ServiceFeedback::LogText(std::string_view message) { ui::LogText(ui_, message); }

void ServiceFeedback::MarkError(command::ErrorMarkAt, int, std::string_view message) {
  if (!message.empty()) LogText(message);
}

bool ServiceFeedback::CancelKeyPressed() { return ui_.cancelKeyPressed(); }

}  // namespace duvra::ui
