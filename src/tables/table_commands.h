#pragma once
// The panel's table commands, each a session::CommandFunction: what a table button does to the
// session before its table shows, and what the table window's editor does as it shows it. The
// panel's command table maps the buttons here; the windows only lay the tables out and show them.

#include "command/outcome.h"
#include "session/command_call.h"
#include "session/session.h"
#include "tables/grid_editor.h"
#include "ui/service.h"

namespace duvra::tables {

using session::CommandInput;
using session::CommandReply;

// "SEWER": the SEWER table in the table window.
command::Outcome SewerTableCommand(session::Session& session, ui::Service& ui,
                                   const CommandInput& input, CommandReply& reply);
// "Diameter": the diameter table read again from the drawing, then shown in the table window.
command::Outcome DiameterTableCommand(session::Session& session, ui::Service& ui,
                                      const CommandInput& input, CommandReply& reply);
// "Output": the Output table, its comma-separated file and the depth report beside the drawing.
command::Outcome OutputTableCommand(session::Session& session, ui::Service& ui,
                                    const CommandInput& input, CommandReply& reply);
// "Latral": the data check, the solve and the branch order by lateral rank again, then the
// lateral table.
command::Outcome LateralTableCommand(session::Session& session, ui::Service& ui,
                                     const CommandInput& input, CommandReply& reply);
// "Out To file": the table report beside the drawing.
command::Outcome TableReportCommand(session::Session& session, ui::Service& ui,
                                    const CommandInput& input, CommandReply& reply);
// "..": the output configuration window.
command::Outcome OutputConfigCommand(session::Session& session, ui::Service& ui,
                                     const CommandInput& input, CommandReply& reply);
// "Asbuilt": the as-built window; nothing else.
command::Outcome AsbuiltTableCommand(session::Session& session, ui::Service& ui,
                                     const CommandInput& input, CommandReply& reply);

// The table a command asked for, loaded into the table window's editor: SEWER with its first
// undo step, the diameter and lateral tables, and Output with its files.
void LoadRequestedTable(GridEditor& editor, session::TableRequest table);

}  // namespace duvra::tables
