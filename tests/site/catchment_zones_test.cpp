#include "acad/check_messages.h"
#include "site/catchment_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "site_test_bench.h"
#include "duvra_fixtures.h"

namespace duvra::site {
namespace {

using testing::Bench;
using testing::Item;
using testing::P;

// The fixture drawing: two area zones (split by the slanted divider), two density zones (the
// upper left sub-area and the L-shaped rest), three sub-areas and four sewer lines numbered 1
// to 4 whose records hold 9 in items 4 to 7 from an earlier run.
//
//   (0,100)------------(90,100)----------------(180,100)
//     |   C: D1=200, d2 300 |  (AREA-DENSITY)       |
//   (0,50)--DENSITY------(95,50)     R: D1=100,     |
//     |   A   1  2          | (AREA)    D2=150  3 4 |
//   (0,0)---------------(100,0)------------------(180,0)
//
// Sub-areas: A 4875 m2, C 4625 m2, R 8500 m2; A and R lie in the density zone D1=100, D2=150.
// Line 4 starts 0.2 beside line 3's midpoint, inside the window around line 3's marker.
struct ZonesDrawing : Bench {
  cad::Line* pipes[4] = {};

  ZonesDrawing() {
    dxf::ReadResult read = dxf::LoadDxf(DUVRA_FIXTURES "/site/catchment_zones.dxf");
    cad::Document& document = app.Documents().Adopt(std::move(read.document));
    app.SetActiveDocument(document);
    session.acadDoc = &document;
    session.modelSpace = &document.ModelSpace();
    session.paperSpace = &document.PaperSpace();
    const auto lines = On("LINE", "sewer");
    for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
      pipes[i] = static_cast<cad::Line*>(lines[i]);
  }
};

TEST(CatchmentZones, FixtureGivesAreasDensitiesAndZones) {
  ZonesDrawing d;
  ASSERT_NE(d.pipes[3], nullptr);
  EXPECT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);

