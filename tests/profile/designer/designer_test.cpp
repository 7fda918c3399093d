// The designer's state without its window: the settings records it reads and writes, the plan
// extents, the sheet and selection navigation and the zoom presets, on a network solved by the
// engine in a session of its own.

#include "profile/designer/designer.h"

#include "designer_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/data_check.h"
#include "engine/engine_context.h"
#include "engine/line_links.h"
#include "engine/recording_services.h"
#include "engine/solve.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

class DesignerTest : public testing::SolvedNetworkTest {
 protected:
  DesignerTest() : SolvedNetworkTest("state") {}

  // One sheet of two bands laid by hand over the solved positions: band 1 the upper `split`
  // positions, band 2 the rest.
  void TwoBandSheet(Designer& d, int split) {
    const int n = session.network.lineCount;
    session.engine.sheetSpans.assign(1, engine::SheetSpan{n - split + 1, n, 1, n - split, 1});
    session.engine.sheetCount = 1;
    d.ChooseSheet(0);
  }
};

TEST_F(DesignerTest, OpensOnlyOnASolvedNetwork) {
  Designer empty(session, feedback, model::ProgramFolders{folder, folder});
  EXPECT_FALSE(empty.Open());
  ASSERT_EQ(feedback.messages.size(), 1u);
  BuildAndSolve();
  session.engine.solveState = 0;
  EXPECT_FALSE(empty.Open());
  EXPECT_EQ(feedback.messages.size(), 2u);
  session.engine.solveState = 2;
  EXPECT_TRUE(empty.Open());
  EXPECT_EQ(empty.PassCount(), 1) << "one pass draws the first sheet";
}

TEST_F(DesignerTest, SettingsRecordsAreReadNormalisedAndWritten) {
  BuildAndSolve();
  {
    model::SettingsImage image;
    model::StyleRow zoom;
    zoom.vSpace = 44;
    zoom.alignment = 7.5f;
    zoom.divideLength = 20;
    zoom.rowLocate = "-3.25";
    model::StyleRow sheeting;
    sheeting.colour = 2;
    model::StyleRow keyPlan;
    keyPlan.textHeight = "50";
    keyPlan.colour = 100;
    keyPlan.visible = "0";
    keyPlan.hSpace = "12.5";
    keyPlan.rowLocate = "-4";
    image.WriteStyleRow(25, zoom);
    image.WriteStyleRow(26, sheeting);
    image.WriteStyleRow(27, keyPlan);
    ASSERT_EQ(model::WriteSettingsFile(folder / "duvra.cfg", image), "");
  }
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  EXPECT_FLOAT_EQ(d.state.zoom1Scale, 44);
  EXPECT_FLOAT_EQ(d.state.zoom1PanY, 7.5f);
  // The stored sheet length (here "300m") is chosen on opening as by a click: Zoom2's bar value
  // becomes 100 whatever record 26 holds.
  EXPECT_FLOAT_EQ(d.state.zoom2Scale, 100);
  EXPECT_DOUBLE_EQ(d.state.zoom2PanY, -3.25);
  EXPECT_EQ(d.state.sheetLengthOption, 2);
  EXPECT_EQ(d.state.planHeightText, "16");  // 50 is outside 5..30
  EXPECT_EQ(d.state.keyPlanHeight, 16);
  EXPECT_EQ(d.state.keyPlanScale, 200);  // index 100 is read as 4
  EXPECT_FALSE(d.state.planDraw);
  EXPECT_DOUBLE_EQ(d.state.keyPlanX, d.state.planMinX / 200 - 12.5);
  EXPECT_DOUBLE_EQ(d.state.keyPlanY, d.state.planMinY / 200 + 4);
  // Record 28 holds the normalised index now; the other records are as they were.
  const model::SettingsFileRead read =
      model::ReadSettingsFile(folder / "duvra.cfg", model::kFirstStyleSlot + 27);
  ASSERT_TRUE(read.image.has_value()) << read.message;
  EXPECT_FLOAT_EQ(read.image->ReadStyleRow(27).colour, 4);
  EXPECT_EQ(read.image->ReadStyleRow(27).textHeight.Trimmed(), "50");
  EXPECT_FLOAT_EQ(read.image->ReadStyleRow(25).vSpace, 44);

  // Zoom2 Set: the bar and the offset from the anchor, the offset as text of 7 characters.
  d.SetZoom(57);
  d.state.panY = d.state.viewAnchorY + 1.0 / 3.0;
  d.SetZoom2Preset();
  const model::SettingsFileRead again =
      model::ReadSettingsFile(folder / "duvra.cfg", model::kFirstStyleSlot + 27);
  ASSERT_TRUE(again.image.has_value());
  EXPECT_FLOAT_EQ(again.image->ReadStyleRow(25).divideLength, 57);
  EXPECT_EQ(again.image->ReadStyleRow(25).rowLocate.Text(), "-.33333");
  EXPECT_FLOAT_EQ(again.image->ReadStyleRow(25).vSpace, 44);
}

