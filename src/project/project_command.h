#pragma once
// The panel's "Project" command: the criteria from the drawing's project record, then the project
// form (which the panel shows).

#include "command/outcome.h"
#include "session/command_call.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::project {

// Stopped when the record's reading says the form is not to be shown; Done with the form asked
// for, and the record's Dia Select chosen on the panel when it names one of its entries.
command::Outcome ProjectCommand(session::Session& session, ui::Service& ui,
                                const session::CommandInput& input, session::CommandReply& reply);

}  // namespace duvra::project
