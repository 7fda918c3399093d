#include "support/large_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace duvra::support {
namespace {

// A table that grows from the heap into a mapping of its own keeps every value on the way, and a
// mapped table starts on a 2 MB boundary (so that the system can give it large pages).
TEST(LargeTablesTest, GrowingTableKeepsItsValuesAcrossTheThreshold) {
  LargeVector<std::uint64_t> table;
  const std::size_t count = 3 * kLargeTableBytes / sizeof(std::uint64_t) + 5;
  for (std::size_t i = 0; i < count; ++i) table.push_back(i * 7919);
  for (std::size_t i = 0; i < count; i += 4097) ASSERT_EQ(table[i], i * 7919) << i;
  EXPECT_EQ(table.back(), (count - 1) * 7919);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % (std::uintptr_t{2} << 20), 0u);

  LargeVector<std::uint64_t> small(10, 3);
  small.insert(small.end(), table.begin(), table.begin() + 2);
  EXPECT_EQ(small[10], 0u);
  EXPECT_EQ(small[11], 7919u);
  table.clear();
  table.shrink_to_fit();
  EXPECT_EQ(table.capacity(), 0u);
}

}  // namespace
}  // namespace duvra::support
