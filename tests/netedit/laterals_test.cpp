#include "acad/check_messages.h"
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "acad/drawing_helpers.h"
#include "cad/dictionary.h"
#include "netedit/edit_network.h"
#include "netedit/lateral_order.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

// A main lateral M1-M2-M3 (M3 the outfall line), B joining M3, A1-A joining M2, and C joining A.
// Colours rank them: M1 red, A1 yellow, B cyan, C blue.
struct Tree {
  static constexpr cad::Point3 kM1{-15, 0, 0}, kM2{10, 0, 0}, kM3{20, 0, 0}, kOutfall{30, 0, 0};
  static constexpr cad::Point3 kA{10, 10, 0}, kB{20, 10, 0}, kA1{10, 20, 0}, kC{0, 10, 0};
};

void DrawTree(Bench& bench) {
  bench.RecordedLine(Tree::kM1, Tree::kM2, 0).SetColor(1);
  bench.RecordedLine(Tree::kM2, Tree::kM3, 0);
  bench.RecordedLine(Tree::kM3, Tree::kOutfall, 0);
  bench.RecordedLine(Tree::kA, Tree::kM2, 0);
  bench.RecordedLine(Tree::kB, Tree::kM3, 0).SetColor(4);
  bench.RecordedLine(Tree::kA1, Tree::kA, 0).SetColor(2);
  bench.RecordedLine(Tree::kC, Tree::kA, 0).SetColor(5);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
}

std::vector<cad::Line*> SewerLines(Bench& bench) {
  std::vector<cad::Line*> lines;
  const cad::Layer* layer = bench.Doc().Layers().Find("sewer");
  for (cad::Entity* entity : bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, layer)) {
    lines.push_back(static_cast<cad::Line*>(entity));
  }
  return lines;
}

// The sewer line that starts at p (there is exactly one in these networks).
cad::Line& LineFrom(Bench& bench, const cad::Point3& p) {
  for (cad::Line* line : SewerLines(bench)) {
    if (line->StartPoint() == p) return *line;
  }
  throw std::runtime_error("no line starts there");
}

std::string SewerItem(Bench& bench, const cad::Point3& start, std::size_t item) {
  return LineFrom(bench, start).GetXData("SEWER").Text(item);
}

std::vector<std::string> TextsOnLayer(Bench& bench, const std::string& layerName) {
  std::vector<std::string> texts;
  const cad::Layer* layer = bench.Doc().Layers().Find(layerName);
  if (layer == nullptr) return texts;
  for (cad::Entity* entity : bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Text}, layer)) {
    texts.emplace_back(static_cast<cad::Text*>(entity)->TextString());
  }
  return texts;
}

struct NamingCase {
  NamingMode mode;
  LatnameOption option;
  int upToDown;
  std::string m, b, a, c;  // lateral names of the main lateral, B, A1-A and C
  // The name C's "MAA" record keeps where a renaming reaches only the lateral-name items.
  std::string cInMaa = c;
};

class LateralNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(LateralNaming, NamesEveryLateralFromTheOneItJoins) {
  const NamingCase& c = GetParam();
  Bench bench;
  DrawTree(bench);
  bench.panel.upToDown = static_cast<std::int16_t>(c.upToDown);
  cad::XData sewerOfC = LineFrom(bench, Tree::kC).GetXData("SEWER");

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", c.mode, {.latname = c.option}),
            Outcome::Done);

  // The name is the one item of the line's record that changes, however late it was given.
  ASSERT_GT(sewerOfC.Size(), 9u);
  sewerOfC.values[8] = cad::Value(c.c);
  EXPECT_EQ(LineFrom(bench, Tree::kC).GetXData("SEWER"), sewerOfC);

  for (const cad::Point3& p : {Tree::kM1, Tree::kM2, Tree::kM3}) {
    EXPECT_EQ(SewerItem(bench, p, 8), c.m);
  }
  EXPECT_EQ(SewerItem(bench, Tree::kB, 8), c.b);
  EXPECT_EQ(SewerItem(bench, Tree::kA1, 8), c.a);
  EXPECT_EQ(SewerItem(bench, Tree::kA, 8), c.a);
  EXPECT_EQ(SewerItem(bench, Tree::kC, 8), c.c);
  EXPECT_EQ(LineFrom(bench, Tree::kC).GetXData("MAA").Text(8), c.cInMaa);
  EXPECT_EQ(SewerLines(bench).size(), 7u);
  EXPECT_TRUE(bench.Logged("Set Lateral ..."));
}

