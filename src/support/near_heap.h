#pragma once
// The near heap: one range of addresses, reserved once (at the first block asked for), from which
// the objects of drawings are allocated, so that a pointer to one of them fits in four bytes
// (NearPointer: its distance from the range's start in 8-byte steps). Drawings hold millions of
// entities, each of which points to its layer, its text look or its block definition: four bytes
// less per pointer is tens of megabytes.
//
// The range is reserved without access, so that no overcommit policy refuses it, and made
// readable and writable in steps as it is used.
// Blocks of up to a kilobyte come from pools by size, cut from chunks of 256 kB, so that objects
// made one after another lie side by side; larger blocks are taken whole. A freed block serves the
// next one of its size. A chunk whose blocks are all freed gives its pages back to the system and
// serves any size later; each size keeps the one chunk it cuts from until NearGiveBack, so that a
// block made and freed over and over does not take a system call each time. A freed large block
// gives back the pages inside it. A range used up raises std::bad_alloc.
//
// Under the address sanitizer, whose allocator must see every block to catch a use after its
// deletion, blocks come from ::operator new and a NearPointer holds a plain pointer.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "support/address_sanitizer.h"

namespace duvra::support {

// A block of `bytes`, aligned to 8 bytes (the alignment of whatever the near heap holds).
void* NearAllocate(std::size_t bytes);
// Gives back a block of NearAllocate; `bytes` as asked for.
void NearFree(void* block, std::size_t bytes) noexcept;
// Gives the pages of every chunk that holds no block back to the system (after many objects were
// freed, e.g. when a drawing closes).
void NearGiveBack() noexcept;
// The memory the near heap holds for blocks: the chunks that hold a block or are kept to cut the
// next ones from, and the large blocks in use. What it gave back is not counted. 0 under the
// address sanitizer, where blocks come from the general heap.
std::size_t NearHeldBytes() noexcept;
namespace near_heap_detail {

inline constexpr std::size_t kStep = 8;  // the distance a NearPointer counts in
inline constexpr std::size_t kAlignment = 8;

// The range's start and length; null and 0 until the first block is asked for, then never changed.
extern char* gStart;
extern std::size_t gBytes;

// Stops the program: `address` is not in the near heap, and a NearPointer cannot hold it. Such an
// object was made some other way than through the near heap (a fault of the caller's).
[[noreturn]] void NotNear(const void* address) noexcept;

}  // namespace near_heap_detail

// A pointer, which does not own what it points to, to an object of the near heap, in four bytes.
// It converts to and from a plain pointer; storing the address of an object made otherwise stops
// the program (NotNear).
template <class T>
class NearPointer {
 public:
  NearPointer() = default;
  NearPointer(std::nullptr_t) {}
  explicit NearPointer(T* object) { *this = object; }

#if defined(DUVRA_ADDRESS_SANITIZER)
  NearPointer& operator=(T* object) {
    object_ = object;
    return *this;
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
#else
  NearPointer& operator=(T* object) {
    place_ = PlaceOf(object);
    return *this;
  }
  T* Get() const { return place_ == 0 ? nullptr : At(); }
  T* operator->() const { return At(); }
#endif
  T& operator*() const { return *operator->(); }
  operator T*() const { return Get(); }

 private:
#if defined(DUVRA_ADDRESS_SANITIZER)
  T* object_ = nullptr;
#else
  static std::uint32_t PlaceOf(T* object) {
    if (object == nullptr) return 0;
    using near_heap_detail::gStart;
    const auto* byte = reinterpret_cast<const char*>(object);
    const auto distance =
        reinterpret_cast<std::uintptr_t>(byte) - reinterpret_cast<std::uintptr_t>(gStart);
    // Unsigned: an address below the start is as far as one past the end.
    if (gStart == nullptr || distance == 0 || distance >= near_heap_detail::gBytes ||
        distance % near_heap_detail::kStep != 0)
      near_heap_detail::NotNear(object);
    return static_cast<std::uint32_t>(distance / near_heap_detail::kStep);
  }
  T* At() const {
    return reinterpret_cast<T*>(near_heap_detail::gStart +
                                std::size_t{place_} * near_heap_detail::kStep);
  }
  std::uint32_t place_ = 0;  // 0: null (no block starts at the range's start)
#endif
};

#if !defined(DUVRA_ADDRESS_SANITIZER)
static_assert(sizeof(NearPointer<int>) == 4);
#endif

// Allocator of the near heap for the containers whose elements NearPointers point to.
template <class T>
class NearAllocator {
  static_assert(alignof(T) <= near_heap_detail::kAlignment);

 public:
  using value_type = T;  // NOLINT(readability-identifier-naming): the name allocators have

  NearAllocator() = default;
  template <class U>
  NearAllocator(const NearAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {  // NOLINT(readability-identifier-naming)
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
      throw std::bad_array_new_length();
    return static_cast<T*>(NearAllocate(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {  // NOLINT(readability-identifier-naming)
    NearFree(block, count * sizeof(T));
  }

  template <class U>
  bool operator==(const NearAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace duvra::support
