// The project form without widgets: what each page shows, the rules that store it, Pick and View.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acad_test_bench.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "project/project_record.h"

namespace duvra::project {
namespace {

using acad::testing::Bench;

struct Form : ::testing::Test {
  Bench b;
  InfiltrationTable table;
  ProjectForm form{b.context, table};
  void SetUp() override {
    ASSERT_TRUE(b.Connect());
    b.criteria.loadFactor = 1.5;
    b.criteria.inflowType = 1;
    b.criteria.population1Type = 1;
  }
  std::string& Row(int row) { return form.Page().rows[row].text; }
  std::string& Box(int box) { return form.Options().boxes[box].text; }
};

// The load factor's 0 is "the default": stored as 1, and the box says so; an emptied box reads
// as 0 and so becomes 1 too. A number with more after it is its leading number. A negative is
// refused: the factor keeps its value and the message says what a 0 is stored as.
TEST_F(Form, CriteriaPageSaveRules) {
  struct Case {
    const char* typed;
    double stored;
    const char* boxAfter;
    const char* why;  // nullptr: taken
  };
  const Case loadFactors[] = {{"0", 1.0, "1", nullptr},
                              {"", 1.0, "1", nullptr},
                              {"  ", 1.0, "1", nullptr},
                              {"0 x", 1.0, "1", nullptr},
                              {"-2", 1.5, "1.5", "cannot be negative"},
                              {"x", 1.5, "1.5", "is not a number"},
                              {"1.3x", 1.3, "1.3x", nullptr},
                              {"2", 2.0, "2", nullptr}};
  for (const Case& test : loadFactors) {
    SCOPED_TRACE(test.typed);
    b.criteria.loadFactor = 1.5;
    form.ChooseTab(Tab::Criteria);
    EXPECT_EQ(form.Page().caption, "Basic Criteria");
    EXPECT_EQ(form.Page().rows[5].caption, "Load Factor");
    Row(5) = test.typed;
    form.Update1();
    EXPECT_EQ(b.criteria.loadFactor, test.stored);
    EXPECT_EQ(Row(5), test.boxAfter);
    if (test.why != nullptr) {
      b.ui.expectMessage("\"" + std::string(test.typed) + "\" for Load Factor " + test.why +
                             ": Load Factor keeps 1.5; it takes a number above 0, and stores 0 "
                             "or an empty box as 1.",
                         ui::MessageAnswer::Ok);
    }
    form.ChooseTab(Tab::Title);
    EXPECT_TRUE(b.ui.scriptFinished());
  }
}

// Every row of the simple pages: its caption, whether it shows, and the criterion its box
// stores into and is filled from.
TEST_F(Form, EverySimplePageRowStoresIntoItsCriterionAndShowsItAgain) {
  using C = model::ProjectCriteria;
  struct PageRow {
    Tab tab;
    int row;
    const char* caption;  // "": filled but not shown
    double (*number)(const C&);
    std::string (*text)(const C&);
  };
  const auto none = nullptr;
  const PageRow rows[] = {
      {Tab::Title, 0, "Project :", none, [](const C& c) { return c.projectName; }},
      {Tab::Title, 1, "Designer :", none, [](const C& c) { return c.designerName; }},
      {Tab::Title, 2, "Date ", none, [](const C& c) { return c.projectDate; }},
      {Tab::Title, 3, "", none, [](const C& c) { return c.titleLine5; }},
      {Tab::Title, 4, "First Sheet Number ", none, [](const C& c) { return c.firstSheetNumber; }},
      {Tab::Title, 5, "", none, [](const C& c) { return c.titleRow5; }},
      {Tab::Criteria, 0, "LPCD1", [](const C& c) { return *c.lpcd1; }, none},
      {Tab::Criteria, 1, "LPCD2", [](const C& c) { return *c.lpcd2; }, none},
      {Tab::Criteria, 2, "Connect1", [](const C& c) { return *c.connect1; }, none},
      {Tab::Criteria, 3, "Connect2", [](const C& c) { return *c.connect2; }, none},
      {Tab::Criteria, 4, "Ground Water Level", [](const C& c) { return *c.groundWaterLevel; },
       none},
      {Tab::Criteria, 5, "Load Factor", [](const C& c) { return *c.loadFactor; }, none},
      {Tab::Criteria, 6, "minCover(m)", [](const C& c) { return *c.minCover; }, none},
      {Tab::Criteria, 7, "minVelocity", [](const C& c) { return *c.minVelocity; }, none},
      {Tab::Criteria, 8, "min H/D", [](const C& c) { return *c.minHD; }, none},
      {Tab::Criteria, 9, "Mh. headloss", [](const C& c) { return *c.mhHeadloss; }, none},
      {Tab::Criteria, 10, "'n' variable", none, [](const C& c) { return c.nVariable; }},
      {Tab::Criteria, 11, "Peak factor (1)", [](const C& c) { return *c.peakFactor1; }, none},
      {Tab::Criteria, 12, "Peak factor (2)", [](const C& c) { return *c.peakFactor2; }, none},
      {Tab::Criteria, 13, "Limit Max Of Pf", [](const C& c) { return *c.maxPeakFactor; }, none},
      {Tab::Criteria, 14, "Min QD", [](const C& c) { return *c.minQd; }, none},
      {Tab::Storm, 0, "Return period :", [](const C& c) { return *c.returnPeriod; }, none},
      {Tab::Storm, 1, "min  Con.Time:", [](const C& c) { return *c.minConcTime; }, none},
      {Tab::Storm, 2, "A1 coef. :", [](const C& c) { return *c.stormA1; }, none},
      {Tab::Storm, 3, "B1 coef. :", [](const C& c) { return *c.stormB1; }, none},
      {Tab::Storm, 4, "C1 coef. :", [](const C& c) { return *c.stormC1; }, none},
      {Tab::Storm, 5, "Intermediate  Con.Time:", [](const C& c) { return *c.midConcTime; }, none},
      {Tab::Storm, 6, "A2 coef. :", [](const C& c) { return *c.stormA2; }, none},
      {Tab::Storm, 7, "B2 coef. :", [](const C& c) { return *c.stormB2; }, none},
      {Tab::Storm, 8, "C2 coef. :", [](const C& c) { return *c.stormC2; }, none},
      {Tab::Storm, 9, "C Valu :", [](const C& c) { return *c.runoffC; }, none},
      {Tab::Storm, 10, "Inlet Time:", [](const C& c) { return *c.inletTime; }, none},
      {Tab::Storm, 11, "Area coef. :", [](const C& c) { return *c.areaCoef; }, none},
      {Tab::SheetIndex, 0, "Base Point(Left) X:", [](const C& c) { return double{c.sheetOriginX}; },
       none},
      {Tab::SheetIndex, 1, "Base Point(Top) Y:", [](const C& c) { return double{c.sheetOriginY}; },
       none},
      {Tab::SheetIndex, 2, "Sheet Length :", [](const C& c) { return double{c.sheetLength}; },
       none},
      {Tab::SheetIndex, 3, "Sheet Height :", [](const C& c) { return double{c.sheetHeight}; },
       none},
      {Tab::SheetIndex, 4, "Grid Space:", [](const C& c) { return double{c.gridSpace}; }, none},
      {Tab::SheetIndex, 5, "Rows:", [](const C& c) { return double{c.sheetRows}; }, none},
      {Tab::SheetIndex, 6, "Cols:", [](const C& c) { return double{c.sheetCols}; }, none},
  };
  // Each row its own value (under 1: the area coefficient keeps it); typed, stored, shown again.
  const auto typed = [](const PageRow& row) -> std::string {
    if (row.tab == Tab::Criteria && row.row == 10) return "Y";  // the 'n' switch
    return row.number != nullptr
               ? "0." + std::to_string(static_cast<int>(row.tab) * 100 + row.row) + "1"
               : "text " + std::to_string(row.row);
  };
  for (const PageRow& row : rows) {
    form.ChooseTab(row.tab);
    const BoxRow& box = form.Page().rows[row.row];
    EXPECT_EQ(box.caption, row.caption);
    EXPECT_EQ(box.visible, row.caption[0] != '\0') << row.caption;
    Row(row.row) = typed(row);
    form.Update1();
  }
  for (const PageRow& row : rows) {
    SCOPED_TRACE(typed(row));
    if (row.number != nullptr) {
      EXPECT_NEAR(row.number(b.criteria), std::stod(typed(row)), 1e-6);
    } else {
      EXPECT_EQ(row.text(b.criteria), typed(row));
    }
    form.ChooseTab(row.tab);
    EXPECT_EQ(Row(row.row), typed(row));
  }
}

TEST_F(Form, PeakFactorsKeepTheirTextAndStoreTheirNumber) {
  form.ChooseTab(Tab::Criteria);
  Row(11) = " 2.50 ";
  Row(12) = "0";
  Row(10) = "y";
  Row(14) = "1.5";
  form.ChooseTab(Tab::Title);
  EXPECT_EQ(b.criteria.peakFactor1, 2.5);
  EXPECT_EQ(b.criteria.peakFactor2, 0.0);
  EXPECT_EQ(b.criteria.nVariable, "y");
  EXPECT_EQ(b.criteria.minQd, 1.5);
  form.ChooseTab(Tab::Criteria);
  EXPECT_EQ(Row(11), " 2.50 ");
  EXPECT_EQ(Row(12), "0");
}

// A criterion the design reads as a number takes a text's leading number and refuses a text that
// does not begin with one, and one that cannot be negative refuses a negative: the criterion keeps
// its value, its box shows it again, and one message names each. Close still closes and writes
// the record with the values kept.
TEST_F(Form, NonsenseCriteriaAreRefusedWhereTheyAreTyped) {
  b.criteria.lpcd1 = 150;
  b.criteria.lpcd2 = 120;
  b.criteria.loadFactor = 1.5;
  form.ChooseTab(Tab::Criteria);
  Row(0) = "abc";
  Row(1) = "-50";
  Row(4) = "-3";  // a ground water level may lie below zero
  Row(5) = "x";   // the load factor has no number
  Row(6) = "1.2";
  Row(7) = "1.2 m";  // a number with its unit
  Row(8) = "0,3";
  b.ui.expectMessage(
      "\"abc\" for LPCD1 is not a number: LPCD1 keeps 150; it takes a number of 0 or more.\n"
      "\"-50\" for LPCD2 cannot be negative: LPCD2 keeps 120; it takes a number of 0 or more.\n"
      "\"x\" for Load Factor is not a number: Load Factor keeps 1.5; it takes a number above 0, "
      "and stores 0 or an empty box as 1.\n\"0,3\" for min H/D has a comma in its number (the "
      "decimal point is \".\", and numbers take no thousands separator): min H/D keeps 0.5; it "
      "takes a number from 0 to 1.",
      ui::MessageAnswer::Ok);
  b.criteria.minVelocity = 0.6;
  b.criteria.minHD = 0.5;
  ASSERT_TRUE(form.Close());
  EXPECT_FALSE(form.IsOpen());
  EXPECT_EQ(b.criteria.lpcd1, 150.0);
  EXPECT_EQ(b.criteria.lpcd2, 120.0);
  EXPECT_EQ(b.criteria.loadFactor, 1.5);
  EXPECT_EQ(b.criteria.groundWaterLevel, -3.0);
  EXPECT_EQ(b.criteria.minCover, 1.2);
  EXPECT_EQ(b.criteria.minVelocity, 1.2);
  EXPECT_EQ(b.criteria.minHD, 0.5);
  // The record is written anew, on a marker of its own, with the values kept.
  const cad::XData written = b.On("TEXT", "DUVRA").front()->GetXData("Criteria");
  EXPECT_EQ(written.Number(1), 150.0);
  EXPECT_EQ(written.Number(2), 120.0);
  EXPECT_EQ(written.Number(7), 1.2);
  EXPECT_EQ(written.Number(8), 1.2);

  // The option pages' boxes alike, named by their page and caption; a tab change tells it.
  ProjectForm again{b.context, table};
  b.criteria.population1Type = 3;
  b.criteria.pop1CurveArea1 = 10;
  b.criteria.pop1CurveDensity1 = 100;
  again.ChooseTab(Tab::Population1);
  again.Options().boxes[0].text = "ten";
  again.Options().boxes[2].text = "-100";
  b.ui.expectMessage(
      "\"ten\" for Population1 Area1 is not a number: Population1 Area1 keeps 10; it takes a "
      "number of 0 or more.\n\"-100\" for Population1 Density1 cannot be negative: Population1 "
      "Density1 keeps 100; it takes a number of 0 or more.",
      ui::MessageAnswer::Ok);
  again.ChooseTab(Tab::Title);
  EXPECT_EQ(b.criteria.pop1CurveArea1, 10.0);
  EXPECT_EQ(b.criteria.pop1CurveDensity1, 100.0);
}

// Values the design cannot use are refused where they are typed, on every row of the Criteria
// page: the criterion keeps its value and one message names the row and the text.
TEST_F(Form, ValuesTheDesignCannotUseAreRefusedOnEveryCriteriaRow) {
  struct Case {
    int row;
    const char* typed;
  };
  std::vector<Case> cases = {{5, "-5"},  {11, "-5"},         {12, "-5"},
                             {14, "-5"}, {8, "99999999999"}, {7, "99999999999"}};
  for (int row = 0; row < kPageRows; ++row) {
    cases.push_back({row, "abc"});  // no leading number (not Y or N for the 'n' switch)
    cases.push_back({row, "1,5"});  // a decimal comma
  }
  std::string told;
  b.ui.whileMessageShown = [&](std::string_view text) {
    told = text;
    b.ui.expectMessage(std::string(text), ui::MessageAnswer::Ok);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " \"" + c.typed + "\"");
    b.criteria.peakFactor1 = 2.0;
    b.criteria.minQd = 1.0;
    const model::ProjectCriteria before = b.criteria;
    form.ChooseTab(Tab::Criteria);
    const std::string caption = form.Page().rows[c.row].caption;
    const std::string shown = Row(c.row);
    if (shown == c.typed) continue;  // nothing typed
    Row(c.row) = c.typed;
    told.clear();
    form.ChooseTab(Tab::Title);
    EXPECT_EQ(told.rfind("\"" + std::string(c.typed) + "\" for " + caption, 0), 0u) << told;
    EXPECT_EQ(told.find('\n'), std::string::npos) << "one refusal, one line";
    EXPECT_TRUE(b.criteria.lpcd1 == before.lpcd1 && b.criteria.loadFactor == before.loadFactor &&
                b.criteria.minVelocity == before.minVelocity && b.criteria.minHD == before.minHD &&
                b.criteria.peakFactor1 == before.peakFactor1 &&
                b.criteria.peakFactor2 == before.peakFactor2 && b.criteria.minQd == before.minQd &&
                b.criteria.nVariable == before.nVariable &&
                b.criteria.maxPeakFactor == before.maxPeakFactor);
    form.ChooseTab(Tab::Criteria);
    EXPECT_EQ(Row(c.row), shown);
  }
}

// A drawing whose record breaks the rule (LPCD2 -50, written before it) says so once, as the
// Project command reads it; the form then shows it, changes tab and closes without a word, and
// the value stays until one is typed.
TEST_F(Form, AStoredValueBreakingTheRuleIsNamedOnceAndLocksNothing) {
  ASSERT_TRUE(SetAcad(b.context));
  cad::Text& marker = *static_cast<cad::Text*>(b.On("TEXT", "DUVRA").front());
  cad::XData record = marker.GetXData("Criteria");
  record.values[2] = -50.0;
  marker.SetXData(record);
  b.ui.expectMessage(
      "The project data of this drawing hold values the design cannot use:\nLPCD2 holds -50, "
      "which cannot be negative (it takes a number of 0 or more).\nType the values wanted on the "
      "project form's pages; Close writes them.",
      ui::MessageAnswer::Ok);
  ASSERT_TRUE(ReadProjectCriteria(b.context).showForm);
  EXPECT_EQ(b.criteria.lpcd2, -50.0);
  form.ChooseTab(Tab::Criteria);
  EXPECT_EQ(Row(1), "-50");
  form.ChooseTab(Tab::Storm);
  form.ChooseTab(Tab::Criteria);
  EXPECT_TRUE(form.Close());
  EXPECT_FALSE(form.IsOpen());
  EXPECT_TRUE(b.ui.scriptFinished());
  EXPECT_EQ(b.On("TEXT", "DUVRA").front()->GetXData("Criteria").Number(2), -50.0);
}

// Losing the focus hides the first four value boxes, not their captions.
TEST_F(Form, LosingTheFocusHidesTheBoxesNotTheirCaptions) {
  b.criteria.population1Type = 3;
  form.ChooseTab(Tab::Population1);
  form.LostFocus();
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(form.Options().boxes[k].visible) << k;
    EXPECT_TRUE(form.Options().boxes[k].captionVisible) << k;
  }
  EXPECT_EQ(form.Options().boxes[3].caption, "Density2");
}

