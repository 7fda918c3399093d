#include "support/large_tables.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/address_sanitizer.h"
#include "support/growing_table.h"

namespace duvra::support {
namespace {

// A table that grows from the heap into a mapping of its own keeps every value on the way.
TEST(LargeTablesTest, GrowingTableKeepsItsValuesAcrossTheThreshold) {
  LargeVector<std::uint64_t> table;
  const std::size_t count = 3 * kLargeTableBytes / sizeof(std::uint64_t) + 5;
  for (std::size_t i = 0; i < count; ++i) table.push_back(i * 7919);
  for (std::size_t i = 0; i < count; i += 4097) ASSERT_EQ(table[i], i * 7919) << i;
  EXPECT_EQ(table.back(), (count - 1) * 7919);

  LargeVector<std::uint64_t> small(10, 3);
  small.insert(small.end(), table.begin(), table.begin() + 2);
  EXPECT_EQ(small[10], 0u);
  EXPECT_EQ(small[11], 7919u);
  table.clear();
  table.shrink_to_fit();
  EXPECT_EQ(table.capacity(), 0u);
}

// A record of the line tables' kind: value-initialised it is all zero bytes.
struct Record {
  float level = 0.0f;
  std::int32_t number = 0;
  char name[20] = {};
};

// Pages of the range that the system holds in memory (a page never written is not held).
std::size_t ResidentPages(const void* start, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + bytes;
  std::vector<unsigned char> held((end - first + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(first), end - first, held.data()) != 0) return held.size();
  return static_cast<std::size_t>(
      std::count_if(held.begin(), held.end(), [](unsigned char h) { return (h & 1) != 0; }));
}

bool AllZero(const LargeVector<Record>& table) {
  return std::all_of(table.begin(), table.end(), [](const Record& r) {
    return r.level == 0.0f && r.number == 0 && r.name[0] == '\0' && r.name[19] == '\0';
  });
}

// A table mapped fresh is zero already: its records are not written, so no page of it is held
// until a record is set; one that reuses freed memory is zero all the same.
TEST(LargeTablesTest, FreshTableIsNotWrittenWithZerosAndReusedOneReadsZero) {
  const std::size_t count = 3 * kLargeTableBytes / sizeof(Record);
  {
    LargeVector<Record> fresh(count);
    EXPECT_EQ(ResidentPages(fresh.data(), count * sizeof(Record)), 0u);
    EXPECT_TRUE(AllZero(fresh));
    for (Record& r : fresh) r = Record{1.5f, 7, {'M', 'H'}};
    // An element made again where one was is written, fresh memory or not.
    fresh.pop_back();
    fresh.resize(count);
    EXPECT_EQ(fresh.back().number, 0);
  }
  LargeVector<Record> reused(count);
  EXPECT_TRUE(AllZero(reused));
  LargeVector<Record> grown(count / 2, Record{2.5f, 3, {}});
  grown.resize(count);
  EXPECT_EQ(grown[count / 2 - 1].number, 3);
  EXPECT_EQ(grown[count / 2].number, 0);
}

}  // namespace
}  // namespace duvra::support
