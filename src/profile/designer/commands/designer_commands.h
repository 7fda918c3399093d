#pragma once
// The profile designer's command table: for every button of its toolbar, and for the commands of
// other frames that the Draw frame offers, the function it runs and what the window does around
// it. Read it as the map from a designer button to its code; the window only lays the buttons out.

#include <span>
#include <string_view>

#include "command/feedback.h"
#include "command/outcome.h"
#include "session/command_call.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::profile::designer {

// What a designer command works on.
struct DesignerTools {
  Designer& designer;
  session::Session& session;
  ui::Service& ui;
  command::Feedback& feedback;
  output::DrawPanel& draw;
};

enum class DesignerCommand {
  Config,        // toolbar "Config": the table-format editor (the window shows or hides it)
  Draw,          // toolbar "Draw": the Draw frame
  Dxf,           // toolbar "DXF": the sheet on view into a DXF file
  SetDwg,        // toolbar "SetDWG", and Yes to " Setdata to Plan" as the window closes
  DxfAllSheets,  // the Draw frame's "DXF": every sheet into one DXF file
  DeleteFormat,  // the Draw frame's "Del Format"
};

using DesignerFunction = command::Outcome (*)(DesignerTools& tools);

// One row of the table. Columns:
//   command       the button
//   caption       its caption on the toolbar; empty for a command of the Draw frame
//   toolTip       its tool tip on the toolbar
//   run           the command; null for a frame the window shows or hides itself (Config)
//   drawingStep   it runs as a drawing command: input held back while it runs, and what it
//                 changes in the drawing one step of the drawing window's Undo named `undoName`
//   undoName      that step's name
//   stoppedNote   what is true when the command stopped, logged whenever it stopped
//   failedAdvice  what to do next, logged with the note when a failure stopped it (the stop
//                 names its reason; the command's own message has said what went wrong), not
//                 when the user chose to stop (a cancelled dialog, a declined overwrite)
// The outcome also decides what the window does next.
struct DesignerRow {
  DesignerCommand command;
  std::string_view caption = {};
  std::string_view toolTip = {};
  DesignerFunction run = nullptr;
  bool drawingStep = false;
  std::string_view undoName = {};
  std::string_view stoppedNote = {};
  std::string_view failedAdvice = {};
};

// The rows, toolbar buttons first in their order along the toolbar.
std::span<const DesignerRow> DesignerCommands();
const DesignerRow& FindDesignerCommand(DesignerCommand command);

// Runs the row's function as the row says; Esc leaves the panel Ready. A row without a function
// answers Done.
command::Outcome RunDesignerCommand(const DesignerRow& row, DesignerTools& tools);

// The panel's "View": the profile designer's window on the solved network (the panel shows it and
// opens the designer in it).
command::Outcome ViewCommand(session::Session& session, ui::Service& ui,
                             const session::CommandInput& input, session::CommandReply& reply);

// What the user is told when " Setdata to Plan" at the window's close did not write the design.
inline constexpr std::string_view kCloseSetDwgFailed =
    "The design was not set to the plan, so the profile designer stays open. Mend what the "
    "message before said and close it again; to close it without setting the data, answer No "
    "when it asks.";

}  // namespace duvra::profile::designer
