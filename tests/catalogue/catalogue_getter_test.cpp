/*
 * Reads catalogue columns through the fixture and compares the shown text with values worked out
 * from its network. Two parameter lists feed one test, the first mostly for stored fields and the
 * second for computed quantities; the tests after them cover clearing, columns written in pairs,
 * limits and side effects. What the index means depends on the column: a line, a diameter row, a
 * row of the table format or a branch. Each test makes its own fixture, but within a test the
 * items and the state carry over from one read to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue_fixture.h"
#include "engine/hydraulics.h"
#include "support/geometry.h"

namespace duvra::catalogue {
namespace {

using testing::CatalogueFixture;

struct ValueCase {
  int code;
  std::int32_t index;
  std::string expected;
};

class ColumnValueTest : public ::testing::TestWithParam<ValueCase> {};

// GoogleTest accepts no minus sign in a parameter name, so index -1 is spelled out, as in
// column1_minus1. Code and index together must be unique within a list, or the names clash.
std::string CaseName(const ::testing::TestParamInfo<ValueCase>& info) {
  const std::int32_t index = info.param.index;
  return "column" + std::to_string(info.param.code) + "_" +
         (index < 0 ? "minus" + std::to_string(-index) : std::to_string(index));
}

TEST_P(ColumnValueTest, ShowsTheQuantity) {
  CatalogueFixture fixture;
  const ValueCase& c = GetParam();
  EXPECT_EQ(fixture.Value(c.code, c.index), c.expected)
      << "column " << c.code << ", index " << c.index;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ColumnValueTest,
    ::testing::Values(ValueCase{1, 3, "MH3"}, ValueCase{3, 3, "2.500"}, ValueCase{31, 3, "300"},
                      ValueCase{13, 4, ""},  // a storm column with no storm flow shows nothing
                      ValueCase{40, 3, "100.00"}, ValueCase{27, 3, "25.00"},
                      ValueCase{106, 3, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, ValueCase{111, 3, "7"},
                      ValueCase{112, 3, "AB-12"}, ValueCase{114, 3, "101.25"},
                      ValueCase{60, 2, "300"}, ValueCase{62, 3, ""},  // row beyond the count
                      ValueCase{101, 3, "1.50"},                      // base depth up to row 20
                      ValueCase{79, 6, "       KM"}, ValueCase{82, 17, "46"},
                      ValueCase{85, 1, "1.00"}, ValueCase{87, 2, "90"}, ValueCase{88, 1, "Main"},
                      ValueCase{90, 1, "OUT"}, ValueCase{91, 1, "120"}, ValueCase{98, 1, "31.50"},
                      ValueCase{99, 1, "300"}, ValueCase{1, 6, ""}, ValueCase{1, -1, ""}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Computed, ColumnValueTest,
    ::testing::Values(ValueCase{14, 3, "4.45"},  // 5 / 2^0.167 to two decimals
                      ValueCase{14, 4, "0.00"},  // no population
                      ValueCase{55, 3, "0.78"},  // 2000 x 150 / 86400 / 4.45
                      ValueCase{23, 3, "3.97"}, ValueCase{25, 3, "1.000"},  // 10% of Qavg2
                      ValueCase{56, 3, "2.52"}, ValueCase{57, 3, "39.70"}, ValueCase{57, 4, "0.00"},
                      ValueCase{56, 4, ""}, ValueCase{30, 3, "0.41"},  // 25 / 61.15
                      ValueCase{34, 3, "61.15"}, ValueCase{35, 3, "0.87"},
                      ValueCase{34, 5, ""},  // no design flow
                      ValueCase{33, 3, "0.013"}, ValueCase{39, 3, "0.0050"},
                      ValueCase{39, 2, "0.0000"},  // zero length
                      ValueCase{43, 3, "3.00"}, ValueCase{44, 3, "2.90"}, ValueCase{45, 3, "0.10"},
                      ValueCase{45, 4, "0.00"}, ValueCase{46, 3, "0.00"},
                      ValueCase{53, 3, "0.00"},  // before a solve
                      ValueCase{105, 3, " 2"}, ValueCase{105, 4, " 1"}, ValueCase{107, 1, "0"},
                      ValueCase{107, 3, "2"}, ValueCase{107, 4, "1"}, ValueCase{108, 3, "1.00"},
                      ValueCase{108, 1, "0.00"}, ValueCase{75, 3, ""}, ValueCase{123, 3, ""}),
    CaseName);

TEST(ColumnValues, EntriesAreClearedBeforeEachRequest) {
  CatalogueFixture fixture;
  fixture.items[12].value = "9.99";
  fixture.items[13].value = "8.88";
  GetColumnValue(fixture.ctx, fixture.settings, 12, 4, fixture.items);  // no storm flow
  EXPECT_TRUE(fixture.items[12].value.IsBlank());
  EXPECT_TRUE(fixture.items[13].value.IsBlank());

  fixture.items[56].value = "stale";
  EXPECT_EQ(fixture.Value(57, 4), "0.00");
  EXPECT_TRUE(fixture.items[56].value.IsBlank());
}

TEST(ColumnValues, PartnersAreWrittenTogether) {
  CatalogueFixture fixture;
  // Without a storm flow columns 12 and 13 stay blank, so one is set before the pair is read.
  fixture.state.results[3].qStorm = 5.0f;
  EXPECT_EQ(fixture.Value(13, 3), "12.50");
  EXPECT_FALSE(fixture.items[12].value.IsBlank());
  EXPECT_EQ(fixture.Value(16, 3).empty(), false);
  // Column 14 was not requested here; its peak factor was written along with column 16.
  EXPECT_EQ(fixture.items[14].value.TrimmedRight(), "4.45");
  EXPECT_EQ(fixture.Value(25, 3), "1.000");
  EXPECT_EQ(fixture.items[23].value.TrimmedRight(), "3.97");
  EXPECT_TRUE(fixture.items[22].value.IsBlank());  // the partner pair never writes column 22
}

TEST(ColumnValues, PeakFactorFollowsLimitAndFixedFactor) {
  CatalogueFixture fixture;
  // 100 people give 5 / 0.1^0.167 = 7.34, which is above the limit set next.
  fixture.state.results[3].pop1Total = 100.0f;
  fixture.criteria.maxPeakFactor = 5.0;
  EXPECT_EQ(fixture.Value(14, 3), "5.00");  // 7.34 cut to the limit
  fixture.criteria.maxPeakFactor = 2.0;
  // A fixed factor takes precedence over the limit: 2.5 is shown although the limit is 2.0.
  // Setting it back to 0 switches it off again.
  fixture.criteria.peakFactor1 = 2.5;
  EXPECT_EQ(fixture.Value(14, 3), "2.50");
  fixture.criteria.peakFactor1 = 0.0;
  // A limit below 1 is no limit set: the design caps at 5, and so do both horizons' columns.
  fixture.criteria.maxPeakFactor = 0.5;
  fixture.state.results[3].pop2Total = 100.0f;
  EXPECT_EQ(fixture.Value(14, 3), "5.00");
  EXPECT_EQ(fixture.Value(23, 3), "5.00");         // 7.62 cut to 5
  EXPECT_EQ(fixture.Value(55, 3), "0.03");         // 100 x 150 l / 86400 s / 5
  EXPECT_EQ(fixture.criteria.maxPeakFactor, 0.5);  // reading a column stores nothing
}

TEST(ColumnValues, SlopeShowsToATenthOfAPerMille) {
  CatalogueFixture fixture;
  fixture.network.sewerLines[3].slope = 0.00234567f;
  EXPECT_EQ(fixture.Value(32, 3), "0.0023");
  // An exact comparison, so writing the rounded 0.0023 back into the record would fail here.
  EXPECT_EQ(fixture.network.sewerLines[3].slope, 0.00234567f) << "the record keeps its slope";
}

// Every column of every line read, on a line whose velocities do not match its flows and on a
// pressure line: the records and results stay as they were, so every output prints one value.
TEST(ColumnValues, ReadingNeverChangesTheDesign) {
  CatalogueFixture fixture;
  fixture.network.sewerLines[3].slope = 0.00234567f;
  fixture.state.results[3].vMax1 = 0.5f;
  fixture.state.results[3].vAvg2 = 0.25f;
  fixture.state.results[3].vDesign = 0.75f;
  fixture.network.sewerLines[1].status = "F";
  fixture.state.results[1].qDesign = 10.0f;
  fixture.state.results[1].qStorm = 5.0f;
  fixture.state.results[1].vDesign = 0.6f;
  fixture.state.solveState = 2;
  // Copies taken before the first read, to be compared after both passes. Other working state is
  // left out on purpose of the comparison: column 33, for one, does store into manningN.
  const model::SewerLineTable lines = fixture.network.sewerLines;
  const engine::LineResultTable results = fixture.state.results;
  // The second pass reads with whatever the first one left in the state, so an effect that shows
  // up late is caught too.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t line = 1; line <= fixture.network.lineCount; ++line) {
      for (int code = 1; code <= 122; ++code) fixture.Value(code, line);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(fixture.network.sewerLines[i] == lines[i]) << "line " << i;
  }
  ASSERT_EQ(fixture.state.results.size(), results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Comparing the bytes covers the whole result row, so a field added to LineResult later is
    // checked without a change here.
    EXPECT_EQ(std::memcmp(&fixture.state.results[i], &results[i], sizeof(engine::LineResult)), 0)
        << "results of line " << i;
  }
  // The stored velocities are shown as they stand, not worked out again from the flows.
  EXPECT_EQ(fixture.Value(18, 3), "0.50");
  EXPECT_EQ(fixture.Value(28, 3), "0.75");

  // Above the capacity there is no depth ratio; the design column falls back on the angle.
  const double ratio = engine::ComputeFlowRatio(fixture.ctx, 12.0, 3).value();
  EXPECT_EQ(fixture.Value(19, 3), support::FormatFixed(engine::ComputeDepthRatio(ratio), 2));
  fixture.state.results[3].qMax1 = 100.0f;
  EXPECT_EQ(fixture.Value(19, 3), "0.00");
  fixture.state.results[3].qDesign = 100.0f;
  EXPECT_NE(fixture.Value(29, 3), "0.00");
}

TEST(ColumnValues, ManningColumnSetsTheWorkingN) {
  CatalogueFixture fixture;
  // An n in the status replaces the value of the diameter row for this line. The 0.05 tried next
  // is not accepted, and the 0.013 of the 300 mm row comes back. Reading the column also leaves
  // the n in state.manningN for later calculations.
  fixture.network.sewerLines[3].status = "n0.015";
  EXPECT_EQ(fixture.Value(33, 3), "0.015");
  EXPECT_EQ(fixture.state.manningN, 0.015f);
  fixture.network.sewerLines[3].status = "n0.05";
  EXPECT_EQ(fixture.Value(33, 3), "0.013");
  EXPECT_EQ(fixture.state.manningN, 0.013f);
}

TEST(ColumnValues, DepthBandsAreMeasuredOnceTheNetworkIsSolved) {
  CatalogueFixture fixture;
  // Before a solve the band columns show 0.00, as the list above expects of column 53, so the
  // 100.00 is what proves that the depths were measured.
  fixture.state.solveState = 2;
  // Line 3 lies 2.9 to 3.0 m deep over a base depth of 1 m: wholly in the band 2 to 3 m.
  EXPECT_EQ(fixture.Value(48, 3), "100.00");
  EXPECT_EQ(fixture.Value(47, 3), "0.00");
  EXPECT_EQ(fixture.Value(53, 3), "0.00");
  EXPECT_TRUE(fixture.items[46].value.IsBlank());  // each band column writes only itself
}

TEST(ColumnValues, BeforeTheDesignTablesExistOnlyRecordQuantitiesShow) {
  CatalogueFixture fixture;
  // With both tables empty a line number that is valid for the records has no result or link row,
  // so columns that need one have to show nothing instead of indexing.
  fixture.state.results.clear();
  fixture.state.links.clear();
  EXPECT_EQ(fixture.Value(39, 3), "0.0050");
  EXPECT_EQ(fixture.Value(33, 3), "0.013");
  EXPECT_EQ(fixture.Value(31, 3), "300");
  for (int code : {27, 30, 36, 46, 103, 105, 107}) EXPECT_EQ(fixture.Value(code, 3), "") << code;
}

TEST(ColumnValues, DrawingNumberFollowsTheSheetScale) {
  CatalogueFixture fixture;
  // At scale 1 the number is that of the sheet itself, 5, where the fixture's scale of 0.5 gives
  // 2.
  fixture.state.sheetScale = 1.0;
  EXPECT_EQ(fixture.Value(105, 3), " 5");
}

}  // namespace
}  // namespace duvra::catalogue
