#pragma once
// The panel's "Import  Syncron" (and the unnamed button beside "Asbuilt"): the import window,
// which imports or synchronises a sheet when its "OK" is pressed.

#include "command/outcome.h"
#include "session/command_call.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::excel {

// Asks the panel for the import window. The session works from sheet data only once an import
// completes.
command::Outcome ImportWindowCommand(session::Session& session, ui::Service& ui,
                                     const session::CommandInput& input,
                                     session::CommandReply& reply);

}  // namespace duvra::excel
