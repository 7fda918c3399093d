// The sample town as a user clicks it on the panel up to Solve, then Set Excel into a workbook
// and Get Excel back from it: every value of the lines, the diameter table and the criteria
// survives, and Solve on the loaded network gives the same design.

#include <QAbstractButton>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "acad/diameter_table.h"
#include "cad/dxf/dxf_file.h"
#include "duvra_fixtures.h"
#include "excel/qt/import_window.h"
#include "panel/controls.h"
#include "panel/qt/main_window.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "session/session.h"
#include "sheet/xlsx_reader.h"
#include "ui/service.h"
#include "ui/testing/default_service.h"
#include "command_test_support/independent_readers.h"
#include "command_test_support/town_road.h"

namespace duvra::excel {
namespace {

namespace fs = std::filesystem;
using panel::Control;

using DefaultUi = ui::testing::DefaultService;

// The sample town solved through the main window's buttons, in a folder of the test's own.
class SampleTownWorkbook : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("duvra-town-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    ui.fileName = (folder / "town.xlsx").string();
    session.panel.settingsPath = (folder / "duvra.cfg").string();
    session.cad.Documents().Adopt(
        dxf::LoadDxf((fs::path(DUVRA_SAMPLES) / "town.dxf").string()).document);
    window = std::make_unique<panel::MainWindow>(session, ui);
  }
  void TearDown() override {
    window.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  void SolveTheTown() {
    project::testing::RunTownRoadToSolve([this](Control c) { click(c); }, session, ui);
  }
  void click(Control c) {
    QAbstractButton* b = window->panel().button(c);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << static_cast<int>(c);
    b->click();
  }

  fs::path folder;
  session::Session session;
  DefaultUi ui;
  std::unique_ptr<panel::MainWindow> window;
};

TEST_F(SampleTownWorkbook, SetExcelThenGetExcelKeepsTheNetworkAndItsDesign) {
  SolveTheTown();
  ASSERT_FALSE(HasFatalFailure());

  click(Control::SetExcel);
  EXPECT_EQ(ui.suggested,
            (fs::path(session.drawing.acadDoc->FullName()).replace_extension(".xlsx")).string());
  ASSERT_TRUE(window->panel().logText().ends_with("Save Excel...\r\n"))
      << window->panel().logText();
  const model::NetworkTables written = session.network;
  const model::ProjectCriteria criteria = session.criteria;
  EXPECT_EQ(sheet::LoadWorkbook(ui.fileName).SheetNamed("sewer").UsedRange()->lastRow,
            written.lineCount + 2);

  click(Control::GetExcel);
  ASSERT_TRUE(window->panel().logText().ends_with("Get Excel...\r\n")) << window->panel().logText();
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
  ASSERT_EQ(session.engine.solveState, 2) << window->panel().logText();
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
      if (++differing <= 12)
        ADD_FAILURE() << "line " << i << " " << a.fromManhole.Trimmed() << "-"
                      << a.toManhole.Trimmed() << " / " << b.toManhole.Trimmed() << ": dia "
                      << a.diameter << " -> " << b.diameter << ", slope " << a.slope << " -> "
                      << b.slope << ", inverts " << a.invertUp << "/" << a.invertDown << " -> "
                      << b.invertUp << "/" << b.invertDown;
    }
  }
}

