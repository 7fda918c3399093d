// Every criterion through the criteria record: the defaults of a new drawing, and each criterion
// written at its item, in its type, and read back into the criterion it came from.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "acad/criteria_fields.h"
#include "acad/criteria_record.h"
#include "acad_test_bench.h"

namespace duvra::acad {
namespace {

using cad::xdata::kReal;
using cad::xdata::kText;

constexpr std::array<const char*, 6> kRecords = {"Criteria",   "Runoff", "Infiltration",
                                                 "Population", "Title",  "Sheetindex"};

// Each criterion its own value, so that an item read from or written to the wrong place shows.
model::ProjectCriteria Distinct() {
  model::ProjectCriteria c;
  c.lpcd1 = 101;
  c.lpcd2 = 102;
  c.connect1 = 103;
  c.connect2 = 104;
  c.groundWaterLevel = 105;
  c.loadFactor = 1.06;
  c.minCover = 1.07;
  c.minVelocity = 0.108;
  c.minHD = 0.109;
  c.mhHeadloss = 0.0110;
  c.nVariable = "Y";
  c.maxPeakFactor = 1.12;
  c.returnPeriod = 201;
  c.minConcTime = 202;
  c.stormA1 = 203;
  c.stormB1 = 204;
  c.stormC1 = 205;
  c.midConcTime = 206;
  c.stormA2 = 207;
  c.stormB2 = 208;
  c.stormC2 = 209;
  c.runoffC = 210;
  c.inletTime = 211;
  c.areaCoef = 212;
  c.infiltrationType = 3;
  c.infiltrationEnd = 302;
  c.infiltrationFirst = 303;
  c.infiltCurveArea1 = 304;
  c.infiltCurveValue1 = 305;
  c.infiltCurveArea2 = 306;
  c.infiltCurveValue2 = 307;
  c.inflowFirst = 308;
  c.inflowEnd = 309;
  c.inflowType = 2;
  c.qmax1Option = 4;
  c.population2Type = 2;
  c.pop2CurveArea1 = 402;
  c.pop2CurveDensity1 = 403;
  c.pop2CurveArea2 = 404;
  c.pop2CurveDensity2 = 405;
  c.population1Type = 5;
  c.pop1CurveArea1 = 407;
  c.pop1CurveDensity1 = 408;
  c.pop1CurveArea2 = 409;
  c.pop1CurveDensity2 = 410;
  c.projectName = "T1";
  c.designerName = "T2";
  c.projectDate = "T3";
  c.titleLine4 = "T4";
  c.titleLine5 = "T5";
  c.firstSheetNumber = "T6";
  c.minQd = 5.07;
  c.peakFactor1 = 5.08;
  c.peakFactor2 = 5.09;
  c.sheetOriginX = 601.5f;
  c.sheetOriginY = 602.25f;
  c.sheetLength = 603;
  c.sheetHeight = 604;
  c.gridSpace = 605;
  c.sheetRows = 606;
  c.sheetCols = 607;
  return c;
}

struct Stored {
  std::size_t record;  // index into kRecords
  std::size_t item;
  std::int16_t code;
  cad::Value value;
};

// The records of Distinct() with "Dia Select :" 4 and "System :" 2, item by item.
std::vector<std::vector<Stored>> DistinctRecords() {
  std::vector<std::vector<Stored>> records(kRecords.size());
  const auto reals = [&records](std::size_t record, std::size_t first, std::vector<double> values) {
    for (double value : values) records[record].push_back({record, first++, kReal, value});
  };
  reals(0, 1, {101, 102, 103, 104, 105, 1.06, 1.07, 0.108, 0.109, 0.0110});
  records[0].push_back({0, 11, kText, "Y"});
  records[0].push_back({0, 12, kReal, 1.12});
  reals(1, 1, {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212});
  reals(2, 1, {3, 302, 303, 304, 305, 306, 307, 308, 309, 2, 4});
  reals(3, 1, {2, 402, 403, 404, 405, 5, 407, 408, 409, 410});
  std::size_t item = 1;
  for (const char* text : {"T1", "T2", "T3", "T4", "T5", "T6", " 5.07"}) {
    records[4].push_back({4, item++, kText, text});
  }
  reals(4, 8, {5.08, 5.09, 4, 2});
  reals(5, 1, {601.5, 602.25, 603, 604, 605, 606, 607});
  return records;
}

void ExpectRecords(const std::array<cad::XData, 6>& built,
                   const std::vector<std::vector<Stored>>& expected) {
  for (std::size_t r = 0; r < kRecords.size(); ++r) {
    SCOPED_TRACE(kRecords[r]);
    ASSERT_EQ(built[r].Size(), expected[r].size() + 1);
    EXPECT_EQ(built[r].Text(0), kRecords[r]);
    for (const Stored& item : expected[r]) {
      EXPECT_EQ(built[r].codes[item.item], item.code) << item.item;
      EXPECT_EQ(cad::xdata::Normalize(item.code, built[r].values[item.item]),
                cad::xdata::Normalize(item.code, item.value))
          << item.item;
    }
  }
}

TEST(CriteriaRecord, EveryCriterionIsWrittenAtItsItem) {
  ExpectRecords(BuildCriteriaRecords(Distinct(), 4, 2), DistinctRecords());
}

TEST(CriteriaRecord, EveryItemIsReadIntoTheCriterionWrittenFromIt) {
  testing::Bench b;
  cad::Entity& marker = b.Model().AddText("DUVRA", {}, 1.0);
  for (const std::vector<Stored>& items : DistinctRecords()) {
    cad::XData record;
    record.Append(cad::xdata::kAppName, kRecords[items.front().record]);
    for (const Stored& item : items) record.Append(item.code, item.value);
    marker.SetXData(record);
  }
  model::ProjectCriteria read;
  const CriteriaReadResult choices =
      ReadCriteriaRecords(marker, read, CriteriaReading::ProjectCommand);
  ASSERT_TRUE(choices.diaSelect && choices.systemType);
  EXPECT_EQ(read.titleRow5, " 5.07");
  ExpectRecords(BuildCriteriaRecords(read, *choices.diaSelect, *choices.systemType),
                DistinctRecords());
}

TEST(CriteriaRecord, ANewDrawingGetsTheDefaults) {
  testing::Bench b;
  cad::Entity& marker = b.Model().AddText("DUVRA", {}, 1.0);
  WriteDefaultCriteriaRecords(marker);
  // Items a record sets no default for keep those of the record written before it.
  const std::vector<double> runoff = {0, 0, 0, 0, 0, 180, 0, 0, 0, 0.5, 4, 1};
  const std::vector<std::vector<double>> numbers = {
      {0, 0, 100, 100, 0, 0, 0, 0, 1, 0, -1, 5},
      runoff,
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 4, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5, 4, 1},
      {-1, -1, -1, -1, -1, -1, 0, 0, 0, 0.5, 4, 1}};  // -1: a text
  for (std::size_t r = 0; r < numbers.size(); ++r) {
    SCOPED_TRACE(kRecords[r]);
    const cad::XData record = marker.GetXData(kRecords[r]);
    ASSERT_EQ(record.Size(), 13u);
    for (std::size_t k = 1; k <= 12; ++k) {
      const double number = numbers[r][k - 1];
      if (number < 0) {
        EXPECT_EQ(record.Code(k), kText) << k;
        EXPECT_EQ(record.Text(k), r == 0 ? "N" : "") << k;
      } else {
        EXPECT_EQ(record.Code(k), kReal) << k;
        EXPECT_EQ(record.Number(k), number) << k;
      }
    }
  }
  EXPECT_FALSE(marker.GetXData("Sheetindex").Present());
}

// What a criterion takes when it is typed: a number criterion the text's leading number ("." its
// decimal point, an empty box 0), a negative only where the quantity can be one, the depth ratio
// up to 1 and the minimum velocity up to 10 m/s; the 'n' switch Y, N or nothing, blanks around
// the letter aside; another text criterion any.
TEST(CriteriaEntry, WhatEachCriterionTakesWhenTyped) {
  using C = model::ProjectCriteria;
  using criteria::CriterionOf;
  struct Case {
    const criteria::Criterion& criterion;
    const char* text;
    std::string_view fault;
  };
  const Case cases[] = {
      {CriterionOf(&C::lpcd1), "abc", "is not a number"},
      {CriterionOf(&C::lpcd2), "-50", "cannot be negative"},
      {CriterionOf(&C::lpcd1), "150 l/d", ""},
      {CriterionOf(&C::lpcd1), "12abc", ""},
      {CriterionOf(&C::lpcd1), "", ""},
      {CriterionOf(&C::lpcd1), "l/d 150", "is not a number"},
      {CriterionOf(&C::lpcd1), "1e39",
       "is beyond the range of numbers this program stores "
       "(about -3.4E+38 to 3.4E+38)"},
      {CriterionOf(&C::minVelocity), "&H10", "is above 10"},
      {CriterionOf(&C::minVelocity), "0x10", ""},
      {CriterionOf(&C::minVelocity), "1d2", "is above 10"},
      {CriterionOf(&C::lpcd1), " 0 ", ""},
      {CriterionOf(&C::lpcd1), "1,5",
       "has a comma in its number (the decimal point is \".\", and numbers take no thousands "
       "separator)"},
      {CriterionOf(&C::pop1CurveDensity1), "-1", "cannot be negative"},
      {CriterionOf(&C::minVelocity), "-0.1", "cannot be negative"},
      {CriterionOf(&C::minVelocity), "99999999999", "is above 10"},
      {CriterionOf(&C::minVelocity), "10", ""},
      {CriterionOf(&C::minHD), "99999999999", "is above 1"},
      {CriterionOf(&C::minHD), "1", ""},
      {CriterionOf(&C::minCover), "-", "is not a number"},
      {CriterionOf(&C::groundWaterLevel), "-3.5", ""},
      {CriterionOf(&C::loadFactor), "-5", "cannot be negative"},
      {CriterionOf(&C::loadFactor), "0", ""},
      {CriterionOf(&C::peakFactor1), "-5", "cannot be negative"},
      {CriterionOf(&C::peakFactor2), "-5", "cannot be negative"},
      {CriterionOf(&C::peakFactor1), "none", "is not a number"},
      {CriterionOf(&C::minQd), "-5", "cannot be negative"},
      {CriterionOf(&C::maxPeakFactor), "", ""},
      {CriterionOf(&C::nVariable), "yes", "is not Y or N"},
      {CriterionOf(&C::nVariable), "", ""},
      {CriterionOf(&C::nVariable), " n ", ""},
      {CriterionOf(&C::nVariable), "y ", ""},
      {CriterionOf(&C::projectName), "-", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(criteria::TextFault(c.criterion, c.text), c.fault) << c.text;
  }
  EXPECT_EQ(criteria::NumberFault(CriterionOf(&C::connect1), -1.0), "cannot be negative");
  EXPECT_EQ(criteria::NumberFault(CriterionOf(&C::stormC1), -1.0), "");
  EXPECT_NE(criteria::NumberFault(CriterionOf(&C::stormC1), 1e39), "");
  EXPECT_EQ(criteria::WantedValue(CriterionOf(&C::loadFactor)),
            "a number above 0, and stores 0 or an empty box as 1");
}

// What the criteria hold, as a drawing or a workbook gave them, is judged by the same rule but
// as the design reads it: a workbook's text by its leading number, an unset value and an empty
// text as nothing given. Each breach is one line naming the criterion.
TEST(CriteriaEntry, StoredValuesBreakingTheRuleAreNamed) {
  model::ProjectCriteria c;
  c.lpcd1 = model::CriteriaNumber::FromText("150 l/d");
  c.lpcd2 = -50.0;
  c.connect1 = model::CriteriaNumber::FromText("n/a");
  c.connect2 = model::CriteriaNumber::FromText("");
  c.minHD = 0.3;
  c.minVelocity = 99999999999.0;
  c.nVariable = "N";
  c.infiltrationEnd = -1.0;
  c.sheetLength = -2.0f;
  const std::vector<std::string> expected = {
      "LPCD2 holds -50, which cannot be negative (it takes a number of 0 or more)",
      "Connect1 holds \"n/a\", which is not a number (it takes a number of 0 or more)",
      "minVelocity holds 99999999999, which is above 10 (it takes a number from 0 to 10)",
      "Infiltration END holds -1, which cannot be negative (it takes a number of 0 or more)",
      "Sheet Length holds -2, which cannot be negative (it takes a number of 0 or more)",
  };
  EXPECT_EQ(criteria::StoredFaults(c), expected);
}

}  // namespace
}  // namespace duvra::acad
