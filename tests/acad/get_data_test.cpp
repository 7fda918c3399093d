/*
 * Runs GetData on a small test drawing and checks what reaches the network tables, criteria,
 * session and user interface. The fixture draws and connects anew for each test; the test then
 * changes records or blocks, announces the message it expects, and only then calls Load, which
 * raises that message. Cancelled and stopped loads are checked for what they leave in the tables.
 * The last suite does without the fixture and calls ReloadDiameterTable on a bare bench, one set
 * of circles per case.
 */
#include "acad/check_messages.h"
#include "acad/get_data.h"

#include <gtest/gtest.h>

#include "acad/diameter_table.h"
#include "acad/records.h"
#include "acad_test_bench.h"

namespace duvra::acad {
namespace {

using testing::Bench;
using testing::Maa;
using testing::Sewer;
using testing::SewerItems;

// Three numbered sewer lines with ground levels in z: the first with a full SEWER record and an
// as-built record, the second with the skeleton Edit writes and an IN-OUT block at its start, the
// third without a SEWER record; a line on "EDIT"; the prepared drawing's circles and marker text,
// the marker moved to (50, 10).
class GetDataFixture : public ::testing::Test {
 protected:
  // If the connection fails, the ASSERT ends SetUp and GoogleTest skips the test body, which would
  // otherwise use a marker that was never set.
  void SetUp() override {
    edit = &b.AddLine({-50, -50, 0}, {-40, -40, 0}, "EDIT");
    // In plan this is a 30-40-50 triangle. The table must hold exactly 50, so the fall of 1 in z,
    // which would give 50.01, has to stay out of the length.
    l1 = &b.AddLine({0, 0, 101}, {30, 40, 100});
    l2 = &b.AddLine({30, 40, 100}, {60, 40, 98});
    l3 = &b.AddLine({60, 40, 98}, {100, 40, 97});
    ASSERT_TRUE(b.Connect());
    // The numbers run 1, 2, 3 in the order the lines were drawn; a load of the whole drawing stops
    // when one is out of turn.
    l1->SetXData(Maa(1, "S1"));
    l1->SetXData(Sewer({.from = "MH1",
                        .to = "MH2",
                        .qAdd = 1.5,
                        .area1 = 2,
                        .area2 = 3,
                        .pop1 = 100,
                        .pop2 = 200,
                        .lateral = "LAT-A",
                        .diameter = 200,
                        .slope = 0.02,
                        .minCover = 1.2,
                        .diaOption = 0,
                        .invertUp = 98.5,
                        .status = "e"}));
    l1->SetXData(Asbuilt());
    l2->SetXData(Maa(2));
    l2->SetXData(EditSkeleton(2));
    l3->SetXData(Maa(3));

    cad::Insert& block = b.Model().InsertBlock({30, 40, 0}, "IN-OUT", 1, 1, 1, 0);
    for (cad::Attribute* attribute : block.GetAttributes()) {
      const std::string& tag = attribute->TagString();
      if (tag == "DIA") attribute->SetTextString("300");
      if (tag == "Slope") attribute->SetTextString("0.61");
      if (tag == "INV") attribute->SetTextString("98.5");
      if (tag == "Area1") attribute->SetTextString("2");
      if (tag == "P1") attribute->SetTextString("500");
      if (tag == "P2") attribute->SetTextString("80 persons");
    }
    inOut = &block;
    marker = static_cast<cad::Text*>(b.On("TEXT", "DUVRA")[0]);
    marker->SetInsertionPoint({50, 10, 0});
    // The log is emptied last, so that the lines the tests compare come from the load and not from
    // the connection.
    b.ui.log().setLogText("");
  }

