/*
 * Checks the pass that validates a network, links its lines by manhole name and sums populations,
 * areas and added flows from the heads down to the outfall. The small tests build a few lines by
 * hand and compare messages, status and totals. The larger ones generate thousands of lines and
 * compare the float totals bit for bit with two plain reference walks defined here, which fix the
 * order of the additions. Those references read the links that the check itself sets, so they must
 * run after it.
 */
#include "engine/data_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "network_fixture.h"
#include "network_generator.h"

namespace duvra::engine::testing {
namespace {

// Lines linked by manhole names, with a usable diameter table and criteria.
class DataCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.panel.excelMode = -1;
    f.SetDiameters({200, 250, 300, 400});
    f.SetUsableCriteria();
  }
  // Heads A and B join at M, which flows into the outfall line N.
  void AddJunction(float a, float b, float m, float n) {
    // Lines are numbered in the order they are added: A is 1, B is 2, M is 3 and N is 4. The tests
    // address them by these numbers, so the order of the tuples matters.
    for (auto [from, to, lateral, pop] :
         {std::tuple{"A", "J", "01", a}, std::tuple{"B", "J", "0101", b},
          std::tuple{"J", "K", "01", m}, std::tuple{"K", "", "01", n}}) {
      const int i = f.AddNamedLine(from, to, lateral);
      f.Line(i).pop1 = pop;
      f.Line(i).pop2 = pop;
    }
  }
  Outcome Check() { return Check(f); }
  static Outcome Check(NetworkFixture& net) {
    // Starting from 0 on every call makes each Check a full one; a test that needs the shorter
    // second pass keeps its own dataChecked.
    int dataChecked = 0;
    return CheckNetworkData(net.ctx, dataChecked);
  }
  NetworkFixture f;
};

TEST_F(DataCheckTest, UnusableDiameterTablesAreRejected) {
  struct Case {
    std::vector<float> diameters;
    float maxHDOfRow2;
  } cases[] = {{{200, 250, 250}, 0.7f}, {{200, 250}, 0.39f}, {{0, 250}, 0.7f}, {{}, 0.7f}};
  // One fault per table: a repeated diameter, a maxHD of 0.39 in row 2, a diameter of 0, and no
  // rows at all. The repeat of 250 shows that equal neighbours are refused too, so the diameters
  // have to rise strictly.
  for (const Case& c : cases) {
    NetworkFixture g;
    g.SetUsableCriteria();
    g.AddNamedLine("A", "");
    int r = 0;
    for (float d : c.diameters) {
      auto& row = g.network.diameterTable[static_cast<size_t>(++r)];
      row = model::DiameterRow{};
      row.diameter = d;
      row.minSlope = 0.004f;
      row.manningN = 0.013f;
      row.maxHD = r == 2 ? c.maxHDOfRow2 : 0.7f;
    }
    g.network.diameterCount = r;
    int dataChecked = 0;
    EXPECT_EQ(CheckNetworkData(g.ctx, dataChecked), Outcome::Stopped) << c.diameters.size();
    ASSERT_EQ(g.feedback.messages.size(), 1u);
    EXPECT_EQ(g.feedback.messages[0], "Error in Diameter data , check data");
    EXPECT_EQ(g.feedback.log.back(), "Error in Diameter data");
    EXPECT_EQ(g.feedback.LastStatus(), "Error");
    EXPECT_EQ(dataChecked, 0);
  }
}

TEST_F(DataCheckTest, CriteriaErrorStillLinksTheLinesThenStops) {
  f.criteria.minCover = 0.0;
  f.AddNamedLine("A", "B");
  f.AddNamedLine("B", "");
  EXPECT_EQ(Check(), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages,
            std::vector<std::string>{
                "Error in criteria\nminCover(m) is not above 0: set it with Project."});
  // The link proves that a criteria error doesn't end the check at once: the lines are joined
  // first, and only then is the run stopped.
  EXPECT_EQ(f.Link(1).downLine, 2);
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
}

