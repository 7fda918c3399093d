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

// A table that grows from the heap into a mapping of its own keeps every value on the way, and a
// mapped table starts on a 2 MB boundary (so that the system can give it large pages).
TEST(LargeTablesTest, GrowingTableKeepsItsValuesAcrossTheThreshold) {
  LargeVector<std::uint64_t> table;
  const std::size_t count = 3 * kLargeTableBytes / sizeof(std::uint64_t) + 5;
  for (std::size_t i = 0; i < count; ++i) table.push_back(i * 7919);
  for (std::size_t i = 0; i < count; i += 4097) ASSERT_EQ(table[i], i * 7919) << i;
  EXPECT_EQ(table.back(), (count - 1) * 7919);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % kLargePageBytes, 0u);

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

// The mappings of this process that are marked for 2 MB pages, from /proc/self/smaps.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool hugePages = false;
};

std::vector<Mapping> Mappings() {
  std::vector<Mapping> mappings;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') {
      mappings.push_back({start, end, false});
    } else if (line.rfind("VmFlags:", 0) == 0 && !mappings.empty()) {
      mappings.back().hugePages = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return mappings;
}

// Bytes of [from, to) in mappings marked for 2 MB pages.
std::uintptr_t MarkedBytes(std::uintptr_t from, std::uintptr_t to) {
  std::uintptr_t marked = 0;
  for (const Mapping& m : Mappings()) {
    if (m.hugePages && m.end > from && m.start < to)
      marked += std::min(m.end, to) - std::max(m.start, from);
  }
  return marked;
}