  // Items are found by position: "*2" at item 1 is read as the from-manhole, and the "0" at item
  // 15 is the status that the block turns into "SD". An added or dropped item would shift those
  // after it.
  static cad::XData EditSkeleton(int number) {
    cad::XData r;
    r.Append(1001, cad::Value("SEWER"));
    r.Append(1000, cad::Value("*" + std::to_string(number)));
    r.Append(1000, cad::Value("0"));
    for (int i = 3; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
    r.Append(1000, cad::Value("0"));
    for (int i = 9; i <= 14; ++i) r.Append(1040, cad::Value(0.0));
    r.Append(1000, cad::Value("0"));
    return r;
  }

  // Item 7 is the length 50, item 10 the slope 0.01 and item 14 the upper invert 98, which gives
  // the lower invert 98 - 50 * 0.01 = 97.5. The first name has ten characters so that the cut to
  // eight shows.
  static cad::XData Asbuilt() {
    cad::XData r;
    r.Append(1001, cad::Value("ASBILT"));
    r.Append(1000, cad::Value("MHASBUILT1"));
    r.Append(1000, cad::Value("B"));
    for (int i = 3; i <= 6; ++i) r.Append(1040, cad::Value(0.0));
    r.Append(1040, cad::Value(50.0));
    r.Append(1000, cad::Value("LAT"));
    for (double v : {250.0, 0.01, 100.0, 99.0, 0.0, 98.0}) r.Append(1040, cad::Value(v));
    r.Append(1000, cad::Value("PVC"));
    return r;
  }

  // "All" asks for the whole drawing; a number as text, such as "2", asks for the lines of that
  // package.
  GetDataResult Load(const std::string& package = "All") {
    return GetData(b.context, GetDataRequest{"sewer", package});
  }

  Bench b;
  cad::Line *edit = nullptr, *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
  cad::Insert* inOut = nullptr;
  cad::Text* marker = nullptr;
};

TEST_F(GetDataFixture, LoadsTheDrawingIntoTheTables) {
  b.criteria.lpcd1 = 150.0;  // no record item for it is missing: the marker's value replaces it
  const GetDataResult result = Load();
  ASSERT_EQ(result.outcome, command::Outcome::Done);
  EXPECT_FALSE(result.packageMode);
  EXPECT_EQ(result.lineCountOnLayer, 3);

  const model::NetworkTables& n = b.network;
  ASSERT_EQ(n.lineCount, 3);
  EXPECT_EQ(n.otherLineCount, 0);
  // Index 0 holds no line, as lines count from 1: 1 + 3 + 10 = 14.
  EXPECT_EQ(n.sewerLines.size(), 14u);  // 3 lines and 10 spare records
  EXPECT_EQ(b.engine.results.size(), 14u);
  EXPECT_EQ(b.engine.links.size(), 14u);
  EXPECT_EQ(b.session.lineObjects, (std::vector<cad::Line*>{nullptr, l1, l2, l3}));

  const model::SewerLine& a = n.sewerLines[1];
  EXPECT_EQ(a.sheetName.Trimmed(), "S1");
  // Text fields have a fixed width: 3 characters and 17 blanks make 20. Where only the content
  // matters, the tests compare Trimmed().
  EXPECT_EQ(a.fromManhole.Text(), "MH1" + std::string(17, ' '));
  EXPECT_EQ(a.toManhole.Trimmed(), "MH2");
  EXPECT_EQ(a.qAdd, 1.5f);
  EXPECT_EQ(a.groundUp, 101.0f);
  EXPECT_EQ(a.groundDown, 100.0f);
  EXPECT_EQ(a.length, 50.0f);
  EXPECT_EQ(a.area1, 2.0f);
  EXPECT_EQ(a.area2, 3.0f);
  EXPECT_EQ(a.diaOption, 3);  // 0 is outside 1..10
  EXPECT_EQ(a.pop1, 100.0f);
  EXPECT_EQ(a.pop2, 200.0f);
  EXPECT_EQ(a.diameter, 200.0f);
  EXPECT_EQ(a.slope, 0.02f);
  EXPECT_EQ(a.minCover, 1.2f);
  EXPECT_EQ(a.status.Text(), "E      ");
  EXPECT_EQ(a.invertUp, 98.5f);
  // The slope is widened from its float value, because an exact comparison needs the same
  // rounding: 98.5 - 50 * 0.02 = 97.5.
  EXPECT_EQ(a.invertDown, static_cast<float>(98.5 - 50.0 * static_cast<double>(0.02f)));
  EXPECT_EQ(a.lateralName.Trimmed(), "LAT-A");
  EXPECT_EQ(a.x1, 0.0f);
  EXPECT_EQ(a.y2, 40.0f);
  EXPECT_EQ(a.asbuiltFrom.Text(), "MHASBUIL");
  EXPECT_EQ(a.asbuiltMaterial.Trimmed(), "PVC");
  EXPECT_EQ(a.asbuiltDiameter, 250.0f);
  EXPECT_EQ(a.asbuiltInvert1, 98.0f);
  EXPECT_EQ(a.asbuiltInvert2, 97.5f);

  // The IN-OUT block filled the skeleton record of line 2 and moved to the sewer layer.
  const model::SewerLine& c = n.sewerLines[2];
  EXPECT_EQ(c.fromManhole.Trimmed(), "*2");
  EXPECT_EQ(c.sheetName.Trimmed(), "0");
  EXPECT_EQ(c.diameter, 300.0f);
  EXPECT_EQ(c.status.Trimmed(), "SD");
  // Ground 100 less the block's invert 98.5 less the 300 mm pipe as 0.3 m leaves a cover of 1.2.
  EXPECT_EQ(c.minCover, static_cast<float>(100.0 - 98.5 - 0.3));
  EXPECT_EQ(c.area1, 2.0f);
  EXPECT_EQ(c.area2, 0.0f);
  EXPECT_EQ(c.pop1, 250.0f);  // density input: 500 persons on 2 ha
  EXPECT_EQ(c.pop2, 80.0f);   // no stage-2 area: kept as given
  EXPECT_EQ(c.slope, 0.0f);   // 0.61 is too steep for a line that is not existing
  EXPECT_EQ(c.invertDown, static_cast<float>(-30.0 * static_cast<double>(0.61f)));
  EXPECT_EQ(inOut->Layer(), "sewer");
  // The block's values must reach the drawing as well as the table: item 15 of the line's own
  // record now holds the status.
  EXPECT_EQ(l2->GetXData("SEWER").Text(15), "SD");

  // Line 3 has no SEWER record: mark 1 at its start, blank fields, the load went on.
  const model::SewerLine& d = n.sewerLines[3];
  EXPECT_TRUE(d.status.IsBlank());
  EXPECT_EQ(d.diameter, 0.0f);
  EXPECT_EQ(d.x1, 60.0f);
  const auto marks = b.On("LINE", "ERROR");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(static_cast<cad::Line*>(marks[0])->EndPoint(), (cad::Point3{60, 40, 98}));
  EXPECT_EQ(marks[0]->Color(), 1);

  // The marker's point, extended to the largest end-point coordinates.
  EXPECT_EQ(b.session.projectPoint.x, 100.0);
  EXPECT_EQ(b.session.projectPoint.y, 40.0);

  // The eleven default circles.
  ASSERT_EQ(n.diameterCount, 11);
  EXPECT_EQ(n.diameterTable[1].diameter, 200.0f);
  EXPECT_EQ(n.diameterTable[5].minSlope, 0.004f);
  EXPECT_EQ(n.diameterTable[11].diameter, 1000.0f);
  EXPECT_EQ(n.diameterTable[11].minSlope, 0.002f);
  EXPECT_EQ(n.diameterTable[0].diameter, 0.0f);

  // The default records, with the load's corrections.
  const model::ProjectCriteria& k = b.criteria;
  EXPECT_EQ(model::Num(k.lpcd1), 0.0);
  EXPECT_EQ(model::Num(k.connect1), 100.0);
  EXPECT_EQ(model::Num(k.loadFactor), 1.0);  // 0 becomes 1
  EXPECT_EQ(model::Num(k.maxPeakFactor), 5.0);
  EXPECT_EQ(k.nVariable, "N");
  EXPECT_EQ(model::Num(k.midConcTime), 180.0);
  EXPECT_EQ(model::Num(k.runoffC), 0.5);
  EXPECT_EQ(k.infiltrationType, 1);
  EXPECT_EQ(model::Num(k.inflowType), 1.0);  // 0.5 is below 1
  EXPECT_EQ(k.qmax1Option, 4);
  EXPECT_EQ(k.population1Type, 1);
  EXPECT_EQ(k.population2Type, 1);
  EXPECT_EQ(model::Num(k.pop1CurveDensity2), 0.5);
  EXPECT_EQ(k.projectName, "");
  EXPECT_EQ(k.titleRow5, "0");
  EXPECT_EQ(result.diaSelect, 0);  // 0.5 rounds to the even 0
  EXPECT_EQ(b.panel.diaSelect, 0);

  EXPECT_EQ(b.ui.logLines(),
            (std::vector<std::string>{"Active Document =" + b.Doc().Name(), "Get diameter data",
                                      "Get Criteria ", "Get sewer data 3 Line", "New Sewer Line",
                                      "Get data..."}));
  // A finished load leaves its own status text and a visible bar at 0, whereas a cancelled one
  // sets the status back to "Ready".
  EXPECT_EQ(b.ui.status(), "Get Sewer data");
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_TRUE(b.ui.progressVisible());
}

TEST_F(GetDataFixture, ABlockAtALinesEndOnlyChangesLayer) {
  cad::Insert& atEnd = b.Model().InsertBlock({100, 40, 0}, "IN-OUT", 1, 1, 1, 0);
  for (cad::Attribute* attribute : atEnd.GetAttributes()) {
    if (attribute->TagString() == "DIA") attribute->SetTextString("999");
  }
  ASSERT_EQ(Load().outcome, command::Outcome::Done);
  EXPECT_EQ(atEnd.Layer(), "sewer");
  EXPECT_FALSE(l3->GetXData("SEWER").Present());
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NE(b.network.sewerLines[static_cast<std::size_t>(k)].diameter, 999.0f);
  }
}

TEST_F(GetDataFixture, EscKeepsTheTablesOfTheLoadBefore) {
  ASSERT_EQ(Load().outcome, command::Outcome::Done);
  const model::SewerLineTable before = b.network.sewerLines;
  const auto objects = b.session.lineObjects;
  l1->SetXData(Maa(1, "CHANGED"));
  // Polls: 11 circles, 1 marker text, then two per line; Esc at the second line's first poll.
  b.ui.pressEscapeAtPoll(b.ui.pollCount() + 11 + 1 + 3);
  EXPECT_EQ(Load().outcome, command::Outcome::Cancelled);
  EXPECT_EQ(b.network.lineCount, 3);
  EXPECT_EQ(b.network.sewerLines, before);
  EXPECT_EQ(b.session.lineObjects, objects);
  EXPECT_EQ(b.ui.status(), "Ready");
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_EQ(b.ui.progressText(), "");
  EXPECT_EQ(b.ui.logLines().back(), "Cancel: the network loaded before is kept");
}

TEST_F(GetDataFixture, ALineOutOfOrderIsAMatchError) {
  // The second line now claims number 3 where 2 is due. The circles are read before the lines, so
  // the zero diameter count below shows that their rows are held back until the lines have passed
  // too.
  l2->SetXData(Maa(3));
  b.ui.expectMessage(std::string(acad::kMatchErrorMessage), ui::MessageAnswer::Ok);
  EXPECT_EQ(Load().outcome, command::Outcome::Stopped);
  EXPECT_EQ(b.network.lineCount, 0);
  EXPECT_EQ(b.network.diameterCount, 0);  // nothing of the load is kept
  EXPECT_TRUE(b.session.lineObjects.empty());
  EXPECT_EQ(b.ui.status(), "Get Sewer data");
}

TEST_F(GetDataFixture, OnePackageLoadsItsLinesAndKeepsTheOthersApart) {
  l3->SetXData(Sewer({.from = "MH3", .to = "MH4", .diameter = 250, .slope = 0.01}));
  l1->SetXData(cad::XData{{1001, 1000}, {cad::Value("PACKAGE"), cad::Value("2")}});
  l2->SetXData(cad::XData{{1001, 1000}, {cad::Value("PACKAGE"), cad::Value("1")}});
  l3->SetXData(cad::XData{{1001, 1000}, {cad::Value("PACKAGE"), cad::Value("2")}});
  const GetDataResult result = Load("2");
  ASSERT_EQ(result.outcome, command::Outcome::Done);
  EXPECT_TRUE(result.packageMode);
  EXPECT_EQ(b.network.lineCount, 2);
  EXPECT_EQ(b.network.otherLineCount, 1);
  EXPECT_EQ(b.network.sewerLines[1].packageNumber, 2);
  EXPECT_EQ(b.network.sewerLines[2].fromManhole.Trimmed(), "MH3");
  EXPECT_EQ(b.network.otherSewerLines[1].fromManhole.Trimmed(), "*2");
  EXPECT_EQ(b.session.lineObjects, (std::vector<cad::Line*>{nullptr, l1, l3, l2}));
  // The links are built at once for a package.
  EXPECT_EQ(b.engine.links[1].downLine, 0);
}

TEST_F(GetDataFixture, APackageLoadNeedsAPackageRecordOnEveryLine) {
  l1->SetXData(cad::XData{{1001, 1000}, {cad::Value("PACKAGE"), cad::Value("2")}});
  b.ui.expectMessage("Type mismatch: no PACKAGE record", ui::MessageAnswer::Ok);
  EXPECT_EQ(Load("2").outcome, command::Outcome::Stopped);
  EXPECT_EQ(b.network.lineCount, 0);
}

TEST_F(GetDataFixture, WithTheDrawingClosedSaysTheDocumentIsGone) {
  b.app.Documents().Close(b.Doc());
  // The expected text is taken from the error the application itself raises, so the test does not
  // depend on its wording. This has to come after Close.
  std::string description;
  try {
    b.app.ActiveDocument();
  } catch (const cad::Error& e) {
    description = e.Description();
  }
  b.ui.expectMessage(description, ui::MessageAnswer::Ok);
  EXPECT_EQ(Load().outcome, command::Outcome::Stopped);
  EXPECT_EQ(b.ui.logLines().front(), "Activedocument not found");
  EXPECT_EQ(b.network.lineCount, 0);
}

TEST(GetData, BeforeAnyConnectionSaysSo) {
  Bench b;
  b.ui.expectMessage("Object variable or With block variable not set", ui::MessageAnswer::Ok);
  EXPECT_EQ(GetData(b.context, {}).outcome, command::Outcome::Stopped);
}

// The diameter table alone (the Diameter command's reload).
struct DiameterCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::vector<std::pair<double, double>> circles;  // diameter, class; class < 0: no record
  int count;
  // Expected from row 1 on; a list shorter than `count` checks just the first rows, and an empty
  // one checks none.
  std::vector<float> diameters;
  std::vector<float> classes;
};

class DiameterReloadTest : public ::testing::TestWithParam<DiameterCase> {};

TEST_P(DiameterReloadTest, ReadsSortsAndClamps) {
  Bench b;
  // The session is set by hand instead of through Connect(), because a connected drawing already
  // has the default circles and each case must supply its own.
  b.session.acadApp = &b.app;
  b.session.acadDoc = &b.Doc();
  // A row from before the reload. It must survive when the drawing has no circle at all, while a
  // circle without a record is enough to empty the table, hence the count of 0 in that case.
  b.network.diameterCount = 1;
  b.network.diameterTable[1].diameter = 123.0f;
  for (const auto& [diameter, costClass] : GetParam().circles) {
    cad::Circle& circle = b.Model().AddCircle({0, 0, 0}, diameter / 20.0);
    circle.SetLayer("DUVRA");
    if (costClass < 0) continue;
    model::DiameterRow row;
    row.diameter = static_cast<float>(diameter);
    row.costFactor = static_cast<float>(costClass);
    circle.SetXData(DiameterRecord(row));
  }
  ReloadDiameterTable(b.session, b.network, b.context.feedback);
  ASSERT_EQ(b.network.diameterCount, GetParam().count);
  for (std::size_t i = 0; i < GetParam().diameters.size(); ++i) {
    EXPECT_EQ(b.network.diameterTable[i + 1].diameter, GetParam().diameters[i]) << i;
  }
  for (std::size_t i = 0; i < GetParam().classes.size(); ++i) {
    EXPECT_EQ(b.network.diameterTable[i + 1].costFactor, GetParam().classes[i]) << i;
  }
  EXPECT_EQ(b.network.diameterTable[0].diameter, 0.0f);
}

// Listed from 250 down to 10. AtMostTwenty expects 60 in row 1: the first twenty circles in
// drawing order, 250 to 60, are taken and then sorted. Sorting before the cut would put 10 there.
std::vector<std::pair<double, double>> TwentyFiveCircles() {
  std::vector<std::pair<double, double>> circles;
  for (int i = 25; i >= 1; --i) circles.push_back({i * 10.0, 1});
  return circles;
}

// Equal diameters are not merged, so two circles of 300 give two rows. Classes 1 and 5 themselves
// are kept, and one outside goes to 1, not to the nearer end: 5.5 and 7 become 1, not 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiameterReloadTest,
    ::testing::Values(DiameterCase{"NoCircleKeepsTheTable", {}, 1, {123.0f}, {}},
                      DiameterCase{
                          "Sorted", {{600, 1}, {200, 1}, {400, 1}}, 3, {200, 400, 600}, {}},
                      DiameterCase{"EqualDiametersStay",
                                   {{300, 1}, {200, 1}, {300, 2}, {250, 1}},
                                   4,
                                   {200, 250, 300, 300},
                                   {}},
                      DiameterCase{"OnlyCirclesWithoutRecord", {{300, -1}}, 0, {}, {}},
                      DiameterCase{"ClassesOutsideOneToFive",
                                   {{200, 0}, {300, 5}, {400, 5.5}, {500, 7}},
                                   4,
                                   {200, 300, 400, 500},
                                   {1, 5, 1, 1}},
                      DiameterCase{"AtMostTwenty", TwentyFiveCircles(), 20, {60, 70}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duvra::acad
