// The heap in 2 MB pages (see AdviseHeapGrowth in large_tables.h), and the program's operator new,
// which asks for them as the heap grows.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "support/address_sanitizer.h"
#include "support/large_tables.h"
#include "support/near_heap.h"

namespace duvra::support {

namespace {

// The heap's growth step while its growth is advised, and glibc's own otherwise. A step of many
// 2 MB pages leaves most of them untouched until AdviseHeapGrowth has asked for large pages there.
constexpr int kLargeHeapStep = 64 << 20;
constexpr int kDefaultHeapStep = 128 << 10;

// The size from which the heap maps a block on its own: the highest glibc would raise it to.
constexpr std::size_t kHeapMapsFrom = std::size_t{32} << 20;

// The main heap's current end.
std::uintptr_t HeapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// Whether the heap's growth is advised, and the end of the heap it was advised to.
std::atomic<bool> heapAdvised{false};
std::atomic<std::uintptr_t> heapAdvisedTo{0};

std::mutex heapStepMutex;
// The LargePageHeaps alive, plus one for good once KeepFreedHeapForReuse has been called.
int largePageHeaps = 0;

void SetHeapStep(int bytes) {
#if defined(__GLIBC__)
  // Setting the step stops glibc from raising, as freed mappings show larger sizes in use, the
  // size from which it maps an allocation on its own: that size is set once to the highest it
  // would raise it to, so that blocks of a few megabytes freed by one command still serve the
  // next rather than each being mapped afresh.
  static const bool kMappedFromSet = [] {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMapsFrom));
    return true;
  }();
  (void)kMappedFromSet;
  ::mallopt(M_TOP_PAD, bytes);
#else
  (void)bytes;
#endif
}

// Starts, or ends, advising the heap's growth; under heapStepMutex.
void AdviseHeapFromNow(bool advise) {
  SetHeapStep(advise ? kLargeHeapStep : kDefaultHeapStep);
  heapAdvisedTo.store(HeapEnd(), std::memory_order_relaxed);
  heapAdvised.store(advise, std::memory_order_release);
}

void HoldLargePageHeap() {
  const std::lock_guard lock(heapStepMutex);
  if (largePageHeaps++ == 0) AdviseHeapFromNow(true);
}

void ReleaseLargePageHeap() {
  const std::lock_guard lock(heapStepMutex);
  if (--largePageHeaps == 0) AdviseHeapFromNow(false);
}

