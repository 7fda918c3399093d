#include "cad/command_undo.h"

#include "cad/undo_journal.h"

namespace duvra::cad {

// A command may switch or attach any open drawing, so each gets the step; those it leaves alone
// drop their empty step.
CommandUndoStep::CommandUndoStep(Application& application, const std::string& name)
    : documents_(application.Documents().begin(), application.Documents().end()) {
  for (Document* document : documents_) document->Journal().BeginStep(name);
}

CommandUndoStep::~CommandUndoStep() {
  // A drawing closed during the command keeps no history worth ending.
  for (Document* document : documents_) document->Journal().EndStep();
}

}  // namespace duvra::cad