  const double leftDensity1 = (100.0 * 4875 + 200.0 * 4625) / 9500;
  const double leftDensity2 = (150.0 * 4875 + 300.0 * 4625) / 9500;
  struct Expected {
    double area, density1, density2;
    const char* zone;
  };
  // The right zone is the smaller of the two faces on the first boundary line: index 0.
  const Expected expected[4] = {
      {30 * 9500.0 / 40 / 10000, leftDensity1, leftDensity2, "1"},
      {10 * 9500.0 / 40 / 10000, leftDensity1, leftDensity2, "1"},
      {40 * 8500.0 / 60 / 10000, 100, 150, "0"},
      {20 * 8500.0 / 60 / 10000, 100, 150, "0"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("pipe " + std::to_string(i + 1));
    const cad::Line& pipe = *d.pipes[i];
    EXPECT_NEAR(Item(pipe, "SEWER", 4), expected[i].area, 1e-9);
    EXPECT_NEAR(Item(pipe, "SEWER", 5), expected[i].area, 1e-9);
    EXPECT_NEAR(Item(pipe, "SEWER", 6), expected[i].density1, 1e-9);
    EXPECT_NEAR(Item(pipe, "SEWER", 7), expected[i].density2, 1e-9);
    EXPECT_EQ(pipe.GetXData("MAA").Text(10), expected[i].zone);
  }
  EXPECT_TRUE(d.Marks(11).empty());
  EXPECT_TRUE(d.Marks(12).empty());
  EXPECT_TRUE(d.Marks(13).empty());
  EXPECT_TRUE(d.Marks(23).empty());
  EXPECT_EQ(d.ui.logLines().back(), "Region...");
  EXPECT_EQ(d.ui.progressValue(), 0);
  EXPECT_EQ(d.ui.status(), "");
}

TEST(CatchmentZones, AreablocksCarryTheSubAreaAndZoneValues) {
  ZonesDrawing d;
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  std::vector<std::vector<std::string>> blocks;
  for (cad::Entity* e : d.Doc().ModelSpace().Entities()) {
    if (e->Type() != cad::EntityType::Insert) continue;
    std::vector<std::string> values{e->Layer()};
    for (cad::Attribute* a : static_cast<cad::Insert*>(e)->GetAttributes())
      values.emplace_back(a->TextString());
    blocks.push_back(values);
  }
  std::sort(blocks.begin(), blocks.end());
  // Layer, Zone, Area1, Area2, Den1S, Den2S, Den1, Den2.
  const std::vector<std::vector<std::string>> expected = {
      {"AREA-BLOCK", "0", "8500", "8500", "100", "150", "100", "150"},
      {"AREA-BLOCK", "1", "4625", "4625", "200", "300", "148.68", "223.03"},
      {"AREA-BLOCK", "1", "4875", "4875", "100", "150", "148.68", "223.03"},
  };
  EXPECT_EQ(blocks, expected);
  // Outlines: two density zones (width 1.2) and two area zones (0.3); one leader per zone.
  EXPECT_EQ(d.On("POLYLINE", "Den-Pline").size(), 2u);
  EXPECT_EQ(d.On("POLYLINE", "AREA-PLine").size(), 2u);
  EXPECT_EQ(d.On("LINE", "DEN-TXT").size(), 3u + 2u + 2u);
  EXPECT_TRUE(d.On("REGION", "T-REGION").empty());
  EXPECT_TRUE(d.On("LINE", "TEMP").empty());
}

TEST(CatchmentZones, DensityTextsGiveDensitiesWhateverThePopulationType) {
  ZonesDrawing d;
  d.criteria.population1Type = 2;
  d.criteria.population2Type = 1;
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  EXPECT_NEAR(Item(*d.pipes[2], "SEWER", 6), 100, 1e-9);
  EXPECT_NEAR(Item(*d.pipes[2], "SEWER", 7), 150, 1e-9);
  // Density texts where the project takes populations are named in the log.
  EXPECT_TRUE(d.Logged("Zone DEN-0 stage 1: density text, but the project takes populations"));
}

// Region runs before the criteria are read (population types still 0): a zone of density texts
// gives its lines densities, a zone of population texts gives them their share of the
// population, so that area x density, or the population, is what the zone's texts say.
TEST(CatchmentZones, TwoZonesGiveDensitiesAndPopulationsByTheirTexts) {
  Bench d;
  d.criteria.population1Type = 0;
  d.criteria.population2Type = 0;
  d.Outline({P(0, 0), P(100, 0), P(100, 100), P(0, 100)}, "AREA-DENSITY");    // 1 ha
  d.Outline({P(200, 0), P(300, 0), P(300, 50), P(200, 50)}, "AREA-DENSITY");  // 0.5 ha
  d.Text("D1=120", P(50, 80), "DENSITY");
  d.Text("D2=150", P(50, 90), "DENSITY");
  d.Text("P1=400", P(250, 40), "DENSITY");
  d.Text("P2=600", P(250, 45), "DENSITY");
  cad::Line* densityZone[2] = {&d.SewerLine(P(10, 10), P(40, 10), 1),
                               &d.SewerLine(P(10, 30), P(20, 30), 2)};
  cad::Line* populationZone[2] = {&d.SewerLine(P(210, 10), P(240, 10), 3),
                                  &d.SewerLine(P(210, 30), P(220, 30), 4)};
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  const double lengths[2] = {30, 10};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("line " + std::to_string(k + 1));
    const double area = 1.0 * lengths[k] / 40;
    EXPECT_NEAR(Item(*densityZone[k], "SEWER", 4), area, 1e-9);
    EXPECT_NEAR(Item(*densityZone[k], "SEWER", 6), 120, 1e-9);
    EXPECT_NEAR(Item(*densityZone[k], "SEWER", 7), 150, 1e-9);
  }
  double population1 = 0, population2 = 0;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("line " + std::to_string(k + 3));
    const double area = 0.5 * lengths[k] / 40;
    EXPECT_NEAR(Item(*populationZone[k], "SEWER", 4), area, 1e-9);
    EXPECT_NEAR(Item(*populationZone[k], "SEWER", 6), area * 400 / 0.5, 1e-9);
    EXPECT_NEAR(Item(*populationZone[k], "SEWER", 7), area * 600 / 0.5, 1e-9);
    population1 += Item(*populationZone[k], "SEWER", 6);
    population2 += Item(*populationZone[k], "SEWER", 7);
  }
  EXPECT_NEAR(population1, 400, 1e-9);
  EXPECT_NEAR(population2, 600, 1e-9);
  EXPECT_FALSE(d.Logged("Zone DEN-0 stage 1: density text, but the project takes populations"));
}

TEST(CatchmentZones, PipeMarkersStandAtTheMidpointsWithTheirRecords) {
  Bench d;
  d.SewerLine(P(0, 0), P(12.5, 0), 1);
  d.SewerLine(P(0, 10, 2), P(13.5, 10, 4), 2);
  d.Text("old", P(5, 5), "sewer");
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  const auto markers = d.On("TEXT", "sewer");
  ASSERT_EQ(markers.size(), 2u);
  const auto& second = static_cast<const cad::Text&>(*markers[1]);
  EXPECT_EQ(second.TextString(), "2");
  EXPECT_EQ(second.Height(), 0.01);
  const double length = std::sqrt(13.5 * 13.5 + 2.0 * 2.0);
  EXPECT_EQ(second.InsertionPoint(), P(6.75, 10, 3));
  const cad::XData record = second.GetXData("TSEWER");
  EXPECT_EQ(record.values,
            (std::vector<cad::Value>{"TSEWER", 2.0, std::round(length), 0.0, 0.0, 0.0}));
  EXPECT_EQ(Item(*markers[0], "TSEWER", 2), 12.0);  // 12.5 rounds to the even 12
  EXPECT_TRUE(d.Logged("1 texts of the sewer layer erased"));
}