TEST_F(DataCheckTest, UnusableDensityCurveIsACriteriaError) {
  f.criteria.population2Type = 3;
  // Density is interpolated over the logarithm of the area, so two equal areas would leave a zero
  // difference to divide by.
  f.criteria.pop2CurveArea1 = 10.0;
  f.criteria.pop2CurveArea2 = 10.0;
  f.AddNamedLine("A", "");
  EXPECT_EQ(Check(), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages,
            std::vector<std::string>{
                "Error in criteria\nThe density curve of population 2 needs two different "
                "areas above 0: set them with Project."});
}

// The criteria that start a new project (all 0) name the first one the check needs.
TEST_F(DataCheckTest, CriteriaErrorNamesTheFirstMissingCriterion) {
  // Two criteria are missing, but the expected list holds a single message: the check reports the
  // first one in its own order and says nothing of connect2.
  f.criteria.factorRow1[2] = 0.0;
  f.criteria.connect2 = 0.0;
  f.AddNamedLine("A", "");
  EXPECT_EQ(Check(), Outcome::Stopped);
  EXPECT_EQ(f.feedback.messages,
            std::vector<std::string>{"Error in criteria\nThe manhole cost factor 2 of the "
                                     "depth classes is 0: set it with Project."});
}

TEST_F(DataCheckTest, FaultyLinesAreRejectedWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(NetworkFixture&)> build;
    std::string message;
  } cases[] = {
      {"defined diameter above the table",
       [](NetworkFixture& g) {
         const int i = g.AddNamedLine("A", "");
         g.Line(i).status = "D";
         g.Line(i).diameter = 1200;
       },
       " Error :Diameter data not include defined Diameter in line 1"},
      {"two lines in a loop",
       [](NetworkFixture& g) {
         g.AddNamedLine("A", "B");
         g.AddNamedLine("B", "A");
       },
       " Error : loop In Line1"},
      {"three lines in a loop",
       [](NetworkFixture& g) {
         g.AddNamedLine("P", "Q");
         g.AddNamedLine("Q", "R");
         g.AddNamedLine("R", "P");
       },
       "Error: Check line1 is in a loop"},
      {"zero length",
       [](NetworkFixture& g) {
         g.AddNamedLine("A", "B");
         g.AddNamedLine("B", "", "", 0.0f);
       },
       " Error :Length 0 in line 2"},
  };
  // A fresh network per case keeps the messages of one fault out of the next. Comparing the whole
  // list proves that each fault gives exactly one message, and the text has to match to the
  // leading space. Loops of two and of three lines are separate cases because their messages
  // differ.
  for (const Case& c : cases) {
    NetworkFixture g;
    g.panel.excelMode = -1;
    g.SetDiameters({250, 300, 1000});
    g.SetUsableCriteria();
    c.build(g);
    int dataChecked = 0;
    EXPECT_EQ(CheckNetworkData(g.ctx, dataChecked), Outcome::Stopped) << c.name;
    EXPECT_EQ(g.feedback.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(g.feedback.LastStatus(), "Error") << c.name;
  }
}

TEST_F(DataCheckTest, DefinedDiameterBetweenTableRowsPasses) {
  const int i = f.AddNamedLine("A", "");
  f.Line(i).status = "D";
  // 275 lies between the rows 250 and 300. A defined diameter needs no row of its own; it is
  // refused when it exceeds the largest one, as 1200 does in the faulty lines above.
  f.Line(i).diameter = 275;
  int dataChecked = 0;
  EXPECT_EQ(CheckNetworkData(f.ctx, dataChecked), Outcome::Done);
  EXPECT_EQ(dataChecked, 1);
  EXPECT_TRUE(f.feedback.messages.empty());
  EXPECT_EQ(f.feedback.LastStatus(), "Check data");
}

