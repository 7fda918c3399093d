#include "support/large_tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace duvra::support {

namespace {

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

std::uintptr_t PageBytes() {
  static const std::uintptr_t page = [] {
    const long bytes = ::sysconf(_SC_PAGESIZE);
    return bytes > 0 ? static_cast<std::uintptr_t>(bytes) : std::uintptr_t{4096};
  }();
  return page;
}

// Fresh memory from the system, `length` bytes, zero.
void* MapTable(std::size_t length) {
  void* mapped =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

}  // namespace

void* AllocateTable(std::size_t bytes, std::size_t mappedFrom) {
  if (bytes < mappedFrom) return ::operator new(bytes);
  const std::size_t length = RoundUp(bytes, kLargePageBytes);
  void* table = MapTable(length);
  if (table == nullptr) throw std::bad_alloc();
  char* start = static_cast<char*>(table);
  large_tables_detail::tFresh = {start, start + length,
                                 large_tables_detail::gFreedTables.load(std::memory_order_relaxed)};
  return table;
}

void* GrowMappedTable(void* memory, std::size_t oldBytes, std::size_t newBytes) {
  const std::size_t oldLength = RoundUp(oldBytes, kLargePageBytes);
  const std::size_t newLength = RoundUp(newBytes, kLargePageBytes);
  if (newLength <= oldLength) return memory;
  // The old addresses may come back as another table, and a table's fresh part must not be
  // taken for zero there.
  large_tables_detail::gFreedTables.fetch_add(1, std::memory_order_relaxed);
#if defined(MREMAP_MAYMOVE)
  // Where the system can move a mapping's pages, they are moved rather than copied.
  void* moved = ::mremap(memory, oldLength, newLength, MREMAP_MAYMOVE);
  if (moved != MAP_FAILED) return moved;
#endif
  void* table = MapTable(newLength);
  if (table == nullptr) throw std::bad_alloc();
  std::memcpy(table, memory, oldLength);
  ::munmap(memory, oldLength);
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
  ::munmap(memory, RoundUp(bytes, kLargePageBytes));
}

void GiveBackPages(void* memory, std::size_t bytes) noexcept {
  const std::uintptr_t page = PageBytes();
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + page - 1) / page;
  const std::uintptr_t last = (start + bytes) / page;
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first * page), (last - first) * page, MADV_DONTNEED);
}

std::size_t ResidentBytes(const void* memory, std::size_t bytes) {
  if (memory == nullptr || bytes == 0) return 0;
  const std::uintptr_t page = PageBytes();
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(memory) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(memory) + bytes;
  std::vector<unsigned char> held((end - first + page - 1) / page);
  // Memory the system cannot say about is counted as held.
  if (::mincore(reinterpret_cast<void*>(first), end - first, held.data()) != 0)
    return held.size() * page;
  return static_cast<std::size_t>(std::count_if(held.begin(), held.end(),
                                                [](unsigned char h) { return (h & 1) != 0; })) *
         page;
}

}  // namespace duvra::support
