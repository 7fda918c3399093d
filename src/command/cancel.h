#pragma once
// The one way a command is cancelled or stopped from deep inside its work: the poll throws
// Cancelled, a stop already reported to the user throws Stopped, and the guard around the command
// body (command/guard.h) answers the outcome (after Esc leaving the Esc convention). Steps that
// return an Outcome pass it up instead.

#include <string>

#include "command/feedback.h"

namespace duvra::command {

struct Cancelled {};
struct Stopped {
  std::string reason;
};

// Polls Esc; throws Cancelled when it was pressed.
inline void PollCancel(Feedback& feedback) {
  if (feedback.CancelKeyPressed()) throw Cancelled{};
}

}  // namespace duvra::command
