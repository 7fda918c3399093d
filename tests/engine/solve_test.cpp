#include "engine/solve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/branch_design.h"
#include "engine/data_check.h"
#include "engine/flows.h"
#include "engine/quick_solve.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/sheet_layout.h"
#include "engine/line_links.h"
#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

// The Solve command's engine sequence: links, data check, then the design.
Outcome RunSolve(NetworkFixture& f) {
  f.state.BeginCommand();
  if (BuildLineLinks(f.ctx) != Outcome::Done) return Outcome::Stopped;
  int dataChecked = 0;
  if (const Outcome checked = CheckNetworkData(f.ctx, dataChecked); checked != Outcome::Done) {
    return checked;
  }
  return SolveNetwork(f.ctx);
}

// Criteria that make the design flow a plain multiple of the population: a fixed peak factor
// of 2, 172.8 l per person and day (0.002 l/s), full connection, no infiltration, inflow, storm
// or added flow. qDesign = 2 x pop2Total x 172.8 / 86400 = pop2Total / 250 l/s.
void SetPlainCriteria(NetworkFixture& f) {
  f.SetUsableCriteria();
  f.criteria.lpcd1 = 172.8;
  f.criteria.lpcd2 = 172.8;
  f.criteria.peakFactor1 = 2.0;
  f.criteria.peakFactor2 = 2.0;
  f.criteria.maxPeakFactor = 5.0;
  f.criteria.loadFactor = 1.0;
  f.criteria.minVelocity = 0.6;
  f.criteria.minHD = 0.3;
  f.criteria.mhHeadloss = 0.03;
  f.criteria.nVariable = "N";
  f.criteria.qmax1Option = 4;
}

double GroundAt(float x, float y) { return 110.0 - 0.01 * x + 0.01 * y; }

// Thirty drawn lines of 50 m, linked by their end points:
//  - main line "01", lines 1..10 eastward along y = 0 from x = 0 to 500 (line 10 the outfall);
//  - laterals "0101".."0104", four lines each southward from y = 200 into the main line at
//    x = 100, 200, 300 and 400 (lines 11..26);
//  - sub-laterals "010101" and "010201", two lines each from the north-west into the third
//    line of the first and second laterals (lines 27..30).
// The ground falls 1 m per 100 m eastward and southward. Every line carries 1 ha and 1000
// persons in both horizons.
void BuildThirtyLines(NetworkFixture& f) {
  auto add = [&](float x1, float y1, float x2, float y2, const std::string& lateral) {
    const int i = f.AddLine(x1, y1, x2, y2, lateral);
    model::SewerLine& line = f.Line(i);
    line.groundUp = static_cast<float>(GroundAt(x1, y1));
    line.groundDown = static_cast<float>(GroundAt(x2, y2));
    line.area1 = line.area2 = 1.0f;
    line.pop1 = line.pop2 = 1000.0f;
    line.diaOption = 3;
  };
  for (int k = 0; k < 10; ++k) add(50.0f * k, 0, 50.0f * (k + 1), 0, "01");
  for (int lat = 1; lat <= 4; ++lat) {
    const float x = 100.0f * lat;
    for (int j = 0; j < 4; ++j)
      add(x, 200.0f - 50.0f * j, x, 150.0f - 50.0f * j, "010" + std::to_string(lat));
  }
  for (int sub = 1; sub <= 2; ++sub) {
    const float x = 100.0f * sub;
    add(x - 80.0f, 160, x - 40.0f, 130, "010" + std::to_string(sub) + "01");
    add(x - 40.0f, 130, x, 100, "010" + std::to_string(sub) + "01");
  }
}

// Full capacity by Manning (l/s) of a circular pipe, written out from the textbook formula
// Q = A R^(2/3) S^(1/2) / n, independently of the engine's own routines.
double ManningCapacity(double diameterMm, double slope, double n) {
  const double d = diameterMm / 1000.0;
  const double area = M_PI * d * d / 4.0;
  const double radius = d / 4.0;
  return 1000.0 * area * std::pow(radius, 2.0 / 3.0) * std::sqrt(slope) / n;
}

class SolveEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.SetDiameters({200, 250, 300, 400, 500, 600});
    SetPlainCriteria(f);
    f.panel.diaSelect = 3;
    BuildThirtyLines(f);
  }
  NetworkFixture f{40};
};

