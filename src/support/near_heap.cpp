#include "support/near_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/large_tables.h"
#include "support/prefetch.h"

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
void FillNearHeapAhead(bool) noexcept {}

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
// Kept writable beyond the part in use, at least: more than the pages filled ahead of it.
constexpr std::size_t kOpenAhead = std::size_t{16} << 20;

// Gives memory to the pages just past the part of the range in use, a lead of a few megabytes, on
// a thread of its own while it is held: a fresh 2 MB page costs milliseconds to be zeroed at its
// first write, and a command making entities by the hundred thousand would otherwise wait for each.
// The pages filled are written soon after; those left when the work stops are at most the lead.
class FillerAhead {
 public:
  void Hold() {
    const std::lock_guard lock(mutex_);
    if (holders_++ > 0) return;
    active_ = true;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        active_ = false;  // no thread to be had: the pages come as they are first written
        return;
      }
    }
    changed_.notify_one();
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    if (--holders_ == 0) active_ = false;
  }

  // The range is in use up to `used` and writable up to `open`.
  void Moved(std::uintptr_t used, std::uintptr_t open) {
    const std::lock_guard lock(mutex_);
    used_ = used;
    open_ = open;
    if (Due()) changed_.notify_one();
  }

 private:
  static constexpr std::uintptr_t kStep = kLargePageBytes;
  static constexpr std::uintptr_t kLead = std::uintptr_t{8} << 20;
  static constexpr std::uintptr_t kPage = 4096;  // the smallest page of the systems we run on

  bool Due() const {
    return active_ && !refused_ && std::max(filled_, used_) < std::min(open_, used_ + kLead);
  }

  void Run() {
    while (true) {
      std::uintptr_t from = 0, to = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return Due(); });
        // From the page the part in use ends in: the system takes whole pages.
        from = std::max(filled_, used_) / kPage * kPage;
        to = std::min({open_, used_ + kLead, (from / kStep + 1) * kStep});
        filled_ = to;
      }
      if (!FillPagesNow(from, to)) {
        const std::lock_guard lock(mutex_);
        refused_ = true;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int holders_ = 0;
  bool active_ = false;
  bool refused_ = false;
  std::uintptr_t used_ = 0, open_ = 0;  // as the heap last said
  std::uintptr_t filled_ = 0;           // filled, or used, up to here
  std::thread thread_;
};

// Never destroyed, like the heap it fills.
FillerAhead& Filler() {
  alignas(FillerAhead) static unsigned char storage[sizeof(FillerAhead)];
  static FillerAhead* const filler = ::new (static_cast<void*>(storage)) FillerAhead;
  return *filler;
}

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
    // Objects made one after another take the blocks that follow: the block a few on is asked
    // for now, as the pages ahead were filled on another processor and are not in this one's
    // cache.
    if (const std::size_t ahead = kBlocksAhead * rounded;
        static_cast<std::size_t>(pool.end - pool.next) >= ahead + rounded)
      PrefetchForWriting(pool.next + ahead, rounded);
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
  static constexpr std::size_t kBlocksAhead = 4;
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
    OpenAhead(end);
    char* block = gStart + used_;
    used_ = end;
    Filler().Moved(Address(used_), Address(open_));
    return block;
  }

  static std::uintptr_t Address(std::size_t offset) {
    return reinterpret_cast<std::uintptr_t>(gStart) + offset;
  }

  // Keeps a step writable beyond what is in use, for the pages filled ahead; where the system
  // refuses it, the step is opened when a block needs it.
  void OpenAhead(std::size_t end) noexcept {
    if (open_ >= gBytes || open_ - end >= kOpenAhead) return;
    try {
      Open();
    } catch (const std::bad_alloc&) {
    }
  }

  // Makes the next step of the range writable, in 2 MB pages.
  void Open() {
    const std::size_t step = std::min(kOpenStep, gBytes - open_);
    char* at = gStart + open_;
    if (::mprotect(at, step, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    ::madvise(at, step, MADV_HUGEPAGE);  // a hint: where the system has none, 4 KB pages
    open_ += step;
  }

  // Reserves the range, aligned to 2 MB so that its steps take whole large pages.
  static void Reserve() {
    for (std::size_t bytes = kMostBytes; bytes >= kLeastBytes; bytes /= 2) {
      const std::size_t mapped = bytes + kLargePageBytes;
      void* range =
          ::mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (range == MAP_FAILED) continue;
      const auto from = reinterpret_cast<std::uintptr_t>(range);
      const std::uintptr_t start = (from + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
      if (start != from) ::munmap(range, start - from);
      if (start + bytes != from + mapped)
        ::munmap(reinterpret_cast<void*>(start + bytes), from + mapped - (start + bytes));
      gBytes = bytes;
      gStart = reinterpret_cast<char*>(start);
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

void FillNearHeapAhead(bool fill) noexcept {
  if (fill)
    Filler().Hold();
  else
    Filler().Release();
}

#endif

}  // namespace duvra::support
