/*
 * Stands in for the user interface so that engine code can run unattended in a test. Each override
 * but the cancel poll appends its text or value to a list, in call order. Nothing here empties the
 * lists, so after two commands they hold the output of both unless the test clears them.
 */
#pragma once

// Test double of the engine feedback: records every call and answers message boxes from a queue.

#include <deque>
#include <string>
#include <vector>

#include "command/feedback.h"

namespace duvra::engine::testing {

struct RecordedMark {
  ErrorMarkAt at;
  int number = 0;
  std::string message;
};

class RecordingServices : public Feedback {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> statusTexts;
  std::vector<int> progressValues;
  std::vector<std::string> progressTexts;
  std::vector<std::string> log;
  std::vector<RecordedMark> marks;
  std::deque<MessageAnswer> queuedAnswers;  // answers to the next message boxes, in order
  int cancelAfterPolls = -1;  // Esc reads as pressed from this poll on (0 = first poll); -1 never
  int pollCount = 0;

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    messages.emplace_back(text);
    // A queued answer is returned without checking it against the buttons on offer.
    if (!queuedAnswers.empty()) {
      MessageAnswer answer = queuedAnswers.front();
      queuedAnswers.pop_front();
      return answer;
    }
    // With no answer queued, retry boxes get Cancel, so code that loops on Retry comes to an end.
    switch (buttons) {
      case MessageButtons::YesNo:
      case MessageButtons::YesNoCancel: return MessageAnswer::Yes;
      case MessageButtons::RetryCancel: return MessageAnswer::Cancel;
      default: return MessageAnswer::Ok;
    }
  }
  void SetStatusText(std::string_view text) override { statusTexts.emplace_back(text); }
  void SetProgress(int percent) override { progressValues.push_back(percent); }
  void SetProgressText(std::string_view text) override { progressTexts.emplace_back(text); }
  void LogText(std::string_view message) override { log.emplace_back(message); }
  void MarkError(ErrorMarkAt at, int number, std::string_view message) override {
    marks.push_back({at, number, std::string(message)});
    // An empty text still leaves a mark but no log line.
    if (!message.empty()) log.emplace_back(message);
  }
  bool CancelKeyPressed() override {
    // Compared before the count goes up: with cancelAfterPolls at 2, two polls read false and the
    // third and later ones true.
    bool pressed = cancelAfterPolls >= 0 && pollCount >= cancelAfterPolls;
    ++pollCount;
    return pressed;
  }

  std::string LastStatus() const {
    return statusTexts.empty() ? std::string() : statusTexts.back();
  }
};

}  // namespace duvra::engine::testing
