// The tables' named column lists give the catalogue numbers each table shows.

#include <gtest/gtest.h>

#include <numeric>

#include "tables/table_definitions.h"

namespace duvra::tables {
namespace {

std::vector<int> Numbers(int first, int last) {
  std::vector<int> codes(static_cast<std::size_t>(last - first + 1));
  std::iota(codes.begin(), codes.end(), first);
  return codes;
}

TEST(TableDefinitions, FixedTablesShowTheirCatalogueNumbers) {
  model::ProjectCriteria counted;
  counted.population1Type = 0;
  counted.population2Type = 1;
  EXPECT_EQ(SewerColumns(counted),
            (std::vector<int>{1, 2, 37, 38, 40, 54, 3, 5, 7, 9, 31, 32, 58, 41, 59}));
  model::ProjectCriteria uncounted;
  uncounted.population1Type = 3;
  uncounted.population2Type = 3;
  EXPECT_EQ(SewerColumns(uncounted),
            (std::vector<int>{1, 2, 37, 38, 40, 54, 3, 7, 31, 32, 58, 41, 59}));

  EXPECT_EQ(DiameterColumns(0), (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67, 101, 102}));
  EXPECT_EQ(DiameterColumns(1), (std::vector<int>{60, 62, 63, 64, 65, 66, 67, 101, 102}));
  EXPECT_EQ(DiameterColumns(2), (std::vector<int>{60, 62, 64, 65, 66, 67, 101, 102}));
  EXPECT_TRUE(DiameterColumns(3).empty());
  EXPECT_TRUE(DiameterColumns(-1).empty());

  EXPECT_EQ(LateralColumns(), Numbers(88, 99));
  EXPECT_EQ(AsbuiltColumns(), Numbers(112, 122));
  std::vector<int> output = Numbers(1, 59);
  for (const auto& part : {Numbers(103, 110), Numbers(68, 71)}) {
    output.insert(output.end(), part.begin(), part.end());
  }
  EXPECT_EQ(OutputColumns(), output);
}

TEST(TableDefinitions, ReportTablesTakeTheirSlotsOfTheColumnLists) {
  model::SettingsTables settings;
  auto& lists = settings.columnLists;
  lists[1].t1 = 31;
  lists[3].t1 = -40;  // a negative code keeps its sign
  lists[4].t1 = 72;   // outside the catalogue's report columns
  lists[5].t1 = 106;  // between the low and the high columns
  lists[6].t1 = 119;
  lists[1].custom = 59;  // above the custom table's 58
  lists[2].custom = 58;
  lists[1].t4 = 2.5f;  // T4 holds floats, rounded half to even
  lists[2].t4 = 71.9f;
  lists[3].t4 = 106.0f;
  EXPECT_EQ(ReportColumns(GridButton::T1, settings), (std::vector<int>{31, 0, -40, 0, 0, 119}));
  EXPECT_EQ(ReportColumns(GridButton::Custom, settings), (std::vector<int>{0, 58}));
  EXPECT_EQ(ReportColumns(GridButton::T4, settings), (std::vector<int>{2, 72}));
  EXPECT_TRUE(ReportColumns(GridButton::Edit, settings).empty());
}

}  // namespace
}  // namespace duvra::tables
