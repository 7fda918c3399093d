// Lateral names and levels of a network joined by manhole names: the worked network, several
// outfalls, equal diameters, many laterals on one branch, levels deeper than six and a closed
// loop, each checked line by line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "excel/lateral_naming.h"
#include "model/network.h"
#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"

namespace duvra::excel {
namespace {

struct Pipe {
  std::string from;
  std::string to;
  float diameter;
};

struct Named {
  std::string name;
  int level;
};

// A network of `pipes` (line k = pipes[k-1]) as an import leaves it, named.
class NamedNetwork {
 public:
  explicit NamedNetwork(const std::vector<Pipe>& pipes) {
    const auto count = static_cast<std::int32_t>(pipes.size());
    network.ResizeSewerLines(count + 11);
    network.lineCount = count;
    state.ResetLineTables(count + 10);
    panel.excelMode = -1;
    for (std::int32_t i = 1; i <= count; ++i) {
      model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
      line.fromManhole = pipes[static_cast<std::size_t>(i - 1)].from;
      line.toManhole = pipes[static_cast<std::size_t>(i - 1)].to;
      line.diameter = pipes[static_cast<std::size_t>(i - 1)].diameter;
    }
    engine::EngineContext context{network, state, criteria, panel, settings, feedback};
    setlatralbylen(context);
  }

  Named Of(std::int32_t line) const {
    const model::SewerLine& l = network.sewerLines[static_cast<std::size_t>(line)];
    return {l.lateralName.TrimmedRight(), l.lateralNumber};
  }

  void Expect(const std::vector<Named>& expected) const {
    ASSERT_EQ(static_cast<std::int32_t>(expected.size()), network.lineCount);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const Named got = Of(static_cast<std::int32_t>(k) + 1);
      EXPECT_EQ(got.name, expected[k].name) << "line " << k + 1;
      EXPECT_EQ(got.level, expected[k].level) << "line " << k + 1;
    }
  }