TEST_F(SolveEndToEndTest, ThirtyLineNetworkIsDesignedEndToEnd) {
  ASSERT_EQ(RunSolve(f), Outcome::Done)
      << (f.feedback.messages.empty() ? "" : f.feedback.messages[0]);
  EXPECT_TRUE(f.feedback.messages.empty());
  EXPECT_TRUE(f.feedback.marks.empty());
  EXPECT_EQ(f.state.solveState, 2);
  EXPECT_EQ(f.feedback.log.back(), "Solve...");

  // Lines served, counted by hand on the sketch above: main line k serves k lines plus the
  // laterals (with their sub-laterals) that joined above it.
  const std::map<int, int> served = {{1, 1},  {2, 2},  {3, 9},  {4, 10}, {5, 17},
                                     {6, 18}, {7, 23}, {8, 24}, {9, 29}, {10, 30},
                                     {11, 1}, {13, 5}, {14, 6}, {29, 1}, {30, 2}};
  for (auto [line, count] : served) {
    EXPECT_FLOAT_EQ(f.Result(line).area2Total, static_cast<float>(count)) << line;
    EXPECT_FLOAT_EQ(f.Result(line).pop2Total, 1000.0f * count) << line;
    EXPECT_NEAR(f.Result(line).qDesign, 4.0 * count, 1e-3) << line;  // pop / 250
  }
  EXPECT_EQ(f.state.branchCount, 7);  // the main line, four laterals, two sub-laterals

  for (int i = 1; i <= 30; ++i) {
    const model::SewerLine& line = f.Line(i);
    SCOPED_TRACE("line " + std::to_string(i));
    const int row = [&] {
      for (int r = 1; r <= f.network.diameterCount; ++r) {
        if (f.network.diameterTable[static_cast<size_t>(r)].diameter == line.diameter) return r;
      }
      return 0;
    }();
    ASSERT_GT(row, 0) << line.diameter;  // a table diameter
    const auto& dia = f.network.diameterTable[static_cast<size_t>(row)];
    EXPECT_GE(line.slope + 1e-6f, dia.minSlope);
    // The design flow fits the pipe running full at its slope.
    EXPECT_LE(f.Result(i).qDesign, ManningCapacity(line.diameter, line.slope, dia.manningN));
    // Inverts follow the slope, up to the centimetre rounding and the closing of drops under
    // 5 cm at the start manhole; every end keeps the minimum cover, and so does the start of a
    // head line (a line below a junction starts with its crown level with the incoming pipe).
    EXPECT_NEAR(line.invertUp - line.slope * line.length, line.invertDown, 0.051);
    EXPECT_GE(line.groundDown - line.invertDown - line.diameter / 1000.0f, 1.2f - 0.006f);
    if (f.Link(i).mainUpLine == 0) {  // a head starts with its crown at the minimum cover
      EXPECT_NEAR(line.groundUp - line.invertUp - line.diameter / 1000.0f, 1.2f, 0.006f);
    }
    // Nothing flows uphill: a line starts at or below the end of every line entering it.
    const int down = f.Link(i).downLine;
    if (down != 0) {
      EXPECT_LE(f.Line(down).invertUp, line.invertDown + 1e-4f);
      EXPECT_GE(f.Line(down).diameter, line.diameter);  // downstream pipes are never smaller
    }
    EXPECT_NE(line.manholeType.Trimmed(), "");
  }
  std::map<int, int> timesDrawn;
  for (size_t p = 1; p < f.state.links.size(); ++p) {
    if (f.state.links[p].profileLine != 0) ++timesDrawn[f.state.links[p].profileLine];
  }
  EXPECT_EQ(timesDrawn.size(), 30u);  // every line drawn exactly once on the profile sheets
  for (auto [line, times] : timesDrawn) EXPECT_EQ(times, 1) << line;
  EXPECT_GE(f.state.sheetCount, 1);
}