TEST_F(DataCheckTest, PopulationsAccumulateWhateverTheOrderOfTheHeads) {
  struct Case {
    float a, m;
    float totals[4];
  } cases[] = {{100, 10, {100, 50, 160, 165}}, {0, 10, {0, 50, 60, 65}}, {0, 0, {0, 50, 50, 55}}};
  // In the first case J receives 100 + 50 and adds its own 10, giving 160, and K adds 5 for 165.
  // The cases with 0 matter because a total of 0 can look like a line not reached yet: J's own
  // population must still be counted once, whichever head arrives first.
  for (const Case& c : cases) {
    NetworkFixture g;
    g.panel.excelMode = -1;
    g.SetDiameters({200});
    g.SetUsableCriteria();
    NetworkFixture& net = g;
    for (auto [from, to, pop] : {std::tuple{"A", "J", c.a}, std::tuple{"B", "J", 50.0f},
                                 std::tuple{"J", "K", c.m}, std::tuple{"K", "", 5.0f}}) {
      const int i = net.AddNamedLine(from, to, "01");
      net.Line(i).pop1 = pop;
      net.Line(i).pop2 = pop;
    }
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(net.Result(i).pop1Total, c.totals[i - 1]) << "line " << i;
      EXPECT_EQ(net.Result(i).pop2Total, c.totals[i - 1]) << "line " << i;
    }
  }
}

TEST_F(DataCheckTest, DensityInputRoundsTheOwnPopulationOfLinesBelowTheHead) {
  f.criteria.population1Type = 1;
  for (auto [from, to] : {std::pair{"A", "B"}, std::pair{"B", ""}}) {
    const int i = f.AddNamedLine(from, to, "01");
    f.Line(i).area1 = 1.5f;
    f.Line(i).area2 = 1.5f;
    f.Line(i).pop1 = 3.0f;
  }
  ASSERT_EQ(Check(), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Result(1).pop1Total, 4.5f);
  EXPECT_FLOAT_EQ(f.Result(2).pop1Total, 8.5f);  // 4.5 rounded half to even gives 4
  EXPECT_FLOAT_EQ(f.Result(2).area1Total, 3.0f);
  EXPECT_FLOAT_EQ(f.Result(2).area2Total, 3.0f);
}

TEST_F(DataCheckTest, DensityCurveIsLinearInTheLogarithmOfTheArea) {
  f.criteria.population2Type = 3;
  f.criteria.pop2CurveArea1 = 10.0;
  f.criteria.pop2CurveArea2 = 1000.0;
  f.criteria.pop2CurveDensity1 = 100.0;
  f.criteria.pop2CurveDensity2 = 50.0;
  // The curve runs from density 100 at area 10 to 50 at area 1000. Area 100 is halfway on the
  // logarithmic scale, so its density is 75 and its population 7500. Outside the curve the end
  // densities hold: 5 * 100 = 500 and 2000 * 50 = 100000.
  const float areas[] = {100.0f, 5.0f, 2000.0f};
  for (float area : areas) {
    const int i = f.AddNamedLine("A" + std::to_string(f.network.lineCount), "");
    f.Line(i).area2 = area;
  }
  ASSERT_EQ(Check(), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Result(1).pop2Total, 7500.0f);
  EXPECT_FLOAT_EQ(f.Result(2).pop2Total, 500.0f);
  EXPECT_FLOAT_EQ(f.Result(3).pop2Total, 100000.0f);
}

TEST_F(DataCheckTest, AddedFlowsAccumulateUnlessTheyAreTotals) {
  AddJunction(0, 0, 0, 0);
  const float added[] = {1.0f, 2.0f, 0.5f, 0.25f};
  for (int i = 1; i <= 4; ++i) f.Line(i).qAdd = added[i - 1];
  ASSERT_EQ(Check(), Outcome::Done);
  EXPECT_FLOAT_EQ(f.Result(3).qAddTotal, 3.5f);
  EXPECT_FLOAT_EQ(f.Result(4).qAddTotal, 3.75f);
  // With this flag the entered flows already are totals, so the second check must replace the sums
  // of the first with the plain inputs.
  f.criteria.qAddIsTotal = 1;
  ASSERT_EQ(Check(), Outcome::Done);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(f.Result(i).qAddTotal, added[i - 1]);
}