// Fills in the ranges the heap grew by, one 2 MB step at a time, on a thread of its own while
// it is held, keeping a lead (kLead) ahead of the highest block handed out in them (Reached): the
// heap grows by tens of megabytes at a time, more than a small drawing uses, and each step filled
// holds the address space's lock, which other threads' mappings wait for. The thread stays, idle,
// once no one holds it, so that the last holder need not wait for its step to end.
class GrowthFiller {
 public:
  void Hold() {
    const std::lock_guard hold(holdersMutex_);
    if (holders_++ > 0) return;
    {
      const std::lock_guard lock(mutex_);
      active_ = true;
      // From the heap's last growth on: the holder's first blocks may lie there, and what is
      // filled already costs little to pass over.
      next_ = frontier_ = grownFrom_;
      end_ = grownTo_;
      reached_.store(0);
    }
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return;  // no thread to be had: the heap's pages come as they are first written
      }
    }
    changed_.notify_all();
  }
  void Release() {
    const std::lock_guard hold(holdersMutex_);
    if (--holders_ > 0) return;
    const std::lock_guard lock(mutex_);
    active_ = false;
    next_ = end_;
    for (Range& table : tables_) table.next = table.end;
  }

  // Part of a table its writer is about to fill front to back: filled before the heap's growth,
  // at once, as its writer starts on it now. A few are kept; a new one takes the place of one
  // done, or else of the oldest (whose writer is furthest on).
  void FillTable(std::uintptr_t from, std::uintptr_t to) {
    {
      const std::lock_guard lock(mutex_);
      if (!active_) return;
      Range* place = &tables_[nextTable_];
      for (Range& table : tables_) {
        if (table.next >= table.end) {
          place = &table;
          break;
        }
      }
      if (place == &tables_[nextTable_]) nextTable_ = (nextTable_ + 1) % tables_.size();
      *place = {from, to};
    }
    changed_.notify_all();
  }

  void Fill(std::uintptr_t from, std::uintptr_t to) {
    {
      const std::lock_guard lock(mutex_);
      if (from != grownTo_) grownFrom_ = from;
      grownTo_ = to;
      if (!active_) return;
      if (next_ == end_ || from > end_) next_ = frontier_ = from;  // a range not going on the last
      end_ = std::max(end_, to);
    }
    changed_.notify_all();
  }

  // A block of the heap ends at `address`.
  void Reached(std::uintptr_t address) {
    if (address <= reached_.load(std::memory_order_relaxed)) return;
    reached_.store(address);
    // The thread sets wakeAbove_ before it looks at reached_ and waits (both in one order with
    // these): it sees this block, or this sees its bound.
    if (address <= wakeAbove_.load()) return;
    { const std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

 private:
  static constexpr std::uintptr_t kStep = kLargePageBytes;
  static constexpr std::uintptr_t kLead = std::uintptr_t{8} << 20;
  static constexpr std::uintptr_t kNever = ~std::uintptr_t{0};

  struct Range {
    std::uintptr_t next = 0, end = 0;  // the part not filled yet
  };

  // The next range to fill; none when the thread is to wait.
  bool NextRange(std::uintptr_t& from, std::uintptr_t& to) {
    if (!active_) return false;
    for (Range& table : tables_) {
      if (table.next >= table.end) continue;
      from = table.next;
      to = std::min(table.end, (from / kStep + 1) * kStep);
      table.next = to;
      return true;
    }
    if (next_ >= end_) return false;
    const std::uintptr_t limit = std::max(reached_.load(), frontier_) + kLead;
    if (next_ >= limit) return false;
    from = next_;
    to = std::min(end_, (from / kStep + 1) * kStep);
    next_ = to;
    return true;
  }

  void Run() {
    while (true) {
      std::uintptr_t from = 0, to = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
          if (NextRange(from, to)) return true;
          // Held back by the lead alone, a block beyond the lead's start wakes the thread; it
          // looks at the blocks again once it has said so.
          const bool aheadOfUse = active_ && next_ < end_;
          wakeAbove_.store(aheadOfUse ? std::max(next_, kLead) - kLead : kNever);
          return NextRange(from, to);
        });
        wakeAbove_.store(kNever);
      }
      if (!FillPagesNow(from, to)) {
        const std::lock_guard lock(mutex_);
        next_ = end_;  // not known to this system: nothing is filled
      }
    }
  }

  // Taken by Hold and Release only: starting the thread allocates, which may call Fill.
  std::mutex holdersMutex_;
  int holders_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool active_ = false;
  std::uintptr_t next_ = 0, end_ = 0;           // the part not filled yet
  std::uintptr_t frontier_ = 0;                 // where the range being filled began
  std::uintptr_t grownFrom_ = 0, grownTo_ = 0;  // the heap's last growth, held or not
  std::array<Range, 4> tables_{};
  std::size_t nextTable_ = 0;  // the oldest of the tables
  std::atomic<std::uintptr_t> reached_{0};
  std::atomic<std::uintptr_t> wakeAbove_{kNever};
  std::thread thread_;
};

// Never destroyed: the heap may be advised while the program ends.
GrowthFiller& Filler() {
  alignas(GrowthFiller) static unsigned char storage[sizeof(GrowthFiller)];
  static GrowthFiller* const filler = ::new (static_cast<void*>(storage)) GrowthFiller;
  return *filler;
}

}  // namespace

LargePageHeap::LargePageHeap() { HoldLargePageHeap(); }

LargePageHeap::~LargePageHeap() { ReleaseLargePageHeap(); }

