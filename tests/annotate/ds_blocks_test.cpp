// DS Block on a solved network drawn in code: data blocks on the lines of one colour, their
// texts, the found message, reruns and Esc.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "acad/block_attributes.h"
#include "annotate/annotate_bench.h"
#include "annotate/ds_blocks.h"
#include "cad/block.h"
#include "cad/entity.h"

namespace duvra::annotate {
namespace {

using command::Outcome;
using testing::P;
using testing::SolvedPlan;

// Fixes the text each data tag yields from a line's record and its engine result. The line number
// comes in as an argument, and values left at their defaults, such as TAREA1 and VS here, print as
// "0".
TEST(DsTexts, NumbersByTag) {
  model::SewerLine line;
  engine::LineResult result;
  line.slope = 0.0045f;
  line.length = 35.5f;
  line.area1 = 0.4f;
  line.area2 = 2.6f;
  line.diameter = 250;
  line.pop1 = 120.5f;
  result.qDesign = 12.34f;
  result.vDesign = 0.876f;
  result.pop2Total = 1234.6f;
  struct Case {
    const char* tag;
    std::string text;
  };
  // SLOPE is given per thousand: 0.0045 * 1000 = 4.5. QD keeps one decimal and VD two, so 0.876
  // becomes 0.88. Lengths, areas and populations are whole numbers, with halves going to the even
  // neighbour: 35.5 gives 36, but 120.5 gives 120.
  const Case cases[] = {{"SLOPE", "4.5"}, {"LENGTH", "36"}, {"QD", "12.3"},  {"VD", "0.88"},
                        {"AREA1", "0"},   {"AREA2", "3"},   {"DIA", "250"},  {"P1", "120"},
                        {"TP2", "1235"},  {"NO", "7"},      {"TAREA1", "0"}, {"VS", "0"}};
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(DsTagText(c.tag, 7, line, result, text)) << c.tag;
    EXPECT_EQ(text, c.text) << c.tag;
  }
  std::string text = "kept";
  // A tag with no data behind it is told by the return value, so a caller need not guess from the
  // text.
  EXPECT_FALSE(DsTagText("NAME", 7, line, result, text));
  line.slope = 0.005f;
  // The other side of the tie: 36.5 goes down to 36, where plain half-up rounding would give 37.
  line.length = 36.5f;
  ASSERT_TRUE(DsTagText("SLOPE", 1, line, result, text));
  EXPECT_EQ(text, "5");
  ASSERT_TRUE(DsTagText("LENGTH", 1, line, result, text));
  EXPECT_EQ(text, "36");
}

class DsBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    b.Entity(2).SetColor(20);
    b.Entity(4).SetColor(20);
  }
  // Reads the drawing anew on each call, because a rerun erases blocks and inserts others. The
  // cast holds since the query asks for INSERT entities.
  std::vector<cad::Insert*> Blocks() {
    std::vector<cad::Insert*> found;
    for (cad::Entity* e : b.On("INSERT", "DS")) found.push_back(static_cast<cad::Insert*>(e));
    return found;
  }
  SolvedPlan b;
};

TEST_F(DsBlock, BlocksOnTheLinesOfTheColourWithTheirData) {
  b.ui.expectMessage("2 Sewer Line With Color = 20 Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "20"), Outcome::Done);
  const std::vector<cad::Insert*> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  const int lines[] = {2, 4};
  for (std::size_t k = 0; k < 2; ++k) {
    const int i = lines[k];
    SCOPED_TRACE(i);
    const cad::Insert& block = *blocks[k];
    const cad::Point3 s = b.Entity(i).StartPoint();
    const cad::Point3 e = b.Entity(i).EndPoint();
    EXPECT_NEAR(block.InsertionPoint().x, (s.x + e.x) / 2, 1e-9);
    EXPECT_NEAR(block.InsertionPoint().y, (s.y + e.y) / 2, 1e-9);
    EXPECT_EQ(block.Color(), 20);
    const model::SewerLine& line = b.Record(i);
    std::string want;
    // The expected text comes from DsTagText itself: its format is fixed in DsTexts, and here the
    // point is that line i's own record and result reach its block.
    ASSERT_TRUE(DsTagText("DIA", i, line, b.engine.results[static_cast<std::size_t>(i)], want));
    EXPECT_EQ(acad::TaggedText(block, "DIA", ""), want);
    EXPECT_EQ(acad::TaggedText(block, "Length", ""),
              std::to_string(static_cast<int>(std::nearbyint(line.length))));
  }
  // Line 2 runs at about 53 degrees; line 4 at about 233, turned to read at about 53 too.
  EXPECT_NEAR(blocks[0]->Rotation(), std::atan2(40.0, 30.0), 1e-4);
  EXPECT_NEAR(blocks[1]->Rotation(), std::atan2(40.0, 30.0), 1e-4);
  const std::vector<std::string> log = b.ui.logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "2 Sewer Line With Color = 20 Found");
  EXPECT_EQ(log.back(), "DS Block...");
  EXPECT_TRUE(b.Logged("Block Name = SW with Attribute Tag : "));
}

