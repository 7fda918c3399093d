// The designer's sheeting and key-plan settings on a network solved by the engine: the records
// they write, the custom-length limits, the key-plan position and the order fallback.

#include "profile/designer/edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data_check.h"
#include "engine/engine_context.h"
#include "engine/hydraulics.h"
#include "engine/line_links.h"
#include "engine/recording_services.h"
#include "engine/solve.h"
#include "profile/designer/designer.h"
#include "designer_fixture.h"
#include "profile/designer/sheeting.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

using testing::kLevel;

// Drives the sheeting and key-plan settings as the window's controls would, on a branch solved and
// opened before each test. A choice is checked in up to three places: the designer's state, the
// session that lays out the sheets, and the style row read back from the settings file. Row 26
// holds the sheeting and row 27 the key plan, both in fields named for other uses. PassCount shows
// whether an action drew again.
class SheetingTest : public testing::SolvedBranchTest {
 protected:
  SheetingTest() : SolvedBranchTest("sheeting") {}
  void SetUp() override {
    SolvedBranchTest::SetUp();
    SolveAndOpen();
  }

  // The folder comes from the base fixture, which is constructed before this member.
  SheetSettings sheets{designer, session, feedback, model::ProgramFolders{folder, folder}};

  // The style row `row` as the settings file holds it.
  model::StyleRow Stored(int row) {
    // Reading the file, not the session's copy, shows that a setting was really saved. If the read
    // fails, the expectation reports it and an empty row is returned, so the missing image is
    // never dereferenced.
    const model::SettingsFileRead read = model::ReadSettingsSlots(
        session.panel.settingsPath, model::ProgramFolders{folder, folder}, 0);
    EXPECT_TRUE(read.image.has_value());
    return read.image ? read.image->ReadStyleRow(row) : model::StyleRow{};
  }
};

TEST_F(SheetingTest, CustomLengthIsKeptBetween300And8000Metres) {
  struct Case {
    const char* typed;
    const char* shown;
    float stored;
  };
  // 12000 is cut to 8000, 100 is raised to 300 and 2500 stays. The 2500 case must remain last,
  // because the check after the loop expects that value still in the file.
  for (const Case& c : {Case{"12000", "8000", 8000.0f}, Case{"100", "300", 300.0f},
                        Case{"2500", "2500", 2500.0f}}) {
    SCOPED_TRACE(c.typed);
    sheets.customLength = c.typed;
    const int option = sheets.lengthOption;
    const int passes = designer.PassCount();
    sheets.CustomLengthKey('x');  // other keys change nothing
    EXPECT_EQ(sheets.lengthOption, option);
    EXPECT_EQ(designer.PassCount(), passes);
    sheets.CustomLengthKey('\r');
    EXPECT_EQ(sheets.customLength, c.shown);
    EXPECT_EQ(sheets.option3Caption, c.shown);
    EXPECT_EQ(sheets.lengthOption, 3);
    EXPECT_EQ(designer.state.sheetLengthOption, 3);
    const model::StyleRow stored = Stored(26);
    // In row 26 rotation holds the custom length in metres and colour the number of the length
    // option.
    EXPECT_EQ(stored.rotation, c.stored);
    EXPECT_EQ(stored.colour, 3.0f);
    // Option 3 chosen by a click keeps the limits too.
    sheets.lengthOption = 0;
    sheets.ClickCustomLength();
    EXPECT_EQ(Stored(26).rotation, c.stored);
  }
  // Text without a number stores nothing.
  sheets.customLength = "abc";
  sheets.CustomLengthKey('\r');
  EXPECT_EQ(Stored(26).rotation, 2500.0f);
}

