#include "support/large_tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace duvra::support {

namespace {

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

// Fresh memory from the system, `length` bytes starting on a 2 MB boundary.
void* MapTable(std::size_t length) {
  // One page more than needed, so that the table can start on a 2 MB boundary; the rest is
  // given back at once.
  void* mapped = ::mmap(nullptr, length + kLargePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t table = RoundUp(start, kLargePageBytes);
  if (table > start) ::munmap(mapped, table - start);
  const std::uintptr_t end = start + length + kLargePageBytes;
  if (end > table + length) ::munmap(reinterpret_cast<void*>(table + length), end - table - length);
  ::madvise(reinterpret_cast<void*>(table), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(table);
}

}  // namespace

bool FillPagesNow(std::uintptr_t from, std::uintptr_t to) noexcept {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14 on; older systems refuse it
#endif
  // A range given back meanwhile is no longer mapped: the call then fails, harmlessly.
  return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0 ||
         errno != EINVAL;
}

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
  if (::mremap(memory, oldLength, newLength, 0) != MAP_FAILED) return memory;
  // Moved to the start of a new mapping on a 2 MB boundary, so that its large pages stay whole.
  void* table = MapTable(newLength);
  if (table == nullptr) throw std::bad_alloc();
  if (::mremap(memory, oldLength, oldLength, MREMAP_MAYMOVE | MREMAP_FIXED, table) == MAP_FAILED) {
    std::memcpy(table, memory, oldLength);
    ::munmap(memory, oldLength);
  }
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

}  // namespace duvra::support