INSTANTIATE_TEST_SUITE_P(
    Options, LateralNaming,
    ::testing::Values(NamingCase{NamingMode::RankByColour, LatnameOption::Joined, 0, "01", "0101",
                                 "0102", "010201"},
                      NamingCase{NamingMode::RankByColour, LatnameOption::Separated, 0, "-01",
                                 "-01-01", "-01-02", "-01-02-01"},
                      NamingCase{NamingMode::RankByColour, LatnameOption::Joined, -1, "01", "0102",
                                 "0101", "010101"},
                      NamingCase{NamingMode::RankByColour, LatnameOption::ByOutfall, 0, "01-4",
                                 "01-3", "01-2", "01-1", "010201"},
                      NamingCase{NamingMode::RankByColour, LatnameOption::Flat, 0, "L1", "L2", "L3",
                                 "L4", "010201"},
                      NamingCase{NamingMode::RankByColour, LatnameOption::KeepColour, 0, "01",
                                 "0101", "0102", "010201"},
                      NamingCase{NamingMode::RankByLength, LatnameOption::Joined, 0, "01", "0101",
                                 "0102", "010201"}));

TEST(LateralBuild, LevelsBecomeColoursAndMatchLinksEachLateral) {
  Bench bench;
  DrawTree(bench);
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);

  EXPECT_EQ(LineFrom(bench, Tree::kM2).Color(), 1);
  EXPECT_EQ(LineFrom(bench, Tree::kB).Color(), 2);
  EXPECT_EQ(LineFrom(bench, Tree::kA).Color(), 2);
  EXPECT_EQ(LineFrom(bench, Tree::kC).Color(), 3);
  EXPECT_EQ(LineFrom(bench, Tree::kC).GetXData("MAA").Number(7), 3.0);
  // Re-created lateral by lateral in descending order of names, then numbered by Match.
  EXPECT_EQ(LineFrom(bench, Tree::kC).GetXData("MAA").Number(1), 1.0);
  const cad::XData m3 = LineFrom(bench, Tree::kM3).GetXData("MAA");
  EXPECT_EQ(m3.Number(3), LineFrom(bench, Tree::kM2).GetXData("MAA").Number(1));
  EXPECT_EQ(m3.Text(8), "01");
  // One lateral block on the outfall line's middle, and one name text per line.
  const auto blocks = bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Insert},
                                                         bench.Doc().Layers().Find("Latral"));
  ASSERT_EQ(blocks.size(), 1u);
  const auto& block = static_cast<cad::Insert&>(*blocks[0]);
  EXPECT_EQ(block.InsertionPoint(), (cad::Point3{25, 0, 0}));
  EXPECT_EQ(block.GetAttributes().at(0)->TextString(), "01");
  EXPECT_EQ(TextsOnLayer(bench, "Latral").size(), 7u);
  EXPECT_EQ(bench.session.lineObjects.size(), 8u);
}

TEST(LateralBuild, ASecondRunTakesTheNamesFromTheBlocks) {
  Bench bench;
  DrawTree(bench);
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);
  auto blocks = bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Insert},
                                                   bench.Doc().Layers().Find("Latral"));
  ASSERT_EQ(blocks.size(), 1u);
  static_cast<cad::Insert*>(blocks[0])->GetAttributes().at(0)->SetTextString("A");

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);

  EXPECT_EQ(
      bench.Doc()
          .EntitiesOfTypeAndLayer({cad::EntityType::Insert}, bench.Doc().Layers().Find("Latral"))
          .size(),
      1u);
  EXPECT_EQ(SewerItem(bench, Tree::kM1, 8), "A");
  EXPECT_EQ(SewerItem(bench, Tree::kB, 8), "A01");
  EXPECT_EQ(SewerItem(bench, Tree::kC, 8), "A0201");
  EXPECT_EQ(TextsOnLayer(bench, "Latral").size(), 7u);  // the texts of the first run are gone
}

