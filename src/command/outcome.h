#pragma once
// How a command, or one step of it, ended: run to its end, cancelled with Esc, or stopped with a
// reason (nothing to work on, a fault already reported to the user, a failure). The status panel
// only mirrors it; callers decide from it what to enable next.

#include <ostream>
#include <string>
#include <utility>

namespace duvra::command {

class Outcome {
 public:
  enum Kind { Done, Cancelled, Stopped };

  // Implicit from the kind, so that a step can `return Outcome::Cancelled;`.
  Outcome(Kind kind = Done, std::string reason = {}) : kind_(kind), reason_(std::move(reason)) {}
  static Outcome StoppedBecause(std::string reason) { return Outcome(Stopped, std::move(reason)); }

  Kind GetKind() const { return kind_; }
  // What stopped the command, when the step that stopped it said; empty otherwise.
  const std::string& Reason() const { return reason_; }
  bool IsDone() const { return kind_ == Done; }

  friend bool operator==(const Outcome& outcome, Kind kind) { return outcome.kind_ == kind; }
  friend bool operator==(const Outcome& a, const Outcome& b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
  std::string reason_;
};

inline const char* KindName(Outcome::Kind kind) {
  switch (kind) {
    case Outcome::Done: return "Done";
    case Outcome::Cancelled: return "Cancelled";
    case Outcome::Stopped: return "Stopped";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << KindName(outcome.GetKind());
  if (!outcome.Reason().empty()) out << " (" << outcome.Reason() << ")";
  return out;
}

}  // namespace duvra::command
