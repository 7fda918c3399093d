// The long commands of the road past Solve keep the program's windows alive: while each runs on a
// generated town, it looks at the window system (its Esc poll, or a repaint at a move of the
// progress bar) at least every fiftieth part of its work, so that on a town fifty times larger it
// still paints its progress and latches Esc within a fraction of a second.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acad/diameter_table.h"
#include "acad/drawing_feedback.h"
#include "cad/document.h"
#include "command_test_support/town_criteria.h"
#include "drawgen/town_drawing.h"
#include "panel/panel_controller.h"
#include "panel_test_support/fake_panel_view.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "profile/output/write_back.h"
#include "session/session.h"
#include "tables/grid_editor.h"
#include "ui/testing/default_service.h"

namespace duvra::e2e {
namespace {

namespace fs = std::filesystem;
using panel::Control;

// A user who answers with the defaults and counts the running command's looks at the window
// system.
class WatchingUi final : public ui::testing::DefaultService {
 public:
  bool cancelKeyPressed() override {
    ++looks;
    return false;
  }
  void repaintWindows() override { ++looks; }
  std::int64_t looks = 0;
};

// The fewest looks a command of the road may take: its work between two looks is at most this
// part of the whole.
constexpr std::int64_t kFewestLooks = 50;

TEST(LongCommands, LookAtTheWindowsThroughoutTheirWork) {
  constexpr std::int64_t kLines = 2'000;
  const fs::path folder =
      fs::temp_directory_path() / ("duvra_long_commands_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    auto document = std::make_unique<cad::Document>("town.dxf");
    document->SetFullName((folder / "town.dxf").string());
    drawgen::DrawTown(*document, {kLines, 2026, 2, 3});
    session::Session session;
    WatchingUi ui;
    panel::testing::FakePanelView view;
    panel::PanelController controller(session, ui, view);
    view.setFormStartTexts();
    controller.initialize();
    session.panel.settingsPath = (folder / "duvra.cfg").string();
    session.cad.Documents().Adopt(std::move(document));
    for (const Control control :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      controller.run(control);
    }
    project::testing::TypeTownCriteria(session, ui);
    acad::ReloadDiameterTable(session.drawing, session.network, ui);
    controller.run(Control::Solve);
    ASSERT_EQ(session.engine.solveState, 2) << ui.Said();

    acad::DrawingFeedback feedback(session.drawing, ui);
    profile::designer::Designer designer(session, feedback, model::ProgramFolders{folder, folder});
    controller.run(Control::View);
    ASSERT_TRUE(designer.Open()) << ui.Said();
    const std::vector<std::pair<std::string, std::function<void()>>> commands = {
        {"Draw All",
         [&] {
           profile::output::DrawPanel draw(designer, session, ui, feedback);
           draw.Open();
           ui.point = ui::Point{1000.0, 2000.0, 0.0};
           EXPECT_EQ(draw.DrawAllSheets(), designer.sheetCount()) << ui.Said();
           ui.point.reset();
           draw.Close();
         }},
        {"Profile DXF",
         [&] {
           ui.fileName = (folder / "profiles.dxf").string();
           EXPECT_TRUE(profile::output::WriteAllSheetsDxf(designer, ui).done()) << ui.Said();
           ui.fileName.clear();
         }},
        {"Write Back",
         [&] {
           auto context = session.Acad(ui);
           EXPECT_TRUE(profile::output::MNUACAD_Click(context).done()) << ui.Said();
         }},
        {"Output",
         [&] {
           controller.run(Control::Output);
           auto context = session.Acad(ui);
           tables::GridEditor output(context);
           output.mnuout();
           EXPECT_TRUE(fs::exists(folder / "town.csv")) << ui.Said();
         }},
        {"Set Data", [&] { controller.run(Control::SetData); }},
        {"Direct", [&] { controller.run(Control::Direct); }},
        {"SetDataBlock", [&] { controller.run(Control::SetDataBlock); }},
        {"Set Excel",
         [&] {
           ui.fileName = (folder / "town.xlsx").string();
           controller.run(Control::SetExcel);
           EXPECT_TRUE(fs::exists(folder / "town.xlsx")) << ui.Said();
         }},
        {"Get Excel", [&] { controller.run(Control::GetExcel); }},
        {"Solve on the workbook",
         [&] {
           controller.run(Control::Solve);
           EXPECT_EQ(session.engine.solveState, 2) << ui.Said();
         }},
    };
    for (const auto& [name, run] : commands) {
      ui.looks = 0;
      run();
      EXPECT_GE(ui.looks, kFewestLooks) << name;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace duvra::e2e
