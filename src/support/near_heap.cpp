#include "support/near_heap.h"

#include "support/large_tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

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
void NearGiveBack() noexcept {}
std::size_t NearHeldBytes() noexcept { return 0; }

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

// The range is cut in chunks at multiples of kChunk from its start, so that the chunk of a block
// is found by a division. Chunk 0 is never used: the range's start is the null of a NearPointer.
// A chunk serves one size of small blocks, or is cut into large blocks one after another; a large
// block of a chunk or more is given whole chunks of its own.
class NearHeap {
 public:
  void* Allocate(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (bytes > kLargestPooled) return TakeLarge(LargeSize(bytes));
    const std::size_t rounded = Rounded(bytes);
    Pool& pool = pools_[rounded / kAlign];
    if (pool.withFreed != kNoChunk) return TakeFreed(pool);
    if (static_cast<std::size_t>(pool.end - pool.next) < rounded) StartChunk(pool);
    void* block = pool.next;
    pool.next += rounded;
    ++chunks_[pool.current].live;
    return block;
  }

  void Free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    const std::lock_guard lock(mutex_);
    if (bytes > kLargestPooled) {
      KeepLarge(block, LargeSize(bytes));
      return;
    }
    Pool& pool = pools_[Rounded(bytes) / kAlign];
    const std::uint32_t at = ChunkOf(block);
    Chunk& chunk = chunks_[at];
    chunk.freed = ::new (block) FreeBlock{chunk.freed};
    if (!chunk.listed) Link(pool, at);
    if (--chunk.live == 0) Emptied(pool, at);
  }

  void GiveBack() noexcept {
    const std::lock_guard lock(mutex_);
    for (Pool& pool : pools_) {
      if (pool.current == kNoChunk || chunks_[pool.current].live != 0) continue;
      const std::uint32_t at = pool.current;
      pool.current = kNoChunk;
      pool.next = pool.end = nullptr;
      Release(at);
    }
  }

  std::size_t HeldBytes() noexcept {
    const std::lock_guard lock(mutex_);
    return heldBytes_;
  }

 private:
  static constexpr std::size_t kAlign = near_heap_detail::kAlignment;
  static constexpr std::size_t kLargestPooled = 1024;
  static constexpr std::size_t kChunk = 256 * 1024;
  static constexpr std::uint32_t kNoChunk = 0;  // chunk 0 is never used
  // Large blocks start on cache-line bounds.
  static constexpr std::size_t kLineBytes = 64;

  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk {
    FreeBlock* freed = nullptr;  // of a chunk of small blocks
    std::uint32_t live = 0;      // its blocks handed out and not freed
    // Among the chunks of its size that have freed blocks.
    std::uint32_t previous = kNoChunk, following = kNoChunk;
    bool listed = false;
  };
  struct Pool {
    std::uint32_t withFreed = kNoChunk;  // the first chunk with freed blocks
    std::uint32_t current = kNoChunk;    // the chunk new blocks are cut from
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
  static char* StartOf(std::uint32_t chunk) { return gStart + std::size_t{chunk} * kChunk; }
  static std::uint32_t ChunkOf(const void* block) {
    return static_cast<std::uint32_t>((static_cast<const char*>(block) - gStart) / kChunk);
  }

  void* TakeFreed(Pool& pool) {
    const std::uint32_t at = pool.withFreed;
    Chunk& chunk = chunks_[at];
    FreeBlock* block = chunk.freed;
    chunk.freed = block->next;
    ++chunk.live;
    if (chunk.freed == nullptr) Unlink(pool, at);
    return block;
  }

  void StartChunk(Pool& pool) {
    std::uint32_t at = kNoChunk;
    if (!emptyChunks_.empty()) {
      at = emptyChunks_.back();
      emptyChunks_.pop_back();
    } else {
      at = NewChunks(1);
    }
    pool.current = at;
    pool.next = StartOf(at);
    pool.end = pool.next + kChunk;
    heldBytes_ += kChunk;
  }

  void Link(Pool& pool, std::uint32_t at) {
    Chunk& chunk = chunks_[at];
    chunk.listed = true;
    chunk.previous = kNoChunk;
    chunk.following = pool.withFreed;
    if (pool.withFreed != kNoChunk) chunks_[pool.withFreed].previous = at;
    pool.withFreed = at;
  }

  void Unlink(Pool& pool, std::uint32_t at) {
    Chunk& chunk = chunks_[at];
    if (chunk.previous != kNoChunk)
      chunks_[chunk.previous].following = chunk.following;
    else
      pool.withFreed = chunk.following;
    if (chunk.following != kNoChunk) chunks_[chunk.following].previous = chunk.previous;
    chunk.listed = false;
    chunk.previous = chunk.following = kNoChunk;
  }

  // The chunk's last block was freed. The chunk new blocks are cut from starts again at its
  // beginning and keeps its pages; any other goes back to the system.
  void Emptied(Pool& pool, std::uint32_t at) {
    Unlink(pool, at);
    chunks_[at].freed = nullptr;
    if (at == pool.current) {
      pool.next = StartOf(at);
      return;
    }
    Release(at);
  }

  void Release(std::uint32_t at) noexcept {
    GiveBackPages(StartOf(at), kChunk);
    chunks_[at] = Chunk{};
    heldBytes_ -= kChunk;
    try {
      emptyChunks_.push_back(at);
    } catch (const std::bad_alloc&) {
      // Not noted for reuse: the chunk stays unused, its pages given back.
    }
  }

  void* TakeLarge(std::size_t size) {
    heldBytes_ += size;
    const auto kept = freedLarge_.find(size);
    if (kept != freedLarge_.end()) {
      FreeBlock* block = kept->second;
      if (block->next != nullptr)
        kept->second = block->next;
      else
        freedLarge_.erase(kept);
      return block;
    }
    try {
      if (size >= kChunk) return StartOf(NewChunks((size + kChunk - 1) / kChunk));
      if (static_cast<std::size_t>(largeEnd_ - largeNext_) < size) {
        largeNext_ = StartOf(NewChunks(1));
        largeEnd_ = largeNext_ + kChunk;
      }
    } catch (...) {
      heldBytes_ -= size;
      throw;
    }
    char* block = largeNext_;
    largeNext_ += size;
    return block;
  }

  void KeepLarge(void* block, std::size_t size) noexcept {
    heldBytes_ -= size;
    GiveBackPages(static_cast<char*>(block) + sizeof(FreeBlock), size - sizeof(FreeBlock));
    try {
      FreeBlock*& freed = freedLarge_[size];
      freed = ::new (block) FreeBlock{freed};
    } catch (const std::bad_alloc&) {
      // No memory to note it: the block stays unused, which loses nothing held.
    }
  }

  // `count` chunks side by side from the range's unused part; the first of them.
  std::uint32_t NewChunks(std::size_t count) {
    if (gStart == nullptr) Reserve();
    const std::size_t first = used_ / kChunk;
    if (count > (gBytes - used_) / kChunk) throw std::bad_alloc();
    const std::size_t end = used_ + count * kChunk;
    chunks_.resize(end / kChunk);
    while (open_ < end) Open();
    used_ = end;
    return static_cast<std::uint32_t>(first);
  }

  // Makes the next step of the range writable.
  void Open() {
    const std::size_t step = std::min(kOpenStep, gBytes - open_);
    char* at = gStart + open_;
    if (::mprotect(at, step, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    open_ += step;
  }

  // Reserves the range, without access: nothing is given memory until Open makes it writable.
  void Reserve() {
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
  std::array<Pool, kLargestPooled / kAlign + 1> pools_{};
  std::vector<Chunk> chunks_;                     // by number: the range's start / kChunk
  std::vector<std::uint32_t> emptyChunks_;        // given back, to serve again
  std::map<std::size_t, FreeBlock*> freedLarge_;  // by size
  char* largeNext_ = nullptr;                     // where the next large block is cut
  char* largeEnd_ = nullptr;
  std::size_t used_ = kChunk;  // chunk 0 stays unused
  std::size_t open_ = 0;       // writable up to here
  std::size_t heldBytes_ = 0;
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

void NearGiveBack() noexcept { Heap().GiveBack(); }

std::size_t NearHeldBytes() noexcept { return Heap().HeldBytes(); }

#endif

}  // namespace duvra::support
