#pragma once
// One command, one undo step: while it lives, every change a command makes to the open drawings
// is gathered into one step of each drawing's undo history, also when the command stops early
// (Esc, an error), so that Undo takes the whole command back.
//
// A command may make entities and tables by the hundred thousand: while it runs, the fresh pages
// of the heaps are given memory ahead of their use on other threads (HeapFilledAhead), rather than
// each as the command first writes it.

#include "cad/application.h"
#include "support/large_tables.h"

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
  support::HeapFilledAhead filledAhead_;
  std::vector<Document*> documents_;
};

}  // namespace duvra::cad