// View on an open designer rebuilds the sheeting: the sheet, selection, pan and table step start
// again, while the edit step, the display switches, the track mode and the zoom presets stay; the
// initialisation of a changed sheet length resets them all.
TEST_F(DesignerTest, OpeningAnOpenDesignerKeepsItsStepSwitchesAndTrackMode) {
  BuildAndSolve();
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  EXPECT_FLOAT_EQ(d.state.zoom2Scale, session.settings.styleRows[25].divideLength)
      << "the stored option is \"700m\": Zoom2 as record 26 holds it";
  DesignerState& s = d.state;
  s.editStep = 7;
  s.showHydraulics = 1;
  s.levelMode = 1;
  s.showSheetRefs = true;
  s.trackMode = true;
  s.zoom1Scale = 44;
  s.zoom2Scale = 100;
  s.keyPlanInsertX = "12";
  s.tableStep = 3;
  s.profileType = 2;
  s.panX = 17;
  s.selHigh = s.selLow = 1;
  ASSERT_TRUE(d.Open());
  EXPECT_EQ(s.editStep, 7);
  EXPECT_EQ(s.showHydraulics, 1);
  EXPECT_EQ(s.levelMode, 1);
  EXPECT_TRUE(s.showSheetRefs);
  EXPECT_TRUE(s.trackMode);
  EXPECT_FLOAT_EQ(s.zoom1Scale, 44);
  EXPECT_FLOAT_EQ(s.zoom2Scale, 100);
  EXPECT_DOUBLE_EQ(s.keyPlanX, s.planMinX / s.keyPlanScale - 12);
  EXPECT_EQ(s.tableStep, -1);
  EXPECT_EQ(s.profileType, 1);
  EXPECT_DOUBLE_EQ(s.panX, 0);
  EXPECT_EQ(s.selHigh, s.band1Low > 0 ? s.band1High : s.band2High);

  // A sheet length stored meanwhile is chosen on opening, as by its click: everything starts
  // again and Zoom2's bar value is 100.
  model::StyleRow sheeting = session.settings.styleRows[26];
  sheeting.colour = 2;
  ASSERT_EQ(model::SaveSettingsSlots(
                session.panel.settingsPath, model::ProgramFolders{folder, folder},
                [&](model::SettingsImage& image) { image.WriteStyleRow(26, sheeting); }),
            "");
  s.zoom2Scale = 20;
  ASSERT_TRUE(d.Open());
  EXPECT_EQ(s.sheetLengthOption, 2);
  EXPECT_EQ(s.editStep, 1);
  EXPECT_FLOAT_EQ(s.zoom2Scale, 100);

  s.editStep = 7;
  s.levelMode = 1;
  s.showHydraulics = 1;
  s.showSheetRefs = true;
  s.trackMode = true;
  ASSERT_TRUE(d.Reinitialise());
  EXPECT_EQ(s.editStep, 1);
  EXPECT_EQ(s.showHydraulics, 0);
  EXPECT_EQ(s.levelMode, 0);
  EXPECT_FALSE(s.showSheetRefs);
  EXPECT_FALSE(s.trackMode);
}

TEST_F(DesignerTest, PlanExtentsComeFromTheLinesWhereverTheyLie) {
  // Every line left of x = -1000 and below y = -2000: no starting value may win.
  BuildAndSolve(5, -50000, -90000);
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  EXPECT_DOUBLE_EQ(d.state.planMinX, -50000 - 10);
  EXPECT_DOUBLE_EQ(d.state.planMaxX, -50000 + 300 + 10);
  EXPECT_DOUBLE_EQ(d.state.planMinY, -90000 - 10);
  EXPECT_DOUBLE_EQ(d.state.planMaxY, -90000 + 120 + 10);
}

