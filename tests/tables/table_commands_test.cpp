// The panel's table buttons: their guided steps, what each needs, and that SEWER and Output ask
// the panel for the table window with their table, "Asbuilt" for the as-built window, and
// "Out To file" and "..".

#include <gtest/gtest.h>

#include "excel/import_command.h"
#include "panel/command_table.h"
#include "profile/designer/commands/designer_commands.h"
#include "project/project_command.h"
#include "tables/table_commands.h"
#include "session/session.h"
#include "ui/testing/scripted_service.h"

namespace duvra::tables {
namespace {

using panel::Control;
using panel::Need;
using session::TableRequest;

TEST(TableCommands, RowsOfTheTableButtons) {
  struct Case {
    Control control;
    int step;
    Need need;
  };
  const Case cases[] = {
      {Control::Sewer, 13, Need::Network},    {Control::Diameter, 12, Need::Drawing},
      {Control::Output, 16, Need::Network},   {Control::Latral, 0, Need::Network},
      {Control::OutToFile, 0, Need::Drawing}, {Control::OutToFileBrowse, 0, Need::Nothing},
  };
  for (const Case& c : cases) {
    const panel::CommandRow* row = panel::FindCommand(c.control);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->step, c.step);
    EXPECT_EQ(row->need, c.need);
    EXPECT_NE(row->run, nullptr);
  }
  session::Session session;
  ui::testing::ScriptedService ui;
  const std::pair<Control, TableRequest> shown[] = {{Control::Sewer, TableRequest::Sewer},
                                                    {Control::Output, TableRequest::Output}};
  for (const auto& [control, table] : shown) {
    session::CommandReply reply;
    EXPECT_EQ(panel::FindCommand(control)->run(session, ui, {}, reply), command::Outcome::Done);
    EXPECT_EQ(reply.showTable, table);
  }
  // "Asbuilt" only shows the as-built window, with or without a network.
  const panel::CommandRow* asbuilt = panel::FindCommand(Control::Asbuilt);
  ASSERT_NE(asbuilt, nullptr);
  EXPECT_EQ(asbuilt->need, Need::Nothing);
  EXPECT_EQ(asbuilt->step, 0);
  session::CommandReply reply;
  EXPECT_EQ(asbuilt->run(session, ui, {}, reply), command::Outcome::Done);
  EXPECT_TRUE(reply.showAsbuiltWindow);
  EXPECT_EQ(reply.showTable, TableRequest::None);
  // ".." opens the output configuration window.
  session::CommandReply configReply;
  EXPECT_EQ(panel::FindCommand(Control::OutToFileBrowse)->run(session, ui, {}, configReply),
            command::Outcome::Done);
  EXPECT_TRUE(configReply.showOutputConfig);
}

// The buttons whose work opens a window run the function of the subsystem that owns the work.
TEST(TableCommands, WindowButtonsRunTheirSubsystemsFunctions) {
  const std::pair<Control, session::CommandFunction> cases[] = {
      {Control::View, &profile::designer::ViewCommand},
      {Control::Sewer, &SewerTableCommand},
      {Control::Diameter, &DiameterTableCommand},
      {Control::Output, &OutputTableCommand},
      {Control::Latral, &LateralTableCommand},
      {Control::OutToFile, &TableReportCommand},
      {Control::OutToFileBrowse, &OutputConfigCommand},
      {Control::Asbuilt, &AsbuiltTableCommand},
      {Control::Project, &project::ProjectCommand},
      {Control::ImportSyncron, &excel::ImportWindowCommand},
      {Control::Command43, &excel::ImportWindowCommand},
  };
  for (const auto& [control, function] : cases) {
    const panel::CommandRow* row = panel::FindCommand(control);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->run, function) << static_cast<int>(control);
  }
}

}  // namespace
}  // namespace duvra::tables