TEST_F(Form, StormAreaCoefficientAboveOneBecomesOne) {
  for (const auto& [typed, stored] : {std::pair{"1.5", 1.0}, std::pair{"0.8", 0.8}}) {
    form.ChooseTab(Tab::Storm);
    EXPECT_EQ(form.Page().rows[11].caption, "Area coef. :");
    EXPECT_EQ(form.Page().rows[12].caption, "Note:  I =A /(T + C)^ B");
    Row(11) = typed;
    form.ChooseTab(Tab::Title);
    EXPECT_EQ(b.criteria.areaCoef, stored) << typed;
  }
}

TEST_F(Form, TabChangeSavesThePageLeft) {
  form.ChooseTab(Tab::Infiltration);
  EXPECT_EQ(form.Options().caption, "Infiltration");
  EXPECT_TRUE(form.Options().qmaxVisible);
  form.CheckOption(0);
  Box(0) = "3";
  Box(1) = "4";
  form.CheckQmax(2);
  form.ChooseTab(Tab::Inflow);
  EXPECT_EQ(b.criteria.infiltrationType, 1);
  EXPECT_EQ(b.criteria.infiltrationFirst, 3.0);
  EXPECT_EQ(b.criteria.infiltrationEnd, 4.0);
  EXPECT_EQ(b.criteria.qmax1Option, 2);
  EXPECT_EQ(form.Options().checkedOption, 0);
  form.CheckOption(1);
  Box(0) = "5";
  Box(1) = "6";
  form.ChooseTab(Tab::Infiltration);
  EXPECT_EQ(Box(0), "3");
  EXPECT_EQ(Box(1), "4");
  form.ChooseTab(Tab::Inflow);
  EXPECT_EQ(Box(0), "5");
  EXPECT_EQ(Box(1), "6");
  EXPECT_EQ(b.criteria.inflowType, 2.0);
}

