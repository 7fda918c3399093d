#include "support/growing_table.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace duvra::support {
namespace {

std::uintptr_t Address(const void* at) { return reinterpret_cast<std::uintptr_t>(at); }

// A table grown entry by entry from the heap through many growths of its mapping keeps every
// entry, whether it grew where it stood or its pages were moved (the addresses after it taken),
// and stays on a 2 MB boundary.
TEST(GrowingTableTest, GrowingKeepsEveryEntryAcrossTheThresholdAndMappings) {
  GrowingTable<std::uint64_t> table;
  const auto valueAt = [](std::size_t i) { return i * 7919 + 1; };
  const std::size_t count = 3 * kLargeTableBytes / sizeof(std::uint64_t) + 5;
  for (std::size_t i = 0; i < count; ++i) {
    table.push_back(valueAt(i));
    if (table.capacity() * sizeof(std::uint64_t) >= kLargeTableBytes) {
      ASSERT_EQ(Address(table.data()) % kLargePageBytes, 0u) << i;
    }
  }
  const std::uintptr_t mappedEnd =
      Address(table.data()) + (table.capacity() * sizeof(std::uint64_t) + kLargePageBytes - 1) /
                                  kLargePageBytes * kLargePageBytes;
  void* blocker = ::mmap(reinterpret_cast<void*>(mappedEnd), 4096, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_NE(blocker, MAP_FAILED);
  const std::uint64_t* before = table.data();
  table.resize(2 * table.capacity());
  EXPECT_NE(table.data(), before);  // moved
  ::munmap(blocker, 4096);
  EXPECT_EQ(Address(table.data()) % kLargePageBytes, 0u);
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(table[i], valueAt(i)) << i;
  EXPECT_TRUE(std::all_of(table.begin() + static_cast<std::ptrdiff_t>(count), table.end(),
                          [](std::uint64_t v) { return v == 0; }));
  table.back() = 5;
  table.reserve(3 * table.capacity());
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(table[i], valueAt(i)) << i;
  EXPECT_EQ(table.back(), 5u);
}

// Entries added by resizing are zero, also where the table held others before it shrank: in a
// fresh mapping, in the part a growth added, and in memory from the heap.
TEST(GrowingTableTest, EntriesAddedAreZeroWhereverTheyWereWrittenBefore) {
  for (const std::size_t start : {std::size_t{100}, kLargeTableBytes / sizeof(std::uint32_t)}) {
    GrowingTable<std::uint32_t> table;
    table.assign(start, 0xABCDu);
    table.resize(start / 2);
    table.resize(3 * start);  // grown past the capacity
    EXPECT_EQ(table[start / 2 - 1], 0xABCDu);
    EXPECT_TRUE(std::all_of(table.begin() + start / 2, table.end(), [](std::uint32_t v) {
      return v == 0;
    })) << start;
    table.assign(table.size(), 7u);
    table.clear();
    table.resize(table.capacity());  // within the capacity, over entries written
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](std::uint32_t v) { return v == 0; }))
        << start;
  }
}

// Entries given back: in a table mapped on its own, the pages wholly inside them leave the memory
// the system holds for it and read as zero, the entries around them keep their values, and the
// table takes entries there again; a table in the heap keeps them all as they are.
TEST(GrowingTableTest, EntriesGivenBackLeaveTheMemoryHeldAndReadZero) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / sizeof(std::uint32_t);
  const auto valueAt = [](std::size_t i) { return static_cast<std::uint32_t>(i * 7 + 1); };
  GrowingTable<std::uint32_t> mapped;
  const std::size_t count = 2 * kLargeTableBytes / sizeof(std::uint32_t);
  for (std::size_t i = 0; i < count; ++i) mapped.push_back(valueAt(i));
  const std::size_t heldFull = mapped.HeldBytes();
  EXPECT_GE(heldFull, count * sizeof(std::uint32_t));
  // From the middle of one page to the middle of another: the pages between go.
  const std::size_t first = 10 * page + 3, last = count - 5 * page - 7;
  mapped.GiveBack(first, last);
  const std::size_t pagesGone = (last / page) - (first / page + 1);
  EXPECT_EQ(mapped.HeldBytes(), heldFull - pagesGone * page * sizeof(std::uint32_t));
  mapped[count / 2] = 99;
  EXPECT_EQ(mapped.HeldBytes(), heldFull - (pagesGone - 1) * page * sizeof(std::uint32_t));
  // (Read, a page given back maps the system's zero page, which counts as held from then on.)
  for (std::size_t i = 0; i < count; ++i) {
    const bool gone = i >= (first / page + 1) * page && i < last / page * page;
    ASSERT_EQ(mapped[i], i == count / 2 ? 99u : gone ? 0u : valueAt(i)) << i;
  }

  GrowingTable<std::uint32_t> inHeap;
  for (std::size_t i = 0; i < 4 * page; ++i) inHeap.push_back(valueAt(i));
  const std::size_t heapHeld = inHeap.HeldBytes();
  inHeap.GiveBack(0, inHeap.size());
  EXPECT_EQ(inHeap.HeldBytes(), heapHeld);
  for (std::size_t i = 0; i < inHeap.size(); ++i) ASSERT_EQ(inHeap[i], valueAt(i)) << i;
}

// Copies, moves and the tail erasure the standard algorithms leave to it.
TEST(GrowingTableTest, CopiesMovesAndErasesAsAVectorDoes) {
  GrowingTable<int> table;
  std::vector<int> expected;
  for (int i = 0; i < 5000; ++i) {
    table.push_back(i % 7);
    expected.push_back(i % 7);
  }
  GrowingTable<int> copy = table;
  const auto unique = std::unique(copy.begin(), copy.end());
  copy.erase(unique, copy.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), expected.begin(), expected.end()));
  EXPECT_EQ(table.size(), 5000u);

  GrowingTable<int> moved = std::move(table);
  EXPECT_EQ(moved.size(), 5000u);
  EXPECT_EQ(moved.back(), 4999 % 7);
  EXPECT_TRUE(table.empty());  // NOLINT(bugprone-use-after-move): a moved-from table is empty
  moved = copy;
  EXPECT_EQ(moved.size(), copy.size());
}

}  // namespace
}  // namespace duvra::support