TEST(LateralBuild, ReCreatedLinesKeepEveryRecordAndOnlyTheirOldSelvesGo) {
  Bench bench;
  DrawTree(bench);
  cad::Line& m2 = LineFrom(bench, Tree::kM2);
  cad::XData package;
  package.Append(1001, cad::Value("PACKAGE"));
  package.Append(1000, cad::Value("P2"));
  m2.SetXData(package);
  cad::XData asbuilt;
  asbuilt.Append(1001, cad::Value("ASBILT"));
  asbuilt.Append(1040, cad::Value(12.5));
  m2.SetXData(asbuilt);
  m2.FileProps().linetype = "DASHED";
  cad::Line& aside = bench.Line(P(100, 100), P(110, 100), "temp");  // someone else's line

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);

  EXPECT_TRUE(m2.IsErased());
  const cad::Line& copy = LineFrom(bench, Tree::kM2);
  EXPECT_EQ(copy.GetXData("PACKAGE"), package);
  EXPECT_EQ(copy.GetXData("ASBILT"), asbuilt);
  EXPECT_EQ(copy.FileProps().linetype, "DASHED");
  EXPECT_EQ(copy.GetXData("SEWER").Text(8), "01");
  EXPECT_FALSE(aside.IsErased());
  EXPECT_EQ(SewerLines(bench).size(), 7u);
}

// The old lines come back named, as the log says: their records as the new lines had them before
// Match, a flat renaming included.
struct StoppedMatchCase {
  LatnameOption option;
  std::string cInSewer, cInMaa;
};

class AMatchThatDoesNotFinish : public ::testing::TestWithParam<StoppedMatchCase> {};

TEST_P(AMatchThatDoesNotFinish, LeavesTheOldLinesNamed) {
  const StoppedMatchCase& c = GetParam();
  Bench bench;
  DrawTree(bench);
  std::vector<cad::Line*> before = SewerLines(bench);
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + 8);  // Match's first line, after the read

  EXPECT_EQ(
      SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {.latname = c.option}),
      Outcome::Cancelled);

  EXPECT_EQ(SewerLines(bench), before);
  EXPECT_TRUE(bench.Logged("Cancel"));
  // Esc leaves the panel ready, not in error: the bar at 0 and the progress panel empty.
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.ui.progressText(), "");
  EXPECT_EQ(bench.session.lineObjects.size(), 8u);
  EXPECT_EQ(bench.session.lineObjects[1], before[0]);
  const cad::Line& lineC = LineFrom(bench, Tree::kC);
  EXPECT_EQ(lineC.GetXData("SEWER").Text(8), c.cInSewer);
  const cad::XData maa = lineC.GetXData("MAA");
  EXPECT_EQ(maa.Text(8), c.cInMaa);
  EXPECT_EQ(maa.Number(7), 3.0);  // C's level
  EXPECT_EQ(maa.Number(9), 1.0);  // named by the walk
}

INSTANTIATE_TEST_SUITE_P(
    Options, AMatchThatDoesNotFinish,
    ::testing::Values(StoppedMatchCase{LatnameOption::Joined, "010201", "010201"},
                      StoppedMatchCase{LatnameOption::ByOutfall, "010201", "010201"},
                      StoppedMatchCase{LatnameOption::Flat, "L4", "010201"}));