TEST_F(Form, CurveModeShowsItsBoxesAndStoresThem) {
  form.ChooseTab(Tab::Population1);
  form.CheckOption(3);
  EXPECT_TRUE(form.Options().viewVisible);
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(form.Options().boxes[k].visible) << k;
  EXPECT_EQ(form.Options().boxes[2].caption, "Density1");
  EXPECT_EQ(form.Options().boxes[4].caption, "Area3 :");
  Box(0) = "10";
  Box(1) = "40";
  Box(2) = "100";
  Box(3) = "200";
  form.ChooseTab(Tab::Title);
  EXPECT_EQ(b.criteria.population1Type, 3);
  EXPECT_EQ(b.criteria.pop1CurveArea1, 10.0);
  EXPECT_EQ(b.criteria.pop1CurveArea2, 40.0);
  EXPECT_EQ(b.criteria.pop1CurveDensity1, 100.0);
  EXPECT_EQ(b.criteria.pop1CurveDensity2, 200.0);
  form.ChooseTab(Tab::Population1);
  EXPECT_EQ(form.Options().checkedOption, 3);
  EXPECT_EQ(Box(1), "40");
  form.CheckOption(0);
  EXPECT_FALSE(form.Options().viewVisible);
  EXPECT_FALSE(form.Options().boxes[0].visible);
}

