// Set Area: zone polylines, their Areablocks and the areas and densities shared among the
// lines inside them.

#include "site/set_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/document.h"
#include "site/area_block.h"
#include "site_test_bench.h"

namespace duvra::site {
namespace {

using testing::Bench;
using testing::Item;
using testing::P;

// A rectangular zone as a light polyline.
cad::LwPolyline& Zone(Bench& bench, double x0, double y0, double x1, double y1,
                      const std::string& layer = "SubArea") {
  // The vertices run from (x0, y0) round to (x0, y1), and the first is not repeated at the end.
  // The order matters: the label point expected further down is worked out from the last vertex.
  cad::LwPolyline& zone = bench.Model().AddLightWeightPolyline({x0, y0, x1, y0, x1, y1, x0, y1});
  zone.SetLayer(layer);
  return zone;
}

struct BlockValues {
  std::string area1, area2, den1s, den2s;
};

// Fills in only what a user would enter, the areas and the block's own densities. Den1 and Den2
// are left alone, because the run writes the zone's means there. The tags are given in capitals
// although the definition spells them "Area1" or "Den1S"; setting a value ignores case.
cad::Insert& Block(Bench& bench, const cad::Point3& at, const BlockValues& values) {
  cad::Insert& block = InsertAreaBlock(bench.Doc(), at);
  block.SetLayer("AREA-BLOCK");
  SetAreaBlockValue(block, "AREA1", values.area1);
  SetAreaBlockValue(block, "AREA2", values.area2);
  SetAreaBlockValue(block, "DEN1S", values.den1s);
  SetAreaBlockValue(block, "DEN2S", values.den2s);
  return block;
}

// Unlike SetAreaBlockValue, this compares the tag exactly, so callers must use the spelling of the
// definition. "(none)" keeps a missing tag apart from an attribute that holds an empty text.
std::string Attribute(const cad::Insert& block, const std::string& tag) {
  for (const cad::Attribute* attribute : block.GetAttributes())
    if (attribute->TagString() == tag) return std::string(attribute->TextString());
  return "(none)";
}

std::vector<cad::Insert*> Blocks(Bench& bench) {
  std::vector<cad::Insert*> blocks;
  // The entity type filter is what makes the static_cast below valid. One test takes the last
  // element as the newest block, so the order of the drawing must be kept.
  for (cad::Entity* entity : bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Insert}, nullptr))
    blocks.push_back(static_cast<cad::Insert*>(entity));
  return blocks;
}

// Items 4 and 5 are the line's shares of the zone's areas, in hectares, while the blocks hold m².
// Items 6 and 7 are the two mean densities.
double Sewer(const cad::Line& line, std::size_t k) { return Item(line, "SEWER", k); }

Outcome RunSetArea(Bench& bench) { return AssignAreasFromPolylines(bench.context, "sewer"); }

// Counts error marks whatever their number, for tests that expect a run without any.
std::size_t MarkCount(Bench& bench) { return bench.On("LINE", "ERROR").size(); }

TEST(SetArea, WithoutZonesEveryLineIsResetAndMarked) {
  Bench bench;
  cad::Line& a = bench.SewerLine(P(0, 0), P(10, 0), 1);
  // The sides 3 and 4 give a length of 5 and a midpoint of (11.5, 2), the values expected of this
  // line's marker.
  cad::Line& b = bench.SewerLine(P(10, 0), P(13, 4), 2);
  bench.Text("DN 300", P(5, 1), "sewer");  // the user's own texts on the layer go as well
  bench.Text("DN 250", P(11, 3), "sewer");
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_TRUE(bench.Logged("2 texts of the sewer layer erased"));
  for (const cad::Line* line : {&a, &b})
    for (std::size_t k = 4; k <= 7; ++k) EXPECT_EQ(Sewer(*line, k), 0.0);
  const auto markers = bench.On("TEXT", "sewer");
  // Both user texts on the layer are gone by now, so the two texts found are the markers, one for
  // each line.
  ASSERT_EQ(markers.size(), 2u);
  const auto& second = static_cast<const cad::Text&>(*markers[1]);
  EXPECT_EQ(second.TextString(), "2");
  EXPECT_EQ(second.InsertionPoint(), P(11.5, 2));
  EXPECT_EQ(second.Height(), 0.01);
  // The marker's own record carries the number of its line and then its length.
  EXPECT_EQ(Item(second, "TSEWER", 1), 2.0);
  EXPECT_EQ(Item(second, "TSEWER", 2), 5.0);
  EXPECT_EQ(MarkCount(bench), 0u);
  EXPECT_TRUE(bench.Logged("Set Area"));
  EXPECT_TRUE(bench.Logged("Set Area..."));
  EXPECT_TRUE(bench.ui.messages().empty());
}

