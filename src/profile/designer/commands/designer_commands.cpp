/*
 * Holds the designer's commands as one constant table and runs a chosen row. A caller takes the
 * row from DesignerCommands or FindDesignerCommand and hands it with the tools to
 * RunDesignerCommand, which calls the row's function, plainly or inside a named drawing step, and
 * then logs what the outcome calls for. The small functions at the top bring the output calls to
 * the one signature the table needs.
 */
#include "profile/designer/commands/designer_commands.h"

#include <string>

#include "acad/acad_context.h"
#include "profile/designer/edits.h"
#include "profile/output/dxf_output.h"
#include "profile/output/profile_blocks.h"
#include "profile/output/write_back.h"

namespace duvra::profile::designer {

namespace {

using command::Outcome;

Outcome OpenDrawFrame(DesignerTools& tools) {
  tools.draw.Open();
  return Outcome::Done;
}

Outcome WriteSheetDxf(DesignerTools& tools) {
  return output::WriteSheetDxf(tools.designer, tools.ui, tools.feedback);
}

Outcome WriteAllSheetsDxf(DesignerTools& tools) {
  return output::WriteAllSheetsDxf(tools.designer, tools.ui, tools.feedback);
}

// The designed lines' data into their records in the drawing.
Outcome SetDesignToPlan(DesignerTools& tools) {
  acad::AcadContext context = tools.session.Acad(tools.ui);
  return output::WriteDesignToSewerRecords(context);
}

// The answer is Done whatever the deletion finds, so this command's row needs neither a stopped
// note nor advice.
Outcome DeleteFormatBlocks(DesignerTools& tools) {
  output::DeleteProfileBlocks(tools.session, tools.designer, tools.feedback);
  return Outcome::Done;
}

using enum DesignerCommand;

constexpr std::string_view kDxfNotWritten = "DXF: no file was written.";
constexpr std::string_view kDxfWriteAdvice =
    "To write one, press DXF again and choose a file in a folder you may write to.";
constexpr std::string_view kDesignNotSet = "SetDWG: the design was not set to the plan.";
constexpr std::string_view kSetDwgAdvice = "Mend what the message said, then press SetDWG again.";

// command, caption, toolTip, run, drawingStep, undoName, stoppedNote, failedAdvice
constexpr DesignerRow kCommands[] = {
    {Config, "Config", {}},
    {Draw, "Draw", "Draw sheets in the drawing window", &OpenDrawFrame},
    {Dxf, "DXF", "Make Dxf File", &WriteSheetDxf, true, "DXF", kDxfNotWritten, kDxfWriteAdvice},
    {SetDwg, "SetDWG", "Set data to Plan", &SetDesignToPlan, true, "SetDWG", kDesignNotSet,
     kSetDwgAdvice},
    {DxfAllSheets, {}, {}, &WriteAllSheetsDxf, true, "DXF", kDxfNotWritten, kDxfWriteAdvice},
    {DeleteFormat, {}, {}, &DeleteFormatBlocks},
};

// What is true after a stop; what to do next only when a failure stopped it, not when the user
// chose to stop (a cancelled dialog says nothing about the folder or the drawing).
void LogStopped(const DesignerRow& row, const Outcome& outcome, command::Feedback& feedback) {
  if (row.stoppedNote.empty()) return;
  std::string text(row.stoppedNote);
  // With a reason, the DXF row logs "DXF: no file was written." followed by the advice to press
  // DXF again; without one, the first sentence stands alone.
  if (!outcome.Reason().empty() && !row.failedAdvice.empty()) {
    text += ' ';
    text += row.failedAdvice;
  }
  feedback.LogText(text);
}

}  // namespace

std::span<const DesignerRow> DesignerCommands() { return kCommands; }

// A command that has no row gets the first one, Config, whose null function makes
// RunDesignerCommand do nothing and answer Done. The reference stays valid because the table is
// static.
const DesignerRow& FindDesignerCommand(DesignerCommand command) {
  for (const DesignerRow& row : kCommands) {
    if (row.command == command) return row;
  }
  return kCommands[0];
}

Outcome ViewCommand(session::Session&, ui::Service&, const session::CommandInput&,
                    session::CommandReply& reply) {
  reply.showProfileDesigner = true;
  return Outcome::Done;
}

Outcome RunDesignerCommand(const DesignerRow& row, DesignerTools& tools) {
  if (row.run == nullptr) return Outcome::Done;
  Outcome outcome;
  if (row.drawingStep) {
    // The lambda returns nothing, so the row's outcome comes back through the captured reference
    // and has to be set by the time RunAsCommandStep returns.
    RunAsCommandStep(tools.session, tools.ui, row.undoName,
                     [&outcome, &row, &tools] { outcome = row.run(tools); });
  } else {
    outcome = row.run(tools);
  }
  if (outcome == Outcome::Cancelled) command::LeaveReady(tools.feedback);
  if (outcome == Outcome::Stopped) LogStopped(row, outcome, tools.feedback);
  return outcome;
}

}  // namespace duvra::profile::designer
