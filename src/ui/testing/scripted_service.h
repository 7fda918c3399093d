#pragma once
// A ui::Service for tests: answers come from a script written before the command runs, every
// interaction is recorded, and anything the script did not foresee fails the running GoogleTest
// test (the command still gets a harmless answer so that the test can go on and report more).

#include "ui/service.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace duvra::ui::testing {

enum class InteractionKind { Message, Input, OpenFile, SaveFile, Point };

struct Interaction {
  InteractionKind kind = InteractionKind::Message;
  std::string text;  // message text, input prompt, dialog title or point prompt
  MessageButtons buttons = MessageButtons::Ok;
  DefaultButton defaultButton = DefaultButton::First;
  std::string answer;  // as shown to a reader: "Yes", a file name, "1,2,0", "(cancelled)"
  bool expected = true;
};

class ScriptedService final : public Service {
 public:
  ScriptedService();
  // Fails the test when steps of the script were never reached.
  ~ScriptedService() override;

  // Script, consumed in order. A text given here must match exactly.
  ScriptedService& expectMessage(std::string text, MessageAnswer answer);
  ScriptedService& expectInput(std::string prompt, std::optional<std::string> answer);
  ScriptedService& expectOpenFile(std::optional<std::string> fileName);
  ScriptedService& expectSaveFile(std::optional<std::string> fileName);
  ScriptedService& expectPoint(std::string prompt, std::optional<Point> point);
  // The n-th call of cancelKeyPressed (counted from 1 over the service's life) finds Esc pressed;
  // it stays pressed until the next acquireKeyboard.
  ScriptedService& pressEscapeAtPoll(int pollNumber);
  // Runs as each message box comes up, before the script is consulted: a test may script the
  // box from its text, or make it take the focus as a real box does.
  std::function<void(std::string_view text)> whileMessageShown;
  // Runs as each point is picked, before the script is consulted.
  std::function<void()> whilePointPicked;
  // Runs at each Esc poll, once it is counted: what the window system might deliver there (a
  // close of a window or of the drawing).
  std::function<void()> whilePolled;

  // Record.
  const std::vector<Interaction>& interactions() const { return interactions_; }
  std::vector<std::string> messages() const;  // message box texts in order
  // The file or folder each file dialog started with, in order.
  const std::vector<std::string>& proposedFileNames() const { return proposedFileNames_; }
  const std::vector<std::string>& statusHistory() const { return sinks_.statusHistory; }
  std::string status() const;
  int progressValue() const { return sinks_.progressValue; }
  // Every value the bar was set to, in order.
  const std::vector<int>& progressHistory() const { return sinks_.progressHistory; }
  const std::string& progressText() const { return sinks_.progressText; }
  bool progressVisible() const { return sinks_.progressVisible; }
  std::string logText() const { return sinks_.log; }
  std::vector<std::string> logLines() const;  // the log split at "\r\n"
  int pollCount() const { return polls_; }
  int acquireCount() const { return acquires_; }
  int drawingWindowShown() const { return drawingShown_; }
  int programWindowShown() const { return programShown_; }
  int commandDepth() const { return commandDepth_; }
  bool scriptFinished() const { return script_.empty(); }

  // Service
  MessageAnswer message(std::string_view text, MessageButtons buttons,
                        DefaultButton defaultButton) override;
  std::optional<std::string> inputText(std::string_view prompt,
                                       std::string_view initialText) override;
  std::optional<std::string> openFileName(const FileRequest& request) override;
  std::optional<std::string> saveFileName(const FileRequest& request) override;
  std::optional<Point> getPoint(const PointRequest& request) override;
  void showDrawingWindow() override { ++drawingShown_; }
  void showProgramWindow() override { ++programShown_; }
  void acquireKeyboard() override;
  bool cancelKeyPressed() override;
  void beginCommand() override { ++commandDepth_; }
  void endCommand() override;

 private:
  struct Step {
    InteractionKind kind;
    std::string text;  // empty for file dialogs: any title
    std::optional<MessageAnswer> answer;
    std::optional<std::string> textAnswer;
    std::optional<Point> point;
  };

  // The next step when it is of this kind; records an unexpected interaction otherwise.
  std::optional<Step> take(InteractionKind kind, std::string_view text);
  // An input or file-name request: the scripted text, or nothing (cancelled), recorded.
  std::optional<std::string> textAnswer(InteractionKind kind, std::string_view text);

  class RecordingSinks final : public StatusSink, public ProgressSink, public LogSink {
   public:
    void setStatus(std::string_view text) override { statusHistory.emplace_back(text); }
    void setProgressValue(int percent) override {
      progressValue = percent;
      progressHistory.push_back(percent);
    }
    void setProgressText(std::string_view text) override { progressText = text; }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    std::string logText() const override { return log; }
    void setLogText(std::string_view text) override { log = text; }

    std::vector<std::string> statusHistory;
    int progressValue = 0;
    std::vector<int> progressHistory;
    std::string progressText;
    bool progressVisible = false;
    std::string log;
  };

  std::deque<Step> script_;
  std::vector<std::string> proposedFileNames_;
  std::vector<Interaction> interactions_;
  RecordingSinks sinks_;
  std::vector<int> escapePolls_;
  bool escapeLatched_ = false;
  int polls_ = 0;
  int acquires_ = 0;
  int drawingShown_ = 0;
  int programShown_ = 0;
  int commandDepth_ = 0;
};

std::string_view ToString(InteractionKind kind);

}  // namespace duvra::ui::testing