// An engineer's comparison of the design of an imported network with the drawing's design of
// the same lines (found by their upstream manholes): the same pipes between the same manholes,
// every pipe sized alike, the imported depths kept (no invert more than the 5 cm that closing a
// small drop at a junction may lift it above the drawing's), every pipe falling, laid with the
// project's minimum cover at its start and with its crown never above the crown of a pipe that
// enters its start manhole.
void ExpectSameDesign(const model::NetworkTables& drawn, const model::NetworkTables& imported,
                      double minCover) {
  std::map<std::string, const model::SewerLine*> byFrom;
  std::map<std::string, std::vector<const model::SewerLine*>> byTo;
  for (int i = 1; i <= imported.lineCount; ++i) {
    const model::SewerLine& b = imported.sewerLines[static_cast<std::size_t>(i)];
    byFrom[b.fromManhole.Trimmed()] = &b;
    byTo[b.toManhole.Trimmed()].push_back(&b);
  }
  ASSERT_EQ(imported.lineCount, drawn.lineCount);
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    if (++faults <= 10) ADD_FAILURE() << what;
  };
  constexpr double kTolerance = 1e-3;
  for (int i = 1; i <= drawn.lineCount; ++i) {
    const model::SewerLine& a = drawn.sewerLines[static_cast<std::size_t>(i)];
    const std::string name = a.fromManhole.Trimmed() + "-" + a.toManhole.Trimmed();
    const auto found = byFrom.find(a.fromManhole.Trimmed());
    if (found == byFrom.end()) {
      fault("no imported line from " + name);
      continue;
    }
    const model::SewerLine& b = *found->second;
    const double pipe = b.diameter / 1000.0;
    if (b.toManhole.Trimmed() != a.toManhole.Trimmed())
      fault(name + ": to " + b.toManhole.Trimmed());
    if (b.diameter != a.diameter)
      fault(name + ": diameter " + std::to_string(a.diameter) + " -> " +
            std::to_string(b.diameter));
    if (b.invertUp > a.invertUp + 0.05 + kTolerance ||
        b.invertDown > a.invertDown + 0.05 + kTolerance)
      fault(name + ": shallower than drawn");
    if (!(b.invertUp > b.invertDown)) fault(name + ": does not fall");
    if (b.groundUp - b.invertUp - pipe < minCover - kTolerance) fault(name + ": cover at start");
    for (const model::SewerLine* in : byTo[b.fromManhole.Trimmed()]) {
      if (b.invertUp + pipe > in->invertDown + in->diameter / 1000.0 + kTolerance)
        fault(name + ": crown above the crown of " + in->fromManhole.Trimmed());
    }
  }
  EXPECT_EQ(faults, 0);
}

TEST_F(SampleTownWorkbook, ImportOfASheetWrittenByOpenpyxlDesignsTheSame) {
  DUVRA_REQUIRE_READER(duvra::testing::OpenpyxlAvailable(), "python3-openpyxl");
  SolveTheTown();
  ASSERT_FALSE(HasFatalFailure());
  const model::NetworkTables drawn = session.network;
  click(Control::SetExcel);

  // The sheet "sewer" as another program writes it: copied by openpyxl into a new workbook.
  const std::string copied = (folder / "lines.xlsx").string();
  const std::string command = "/usr/bin/python3 '" + std::string(DUVRA_FIXTURES) +
                              "/excel/copy_sheet_with_openpyxl.py' '" + ui.fileName + "' sewer '" +
                              copied + "' Lines";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  click(Control::ImportSyncron);
  auto* form = dynamic_cast<ImportWindow*>(window->panel().importWindow());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(session.panel.excelMode, 0);
  ui.fileName = copied;
  form->ChooseButton()->click();
  EXPECT_EQ(form->SheetList()->currentText(), "Lines");  // the workbook's active sheet
  // Areas and populations (slots 9 to 12) and the coordinates take part as well.
  for (int slot = kSlotArea1; slot <= kSlotY2; ++slot) form->SlotCheck(slot)->setChecked(true);
  form->OkButton()->click();
  ASSERT_EQ(session.panel.excelMode, -1) << ui.Said();
  ASSERT_EQ(session.network.lineCount, drawn.lineCount);
  EXPECT_TRUE(session.drawing.lineObjects.empty());
  EXPECT_TRUE(window->panel().button(Control::Solve)->isEnabled());
  EXPECT_FALSE(window->panel().button(Control::Edit)->isEnabled());

  click(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2) << ui.Said();
  ExpectSameDesign(drawn, session.network, project::testing::kTownMinCover);

  // Draw Plan puts the imported network into the drawing as plan lines.
  click(Control::DrawPlan);
  EXPECT_NE(ui.status, "Error") << ui.Said();
  std::int32_t drawnLines = 0;
  for (cad::Entity* entity : session.drawing.acadDoc->ModelSpace().Entities()) {
    if (entity->DxfName() == "LINE" && entity->GetXData("SEWER").Present()) ++drawnLines;
  }
  EXPECT_EQ(drawnLines, session.network.lineCount);
}

}  // namespace
}  // namespace duvra::excel