TEST_F(Form, ViewOfPopulationOneTabulatesTheDensityCurve) {
  form.ChooseTab(Tab::Population1);
  form.CheckOption(3);
  Box(0) = "10";
  Box(1) = "40";
  Box(2) = "100";
  Box(3) = "200";
  ASSERT_TRUE(form.View());
  const auto& rows = table.Rows();
  for (int r = 0; r < 16; ++r) EXPECT_EQ(rows[r].areaCaption, " " + std::to_string(10 + 2 * r));
  EXPECT_EQ(rows[0].b, "100");
  EXPECT_EQ(rows[15].b, "200");
  EXPECT_EQ(rows[8].b, "169");  // 26 ha: 100 + 100 * log(2.6) / log(4) = 168.9
  EXPECT_EQ(rows[16].areaCaption, "400-500");
}

// A density curve shown in the table window is no infiltration table: its Close keeps the
// coefficients the design uses and Save Data writes no file; the infiltration page's View shows
// the coefficients again.
TEST_F(Form, ClosingADensityViewKeepsTheInfiltrationTable) {
  b.criteria.infiltrationB[0] = 1.25f;
  b.criteria.infiltrationB[15] = 0.157f;
  table.ShowCoefficients(b.criteria);
  const auto coefficientsB = b.criteria.infiltrationB;
  const auto coefficientsC = b.criteria.infiltrationC;
  form.ChooseTab(Tab::Population1);
  form.CheckOption(3);
  Box(0) = "10";
  Box(1) = "40";
  Box(2) = "100";
  Box(3) = "200";
  ASSERT_TRUE(form.View());
  ASSERT_EQ(table.Rows()[0].b, "100");

  EXPECT_TRUE(table.StoreCoefficients(b.criteria, b.context.feedback)) << "the window closes";
  EXPECT_EQ(b.criteria.infiltrationB, coefficientsB);
  EXPECT_EQ(b.criteria.infiltrationC, coefficientsC);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "duvra-density-view";
  std::filesystem::remove_all(folder);
  b.ui.expectMessage(
      "The table shows a density curve, not infiltration coefficients. Infiltration.txt was not "
      "written.",
      ui::MessageAnswer::Ok);
  EXPECT_FALSE(table.SaveData(b.ui, b.context.feedback, {folder / "program", folder / "user"}));
  EXPECT_FALSE(std::filesystem::exists(folder));

  form.ChooseTab(Tab::Infiltration);
  form.CheckOption(3);
  ASSERT_TRUE(form.View());
  EXPECT_FALSE(table.ShowsDensityCurve());
  EXPECT_NE(table.Rows()[0].b, "100");
  ASSERT_TRUE(table.StoreCoefficients(b.criteria, b.context.feedback));
  EXPECT_EQ(b.criteria.infiltrationB, coefficientsB);
}

