#pragma once
// The guard around a command body. Esc (Cancelled thrown by PollCancel) leaves the Esc
// convention and answers Cancelled; a reported stop answers Stopped with its reason; a failure is
// handed to `onFailure`, which shows the message the command gives for it and answers how the
// command ended (Stopped with the failure's text unless it says otherwise); a FailureReport names
// what the command shows for it.

#include <concepts>
#include <exception>
#include <string>
#include <string_view>

#include "command/cancel.h"
#include "command/outcome.h"

namespace duvra::command {

// The text a failure is shown with.
inline std::string FailureText(const std::exception& failure) { return failure.what(); }

template <class Body, class OnFailure>
requires std::invocable<OnFailure&, const std::exception&> Outcome Guard(Feedback& feedback,
                                                                         Body&& body,
                                                                         OnFailure&& onFailure) {
  try {
    return body();
  } catch (const Cancelled&) {
    LeaveReady(feedback);
    return Outcome::Cancelled;
  } catch (const Stopped& stop) {
    return Outcome::StoppedBecause(stop.reason);
  } catch (const std::exception& failure) {
    return onFailure(failure);
  }
}

// What a command shows when a failure ends it: the failure's text in a message box (with the
// command's own tail), a line in the log, the panels it leaves, and whether the outcome carries
// the text. The default is the plain failure: its text in a message box, nothing else.
struct FailureReport {
  enum class Panels {
    AsTheyAre,
    Error,                 // "Error" in the status panel
    ErrorBarCleared,       // and the bar at 0
    ErrorProgressCleared,  // and the bar at 0 and the progress panel empty
  };
  std::string_view messageHead = {};  // before the failure's text in the box
  std::string_view messageTail = {};  // after it
  std::string_view logPrefix = {};    // logged before the failure's text; nothing when empty
  Panels panels = Panels::AsTheyAre;
  bool reasonGiven = true;  // the outcome carries the failure's text as its reason
};

// Shows `failure` as `report` says and answers the stop.
Outcome ReportFailure(Feedback& feedback, const FailureReport& report,
                      const std::exception& failure);

template <class Body>
Outcome Guard(Feedback& feedback, Body&& body, const FailureReport& report = {}) {
  return Guard(feedback, body, [&feedback, &report](const std::exception& failure) {
    return ReportFailure(feedback, report, failure);
  });
}

}  // namespace duvra::command
