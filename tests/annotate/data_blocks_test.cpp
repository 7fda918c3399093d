// SetDataBlock on a solved network drawn in code: pipe and manhole blocks with their leaders,
// their texts, the definitions made when missing, reruns beside Set Data, and Esc.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "acad/block_attributes.h"
#include "annotate/annotate_bench.h"
#include "annotate/data_blocks.h"
#include "annotate/plan_labels.h"
#include "annotate/set_data.h"
#include "cad/block.h"
#include "cad/document.h"
#include "cad/entity.h"

namespace duvra::annotate {
namespace {

using command::Outcome;
using testing::P;
using testing::SolvedPlan;

TEST(DataBlockTexts, PipeAndManholeTexts) {
  model::SewerLine line;
  engine::LineResult result;
  line.diameter = 250;
  line.slope = 0.004f;
  line.length = 35.46f;
  line.area2 = 1.255f;
  line.pop1 = 80.5f;
  line.pop2 = 120;
  line.lateralName = "MAIN";
  line.fromManhole = "A1";
  line.toManhole = "A2";
  line.groundUp = 101.5f;
  line.invertUp = 99.25f;
  line.groundDown = 100.0f;
  line.invertDown = 98.0f;
  result.qDesign = 12.3f;
  result.qMax1 = 7.456f;
  result.area2Total = 10;
  result.pop1Total = 1500.4f;
  result.pop2Total = 2200;
  struct Case {
    const char* tag;
    std::string text;
  };
  const Case pipe[] = {{"DIA", "D=250mm"},
                       {"SLOPE", "S=4.00/00"},
                       {"LEN", "L=35.5m"},
                       {"QD", "QD=12.30"},
                       {"QM", "QM=7.46"},
                       {"AREA2", "A=1.25"},
                       {"TAREA2", "AT=10.00"},
                       {"P1", "P1=80"},
                       {"P2", "P2=120"},
                       {"PT1", "PT1=1500"},
                       {"PT2", "PT2=2200"},
                       {"PRF", "PRF=3"},
                       {"LATERAL", "MAIN" + std::string(36, ' ')}};
  for (const Case& c : pipe) {
    std::string text;
    ASSERT_TRUE(PipeTagText(c.tag, line, result, 3, text)) << c.tag;
    EXPECT_EQ(text, c.text) << c.tag;
  }
  std::string text;
  EXPECT_FALSE(PipeTagText("NO", line, result, 3, text));
  const Case start[] = {{"MANHOLE", "M=A1" + std::string(18, ' ')},
                        {"INV", "I=99.25"},
                        {"GR", "G=101.5"},
                        {"DEPTH", "H=2.25"}};
  for (const Case& c : start) {
    ASSERT_TRUE(ManholeTagText(c.tag, line, LineEnd::Start, text)) << c.tag;
    EXPECT_EQ(text, c.text) << c.tag;
  }
  const Case end[] = {{"MANHOLE", "M=A2" + std::string(18, ' ')},
                      {"INV", "I=98"},
                      {"GR", "G=100"},
                      {"DEPTH", "H=2"}};
  for (const Case& c : end) {
    ASSERT_TRUE(ManholeTagText(c.tag, line, LineEnd::End, text)) << c.tag;
    EXPECT_EQ(text, c.text) << c.tag;
  }
}

// The keys of two blocks' tags, asked in the definitions' order, backwards and from one block to
// the other: each is the tag's own key, whatever was asked before it.
TEST(TagKeysTest, EachTagItsKeyInAnyOrder) {
  cad::Document document;
  const std::vector<std::string> tags[] = {{"qd", "Dia", "LEN"}, {"Manhole", "gr"}};
  std::vector<cad::Attribute*> attributes[2];
  for (std::size_t b = 0; b < 2; ++b) {
    const std::string name = "B" + std::to_string(b);
    cad::Block& block = document.Blocks().Add(P(0, 0), name);
    for (const std::string& tag : tags[b]) block.AddAttribute(1, 0, "", P(0, 0), tag, "");
    attributes[b] = document.ModelSpace().InsertBlock(P(0, 0), name, 1, 1, 1, 0).GetAttributes();
  }
  const std::pair<std::size_t, std::size_t> asked[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                                       {0, 2}, {0, 1}, {0, 0}, {1, 1}, {0, 0},
                                                       {0, 1}, {0, 2}, {1, 0}, {0, 0}, {1, 0}};
  TagKeys keys;
  for (const auto& [b, k] : asked) {
    EXPECT_EQ(keys.Of(*attributes[b][k]), acad::TagKey(tags[b][k])) << b << "," << k;
  }
}

std::vector<cad::Insert*> Named(SolvedPlan& b, const std::string& name) {
  std::vector<cad::Insert*> found;
  for (cad::Entity* e : b.On("INSERT", "OUT-TEXT")) {
    auto* block = static_cast<cad::Insert*>(e);
    if (acad::TagKey(block->Name()) == acad::TagKey(name)) found.push_back(block);
  }
  return found;
}

TEST(SetDataBlock, PipeAndManholeBlocksWithLeadersOnEveryLine) {
  SolvedPlan b;
  ASSERT_FALSE(b.Doc().Blocks().Contains("SW-Out"));
  ASSERT_EQ(SetDataBlocks(b.context), Outcome::Done);
  EXPECT_TRUE(b.ui.scriptFinished());  // the definitions were made silently
  const std::vector<cad::Insert*> pipes = Named(b, "SW-Out");
  const std::vector<cad::Insert*> manholes = Named(b, "MH-OUT");
  ASSERT_EQ(pipes.size(), 5u);
  ASSERT_EQ(manholes.size(), 6u);  // one more at the outfall's end
  EXPECT_EQ(b.On("LINE", "OUT-TEXT").size(), 6u);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const cad::Point3 s = b.Entity(i).StartPoint();
    const cad::Point3 e = b.Entity(i).EndPoint();
    const cad::Insert& pipe = *pipes[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(pipe.InsertionPoint().x, (s.x + e.x) / 2, 1e-9);
    EXPECT_NEAR(pipe.InsertionPoint().y, (s.y + e.y) / 2, 1e-9);
    EXPECT_NEAR(pipe.Rotation(), LabelDegrees(s, e) * 3.14 / 180, 1e-12);
    const model::SewerLine& line = b.Record(i);
    char text[64];
    std::snprintf(text, sizeof text, "D=%gmm", static_cast<double>(line.diameter));
    EXPECT_EQ(acad::TaggedText(pipe, "DIA", ""), text);
    std::snprintf(text, sizeof text, "L=%.1fm", static_cast<double>(line.length));
    EXPECT_EQ(acad::TaggedText(pipe, "LEN", ""), text);
    EXPECT_EQ(acad::TaggedText(pipe, "Lateral", ""), line.lateralName.Text());

    const cad::Insert& manhole = *manholes[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(manhole.InsertionPoint().x, s.x + 0.5, 1e-9);
    EXPECT_NEAR(manhole.InsertionPoint().y, s.y - 0.5, 1e-9);
    EXPECT_EQ(manhole.InsertionPoint().z, 0.0);
    EXPECT_EQ(manhole.Rotation(), pipe.Rotation());
    EXPECT_EQ(acad::TaggedText(manhole, "MANHOLE", ""), "M=" + line.fromManhole.Text());
  }
  // The outfall: the block at the end of line 5 carries its downstream values.
  const cad::Insert& outfall = *manholes[5];
  EXPECT_NEAR(outfall.InsertionPoint().x, 1000.5, 1e-9);
  EXPECT_NEAR(outfall.InsertionPoint().y, 1989.5, 1e-9);
  EXPECT_EQ(acad::TaggedText(outfall, "MANHOLE", ""), "M=" + b.Record(5).toManhole.Text());
  EXPECT_EQ(acad::TaggedText(outfall, "INV", ""), "I=" + HundredthsText(b.Record(5).invertDown));
  // The definitions made: eight rows in the pipe block, four in the manhole block.
  std::vector<std::string> tags;
  for (const cad::Attribute* a : pipes[0]->GetAttributes()) tags.push_back(a->TagString());
  EXPECT_EQ(tags, (std::vector<std::string>{"QD", "DIA", "LEN", "Slope", "Lateral", "PRF", "Area2",
                                            "P2"}));
  EXPECT_EQ(manholes[0]->GetAttributes().size(), 4u);
  EXPECT_EQ(b.ui.status(), "Out;block");
  EXPECT_EQ(b.ui.logLines().back(), "Set Data Block...");
  // The log sends the user to the DXF drawing, where the block's definition can be changed.
  const std::vector<std::string> log = b.ui.logLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      ">>> To change the SW-Out block, edit its definition in the DXF drawing >>>"),
            log.end());
}

TEST(SetDataBlock, ARerunLeavesOneSetAndSetDataTextsSurvive) {
  SolvedPlan b;
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  ASSERT_EQ(SetDataBlocks(b.context), Outcome::Done);
  ASSERT_EQ(SetDataBlocks(b.context), Outcome::Done);
  EXPECT_EQ(Named(b, "SW-Out").size(), 5u);
  EXPECT_EQ(Named(b, "MH-OUT").size(), 6u);
  EXPECT_TRUE(Named(b, "IN-OUT").empty());  // Set Data's outfall block went with them
  EXPECT_EQ(b.On("LINE", "OUT-TEXT").size(), 6u);
  EXPECT_EQ(b.Texts("OUT-TEXT").size(), 5u);  // Set Data's depth texts stay
  EXPECT_TRUE(b.Logged("Clear Text: 17 entities erased"));
}

TEST(SetDataBlock, EscWhileAnEarlierRunIsErasedEndsItThere) {
  SolvedPlan b;
  ASSERT_EQ(SetDataBlocks(b.context), Outcome::Done);
  b.ui.pressEscapeAtPoll(b.ui.pollCount() + 4);  // Esc is tested after each entity erased
  EXPECT_EQ(SetDataBlocks(b.context), Outcome::Cancelled);
  EXPECT_EQ(b.ui.status(), "Ready");
  EXPECT_EQ(b.ui.logLines().back(), "Cancel");
  // The first run's 5 pipe blocks, 6 manhole blocks and 6 leaders less the 4 erased.
  EXPECT_EQ(b.On("INSERT", "OUT-TEXT").size() + b.On("LINE", "OUT-TEXT").size(), 13u);
}

TEST(SetDataBlock, EscAfterAPipeBlockOrAManholeBlock) {
  {
    // Esc right after the first pipe block.
    const auto stopped = testing::StoppedByEscAt(testing::DefaultRun(), 1, &SetDataBlocks);
    SolvedPlan& b = *stopped;
    EXPECT_EQ(b.ui.progressValue(), 0);
    EXPECT_NE(b.ui.logLines().back(), "Cancel");
    ASSERT_EQ(Named(b, "SW-Out").size(), 1u);
    EXPECT_EQ(acad::TaggedText(*Named(b, "SW-Out")[0], "DIA", "<none>"), "");
  }
  {
    // Esc right after the first manhole block.
    const auto stopped = testing::StoppedByEscAt(testing::DefaultRun(), 2, &SetDataBlocks);
    SolvedPlan& b = *stopped;
    EXPECT_EQ(b.ui.logLines().back(), "Cancel");
    ASSERT_EQ(Named(b, "MH-OUT").size(), 1u);
    EXPECT_EQ(Named(b, "MH-OUT")[0]->Layer(), "OUT-TEXT");  // on its layer at once
  }
}

TEST(SetDataBlock, EscWhileThePlanIndexTakesTheBlocksEndsItReadyWithEveryBlockFound) {
  // Enough blocks that the plan index is packed again with them at the end.
  constexpr int kLines = 380;
  const std::vector<cad::Point3> run = testing::ZigzagRun(kLines);
  const int polls = testing::PollsOfARun(run, &SetDataBlocks);
  // Esc is tested after each pipe and manhole block (two at the outfall), then by the index work.
  const int blockPolls = 2 * kLines + 1;
  ASSERT_GT(polls, blockPolls + 1);
  for (const int at : {blockPolls + 1, polls}) {  // as the index work starts, and at its end
    SCOPED_TRACE(at);
    const auto stopped = testing::StoppedByEscAt(run, at, &SetDataBlocks);
    SolvedPlan& b = *stopped;
    EXPECT_EQ(b.ui.logLines().back(), "Cancel");
    EXPECT_EQ(Named(b, "SW-Out").size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(Named(b, "MH-OUT").size(), static_cast<std::size_t>(kLines + 1));
    // Each block stands over its insertion point, where the plan index finds it.
    for (cad::Entity* block : b.On("INSERT", "OUT-TEXT"))
      EXPECT_TRUE(b.FoundAt(*block, static_cast<cad::Insert*>(block)->InsertionPoint()));
  }
}

TEST(SetDataBlock, AnExistingDefinitionIsKeptAndOnlyTheMissingOneMade) {
  SolvedPlan b;
  cad::Block& own = b.Doc().Blocks().Add(P(0, 0), "SW-OUT");
  own.AddAttribute(1, 0, "Flow", P(0, 0), "QD", "");
  own.AddAttribute(1, 0, "Total", P(0, -1), "PT2", "");
  ASSERT_EQ(SetDataBlocks(b.context), Outcome::Done);
  EXPECT_EQ(own.Count(), 2u);
  ASSERT_TRUE(b.Doc().Blocks().Contains("MH-OUT"));
  const cad::Insert& pipe = *Named(b, "SW-Out")[4];
  EXPECT_EQ(
      acad::TaggedText(pipe, "PT2", ""),
      "PT2=" + std::to_string(static_cast<long>(std::nearbyint(b.engine.results[5].pop2Total))));
}

}  // namespace
}  // namespace duvra::annotate