TEST(CatchmentZones, LineWithoutRecordStopsWithEditError) {
  Bench d;
  d.SewerLine(P(0, 0), P(10, 0), 1);
  d.Line(P(0, 10), P(10, 10), "EDIT");
  d.ui.expectMessage(std::string(acad::kEditErrorMessage), ui::MessageAnswer::Ok);
  EXPECT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(d.On("TEXT", "sewer").size(), 1u);
  EXPECT_FALSE(d.Logged("Region..."));
}

TEST(CatchmentZones, BoundaryJoinCheckSnapsMovesDuplicatesAndMarks) {
  Bench d;
  // A square whose last side overshoots the first one near its start, one side drawn twice.
  d.Line(P(0, 0), P(100, 0), "AREA");
  d.Line(P(100, 0), P(100, 100), "AREA");
  d.Line(P(100, 0.05), P(100, 100), "AREA");  // copy within 0.1
  d.Line(P(100, 100), P(0, 100), "AREA");
  cad::Line& shortSide = d.Line(P(0, 100), P(0.2, -0.3), "AREA");
  // A line crossing the square's middle, its ends meeting nothing.
  d.Line(P(50, -20), P(50, 20), "DENSITY");
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  EXPECT_EQ(shortSide.EndPoint(), P(0, 0));
  EXPECT_EQ(d.On("LINE", "AREA").size(), 4u) << "one copy moved to temp, then erased with TEMP";
  const auto crossings = d.Marks(13);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0], P(50, 0));
  EXPECT_EQ(d.Marks(12).size(), 1u);
  EXPECT_EQ(d.Marks(12)[0], P(50, -20));
  EXPECT_TRUE(d.Logged("intersection error (error #13)"));
}

TEST(CatchmentZones, AreaLineThroughAMarkerAndZoneWithoutPipes) {
  Bench d;
  d.Outline({P(0, 0), P(50, 0), P(50, 50), P(0, 50)}, "AREA");
  d.Outline({P(100, 0), P(150, 0), P(150, 50), P(100, 50)}, "AREA");
  d.SewerLine(P(10, 10), P(30, 10), 1);
  d.SewerLine(P(120, -10), P(120, 10), 2);  // its midpoint lies on the bottom side
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  EXPECT_EQ(d.Marks(10), (std::vector<cad::Point3>{P(120, 0)}));
  EXPECT_EQ(d.Marks(11).size(), 1u);
  EXPECT_GT(d.Marks(11)[0].x, 100.0);
}

// Items 4 to 7 of a line's SEWER record and its zone index (MAA item 10).
std::vector<double> ZoneValues(const cad::Line& line) {
  std::vector<double> values;
  for (std::size_t k = 4; k <= 7; ++k) values.push_back(Item(line, "SEWER", k));
  values.push_back(Item(line, "MAA", 10));
  return values;
}

// A line with the values and the zone index of an earlier run.
cad::Line& StaleLine(Bench& d, const cad::Point3& a, const cad::Point3& b, int number) {
  cad::Line& line = d.SewerLine(a, b, number);
  cad::XData maa = line.GetXData("MAA");
  maa.values[10] = std::string("7");
  line.SetXData(maa);
  return line;
}

TEST(CatchmentZones, LinesOutsideEveryZoneLoseStaleValuesAndZone) {
  Bench d;
  d.Outline({P(0, 0), P(50, 0), P(50, 50), P(0, 50)}, "AREA");
  cad::Line& outside = StaleLine(d, P(100, 10), P(130, 10), 1);
  ASSERT_EQ(ZoneValues(outside), (std::vector<double>{9, 9, 9, 9, 7}));
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  EXPECT_EQ(ZoneValues(outside), (std::vector<double>{0, 0, 0, 0, 0}));
}

