#include "ui/service_feedback.h"

#include "ui/log_text.h"

namespace duvra::ui {

namespace {

Buttons ToUi(command::MessageButtons buttons) {
  switch (buttons) {
    case command::MessageButtons::Ok: return Buttons::ok;
    case command::MessageButtons::OkCancel: return Buttons::okCancel;
    case command::MessageButtons::YesNo: return Buttons::yesNo;
    case command::MessageButtons::YesNoCancel: return Buttons::yesNoCancel;
    case command::MessageButtons::RetryCancel: return Buttons::retryCancel;
  }
  return Buttons::ok;
}

command::MessageAnswer ToCommand(Answer answer) {
  switch (answer) {
    case Answer::ok: return command::MessageAnswer::Ok;
    case Answer::cancel: return command::MessageAnswer::Cancel;
    case Answer::yes: return command::MessageAnswer::Yes;
    case Answer::no: return command::MessageAnswer::No;
    case Answer::retry: return command::MessageAnswer::Retry;
  }
  return command::MessageAnswer::Ok;
}

}  // namespace

command::MessageAnswer ServiceFeedback::ShowMessage(std::string_view text,
                                                    command::MessageButtons buttons) {
  return ToCommand(ui_.message(text, ToUi(buttons)));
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

void ServiceFeedback::LogText(std::string_view message) { ui::LogText(ui_, message); }

void ServiceFeedback::MarkError(command::ErrorMarkAt, int, std::string_view message) {
  if (!message.empty()) LogText(message);
}

bool ServiceFeedback::CancelKeyPressed() { return ui_.cancelKeyPressed(); }

}  // namespace duvra::ui
