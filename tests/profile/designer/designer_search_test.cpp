// The designer's search on a network solved by the engine: the two filters, the found list in the
// order of the values, walking it, its count, the marks and the moves of the profile view.

#include "profile/designer/edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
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
#include "profile/designer/search.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

// Levels are rounded to 0.01 m by the engine.
constexpr double kLevel = 0.011;

class SearchTest : public ::testing::Test {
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
      fs::temp_directory_path() / ("duvra-designer-search-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  session::Session session;
  engine::testing::RecordingServices feedback;
  Designer designer{session, feedback, model::ProgramFolders{folder, folder}};
  DesignEdits edits{designer, session, feedback};
  SearchFrame search{designer, session, feedback};

  std::vector<std::int32_t> Found() {
    std::vector<std::int32_t> lines;
    for (const SearchEntry& e : search.list) lines.push_back(EntryLine(e.text));
    return lines;
  }
  void Find(SearchKind kind, const std::string& value) {
    search.ChooseKind(kind);
    search.filter2Value = value;
    search.Find();
  }
};

TEST_F(SearchTest, QuantityFiltersListTheLinesTheirArithmeticNames) {
  L(5).toManhole = "OUT1";
  // Line 1 at a depth of exactly 1.5 m.
  L(1).groundUp = 110.0f;
  L(1).invertUp = 108.5f;
  const float depth1 = L(1).groundUp - L(1).invertUp;
  std::vector<std::int32_t> drops;
  for (int i = 1; i <= 8; ++i) {
    const int down = Link(i).downLine;
    if (down > 0 && L(i).invertDown - L(down).invertUp >= 0) drops.push_back(i);
  }
  std::vector<std::int32_t> deeper;
  std::vector<std::int32_t> shallower;
  for (int i = 1; i <= 8; ++i) {
    const float d = L(i).groundUp - L(i).invertUp;
    if (d > depth1) deeper.push_back(i);
    if (d < depth1) shallower.push_back(i);
  }
  struct Case {
    const char* name;
    SearchKind kind;
    std::string value;
    std::vector<std::int32_t> lines;  // in list order, or sorted when `anyOrder`
    bool anyOrder;
  };
  const std::vector<Case> cases = {
      {"name, any case, trailing blank", SearchKind::ManholeName, "m3 ", {3}, false},
      {"the outfall's downstream manhole", SearchKind::ManholeName, "out1", {5}, false},
      {"length of exactly 60 m is >= 60", SearchKind::LengthAbove, "60", {1, 2, 3, 4, 5}, true},
      {"and is <= 60 too", SearchKind::LengthBelow, "60", {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"lengths up to 40", SearchKind::LengthBelow, "40", {6, 7, 8}, true},
      {"depth above line 1's", SearchKind::DepthAbove, "1.5", deeper, true},
      {"depth below line 1's", SearchKind::DepthBelow, "1.5", shallower, true},
      {"drops of 0 and more", SearchKind::DropAbove, "0", drops, true},
      {"no velocity above 100", SearchKind::VelocityAbove, "100", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find(c.kind, c.value);
    std::vector<std::int32_t> found = Found();
    std::vector<std::int32_t> expected = c.lines;
    if (c.anyOrder) {
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(std::find(found.begin(), found.end(), 1) == found.end() ||
                c.kind != SearchKind::DepthAbove);
  }
}

TEST_F(SearchTest, ListIsInTheNumericOrderOfTheValues) {
  L(1).length = 105.0f;
  L(2).length = 9.2f;
  Find(SearchKind::LengthAbove, "0");
  ASSERT_EQ(search.list.size(), 8u);
  EXPECT_EQ(EntryLine(search.list.front().text), 2) << "9.2 comes first";
  EXPECT_EQ(EntryLine(search.list.back().text), 1) << "105 comes last";
  for (size_t k = 1; k < search.list.size(); ++k) {
    EXPECT_LE(support::Val(search.list[k - 1].text), support::Val(search.list[k].text));
  }
  // The first entry is shown at once; Find Next walks on and stays at the last.
  EXPECT_EQ(search.current, 0);
  EXPECT_EQ(edits.CurrentLine(), 2);
  for (int k = 0; k < 10; ++k) search.FindNext();
  EXPECT_EQ(search.current, 7);
  EXPECT_EQ(edits.CurrentLine(), 1);
  search.Info();
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.back(), "Count: 8\nMin: 9.2\nMax: 105");
}

TEST_F(SearchTest, ChangeDiaListsEachLargerDownstreamLineOnce) {
  for (int i = 1; i <= 8; ++i) L(i).diameter = 200.0f;
  L(3).diameter = 300.0f;  // below lines 2 and 8, both 200
  L(5).diameter = 250.0f;
  search.filter1 = DrawingFilter::Diameter;
  search.filter1Value = "999";
  Find(SearchKind::ChangeDia, "");
  std::vector<std::int32_t> found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(search.filter1, DrawingFilter::None) << "the drawing filter is reset";
}

TEST_F(SearchTest, LateralAndDrawingFilters) {
  search.filter1 = DrawingFilter::Diameter;
  search.filter1Value = "12345";
  Find(SearchKind::Lateral, "whatever");
  EXPECT_EQ(static_cast<int>(search.list.size()), session.engine.branchCount);
  EXPECT_EQ(search.filter1, DrawingFilter::None);

  L(2).diameter = 300.0f;
  L(4).diameter = 300.0f;
  for (int i : {1, 3, 5, 6, 7, 8}) L(i).diameter = 200.0f;
  search.filter1 = DrawingFilter::Diameter;
  search.filter1Value = "300";
  Find(SearchKind::None, "");
  std::vector<std::int32_t> found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(search.list.front().text.substr(0, 20), L(2).fromManhole.Text());
  // Length> keeps the drawing filter.
  Find(SearchKind::LengthAbove, "0");
  found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 4}));
  // Without a drawing the colour filter passes nothing.
  search.filter1 = DrawingFilter::Colour;
  search.filter1Value = "7";
  Find(SearchKind::LengthAbove, "0");
  EXPECT_TRUE(search.list.empty());
  const std::int32_t selHigh = designer.state.selHigh;
  search.FindNext();
  EXPECT_EQ(designer.state.selHigh, selHigh) << "an empty list leaves the designer";
}

TEST_F(SearchTest, MarksPictureMovesAndPlan) {
  Find(SearchKind::LengthBelow, "40");
  int erased = 0;
  search.eraseErrorMarks = [&] {
    ++erased;
    throw std::runtime_error("no drawing");
  };
  search.MarkFound();
  EXPECT_EQ(erased, 1);
  ASSERT_EQ(feedback.marks.size(), 3u);
  for (const auto& mark : feedback.marks) {
    EXPECT_EQ(mark.number, 8);
    EXPECT_TRUE(mark.message.empty());
    EXPECT_EQ(mark.at.end, command::LineEnd::Start);
  }
  std::vector<double> lefts;
  for (int k = 0; k < 4; ++k) {
    search.MovePicture();
    lefts.push_back(search.pictureLeft);
  }
  EXPECT_EQ(lefts, (std::vector<double>{5, 7.5, 10, 2.5}));
  std::vector<double> window;
  search.zoomPlan = [&](double x1, double y1, double x2, double y2) { window = {x1, y1, x2, y2}; };
  Select(7, 7);
  search.Plan();
  EXPECT_EQ(window, (std::vector<double>{L(7).x1, L(7).y1, L(7).x2, L(7).y2}));
}

}  // namespace
}  // namespace duvra::profile::designer
