// The designer's edit panel on a network solved by the engine: every edit redesigns the branch from
// the current line downstream once, and the redesigned levels are checked against their own
// arithmetic (invert down = invert up - slope x length, cover = ground - invert - diameter).

#include "profile/designer/edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "acad/drawing_feedback.h"
#include "cad/document.h"
#include "engine/data_check.h"
#include "engine/engine_context.h"
#include "engine/hydraulics.h"
#include "engine/line_links.h"
#include "engine/recording_services.h"
#include "engine/solve.h"
#include "profile/designer/designer.h"
#include "designer_fixture.h"
#include "profile/designer/keys.h"
#include "support/numbers.h"
#include "ui/testing/scripted_service.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

using testing::kLevel;

class DesignEditsTest : public testing::SolvedBranchTest {
 protected:
  DesignEditsTest() : SolvedBranchTest("edits") {}
  void SetUp() override {
    SolvedBranchTest::SetUp();
    SolveAndOpen();
  }
};

TEST_F(DesignEditsTest, MeanSlopeIsTheLengthWeightedSlopeToATenThousandth) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> lengthSlope;  // lines 1, 2 (upstream first)
    double mean;
  };
  const std::vector<Case> cases = {
      {"one line keeps its slope to 0.0001", {{60.0f, 0.0234567f}}, 0.0235},
      {"40 m at 0.015 and 60 m at 0.030", {{40.0f, 0.015f}, {60.0f, 0.030f}}, 0.024},
      {"equal lengths", {{60.0f, 0.021f}, {60.0f, 0.03f}}, 0.0255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t k = 0; k < c.lengthSlope.size(); ++k) {
      L(static_cast<int>(k) + 1).length = c.lengthSlope[k].first;
      L(static_cast<int>(k) + 1).slope = c.lengthSlope[k].second;
    }
    Select(1, static_cast<int>(c.lengthSlope.size()));
    const int before = edits.RedesignCount();
    const int passes = designer.PassCount();
    edits.MeanSlope();
    EXPECT_EQ(edits.RedesignCount(), before + 1);
    EXPECT_EQ(designer.PassCount(), passes + 1) << "redrawn once";
    EXPECT_FLOAT_EQ(L(1).slope, static_cast<float>(c.mean)) << "the current line keeps the mean";
    ExpectConsistentLevels(1);
    EXPECT_EQ(edits.panel.slopeText, support::NumberText(std::round(c.mean * 10000.0) / 10.0));
  }
}

TEST_F(DesignEditsTest, FlagButtonsToggleTheirLettersAndRedesignWhereTheySay) {
  Select(3, 3);
  L(3).status = "DL";
  struct Step {
    void (DesignEdits::*press)();
    const char* status;
    int redesigns;
  };
  const std::vector<Step> steps = {
      {&DesignEdits::ToggleSdf, "SDL    ", 0},   // S in front
      {&DesignEdits::ToggleSdf, " DL    ", 0},   // blanked, the others stay
      {&DesignEdits::ToggleDdf, "  L    ", 1},   // removal redesigns
      {&DesignEdits::ToggleDdf, "D  L   ", 0},   // set in front, leading blanks kept
      {&DesignEdits::ToggleLift, "D      ", 1},  // the L blanked, redesigned
      {&DesignEdits::ToggleLift, "LD     ", 1},  // "L" + the first six, leading blanks removed
      {&DesignEdits::TogglePump, "P      ", 0},  // all letters dropped
      {&DesignEdits::TogglePump, "       ", 0},
  };
  for (const Step& s : steps) {
    const int before = edits.RedesignCount();
    (edits.*s.press)();
    EXPECT_EQ(L(3).status.Text(), s.status);
    EXPECT_EQ(edits.RedesignCount() - before, s.redesigns) << s.status;
  }
}