void AdviseHeapGrowth() noexcept {
#if defined(__GLIBC__)
  if (!heapAdvised.load(std::memory_order_acquire)) return;
  const std::uintptr_t end = HeapEnd();
  std::uintptr_t advisedTo = heapAdvisedTo.load(std::memory_order_relaxed);
  if (end == advisedTo) return;
  // One caller advises each growth; one that loses the race leaves it to the winner.
  if (!heapAdvisedTo.compare_exchange_strong(advisedTo, end, std::memory_order_relaxed)) return;
  // The whole growth from the old end on, a heap that gave memory back from its new end. The
  // 2 MB page across the old end stays in 4 KB pages: the heap wrote the growth's first page as
  // it grew, which keeps the growth a mapping of its own beside the part advised before.
  if (end > advisedTo) {
    ::madvise(reinterpret_cast<void*>(advisedTo), end - advisedTo, MADV_HUGEPAGE);
    Filler().Fill(advisedTo, end);
  }
#endif
}

void FillTableAhead(const void* from, std::size_t bytes) noexcept {
  // Whole pages: the one the table's written part ends in has memory already.
  static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t first = start / kPage * kPage;
  const std::uintptr_t last = (start + bytes + kPage - 1) / kPage * kPage;
  if (first < last) Filler().FillTable(first, last);
}

HeapFilledAhead::HeapFilledAhead() {
  Filler().Hold();
  FillNearHeapAhead(true);
}

HeapFilledAhead::~HeapFilledAhead() {
  FillNearHeapAhead(false);
  Filler().Release();
}

void KeepFreedHeapForReuse() {
  // The defaults give the heap's top back from 128 KB free and map blocks from 128 KB (a bound
  // that moves up to 32 MB only as such blocks are freed).
#if defined(__GLIBC__)
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMapsFrom));
  // Every thread takes its blocks from the one heap. By default a thread that meets another in
  // the heap gets a heap of its own, of up to 64 MB in 4 KB pages, which keeps what the thread
  // freed (under the bound above nothing is given back) and serves only the threads that share
  // it: the workers of one save faulted in tens of megabytes there that no later command used,
  // beside the main heap's free memory. The workers' blocks come and go in pieces of a few
  // kilobytes, mostly from their own small caches, so that they seldom wait for one another.
  ::mallopt(M_ARENA_MAX, 1);
#endif
  static const bool kHeld = [] {
    HoldLargePageHeap();
    return true;
  }();
  (void)kHeld;
}

}  // namespace duvra::support

#if defined(__GLIBC__) && !defined(DUVRA_ADDRESS_SANITIZER)

namespace {

// Blocks from this size are advised as they are taken, before their owner writes them; of the
// smaller ones every 64th, which keeps the check off most allocations and still comes before
// the heap's fresh memory has been written beyond its first few pages.
constexpr std::size_t kAdviseBlocksFrom = std::size_t{64} << 10;
constexpr unsigned kAdviseEvery = 64;
thread_local unsigned allocationsUnadvised = 0;

// Advises the heap's growth and, when `block` of `bytes` is a mapping of its own, the block.
void AdviseFreshBlock(void* block, std::size_t bytes) noexcept {
  if (!duvra::support::heapAdvised.load(std::memory_order_acquire)) return;
  duvra::support::AdviseHeapGrowth();
  // A block this large outside the main heap is a mapping of its own, fresh from the system and
  // given back whole when freed. (Or, seldom, in a thread's heap: those hold 64 MB at most, under
  // the bound from which freed memory is given back, so what is advised there is never re-grown.)
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (start < duvra::support::HeapEnd()) {
    duvra::support::Filler().Reached(start + bytes);
    return;
  }
  if (bytes < duvra::support::kHeapMapsFrom) return;
  static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (start + kPage - 1) / kPage * kPage;
  const std::uintptr_t last = (start + bytes) / kPage * kPage;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* AllocateOrThrow(std::size_t bytes) {
  for (;;) {
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

// The program's allocations: those of the standard library's own operator new (the array and
// non-throwing forms come here through it), with the heap's growth advised.
void* operator new(std::size_t bytes) {
  void* block = AllocateOrThrow(bytes);
  if (bytes >= kAdviseBlocksFrom || ++allocationsUnadvised % kAdviseEvery == 0)
    AdviseFreshBlock(block, bytes);
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#endif