TEST(SetArea, OneBlockTakesTheZonesDensityTexts) {
  Bench bench;
  Zone(bench, 0, 0, 100, 40);
  // The densities 7 and 8 differ from those in the texts, so the test fails if the block keeps its
  // own values. The two texts differ in the case of their first letter, and both must be read.
  cad::Insert& block = Block(bench, P(50, 30), {"4000", "4000", "7", "8"});
  bench.Text("D1=120", P(10, 30), "DENSITY");
  bench.Text("d2=150", P(20, 30), "DENSITY");
  cad::Line& line = bench.SewerLine(P(10, 10), P(40, 10), 1);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_EQ(Attribute(block, "Den1S"), "120");
  EXPECT_EQ(Attribute(block, "Den2S"), "150");
  // With a single block the weighted mean is simply that block's density, so Den1 repeats Den1S.
  EXPECT_EQ(Attribute(block, "Den1"), "120");
  EXPECT_EQ(Attribute(block, "Den2"), "150");
  EXPECT_DOUBLE_EQ(Sewer(line, 4), 0.4);  // the zone's only line takes all 4000 m²
  EXPECT_EQ(Sewer(line, 6), 120.0);
  EXPECT_EQ(Sewer(line, 7), 150.0);
  EXPECT_EQ(MarkCount(bench), 0u);
}

TEST(SetArea, TwoBlocksGiveAreaWeightedMeansAndLinesShareByLength) {
  Bench bench;
  Zone(bench, 0, 0, 100, 40);
  cad::Insert& small = Block(bench, P(20, 30), {"1000", "1000", "100", "50"});
  cad::Insert& large = Block(bench, P(60, 30), {"3000", "3000", "200", "50"});
  bench.Text("D1=999", P(80, 35), "DENSITY");  // only a zone's only block reads the texts
  cad::Line& a = bench.SewerLine(P(10, 10), P(40, 10), 1);
  cad::Line& b = bench.SewerLine(P(50, 10), P(60, 10), 2);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  for (const cad::Insert* block : {&small, &large}) {
    // The mean is weighted by area: (1000 × 100 + 3000 × 200) / 4000 = 175. An unweighted mean
    // would give 150. Both blocks get the zone's mean, while their own Den1S stays as entered.
    EXPECT_EQ(Attribute(*block, "Den1"), "175");
    EXPECT_EQ(Attribute(*block, "Den2"), "50");
  }
  EXPECT_EQ(Attribute(small, "Den1S"), "100");
  EXPECT_EQ(Attribute(large, "Den1S"), "200");
  // The lines are 30 and 10 long and share 4000 m² by length: 4000 × 30 / 40 = 3000 m², or 0.3 ha,
  // and 1000 m², or 0.1 ha.
  EXPECT_DOUBLE_EQ(Sewer(a, 4), 0.3);
  EXPECT_DOUBLE_EQ(Sewer(b, 4), 0.1);
  EXPECT_DOUBLE_EQ(Sewer(a, 5), 0.3);
  EXPECT_EQ(Sewer(a, 6), 175.0);
  EXPECT_EQ(Sewer(b, 7), 50.0);
  for (const cad::Entity* marker : bench.On("TEXT", "sewer")) EXPECT_EQ(marker->Color(), 130);
}