TEST_F(DesignEditsTest, ExistKeepsTheUpstreamExistingSlopeAndGivesItBack) {
  L(1).status = "E";
  L(1).slope = 0.0161f;
  L(2).slope = 0.009f;
  Select(2, 2);
  edits.ToggleExist();
  EXPECT_EQ(L(2).status.Text().substr(0, 1), "E");
  EXPECT_FLOAT_EQ(L(2).sewerItem12, 0.0161f);
  EXPECT_EQ(edits.RedesignCount(), 1);
  edits.ToggleExist();
  EXPECT_FALSE(flags::Has(L(2).status, U'E'));
  // The engine keeps the slope that the inverts, rounded to the centimetre, give.
  EXPECT_NEAR(L(2).slope, 0.0161, kLevel / L(2).length);
  EXPECT_EQ(edits.RedesignCount(), 2);
  ExpectConsistentLevels(2);
}

TEST_F(DesignEditsTest, SmallerDiameterIsRefusedAtTheLargestEnteringDiameter) {
  // A head line is never refused.
  Select(1, 1);
  L(1).diameter = 300.0f;
  edits.DiameterDown();
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(edits.RedesignCount(), 1);
  EXPECT_LT(L(1).diameter, 300.0f) << "one table row down";
  ExpectConsistentLevels(1);

  // Line 2 at the diameter of its upstream line: refused, nothing changes.
  Select(2, 2);
  L(2).diameter = L(1).diameter;
  const float slope = L(2).slope;
  const int passes = designer.PassCount();
  edits.DiameterDown();
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], "Cannot Reduce Diameter");
  EXPECT_EQ(edits.RedesignCount(), 1);
  EXPECT_EQ(designer.PassCount(), passes) << "no redraw";
  EXPECT_EQ(L(2).diameter, L(1).diameter);
  EXPECT_EQ(L(2).slope, slope);
}

// "Dia+" redesigns the line at the slope the next larger pipe needs; a line that keeps its pipe
// is told so (never a silent Dia+), and an SDF line is warned after the redesign.
TEST_F(DesignEditsTest, LargerDiameterSaysWhyTheLineKeepsItsPipeAndWarnsOnAnSdfLine) {
  Select(3, 3);
  const float diameter = L(3).diameter;
  edits.DiameterUp();
  ASSERT_EQ(L(3).diameter, diameter) << "the chain's line 3 keeps its pipe";
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(
      feedback.messages[0].rfind(
          "Dia+ : the line keeps " + support::NumberText(static_cast<double>(diameter)) + " mm", 0),
      0u)
      << feedback.messages[0];
  EXPECT_NE(feedback.messages[0].find("F2"), std::string::npos);

  L(3).status = "S";
  feedback.messages.clear();
  edits.DiameterUp();
  ASSERT_GE(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], "SDF Line\nCannot Change Slope");
  EXPECT_EQ(edits.RedesignCount(), 2);
  L(3).status = "";
  ExpectConsistentLevels(3);

  // On the table's largest pipe: there is no larger one.
  const float largest =
      session.network.diameterTable[static_cast<size_t>(session.network.diameterCount)].diameter;
  L(3).diameter = largest;
  L(3).status = "D";
  feedback.messages.clear();
  edits.DiameterUp();
  ASSERT_EQ(L(3).diameter, largest);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_NE(feedback.messages[0].find("largest diameter of the diameter table"), std::string::npos)
      << feedback.messages[0];
}

TEST_F(DesignEditsTest, DesignKeysStepTheDiameterAndF2MarksTheLineDdf) {
  Select(3, 3);
  const float diameter = L(3).diameter;
  const int row = engine::FindDiameterRow(session.network, diameter);
  ASSERT_LT(row, session.network.diameterCount);
  edits.DesignKeyLarger();
  EXPECT_EQ(L(3).diameter, session.network.diameterTable[static_cast<size_t>(row + 1)].diameter);
  EXPECT_EQ(L(3).status.Text().substr(0, 1), "D");
  EXPECT_EQ(edits.RedesignCount(), 1);
  edits.DesignKeyLarger();
  EXPECT_EQ(L(3).status.Text().find('D', 1), std::string::npos) << "D written once";
  edits.DesignKeySmaller();
  EXPECT_EQ(edits.RedesignCount(), 3);
  ExpectConsistentLevels(3);
}

TEST_F(DesignEditsTest, SliderCopiesTheOptionDownTheBranch) {
  Select(2, 2);
  edits.ReleaseDiaOption(5);
  EXPECT_EQ(edits.RedesignCount(), 1);
  for (int i : Downstream(2)) EXPECT_EQ(L(i).diaOption, 5) << "line " << i;
  EXPECT_EQ(L(1).diaOption, 3) << "upstream untouched";
  EXPECT_EQ(edits.panel.diaOption, 5);
}

