#pragma once
// A ui::Service that answers every box with its default button, as a user pressing Enter would
// (or always with `answer` when set), gives `fileName` to every file dialog (none when empty) and
// `point` to every point request (none when empty), declines input requests, never sees Esc, and
// keeps what was said: the boxes, the status and the log. It counts the running command's looks
// at the window system (Esc polls and repaints). For tests and benchmarks that drive commands end
// to end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/service.h"

namespace duvra::ui::testing {

class DefaultService : public Service, StatusSink, ProgressSink, LogSink {
 public:
  DefaultService() { connectSinks(this, this, this); }

  MessageAnswer message(std::string_view text, MessageButtons buttons,
                        DefaultButton button) override {
    messages.emplace_back(text);
    return answer.value_or(DefaultAnswer(buttons, button));
  }
  std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> openFileName(const FileRequest&) override { return Chosen(); }
  std::optional<std::string> saveFileName(const FileRequest& request) override {
    suggested = request.initialName;
    return Chosen();
  }
  std::optional<Point> getPoint(const PointRequest&) override { return point; }
  void showDrawingWindow() override {}
  void showProgramWindow() override {}
  void acquireKeyboard() override {}
  bool cancelKeyPressed() override {
    Look();
    return false;
  }
  void repaintWindows() override { Look(); }
  void beginCommand() override {}
  void endCommand() override {}

  void setStatus(std::string_view text) override { status = text; }
  void setProgressValue(int) override {}
  void setProgressText(std::string_view) override {}
  void setProgressVisible(bool) override {}
  std::string logText() const override { return log; }
  void setLogText(std::string_view text) override { log = text; }

  // The boxes since the last call and the end of the log, for a failure message.
  std::string Said() {
    std::string said = "messages:";
    for (const auto& m : messages) said += "\n  " + m;
    said += "\nlog tail:\n" + log.substr(log.size() > 600 ? log.size() - 600 : 0);
    messages.clear();
    return said;
  }

  std::optional<MessageAnswer> answer;
  std::string fileName;   // what the file dialogs give; empty: they are cancelled
  std::string suggested;  // the name the last save dialog suggested
  std::optional<Point> point;
  std::vector<std::string> messages;
  std::string status, log;
  std::int64_t looks = 0;
  // Runs at every look, once it is counted: what the window system might do there (a timer, a
  // second window).
  std::function<void()> whileLooking;

 private:
  void Look() {
    ++looks;
    if (whileLooking) whileLooking();
  }
  std::optional<std::string> Chosen() const {
    if (fileName.empty()) return std::nullopt;
    return fileName;
  }
};

}  // namespace duvra::ui::testing
