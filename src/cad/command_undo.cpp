#include "cad/command_undo.h"

#include "cad/undo_journal.h"

namespace duvra::cad {

// A command may switch or attach any open drawing, so each gets the step; those it leaves alone
// drop their empty step.
CommandUndoStep::CommandUndoStep(Application& application, const std::string& name)
    : application_(application),
      documents_(application.Documents().begin(), application.Documents().end()) {
  ++application_.commandDepth_;
  for (Document* document : documents_) document->Journal().BeginStep(name);
}

CommandUndoStep::~CommandUndoStep() {
  // Every drawing is still open here: a close asked for during the command waits for this end.
  for (Document* document : documents_) document->Journal().EndStep();
  if (--application_.commandDepth_ > 0) return;
  // The closes asked for while the command ran, of drawings open before it or since.
  std::vector<Document*> asked(application_.Documents().begin(), application_.Documents().end());
  asked.insert(asked.end(), documents_.begin(), documents_.end());
  for (Document* document : asked) document->CloseIfRequested();
}

}  // namespace duvra::cad