TEST_F(DataCheckTest, LinesArePreparedForDesign) {
  AddJunction(0, 0, 0, 0);
  f.Line(1).status = "FE";  // a pressure flag on a head line goes; the other flags stay
  f.Line(3).status = "F";   // a pressure line below a head keeps it and ends its branch
  f.Line(2).minCover = 1.5f;
  f.Line(4).invertUp = 99.0f;
  f.Line(4).concTime = 12.0f;
  ASSERT_EQ(Check(), Outcome::Done);
  EXPECT_EQ(f.Line(1).status.Trimmed(), "E");
  EXPECT_EQ(f.Line(3).status.Trimmed(), "F");
  EXPECT_FLOAT_EQ(f.Line(1).minCover, 1.2f);
  EXPECT_FLOAT_EQ(f.Line(2).minCover, 1.5f);
  EXPECT_EQ(f.Line(4).invertUp, 0.0f);
  EXPECT_EQ(f.Line(4).concTime, 0.0f);
  EXPECT_EQ(f.state.branchCount, 3);  // A..M, B, N below the pressure line
  EXPECT_FLOAT_EQ(f.Result(1).distToBranchEnd, 100.0f);
  EXPECT_FLOAT_EQ(f.Result(4).distToBranchEnd, 50.0f);
}

TEST_F(DataCheckTest, SimulationKeepsStartInvertsAndConcentrationTimes) {
  // In this mode the levels and times entered are inputs to keep; the design test above expects
  // the same two fields to be cleared to 0.
  f.panel.solveMode = "S";
  const int i = f.AddNamedLine("A", "");
  f.Line(i).invertUp = 99.0f;
  f.Line(i).concTime = 12.0f;
  ASSERT_EQ(Check(), Outcome::Done);
  EXPECT_EQ(f.Line(i).invertUp, 99.0f);
  EXPECT_EQ(f.Line(i).concTime, 12.0f);
}

TEST_F(DataCheckTest, CheckedDataOnlyAccumulatesAgain) {
  AddJunction(1, 2, 3, 4);
  int dataChecked = 0;
  ASSERT_EQ(CheckNetworkData(f.ctx, dataChecked), Outcome::Done);
  f.Result(4).qDesign = 7.0f;
  f.Result(4).qInfil1 = 3.0f;
  f.Result(4).qInfil2 = 2.0f;
  // The first check has set dataChecked to 1, so the second only sums again. The changed input
  // must show in the total, 1 + 2 + 3 + 10 = 16, while qDesign and qInfil2 survive and qInfil1 is
  // reset.
  f.Line(4).pop2 = 10.0f;
  ASSERT_EQ(CheckNetworkData(f.ctx, dataChecked), Outcome::Done);
  EXPECT_EQ(f.Result(4).qDesign, 7.0f);
  EXPECT_EQ(f.Result(4).qInfil2, 2.0f);
  EXPECT_EQ(f.Result(4).qInfil1, 0.0f);
  EXPECT_EQ(f.Result(4).pop2Total, 16.0f);
}

// The area totals as the walks from the heads give them a line at a time: from the last head
// up, each walk down to the outfall; a line still at 0 takes its own area plus the total above
// it, which the walk then carries; a line reached before adds what the walk carries.
std::vector<std::array<float, 2>> AreaTotalsLineByLine(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  std::vector<std::array<float, 2>> totals(static_cast<size_t>(n) + 1, {0.0f, 0.0f});
  auto own = [&](int32_t i) { return std::array<float, 2>{ctx.Line(i).area1, ctx.Line(i).area2}; };
  for (int32_t h = n; h >= 1; --h) {
    if (ctx.Link(h).mainUpLine != 0) continue;
    std::array<float, 2> carried = own(h);
    totals[static_cast<size_t>(h)] = carried;
    int32_t cur = h;
    // At most n steps, so the walk ends even if the links were to form a loop.
    for (int32_t steps = 1; steps <= n; ++steps) {
      const int32_t d = ctx.Link(cur).downLine;
      if (d < 1 || d > n) break;
      std::array<float, 2>& total = totals[static_cast<size_t>(d)];
      for (size_t k = 0; k < 2; ++k) {
        // 0 doubles as the mark for a line not reached yet, and each of the two areas is tested
        // separately, because one can still be 0 when the other isn't. Such a line takes the full
        // total of the line above, not merely what this walk carries.
        if (total[k] == 0.0f) {
          total[k] = own(d)[k] + totals[static_cast<size_t>(cur)][k];
          carried[k] = total[k];
        } else {
          total[k] += carried[k];
        }
      }
      cur = d;
    }
  }
  return totals;
}