TEST_F(DesignEditsTest, SlopeBoxAppliesOnlyValidTypedValues) {
  Select(1, 2);
  struct Case {
    const char* typed;
    enum { Click, Enter, Leave } how;
    bool applied;    // the selection (Click/Enter) or the current line (Leave) gets typed/1000
    bool swallowed;  // Enter only
    const char* why = "";  // a refused text: what the status bar says of it
  };
  const char* const kNumber = "is not a number";
  const char* const kRange = "is out of range";
  const std::vector<Case> cases = {
      {"12.5", Case::Click, true, false},          {"600", Case::Click, false, false, kRange},
      {"abc", Case::Click, false, false, kNumber}, {"-3", Case::Click, false, false, kRange},
      {"11.5", Case::Enter, true, true},           {"600", Case::Enter, false, false, kRange},
      {"500", Case::Enter, false, false, kRange},  {"abc", Case::Enter, false, true, kNumber},
      {"13.5", Case::Leave, true, false},          {"600", Case::Leave, false, false, kRange},
      {"", Case::Leave, false, false, kNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.how));
    const float slope = L(1).slope;
    const int before = edits.RedesignCount();
    edits.TypeSlope(c.typed);
    bool swallowed = false;
    switch (c.how) {
      case Case::Click: edits.ClickSlope(); break;
      case Case::Enter: swallowed = edits.SlopeKey('\r'); break;
      case Case::Leave: edits.LeaveSlope(); break;
    }
    EXPECT_EQ(swallowed, c.swallowed);
    if (*c.why != '\0') {
      EXPECT_EQ(feedback.LastStatus(), "Slope \"" + std::string(c.typed) + "\" " + c.why +
                                           "; nothing was changed. Type a slope above 0 and "
                                           "below 500 per mille.");
      // The window shows the same reason beside the box, then empties it.
      EXPECT_EQ(edits.panel.slopeRefusal, feedback.LastStatus());
      edits.panel.slopeRefusal.clear();
    } else {
      EXPECT_EQ(edits.panel.slopeRefusal, "");
    }
    if (c.applied) {
      const float expected = static_cast<float>(std::atof(c.typed) / 1000.0);
      EXPECT_FLOAT_EQ(L(1).slope, expected);
      EXPECT_EQ(edits.RedesignCount(), before + 1);
      ExpectConsistentLevels(1);
    } else {
      EXPECT_EQ(L(1).slope, slope) << "never applied as 0 or out of range";
      EXPECT_EQ(edits.RedesignCount(), before);
      if (std::string(c.typed) != "500") {
        EXPECT_EQ(edits.panel.slopeText, support::NumberText(std::round(slope * 10000.0) / 10.0));
      }
    }
  }
  // Leaving a box that was not typed in changes nothing.
  const int before = edits.RedesignCount();
  edits.ShowCurrentLine();
  edits.LeaveSlope();
  EXPECT_EQ(edits.RedesignCount(), before);
}

TEST_F(DesignEditsTest, CoverBoxSetsTheCurrentLinesMinimumCover) {
  Select(1, 1);
  edits.TypeCover("2.5");
  edits.ClickCover();
  EXPECT_FLOAT_EQ(L(1).minCover, 2.5f);
  EXPECT_EQ(edits.RedesignCount(), 1);
  // A head line starts at its cover.
  EXPECT_NEAR(L(1).invertUp, L(1).groundUp - 2.5 - L(1).diameter / 1000.0, kLevel);
  ExpectConsistentLevels(1);
  edits.TypeCover("25");
  EXPECT_FALSE(edits.CoverKey(' '));
  EXPECT_EQ(edits.panel.coverText, "2.5");
  edits.TypeCover("x");
  edits.LeaveCover();
  EXPECT_FLOAT_EQ(L(1).minCover, 2.5f);
  edits.TypeCover("1.75");
  edits.CoverKey(' ');
  EXPECT_FLOAT_EQ(L(1).minCover, 1.75f);
  EXPECT_EQ(edits.RedesignCount(), 2);
  // Enter applies the box as the slope box's Enter does, and is swallowed.
  edits.TypeCover("2");
  EXPECT_TRUE(edits.CoverKey('\r'));
  EXPECT_FLOAT_EQ(L(1).minCover, 2.0f);
  EXPECT_EQ(edits.RedesignCount(), 3);
}

