#pragma once
// One command, one undo step: while it lives, every change a command makes to the open drawings
// is gathered into one step of each drawing's undo history, also when the command stops early
// (Esc, an error), so that Undo takes the whole command back. While one lives a command runs: a
// drawing whose close is asked for meanwhile closes as the outermost step ends.

#include "cad/application.h"

#include <string>
#include <vector>

namespace duvra::cad {

class CommandUndoStep {
 public:
  CommandUndoStep(Application& application, const std::string& name);
  ~CommandUndoStep();
  CommandUndoStep(const CommandUndoStep&) = delete;
  CommandUndoStep& operator=(const CommandUndoStep&) = delete;

 private:
  Application& application_;
  std::vector<Document*> documents_;
};

}  // namespace duvra::cad