TEST_F(DsBlock, TheValueIsReadByItsLeadingNumberAndShownAsTyped) {
  b.ui.expectMessage("2 Sewer Line With Color = 20abc Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "20abc"), Outcome::Done);
  // "x" has no leading number and matches no line. The run still ends as Done, and the two blocks
  // of colour 20 stay.
  b.ui.expectMessage("0 Sewer Line With Color = x Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "x"), Outcome::Done);
  EXPECT_EQ(Blocks().size(), 2u);
}

TEST_F(DsBlock, ARerunReplacesOnlyTheBlocksOfItsColour) {
  cad::Insert& other = b.Model().InsertBlock(P(0, 0), "SW", 1, 1, 1, 0);
  other.SetColor(5);
  b.ui.expectMessage("2 Sewer Line With Color = 20 Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "20"), Outcome::Done);
  b.ui.expectMessage("2 Sewer Line With Color = 20 Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "20"), Outcome::Done);
  // Two and not four: the second run erased the first run's pair before drawing its own.
  EXPECT_EQ(Blocks().size(), 2u);
  EXPECT_FALSE(other.IsErased());
}

TEST_F(DsBlock, EscAfterABlockEndsItReady) {
  // Counted from the polls already made, so Esc falls on the first poll of this run.
  b.ui.pressEscapeAtPoll(b.ui.pollCount() + 1);
  EXPECT_EQ(SetDsBlocks(b.context, "20"), Outcome::Cancelled);
  EXPECT_EQ(b.ui.status(), "Ready");
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_EQ(b.ui.progressText(), "");
  EXPECT_EQ(b.ui.logLines().back(), "Cancel");
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(acad::TaggedText(*Blocks()[0], "DIA", "<none>"), "");
  EXPECT_TRUE(b.ui.scriptFinished());  // no found message
}

// Lines are read well ahead of the one the loop is at: the first and last lines of a run longer
// than that get their blocks, in order, and nothing past the last line is read.
TEST(DsBlockOfALongRun, FindsTheLinesOfTheColourToTheLast) {
  SolvedPlan b(testing::ZigzagRun(150));
  // Both ends, one line in the middle, and two neighbours at the end, where reading ahead has to
  // stop.
  for (const int i : {1, 70, 149, 150}) b.Entity(i).SetColor(30);
  b.ui.expectMessage("4 Sewer Line With Color = 30 Found", ui::MessageAnswer::Ok);
  ASSERT_EQ(SetDsBlocks(b.context, "30"), Outcome::Done);
  const std::vector<cad::Entity*> blocks = b.On("INSERT", "DS");
  ASSERT_EQ(blocks.size(), 4u);
  // Pairs the block's position in the list with its line number, which checks the order as well as
  // the places.
  for (const auto& [k, i] :
       {std::pair{0, 1}, std::pair{1, 70}, std::pair{2, 149}, std::pair{3, 150}}) {
    const cad::Point3 s = b.Entity(i).StartPoint(), e = b.Entity(i).EndPoint();
    const cad::Point3 at =
        static_cast<cad::Insert*>(blocks[static_cast<std::size_t>(k)])->InsertionPoint();
    EXPECT_NEAR(at.x, (s.x + e.x) / 2, 1e-9) << i;
    EXPECT_NEAR(at.y, (s.y + e.y) / 2, 1e-9) << i;
  }
}

TEST_F(DsBlock, WithoutTheBlockDefinitionItSaysSoOnce) {
  b.Doc().Blocks().Item("SW").Delete();
  b.ui.expectMessage("Block \"sw\" is not defined", ui::MessageAnswer::Ok);
  EXPECT_EQ(SetDsBlocks(b.context, "20"), Outcome::Stopped);
  // The command stops without making a definition of its own, unlike the direction blocks, which
  // define what they lack and go on.
  EXPECT_FALSE(b.Doc().Blocks().Contains("SW"));
  EXPECT_TRUE(b.ui.scriptFinished());
}

}  // namespace
}  // namespace duvra::annotate