std::uintptr_t HeapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Where the program's heap is glibc's (not under the address sanitizer, whose allocator is its
// own).
bool GlibcHeap() {
#if defined(__GLIBC__) && !defined(DUVRA_ADDRESS_SANITIZER)
  return true;
#else
  return false;
#endif
}

// Where the program's heap is glibc's, growing at its end, and the system has 2 MB pages to give.
bool HeapGrowsAtItsEnd() {
  return GlibcHeap() && std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
}

// Entities, cell texts and records fill the heap in small pieces: all it grows by is marked for
// 2 MB pages by the time much of it is written, without the code that asks for the memory saying
// so; so is a block large enough to be mapped on its own.
TEST(HeapPagesTest, WhatTheHeapGrowsByIsMarkedForLargePages) {
  if (!HeapGrowsAtItsEnd()) GTEST_SKIP() << "no glibc heap growing at its end, or no 2 MB pages";
  const LargePageHeap heap;
  const std::uintptr_t from = HeapEnd();
  std::vector<std::unique_ptr<char[]>> pieces;
  while (HeapEnd() < from + (std::uintptr_t{140} << 20)) pieces.emplace_back(new char[48]);
  // A block of some size is advised as it is taken: a growth of the heap the small pieces left
  // unadvised (they are looked at every so often) is now.
  const std::unique_ptr<char[]> table(new char[std::size_t{1} << 20]);
  const std::uintptr_t to = HeapEnd();
  EXPECT_EQ(MarkedBytes(from, to), to - from);

  const std::size_t large = std::size_t{40} << 20;
  const std::unique_ptr<char[]> mapped(new char[large]);
  const auto start = reinterpret_cast<std::uintptr_t>(mapped.get());
  const std::uintptr_t inner = (start + 4095) / 4096 * 4096;
  const std::uintptr_t innerEnd = (start + large) / 4096 * 4096;
  EXPECT_EQ(MarkedBytes(inner, innerEnd), innerEnd - inner);
}

// While a HeapFilledAhead lives, what the heap grows by is given memory by another thread: a
// block taken from the heap's growth is held in memory before its owner writes it.
TEST(HeapPagesTest, TheHeapsGrowthIsFilledInAheadOfItsUse) {
  if (!HeapGrowsAtItsEnd()) GTEST_SKIP() << "no glibc heap growing at its end, or no 2 MB pages";
  const LargePageHeap heap;
  const HeapFilledAhead filled;
  constexpr std::size_t kBytes = std::size_t{24} << 20;  // from the heap, below its mapping bound
  // A block from what the heap grows by, not from memory it held already.
  const std::uintptr_t end = HeapEnd();
  std::vector<std::unique_ptr<char[]>> blocks;
  do blocks.emplace_back(new char[kBytes]);
  while (reinterpret_cast<std::uintptr_t>(blocks.back().get()) < end && blocks.size() < 20);
  const char* block = blocks.back().get();
  ASSERT_GE(reinterpret_cast<std::uintptr_t>(block), end);
  // The allocator wrote the block's first page and the one after it; nothing else was written.
  const char* inner = block + 8192;
  const std::size_t innerBytes = kBytes - 3 * 8192;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t held = 0;
  for (int wait = 0; wait < 1000 && held < innerBytes / page; ++wait) {
    held = ResidentPages(inner, innerBytes);
    if (held < innerBytes / page) ::usleep(10'000);
  }
  EXPECT_GE(held, innerBytes / page);
}

// The heap grows by tens of megabytes at a time, more than a small drawing uses: what is filled in
// keeps a lead of a few megabytes ahead of the blocks handed out, and the rest of the growth stays
// untouched until blocks reach it.
TEST(HeapPagesTest, OnlyALeadAheadOfTheBlocksHandedOutIsFilledIn) {
  if (!HeapGrowsAtItsEnd()) GTEST_SKIP() << "no glibc heap growing at its end, or no 2 MB pages";
  const LargePageHeap heap;
  const HeapFilledAhead filled;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  const std::uintptr_t end = HeapEnd();
  std::vector<std::unique_ptr<char[]>> blocks;
  do blocks.emplace_back(new char[kBlock]);
  while (reinterpret_cast<std::uintptr_t>(blocks.back().get()) < end && blocks.size() < 200);
  const auto blockEnd = reinterpret_cast<std::uintptr_t>(blocks.back().get()) + kBlock;
  constexpr std::uintptr_t kFar = std::uintptr_t{32} << 20;
  ASSERT_GE(HeapEnd(), blockEnd + kFar + kBlock) << "the heap grew by less than expected";
  const auto residentAt = [](std::uintptr_t from, std::uintptr_t bytes) {
    return ResidentPages(reinterpret_cast<const void*>(from), bytes);
  };
  // The filling reaches past the block and then rests: the pages held stop changing.
  std::size_t held = 0;
  for (int wait = 0, unchanged = 0; wait < 500 && unchanged < 5; ++wait) {
    ::usleep(20'000);
    const std::size_t now = residentAt(blockEnd, HeapEnd() - blockEnd);
    unchanged = now == held && now > 0 ? unchanged + 1 : 0;
    held = now;
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_GE(residentAt(blockEnd, kBlock), kBlock / page);
  EXPECT_EQ(residentAt(blockEnd + kFar, kBlock), 0u);
}

// Memory one command frees serves the next: the heap neither gives it back nor grows for it, and
// writing it again takes no page faults.
TEST(HeapPagesTest, FreedHeapIsReusedWithoutGrowing) {
  if (!HeapGrowsAtItsEnd()) GTEST_SKIP() << "no glibc heap growing at its end, or no 2 MB pages";
  KeepFreedHeapForReuse();
  constexpr std::size_t kPieces = 50'000;
  const auto fill = [] {
    std::vector<std::unique_ptr<char[]>> pieces;
    pieces.reserve(kPieces);
    for (std::size_t i = 0; i < kPieces; ++i) {
      pieces.emplace_back(new char[1000]);
      std::fill_n(pieces.back().get(), 1000, static_cast<char>(i));
    }
    return pieces;
  };
  fill();
  const std::uintptr_t end = HeapEnd();
  const long faults = MinorFaults();
  const auto again = fill();
  EXPECT_EQ(HeapEnd(), end);
  EXPECT_LT(MinorFaults() - faults, 100);  // against 12,000 pages of 4 KB written
}

// Of blocks `fill` makes on a worker thread and frees there, the share that the main thread's
// next blocks from `fill` lie among.
template <class Fill>
double ShareOfWorkersFreedBlocksReused(const Fill& fill) {
  // The span the worker's blocks took (the worker's own small caches come first).
  const char* workerFrom = nullptr;
  const char* workerTo = nullptr;
  std::thread([&] {
    const auto pieces = fill();
    const auto [first, last] =
        std::minmax_element(pieces.begin(), pieces.end(),
                            [](const auto& a, const auto& b) { return a.get() < b.get(); });
    workerFrom = first->get();
    workerTo = last->get() + 1;
  }).join();
  const auto again = fill();
  const auto reused = std::count_if(again.begin(), again.end(), [&](const auto& piece) {
    return piece.get() >= workerFrom && piece.get() < workerTo;
  });
  return static_cast<double>(reused) / static_cast<double>(again.size());
}

// What a worker thread frees serves the blocks the main thread asks for next: every thread takes
// its blocks from the one heap, not from a heap of its own that keeps what it freed for itself.
TEST(HeapPagesTest, BlocksAWorkerThreadFreedServeTheMainThread) {
  if (!GlibcHeap()) GTEST_SKIP() << "not glibc's heap";
  const auto fill = [] {
    std::vector<std::unique_ptr<char[]>> pieces;
    pieces.reserve(20'000);
    for (int i = 0; i < 20'000; ++i) {
      pieces.emplace_back(new char[1000]);
      std::fill_n(pieces.back().get(), 1000, static_cast<char>(i));
    }
    return pieces;
  };
  // In a process of its own, started afresh as a program is: a thread that took blocks before
  // the call has a heap of its own, which later threads are given when it ends.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KeepFreedHeapForReuse();
        std::exit(ShareOfWorkersFreedBlocksReused(fill) >= 0.9 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// A mapped table about to grow has the pages of its next entries given memory by the thread that
// fills the heap, while a HeapFilledAhead lives, and only those; with none living nothing is.
TEST(HeapPagesTest, ATablesNextPagesAreFilledAheadWhileTheHeapIsFilledAhead) {
  GrowingTable<std::uint64_t> table;
  const std::size_t count = 4 * kLargeTableBytes / sizeof(std::uint64_t);
  table.reserve(count);
  table.push_back(1);
  const std::size_t next = kLargePageBytes / sizeof(std::uint64_t);  // entries of one 2 MB page
  const auto start = reinterpret_cast<std::uintptr_t>(table.data());
  if (!FillPagesNow(start, start + 4096)) GTEST_SKIP() << "the system cannot fill pages ahead";
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const void* ahead = table.data() + next;  // the 2 MB pages after the one written
  const std::size_t aheadBytes = 2 * kLargePageBytes;
  table.FillAhead(3 * next - 1);  // up to the end of the third 2 MB page
  ::usleep(50'000);
  EXPECT_EQ(ResidentPages(ahead, aheadBytes), 0u) << "filled with no HeapFilledAhead living";
  {
    const HeapFilledAhead filled;
    table.FillAhead(3 * next - 1);  // up to the end of the third 2 MB page
    std::size_t held = 0;
    for (int wait = 0; wait < 1000 && held < aheadBytes / page; ++wait) {
      held = ResidentPages(ahead, aheadBytes);
      if (held < aheadBytes / page) ::usleep(10'000);
    }
    EXPECT_EQ(held, aheadBytes / page);
  }
  EXPECT_EQ(ResidentPages(table.data() + 3 * next, kLargePageBytes), 0u)
      << "filled beyond the entries";
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], 1u);
}

}  // namespace
}  // namespace duvra::support