// A lateral line whose "SEWER" record is too short stops the command at that line: the lines
// before it are named, those after it are not.
TEST(LateralBuild, ALateralLineWithAShortRecordStopsWithTheLinesBeforeItNamed) {
  Bench bench;
  DrawTree(bench);
  cad::Line& lineA = LineFrom(bench, Tree::kA);
  cad::XData shortRecord;
  shortRecord.Append(cad::xdata::kAppName, std::string("SEWER"));
  shortRecord.Append(cad::xdata::kText, std::string("only one item"));
  lineA.SetXData(shortRecord);
  const auto numberOf = [](const cad::Line& line) {
    return static_cast<std::size_t>(line.GetXData("MAA").Number(1));
  };
  const std::size_t a = numberOf(lineA);
  ASSERT_GT(a, 1u);
  ASSERT_LT(a, 7u);
  bench.ui.expectMessage("Subscript out of range: the SEWER record holds too few items",
                         ui::MessageAnswer::Ok);

  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {}),
            Outcome::Stopped);

  for (cad::Line* line : SewerLines(bench)) {
    SCOPED_TRACE(numberOf(*line));
    EXPECT_FALSE(line->IsErased());
    const bool named = numberOf(*line) <= a;  // line A's "MAA" is written before its "SEWER"
    EXPECT_EQ(line->GetXData("MAA").Text(8) != "0", named);
    if (line != &lineA) {
      EXPECT_EQ(line->GetXData("SEWER").Text(8) != "0", numberOf(*line) < a);
    }
  }
  EXPECT_EQ(lineA.GetXData("SEWER").Size(), 2u);
}

TEST(LateralBuild, ANewMainLateralThatRepeatsABlocksNameIsReported) {
  Bench bench;
  DrawTree(bench);
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);
  bench.RecordedLine(P(100, 0), P(110, 0), 0);  // a network of its own, drawn later
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);

  EXPECT_EQ(SewerItem(bench, P(100, 0), 8), "01");
  EXPECT_EQ(SewerItem(bench, Tree::kM1, 8), "01");
  EXPECT_TRUE(bench.Logged("Lateral name 01 is used twice: edit a lateral block"));
}

TEST(LateralBuild, MatchErrorWhenLineNumbersAreStale) {
  Bench bench;
  DrawTree(bench);
  bench.RecordedLine(P(30, 0), P(40, 0), 9);
  bench.ui.expectMessage(std::string(acad::kMatchErrorMessage), ui::MessageAnswer::Ok);
  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Stopped);
  EXPECT_TRUE(bench.Logged("Match error"));
  EXPECT_EQ(SewerItem(bench, Tree::kM1, 8), "0");
}

TEST(LateralBuild, AClosedChainIsReportedInsteadOfWalkedForever) {
  Bench bench;
  bench.RecordedLine(P(-10, 0), P(0, 0), 0);  // head into a ring
  bench.RecordedLine(P(0, 0), P(10, 0), 0);
  bench.RecordedLine(P(10, 0), P(10, 10), 0);
  bench.RecordedLine(P(10, 10), P(0, 0), 0);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  const auto before = bench.session.lineObjects;

  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {}),
            Outcome::Stopped);

  EXPECT_EQ(bench.ui.status(), "Error");
  EXPECT_EQ(bench.Marks(42).size(), 1u);
  EXPECT_EQ(bench.session.lineObjects, before);
  // The colours set before the stop stay: every line with a line above it is unranked (21).
  for (std::size_t k = 1; k < before.size(); ++k)
    EXPECT_EQ(before[k]->Color(), before[k]->StartPoint().x == -10 ? 256 : 21) << k;
}

TEST(LateralBuild, EscWhileReadingEndsTheCommand) {
  Bench bench;
  DrawTree(bench);
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + 2);
  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Cancelled);
  EXPECT_TRUE(bench.Logged("Cancel"));
  EXPECT_EQ(bench.ui.status(), "Ready");
}

struct RankCase {
  NamingMode mode;
  int colour1, colour2;  // colours of the first and second head line
  cad::Point3 head2;     // start of the second head line
  bool secondIsMain;
};

class Ranking : public ::testing::TestWithParam<RankCase> {};