// Esc at any point leaves every line either as it was or as the whole run makes it: never with
// the cleared values of a line that no zone has reached yet.
TEST(CatchmentZones, EscAnywhereLeavesEveryLineAsItWasOrDone) {
  struct Drawing : Bench {
    std::vector<cad::Line*> lines;
    Drawing() {
      Outline({P(0, 0), P(50, 0), P(50, 50), P(0, 50)}, "AREA");
      Outline({P(100, 0), P(150, 0), P(150, 50), P(100, 50)}, "AREA");
      lines = {&StaleLine(*this, P(10, 10), P(30, 10), 1),
               &StaleLine(*this, P(110, 10), P(140, 10), 2),
               &StaleLine(*this, P(200, 10), P(230, 10), 3)};
    }
  };
  Drawing whole;
  ASSERT_EQ(BuildCatchmentZones(whole.context, "sewer"), Outcome::Done);
  const int polls = whole.ui.pollCount();
  ASSERT_GT(polls, 10);
  const std::vector<double> stale = {9, 9, 9, 9, 7};
  for (int esc = 1; esc <= polls; ++esc) {
    SCOPED_TRACE("Esc at poll " + std::to_string(esc));
    Drawing d;
    d.ui.pressEscapeAtPoll(esc);
    ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Cancelled);
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
      const std::vector<double> values = ZoneValues(*d.lines[i]);
      EXPECT_TRUE(values == stale || values == ZoneValues(*whole.lines[i]))
          << "line " << i + 1 << ": " << ::testing::PrintToString(values);
    }
  }
}

TEST(CatchmentZones, ZoneWhosePipesRoundToNoLengthIsSkippedWithALogLine) {
  Bench d;
  d.Outline({P(0, 0), P(50, 0), P(50, 50), P(0, 50)}, "AREA");
  cad::Line& tiny = d.SewerLine(P(10, 10), P(10.4, 10), 1);  // its marker length rounds to 0
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  EXPECT_TRUE(d.Logged("Zone 0: pipe length 0, areas not shared"));
  EXPECT_EQ(Item(tiny, "SEWER", 4), 0.0);
  EXPECT_TRUE(d.Marks(11).empty());
}

TEST(CatchmentZones, BoundaryLinesEndFlat) {
  Bench d;
  // Checked first, the raised line snaps its neighbours' ends up to its own height.
  cad::Line& raised = d.Line(P(50, 50, 100), P(0, 0, 100), "AREA");
  d.Line(P(0, 0), P(50, 0), "AREA");
  d.Line(P(50, 0), P(50, 50), "AREA");
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  for (cad::Entity* entity : d.On("LINE", "AREA")) {
    const auto& line = static_cast<const cad::Line&>(*entity);
    EXPECT_EQ(line.StartPoint().z, 0.0);
    EXPECT_EQ(line.EndPoint().z, 0.0);
  }
  EXPECT_EQ(raised.StartPoint(), P(50, 50));
}

TEST(CatchmentZones, DensityValuesDoNotCarryIntoTheNextZone) {
  Bench d;
  // Two density zones; only the first has texts, the second also gets a population text
  // for stage 2 only.
  d.Outline({P(0, 0), P(100, 0), P(100, 100), P(0, 100)}, "DENSITY");
  d.Outline({P(200, 0), P(300, 0), P(300, 100), P(200, 100)}, "DENSITY");
  d.Text("D1=120", P(50, 50), "DENSITY");
  d.Text("D2=130", P(50, 60), "DENSITY");
  d.Text("P2=500", P(250, 60), "DENSITY");
  d.Text("D2=7", P(250, 70), "DENSITY");
  ASSERT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Done);
  std::vector<std::vector<std::string>> blocks;
  for (cad::Entity* e : d.On("INSERT", "DEN-TXT")) {
    std::vector<std::string> values;
    for (cad::Attribute* a : static_cast<cad::Insert*>(e)->GetAttributes())
      values.emplace_back(a->TextString());
    blocks.push_back(values);
  }
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (std::vector<std::string>{"DEN-0", "10000", "10000", "120", "130", "", ""}));
  // Stage 1 has no text here: 0 and mark 23, not 120 from the zone before.
  EXPECT_EQ(blocks[1][3], "0");
  EXPECT_EQ(d.Marks(23).size(), 1u);
  EXPECT_TRUE(d.Logged("Zone DEN-1 stage 2: density and population texts mixed"));
}

TEST(CatchmentZones, EscEndsTheCommandWithReady) {
  ZonesDrawing d;
  d.ui.pressEscapeAtPoll(3);
  EXPECT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(d.ui.status(), "Ready");
  EXPECT_EQ(d.ui.progressValue(), 0);
  EXPECT_FALSE(d.Logged("Region..."));
}

TEST(CatchmentZones, BoundaryThatEnclosesNothingEndsWithAMessage) {
  Bench d;
  d.Line(P(0, 0), P(10, 0), "AREA");
  d.Line(P(10, 0), P(10, 10), "AREA");
  d.ui.expectMessage("The curves enclose no area", ui::MessageAnswer::Ok);
  EXPECT_EQ(BuildCatchmentZones(d.context, "sewer"), Outcome::Stopped);
}

}  // namespace
}  // namespace duvra::site