TEST_F(SheetingTest, LengthOptionAndMonoSheetLayTheSheetsOutAgain) {
  sheets.ChooseLength(2);
  EXPECT_EQ(Stored(26).colour, 2.0f);
  EXPECT_EQ(designer.state.sheetLengthOption, 2);
  EXPECT_EQ(session.settings.sheetLayoutType, 2);
  EXPECT_EQ(designer.state.zoom2Scale, 100.0f);
  sheets.SetMonoSheet(true);
  // divideLength of row 26 is the mono-sheet flag. One band a sheet gives scale 1, two bands give
  // 0.5.
  EXPECT_EQ(Stored(26).divideLength, 1.0f);
  EXPECT_EQ(session.engine.sheetScale, 1.0);
  EXPECT_TRUE(designer.state.monoSheet);
  sheets.SetMonoSheet(false);
  EXPECT_EQ(Stored(26).divideLength, 0.0f);
  EXPECT_EQ(session.engine.sheetScale, 0.5);
}

TEST_F(SheetingTest, KeyPlanInsertionPointFromThePlanExtents) {
  // Round extents keep the sums simple: at scale 100 the plan's lower-left corner lies at 20, 10.
  designer.state.planMinX = 2000;
  designer.state.planMinY = 1000;
  sheets.ChooseScale(3);
  EXPECT_EQ(designer.state.keyPlanScale, 100);
  // The row keeps the index of the scale, 3, not the scale 100 itself.
  EXPECT_EQ(Stored(27).colour, 3.0f);
  designer.state.keyPlanInsertX = "50";
  sheets.InsertXKey('a');
  EXPECT_NE(designer.state.keyPlanX, -30.0);
  const int passes = designer.PassCount();
  sheets.InsertXKey('\r');
  // The offset is the scaled corner less the typed insertion point: 2000 / 100 - 50 = -30.
  EXPECT_DOUBLE_EQ(designer.state.keyPlanX, 20 - 50);
  EXPECT_EQ(designer.PassCount(), passes + 1);
  EXPECT_NE(Stored(27).hSpace.Trimmed(), "50") << "Enter does not save";
  sheets.ClickInsertX();
  EXPECT_EQ(Stored(27).hSpace.Trimmed(), "50");
  designer.state.keyPlanInsertY = "-5";
  sheets.InsertYKey('\r');
  EXPECT_DOUBLE_EQ(designer.state.keyPlanY, 10 + 5);
  // Enter in the Y box saves at once, whereas Enter in the X box only moved the plan and its click
  // did the saving.
  EXPECT_EQ(Stored(27).rowLocate.Trimmed(), "-5");
  // Another scale leaves the key plan's lower-left corner at its insertion point (50, -5): only
  // its size changes.
  sheets.ChooseScale(4);
  // At scale 200 the corner is 10, 5, so the offsets must become -40 and 10 to keep the insertion
  // point.
  EXPECT_DOUBLE_EQ(2000.0 / 200 - designer.state.keyPlanX, 50);
  EXPECT_DOUBLE_EQ(1000.0 / 200 - designer.state.keyPlanY, -5);

  designer.state.planHeightText = "20";
  sheets.PlanHeightKey('\r');
  EXPECT_EQ(designer.state.keyPlanHeight, 20);
  EXPECT_EQ(Stored(27).textHeight.Trimmed(), "20");
  designer.state.planHeightText = "x";
  sheets.ClickPlanHeight();
  // Text without a number leaves the last accepted height of 20 in place.
  EXPECT_EQ(designer.state.keyPlanHeight, 20) << "refused, not 0";

  sheets.SetPlanDraw(false);
  EXPECT_EQ(Stored(27).visible.Text(), "0");
  EXPECT_FALSE(designer.state.planDraw);
  sheets.Track();
  EXPECT_TRUE(designer.state.trackMode);
}

TEST_F(SheetingTest, SheetFrameToggleAndPackageFallback) {
  sheets.tableFormatShown = true;
  sheets.ToggleFrame();
  // With the table format shown the frame cannot open, yet the third toggle below shows that an
  // open frame can still be closed.
  EXPECT_FALSE(sheets.frameShown) << "the table-format frame holds the place";
  sheets.tableFormatShown = false;
  sheets.ToggleFrame();
  EXPECT_TRUE(sheets.frameShown);
  designer.state.keyPlanInsertX = "7";
  sheets.tableFormatShown = true;
  sheets.ToggleFrame();
  EXPECT_FALSE(sheets.frameShown);
  // Closing the frame saves the typed insertion point, although no key or click handler ran.
  EXPECT_EQ(Stored(27).hSpace.Trimmed(), "7");

  // No drawing: the first line carries no package record.
  sheets.ChooseOrder(SheetOrder::Package);
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.back(), "Package Error");
  // When the package order cannot be used, a message is given and the colour order takes its
  // place.
  EXPECT_EQ(sheets.order, SheetOrder::Color);
  for (SheetOrder o : {SheetOrder::LatName, SheetOrder::Depth, SheetOrder::Dia, SheetOrder::Length,
                       SheetOrder::Color}) {
    const int passes = designer.PassCount();
    sheets.ChooseOrder(o);
    // A choice costs exactly one pass, including the colour order chosen last.
    EXPECT_EQ(designer.PassCount(), passes + 1);
    EXPECT_GE(session.engine.sheetCount, 1);
  }
}

