#pragma once
// Get Excel: loads the network, the diameter table and the project criteria from a design
// workbook the user picks. Everything is read first and committed only when all three sheets
// were read; otherwise the tables stay as they were and the user is told why.

#include "command/feedback.h"
#include "command/outcome.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::excel {

// The log line of a workbook that lacks what the load needs.
inline constexpr const char* kOpenWorkbookAgain = " Open Excel file and Try again ";

// The panel's Get Excel button: the workbook chosen through `ui`, everything else said through
// `feedback`. Done: the session works from the workbook's data (`excelMode`), the lines have no
// drawing entities. A workbook that carries a design (every line with a diameter and a slope) is
// computed as a quick solve does, so the network counts as solved; otherwise the links are left
// for Solve to build.
command::Outcome GetExcel(session::Session& session, ui::Service& ui, command::Feedback& feedback);

// After a load from a sheet: when the lines carry a design, its flows, velocities, manhole types
// and profile sheets computed as a quick solve does, leaving the network solved.
void ComputeLoadedDesign(session::Session& session, command::Feedback& feedback);

}  // namespace duvra::excel