  model::NetworkTables network;
  engine::EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback{ui};
};

TEST(LateralNaming, WorkedNetwork) {
  // Lines 2, 3 and 5 end in A; 4 and 6 end in C; line 1 runs from A to the outfall.
  const NamedNetwork net({{"A", "O", 500},
                          {"B", "A", 300},
                          {"C", "A", 400},
                          {"D", "C", 400},
                          {"E", "A", 200},
                          {"F", "C", 250}});
  net.Expect({{"01", 1}, {"0101", 2}, {"01", 1}, {"01", 1}, {"0102", 3}, {"0103", 2}});
  // One branch per head line, in head-line order.
  ASSERT_EQ(net.state.branchCount, 4);
}

TEST(LateralNaming, EdgeNetworks) {
  struct Case {
    const char* name;
    std::vector<Pipe> pipes;
    std::vector<Named> expected;
  };
  std::vector<Pipe> tenOutfalls;
  std::vector<Named> tenNames;
  for (int k = 1; k <= 10; ++k) {
    tenOutfalls.push_back({"U" + std::to_string(k), "", 300});
    tenNames.push_back({(k < 10 ? "0" : "") + std::to_string(k), 1});
  }
  // A main line of eleven lines with a lateral joining each of its ten upper manholes.
  std::vector<Pipe> tenLaterals;
  std::vector<Named> tenLateralNames;
  for (int k = 0; k <= 10; ++k) {
    tenLaterals.push_back(
        {"M" + std::to_string(k + 1), k == 0 ? "OUT" : "M" + std::to_string(k), 600});
    tenLateralNames.push_back({"01", 1});
  }
  for (int k = 1; k <= 10; ++k) {
    tenLaterals.push_back({"L" + std::to_string(k), "M" + std::to_string(k), 200});
    // Numbered from the downstream end up: the lateral at M1 joins line 2 first.
    const int counter = k;
    tenLateralNames.push_back(
        {"01" + std::string(counter < 10 ? "0" : "") + std::to_string(counter), 2});
  }
  const Case cases[] = {
      {"one line is head and outfall", {{"A", "B", 300}}, {{"01", 1}}},
      {"ten outfalls: the tenth is 10", tenOutfalls, tenNames},
      {"equal diameters: the linking's main inlet stays main",
       {{"A", "O", 300}, {"B", "A", 300}, {"C", "A", 300}},
       {{"01", 1}, {"01", 1}, {"0101", 2}}},
      {"three inlets: the largest continues, then second and third",
       {{"A", "O", 500}, {"B", "A", 200}, {"C", "A", 300}, {"D", "A", 400}},
       {{"01", 1}, {"0101", 2}, {"0102", 3}, {"01", 1}}},
      {"ten laterals on one branch", tenLaterals, tenLateralNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedNetwork(c.pipes).Expect(c.expected);
  }
}

TEST(LateralNaming, EmptyTableNamesNothing) {
  const NamedNetwork net({});
  EXPECT_EQ(net.state.branchCount, 0);
}

TEST(LateralNaming, CounterRunsOnAcrossBranchesOfOneLevel) {
  // The worked network with two laterals joining 0101 (at B) and one joining 0103 (at F): level
  // 2 names them 010101 and 010102, then 010303; a third inlet's level is two above its parent's.
  const NamedNetwork net({{"A", "O", 500},
                          {"B", "A", 300},
                          {"C", "A", 400},
                          {"D", "C", 400},
                          {"E", "A", 200},
                          {"F", "C", 250},
                          {"BB", "B", 280},
                          {"G", "B", 100},
                          {"H", "B", 90},
                          {"FF", "F", 240},
                          {"I", "F", 100}});
  net.Expect({{"01", 1},
              {"0101", 2},
              {"01", 1},
              {"01", 1},
              {"0102", 3},
              {"0103", 2},
              {"0101", 2},
              {"010101", 3},
              {"010102", 4},
              {"0103", 2},
              {"010303", 3}});
}

TEST(LateralNaming, LevelsGoOnBelowTheSixth) {
  // Junction Jk receives a head line Hk (larger) and the next level's line Ak+1 (smaller), so
  // line Ak gets level k + 1. Nine levels deep.
  std::vector<Pipe> pipes = {{"J0", "O", 1000}};
  const int depth = 9;
  for (int k = 0; k < depth; ++k) {
    const float big = 990.0f - 100.0f * static_cast<float>(k);
    pipes.push_back({"h" + std::to_string(k), "J" + std::to_string(k), big});
    pipes.push_back({"J" + std::to_string(k + 1), "J" + std::to_string(k), big - 50.0f});
  }
  pipes.push_back({"h" + std::to_string(depth), "J" + std::to_string(depth), 10});
  const NamedNetwork net(pipes);
  std::string name = "01";
  for (int k = 1; k <= depth; ++k) {
    name += "01";
    const std::int32_t lateral = 2 * k + 1;  // Ak
    const std::int32_t head = 2 * k + 2;     // Hk, the head line of Ak's branch
    EXPECT_EQ(net.Of(lateral).name, name) << k;
    EXPECT_EQ(net.Of(lateral).level, k + 1) << k;
    EXPECT_EQ(net.Of(head).name, name) << k;
    EXPECT_EQ(net.Of(head).level, k + 1) << k;
  }
}

TEST(LateralNaming, ClosedLoopEndsAndKeepsItsNames) {
  // Lines 2 and 3 flow into each other; head line 1 drains into the loop, line 4 is apart.
  const NamedNetwork net({{"A", "B", 300}, {"B", "C", 300}, {"C", "B", 300}, {"X", "Y", 200}});
  EXPECT_EQ(net.Of(4).name, "01");
  EXPECT_EQ(net.Of(4).level, 1);
  for (std::int32_t line : {1, 2, 3}) EXPECT_EQ(net.Of(line).name, "00") << line;
}

}  // namespace
}  // namespace duvra::excel