// Two head lines meet and go on in one outfall line; Match made the first the main upstream line.
TEST_P(Ranking, ChoosesTheLineThatContinuesTheLateral) {
  const RankCase& c = GetParam();
  Bench bench;
  bench.RecordedLine(P(0, 10), P(10, 0), 0).SetColor(c.colour1);
  bench.RecordedLine(c.head2, P(10, 0), 0).SetColor(c.colour2);
  bench.RecordedLine(P(10, 0), P(20, 0), 0);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", c.mode, {}), Outcome::Done);

  EXPECT_EQ(SewerItem(bench, P(0, 10), 8), c.secondIsMain ? "0101" : "01");
  EXPECT_EQ(SewerItem(bench, c.head2, 8), c.secondIsMain ? "01" : "0101");
  EXPECT_EQ(SewerItem(bench, P(10, 0), 8), "01");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Ranking,
    ::testing::Values(
        RankCase{
            NamingMode::RankByColour, 1, 1, {0, -10, 0}, true},  // equal colours: the later head
        RankCase{
            NamingMode::RankByColour, 1, 3, {0, -10, 0}, false},  // a lower rank stays a side line
        RankCase{NamingMode::RankByColour, 3, 1, {0, -10, 0}, true},
        RankCase{NamingMode::RankByLength, 1, 1, {-10, -10, 0}, true},  // the longer path
        RankCase{
            NamingMode::RankByLength, 1, 1, {0, -10, 0}, false}));  // equal lengths: Match's choice

struct PlacementCase {
  cad::Point3 s, e;
  double x, y, degrees;
};

class LateralText : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(LateralText, StandsBesideTheLineReadingUpOrRight) {
  const PlacementCase& c = GetParam();
  const LateralTextPlace place = LateralTextPlacement(c.s, c.e);
  EXPECT_NEAR(place.point.x, c.x, 0.02);
  EXPECT_NEAR(place.point.y, c.y, 0.02);
  EXPECT_NEAR(place.rotation * 180 / 3.14159, c.degrees, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, LateralText,
    ::testing::Values(
        PlacementCase{{0, 0, 0}, {10, 0, 0}, 5, -4, 0},  // left to right
        PlacementCase{{10, 0, 0}, {0, 0, 0}, 5, -4, 0},  // right to left
        PlacementCase{{0, 0, 0}, {0, 10, 0}, 5, 5, 90},  // upwards
        PlacementCase{{0, 10, 0}, {0, 0, 0}, 5, 5, 90},  // downwards
        PlacementCase{
            {0, 0, 0}, {10, 10, 0}, 5 + 5 * std::sin(0.785398), 5 - 4 * std::cos(0.785398), 45},
        PlacementCase{
            {10, 10, 0}, {0, 0, 0}, 5 + 5 * std::sin(0.785398), 5 - 4 * std::cos(0.785398), 45}));

// --- Manhole names --------------------------------------------------------------------------

// A main lateral of three lines and a one-line side lateral joining at the outfall line's start.
struct Small {
  static constexpr cad::Point3 kHead{0, 0, 0}, kMiddle{10, 0, 0}, kJunction{20, 0, 0};
  static constexpr cad::Point3 kOutfall{30, 0, 0}, kSide{20, 10, 0};
};

void DrawSmall(Bench& bench) {
  acad::OpenXRecord(bench.session, "Lastdate", "projecttag");  // as Start leaves a drawing
  bench.RecordedLine(Small::kHead, Small::kMiddle, 0);
  bench.RecordedLine(Small::kMiddle, Small::kJunction, 0);
  bench.RecordedLine(Small::kJunction, Small::kOutfall, 0);
  bench.RecordedLine(Small::kSide, Small::kJunction, 0);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
}

// The name of every manhole: one name per point, and no name at two points.
std::map<std::string, std::string> ManholeNames(Bench& bench) {
  std::map<std::string, std::string> byPoint;
  std::map<std::string, std::string> pointOf;
  auto key = [](const cad::Point3& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
  auto note = [&](const cad::Point3& p, const std::string& name) {
    const auto [at, added] = byPoint.emplace(key(p), name);
    EXPECT_EQ(at->second, name) << "two names at " << key(p);
    const auto [where, fresh] = pointOf.emplace(name, key(p));
    EXPECT_EQ(where->second, key(p)) << "name " << name << " used twice";
  };
  for (cad::Line* line : SewerLines(bench)) {
    const cad::XData sewer = line->GetXData("SEWER");
    note(line->StartPoint(), sewer.Text(1));
    note(line->EndPoint(), sewer.Text(2));
  }
  return byPoint;
}

TEST(ManholeNaming, EndBlockNumbersTheLateralsAndTheJunctionKeepsItsName) {
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, "1");

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Done);

