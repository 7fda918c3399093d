#pragma once
// The designer's tests share one small network solved by the engine: a main line eastward and a
// lateral joining it from the north, with the settings file in a folder of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/data_check.h"
#include "engine/engine_context.h"
#include "engine/line_links.h"
#include "engine/recording_services.h"
#include "engine/solve.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"

namespace duvra::profile::designer::testing {

namespace fs = std::filesystem;

// Levels are rounded to 0.01 m by the engine.
constexpr double kLevel = 0.011;

// The solved network and the settings folder.
class SolvedNetworkTest : public ::testing::Test {
 protected:
  // `name` tells the settings folders of the test files apart.
  explicit SolvedNetworkTest(const std::string& name)
      : folder(fs::temp_directory_path() /
               ("duvra-designer-" + name + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  void SetUp() override {
    fs::create_directories(folder);
    session.panel.settingsPath = (folder / "duvra.cfg").string();
    model::ApplyDefaultSettings(session.settings);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A main line of `mainLines` 60 m lines eastward from (x0, y0) and a lateral of three 40 m
  // lines joining it from the north at the end of its second line; solved.
  // The branch "0101" joins the main line at x 120 from the north in three lines of
  // `branchLineLength` m.
  void BuildAndSolve(int mainLines = 5, float x0 = 0, float y0 = 0, float branchLineLength = 40) {
    const int count = mainLines + 3;
    session.network.ResizeSewerLines(count + 1);
    session.engine.ResetLineTables(count);
    auto add = [&](float x1, float y1, float x2, float y2, const std::string& lateral) {
      const int i = ++session.network.lineCount;
      model::SewerLine& line = session.network.sewerLines[static_cast<size_t>(i)];
      line.x1 = x0 + x1;
      line.y1 = y0 + y1;
      line.x2 = x0 + x2;
      line.y2 = y0 + y2;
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
    const float b = branchLineLength;
    for (int j = 0; j < 3; ++j) add(120, b * (3.0f - j), 120, b * (2.0f - j), "0101");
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

  fs::path folder;
  session::Session session;
  engine::testing::RecordingServices feedback;
};

// The same network opened in the designer, with its edit panel.
class SolvedBranchTest : public SolvedNetworkTest {
 protected:
  explicit SolvedBranchTest(const std::string& name) : SolvedNetworkTest(name) {}

  // The network of BuildAndSolve, opened in the designer.
  void SolveAndOpen() {
    BuildAndSolve();
    ASSERT_TRUE(designer.Open());
  }

  // Selects the run of positions from `upper` down to `lower` (lines).
  void Select(int upper, int lower) {
    designer.state.selHigh = PositionOf(upper);
    designer.state.selLow = PositionOf(lower);
    ASSERT_LE(designer.state.selLow, designer.state.selHigh);
    edits.ShowCurrentLine();
  }

  Designer designer{session, feedback, model::ProgramFolders{folder, folder}};
  DesignEdits edits{designer, session, feedback};
};

}  // namespace duvra::profile::designer::testing