// A new designer (the window opened after it was closed) starts with the lateral order; opening
// the open designer again lays the sheets out in the order chosen.
TEST_F(SheetingTest, EveryNewDesignerStartsWithTheLateralOrder) {
  // Takes a snapshot of the profile lines in link order, which is how a sheet order shows in the
  // engine.
  auto order = [&] {
    std::vector<std::int32_t> lines;
    for (const engine::LineLink& link : session.engine.links) lines.push_back(link.profileLine);
    return lines;
  };
  const std::vector<std::int32_t> lateral = order();
  bool changed = false;
  for (SheetOrder o : {SheetOrder::Depth, SheetOrder::Dia, SheetOrder::Length}) {
    sheets.ChooseOrder(o);
    const std::vector<std::int32_t> chosen = order();
    // Remembers whether some order differed from the lateral one; if none did, the comparisons
    // below would prove nothing.
    changed = changed || chosen != lateral;
    ASSERT_TRUE(designer.Open());
    EXPECT_EQ(order(), chosen);
    // The fresh designer shares the session, so opening it puts the shared links back in lateral
    // order. The next round's ChooseOrder starts from there.
    Designer fresh(session, feedback, model::ProgramFolders{folder, folder});
    ASSERT_TRUE(fresh.Open());
    EXPECT_EQ(order(), lateral);
  }
  EXPECT_TRUE(changed) << "no other order differs from the lateral one on this network";
}

TEST_F(SheetingTest, OpeningLaysTheSheetsOutByTheStoredLength) {
  // A stored choice, as a new program run finds it, drives the layout from the first opening: one
  // band a sheet, a 300 m main line and a 120 m lateral.
  struct Case {
    int option;
    float custom;
    std::int32_t sheets;
  };
  // The two runs total 420 m. A custom length of 300 m therefore needs two sheets, one for each
  // run, while 2000 m takes both on one.
  for (const Case& c :
       {Case{2, 0, 2}, Case{1, 0, 1}, Case{0, 0, 1}, Case{3, 300, 2}, Case{3, 2000, 1}}) {
    SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.custom));
    // Starts from the session's row so that the fields not set here are written back unchanged.
    model::StyleRow row = session.settings.styleRows[26];
    row.colour = static_cast<float>(c.option);
    row.rotation = c.custom;
    row.divideLength = 1;
    ASSERT_EQ(model::SaveSettingsSlots(
                  session.panel.settingsPath, model::ProgramFolders{folder, folder},
                  [&](model::SettingsImage& image) { image.WriteStyleRow(26, row); }),
              "");
    // Clears the copy in memory after saving, so the option and custom length have to come from
    // the file when the new designer opens.
    session.settings.styleRows[26] = model::StyleRow{};
    session.settings.sheetLayoutType = 1;
    Designer opened(session, feedback, model::ProgramFolders{folder, folder});
    ASSERT_TRUE(opened.Open());
    EXPECT_EQ(opened.state.sheetLengthOption, c.option);
    EXPECT_EQ(session.settings.sheetLayoutType, c.option);
    EXPECT_EQ(session.engine.sheetCount, c.sheets);
    // The list offered to the user must agree with the engine's own sheet count.
    EXPECT_EQ(static_cast<std::int32_t>(opened.SheetList().size()), c.sheets);
  }
}

}  // namespace
}  // namespace duvra::profile::designer