TEST_F(Form, ViewEndsForEveryStepAndShowsAtMostTwentyRows) {
  struct Case {
    const char* area1;
    const char* area2;
    int rowsWritten;
  };
  const Case cases[] = {{"10", "12", 3}, {"10", "10", 1}, {"40", "10", 0}, {"1", "1000", 15}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.area1) + " .. " + test.area2);
    table.SetDefaults();
    form.ChooseTab(Tab::Population1);
    form.CheckOption(3);
    Box(0) = test.area1;
    Box(1) = test.area2;
    Box(2) = "100";
    Box(3) = "200";
    ASSERT_TRUE(form.View());
    int written = 0;
    for (const InfiltrationRow& row : table.Rows())
      written += row.areaCaption.starts_with(' ') && row.areaCaption != " 0-2";
    EXPECT_EQ(written, test.rowsWritten);
  }
}

TEST_F(Form, PickRoundsToTheHundredHalvesToEven) {
  struct Case {
    double x, y;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {{1308.7, 949.9, "1300", "900"},
                        {8.7, 1250, "0", "1200"},
                        {8.7, 1350, "0", "1400"},
                        {1258.7, 0, "1200", "0"}};
  form.ChooseTab(Tab::SheetIndex);
  EXPECT_TRUE(form.Page().pickVisible);
  for (const Case& test : cases) {
    b.ui.expectPoint("Enter Insertion point: ", ui::Point{test.x, test.y, 0});
    form.Pick();
    EXPECT_EQ(Row(0), test.row0);
    EXPECT_EQ(Row(1), test.row1);
  }
  EXPECT_EQ(b.criteria.sheetOriginX, 0.0f);  // stored only when the page is saved
  form.ChooseTab(Tab::Title);
  EXPECT_EQ(b.criteria.sheetOriginX, 1200.0f);
}

TEST_F(Form, PickCancelledKeepsTheRowsOrAsksAgain) {
  form.ChooseTab(Tab::SheetIndex);
  Row(0) = "5";
  Row(1) = "6";
  b.ui.expectPoint("Enter Insertion point: ", std::nullopt);
  b.ui.expectMessage("Please Enter Insertion Point", ui::MessageAnswer::Cancel);
  form.Pick();
  EXPECT_EQ(Row(0), "5");
  EXPECT_EQ(Row(1), "6");
  b.ui.expectPoint("Enter Insertion point: ", std::nullopt);
  b.ui.expectMessage("Please Enter Insertion Point", ui::MessageAnswer::Ok);
  b.ui.expectPoint("Enter Insertion point: ", ui::Point{208.7, 300, 0});
  form.Pick();
  EXPECT_EQ(Row(0), "200");
  EXPECT_EQ(b.ui.programWindowShown(), 2);
}

TEST_F(Form, ClosingSavesTheVisiblePageThenWritesTheRecord) {
  // The close box used to drop an option page's edits; both ways out now store them.
  form.ChooseTab(Tab::Inflow);
  form.CheckOption(3);
  Box(0) = "9";
  Box(1) = "11";
  ASSERT_TRUE(form.Close());
  EXPECT_EQ(b.criteria.inflowType, 4.0);
  EXPECT_EQ(b.criteria.inflowFirst, 9.0);
  const auto markers = b.On("TEXT", "DUVRA");
  ASSERT_EQ(markers.size(), 1u);
  const cad::XData infiltration = markers.front()->GetXData("Infiltration");
  EXPECT_EQ(infiltration.Number(8), 9.0);
  EXPECT_EQ(infiltration.Number(9), 11.0);
  EXPECT_EQ(infiltration.Number(10), 4.0);
}

}  // namespace
}  // namespace duvra::project
