// The long commands of the road past Solve keep the program's windows alive: while each runs on a
// generated town, it looks at the window system (its Esc poll, or a repaint at a move of the
// progress bar) at least every fiftieth part of its work, so that on a town fifty times larger it
// still paints its progress and latches Esc within a fraction of a second.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acad/drawing_feedback.h"
#include "cad/document.h"
#include "drawgen/town_drawing.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "profile/output/write_back.h"
#include "road_support.h"
#include "tables/grid_editor.h"

namespace duvra::e2e {
namespace {

// The fewest looks a command of the road may take: its work between two looks is at most this
// part of the whole.
constexpr std::int64_t kFewestLooks = 50;

TEST_F(Road, LongCommandsLookAtTheWindowsThroughoutTheirWork) {
  auto document = std::make_unique<cad::Document>("town.dxf");
  document->SetFullName((folder_ / "town.dxf").string());
  drawgen::DrawTown(*document, {2'000, 2026, 2, 3});
  Program program(std::move(document), folder_ / "duvra.cfg");
  std::string transcript;
  program.RoadToSolve(transcript);
  ASSERT_FALSE(HasFatalFailure());
  session::Session& session = program.session;
  RecordingUi& ui = program.ui;

  acad::DrawingFeedback feedback(session.drawing, ui);
  profile::designer::Designer designer(session, feedback, model::ProgramFolders{folder_, folder_});
  program.Click(Control::View);
  ASSERT_TRUE(designer.Open()) << ui.Said();
  const std::vector<std::pair<std::string, std::function<void()>>> commands = {
      {"Draw All", [&] { DrawAllSheetsAtTheRoadsPoint(designer, session, ui, feedback); }},
      {"Profile DXF",
       [&] {
         ui.fileName = (folder_ / "profiles.dxf").string();
         EXPECT_TRUE(profile::output::WriteAllSheetsDxf(designer, ui, feedback).IsDone())
             << ui.Said();
         ui.fileName.clear();
       }},
      {"Write Back",
       [&] {
         auto context = session.Acad(ui);
         EXPECT_TRUE(profile::output::WriteDesignToSewerRecords(context).IsDone()) << ui.Said();
       }},
      {"Output",
       [&] {
         program.Click(Control::Output);
         auto context = session.Acad(ui);
         tables::GridEditor output(context);
         output.LoadOutputTable();
         EXPECT_TRUE(fs::exists(folder_ / "town.csv")) << ui.Said();
       }},
      {"Set Data", [&] { program.Click(Control::SetData); }},
      {"Direct", [&] { program.Click(Control::Direct); }},
      {"SetDataBlock", [&] { program.Click(Control::SetDataBlock); }},
      {"Set Excel",
       [&] {
         ui.fileName = (folder_ / "town.xlsx").string();
         program.Click(Control::SetExcel);
         EXPECT_TRUE(fs::exists(folder_ / "town.xlsx")) << ui.Said();
       }},
      {"Get Excel", [&] { program.Click(Control::GetExcel); }},
      {"Solve on the workbook",
       [&] {
         program.Click(Control::Solve);
         EXPECT_EQ(session.engine.solveState, 2) << ui.Said();
       }},
  };
  for (const auto& [name, run] : commands) {
    ui.looks = 0;
    run();
    EXPECT_GE(ui.looks, kFewestLooks) << name;
  }
}

}  // namespace
}  // namespace duvra::e2e
