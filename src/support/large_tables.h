#pragma once
// Memory for tables of many megabytes. Each such table is mapped on its own and asks the system
// for 2 MB pages: the first write to every 4 KB page is a page fault, and in the virtual machines
// we run on each costs about ten microseconds, as much as the work on a few sewer lines. With 2 MB
// pages a table of 100,000 lines is filled with a few dozen faults instead of tens of thousands.
// Where the system gives no such pages the request is a hint and changes nothing. Requests under
// the bounds below go to the ordinary heap, which reuses freed memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace duvra::support {

// Bytes from which a request is mapped on its own.
inline constexpr std::size_t kLargeTableBytes = std::size_t{4} << 20;
// The same for lists that grow an entry at a time over a whole command, such as the undo step's:
// each doubling asks for fresh memory, and from a megabyte (tens of thousands of entries) that
// memory is better mapped.
inline constexpr std::size_t kGrowingListBytes = std::size_t{1} << 20;

// Requests of `mappedFrom` bytes or more are mapped; the same bound must free them.
void* AllocateTable(std::size_t bytes, std::size_t mappedFrom);
void FreeTable(void* memory, std::size_t bytes, std::size_t mappedFrom) noexcept;

// While one lives, the heap grows in steps of tens of megabytes and asks for 2 MB pages for what
// it has grown by, so that work filling much fresh memory in small pieces (reading a drawing, whose
// entities are made one by one) takes a fault per 2 MB rather than per 4 KB. Advise looks at what
// the heap has grown by since it last did: call it every few hundred allocations. Only the heap
// of glibc's main arena grows this way; other allocators and heaps are left as they are.
class LargePageHeap {
 public:
  LargePageHeap();
  ~LargePageHeap();
  LargePageHeap(const LargePageHeap&) = delete;
  LargePageHeap& operator=(const LargePageHeap&) = delete;

  void Advise();

 private:
  std::uintptr_t advisedTo_ = 0;
};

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

  template <class U>
  bool operator==(const LargeTableAllocator<U, kMappedFrom>&) const noexcept {
    return true;
  }
};

template <class T, std::size_t kMappedFrom = kLargeTableBytes>
using LargeVector = std::vector<T, LargeTableAllocator<T, kMappedFrom>>;

}  // namespace duvra::support
