#pragma once
// The guard around a command body. Esc (Cancelled thrown by PollCancel) leaves the Esc
// convention and answers Cancelled; a reported stop answers Stopped with its reason; a failure is
// handed to `onFailure`, which shows the message the command gives for it and answers how the
// command ended (Stopped with the failure's text unless it says otherwise).

#include <exception>
#include <string>

#include "command/cancel.h"
#include "command/outcome.h"

namespace duvra::command {

// The text a failure is shown with.
inline std::string FailureText(const std::exception& failure) { return failure.what(); }

template <class Body, class OnFailure>
Outcome Guard(Feedback& feedback, Body&& body, OnFailure&& onFailure) {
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

// The plain failure: its description in a message box.
template <class Body>
Outcome Guard(Feedback& feedback, Body&& body) {
  return Guard(feedback, body, [&feedback](const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure));
    return Outcome::StoppedBecause(FailureText(failure));
  });
}

}  // namespace duvra::command
