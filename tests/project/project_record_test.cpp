// The criteria record written on a fresh marker and read back by the Project command.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acad/criteria_record.h"
#include "acad_test_bench.h"
#include "project/project_record.h"

namespace duvra::project {
namespace {

using acad::testing::Bench;

// Writes project criteria into a drawing with SetAcad and loads them back with
// ReadProjectCriteria, checking both the stored records and the values that return. The fixture
// gives a test a connected bench; SetUp uses a fatal assertion, so a failed Connect ends the test
// before its body runs. Stored data is reached through the marker, a TEXT entity on layer DUVRA
// whose records are looked up by application name and indexed by item, item 0 being that name.
// Several tests write first, alter one record or the criteria in memory, then read again, so the
// order of those steps decides what is proved.
struct Connected : ::testing::Test {
  Bench b;
  void SetUp() override { ASSERT_TRUE(b.Connect()); }
  std::vector<cad::Entity*> Markers() { return b.On("TEXT", "DUVRA"); }
  // Expects exactly one marker on the layer and returns the entity itself, so changes made through
  // the reference are what the next read finds. The cast relies on the "TEXT" filter in Markers.
  cad::Text& Marker() {
    const auto markers = Markers();
    EXPECT_EQ(markers.size(), 1u);
    return *static_cast<cad::Text*>(markers.front());
  }
};

// A full set of criteria that survives a round trip: loadFactor, maxPeakFactor, inflowType and
// both peak factors hold values that the read does not replace by a fallback. A value that falls
// under a fallback here would break the round-trip test.
model::ProjectCriteria Filled() {
  model::ProjectCriteria c;
  c.lpcd1 = 150;
  c.lpcd2 = 200;
  c.connect1 = 80;
  c.connect2 = 95;
  c.groundWaterLevel = 12.5;
  c.loadFactor = 1.2;
  c.minCover = 1.1;
  c.minVelocity = 0.6;
  c.minHD = 0.75;
  c.mhHeadloss = 0.03;
  c.nVariable = "Y";
  c.maxPeakFactor = 3.5;
  c.returnPeriod = 5;
  c.minConcTime = 10;
  c.stormA1 = 1500;
  c.stormB1 = 0.7;
  c.stormC1 = 12;
  c.midConcTime = 180;
  c.stormA2 = 900;
  c.stormB2 = 0.6;
  c.stormC2 = 8;
  c.runoffC = 0.5;
  c.inletTime = 4;
  c.areaCoef = 0.8;
  c.infiltrationType = 3;
  c.infiltrationEnd = 2;
  c.infiltrationFirst = 1;
  c.infiltCurveArea1 = 10;
  c.infiltCurveValue1 = 0.5;
  c.infiltCurveArea2 = 40;
  c.infiltCurveValue2 = 0.9;
  c.inflowFirst = 3;
  c.inflowEnd = 4;
  c.inflowType = 2;
  c.qmax1Option = 4;
  c.population2Type = 3;
  c.pop2CurveArea1 = 10;
  c.pop2CurveDensity1 = 100;
  c.pop2CurveArea2 = 40;
  c.pop2CurveDensity2 = 200;
  c.population1Type = 4;
  c.pop1CurveArea1 = 5;
  c.pop1CurveDensity1 = 50;
  c.pop1CurveArea2 = 20;
  c.pop1CurveDensity2 = 80;
  c.projectName = "Town";
  c.designerName = "R. Ito";
  c.projectDate = "12/12/2026";
  c.titleLine4 = "line 4";
  c.titleLine5 = "line 5";
  c.firstSheetNumber = "7";
  c.minQd = 1.5;
  // The same number as minQd, as text with a leading blank. Title item 7 carries this text, and
  // the read fills both fields from it, so the two must agree.
  c.titleRow5 = " 1.5";
  c.peakFactor1 = 2.5;
  c.peakFactor2 = 3;
  c.sheetOriginX = 1300;
  // 900.5 is exact in a float, so widening it to double for the record and narrowing it again
  // loses nothing.
  c.sheetOriginY = 900.5f;
  c.sheetLength = 841;
  c.sheetHeight = 594;
  c.gridSpace = 50;
  c.sheetRows = 4;
  c.sheetCols = 6;
  return c;
}

TEST_F(Connected, SixRecordsOnAFreshMarkerReadBackUnchanged) {
  b.session.projectPoint = {250, 125, 0};
  b.criteria = Filled();
  // The panel choices travel with the criteria: 4 comes back in the result's diaSelect, while 2 is
  // put straight into the reading program's panel.
  b.panel.diaSelect = 4;
  b.panel.systemType = 2;
  ASSERT_TRUE(SetAcad(b.context));

  cad::Text& marker = Marker();
  EXPECT_EQ(marker.TextString(), "DUVRA");
  EXPECT_EQ(marker.Alignment(), cad::TextAlignment::kMiddle);
  EXPECT_EQ(marker.Height(), 100.0);
  EXPECT_EQ(marker.TextAlignmentPoint().x, 250.0);
  EXPECT_EQ(marker.TextAlignmentPoint().y, 125.0);
  const std::vector<std::string> order = {"Criteria",   "Runoff", "Infiltration",
                                          "Population", "Title",  "Sheetindex"};
  // Sizes include the application name at item 0. "Criteria" with 13 therefore has data in items 1
  // to 12, and "Title" with 12 ends at item 11, the system choice.
  const std::vector<std::size_t> sizes = {13, 13, 12, 11, 12, 8};
  ASSERT_EQ(marker.XDataRecords().size(), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    EXPECT_EQ(marker.XDataRecords()[k].Text(0), order[k]);
    EXPECT_EQ(marker.XDataRecords()[k].Size(), sizes[k]) << order[k];
  }
  const cad::XData title = marker.GetXData("Title");
  EXPECT_EQ(title.Code(7), cad::xdata::kText);
  EXPECT_EQ(title.Text(7), " 1.5");
  EXPECT_EQ(marker.GetXData("Criteria").Code(11), cad::xdata::kText);
  // The infiltration type is a whole number in the criteria but is stored as a real, so a drawing
  // can hold a fraction that the read has to round.
  EXPECT_EQ(marker.GetXData("Infiltration").Code(1), cad::xdata::kReal);
  EXPECT_EQ(marker.GetXData("Sheetindex").Number(2), static_cast<double>(900.5f));

  Bench fresh;  // an empty program reading the drawing
  // Only the session and the user interface come from the first bench. Criteria, panel and network
  // are the fresh ones, so the values checked below can only have come from the drawing.
  acad::AcadContext reader{b.session,      fresh.network, fresh.criteria, fresh.panel, fresh.engine,
                           fresh.settings, b.ui};
  const ProjectReadResult read = ReadProjectCriteria(reader);
  EXPECT_TRUE(read.showForm);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(read.diaSelect);
  EXPECT_EQ(*read.diaSelect, 4);
  EXPECT_EQ(fresh.panel.systemType, 2);
  model::ProjectCriteria expected = Filled();
  const model::ProjectCriteria& got = fresh.criteria;
  EXPECT_EQ(got.lpcd1, expected.lpcd1);
  EXPECT_EQ(got.nVariable, "Y");
  EXPECT_EQ(got.maxPeakFactor, 3.5);
  EXPECT_EQ(got.areaCoef, 0.8);
  EXPECT_EQ(got.infiltrationType, 3);
  EXPECT_EQ(got.qmax1Option, 4);
  EXPECT_EQ(got.inflowType, 2.0);
  EXPECT_EQ(got.inflowEnd, 4.0);
  EXPECT_EQ(got.population2Type, 3);
  EXPECT_EQ(got.population1Type, 4);
  EXPECT_EQ(got.pop1CurveDensity2, 80.0);
  EXPECT_EQ(got.titleLine4, "line 4");
  EXPECT_EQ(got.titleRow5, " 1.5");
  EXPECT_EQ(got.minQd, 1.5);
  EXPECT_EQ(got.peakFactor1, 2.5);
  EXPECT_EQ(got.sheetOriginY, 900.5f);
  EXPECT_EQ(got.sheetCols, 6.0f);
  EXPECT_EQ(b.ui.status(), "Get Criteria ");
}

// Criteria that were never set still give complete records: missing numbers are stored as 0, and
// the minimum QD as the text " 0" with its leading blank. The load factor is the exception, set to
// 1 in memory as well as in the record.
TEST_F(Connected, UnsetNumbersAreWrittenAsZeroAndLoadFactorBecomesOne) {
  b.criteria = model::ProjectCriteria{};
  ASSERT_TRUE(SetAcad(b.context));
  EXPECT_EQ(b.criteria.loadFactor, 1.0);  // the variable itself changes
  const cad::Text& marker = Marker();
  EXPECT_EQ(marker.GetXData("Criteria").Number(6), 1.0);
  EXPECT_EQ(marker.GetXData("Criteria").Number(1), 0.0);
  EXPECT_EQ(marker.GetXData("Title").Text(7), " 0");
  EXPECT_EQ(marker.GetXData("Infiltration").Number(10), 0.0);
  EXPECT_EQ(marker.GetXData("Title").Number(8), 0.0);
}

// One damaged item: the value at index item of the application's record is replaced by stored, and
// check looks at the criteria after the read. Index 0 is the application name, so data starts at
// 1.
struct FallbackCase {
  const char* what;
  const char* application;
  std::size_t item;
  cad::Value stored;
  std::function<void(const model::ProjectCriteria&)> check;
};

TEST_F(Connected, ProjectCommandAppliesTheDocumentedFallbacks) {
  const std::vector<FallbackCase> cases = {
      {"load factor 0", "Criteria", 6, 0.0, [](const auto& c) { EXPECT_EQ(c.loadFactor, 1.0); }},
      {"load factor -2", "Criteria", 6, -2.0, [](const auto& c) { EXPECT_EQ(c.loadFactor, 1.0); }},
      {"max peak factor 0.5", "Criteria", 12, 0.5,
       [](const auto& c) { EXPECT_EQ(c.maxPeakFactor, 5.0); }},
      {"inflow type 0", "Infiltration", 10, 0.0,
       [](const auto& c) {
         // Type 0 becomes 1 and also clears the range: the record still holds 3 and 4 from Filled,
         // yet both ends must read as 0.
         EXPECT_EQ(c.inflowType, 1.0);
         EXPECT_EQ(c.inflowFirst, 0.0);
         EXPECT_EQ(c.inflowEnd, 0.0);
       }},
      {"infiltration type 2.5 rounds to even", "Infiltration", 1, 2.5,
       [](const auto& c) { EXPECT_EQ(c.infiltrationType, 2); }},
      {"peak factor 1 of 0", "Title", 8, 0.0, [](const auto& c) { EXPECT_EQ(c.peakFactor1, 1.0); }},
      {"peak factor 2 of -3", "Title", 9, -3.0,
       [](const auto& c) { EXPECT_EQ(c.peakFactor2, 1.0); }},
      {"min QD text with a leading blank", "Title", 7, cad::Value(" 7.5"),
       [](const auto& c) {
         // The text keeps its blank while the number is parsed from it.
         EXPECT_EQ(c.titleRow5, " 7.5");
         EXPECT_EQ(c.minQd, 7.5);
       }},
  };
  b.criteria = Filled();
  ASSERT_TRUE(SetAcad(b.context));
  for (const FallbackCase& test : cases) {
    SCOPED_TRACE(test.what);
    cad::Text& marker = Marker();
    cad::XData record = marker.GetXData(test.application);
    // Copied before the edit and put back at the end of the pass, so the marker never carries the
    // damage of two cases.
    const cad::XData kept = record;
    record.values[test.item] = test.stored;
    marker.SetXData(record);
    // Reset before the read, or a fallback left by the previous case could pass for this one:
    // loadFactor would already be 1 when the -2 case starts.
    b.criteria = Filled();
    const ProjectReadResult read = ReadProjectCriteria(b.context);
    EXPECT_TRUE(read.showForm);
    test.check(b.criteria);
    marker.SetXData(kept);
  }
}

// The "System :" choice from Title item 11 as Start takes it: an entry of the list, else 0.
TEST_F(Connected, ProjectCommandTakesTheSystemOnlyWhenItIsAnEntryOfTheList) {
  ASSERT_TRUE(SetAcad(b.context));
  // Stored value and expected choice. Fractions are rounded first, 2.5 to the even 2 and 3.4 to 3;
  // 7 and -1 are no entries and give 0.
  const std::pair<double, int> cases[] = {{2.0, 2}, {2.5, 2}, {3.4, 3}, {7.0, 0}, {-1.0, 0}};
  for (const auto& [stored, system] : cases) {
    cad::Text& marker = Marker();
    cad::XData title = marker.GetXData("Title");
    title.values[11] = cad::Value(stored);
    marker.SetXData(title);
    // No case expects 1, so a read that leaves the panel alone fails.
    b.panel.systemType = 1;
    EXPECT_TRUE(ReadProjectCriteria(b.context).showForm);
    EXPECT_EQ(b.panel.systemType, system) << stored;
  }
}

TEST_F(Connected, MissingApplicationsAreSkippedAndTheOthersRead) {
  b.criteria = Filled();
  ASSERT_TRUE(SetAcad(b.context));
  cad::Text& marker = Marker();
  // A record of nothing but its application name takes that application's data off the marker.
  for (const char* application : {"Runoff", "Sheetindex"}) {
    marker.SetXData({cad::xdata::kAppName}, {cad::Value(application)});
  }
  model::ProjectCriteria memory;
  // Both values differ from those in Filled (0.5 and 4), so a read of the removed records would
  // show.
  memory.runoffC = 0.9;
  memory.sheetRows = 11;
  b.criteria = memory;
  const std::size_t messagesBefore = b.ui.messages().size();
  const ProjectReadResult read = ReadProjectCriteria(b.context);
  EXPECT_TRUE(read.showForm);
  EXPECT_EQ(b.ui.messages().size(), messagesBefore);
  EXPECT_EQ(b.criteria.runoffC, 0.9);
  EXPECT_EQ(b.criteria.sheetRows, 11.0f);
  EXPECT_EQ(b.criteria.lpcd1, 150.0);
  EXPECT_EQ(b.criteria.projectName, "Town");
}

TEST_F(Connected, ADrawingWithoutMarkerChangesNoCriterion) {
  for (cad::Entity* text : Markers()) text->Erase();
  b.criteria = Filled();
  // Proves that the read still ran: the diameter table is reset to 0 even though the criteria stay
  // as they were.
  b.network.diameterTable[0].diameter = 150.0f;
  const ProjectReadResult read = ReadProjectCriteria(b.context);
  EXPECT_TRUE(read.showForm);
  EXPECT_FALSE(read.diaSelect);
  EXPECT_EQ(b.criteria.lpcd1, 150.0);
  EXPECT_EQ(b.network.diameterTable[0].diameter, 0.0f);
}

TEST_F(Connected, AnUnreadableRecordChangesNothingAndShowsNoForm) {
  b.criteria = Filled();
  ASSERT_TRUE(SetAcad(b.context));
  cad::Text& marker = Marker();
  cad::XData criteria = marker.GetXData("Criteria");
  // A readable change in a record that comes before the faulty one. If the read stored its results
  // as it went, 999 would appear in lpcd1.
  criteria.values[1] = 999.0;
  marker.SetXData(criteria);
  // One number after the name, where a full Runoff record has 13 items.
  marker.SetXData({cad::xdata::kAppName, cad::xdata::kReal}, {cad::Value("Runoff"), 1.0});
  b.criteria = model::ProjectCriteria{};
  b.ui.expectMessage("Subscript out of range: the Runoff record holds too few items",
                     ui::MessageAnswer::Ok);
  const ProjectReadResult read = ReadProjectCriteria(b.context);
  EXPECT_FALSE(read.showForm);
  EXPECT_FALSE(b.criteria.lpcd1);  // "Criteria" was read before, and is not kept either
}

TEST_F(Connected, OneMarkerRemainsWhateverStoodOnTheLayer) {
  // A foreign text on the marker's layer. After two writes neither it nor the first marker may
  // remain beside the current one, which Marker checks by its count.
  cad::Text& stray = b.Model().AddText("NOTE", {5, 5, 0}, 2.0);
  stray.SetLayer("DUVRA");
  b.criteria = Filled();
  ASSERT_TRUE(SetAcad(b.context));
  ASSERT_TRUE(SetAcad(b.context));
  const cad::Text& marker = Marker();
  EXPECT_EQ(marker.TextString(), "DUVRA");
  EXPECT_EQ(marker.GetXData("Criteria").Number(1), 150.0);
}

TEST_F(Connected, AFailedWriteKeepsTheOldMarkerAndRecord) {
  b.criteria = Filled();
  ASSERT_TRUE(SetAcad(b.context));
  const cad::HandleId before = Marker().Handle();
  // A valid change next to the faulty name. "Criteria" is the first record and could be written
  // without trouble, so finding 150 there afterwards shows that nothing was replaced piecemeal.
  b.criteria.lpcd1 = 175;
  b.criteria.projectName = std::string(300, 'x');  // longer than the drawing stores
  const std::string expected =
      "Extended data text longer than 255 characters\n"
      "The project data in the drawing were left as they were.";
  b.ui.expectMessage(expected, ui::MessageAnswer::Ok);
  EXPECT_FALSE(SetAcad(b.context));
  const cad::Text& marker = Marker();
  EXPECT_EQ(marker.Handle(), before);
  EXPECT_EQ(marker.GetXData("Criteria").Number(1), 150.0);
  EXPECT_EQ(marker.GetXData("Title").Text(1), "Town");
}

}  // namespace
}  // namespace duvra::project