// Bit for bit: the sums depend on the order of the additions.
void ExpectAreaTotalsLineByLine(EngineContext& ctx, const std::string& name) {
  const std::vector<std::array<float, 2>> expected = AreaTotalsLineByLine(ctx);
  // Differences are counted and reported once per network, so a broken sum doesn't print thousands
  // of failures.
  int32_t differing = 0;
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    const float got[2] = {ctx.Result(i).area1Total, ctx.Result(i).area2Total};
    if (std::memcmp(got, expected[static_cast<size_t>(i)].data(), sizeof got) != 0) ++differing;
  }
  EXPECT_EQ(differing, 0) << name;
}

TEST_F(DataCheckTest, AreaTotalsAreTheSumsOfTheWalksLineByLine) {
  // Areas above 0, none in one total or in the other, and some lines without area, on towns
  // of deep laterals and of irregular trees.
  struct Case {
    const char* name;
    int every;  // every this many lines lose the area of `which`; 0: none
    int which;  // 1, 2, or 3 for both
    bool irregular;
  } cases[] = {{"areas", 0, 0, false},
               {"areas, irregular", 0, 0, true},
               {"no area 2", 1, 2, false},
               {"no area 1", 1, 1, true},
               {"some without area", 7, 1, false},
               {"some without areas", 5, 3, true}};
  for (const Case& c : cases) {
    bench::GeneratedNetwork net;
    bench::NetworkShape shape;
    shape.irregular = c.irregular;
    bench::GenerateNetwork(3000, 11, net, shape);
    net.panel.excelMode = -1;
    for (int32_t i = 1; c.every > 0 && i <= net.network.lineCount; i += c.every) {
      model::SewerLine& line = net.network.sewerLines[static_cast<size_t>(i)];
      // The value is used as two bits, so 3 clears both areas.
      if (c.which & 1) line.area1 = 0.0f;
      if (c.which & 2) line.area2 = 0.0f;
    }
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done) << c.name;
    ExpectAreaTotalsLineByLine(net.ctx, c.name);
  }
}

TEST_F(DataCheckTest, AreaTotalsOfAMainLineLongerThanAWalkBetweenPolls) {
  // 5,000 lines in a row, every third with a head line joining it.
  NetworkFixture g(8000);
  g.panel.excelMode = -1;
  g.SetDiameters({200});
  g.SetUsableCriteria();
  for (int k = 1; k <= 5000; ++k) {
    const std::string to = k == 5000 ? std::string() : "M" + std::to_string(k + 1);
    // Multiples of 0.1 have no exact float form, so sums taken in another order can differ in the
    // last bits and show up in the comparison.
    g.Line(g.AddNamedLine("M" + std::to_string(k), to, "01")).area1 = 0.1f * (k % 13 + 1);
    if (k % 3 == 0) g.Line(g.AddNamedLine("S" + std::to_string(k), to, "02")).area1 = 0.7f;
  }
  for (int i = 1; i <= g.network.lineCount; ++i) g.Line(i).area2 = 1.3f * g.Line(i).area1;
  ASSERT_EQ(Check(g), Outcome::Done);
  ExpectAreaTotalsLineByLine(g.ctx, "long main line");
}

// The layouts the town lacks: a comb whose trunk is deeper than a walk between polls, and a
// chain.
TEST_F(DataCheckTest, AreaTotalsOfACombAndAChainAreTheSumsOfTheWalksLineByLine) {
  for (const bench::NetworkLayout layout :
       {bench::NetworkLayout::Comb, bench::NetworkLayout::Chain}) {
    bench::GeneratedNetwork net;
    bench::GenerateNetwork(9001, 5, net, {.layout = layout});
    net.panel.excelMode = -1;
    int dataChecked = 0;
    ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done);
    ExpectAreaTotalsLineByLine(net.ctx, layout == bench::NetworkLayout::Comb ? "comb" : "chain");
  }
}