TEST(SetArea, ZoneWithoutBlockGetsOneAndMeansOfZero) {
  Bench bench;
  // Two zones before it keep their own values.
  Zone(bench, 0, 0, 10, 10);
  Block(bench, P(5, 8), {"100", "100", "60", "70"});
  Zone(bench, 20, 0, 30, 10);
  Block(bench, P(25, 8), {"100", "100", "60", "70"});
  Zone(bench, 40, 0, 60, 10.02);  // area 200.4, rounded to 200
  // The line of the third zone is drawn before that of the first, so the order of the lines
  // differs from the order of the zones.
  cad::Line& inThird = bench.SewerLine(P(42, 2), P(52, 2), 3);
  cad::Line& inFirst = bench.SewerLine(P(1, 2), P(9, 2), 1);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);

  cad::Insert* added = Blocks(bench).back();
  // The number in the new block is the zone's place in the drawing, counted from 1 and including
  // the zones that already had a block.
  EXPECT_EQ(Attribute(*added, "Zone"), "*3");
  EXPECT_EQ(Attribute(*added, "Area1"), "200");
  EXPECT_EQ(Attribute(*added, "Area2"), "200");
  EXPECT_EQ(Attribute(*added, "Den1S"), "0");
  EXPECT_EQ(Attribute(*added, "Den2S"), "0");
  EXPECT_EQ(added->Layer(), "AREA-BLOCK");
  EXPECT_EQ(added->Color(), cad::kColorByLayer);
  // Label point: a quarter of the way from the last vertex towards its corner's middle.
  const cad::Point3 label = added->InsertionPoint();
  // The corner's middle is the mean of the last vertex (40, 10.02) and its neighbours (40, 0) and
  // (60, 10.02). That lies 20/3 to the right and 10.02/3 down. With 0.1 added to each offset and a
  // quarter taken, the label is near (41.69, 9.21).
  EXPECT_NEAR(label.x, 40 + (20.0 / 3 + 0.1) / 4, 1e-9);
  EXPECT_NEAR(label.y, 10.02 + (-10.02 / 3 + 0.1) / 4, 1e-9);
  const auto leaders = bench.On("LINE", "Area-pline");
  ASSERT_EQ(leaders.size(), 1u);
  EXPECT_EQ(static_cast<cad::Line*>(leaders[0])->StartPoint(), P(40, 10.02));
  // A zone that had no block gets both marks, 22 and 23, at the label point of the new block. The
  // new block holds the zone's own area, and the area checks 24 and 25 stay silent.
  EXPECT_EQ(bench.Marks(22), std::vector<cad::Point3>{label});
  EXPECT_EQ(bench.Marks(23), std::vector<cad::Point3>{label});
  EXPECT_TRUE(bench.Marks(24).empty());
  EXPECT_TRUE(bench.Marks(25).empty());

  EXPECT_DOUBLE_EQ(Sewer(inThird, 4), 0.02);  // all of the 200 m²
  EXPECT_EQ(Sewer(inThird, 6), 0.0);          // not the means of the zones before it
  EXPECT_EQ(Sewer(inThird, 7), 0.0);
  EXPECT_EQ(Sewer(inFirst, 6), 60.0);
}