// A slope or cover edit run as a command step: a close of the drawing asked for at one of its Esc
// polls only notes the close, the edit stops its redesign there as on Esc and keeps the typed
// value, and the drawing closes as the edit ends, its lines forgotten by the session. (Under the
// address sanitizer an edit that went on with a drawing closed under it fails here.)
TEST_F(DesignEditsTest, DrawingClosedAtAnEditsPollClosesWhenTheEditEnds) {
  struct Case {
    const char* name;
    void (*type)(DesignEdits&);
    bool (*apply)(DesignEdits&);
    bool (*kept)(const model::SewerLine&);
  };
  const std::vector<Case> cases = {
      {"slope box, Enter", [](DesignEdits& e) { e.TypeSlope("9.5"); },
       [](DesignEdits& e) { return e.SlopeKey('\r'); },
       [](const model::SewerLine& l) { return l.slope == 0.0095f; }},
      {"cover box, blank", [](DesignEdits& e) { e.TypeCover("2.35"); },
       [](DesignEdits& e) { return e.CoverKey(' '); },
       [](const model::SewerLine& l) { return l.minCover == 2.35f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cad::Document& document = session.cad.Documents().Add();
    session.drawing.acadDoc = &document;
    session.drawing.modelSpace = &document.ModelSpace();
    session.drawing.paperSpace = &document.PaperSpace();
    ui::testing::ScriptedService ui;
    acad::DrawingFeedback drawingFeedback(session.drawing, ui);
    DesignEdits inStep(designer, session, drawingFeedback);
    Select(2, 2);
    inStep.ShowCurrentLine();
    int polls = 0;
    bool openAtPoll = false;
    ui.whilePolled = [&] {
      if (++polls != 1) return;
      EXPECT_EQ(ui.commandDepth(), 1) << "the edit runs as a command step";
      session.cad.Documents().Close(document);
      openAtPoll = !document.IsClosed() && document.CloseRequested();
    };
    c.type(inStep);
    RunAsCommandStep(session, ui, kEditStepName, [&] { c.apply(inStep); });
    ASSERT_GE(polls, 1) << "the redesign never polled Esc";
    EXPECT_TRUE(openAtPoll) << "the close waits for the edit";
    EXPECT_TRUE(c.kept(L(2)));
    EXPECT_EQ(inStep.LastOutcome(), command::Outcome::Cancelled) << "stopped as on Esc";
    EXPECT_TRUE(document.IsClosed());
    EXPECT_FALSE(document.CloseRequested());
    EXPECT_FALSE(session.drawing.DrawingOpen());
    EXPECT_EQ(ui.commandDepth(), 0);
  }
}

TEST_F(DesignEditsTest, EachBarMoveAppliesItsStepOnceAndRedesignsOnce) {
  struct Case {
    const char* name;
    void (DesignEdits::*set)(int);
    int editStep;
    double slopeDelta;  // per unit down
    double coverDelta;
  };
  const std::vector<Case> cases = {
      {"coarse slope", &DesignEdits::SetSlopeCoarse, 3, 0.003, 0.0},
      {"fine slope", &DesignEdits::SetSlopeFine, 3, 0.0003, 0.0},
      {"coarse cover", &DesignEdits::SetCoverCoarse, 1, 0.0, 0.1},
      {"fine cover", &DesignEdits::SetCoverFine, 1, 0.0, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(1, 2);
    L(1).slope = 0.03f;
    L(2).slope = 0.03f;
    L(1).minCover = 2.0f;
    designer.state.editStep = static_cast<std::int16_t>(c.editStep);
    const int before = edits.RedesignCount();
    const bool slopeBar = c.slopeDelta != 0.0;
    const int value = (slopeBar ? edits.panel.slopeCoarse : edits.panel.coverCoarse) + 1;
    (edits.*c.set)(value);
    EXPECT_EQ(edits.RedesignCount(), before + 1);
    if (slopeBar) {
      EXPECT_NEAR(L(1).slope, 0.03 - c.slopeDelta, kLevel / L(1).length);
      EXPECT_EQ(edits.panel.slopeCoarse, value);
      EXPECT_EQ(edits.panel.slopeFine, value) << "the bars stand together";
      EXPECT_EQ(edits.panel.lastSlopeScroll, value);
    } else {
      EXPECT_NEAR(L(1).minCover, 2.0 - c.coverDelta, 1e-6);
      EXPECT_EQ(edits.panel.coverCoarse, value);
      EXPECT_EQ(edits.panel.coverFine, value);
      EXPECT_EQ(edits.panel.lastCoverScroll, value);
      EXPECT_NEAR(L(1).invertUp, L(1).groundUp - L(1).minCover - L(1).diameter / 1000.0, kLevel);
    }
    ExpectConsistentLevels(1);
    // Setting the same value again is no move.
    (edits.*c.set)(value);
    EXPECT_EQ(edits.RedesignCount(), before + 1);
  }
}

TEST_F(DesignEditsTest, EditsLeaveLinesOffTheBranchAlone) {
  // The lateral joins the main line at the end of line 2; an edit of line 3 is below both.
  std::vector<model::SewerLine> upstream;
  for (int i : {1, 2, 6, 7, 8}) upstream.push_back(L(i));
  Select(3, 3);
  edits.TypeSlope("15");
  edits.ClickSlope();
  int k = 0;
  for (int i : {1, 2, 6, 7, 8}) {
    EXPECT_EQ(L(i).invertUp, upstream[static_cast<size_t>(k)].invertUp) << i;
    EXPECT_EQ(L(i).slope, upstream[static_cast<size_t>(k++)].slope) << i;
  }
  ExpectConsistentLevels(3);
}

// --- Keys and mouse ------------------------------------------------------------------------------

class KeyMapTest : public DesignEditsTest {
 protected:
  void Press(int code, int shift = 0) { keys.KeyDown(code, shift); }
  // A key on the table-format frame's preview.
  void Preview(int code, int shift = 0) { keys.PreviewKeyDown(code, shift); }
  KeyMap keys{designer, edits, session};
};

TEST_F(KeyMapTest, TableHeightCyclesAndSetsTheViewReference) {
  designer.state.selBand = 1;
  designer.state.tableStep = -1;
  for (int k = 0; k < 10; ++k) Press('H', key::kAlt);
  EXPECT_EQ(designer.state.tableStep, -1) << "ten presses come back";
  Press('H', key::kShift | key::kAlt);
  EXPECT_EQ(designer.state.tableStep, -1) << "Alt+Shift is not Alt";
}

TEST_F(KeyMapTest, TableOffsetCyclesUpToItsLimitThenBackToMinusTwo) {
  Select(3, 3);
  designer.state.tableStep = 0;
  auto& offset = session.engine.branches[static_cast<size_t>(Link(3).branchNo)].tableOffset;
  offset = 11;
  Press('B', key::kAlt);
  EXPECT_EQ(offset, 12);
  Press('B', key::kAlt);
  EXPECT_EQ(offset, -2);
  Press('B', key::kAlt);
  EXPECT_EQ(offset, -1);
}

TEST_F(KeyMapTest, CtrlRightGrowsTheSelectionAndPansByTheLineLessTheStep) {
  Select(1, 1);
  designer.state.editStep = 2;
  const double panX = designer.state.panX;
  const float length = L(1).length;
  const std::int32_t low = designer.state.selLow;
  Press(key::kRight, key::kCtrl);
  EXPECT_EQ(designer.state.selLow, low - 1);
  EXPECT_NEAR(designer.state.panX, panX - 2 + length / 10.0, 1e-9);
  // Ctrl+Left on the two positions takes one off again.
  Press(key::kLeft, key::kCtrl);
  EXPECT_EQ(designer.state.selLow, low);
  // Ctrl+Left on one position only pans.
  const double before = designer.state.panX;
  Press(key::kLeft, key::kCtrl);
  EXPECT_EQ(designer.state.selLow, low);
  EXPECT_NEAR(designer.state.panX, before + 2, 1e-9);
}

TEST_F(KeyMapTest, StepDigitsAndLateralJump) {
  struct Case {
    int code;
    int shift;
    int step;
  };
  for (const Case& c : {Case{'0', 0, 10}, Case{key::kKeypad0 + 7, 0, 7}, Case{'7', key::kShift, 7},
                        Case{'3', key::kCtrl, 3}}) {
    Press(c.code, c.shift);
    EXPECT_EQ(designer.state.editStep, c.step) << c.code;
  }
  // F9 from the lateral's last line goes to its downstream line (line 3); Alt+F9 from line 3 goes
  // to its other side line or main upstream line.
  Select(8, 8);
  Press(key::kF9);
  EXPECT_EQ(edits.CurrentLine(), Link(8).sideLine1 != 0 ? Link(8).sideLine1 : 3);
}

// The older key map of the table-format frame's preview: its own limits of Alt+H and Alt+B, no
// search, Shift+F2 without a redesign, and a release that always pans.
TEST_F(KeyMapTest, PreviewKeysKeepTheirOwnLimits) {
  designer.state.selBand = 1;
  designer.state.tableStep = -1;
  std::vector<int> steps;
  for (int k = 0; k < 6; ++k) {
    Preview('H', key::kAlt);
    steps.push_back(designer.state.tableStep);
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, -1}));

  Select(3, 3);
  auto& offset = session.engine.branches[static_cast<size_t>(Link(3).branchNo)].tableOffset;
  offset = 6;
  Preview('B', key::kAlt);
  EXPECT_EQ(offset, 7);
  Preview('B', key::kAlt);
  EXPECT_EQ(offset, -1);

  int searches = 0;
  keys.openSearch = [&] { ++searches; };
  Preview(key::kF8);
  EXPECT_EQ(searches, 0);
  Press(key::kF8);
  EXPECT_EQ(searches, 1) << "the view's F8 opens the search";

  const int redesigns = edits.RedesignCount();
  const int passes = designer.PassCount();
  Preview(key::kF2, key::kShift);
  EXPECT_EQ(edits.RedesignCount(), redesigns);
  EXPECT_EQ(designer.PassCount(), passes + 1);
  const float diameter = L(3).diameter;
  Preview(key::kF2, key::kAlt);  // every state but Shift: one diameter larger, redesigned
  EXPECT_EQ(edits.RedesignCount(), redesigns + 1);
  EXPECT_GT(L(3).diameter, diameter);

  // In track mode the preview's drag pans and leaves the key plan where it is.
  designer.state.trackMode = true;
  const double panX = designer.state.panX;
  const std::string insertX = designer.state.keyPlanInsertX;
  keys.MouseDown(kLeftButton, 0, 10.0, 10.0);
  keys.PreviewMouseUp(kLeftButton, 0, 14.0, 10.0);
  EXPECT_NEAR(designer.state.panX, panX - 4, 1e-9);
  EXPECT_TRUE(designer.state.trackMode);
  EXPECT_EQ(designer.state.keyPlanInsertX, insertX);
}

// F9 on the preview goes to the first side line of the selection's lower line, Shift+F9 to the
// second; the band that holds it is laid out first, so the zoom finds its station.
TEST_F(KeyMapTest, PreviewF9JumpsToASideLineOnItsLaidOutBand) {
  const std::int32_t side = Link(2).sideLine1;
  ASSERT_EQ(side, 8) << "the lateral's last line ends where main line 2 ends";
  ASSERT_EQ(Link(2).sideLine2, 0);
  Select(2, 2);
  const int passes = designer.PassCount();
  Preview(key::kF9, key::kShift);
  EXPECT_EQ(edits.CurrentLine(), 2) << "no second side line: nothing happens";
  EXPECT_EQ(designer.PassCount(), passes);

  // Stations as the layout places them: length / 10 per line from 8.4, 5 after a branch's end.
  const engine::SheetSpan& span =
      session.engine.sheetSpans[static_cast<size_t>(session.engine.results[8].sheetSpanIndex)];
  const std::int32_t target = PositionOf(8);
  const std::int32_t high =
      target >= span.bandAFirst && target <= span.bandALast ? span.bandALast : span.bandBLast;
  double expected = 8.4;
  for (std::int32_t k = high; k > target; --k) {
    const int line = session.engine.links[static_cast<size_t>(k)].profileLine;
    expected += L(line).length / 10.0;
    const auto& branch = session.engine.branches[static_cast<size_t>(Link(line).branchNo)];
    if (branch.lastLine == line) expected += 5;
  }
  for (auto& result : session.engine.results) result.plotX = -100;  // stale stations
  designer.state.zoom1Scale = 30;  // the zoom to the selection keeps the pan it sets
  Preview(key::kF9);
  EXPECT_EQ(edits.CurrentLine(), 8);
  EXPECT_EQ(designer.state.selHigh, PositionOf(8));
  EXPECT_EQ(designer.state.selLow, PositionOf(8));
  EXPECT_EQ(designer.state.hitPosition, PositionOf(8));
  EXPECT_NEAR(designer.state.panX, expected - 9, 1e-4);
}

TEST_F(KeyMapTest, TrackDragMovesTheKeyPlanBoxesByWholeUnits) {
  designer.state.trackMode = true;
  designer.state.keyPlanInsertX = "0";
  designer.state.keyPlanInsertY = "0";
  int told = 0;
  keys.keyPlanBoxesChanged = [&] { ++told; };
  const double panX = designer.state.panX;
  keys.MouseDown(kLeftButton, 0, 10.0, 10.0);
  keys.MouseUp(kLeftButton, 0, 22.6, 6.6);
  EXPECT_EQ(designer.state.keyPlanInsertX, "13");
  EXPECT_EQ(designer.state.keyPlanInsertY, "3");
  EXPECT_FALSE(designer.state.trackMode);
  EXPECT_EQ(designer.state.panX, panX) << "no pan in track mode";
  EXPECT_EQ(told, 1);
  // The key plan moved with its insertion point in the redraw of the release.
  const DesignerState& s = designer.state;
  EXPECT_DOUBLE_EQ(s.keyPlanX, s.planMinX / s.keyPlanScale - 13);
  EXPECT_DOUBLE_EQ(s.keyPlanY, s.planMinY / s.keyPlanScale - 3);
  EXPECT_TRUE(keys.trackLine.shown);
  // The next drag pans.
  keys.MouseDown(kLeftButton, 0, 10.0, 10.0);
  keys.MouseUp(kLeftButton, 0, 22.6, 6.6);
  EXPECT_NEAR(designer.state.panX, panX - 12.6, 1e-9);
}

TEST_F(KeyMapTest, AltIShowsAndHidesTheHydraulicTextsOfTheSheet) {
  auto texts = [&] {
    int n = 0;
    for (const render::ScreenItem& item : designer.Screen().Items()) {
      if (item.kind == render::ScreenItem::Kind::Text) ++n;
    }
    return n;
  };
  designer.Redraw();
  const int hidden = texts();
  Press('I', key::kAlt);
  EXPECT_EQ(designer.state.showHydraulics, 1);
  EXPECT_GT(texts(), hidden);
  Press('I', key::kAlt);
  EXPECT_EQ(designer.state.showHydraulics, 0);
  EXPECT_EQ(texts(), hidden);
}

TEST_F(KeyMapTest, RightClickOnAStationSelectsNothingNew) {
  DesignerState& s = designer.state;
  const std::int32_t low = s.band1Low > 0 ? s.band1Low : s.band2Low;
  const std::int32_t high = s.band1Low > 0 ? s.band1High : s.band2High;
  ASSERT_LT(low, high);
  s.selHigh = s.selLow = high;
  const std::int32_t line = session.engine.links[static_cast<size_t>(low)].profileLine;
  const double station = session.engine.results[static_cast<size_t>(line)].plotX;
  const double y = s.panY - (s.band1Low > 0 ? 40.0 : 20.0);
  // Exactly on the station: no line holds the point strictly inside (the line drawn before it
  // ends there too).
  keys.MouseDown(kRightButton, 0, station - s.panX, y);
  EXPECT_EQ(s.selHigh, high);
  keys.MouseDown(kRightButton, 0, station + 0.5 - s.panX, y);
  EXPECT_EQ(s.selHigh, low);
  EXPECT_EQ(s.selLow, low);
  EXPECT_EQ(s.hitPosition, low);
}

}  // namespace
}  // namespace duvra::profile::designer
