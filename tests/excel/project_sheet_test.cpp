// The criteria on the design workbook's sheet "project": every criterion in its cell, with its
// label, and read back into the criterion it came from. A text a criterion was read from stays a
// text cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/design_workbook.h"

namespace duvra::excel {
namespace {

using sheet::CellValue;

CellValue Text(const std::string& text) { return CellValue::Text(text); }
CellValue Num(double value) { return CellValue::Number(value); }

struct Cell {
  int row;
  int column;
  CellValue value;
};

// The values of the criteria in rows 13 and 14, within their rule (up to 10 m/s, up to 1); the
// others hold their row.
constexpr double kMinVelocity = 1.3;
constexpr double kMinHD = 0.14;

// Every criterion the sheet holds, each its own value; the modes select the curve cells or not.
model::ProjectCriteria Distinct(std::int16_t population1, std::int16_t population2,
                                std::int16_t infiltration) {
  model::ProjectCriteria c;
  c.projectName = "P1";
  c.designerName = "P2";
  c.projectDate = "P3";
  c.titleLine4 = "P4";
  c.lpcd1 = model::CriteriaNumber::FromText("150 l/d");
  c.lpcd2 = 7;
  c.connect1 = 8;
  c.connect2 = 9;
  c.groundWaterLevel = 10;
  c.excelInflow = 11;
  c.minCover = 12;
  c.minVelocity = kMinVelocity;
  c.minHD = kMinHD;
  c.mhHeadloss = 15;
  c.nVariable = "Y";
  c.population1Type = population1;
  c.pop1CurveArea1 = 183;
  c.pop1CurveDensity1 = 184;
  c.pop1CurveArea2 = 185;
  c.pop1CurveDensity2 = 186;
  c.population2Type = population2;
  c.pop2CurveArea1 = 193;
  c.pop2CurveDensity1 = 194;
  c.pop2CurveArea2 = 195;
  c.pop2CurveDensity2 = 196;
  c.infiltrationType = infiltration;
  c.infiltCurveArea1 = 223;
  c.infiltCurveValue1 = 224;
  c.infiltCurveArea2 = 225;
  c.infiltCurveValue2 = 226;
  c.infiltrationEnd = 2203;
  c.infiltrationFirst = 2204;
  c.returnPeriod = 25;
  c.minConcTime = 26;
  c.stormA1 = 27;
  c.stormB1 = 28;
  c.stormC1 = 29;
  c.midConcTime = 30;
  c.stormA2 = 31;
  c.stormB2 = 32;
  c.stormC2 = 33;
  c.runoffC = 34;
  c.inletTime = 35;
  c.areaCoef = 36;
  return c;
}

// The cells of Distinct() whatever the modes: labels in column 1, values in column 2.
std::vector<Cell> FixedCells() {
  std::vector<Cell> cells = {
      {2, 1, Text("Project Name:")},
      {2, 2, Text("P1")},
      {3, 1, Text("Designer:")},
      {3, 2, Text("P2")},
      {4, 1, Text("Date")},
      {4, 2, Text("P3")},
      {5, 2, Text("P4")},
      {6, 2, Text("150 l/d")},
      {16, 1, Text("n variable:")},
      {16, 2, Text("Y")},
      {18, 1, Text("Population1 :")},
      {19, 1, Text("Population2 :")},
      {22, 1, Text("Infiltration :")},
  };
  const char* labels[] = {
      "LPCD1",   "LPCD2",     "Connect1:",     "Connect2:", "Ground Water Level:",
      "Inflow:", "Mincover:", "Min velocity:", "Min H/D:",  "Mh HeadLoss:"};
  for (int row = 6; row <= 15; ++row) {
    cells.push_back({row, 1, Text(labels[row - 6])});
    if (row > 6)
      cells.push_back({row, 2, Num(row == 13 ? kMinVelocity : row == 14 ? kMinHD : row)});
  }
  const char* storm[] = {"Return period :", "min  Con.Time:", "A1 coef. :",
                         "B1 coef. :",      "C1 coef. :",     "Intermediate  Con.Time:",
                         "A2 coef. :",      "B2 coef. :",     "C2 coef. :",
                         "C Valu :",        "Inlet Time:",    "Area coef. :"};
  for (int row = 25; row <= 36; ++row) {
    cells.push_back({row, 1, Text(storm[row - 25])});
    cells.push_back({row, 2, Num(row)});
  }
  return cells;
}

std::vector<Cell> CellsOf(std::int16_t population1, std::int16_t population2,
                          std::int16_t infiltration) {
  std::vector<Cell> cells = FixedCells();
  cells.push_back({18, 2, Num(population1)});
  cells.push_back({19, 2, Num(population2)});
  cells.push_back({22, 2, Num(infiltration)});
  const auto curve = [&cells](int row) {
    for (int column = 3; column <= 6; ++column) {
      cells.push_back({row, column, Num(row * 10 + column)});
    }
  };
  if (population1 == 3) curve(18);
  if (population2 == 3) curve(19);
  if (infiltration == 3) {
    curve(22);
  } else {
    cells.push_back({22, 3, Num(2203)});
    cells.push_back({22, 4, Num(2204)});
  }
  return cells;
}

void ExpectCells(const sheet::Worksheet& sheet, const std::vector<Cell>& cells) {
  int filled = 0;
  for (int row = 1; row <= 40; ++row) {
    for (int column = 1; column <= 8; ++column)
      filled += sheet.Value(row, column).IsEmpty() ? 0 : 1;
  }
  EXPECT_EQ(filled, static_cast<int>(cells.size()));
  for (const Cell& cell : cells) {
    EXPECT_EQ(sheet.Value(cell.row, cell.column), cell.value) << cell.row << "," << cell.column;
  }
}

TEST(ProjectSheet, EveryCriterionInItsCellAndBack) {
  struct Modes {
    std::int16_t population1, population2, infiltration;
  };
  for (const Modes& modes : {Modes{3, 3, 3}, Modes{1, 2, 4}, Modes{4, 3, 1}}) {
    SCOPED_TRACE(modes.population1 * 100 + modes.population2 * 10 + modes.infiltration);
    const model::ProjectCriteria written =
        Distinct(modes.population1, modes.population2, modes.infiltration);
    const std::vector<Cell> cells =
        CellsOf(modes.population1, modes.population2, modes.infiltration);
    model::NetworkTables network;
    network.ResizeSewerLines(1);
    const sheet::Workbook book = BuildDesignWorkbook(network, written);
    ExpectCells(book.SheetNamed("project"), cells);

    DesignReadProgress progress;
    const model::ProjectCriteria read =
        ReadDesignWorkbook(book, model::ProjectCriteria{}, progress).criteria;
    ASSERT_NE(read.lpcd1.Text(), nullptr);
    EXPECT_EQ(*read.lpcd1.Text(), "150 l/d");
    EXPECT_EQ(read.lpcd1, 150.0);
    sheet::Workbook again;
    WriteProjectSheet(again.AddSheet("project"), read);
    ExpectCells(again.SheetNamed("project"), cells);
  }
}

// A criterion cell read by the project form's rule: a text without a leading number, a decimal
// comma, a negative where the criterion cannot be one or a value outside its range is refused,
// the criterion keeps the value it had, and the read's one message names cell, value and the
// value kept; a level may be negative, and a text that begins with a number is read as that
// number and kept as that text. What is read writes back and reads again without a word.
TEST(ProjectSheet, CriteriaBreakingTheRuleKeepTheirValueAndAreNamedByCell) {
  struct Case {
    int row, column;
    CellValue value;
    std::string named;  // empty: taken
  };
  const Case cases[] = {
      {6, 2, Text("abc"),
       "cell B6: \"abc\" for LPCD1 is not a number: LPCD1 keeps 77; it takes a number of 0 or "
       "more."},
      {7, 2, Num(-50),
       "cell B7: -50 for LPCD2 cannot be negative: LPCD2 keeps 66; it takes a number of 0 or "
       "more."},
      {7, 2, Text("n/a"),
       "cell B7: \"n/a\" for LPCD2 is not a number: LPCD2 keeps 66; it takes a number of 0 or "
       "more."},
      {12, 2, Text("-1 m"),
       "cell B12: \"-1 m\" for minCover(m) cannot be negative: minCover(m) keeps 1.1; it takes a "
       "number of 0 or more."},
      {14, 2, Num(99999999999.0),
       "cell B14: 99999999999 for min H/D is above 1: min H/D keeps 0.4; it takes a number from 0 "
       "to 1."},
      {6, 2, Text("1,5"),
       "cell B6: \"1,5\" for LPCD1 has a comma in its number (the decimal point is \".\", and "
       "numbers take no thousands separator): LPCD1 keeps 77; it takes a number of 0 or more."},
      {16, 2, Text("yes"),
       "cell B16: \"yes\" for 'n' variable is not Y or N: 'n' variable keeps \"N\"; it takes Y "
       "or N."},
      {10, 2, Num(-3), ""},
      {13, 2, Text("0.6 m/s"), ""},
      {16, 2, Text(" y"), ""},
  };
  model::ProjectCriteria before;
  before.lpcd1 = 77;
  before.lpcd2 = 66;
  before.minCover = 1.1;
  before.minHD = 0.4;
  before.nVariable = "N";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    model::NetworkTables network;
    network.ResizeSewerLines(1);
    sheet::Workbook book = BuildDesignWorkbook(network, Distinct(1, 2, 4));
    // Distinct values within the rule where it bounds them.
    book.SheetNamed("project").SetNumber(13, 2, 0.6);
    book.SheetNamed("project").SetNumber(14, 2, 0.3);
    book.SheetNamed("project").SetValue(c.row, c.column, c.value);
    DesignReadProgress progress;
    const DesignTables read = ReadDesignWorkbook(book, before, progress);
    if (c.named.empty()) {
      EXPECT_EQ(read.criteriaFaults, "");
    } else {
      EXPECT_EQ(read.criteriaFaults,
                "The sheet \"project\" holds criteria the design cannot use; each keeps the "
                "value it had:\n" +
                    c.named +
                    "\nWrite the values wanted in those cells, save the workbook and Get Excel "
                    "again.");
    }
    // The refused cell's criterion as it was, the others as the sheet gives them.
    const model::ProjectCriteria& got = read.criteria;
    const bool refused = !c.named.empty();
    EXPECT_EQ(got.lpcd1, refused && c.row == 6
                             ? before.lpcd1
                             : model::CriteriaNumber(model::CriteriaNumber::FromText("150 l/d")));
    EXPECT_EQ(got.lpcd2, refused && c.row == 7 ? before.lpcd2 : model::CriteriaNumber(7.0));
    EXPECT_EQ(got.minCover, refused && c.row == 12 ? before.minCover : 12.0);
    EXPECT_EQ(got.minHD, refused && c.row == 14 ? before.minHD : 0.3);
    EXPECT_EQ(got.nVariable, refused && c.row == 16 ? "N" : c.row == 16 ? " y" : "Y");
    // Written again by Set Excel and read back: the same criteria, nothing to say.
    sheet::Workbook again = BuildDesignWorkbook(network, read.criteria);
    const DesignTables back = ReadDesignWorkbook(again, model::ProjectCriteria{}, progress);
    EXPECT_EQ(back.criteria.lpcd1, read.criteria.lpcd1);
    EXPECT_EQ(back.criteria.lpcd2, read.criteria.lpcd2);
    EXPECT_EQ(back.criteria.minCover, read.criteria.minCover);
    EXPECT_EQ(back.criteria.minHD, read.criteria.minHD);
    EXPECT_EQ(back.criteria.groundWaterLevel, read.criteria.groundWaterLevel);
    EXPECT_EQ(back.criteria.minVelocity, read.criteria.minVelocity);
    EXPECT_EQ(back.criteriaFaults, "");
  }
}

}  // namespace
}  // namespace duvra::excel