TEST(SetArea, AreaChecksAllowADifferenceOf100) {
  struct Case {
    const char* area1;
    const char* area2;
    bool mark25, mark24;
  };
  // The zone measures 100 × 40 = 4000. A total of 4100 or 3900 is exactly 100 off and passes; 4101
  // and 3899 are 101 off and are marked, the first for Area1 as 25, the second for Area2 as 24. So
  // the check works in both directions.
  const Case cases[] = {
      {"4100", "3900", false, false},
      {"4101", "4000", true, false},
      {"4000", "3899", false, true},
  };
  for (const Case& c : cases) {
    Bench bench;
    Zone(bench, 0, 0, 100, 40);
    // This block adds nothing to the totals, so the figures of each case are the zone's totals. It
    // also shows that a mark goes to the last block of the zone and not the first.
    Block(bench, P(20, 30), {"0", "0", "10", "10"});
    cad::Insert& last = Block(bench, P(60, 30), {c.area1, c.area2, "10", "10"});
    ASSERT_EQ(RunSetArea(bench), Outcome::Done);
    const std::vector<cad::Point3> at{last.InsertionPoint()};
    EXPECT_EQ(bench.Marks(25) == at, c.mark25) << c.area1;
    EXPECT_EQ(bench.Marks(24) == at, c.mark24) << c.area2;
    EXPECT_EQ(bench.Logged("Total Area1>Polyline.area   (#24)"), c.mark25);
    EXPECT_EQ(bench.Logged("Total Area2>Polyline.area   (#24)"), c.mark24);
  }
}

TEST(SetArea, OverlapIsAVertexInsideAnotherOutlineMarkedOnce) {
  Bench bench;
  Zone(bench, 0, 0, 10, 10);
  Block(bench, P(5, 5), {"100", "100", "1", "1"});
  Zone(bench, 10, 0, 20, 10);  // shares an edge: no overlap
  Block(bench, P(15, 5), {"100", "100", "1", "1"});
  // A thin wedge whose first vertex pokes into the second zone.
  bench.Model().AddLightWeightPolyline({18, 5, 40, 4, 40, 6}).SetLayer("SubArea");
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  // Only the wedge's vertex at x = 18 lies within the second zone, which spans 10 to 20; its other
  // two are at x = 40. The zones' common corners lie on the outlines and do not count as inside.
  EXPECT_EQ(bench.Marks(21), std::vector<cad::Point3>{P(18, 5)});
  EXPECT_EQ(bench.On("POINT", "temp").size(), 1u);
  // The outlines have 4 + 4 + 3 = 11 vertices. The overlapping one has its point on "temp", which
  // leaves 10 here.
  EXPECT_EQ(bench.On("POINT", "area-pline").size(), 10u);
}

// A line that passes close to another line's marker keeps the values of its own zone, even
// when that marker's zone comes later.
TEST(SetArea, NeighbourNearAnotherLinesMarkerKeepsItsOwnValues) {
  Bench bench;
  // Zones may also lie on the layer "Area-pline", not just on "SubArea".
  Zone(bench, 100, 0, 200, 100, "Area-pline");
  Block(bench, P(150, 90), {"10000", "10000", "30", "30"});
  Zone(bench, 0, 0, 100, 100, "Area-pline");
  Block(bench, P(50, 90), {"10000", "10000", "80", "80"});
  cad::Line& own = bench.SewerLine(P(60, 50), P(100, 50), 1);                // marker (80, 50)
  cad::Line& neighbour = bench.SewerLine(P(79.5, 50.3), P(179.5, 50.3), 2);  // passes 0.3 from it
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_EQ(Sewer(own, 6), 80.0);
  EXPECT_DOUBLE_EQ(Sewer(own, 4), 1.0);
  // The neighbour's midpoint is (129.5, 50.3), in the zone drawn first, so it must keep density 30
  // although the later zone holds the marker it passes. Each zone has one line, which takes its
  // whole 10000 m², 1.0 ha.
  EXPECT_EQ(Sewer(neighbour, 6), 30.0);
  EXPECT_DOUBLE_EQ(Sewer(neighbour, 4), 1.0);
}

