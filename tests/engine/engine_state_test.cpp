#include "engine/engine_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace duvra::engine {
namespace {

template <class Table>
bool AllZero(const Table& table) {
  using Row = typename Table::value_type;
  static const Row kZero{};
  for (const Row& row : table)
    if (std::memcmp(&row, &kZero, sizeof(Row)) != 0) return false;
  return true;
}

// Results and links of a load before never survive the reset for the next, whether the tables
// come from the heap (a few lines) or are mapped on their own (100,000 lines), and whether the
// reset keeps, grows or shrinks them.
TEST(EngineState, ResetLineTablesLeavesEveryRowZero) {
  for (const std::int32_t first : {3, 100'000}) {
    for (const std::int32_t second : {3, 100'000, 150'000}) {
      EngineState state;
      state.ResetLineTables(first);
      for (LineResult& result : state.results) result.qDesign = 7.5f;
      for (LineLink& link : state.links) link.downLine = 9;
      state.solveState = 2;

      state.ResetLineTables(second);

      SCOPED_TRACE(testing::Message() << first << " lines, then " << second);
      ASSERT_EQ(state.results.size(), static_cast<std::size_t>(second) + 1);
      ASSERT_EQ(state.links.size(), static_cast<std::size_t>(second) + 1);
      EXPECT_TRUE(AllZero(state.results));
      EXPECT_TRUE(AllZero(state.links));
      EXPECT_EQ(state.solveState, 0);
    }
  }
}

}  // namespace
}  // namespace duvra::engine