TEST_F(DesignerTest, SelectionTravelsBand1ThenBand2AndBack) {
  BuildAndSolve();
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  const int n = session.network.lineCount;  // 8 positions: band 1 8..6, band 2 5..1
  TwoBandSheet(d, 3);
  EXPECT_EQ(d.state.selHigh, n);
  EXPECT_EQ(d.state.selBand, 1);
  // Tab down band 1, then into band 2 at its upper position.
  d.NextSelection();
  d.NextSelection();
  EXPECT_EQ(d.state.selHigh, n - 2);
  d.NextSelection();
  EXPECT_EQ(d.state.selHigh, n - 3);
  EXPECT_EQ(d.state.selBand, 2);
  EXPECT_NEAR(d.state.viewAnchorY, -4 + 22, 1e-5);
  // Tab at band 2's lower position goes to band 1's upper one.
  for (int k = n - 3; k > 1; --k) d.NextSelection();
  EXPECT_EQ(d.state.selHigh, 1);
  d.NextSelection();
  EXPECT_EQ(d.state.selHigh, n);
  EXPECT_EQ(d.state.selBand, 1);
  // Shift+Tab at band 1's upper position goes to band 2's lower one.
  d.PreviousSelection();
  EXPECT_EQ(d.state.selHigh, 1);
  EXPECT_EQ(d.state.selBand, 2);
  d.PreviousSelection();
  EXPECT_EQ(d.state.selHigh, 2);
  EXPECT_EQ(d.state.selLow, 2);
  // Zoom to selection: the selected station 9 units from the left edge.
  const std::int32_t line = session.engine.links[2].profileLine;
  EXPECT_NEAR(d.state.panX, session.engine.results[static_cast<size_t>(line)].plotX - 9, 1e-4);
}

TEST_F(DesignerTest, GrowStopsWhereTheRunEndsAndShrinkKeepsOneLine) {
  BuildAndSolve();
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  const auto& links = session.engine.links;
  // Walk from the selection down while the run goes on.
  int grown = 0;
  for (int i = 0; i < 20; ++i) {
    const std::int32_t before = d.state.selLow;
    d.GrowSelection();
    if (d.state.selLow == before) break;
    ++grown;
  }
  const std::int32_t lowLine = links[static_cast<size_t>(d.state.selLow)].profileLine;
  const std::int32_t down = links[static_cast<size_t>(lowLine)].downLine;
  EXPECT_TRUE(down == 0 || links[static_cast<size_t>(down)].mainUpLine != lowLine)
      << "grow stops at an outfall or where the downstream line continues another run";
  EXPECT_GT(grown, 0);
  for (int i = 0; i < grown; ++i) d.ShrinkSelection();
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
  d.ShrinkSelection();
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
}

TEST_F(DesignerTest, ZoomStepAndFindSheet) {
  BuildAndSolve();
  Designer d(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(d.Open());
  EXPECT_EQ(d.ZoomValue(), 30);
  EXPECT_DOUBLE_EQ(d.ScaleHeight(), 2100);
  EXPECT_DOUBLE_EQ(d.ScaleWidth(), 1900);
  d.state.panX = 12;
  d.SetZoom(0);
  EXPECT_DOUBLE_EQ(d.state.panX, 0);
  EXPECT_DOUBLE_EQ(d.state.panY, d.state.viewAnchorY + 4);
  d.SetZoom(250);
  EXPECT_EQ(d.ZoomValue(), 100);

  // Zoom2 on a two-band sheeting (sheet scale 0.5) measures from 56.
  session.engine.sheetScale = 0.5;
  d.state.zoom2PanY = 6;
  d.state.viewAnchorY = 30;
  d.GoToZoom2();
  EXPECT_DOUBLE_EQ(d.state.panY, 50);
  session.engine.sheetScale = 1.0;
  d.state.viewAnchorY = 30;
  d.GoToZoom2();
  EXPECT_NEAR(d.state.panY, 30 - 6, 1e-9);

  for (int i = 0; i < 9; ++i) d.ClickStep();
  EXPECT_EQ(d.state.editStep, 10);
  d.ClickStep();
  EXPECT_EQ(d.state.editStep, 1);

  // findsheet: nothing for 0; a line of the sheet is selected and the view pans to it.
  const DesignerState before = d.state;
  d.FindSheet(0);
  EXPECT_EQ(d.state.selHigh, before.selHigh);
  const int target = session.network.lineCount;  // the lateral's last line
  d.state.zoom1Scale = 30;                       // a zoom bar at 0 would reset the pan
  d.FindSheet(target);
  const std::int32_t at = session.engine.links[static_cast<size_t>(d.state.selHigh)].profileLine;
  EXPECT_EQ(session.network.sewerLines[static_cast<size_t>(at)].fromManhole.Trimmed(),
            session.network.sewerLines[static_cast<size_t>(target)].fromManhole.Trimmed());
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
  EXPECT_NEAR(d.state.panX, session.engine.results[static_cast<size_t>(at)].plotX - 9, 1e-4);
  EXPECT_EQ(d.CurrentPlotMode(), render::PlotMode::Screen);
}

}  // namespace
}  // namespace duvra::profile::designer