// The second pass with kept line designs and with every line design run: the storm runoff's
// iteration reads the lines above, which a kept design must have met the same.
TEST_F(SolveEndToEndTest, SameDesignWithAndWithoutKeptLineDesignsWithAndWithoutStorms) {
  for (bool storm : {false, true}) {
    NetworkFixture a{40};
    NetworkFixture b{40};
    for (NetworkFixture* g : {&a, &b}) {
      g->SetDiameters({200, 250, 300, 400, 500, 600});
      SetPlainCriteria(*g);
      if (storm) {
        for (auto* value : {&g->criteria.stormA1, &g->criteria.stormA2}) *value = 1500.0;
        for (auto* value : {&g->criteria.stormB1, &g->criteria.stormB2}) *value = 0.75;
        for (auto* value : {&g->criteria.stormC1, &g->criteria.stormC2}) *value = 12.0;
        g->criteria.runoffC = 0.4;
        g->criteria.areaCoef = 1.0;
        g->criteria.inletTime = 10.0;
        g->criteria.minConcTime = 10.0;
        g->criteria.midConcTime = 180.0;
      }
      g->panel.diaSelect = 3;
      BuildThirtyLines(*g);
      ASSERT_EQ(BuildLineLinks(g->ctx), Outcome::Done);
      int dataChecked = 0;
      ASSERT_EQ(CheckNetworkData(g->ctx, dataChecked), Outcome::Done);
    }
    ASSERT_EQ(SolveNetwork(a.ctx), Outcome::Done);
    ASSERT_EQ(SolveNetwork(b.ctx, LineDesignReuse::None), Outcome::Done);
    for (int i = 1; i <= 30; ++i) {
      EXPECT_EQ(a.Line(i), b.Line(i)) << "line " << i << (storm ? " with storms" : "");
      EXPECT_EQ(a.Result(i).qDesign, b.Result(i).qDesign) << i;
      EXPECT_EQ(a.Result(i).qStorm, b.Result(i).qStorm) << i;
      EXPECT_EQ(a.Result(i).vDesign, b.Result(i).vDesign) << i;
    }
  }
}

TEST_F(SolveEndToEndTest, CostOptimisationKeepsTheLastCheapestOptionAndResetsItself) {
  // The diameter table carries no costs, so every option costs the same: the last one tried
  // (option 1) is kept, and the option of the panel is the same as before.
  f.state.optimizeCost = "Yes";
  f.panel.diaSelect = 0;
  ASSERT_EQ(RunSolve(f), Outcome::Done);
  EXPECT_EQ(f.state.optimizeCost, "No");
  EXPECT_EQ(f.panel.diaSelect, 3);  // 0 is taken as 3 by the passes
  // The redesign of a branch starts at its first line; the walk stops at the designed lines below.
  for (int b = 1; b <= f.state.branchCount; ++b)
    EXPECT_EQ(f.Line(f.Branch(b).firstLine).diaOption, 1) << b;
  EXPECT_EQ(f.state.solveState, 2);
}

TEST_F(SolveEndToEndTest, EscDuringTheCostOptimisationCancelsTheSolve) {
  // Polls of a run without the optimisation: Esc from that poll on falls inside the optimisation.
  NetworkFixture plain{40};
  plain.SetDiameters({200, 250, 300, 400, 500, 600});
  SetPlainCriteria(plain);
  plain.panel.diaSelect = 3;
  BuildThirtyLines(plain);
  ASSERT_EQ(RunSolve(plain), Outcome::Done);

  f.state.optimizeCost = "Yes";
  f.feedback.cancelAfterPolls = plain.feedback.pollCount;
  EXPECT_EQ(RunSolve(f), Outcome::Cancelled);
  EXPECT_NE(f.state.solveState, 2);
  EXPECT_EQ(f.panel.diaSelect, 3);
}

TEST_F(SolveEndToEndTest, NetworkCostOptimisationRedesignsEveryBranchWithItsCheapestOption) {
  ASSERT_EQ(RunSolve(f), Outcome::Done);
  f.panel.diaSelect = 2;
  ASSERT_EQ(OptimizeNetworkCost(f.ctx), Outcome::Done);
  // The diameter table carries no costs: every option costs the same and the last one tried,
  // option 1, is kept on every branch.
  for (int b = 1; b <= f.state.branchCount; ++b)
    EXPECT_EQ(f.Line(f.Branch(b).firstLine).diaOption, 1) << b;
  for (int i = 1; i <= 30; ++i) {
    EXPECT_GT(f.Line(i).diameter, 0.0f) << i;
    EXPECT_GT(f.Line(i).slope, 0.0f) << i;
  }
  EXPECT_EQ(f.panel.diaSelect, 2);
  EXPECT_EQ(f.panel.solveMode, "D");
  EXPECT_EQ(f.feedback.LastStatus(), "Optimize");
  EXPECT_EQ(f.state.solveState, 2);

  // Esc at the last poll, inside the last branch's trials.
  const int pollsBefore = f.feedback.pollCount;
  ASSERT_EQ(OptimizeNetworkCost(f.ctx), Outcome::Done);
  const int polls = f.feedback.pollCount - pollsBefore;
  f.feedback.cancelAfterPolls = f.feedback.pollCount + polls - 1;
  EXPECT_EQ(OptimizeNetworkCost(f.ctx), Outcome::Cancelled);
  EXPECT_EQ(f.state.solveState, 1);
  EXPECT_EQ(f.panel.diaSelect, 2);
  EXPECT_EQ(f.feedback.LastStatus(), "Ready");

  // A failed data check ends it before anything is designed.
  NetworkFixture g;
  g.AddLine(0, 0, 50, 0);
  g.network.diameterCount = 0;
  EXPECT_EQ(OptimizeNetworkCost(g.ctx), Outcome::Stopped);
  EXPECT_EQ(g.Line(1).diameter, 0.0f);
}

