#include "support/large_tables.h"

#include <sys/mman.h>

#include <cstdint>

namespace duvra::support {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

}  // namespace

void* AllocateTable(std::size_t bytes, std::size_t mappedFrom) {
  if (bytes < mappedFrom) return ::operator new(bytes);
  const std::size_t length = RoundUp(bytes, kHugePage);
  // One page more than needed, so that the table can start on a 2 MB boundary; the rest is
  // given back at once.
  void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t table = RoundUp(start, kHugePage);
  if (table > start) ::munmap(mapped, table - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > table + length) ::munmap(reinterpret_cast<void*>(table + length), end - table - length);
  ::madvise(reinterpret_cast<void*>(table), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(table);
}

void FreeTable(void* memory, std::size_t bytes, std::size_t mappedFrom) noexcept {
  if (memory == nullptr) return;
  if (bytes < mappedFrom) {
    ::operator delete(memory);
    return;
  }
  ::munmap(memory, RoundUp(bytes, kHugePage));
}

}  // namespace duvra::support
