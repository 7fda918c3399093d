#include "support/near_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "support/address_sanitizer.h"

namespace duvra::support {
namespace {

struct Record {
  std::uint64_t number = 0;
  char name[40] = {};
};

// A pointer stored and read back gives the same object, null included, for blocks of every pool
// and for one taken whole.
TEST(NearHeap, PointersReadBackAsStored) {
  EXPECT_EQ(NearPointer<Record>().Get(), nullptr);
  EXPECT_EQ(NearPointer<Record>(nullptr).Get(), nullptr);
  std::vector<std::pair<void*, std::size_t>> blocks;
  for (const std::size_t bytes : {1, 8, 24, 48, 96, 1016, 1024, 1025, 4096, 100000}) {
    void* block = NearAllocate(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << bytes;
    std::memset(block, 0x5A, bytes);  // writable, the whole of it
    NearPointer<Record> pointer;
    pointer = static_cast<Record*>(block);
    EXPECT_EQ(pointer.Get(), block) << bytes;
    EXPECT_EQ(static_cast<Record*>(pointer), block) << bytes;
    blocks.emplace_back(block, bytes);
  }
  for (const auto& [block, bytes] : blocks) NearFree(block, bytes);

  auto* record = static_cast<Record*>(NearAllocate(sizeof(Record)));
  ::new (record) Record{77, "MH-1"};
  const NearPointer<Record> pointer(record);
  EXPECT_EQ(pointer->number, 77u);
  EXPECT_STREQ((*pointer).name, "MH-1");
  NearPointer<Record> copy = pointer;
  EXPECT_EQ(copy.Get(), record);
  copy = nullptr;
  EXPECT_EQ(copy.Get(), nullptr);
  NearFree(record, sizeof(Record));
}

#if !defined(DUVRA_ADDRESS_SANITIZER)

// A pointer holds a distance in steps of 8 bytes: an object gigabytes into the range (past 4 GB,
// where a distance in bytes would no longer fit in 32 bits) reads back as it was stored. A block
// freed serves the next request of its size.
TEST(NearHeap, ObjectsFarApartReadBackAndFreedBlocksServeAgain) {
  constexpr std::size_t kFar = std::size_t{5} << 30;
  void* spacer = nullptr;
  try {
    spacer = NearAllocate(kFar);  // writable but never written: no memory taken
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "no room for a range of 5 GB";
  }
  // Large enough to take chunks of its own, which come after the spacer's.
  constexpr std::size_t kFarBytes = 300000;
  auto* far = static_cast<Record*>(NearAllocate(kFarBytes));
  ASSERT_GT(reinterpret_cast<char*>(far) - static_cast<char*>(spacer),
            static_cast<std::ptrdiff_t>(std::size_t{4} << 30));
  far->number = 12345;
  const NearPointer<Record> pointer(far);
  EXPECT_EQ(pointer.Get(), far);
  EXPECT_EQ(pointer->number, 12345u);

  NearFree(far, kFarBytes);
  EXPECT_EQ(NearAllocate(kFarBytes), far);
  NearFree(spacer, kFar);
  EXPECT_EQ(NearAllocate(kFar), spacer);
  void* small = NearAllocate(56);
  NearFree(small, 56);
  EXPECT_EQ(NearAllocate(49), small);  // the same pool: sizes are rounded to 8 bytes
}

// Freeing every block of many chunks gives their memory back: the held count falls to where it
// was, the pages leave the resident set, and the chunks serve blocks of another size afterwards.
TEST(NearHeap, ChunksWhoseBlocksAreAllFreedGoBackToTheSystem) {
  const auto resident = [] {
    long pages = 0;
    long residentPages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1L;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &residentPages);
    std::fclose(statm);
    return read == 2 ? residentPages * ::sysconf(_SC_PAGESIZE) : -1L;
  };
  NearGiveBack();
  const std::size_t heldBefore = NearHeldBytes();
  const long residentBefore = resident();
  constexpr std::size_t kBytes = 40;         // a size no other test uses
  constexpr std::size_t kCount = 1'000'000;  // 40 MB
  std::vector<void*> blocks(kCount);
  for (void*& block : blocks) {
    block = NearAllocate(kBytes);
    std::memset(block, 0x5A, kBytes);
  }
  void* large = NearAllocate(std::size_t{8} << 20);
  std::memset(large, 0x5A, std::size_t{8} << 20);
  EXPECT_GE(NearHeldBytes(), heldBefore + kCount * kBytes + (std::size_t{8} << 20));
  // Every other block first: no chunk is empty yet, nothing goes back.
  for (std::size_t i = 0; i < kCount; i += 2) NearFree(blocks[i], kBytes);
  EXPECT_GE(NearHeldBytes(), heldBefore + kCount * kBytes);
  for (std::size_t i = 1; i < kCount; i += 2) NearFree(blocks[i], kBytes);
  NearFree(large, std::size_t{8} << 20);
  std::vector<void*>().swap(blocks);  // its own 8 MB, mapped apart by the C library
  NearGiveBack();
  EXPECT_EQ(NearHeldBytes(), heldBefore);
  if (residentBefore > 0) {
    EXPECT_LT(resident(), residentBefore + (8L << 20));
  }

  // A chunk given back serves again, blank or not, and keeps what is written in it.
  std::vector<std::uint64_t*> again;
  for (std::size_t i = 0; i < 100000; ++i) {
    auto* block = static_cast<std::uint64_t*>(NearAllocate(72));
    *block = i;
    again.push_back(block);
  }
  for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(*again[i], i);
  for (std::uint64_t* block : again) NearFree(block, 72);
}

// An object made elsewhere cannot be held in four bytes: storing it stops the program rather than
// leaving a pointer to some other object.
TEST(NearHeapDeathTest, StoringAnObjectMadeElsewhereStopsTheProgram) {
  NearFree(NearAllocate(8), 8);  // the range exists
  Record onTheStack;
  auto onTheHeap = std::make_unique<Record>();
  NearPointer<Record> pointer;
  EXPECT_DEATH(pointer = &onTheStack, "near heap did not allocate");
  EXPECT_DEATH(pointer = onTheHeap.get(), "near heap did not allocate");
  auto* block = static_cast<char*>(NearAllocate(64));
  EXPECT_DEATH(pointer = reinterpret_cast<Record*>(block + 4), "near heap did not allocate");
  NearFree(block, 64);
}

#endif

// Threads that make and free blocks at once (the reader and the save make objects on threads of
// their own) each get blocks of their own: every block keeps what its thread wrote.
TEST(NearHeap, ThreadsAllocatingAtOnceGetBlocksOfTheirOwn) {
  constexpr int kThreads = 6;
  constexpr int kBlocks = 20000;
  // The i-th block of thread t: its size, and what the thread writes in it.
  const auto bytesOf = [](int t, int i) { return std::size_t{8} * (1 + (i + t) % 20); };
  const auto mark = [](int t, int i) { return std::uint64_t(t) << 32 | std::uint64_t(i); };
  std::vector<std::vector<NearPointer<std::uint64_t>>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<NearPointer<std::uint64_t>>& mine = made[static_cast<std::size_t>(t)];
      for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<std::uint64_t*>(NearAllocate(bytesOf(t, i)));
        *block = mark(t, i);
        mine.emplace_back(block);
        if (i % 3 == 2) {  // some freed again, for the others to take
          NearFree(mine[mine.size() - 2], bytesOf(t, i - 1));
          mine.erase(mine.end() - 2);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<const void*> distinct;
  for (int t = 0; t < kThreads; ++t) {
    for (const NearPointer<std::uint64_t>& block : made[static_cast<std::size_t>(t)]) {
      const auto i = static_cast<int>(*block & 0xFFFFFFFF);
      EXPECT_EQ(*block, mark(t, i));
      distinct.insert(block.Get());
      NearFree(block, bytesOf(t, i));
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads) * (kBlocks - kBlocks / 3));
}

// The containers whose elements near pointers point to.
TEST(NearHeap, AllocatorServesAContainer) {
  std::set<int, std::less<>, NearAllocator<int>> numbers;
  for (int i = 0; i < 1000; ++i) numbers.insert((i * 7919) % 1000);
  ASSERT_EQ(numbers.size(), 1000u);
  const NearPointer<const int> pointer(&*numbers.find(500));
  EXPECT_EQ(*pointer, 500);
  EXPECT_EQ(*std::next(numbers.begin(), 999), 999);
}

}  // namespace
}  // namespace duvra::support
