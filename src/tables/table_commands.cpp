/*
 * Table buttons work in two stages. A command does its work on the session and leaves a request in
 * the reply; LoadRequestedTable then turns a table request into the editor's load call. The
 * lateral command sets its request last, so a failed check or a cancelled solve asks for no table.
 * The report command writes its file directly and requests nothing.
 */
#include "tables/table_commands.h"

#include "acad/diameter_table.h"
#include "acad/records.h"
#include "engine/branch_orders.h"
#include "engine/data_check.h"
#include "engine/solve.h"
#include "tables/table_report.h"

namespace duvra::tables {

using command::Outcome;
using session::Session;
using session::TableRequest;

Outcome SewerTableCommand(Session&, ui::Service&, const CommandInput&, CommandReply& reply) {
  reply.showTable = TableRequest::Sewer;
  return Outcome::Done;
}

Outcome DiameterTableCommand(Session& session, ui::Service& ui, const CommandInput&,
                             CommandReply& reply) {
  auto context = session.Acad(ui);
  acad::ReloadDiameterTable(session.drawing, session.network, context.feedback);
  reply.showTable = TableRequest::Diameter;
  return Outcome::Done;
}

Outcome OutputTableCommand(Session&, ui::Service&, const CommandInput&, CommandReply& reply) {
  reply.showTable = TableRequest::Output;
  return Outcome::Done;
}

Outcome LateralTableCommand(Session& session, ui::Service& ui, const CommandInput&,
                            CommandReply& reply) {
  auto context = session.Acad(ui);
  auto engine = context.Engine();
  engine.state.BeginCommand();
  int dataChecked = 0;
  // Any outcome but Done goes back unchanged, before the solve runs.
  if (const Outcome checked = engine::CheckNetworkData(engine, dataChecked);
      checked != Outcome::Done) {
    return checked;
  }
  // Only a cancel ends the command here; any other outcome of the solve goes on to the ordering
  // and the table.
  if (const Outcome solved = engine::SolveNetwork(engine); solved == Outcome::Cancelled) {
    return solved;
  }
  // The ordering key supplied here is the lateral rank, taken from the drawing's line object at
  // each call.
  engine::OrderBranchesByColour(engine, [&session](std::int32_t line) {
    return acad::LateralRank(session.drawing.LineObject(line));
  });
  reply.showTable = TableRequest::Lateral;
  return Outcome::Done;
}

Outcome TableReportCommand(Session& session, ui::Service& ui, const CommandInput&, CommandReply&) {
  auto context = session.Acad(ui);
  // The folders serve to locate the settings file whose column lists the report reads again; the
  // report's own path comes from the drawing or the user.
  return WriteTableReport(context, model::StandardProgramFolders());
}

Outcome OutputConfigCommand(Session&, ui::Service&, const CommandInput&, CommandReply& reply) {
  reply.showOutputConfig = true;
  return Outcome::Done;
}

Outcome AsbuiltTableCommand(Session&, ui::Service&, const CommandInput&, CommandReply& reply) {
  reply.showAsbuiltWindow = true;
  return Outcome::Done;
}

void LoadRequestedTable(GridEditor& editor, TableRequest table) {
  switch (table) {
    case TableRequest::Sewer:
      // Load before making the undo buffer, so that the first undo step is the table as loaded.
      editor.LoadSewerTable();
      editor.MakeUndoBuffer();
      break;
    case TableRequest::Diameter: editor.LoadDiameterTable(); break;
    case TableRequest::Output: editor.LoadOutputTable(); break;
    case TableRequest::Lateral: editor.LoadLateralTable(); break;
    // Without a table request the editor keeps what it holds.
    case TableRequest::None: break;
  }
}

}  // namespace duvra::tables
