#pragma once
// Memory for tables of many megabytes. Each such table is mapped on its own (mmap) and given back
// whole when freed (munmap), so that the memory of one command's large tables returns to the
// system at once rather than staying in the heap as free blocks the next command may not fit.
// Requests under the bounds below go to the ordinary heap.
//
// A table mapped fresh is already zero: elements value-initialised in it, when their type is all
// zero bytes that way, are left as the system gave them instead of being written with zeros.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace duvra::support {

// The step in which tables mapped on their own are sized and grown.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;
// Bytes from which a request is mapped on its own.
inline constexpr std::size_t kLargeTableBytes = std::size_t{4} << 20;
// The same for lists that grow an entry at a time over a whole command, such as the line links':
// each doubling asks for fresh memory, and from a megabyte (tens of thousands of entries) that
// memory is better mapped.
inline constexpr std::size_t kGrowingListBytes = std::size_t{1} << 20;
// Requests of `mappedFrom` bytes or more are mapped; the same bound must free them.
void* AllocateTable(std::size_t bytes, std::size_t mappedFrom);
void FreeTable(void* memory, std::size_t bytes, std::size_t mappedFrom) noexcept;
// Grows a table that AllocateTable mapped (`oldBytes` of it) to hold `newBytes`: its pages are
// moved into the larger mapping where the system can (Linux's mremap), else copied. Its
// contents are kept, the part added is zero, and FreeTable frees it as a table of `newBytes`.
// Throws std::bad_alloc.
void* GrowMappedTable(void* memory, std::size_t oldBytes, std::size_t newBytes);
// Gives the pages wholly inside [memory, memory + bytes) back to the system, for memory mapped
// privately (a table mapped on its own, the near heap's range): they read as zero when next
// touched. The system may decline, which loses nothing.
void GiveBackPages(void* memory, std::size_t bytes) noexcept;
// The bytes of the pages of [memory, memory + bytes) that the system holds in memory (a page
// never written, or given back, is not held).
std::size_t ResidentBytes(const void* memory, std::size_t bytes);

namespace large_tables_detail {

// The part of the table this thread mapped last that nothing has written yet: [next, end) is
// still zero while `freed`, the count of mapped tables freed in the process, is what it was when
// the table was mapped (a freed table may come back as another one).
struct FreshPart {
  char* next = nullptr;
  char* end = nullptr;
  unsigned long freed = 0;
};
inline thread_local FreshPart tFresh;
inline std::atomic<unsigned long> gFreedTables{0};

// Whether T value-initialised is all zero bytes, so that zero memory already holds it.
template <class T>
bool ZeroIsValueInitialised() {
  if constexpr (!std::is_trivially_copyable_v<T> || !std::is_trivially_destructible_v<T>) {
    return false;
  } else {
    static const bool zero = [] {
      alignas(T) unsigned char bytes[sizeof(T)] = {};
      ::new (static_cast<void*>(bytes)) T();
      for (unsigned char b : bytes) {
        if (b != 0) return false;
      }
      return true;
    }();
    return zero;
  }
}

// True when `bytes` at `at` are still zero from the mapping; the fresh part then starts after
// them. A write anywhere in the fresh part ends it there.
inline bool TakeFresh(void* at, std::size_t bytes) {
  FreshPart& fresh = tFresh;
  char* p = static_cast<char*>(at);
  if (p < fresh.next || p >= fresh.end) return false;
  fresh.next = p + bytes;
  return fresh.freed == gFreedTables.load(std::memory_order_relaxed);
}

}  // namespace large_tables_detail

template <class T, std::size_t kMappedFrom = kLargeTableBytes>
class LargeTableAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  using value_type = T;

  template <class U>
  struct rebind {
    using other = LargeTableAllocator<U, kMappedFrom>;
  };

  LargeTableAllocator() = default;
  template <class U>
  LargeTableAllocator(const LargeTableAllocator<U, kMappedFrom>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
      throw std::bad_array_new_length();
    return static_cast<T*>(AllocateTable(count * sizeof(T), kMappedFrom));
  }
  void deallocate(T* memory, std::size_t count) noexcept {
    FreeTable(memory, count * sizeof(T), kMappedFrom);
  }

  // A value-initialised element in memory still zero from its mapping is already there. (The
  // allocator interface names these members.)
  template <class U>
  void construct(U* at) {  // NOLINT(readability-identifier-naming)
    if (large_tables_detail::ZeroIsValueInitialised<U>() &&
        large_tables_detail::TakeFresh(at, sizeof(U)))
      return;
    ::new (static_cast<void*>(at)) U();
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {  // NOLINT(readability-identifier-naming)
    large_tables_detail::TakeFresh(at, sizeof(U));
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const LargeTableAllocator<U, kMappedFrom>&) const noexcept {
    return true;
  }
};

template <class T, std::size_t kMappedFrom = kLargeTableBytes>
using LargeVector = std::vector<T, LargeTableAllocator<T, kMappedFrom>>;

}  // namespace duvra::support