TEST_F(SolveEndToEndTest, StartingSlopesFollowTheGround) {
  struct Case {
    float up, down;
    const char* status;
    float slopeBefore;
    float expected;
  } cases[] = {{100.0f, 99.95f, "", 0.0f, 0.001f}, {100.0f, 98.0f, "", 0.0f, 0.04f},
               {99.0f, 100.0f, "", 0.0f, 0.001f},  {100.0f, 77.5f, "", 0.0f, 0.45f},
               {100.0f, 98.0f, "E", 0.0f, 0.0f},   {100.0f, 98.0f, "S", 0.02f, 0.02f}};
  for (const Case& c : cases) {
    NetworkFixture g;
    g.AddLine(0, 0, 50, 0);
    g.AddLine(100, 0, 150, 0);
    g.Line(1).groundUp = c.up;
    g.Line(1).groundDown = c.down;
    g.Line(1).status = c.status;
    g.Line(1).slope = c.slopeBefore;
    g.feedback.cancelAfterPolls = 1;  // Esc right after the first line's starting slope
    EXPECT_EQ(SolveNetwork(g.ctx), Outcome::Cancelled);
    EXPECT_NEAR(g.Line(1).slope, c.expected, 1e-6) << c.up << " " << c.down << " " << c.status;
    EXPECT_EQ(g.feedback.LastStatus(), "Ready");
    EXPECT_EQ(std::count(g.feedback.log.begin(), g.feedback.log.end(), "Cancel"),
              0);  // the command logs it
  }
}

TEST_F(SolveEndToEndTest, SteepGroundIsMarkedButStillDesigned) {
  NetworkFixture g;
  g.AddLine(0, 0, 50, 0);
  g.AddLine(100, 0, 150, 0);
  g.Line(1).groundUp = 100.0f;
  g.Line(1).groundDown = 77.5f;
  g.feedback.cancelAfterPolls = 1;
  SolveNetwork(g.ctx);
  ASSERT_EQ(g.feedback.marks.size(), 1u);
  EXPECT_EQ(g.feedback.marks[0].number, 151);
  EXPECT_EQ(g.feedback.marks[0].message, "Error #151 :Gr-Slope= .45");

  NetworkFixture h;
  h.panel.excelMode = -1;
  h.AddLine(0, 0, 50, 0);
  h.AddLine(100, 0, 150, 0);
  h.Line(1).groundUp = 100.0f;
  h.Line(1).groundDown = 77.5f;
  h.feedback.cancelAfterPolls = 1;
  SolveNetwork(h.ctx);
  EXPECT_TRUE(h.feedback.marks.empty());
}

TEST_F(SolveEndToEndTest, FaultyNetworksAreRejectedBeforeAnyDesign) {
  struct Case {
    const char* name;
    std::function<void(NetworkFixture&)> spoil;
    std::string message;
  } cases[] = {
      {"empty diameter table", [](NetworkFixture& g) { g.network.diameterCount = 0; },
       "Error in Diameter data , check data"},
      {"zero-length line", [](NetworkFixture& g) { g.Line(12).length = 0.0f; },
       " Error :Length 0 in line 12"},
      {"fourth line into one manhole",
       [](NetworkFixture& g) {
         g.AddLine(300, -50, 300, 0, "05");
         g.AddLine(250, -50, 300, 0, "06");
       },
       "Error#44,Many Bransh To M7                  (Maximum = 3)"},
      {"loop",
       [](NetworkFixture& g) {
         // The outfall line turned back to the main line's head closes the main line on itself.
         g.Line(10).x2 = 0.0f;
         g.Line(10).y2 = 0.0f;
       },
       "Error: Check line1 is in a loop"},
  };
  for (const Case& c : cases) {
    NetworkFixture g{40};
    g.SetDiameters({200, 250, 300, 400, 500, 600});
    SetPlainCriteria(g);
    BuildThirtyLines(g);
    c.spoil(g);
    EXPECT_NE(RunSolve(g), Outcome::Done) << c.name;
    ASSERT_FALSE(g.feedback.messages.empty()) << c.name;
    EXPECT_EQ(g.feedback.messages.back(), c.message) << c.name;
    EXPECT_EQ(g.feedback.LastStatus(), "Error") << c.name;
    EXPECT_EQ(g.state.solveState, 0) << c.name;
  }
}