  const auto names = ManholeNames(bench);
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), "1");
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 1), "2");
  EXPECT_EQ(SewerItem(bench, Small::kMiddle, 1), "3");
  EXPECT_EQ(SewerItem(bench, Small::kHead, 1), "4");
  EXPECT_EQ(SewerItem(bench, Small::kSide, 2), "2");  // the junction, not the head's 4
  EXPECT_EQ(SewerItem(bench, Small::kSide, 1), "5");
  EXPECT_EQ(TextsOnLayer(bench, "MH-TEXT").size(), 5u);
  EXPECT_TRUE(bench.Logged("Mhname..."));
}

// Every block walks the network again: the numbers the walks before have given are passed over,
// by text, however many names the run gives.
TEST(ManholeNaming, ANameGivenByAnEarlierBlockIsNotGivenAgain) {
  Bench bench;
  DrawSmall(bench);
  for (const char* start : {"1", "1", "8", "1.0"}) bench.EndBlock(Small::kOutfall, start);

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Done);

  // Walks of 1..5, 6..10, 11..15 (8 to 10 given already), then 16..20 ("1.0" is 1).
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), "16");
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 1), "17");
  EXPECT_EQ(SewerItem(bench, Small::kMiddle, 1), "18");
  EXPECT_EQ(SewerItem(bench, Small::kHead, 1), "19");
  EXPECT_EQ(SewerItem(bench, Small::kSide, 2), "17");
  EXPECT_EQ(SewerItem(bench, Small::kSide, 1), "20");
}

// A start number too large to count on from stops the command with a message instead of
// giving the same name for ever.
TEST(ManholeNaming, AStartNumberTooLargeToCountOnStops) {
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, "1E20");
  bench.ui.expectMessage(
      "Overflow: manhole numbers cannot go on past 1E+20; give the end or "
      "lateral block a smaller start number",
      ui::MessageAnswer::Ok);

  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Stopped);
  EXPECT_TRUE(TextsOnLayer(bench, "MH-TEXT").empty());
}

TEST(ManholeNaming, UpToDownNumbersFromTheHeadLine) {
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, "1");
  bench.panel.upToDown = -1;

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Done);

  ManholeNames(bench);
  EXPECT_EQ(SewerItem(bench, Small::kHead, 1), "1");
  EXPECT_EQ(SewerItem(bench, Small::kHead, 2), "2");
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 1), "3");
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), "4");
  EXPECT_EQ(SewerItem(bench, Small::kSide, 1), "5");
  EXPECT_EQ(SewerItem(bench, Small::kSide, 2), "3");
}

struct ManholeCase {
  MhnameOption option;
  std::string endBlockText;
  std::vector<std::string> groupMessages;  // message boxes of the group options
  std::string outfall, junction;           // names of the outfall manhole and the junction
};

class ManholeOptions : public ::testing::TestWithParam<ManholeCase> {};

// Laterals named by Set-lateral first (01 and 0101, with a lateral block on the outfall line).
TEST_P(ManholeOptions, EveryManholeGetsANameOfItsOwn) {
  const ManholeCase& c = GetParam();
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, c.endBlockText);
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByColour, {}),
            Outcome::Done);
  for (const std::string& text : c.groupMessages)
    bench.ui.expectMessage(text, ui::MessageAnswer::Ok);

  ASSERT_EQ(
      SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {.mhname = c.option}),
      Outcome::Done);

  const auto names = ManholeNames(bench);
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), c.outfall);
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 1), c.junction);
  EXPECT_EQ(SewerItem(bench, Small::kSide, 2), c.junction);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ManholeOptions,
    ::testing::Values(ManholeCase{MhnameOption::EndNumber, "1", {}, "1", "2"},
                      ManholeCase{MhnameOption::EndNumber, "End", {}, "100", "101"},
                      ManholeCase{
                          MhnameOption::LatNumber, "End", {}, "1", "2"},  // the lateral block's 01
                      ManholeCase{MhnameOption::EndPrefix, "end", {}, "Mh100", "Mh101"},
                      ManholeCase{MhnameOption::EndPrefix, " End ", {}, "End100", "End101"},
                      ManholeCase{MhnameOption::LatPrefix, "End", {}, "01100", "01101"},
                      ManholeCase{MhnameOption::Group3, "End", {"", "010"}, "01-2", "01-1"},
                      ManholeCase{MhnameOption::Group4, "End", {"", "0101"}, "01-2", "01-1"},
                      ManholeCase{MhnameOption::Group5, "End", {"", "0101"}, "01-2", "01-1"}));