// The added flows as the rule adds them: each line's flow, in table order, onto its own total and
// onto that of every line below it.
std::vector<float> AddedFlowTotalsLineByLine(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  std::vector<float> totals(static_cast<size_t>(n) + 1, 0.0f);
  for (int32_t i = 1; i <= n; ++i) {
    const float added = ctx.Line(i).qAdd;
    totals[static_cast<size_t>(i)] += added;
    // A flow of 0 skips the walk because adding it changes no total. The others visit each line
    // below them, which on a chain of 3001 lines can come to about 4.5 million additions. The
    // limit of n steps also ends the walk on looped links.
    for (int32_t d = ctx.Link(i).downLine, steps = 0; added != 0.0f && d >= 1 && steps < n;
         d = ctx.Link(d).downLine, ++steps) {
      totals[static_cast<size_t>(d)] += added;
    }
  }
  return totals;
}

// Bit for bit, whether the flows add up exactly in any order (whole litres, halves, negative
// ones) or round on the way (tenths, flows a million times apart), on a tree, a comb and a
// chain.
TEST_F(DataCheckTest, AddedFlowTotalsAreTheSumsLineByLine) {
  struct Flows {
    const char* name;
    std::function<float(int32_t)> of;  // the added flow of line i
  };
  // Whole numbers and halves of this size add exactly in a float, so order can't matter for the
  // first two. Tenths round as they go. Next to 1e6 neighbouring floats are 0.0625 apart, so
  // adding 0.001 to such a total is lost, while small flows added together first would count.
  const std::vector<Flows> flows = {
      {"every 50th line 2 l/s", [](int32_t i) { return i % 50 == 0 ? 2.0f : 0.0f; }},
      {"halves, some negative",
       [](int32_t i) { return i % 7 == 0 ? (i % 3 == 0 ? -0.5f : 1.5f) : 0.0f; }},
      {"tenths on every line", [](int32_t i) { return 0.1f * static_cast<float>(i % 9); }},
      {"a million apart",
       [](int32_t i) { return i % 11 == 0 ? 1.0e6f : (i % 5 == 0 ? 1.0e-3f : 0.0f); }},
  };
  for (const bench::NetworkLayout layout :
       {bench::NetworkLayout::Tree, bench::NetworkLayout::Comb, bench::NetworkLayout::Chain}) {
    for (const Flows& flow : flows) {
      // Built anew for each flow pattern, since the check writes its links and totals into the
      // network.
      bench::GeneratedNetwork net;
      bench::GenerateNetwork(3001, 7, net, {.layout = layout});
      net.panel.excelMode = -1;
      for (int32_t i = 1; i <= net.network.lineCount; ++i)
        net.network.sewerLines[static_cast<size_t>(i)].qAdd = flow.of(i);
      int dataChecked = 0;
      ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done) << flow.name;
      const std::vector<float> expected = AddedFlowTotalsLineByLine(net.ctx);
      int32_t differing = 0;
      for (int32_t i = 1; i <= net.network.lineCount; ++i) {
        const float got = net.ctx.Result(i).qAddTotal;
        if (std::memcmp(&got, &expected[static_cast<size_t>(i)], sizeof got) != 0) ++differing;
      }
      EXPECT_EQ(differing, 0) << flow.name << ", layout " << static_cast<int>(layout);
    }
  }
}

TEST_F(DataCheckTest, EscDuringTheAccumulationLeavesError) {
  AddJunction(1, 2, 3, 4);
  // With 0 polls allowed, the first poll already reports the cancel. The outcome is Cancelled, not
  // Stopped, yet the status left behind is the same as after faulty data.
  f.feedback.cancelAfterPolls = 0;
  EXPECT_EQ(Check(), Outcome::Cancelled);
  EXPECT_EQ(f.feedback.LastStatus(), "Error");
}

}  // namespace
}  // namespace duvra::engine::testing