// What the user hears of lines over capacity in one command: each line once, with its last ratio,
// in a box of its own when there are a few, in one box with the first five and the count when
// there are more; every line marked (error #49) and logged once. Lines that end fuller than
// their row's H/D limit ("H/D = ") or slower than the minimum velocity ("V = ") are reported with
// them. A redesign from the designer is a command of its own and reports the same way.
TEST_F(SolveEndToEndTest, LinesOverCapacityAreReportedOncePerCommand) {
  constexpr std::string_view kHead = "Q/Qf = ";
  constexpr std::string_view kLineTag = "        Line#";
  auto reportHead = [&](const std::string& text) {
    for (std::string_view head : {kHead, std::string_view("H/D = "), std::string_view("V = ")}) {
      if (text.rfind(head, 0) == 0) return true;
    }
    return false;
  };
  auto lineOf = [&](const std::string& text) {
    const size_t at = text.find(kLineTag);
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + kLineTag.size()));
  };
  auto checkReport = [&](const char* command, bool manyExpected) {
    SCOPED_TRACE(command);
    std::map<int, int> logged;
    for (const std::string& line : f.feedback.log) {
      if (reportHead(line)) ++logged[lineOf(line)];
    }
    ASSERT_FALSE(logged.empty()) << "no line over capacity: the case shows nothing";
    EXPECT_EQ(manyExpected, logged.size() > 5) << logged.size() << " lines";
    for (const auto& [line, times] : logged) {
      EXPECT_GE(line, 1);
      EXPECT_EQ(times, 1) << "line " << line << " logged again";
    }
    std::map<int, int> marked;
    for (const RecordedMark& mark : f.feedback.marks) {
      if (mark.number == 49) ++marked[mark.at.objectIndex];
    }
    EXPECT_EQ(marked.size(), logged.size());
    for (const auto& [line, times] : marked) EXPECT_EQ(times, 1) << "line " << line;

    std::vector<std::string> boxes;
    for (const std::string& m : f.feedback.messages) {
      if (m.find(kHead) != std::string::npos || reportHead(m)) boxes.push_back(m);
    }
    if (logged.size() <= 5) {
      ASSERT_EQ(boxes.size(), logged.size());
      for (const std::string& box : boxes) {
        EXPECT_TRUE(reportHead(box)) << box;
        EXPECT_EQ(logged.count(lineOf(box)), 1u) << box;
        // The ratio is the one the line was logged with.
        EXPECT_NE(std::find(f.feedback.log.begin(), f.feedback.log.end(), box),
                  f.feedback.log.end())
            << box;
      }
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      const std::string& box = boxes[0];
      size_t listed = 0;
      for (size_t at = box.find(kLineTag); at != std::string::npos; at = box.find(kLineTag, at + 1))
        ++listed;
      EXPECT_EQ(listed, 5u) << box;
      EXPECT_NE(box.find(std::to_string(logged.size()) + " lines"), std::string::npos) << box;
    }
  };

  // Pipes of 200 and 250 mm only: the main line's lower half and more carry too much.
  f.SetDiameters({200, 250});
  ASSERT_NE(RunSolve(f), Outcome::Cancelled);
  checkReport("Solve", true);

  // A redesign from a head line, as the designer's slope box makes it.
  f.feedback = RecordingServices{};
  const std::int32_t head = f.state.branches[1].firstLine;
  ASSERT_GT(head, 0);
  DesignBranch(f.ctx, head, kEditRedesign);
  checkReport("redesign", true);

  // A table that fails the main line's last few lines alone: a box for each.
  f.feedback = RecordingServices{};
  f.SetDiameters({200, 250, 300});
  ASSERT_NE(RunSolve(f), Outcome::Cancelled);
  checkReport("Solve with a larger table", false);
}

}  // namespace
}  // namespace duvra::engine::testing