TEST(SetArea, EditLineCountsInTheLengthButTakesNoValues) {
  Bench bench;
  Zone(bench, 0, 0, 100, 40);
  Block(bench, P(50, 30), {"4000", "4000", "10", "10"});
  cad::Line& sewer = bench.SewerLine(P(10, 10), P(40, 10), 1);
  cad::Line& edit = bench.SewerLine(P(50, 10), P(60, 10), 2);
  edit.SetLayer("EDIT");
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  // The lengths are 30 and 10, so the sewer line gets 4000 × 30 / 40 = 3000 m². Were the EDIT line
  // left out of the sum, it would get all 4000 m², 0.4 ha. The remaining 0.1 ha is given to no
  // line.
  EXPECT_DOUBLE_EQ(Sewer(sewer, 4), 0.3);
  EXPECT_EQ(Sewer(edit, 4), 0.0);
  // The EDIT line has a marker as well, which is how its length comes into the sum.
  EXPECT_EQ(bench.On("TEXT", "sewer").size(), 2u);
}

// A line without its number and a zone whose blocks hold no area are marked; the run goes on
// to the end, so no other line is left with the areas the set-up cleared.
TEST(SetArea, FailuresAreMarkedAndTheRunGoesOn) {
  Bench bench;
  Zone(bench, 0, 0, 10, 10);
  // Neither "0" nor "abc" gives an area to weigh by, so the zone has no mean to compute, and its
  // line ends with zeros although the densities are 10.
  Block(bench, P(5, 8), {"0", "abc", "10", "10"});
  Zone(bench, 20, 0, 120, 40);
  Block(bench, P(50, 30), {"4000", "4000", "10", "20"});
  cad::Line& first = bench.SewerLine(P(1, 2), P(9, 2), 1);
  cad::Line& unnumbered = bench.SewerLine(P(30, 5), P(40, 5), 2);
  // Replaces the MAA record by its bare application name, which takes the line's number away. Its
  // SEWER record remains, so item 4 can still be read at the end.
  unnumbered.SetXData(std::vector<std::int16_t>{1001}, std::vector<cad::Value>{"MAA"});
  cad::Line& later = bench.SewerLine(P(30, 10), P(70, 10), 3);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_TRUE(bench.ui.messages().empty());
  ASSERT_EQ(bench.Marks(23).size(), 1u);
  EXPECT_LT(bench.Marks(23)[0].x, 10.0);  // at the first zone's label
  EXPECT_EQ(bench.Marks(50), std::vector<cad::Point3>{P(35, 5)});
  EXPECT_EQ(Sewer(first, 4), 0.0);
  EXPECT_EQ(Sewer(first, 6), 0.0);
  // This line gets the whole 4000 m². If the unnumbered line's length of 10 counted, the share
  // would be 4000 × 40 / 50 = 3200 m², 0.32 ha.
  EXPECT_DOUBLE_EQ(Sewer(later, 4), 0.4);
  EXPECT_EQ(Sewer(later, 7), 20.0);
  EXPECT_EQ(Sewer(unnumbered, 4), 0.0);
  EXPECT_TRUE(bench.Logged("Set Area..."));
}

TEST(SetArea, LineWithoutSewerRecordIsMarkedAtItsMarker) {
  Bench bench;
  Zone(bench, 0, 0, 100, 40);
  Block(bench, P(50, 30), {"4000", "4000", "10", "10"});
  cad::Line& bare = bench.SewerLine(P(10, 10), P(40, 10), 1);
  // Here the number stays and the SEWER record is emptied, so the failure comes when the values
  // are to be written. The mark then sits at the line's midpoint, (25, 10).
  bare.SetXData(std::vector<std::int16_t>{1001}, std::vector<cad::Value>{"SEWER"});
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_EQ(bench.Marks(50), std::vector<cad::Point3>{P(25, 10)});
  EXPECT_TRUE(bench.Logged("Edit Error"));
}

