#pragma once
// A list of plain values (numbers, pointers, small records of them) that grows in place. Once it
// is large enough to be mapped on its own (large_tables.h), growing it moves the system's pages
// of the old table into the larger one where the system can, instead of copying them: the
// entries already written are neither copied nor faulted in again, and only the part added is
// fresh memory. A table that
// std::vector doubles copies all it holds into fresh pages each time, and at a few megabytes
// those first writes cost more than the work that filled the table.
//
// New entries are zero (value-initialised). Memory still zero from its mapping is not written
// to make them so.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "support/large_tables.h"

namespace duvra::support {

template <class T, std::size_t kMappedFrom = kLargeTableBytes>
class GrowingTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(std::is_trivially_default_constructible_v<T>);

 public:
  // The names the standard algorithms and the address sort look for.
  using value_type = T;             // NOLINT(readability-identifier-naming)
  using iterator = T*;              // NOLINT(readability-identifier-naming)
  using const_iterator = const T*;  // NOLINT(readability-identifier-naming)

  GrowingTable() = default;
  GrowingTable(const GrowingTable& other) { *this = other; }
  GrowingTable(GrowingTable&& other) noexcept { swap(other); }
  GrowingTable& operator=(const GrowingTable& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
    written_ = std::max(written_, size_);
    return *this;
  }
  GrowingTable& operator=(GrowingTable&& other) noexcept {
    GrowingTable(std::move(other)).swap(*this);
    return *this;
  }
  ~GrowingTable() { Release(); }

  // NOLINTBEGIN(readability-identifier-naming): the names of std::vector, which it stands for.
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(std::max<std::size_t>(1, 2 * capacity_));
    data_[size_++] = value;
    written_ = std::max(written_, size_);
  }
  void pop_back() { --size_; }
  void reserve(std::size_t count) {
    if (count > capacity_) Grow(count);
  }
  // New entries are zero; growing beyond the capacity takes at least twice the size, as
  // std::vector does.
  void resize(std::size_t count) {
    if (count > capacity_) Grow(std::max(count, 2 * size_));
    if (count > size_) Zero(size_, count);
    size_ = count;
  }
  void resize(std::size_t count, const T& value) {
    const std::size_t from = size_;
    resize(count);
    std::fill(data_ + std::min(from, count), data_ + count, value);
  }
  void assign(std::size_t count, const T& value) {
    clear();
    resize(count, value);
  }
  // Takes out [first, last): what std::remove_if and std::unique leave behind.
  void erase(const T* first, const T* last) {
    const auto at = static_cast<std::size_t>(first - data_);
    const auto tail = static_cast<std::size_t>(end() - last);
    if (tail > 0) std::memmove(data_ + at, last, tail * sizeof(T));
    size_ = at + tail;
  }
  // Keeps the memory for the entries that come next.
  void clear() { size_ = 0; }
  // The values of entries [first, last) are no longer needed: where the table is mapped on its
  // own, the pages wholly inside them go back to the system, and the entries there read as zero
  // (the others keep their values). The caller makes sure that zero is a right value for them.
  void GiveBack(std::size_t first, std::size_t last) noexcept {
    last = std::min(last, size_);
    if (data_ == nullptr || !Mapped(capacity_) || first >= last) return;
    GiveBackPages(data_ + first, (last - first) * sizeof(T));
  }
  // The memory the table holds: the pages the system holds of a table mapped on its own (those
  // never written or given back are not), the whole capacity of one in the heap.
  std::size_t HeldBytes() const {
    if (data_ == nullptr || !Mapped(capacity_)) return capacity_ * sizeof(T);
    return ResidentBytes(data_, capacity_ * sizeof(T));
  }
  void swap(GrowingTable& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(written_, other.written_);
  }
  // NOLINTEND(readability-identifier-naming)

 private:
  static bool Mapped(std::size_t count) { return count * sizeof(T) >= kMappedFrom; }

  void Grow(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    if (data_ != nullptr && Mapped(capacity_)) {
      data_ = static_cast<T*>(GrowMappedTable(data_, capacity_ * sizeof(T), count * sizeof(T)));
      capacity_ = count;
      return;
    }
    T* grown = static_cast<T*>(AllocateTable(count * sizeof(T), kMappedFrom));
    if (size_ > 0) std::memcpy(grown, data_, size_ * sizeof(T));
    FreeTable(data_, capacity_ * sizeof(T), kMappedFrom);
    data_ = grown;
    capacity_ = count;
    // A fresh mapping is zero past what was copied; memory from the heap may hold anything.
    written_ = Mapped(count) ? size_ : count;
  }
  // Entries [from, to) made zero, where they may not be.
  void Zero(std::size_t from, std::size_t to) {
    const std::size_t end = std::min(to, written_);
    if (from < end) std::memset(static_cast<void*>(data_ + from), 0, (end - from) * sizeof(T));
    written_ = std::max(written_, to);
  }
  void Release() noexcept {
    FreeTable(data_, capacity_ * sizeof(T), kMappedFrom);
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    written_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // Entries from here on have not been written since the memory was mapped: they are zero.
  std::size_t written_ = 0;
};

}  // namespace duvra::support
