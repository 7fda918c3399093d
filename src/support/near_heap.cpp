#include "support/near_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace duvra::support {

namespace near_heap_detail {

char* gStart = nullptr;
std::size_t gBytes = 0;

void NotNear(const void* address) noexcept {
  std::fprintf(stderr, "Near pointer to %p, which the near heap did not allocate\n", address);
  std::fflush(stderr);
  std::abort();
}

}  // namespace near_heap_detail

#if defined(DUVRA_ADDRESS_SANITIZER)

void* NearAllocate(std::size_t bytes) { return ::operator new(bytes); }
void NearFree(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

using near_heap_detail::gBytes;
using near_heap_detail::gStart;

// The most a NearPointer reaches: 2^32 steps.
constexpr std::size_t kMostBytes = (std::size_t{1} << 32) * near_heap_detail::kStep;
// The least range worth taking when the system refuses larger ones (a limit on address space).
constexpr std::size_t kLeastBytes = std::size_t{256} << 20;
// Made writable at a time: what is writable and never written takes no memory.
constexpr std::size_t kOpenStep = std::size_t{32} << 20;

class NearHeap {
 public:
  void* Allocate(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (bytes > kLargestPooled) return TakeLarge(LargeSize(bytes));
    const std::size_t rounded = Rounded(bytes);
    SizeClass& pool = classes_[rounded / kAlign];
    if (pool.freed != nullptr) {
      FreeBlock* block = pool.freed;
      pool.freed = block->next;
      return block;
    }
    if (static_cast<std::size_t>(pool.end - pool.next) < rounded) {
      pool.next = Take(kChunk);
      pool.end = pool.next + kChunk;
    }
    void* block = pool.next;
    pool.next += rounded;
    return block;
  }

  void Free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    const std::lock_guard lock(mutex_);
    if (bytes > kLargestPooled) {
      KeepLarge(block, LargeSize(bytes));
      return;
    }
    SizeClass& pool = classes_[Rounded(bytes) / kAlign];
    pool.freed = ::new (block) FreeBlock{pool.freed};
  }

 private:
  static constexpr std::size_t kAlign = near_heap_detail::kAlignment;
  static constexpr std::size_t kLargestPooled = 1024;
  static constexpr std::size_t kChunk = 256 * 1024;
  // Chunks and large blocks start on cache-line bounds; so does the first block, which keeps the
  // range's start, the null of a NearPointer, unused.
  static constexpr std::size_t kLineBytes = 64;

  struct FreeBlock {
    FreeBlock* next;
  };
  struct SizeClass {
    FreeBlock* freed = nullptr;
    char* next = nullptr;
    char* end = nullptr;
  };

  static std::size_t Rounded(std::size_t bytes) {
    return std::max<std::size_t>(1, (bytes + kAlign - 1) / kAlign) * kAlign;
  }
  static std::size_t LargeSize(std::size_t bytes) {
    if (bytes > kMostBytes) throw std::bad_alloc();
    return (bytes + kLineBytes - 1) / kLineBytes * kLineBytes;
  }

  void* TakeLarge(std::size_t size) {
    const auto kept = freedLarge_.find(size);
    if (kept == freedLarge_.end()) return Take(size);
    FreeBlock* block = kept->second;
    if (block->next != nullptr)
      kept->second = block->next;
    else
      freedLarge_.erase(kept);
    return block;
  }

  void KeepLarge(void* block, std::size_t size) noexcept {
    try {
      FreeBlock*& freed = freedLarge_[size];
      freed = ::new (block) FreeBlock{freed};
    } catch (const std::bad_alloc&) {
      // No memory to note it: the block stays unused, which loses nothing held.
    }
  }

  // `bytes`, a multiple of kLineBytes, from the range's unused part.
  char* Take(std::size_t bytes) {
    if (gStart == nullptr) Reserve();
    if (bytes > gBytes - used_) throw std::bad_alloc();
    const std::size_t end = used_ + bytes;
    while (open_ < end) Open();
    char* block = gStart + used_;
    used_ = end;
    return block;
  }

  // Makes the next step of the range writable.
  void Open() {
    const std::size_t step = std::min(kOpenStep, gBytes - open_);
    char* at = gStart + open_;
    if (::mprotect(at, step, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    open_ += step;
  }

  // Reserves the range, without access: nothing is given memory until Open makes it writable.
  static void Reserve() {
    for (std::size_t bytes = kMostBytes; bytes >= kLeastBytes; bytes /= 2) {
      void* range = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (range == MAP_FAILED) continue;
      gBytes = bytes;
      gStart = static_cast<char*>(range);
      return;
    }
    throw std::bad_alloc();
  }

  std::mutex mutex_;
  std::array<SizeClass, kLargestPooled / kAlign + 1> classes_{};
  std::map<std::size_t, FreeBlock*> freedLarge_;  // by size
  std::size_t used_ = kLineBytes;                 // the range's start stays unused: null
  std::size_t open_ = 0;                          // writable up to here
};

// Never destroyed: objects of the near heap may outlive every other static (a document held by a
// static).
NearHeap& Heap() {
  alignas(NearHeap) static unsigned char storage[sizeof(NearHeap)];
  static NearHeap* const heap = ::new (static_cast<void*>(storage)) NearHeap;
  return *heap;
}

}  // namespace

void* NearAllocate(std::size_t bytes) { return Heap().Allocate(bytes); }

void NearFree(void* block, std::size_t bytes) noexcept { Heap().Free(block, bytes); }

#endif

}  // namespace duvra::support
