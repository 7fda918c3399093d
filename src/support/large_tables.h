#pragma once
// Memory for tables of many megabytes. Each such table is mapped on its own and asks the system
// for 2 MB pages: the first write to every 4 KB page is a page fault, and in the virtual machines
// we run on each costs about ten microseconds, as much as the work on a few sewer lines. With 2 MB
// pages a table of 100,000 lines is filled with a few dozen faults instead of tens of thousands.
// Where the system gives no such pages the request is a hint and changes nothing. Requests under
// the bounds below go to the ordinary heap, which reuses freed memory.
//
// A table mapped fresh is already zero: elements value-initialised in it, when their type is all
// zero bytes that way, are left as the system gave them instead of being written with zeros.
//
// Memory a command frees is mostly heap, and the next command asks for as much again: the heap is
// told (KeepFreedHeapForReuse) to keep what is freed at its top and to serve blocks of up to 32 MB
// itself, so that the next command reuses those pages instead of faulting in fresh ones. Freed
// tables are not kept mapped: with 2 MB pages a table costs a fault per 2 MB either way, and
// memory kept for tables would be held from the heap and raise the peak.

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

// The system's large page: tables mapped on their own start at its boundaries, and the system
// gives them memory, and zeroes it, a large page at a time.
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
// Grows a table that AllocateTable mapped (`oldBytes` of it) to hold `newBytes`: in place where
// the addresses after it are free, else its pages are moved into a new mapping, not copied. Its
// contents are kept, the part added is zero, and FreeTable frees it as a table of `newBytes`.
// Throws std::bad_alloc.
void* GrowMappedTable(void* memory, std::size_t oldBytes, std::size_t newBytes);

// The heap in 2 MB pages. Work that fills much fresh memory in small pieces (entities made one
// by one, cell texts, undo records) takes a page fault per 4 KB of it, unless the heap asks for
// 2 MB pages for what it grows by before that is written. glibc gives no hook at its growth, so
// the heap grows in steps of tens of megabytes, and AdviseHeapGrowth asks for 2 MB pages for all
// the heap has grown by since it last looked, at the cost of a comparison of the heap's end when
// it has not grown. The program's operator new (heap_pages.cpp) calls it for every block of 64 KB
// or more and every 64th smaller one, and asks for 2 MB pages for a block that glibc maps on its
// own. (The objects of drawings are not on this heap: see near_heap.h.) The heap gives memory
// back only by lowering its end, so what it grows by again is new to the system and advised
// again. Only glibc's main heap is advised: other allocators and builds with the address
// sanitizer, whose allocator is its own, are left as they are.
void AdviseHeapGrowth() noexcept;

// While one lives, the heap grows in large steps and its growth is advised, as it is for good
// once KeepFreedHeapForReuse has been called: for a program that has not called it, such as a
// test reading a drawing.
class LargePageHeap {
 public:
  LargePageHeap();
  ~LargePageHeap();
  LargePageHeap(const LargePageHeap&) = delete;
  LargePageHeap& operator=(const LargePageHeap&) = delete;

  void Advise() noexcept { AdviseHeapGrowth(); }
};
// While one lives, each growth of the heap that AdviseHeapGrowth advises is also filled in (its
// pages given memory, already zero) by a thread of its own, so that work making many small blocks
// does not wait for each fresh 2 MB page to be zeroed by the system as it first writes it. The
// pages filled are those the heap grew by, a few megabytes ahead of the blocks it hands out there,
// and the near heap's next pages, where the objects of drawings are made (FillNearHeapAhead).
class HeapFilledAhead {
 public:
  HeapFilledAhead();
  ~HeapFilledAhead();
  HeapFilledAhead(const HeapFilledAhead&) = delete;
  HeapFilledAhead& operator=(const HeapFilledAhead&) = delete;
};

// Gives the pages of [from, to), page-aligned, memory now, already zero, as their first writes
// would, so that a thread filling ahead spares the thread that writes them the wait. False where
// the system does not know the request (Linux before 5.14): nothing is filled then.
bool FillPagesNow(std::uintptr_t from, std::uintptr_t to) noexcept;

// Asks the thread that fills the heap ahead, while a HeapFilledAhead lives, to give the pages of
// [from, from + bytes) memory too: part of a table mapped fresh that the caller is about to write
// front to back, which would otherwise wait for each of its 2 MB pages to be zeroed as it reaches
// it. Nothing is done while none lives; pages that have memory already are passed over.
void FillTableAhead(const void* from, std::size_t bytes) noexcept;

// Called once at the start of a program, before it starts threads: the heap keeps memory freed
// at its top for the blocks asked for next, blocks of up to 32 MB come from it rather than from
// mappings of their own that go back to the system when freed, every thread takes its blocks from
// this one heap (so that what one thread frees serves the others), and it grows in 2 MB pages as
// AdviseHeapGrowth says.
void KeepFreedHeapForReuse();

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
