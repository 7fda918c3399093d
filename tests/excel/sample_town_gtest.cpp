// The sample town as a user clicks it on the panel up to Solve, then Set Excel into a workbook
// and Get Excel back from it: every value of the lines, the diameter table and the criteria
// survives, and Solve on the loaded network gives the same design.

#include <QAbstractButton>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acad/diameter_table.h"
#include "cad/dxf/dxf_file.h"
#include "panel/controls.h"
#include "panel/qt/main_window.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "session/session.h"
#include "sheet/xlsx_reader.h"
#include "ui/service.h"
#include "ui/testing/default_service.h"
#include "command_test_support/town_criteria.h"

namespace duvra::excel {
namespace {

namespace fs = std::filesystem;
using panel::Control;

using DefaultUi = ui::testing::DefaultService;

TEST(SampleTownWorkbook, SetExcelThenGetExcelKeepsTheNetworkAndItsDesign) {
  const fs::path folder =
      fs::temp_directory_path() / ("duvra-town-workbook-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  session::Session session;
  DefaultUi ui;
  ui.fileName = (folder / "town.xlsx").string();
  session.panel.settingsPath = (folder / "duvra.cfg").string();
  session.cad.Documents().Adopt(
      dxf::LoadDxf((fs::path(DUVRA_SAMPLES) / "town.dxf").string()).document);
  panel::MainWindow window(session, ui);
  auto click = [&](Control c) {
    QAbstractButton* b = window.panel().button(c);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << static_cast<int>(c);
    b->click();
  };
  for (Control step :
       {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
        Control::ElvSet, Control::Gelv, Control::Region, Control::GetData}) {
    click(step);
  }
  ASSERT_GT(session.network.lineCount, 100);
  project::testing::TypeTownCriteria(session, ui);
  acad::ReloadDiameterTable(session.drawing, session.network, ui);
  click(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2);

  click(Control::SetExcel);
  EXPECT_EQ(ui.suggested,
            (fs::path(session.drawing.acadDoc->FullName()).replace_extension(".xlsx")).string());
  ASSERT_TRUE(window.panel().logText().ends_with("Save Excel...\r\n")) << window.panel().logText();
  const model::NetworkTables written = session.network;
  const model::ProjectCriteria criteria = session.criteria;
  EXPECT_EQ(sheet::LoadWorkbook(ui.fileName).SheetNamed("sewer").UsedRange()->lastRow,
            written.lineCount + 2);

  click(Control::GetExcel);
  ASSERT_TRUE(window.panel().logText().ends_with("Get Excel...\r\n")) << window.panel().logText();
  EXPECT_EQ(session.panel.excelMode, -1);
  ASSERT_EQ(session.network.lineCount, written.lineCount);
  for (int i = 1; i <= written.lineCount; ++i) {
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const model::SewerLine& b = session.network.sewerLines[static_cast<std::size_t>(i)];
    ASSERT_EQ(b.fromManhole, a.fromManhole) << i;
    ASSERT_EQ(b.toManhole, a.toManhole) << i;
    ASSERT_EQ(b.status.Trimmed(), a.status.Trimmed()) << i;
    ASSERT_EQ(b.lateralName, a.lateralName) << i;
    ASSERT_EQ(b.lateralNumber, a.lateralNumber) << i;
    for (auto field :
         {&model::SewerLine::groundUp, &model::SewerLine::groundDown, &model::SewerLine::length,
          &model::SewerLine::invertUp, &model::SewerLine::invertDown, &model::SewerLine::diameter,
          &model::SewerLine::slope, &model::SewerLine::area1, &model::SewerLine::pop1,
          &model::SewerLine::area2, &model::SewerLine::pop2, &model::SewerLine::qAdd,
          &model::SewerLine::minCover, &model::SewerLine::x1, &model::SewerLine::y1,
          &model::SewerLine::x2, &model::SewerLine::y2}) {
      ASSERT_EQ(b.*field, a.*field) << i;
    }
  }
  EXPECT_TRUE(session.network.diameterTable == written.diameterTable);
  EXPECT_EQ(session.network.diameterCount, written.diameterCount);
  EXPECT_EQ(session.criteria.lpcd1, criteria.lpcd1);
  EXPECT_EQ(session.criteria.minCover, criteria.minCover);
  EXPECT_EQ(session.criteria.minHD, criteria.minHD);

  click(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2) << window.panel().logText();
  // The design of each line, found by its upstream manhole (the solve of a network from a
  // workbook may order the lines by branches).
  std::map<std::string, const model::SewerLine*> designed;
  for (int i = 1; i <= session.network.lineCount; ++i) {
    const model::SewerLine& b = session.network.sewerLines[static_cast<std::size_t>(i)];
    designed[b.fromManhole.Trimmed()] = &b;
  }
  ASSERT_EQ(session.network.lineCount, written.lineCount);
  int differing = 0;
  for (int i = 1; i <= written.lineCount && differing < 5; ++i) {
    const model::SewerLine& a = written.sewerLines[static_cast<std::size_t>(i)];
    const auto found = designed.find(a.fromManhole.Trimmed());
    ASSERT_NE(found, designed.end()) << a.fromManhole.Trimmed();
    const model::SewerLine& b = *found->second;
    if (b.toManhole != a.toManhole || b.diameter != a.diameter || b.slope != a.slope ||
        b.invertUp != a.invertUp || b.invertDown != a.invertDown) {
      ++differing;
      ADD_FAILURE() << "line " << i << " " << a.fromManhole.Trimmed() << "-"
                    << a.toManhole.Trimmed() << " / " << b.toManhole.Trimmed() << ": dia "
                    << a.diameter << " -> " << b.diameter << ", slope " << a.slope << " -> "
                    << b.slope << ", inverts " << a.invertUp << "/" << a.invertDown << " -> "
                    << b.invertUp << "/" << b.invertDown;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace duvra::excel