// Side laterals seven deep, each numbered before the one it joins: every pass of the walks
// reaches one level only, and still every manhole gets a name of this run.
TEST(ManholeNaming, DeepSideLateralsAreAllNamed) {
  Bench bench;
  acad::OpenXRecord(bench.session, "Lastdate", "projecttag");
  std::vector<cad::Point3> starts;
  for (int depth = 7; depth >= 1; --depth) starts.push_back(P(-10.0 * depth, 10.0 * depth));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const cad::Point3 end = i + 1 < starts.size() ? starts[i + 1] : P(0, 0);
    cad::Line& line = bench.RecordedLine(starts[i], end, 0);
    cad::XData maa = line.GetXData("MAA");
    maa.values[8] = cad::Value("S" + std::to_string(i));  // a lateral of its own
    line.SetXData(maa);
  }
  bench.RecordedLine(P(0, 0), P(10, 0), 0);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  bench.EndBlock(P(10, 0), "1");

  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Done);

  const auto names = ManholeNames(bench);
  EXPECT_EQ(names.size(), 9u);
  EXPECT_EQ(SewerItem(bench, P(0, 0), 2), "1");
  EXPECT_EQ(SewerItem(bench, starts[0], 1), "9");  // the deepest head
}

// A record too short for the names stops the command where the walks reach it; the lines named
// before it keep their names.
TEST(ManholeNaming, ARecordWithoutTheNameItemsStopsAndTheNamesGivenBeforeItStay) {
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, "1");
  cad::Line* head = nullptr;
  for (cad::Line* line : SewerLines(bench))
    if (line->StartPoint() == Small::kHead) head = line;
  ASSERT_NE(head, nullptr);
  cad::XData shortRecord;
  shortRecord.Append(cad::xdata::kAppName, std::string("SEWER"));
  shortRecord.Append(cad::xdata::kText, std::string("only one item"));
  head->SetXData(shortRecord);
  bench.ui.expectMessage("Subscript out of range: the SEWER record holds too few items",
                         ui::MessageAnswer::Ok);

  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Stopped);

  // The walk goes up from the outfall: its line and the middle one come before the head.
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), "1");
  EXPECT_EQ(SewerItem(bench, Small::kJunction, 1), "2");
  EXPECT_EQ(SewerItem(bench, Small::kMiddle, 2), "2");
  EXPECT_EQ(SewerItem(bench, Small::kMiddle, 1), "3");
  EXPECT_EQ(head->GetXData("SEWER").Size(), 2u);
}

TEST(ManholeNaming, AfterGetMhTheUserIsAskedAndNoLeavesEverything) {
  Bench bench;
  DrawSmall(bench);
  bench.EndBlock(Small::kOutfall, "1");
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Done);
  auto& state =
      dynamic_cast<cad::XRecord&>(bench.Doc().Dictionaries().Item("mhname").GetObject("duvratag"));
  EXPECT_EQ(state.GetXRecordData().Text(0), "Mhname");
  state.SetXRecordData({2, 2}, {cad::Value("GetMhname"), cad::Value("1")});
  bench.EndBlock(Small::kOutfall, "7");  // would rename everything
  bench.ui.expectMessage("Later GetMmname \r\n Are You Sure ?", ui::MessageAnswer::No);

  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::NameManholes, {}),
            Outcome::Stopped);

  EXPECT_EQ(SewerItem(bench, Small::kJunction, 2), "1");
  EXPECT_EQ(state.GetXRecordData().Text(0), "GetMhname");
}

}  // namespace
}  // namespace duvra::netedit::testing
