/*
 * Checks the storage and starting state of the network's records and tables, the ordering of
 * diameter rows and the start-up values of the panel state. Field types and text widths are
 * checked while compiling, the rest at run time on objects each test builds for itself. The tables
 * keep element 0 apart and count their rows from 1, which the resizing and ordering tests rely on.
 */
#include "model/network.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "model/panel_state.h"

namespace duvra::model {
namespace {

// Storage the records promise to their readers.
static_assert(std::is_same_v<decltype(SewerLine::length), float>);
static_assert(std::is_same_v<decltype(SewerLine::x1), float>);
static_assert(std::is_same_v<decltype(SewerLine::lateralNumber), std::int16_t>);
static_assert(std::is_same_v<decltype(SewerLine::packageNumber), std::int16_t>);
static_assert(std::is_same_v<decltype(SewerLine::diaOption), std::int16_t>);
// The width is the number of characters a text field holds: shorter text is filled up with blanks
// and longer text is cut.
static_assert(decltype(SewerLine::lateralName)::kWidth == 40);
static_assert(decltype(SewerLine::status)::kWidth == 7);
static_assert(decltype(SewerLine::fromManhole)::kWidth == 20);
static_assert(decltype(SewerLine::asbuiltMaterial)::kWidth == 8);
static_assert(decltype(SewerLine::reverseMark)::kWidth == 1);
static_assert(std::is_same_v<decltype(NetworkTables::lineCount), std::int32_t>);

// Text() returns the full width, so a field never written reads as NUL characters, neither an
// empty string nor the blanks that follow an assigned text.
TEST(SewerLine, FreshRecordIsZeroWithNulTexts) {
  const SewerLine line;
  EXPECT_EQ(line.sheetName.Text(), std::string(10, '\0'));
  EXPECT_EQ(line.lateralName.Text(), std::string(40, '\0'));
  EXPECT_EQ(line.asbuiltTo.Text(), std::string(8, '\0'));
  EXPECT_EQ(line.length, 0.0f);
  EXPECT_EQ(line.diaOption, 0);
  EXPECT_EQ(line.asbuiltLength, 0.0f);
}

TEST(SewerLine, ManholeNameKeptWholeIn20AndCutIn8) {
  SewerLine line;
  const std::string name = "MH-A12345678";  // 12 characters
  line.fromManhole = name;
  line.asbuiltFrom = name;
  // 12 characters and 8 blanks make the width of 20, while the field of width 8 keeps just the
  // first 8 characters.
  EXPECT_EQ(line.fromManhole.Text(), name + std::string(8, ' '));
  EXPECT_EQ(line.asbuiltFrom.Text(), "MH-A1234");
}

// A flag is found at either position and in lower case, though asked for in upper case. The last
// check shows that assigning "sd" replaces the earlier "e" entirely.
TEST(SewerLine, StatusFlagsAnyCase) {
  SewerLine line;
  line.status = "e";
  EXPECT_TRUE(line.status.HasFlag('E'));
  line.status = "sd";
  EXPECT_TRUE(line.status.HasFlag('S'));
  EXPECT_TRUE(line.status.HasFlag('D'));
  EXPECT_FALSE(line.status.HasFlag('E'));
}

TEST(NetworkTables, StartEmptyAndResizeFresh) {
  NetworkTables tables;
  EXPECT_TRUE(tables.sewerLines.empty());
  EXPECT_EQ(tables.lineCount, 0);
  EXPECT_EQ(tables.diameterCount, 0);
  // Element 0 and twenty usable rows.
  EXPECT_EQ(tables.diameterTable.size(), 21u);
  EXPECT_EQ(tables.diameterAuxTable[20].values.size(), 21u);

  tables.ResizeSewerLines(11);
  tables.sewerLines[3].length = 12.5f;
  tables.sewerLines[3].toManhole = "B";
  tables.lineCount = 3;
  // The size is the same as before, so a bare std::vector resize would leave record 3 as it was;
  // the records have to be rebuilt and the count cleared.
  tables.ResizeSewerLines(11);  // a new load: nothing of the old records survives
  EXPECT_EQ(tables.sewerLines.size(), 11u);
  EXPECT_EQ(tables.lineCount, 0);
  EXPECT_EQ(tables.sewerLines[3], SewerLine{});

  tables.ResizeOtherSewerLines(0);  // element 0 always exists
  EXPECT_EQ(tables.otherSewerLines.size(), 1u);
}

// Positions 0, 3 and 9 reach named fields, and 10 to 27 cover the depth totals: position 27 is
// depthTotals[27 - 10], that is entry 17. Position 28 is the first past the end and throws, as
// does a negative one.
TEST(DiameterRow, FieldsByPosition) {
  DiameterRow row;
  row.Field(0) = 200;
  row.Field(3) = 0.013f;
  row.Field(9) = 55;
  row.Field(10) = 1;
  row.Field(27) = 2;
  EXPECT_EQ(row.diameter, 200.0f);
  EXPECT_EQ(row.manningN, 0.013f);
  EXPECT_EQ(row.mhConsCost, 55.0f);
  EXPECT_EQ(row.depthTotals[0], 1.0f);
  EXPECT_EQ(row.depthTotals[17], 2.0f);
  const DiameterRow& constRow = row;
  EXPECT_EQ(constRow.Field(27), 2.0f);
  EXPECT_THROW(row.Field(28), std::out_of_range);
  EXPECT_THROW(row.Field(-1), std::out_of_range);
}

struct OrderCase {
  std::vector<float> diameters;  // rows 1..n as read
  std::vector<float> ordered;
};

class OrderDiameterRowsTest : public ::testing::TestWithParam<OrderCase> {};

// The slope is derived from the diameter, so a sort that moved diameters alone would be caught.
// With 400, 200, 300 as input, row 1 starts with slope 0.4 and must end as 200 with slope 0.2.
// Both sides do the same float division, so exact equality is sound.
TEST_P(OrderDiameterRowsTest, AscendingWithRowZeroAtDiameterZero) {
  NetworkTables tables;
  const auto& input = GetParam().diameters;
  for (std::size_t k = 0; k < input.size(); ++k) {
    tables.diameterTable[k + 1].diameter = input[k];
    tables.diameterTable[k + 1].minSlope = input[k] / 1000;  // travels with its row
  }
  tables.diameterCount = static_cast<std::int32_t>(input.size());
  OrderDiameterRows(tables);
  for (std::size_t k = 0; k < GetParam().ordered.size(); ++k) {
    EXPECT_EQ(tables.diameterTable[k + 1].diameter, GetParam().ordered[k]);
    EXPECT_EQ(tables.diameterTable[k + 1].minSlope, GetParam().ordered[k] / 1000);
  }
  EXPECT_EQ(tables.diameterTable[0].diameter, 0.0f);
}

// Covers no rows, a single row, unsorted rows, equal diameters, and twenty rows in descending
// order, which fill the table up to its last element.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderDiameterRowsTest,
    ::testing::Values(OrderCase{{}, {}}, OrderCase{{300}, {300}},
                      OrderCase{{400, 200, 300}, {200, 300, 400}},
                      OrderCase{{250, 250, 150}, {150, 250, 250}},
                      OrderCase{{1000, 900, 800, 700, 600, 500, 400, 350, 300, 250,
                                 200,  150, 125, 110, 100, 90,  80,  75,  63,  50},
                                {50,  63,  75,  80,  90,  100, 110, 125, 150, 200,
                                 250, 300, 350, 400, 500, 600, 700, 800, 900, 1000}}));

TEST(PanelState, StartUpValues) {
  const PanelState state;
  EXPECT_EQ(state.lastStep, 15);
  EXPECT_EQ(state.excelMode, 0);
  EXPECT_EQ(state.upToDown, 0);
  EXPECT_TRUE(state.settingsPath.empty());
}

}  // namespace
}  // namespace duvra::model
