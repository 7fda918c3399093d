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
#include "profile/designer/sheeting.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

// Levels are rounded to 0.01 m by the engine.
constexpr double kLevel = 0.011;

class SheetingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder);
    session.panel.settingsPath = (folder / "duvra.cfg").string();
    model::ApplyDefaultSettings(session.settings);
    BuildAndSolve();
    ASSERT_TRUE(designer.Open());
  }
  void TearDown() override { fs::remove_all(folder); }

  // A main line of five 60 m lines eastward and a lateral of three 40 m lines joining it from the
  // north at the end of its second line; solved.
  void BuildAndSolve() {
    const int mainLines = 5;
    const int count = mainLines + 3;
    session.network.ResizeSewerLines(count + 1);
    session.engine.ResetLineTables(count);
    auto add = [&](float x1, float y1, float x2, float y2, const std::string& lateral) {
      const int i = ++session.network.lineCount;
      model::SewerLine& line = session.network.sewerLines[static_cast<size_t>(i)];
      line.x1 = x1;
      line.y1 = y1;
      line.x2 = x2;
      line.y2 = y2;
      line.length = std::hypot(x2 - x1, y2 - y1);
      line.lateralName = lateral;
      line.fromManhole = "M" + std::to_string(i);
      line.groundUp = 110.0f - 0.01f * x1 + 0.01f * y1;
      line.groundDown = 110.0f - 0.01f * x2 + 0.01f * y2;
      line.area1 = line.area2 = 1.0f;
      line.pop1 = line.pop2 = 1000.0f;
      line.diaOption = 3;
    };
    for (int k = 0; k < mainLines; ++k) add(60.0f * k, 0, 60.0f * (k + 1), 0, "01");
    for (int j = 0; j < 3; ++j) add(120, 120.0f - 40.0f * j, 120, 80.0f - 40.0f * j, "0101");
    int r = 0;
    for (float d : {200.0f, 250.0f, 300.0f, 400.0f}) {
      model::DiameterRow& row = session.network.diameterTable[static_cast<size_t>(++r)];
      row.diameter = d;
      row.minSlope = 0.004f;
      row.maxVelocity = 3.0f;
      row.manningN = 0.013f;
      row.maxHD = 0.7f;
      row.baseDepth = 1.0f;
      row.costFactor = 1.0f;
    }
    session.network.diameterCount = r;
    auto& c = session.criteria;
    c.connect1 = c.connect2 = 100.0;
    c.minCover = 1.2;
    c.factorRow1[1] = c.factorRow1[2] = c.factorRow1[3] = 1.0;
    c.population1Type = c.population2Type = 2;
    c.lpcd1 = c.lpcd2 = 172.8;
    c.peakFactor1 = c.peakFactor2 = 2.0;
    c.maxPeakFactor = 5.0;
    c.loadFactor = 1.0;
    c.minVelocity = 0.6;
    c.minHD = 0.3;
    c.mhHeadloss = 0.03;
    c.nVariable = "N";
    c.qmax1Option = 4;
    session.panel.diaSelect = 3;
    session.panel.solveMode = "D";
    engine::EngineContext ctx = session.Engine(feedback);
    session.engine.BeginCommand();
    ASSERT_EQ(engine::BuildLineLinks(ctx), engine::Outcome::Done);
    int checked = 0;
    ASSERT_EQ(engine::CheckNetworkData(ctx, checked), engine::Outcome::Done);
    ASSERT_EQ(engine::SolveNetwork(ctx), engine::Outcome::Done);
  }

  model::SewerLine& L(int i) { return session.network.sewerLines[static_cast<size_t>(i)]; }
  const engine::LineLink& Link(int i) { return session.engine.links[static_cast<size_t>(i)]; }

  // The profile position that draws `line`.
  std::int32_t PositionOf(int line) {
    for (size_t p = 1; p < session.engine.links.size(); ++p) {
      if (session.engine.links[p].profileLine == line) return static_cast<std::int32_t>(p);
    }
    ADD_FAILURE() << "line " << line << " has no profile position";
    return 0;
  }

  // Selects the run of positions from `upper` down to `lower` (lines).
  void Select(int upper, int lower) {
    designer.state.selHigh = PositionOf(upper);
    designer.state.selLow = PositionOf(lower);
    ASSERT_LE(designer.state.selLow, designer.state.selHigh);
    edits.ShowCurrentLine();
  }

  // The lines from `line` down to the outfall.
  std::vector<int> Downstream(int line) {
    std::vector<int> lines;
    for (int i = line; i > 0 && lines.size() <= 20; i = Link(i).downLine) lines.push_back(i);
    return lines;
  }

  // The levels of every line from `line` downstream follow from their slopes, lengths, diameters
  // and minimum covers.
  void ExpectConsistentLevels(int line) {
    for (int i : Downstream(line)) {
      const model::SewerLine& l = L(i);
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_NEAR(l.invertDown, l.invertUp - l.slope * l.length, kLevel);
      EXPECT_GE(l.groundDown - l.invertDown - l.diameter / 1000.0, l.minCover - kLevel);
      const int up = Link(i).mainUpLine;
      if (up > 0) {
        EXPECT_LE(l.invertUp, L(up).invertDown + kLevel) << "no step up at the start";
      }
    }
  }

  fs::path folder =
      fs::temp_directory_path() / ("duvra-designer-sheeting-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  session::Session session;
  engine::testing::RecordingServices feedback;
  Designer designer{session, feedback, model::ProgramFolders{folder, folder}};
  DesignEdits edits{designer, session, feedback};
  SheetSettings sheets{designer, session, feedback, model::ProgramFolders{folder, folder}};

  // The style row `row` as the settings file holds it.
  model::StyleRow Stored(int row) {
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
  for (const Case& c : {Case{"12000", "8000", 8000.0f}, Case{"100", "300", 300.0f},
                        Case{"2500", "2500", 2500.0f}}) {
    SCOPED_TRACE(c.typed);
    sheets.customLength = c.typed;
    const int option = sheets.lengthOption;
    const int passes = designer.passCount();
    sheets.CustomLengthKey('x');  // other keys change nothing
    EXPECT_EQ(sheets.lengthOption, option);
    EXPECT_EQ(designer.passCount(), passes);
    sheets.CustomLengthKey('\r');
    EXPECT_EQ(sheets.customLength, c.shown);
    EXPECT_EQ(sheets.option3Caption, c.shown);
    EXPECT_EQ(sheets.lengthOption, 3);
    EXPECT_EQ(designer.state.sheetLengthOption, 3);
    const model::StyleRow stored = Stored(26);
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
  EXPECT_EQ(Stored(26).divideLength, 1.0f);
  EXPECT_EQ(session.engine.sheetScale, 1.0);
  EXPECT_TRUE(designer.state.monoSheet);
  sheets.SetMonoSheet(false);
  EXPECT_EQ(Stored(26).divideLength, 0.0f);
  EXPECT_EQ(session.engine.sheetScale, 0.5);
}

TEST_F(SheetingTest, KeyPlanInsertionPointFromThePlanExtents) {
  designer.state.planMinX = 2000;
  designer.state.planMinY = 1000;
  sheets.ChooseScale(3);
  EXPECT_EQ(designer.state.keyPlanScale, 100);
  EXPECT_EQ(Stored(27).colour, 3.0f);
  designer.state.keyPlanInsertX = "50";
  sheets.InsertXKey('a');
  EXPECT_NE(designer.state.keyPlanX, -30.0);
  const int passes = designer.passCount();
  sheets.InsertXKey('\r');
  EXPECT_DOUBLE_EQ(designer.state.keyPlanX, 20 - 50);
  EXPECT_EQ(designer.passCount(), passes + 1);
  EXPECT_NE(Stored(27).hSpace.Trimmed(), "50") << "Enter does not save";
  sheets.ClickInsertX();
  EXPECT_EQ(Stored(27).hSpace.Trimmed(), "50");
  designer.state.keyPlanInsertY = "-5";
  sheets.InsertYKey('\r');
  EXPECT_DOUBLE_EQ(designer.state.keyPlanY, 10 + 5);
  EXPECT_EQ(Stored(27).rowLocate.Trimmed(), "-5");

  designer.state.planHeightText = "20";
  sheets.PlanHeightKey('\r');
  EXPECT_EQ(designer.state.keyPlanHeight, 20);
  EXPECT_EQ(Stored(27).textHeight.Trimmed(), "20");
  designer.state.planHeightText = "x";
  sheets.ClickPlanHeight();
  EXPECT_EQ(designer.state.keyPlanHeight, 20) << "refused, not 0";

  sheets.SetPlanDraw(false);
  EXPECT_EQ(Stored(27).visible.Text(), "0");
  EXPECT_FALSE(designer.state.planDraw);
  sheets.Track();
  EXPECT_EQ(designer.state.trackMode, -1);
}

TEST_F(SheetingTest, SheetFrameToggleAndPackageFallback) {
  sheets.tableFormatShown = true;
  sheets.ToggleFrame();
  EXPECT_FALSE(sheets.frameShown) << "the table-format frame holds the place";
  sheets.tableFormatShown = false;
  sheets.ToggleFrame();
  EXPECT_TRUE(sheets.frameShown);
  designer.state.keyPlanInsertX = "7";
  sheets.tableFormatShown = true;
  sheets.ToggleFrame();
  EXPECT_FALSE(sheets.frameShown);
  EXPECT_EQ(Stored(27).hSpace.Trimmed(), "7");

  // No drawing: the first line carries no package record.
  sheets.ChooseOrder(SheetOrder::Package);
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.back(), "Package Error");
  EXPECT_EQ(sheets.order, SheetOrder::Color);
  for (SheetOrder o : {SheetOrder::LatName, SheetOrder::Depth, SheetOrder::Dia, SheetOrder::Length,
                       SheetOrder::Color}) {
    const int passes = designer.passCount();
    sheets.ChooseOrder(o);
    EXPECT_EQ(designer.passCount(), passes + 1);
    EXPECT_GE(session.engine.sheetCount, 1);
  }
}

}  // namespace
}  // namespace duvra::profile::designer
