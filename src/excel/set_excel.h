#pragma once
// Set Excel: rebuilds the line links and the branch table, then writes the design workbook into
// a .xlsx file the user picks. An existing file keeps every sheet but "sewer", "diameter" and
// "project", which are replaced (or added) whole.

#include <string>

#include "command/feedback.h"
#include "command/outcome.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::excel {

// The file name the workbook dialogs start with: the workbook used last, else the attached
// drawing's file with ".xlsx" in place of its extension, else empty.
std::string DefaultWorkbookName(const session::Session& session);

// The panel's Set Excel button: the file chosen through `ui`, everything else said through
// `feedback`. Ends Stopped when the user cancels the dialog or the file cannot be written (said in
// a message box naming the file; the file is left as it was).
command::Outcome SetExcel(session::Session& session, ui::Service& ui, command::Feedback& feedback);

}  // namespace duvra::excel
