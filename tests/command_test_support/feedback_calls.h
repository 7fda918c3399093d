#pragma once
// Every call of the command feedback, for the tests of the feedbacks that wrap another: a double
// that writes down each call it hears as one line, and a table with one case per call.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/feedback.h"

namespace duvra::command::testing {

// Writes down every call as one line of text. Its message boxes answer Retry and its Esc poll
// says pressed, answers that no feedback gives by default.
class SaidFeedback final : public Feedback {
 public:
  std::vector<std::string> said;

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    said.push_back("message:" + std::string(text) + "/" +
                   std::to_string(static_cast<int>(buttons)));
    return MessageAnswer::Retry;
  }
  void SetStatusText(std::string_view text) override {
    said.push_back("status:" + std::string(text));
  }
  void SetProgress(int percent) override { said.push_back("bar:" + std::to_string(percent)); }
  void SetProgressText(std::string_view text) override {
    said.push_back("panel:" + std::string(text));
  }
  void SetProgressVisible(bool visible) override {
    said.push_back(visible ? "bar shown" : "bar hidden");
  }
  void LogText(std::string_view text) override { said.push_back("log:" + std::string(text)); }
  void MarkError(ErrorMarkAt at, int number, std::string_view text) override {
    said.push_back("mark:" + std::to_string(at.objectIndex) +
                   (at.end == LineEnd::Start ? "/start/" : "/end/") + std::to_string(number) + "/" +
                   std::string(text));
  }
  bool CancelKeyPressed() override {
    said.push_back("esc poll");
    return true;
  }
};

// One call of the feedback: what a SaidFeedback writes down when it reaches it, and the answer
// it gives back ("" for a call without one).
struct FeedbackCall {
  std::string name;
  std::function<std::string(Feedback&)> make;
  std::vector<std::string> said;
  std::string answer;
};

// A call that gives no answer, as a case's `make`.
inline std::function<std::string(Feedback&)> NoAnswer(std::function<void(Feedback&)> call) {
  return [call = std::move(call)](Feedback& feedback) {
    call(feedback);
    return std::string();
  };
}

// One case for each virtual call of Feedback.
inline std::vector<FeedbackCall> EveryFeedbackCall() {
  return {
      {"ShowMessage",
       [](Feedback& f) {
         return std::to_string(static_cast<int>(f.ShowMessage("Go on?", MessageButtons::YesNo)));
       },
       {"message:Go on?/2"},
       std::to_string(static_cast<int>(MessageAnswer::Retry))},
      {"SetStatusText",
       NoAnswer([](Feedback& f) { f.SetStatusText("Check data"); }),
       {"status:Check data"},
       ""},
      {"SetProgress", NoAnswer([](Feedback& f) { f.SetProgress(42); }), {"bar:42"}, ""},
      {"SetProgressText", NoAnswer([](Feedback& f) { f.SetProgressText("42"); }), {"panel:42"}, ""},
      {"SetProgressVisible shown",
       NoAnswer([](Feedback& f) { f.SetProgressVisible(true); }),
       {"bar shown"},
       ""},
      {"SetProgressVisible hidden",
       NoAnswer([](Feedback& f) { f.SetProgressVisible(false); }),
       {"bar hidden"},
       ""},
      {"LogText",
       NoAnswer([](Feedback& f) { f.LogText("Get sewer data"); }),
       {"log:Get sewer data"},
       ""},
      {"MarkError",
       NoAnswer([](Feedback& f) {
         f.MarkError({7, LineEnd::End}, 3, "Too steep");
       }),
       {"mark:7/end/3/Too steep"},
       ""},
      {"CancelKeyPressed",
       [](Feedback& f) { return std::string(f.CancelKeyPressed() ? "pressed" : "not pressed"); },
       {"esc poll"},
       "pressed"},
  };
}

// Runs every case through the feedback `wrap` makes around a SaidFeedback: each brings back the
// inner feedback's answer, and the inner feedback hears what `expected` gives for the case.
template <class Wrap, class Expected>
void ExpectEveryCall(Wrap wrap, Expected expected) {
  for (const FeedbackCall& call : EveryFeedbackCall()) {
    SCOPED_TRACE(call.name);
    SaidFeedback inner;
    auto wrapper = wrap(inner);
    EXPECT_EQ(call.make(wrapper), call.answer);
    EXPECT_EQ(inner.said, expected(call));
  }
}

}  // namespace duvra::command::testing
