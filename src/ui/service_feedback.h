#pragma once
// The command feedback on the user-interface service alone: message boxes, status, progress,
// the log and the Esc poll. Without a drawing an error mark only logs its message; the drawing
// access adds the marks themselves (acad/drawing_feedback.h).

#include "command/feedback.h"
#include "ui/service.h"

namespace duvra::ui {

class ServiceFeedback : public command::Feedback {
 public:
  explicit ServiceFeedback(Service& ui) : ui_(ui) {}

  command::MessageAnswer ShowMessage(
      std::string_view text,
      command::MessageButtons buttons = command::MessageButtons::Ok) override;
  void SetStatusText(std::string_view text) override;
  void SetProgress(int percent) override;
  void SetProgressText(std::string_view text) override;
  void SetProgressVisible(bool visible) override;
  void LogText(std::string_view message) override;
  void MarkError(command::ErrorMarkAt at, int number, std::string_view message) override;
  bool CancelKeyPressed() override;

  Service& ui() const { return ui_; }

 private:
  Service& ui_;
};

}  // namespace duvra::ui