TEST(SetArea, MissingDefinitionIsMadeAndUsedInTheSameRun) {
  Bench bench;
  // The bench's drawing may already hold the definition. It is removed so that the run has to make
  // its own.
  if (bench.Doc().Blocks().Contains("Areablock")) bench.Doc().Blocks().Item("Areablock").Delete();
  ASSERT_FALSE(bench.Doc().Blocks().Contains("Areablock"));
  Zone(bench, 0, 0, 10, 10);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  // The name is looked up in capitals on purpose, since block names are matched without regard to
  // case.
  ASSERT_TRUE(bench.Doc().Blocks().Contains("AREABLOCK"));
  const std::vector<cad::Insert*> blocks = Blocks(bench);
  ASSERT_EQ(blocks.size(), 1u);
  std::vector<std::string> tags;
  for (const cad::Attribute* attribute : blocks[0]->GetAttributes())
    tags.push_back(attribute->TagString());
  // The order of the tags is compared too, so changing the order in which the definition is built
  // fails here.
  EXPECT_EQ(tags,
            (std::vector<std::string>{"Zone", "Area1", "Area2", "Den1S", "Den2S", "Den1", "Den2"}));
  EXPECT_EQ(Attribute(*blocks[0], "Area1"), "100");
  // The run leaves the block layer as the active one.
  EXPECT_EQ(bench.Doc().ActiveLayer().Name(), "AREA-BLOCK");
}

TEST(SetArea, ExistingDefinitionInOtherCaseIsUsedAsItIs) {
  Bench bench;
  if (bench.Doc().Blocks().Contains("Areablock")) bench.Doc().Blocks().Item("Areablock").Delete();
  cad::Block& own = bench.Doc().Blocks().Add({0, 0, 0}, "AREABLOCK");
  // The tag is in lower case with blanks round it. The zone's area of 10 × 10 = 100 must still
  // reach it, so tags are matched trimmed and in any case.
  own.AddAttribute(0.2, cad::AttributeMode::kNormal, "Area", {0, 0, 0}, " area1 ", "");
  Zone(bench, 0, 0, 10, 10);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  const std::vector<cad::Insert*> blocks = Blocks(bench);
  ASSERT_EQ(blocks.size(), 1u);
  // The user's definition is not completed with the other tags; values without an attribute to
  // hold them are passed over without stopping the run.
  EXPECT_EQ(blocks[0]->GetAttributes().size(), 1u);
  EXPECT_EQ(blocks[0]->GetAttributes()[0]->TextString(), "100");
}

TEST(SetArea, SecondRunGivesTheSameRecordsWithoutMessages) {
  Bench bench;
  Zone(bench, 0, 0, 100, 40);
  Block(bench, P(20, 30), {"1000", "1000", "100", "50"});
  Block(bench, P(60, 30), {"3000", "3000", "200", "50"});
  // This zone has no block, so the first run adds one and the second must treat it like a block
  // drawn by the user.
  Zone(bench, 200, 0, 210, 10);
  cad::Line& a = bench.SewerLine(P(10, 10), P(40, 10), 1);
  cad::Line& b = bench.SewerLine(P(201, 2), P(209, 2), 2);
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  // Copies taken between the runs, so that the second run cannot change what it is compared with.
  const cad::XData first = a.GetXData("SEWER"), firstB = b.GetXData("SEWER");
  const std::size_t blocks = Blocks(bench).size();
  ASSERT_EQ(RunSetArea(bench), Outcome::Done);
  EXPECT_EQ(a.GetXData("SEWER").values, first.values);
  EXPECT_EQ(b.GetXData("SEWER").values, firstB.values);
  EXPECT_EQ(Blocks(bench).size(), blocks);  // the block added by the first run is found
  // The markers of the first run are replaced, not added to; otherwise there would be four.
  EXPECT_EQ(bench.On("TEXT", "sewer").size(), 2u);
  // The leader drawn with the added block is cleared by the next run, which finds the block and
  // draws no new one.
  EXPECT_EQ(bench.On("LINE", "Area-pline").size(), 0u);
  EXPECT_TRUE(bench.ui.messages().empty());
}

}  // namespace
}  // namespace duvra::site
