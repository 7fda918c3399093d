#include "support/large_tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace duvra::support {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

// The main heap's current end.
std::uintptr_t HeapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// The heap's growth step while a LargePageHeap lives, and glibc's own otherwise. A step of many
// 2 MB pages leaves most of them untouched until Advise has asked for large pages there.
constexpr int kLargeHeapStep = 64 << 20;
constexpr int kDefaultHeapStep = 128 << 10;

// The size from which the heap maps a block on its own: the highest glibc would raise it to.
constexpr int kHeapMapsFrom = 32 << 20;

std::mutex heapStepMutex;
int largePageHeaps = 0;

void SetHeapStep(int bytes) {
#if defined(__GLIBC__)
  // Setting the step stops glibc from raising, as freed mappings show larger sizes in use, the
  // size from which it maps an allocation on its own: that size is set once to the highest it
  // would raise it to, so that blocks of a few megabytes freed by one command still serve the
  // next rather than each being mapped afresh.
  static const bool kMappedFromSet = [] {
    ::mallopt(M_MMAP_THRESHOLD, kHeapMapsFrom);
    return true;
  }();
  (void)kMappedFromSet;
  ::mallopt(M_TOP_PAD, bytes);
#else
  (void)bytes;
#endif
}

// Fresh memory from the system, `length` bytes starting on a 2 MB boundary.
void* MapTable(std::size_t length) {
  // One page more than needed, so that the table can start on a 2 MB boundary; the rest is
  // given back at once.
  void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t table = RoundUp(start, kHugePage);
  if (table > start) ::munmap(mapped, table - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > table + length) ::munmap(reinterpret_cast<void*>(table + length), end - table - length);
  ::madvise(reinterpret_cast<void*>(table), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(table);
}

}  // namespace

LargePageHeap::LargePageHeap() {
  {
    const std::lock_guard lock(heapStepMutex);
    if (largePageHeaps++ == 0) SetHeapStep(kLargeHeapStep);
  }
  advisedTo_ = HeapEnd();
}

LargePageHeap::~LargePageHeap() {
  const std::lock_guard lock(heapStepMutex);
  if (--largePageHeaps == 0) SetHeapStep(kDefaultHeapStep);
}

void LargePageHeap::Advise() {
  const std::uintptr_t end = HeapEnd();
  if (end <= advisedTo_) {
    advisedTo_ = end;  // the heap gave memory back: what grows again is new to the system
    return;
  }
  const std::uintptr_t first = RoundUp(advisedTo_, kHugePage);
  const std::uintptr_t last = end / kHugePage * kHugePage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  advisedTo_ = end;
}

void* AllocateTable(std::size_t bytes, std::size_t mappedFrom) {
  if (bytes < mappedFrom) return ::operator new(bytes);
  const std::size_t length = RoundUp(bytes, kHugePage);
  void* table = MapTable(length);
  if (table == nullptr) throw std::bad_alloc();
  char* start = static_cast<char*>(table);
  large_tables_detail::tFresh = {start, start + length,
                                 large_tables_detail::gFreedTables.load(std::memory_order_relaxed)};
  return table;
}

void FreeTable(void* memory, std::size_t bytes, std::size_t mappedFrom) noexcept {
  if (memory == nullptr) return;
  if (bytes < mappedFrom) {
    ::operator delete(memory);
    return;
  }
  // The memory may come back as another table, written or not.
  large_tables_detail::gFreedTables.fetch_add(1, std::memory_order_relaxed);
  ::munmap(memory, RoundUp(bytes, kHugePage));
}

void KeepFreedHeapForReuse() {
  // The defaults give the heap's top back from 128 KB free and map blocks from 128 KB (a bound
  // that moves up to 32 MB only as such blocks are freed).
#if defined(__GLIBC__)
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, kHeapMapsFrom);
#endif
}

}  // namespace duvra::support
