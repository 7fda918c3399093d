#pragma once
// A list of pointers in 4 bytes each rather than 8, for the lists that hold one entry per object
// of a drawing. Objects made one after the other lie near each other in memory, so each group of
// entries keeps one address and each entry the distance of its object from it, in 8-byte steps.
// An object too far from its group's address (16 GB either way) goes to a map, and its entry
// says so. Entries may be null.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <utility>

#include "support/growing_table.h"

namespace duvra::cad {

template <class T>
class PackedPointers {
 public:
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

  T* operator[](std::size_t index) const {
    const std::uint32_t entry = entries_[index];
    if (entry == kEmpty) return nullptr;
    if (entry == kInMap) return far_.at(index);
    const std::int64_t distance = (static_cast<std::int64_t>(entry) - kBias) * kStep;
    return reinterpret_cast<T*>(bases_[index >> kGroupBits] +
                                static_cast<std::uintptr_t>(distance));
  }
  void Set(std::size_t index, T* object) {
    if (entries_[index] == kInMap) far_.erase(index);
    entries_[index] = EntryFor(index, object);
  }
  // New entries are null. A large list is mapped fresh, already null: entries not yet set cost
  // no memory.
  void Resize(std::size_t size) {
    for (std::size_t index = size; index < entries_.size(); ++index)
      if (entries_[index] == kInMap) far_.erase(index);
    entries_.resize(size);
    bases_.resize((size + kGroupMask) >> kGroupBits);
  }
  void Reserve(std::size_t size) {
    entries_.reserve(size);
    bases_.reserve((size + kGroupMask) >> kGroupBits);
  }
  // Keeps the memory for the entries that come next.
  void Clear() {
    entries_.clear();
    bases_.clear();
    far_.clear();
  }
  // Entries [first, last), all null: where the list is mapped on its own, the pages wholly inside
  // them go back to the system, and the groups wholly inside with them forget their address
  // (they take the address of the next object set in them, as a new group does).
  void GiveBackNulls(std::size_t first, std::size_t last) {
    entries_.GiveBack(first, last);
    bases_.GiveBack((first + kGroupMask) >> kGroupBits, last >> kGroupBits);
  }
  // The memory the list holds (see GrowingTable::HeldBytes), without the map of far objects.
  std::size_t HeldBytes() const { return entries_.HeldBytes() + bases_.HeldBytes(); }
  T* Back() const { return (*this)[entries_.size() - 1]; }
  void PushBack(T* object) {
    const std::size_t index = entries_.size();
    if ((index & kGroupMask) == 0) bases_.push_back(0);
    entries_.push_back(EntryFor(index, object));
  }

  // Read-only walk in order, for range-for and the standard algorithms: the entries by value.
  class Iterator {
   public:
    // The names the standard algorithms look for.
    // NOLINTBEGIN(readability-identifier-naming)
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;
    // NOLINTEND(readability-identifier-naming)

    Iterator() = default;
    Iterator(const PackedPointers* list, std::size_t index) : list_(list), index_(index) {}
    T* operator*() const { return (*list_)[index_]; }
    T* operator[](difference_type n) const { return (*list_)[Moved(n)]; }
    Iterator& operator++() { return *this += 1; }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator++(int) { return std::exchange(*this, *this + 1); }
    Iterator operator--(int) { return std::exchange(*this, *this - 1); }
    Iterator& operator+=(difference_type n) {
      index_ = Moved(n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    std::size_t Moved(difference_type n) const {
      return static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
    }
    const PackedPointers* list_ = nullptr;
    std::size_t index_ = 0;
  };
  Iterator begin() const { return {this, 0}; }              // NOLINT(readability-identifier-naming)
  Iterator end() const { return {this, entries_.size()}; }  // NOLINT(readability-identifier-naming)

 private:
  // An entry: kEmpty (null), kInMap (the object is in the map), or the distance of the object
  // from its group's address in 8-byte steps plus kBias.
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kInMap = 1;
  static constexpr std::uint32_t kLargestEntry = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::int64_t kBias = std::int64_t{1} << 31;
  static constexpr std::int64_t kStep = 8;
  static constexpr unsigned kGroupBits = 6;  // 64 entries share an address
  static constexpr std::size_t kGroupMask = (std::size_t{1} << kGroupBits) - 1;

  // The entry for `object` at `index` (its group takes the object's address when it has none
  // yet); an object too far from the group's address goes to the map.
  std::uint32_t EntryFor(std::size_t index, T* object) {
    if (object == nullptr) return kEmpty;
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    std::uintptr_t& base = bases_[index >> kGroupBits];
    if (base == 0) base = address;
    const std::uintptr_t distance = address - base;  // modulo 2^64: below the base wraps
    // The distance in steps, biased; a distance out of reach wraps outside [kInMap + 1, largest].
    const std::uint64_t entry =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(distance) / kStep + kBias);
    if ((distance & (kStep - 1)) == 0 &&
        entry - (kInMap + 1) <= std::uint64_t{kLargestEntry} - (kInMap + 1))
      return static_cast<std::uint32_t>(entry);
    return PutInMap(index, object);
  }
  // Kept out of line: appending near objects, the common case, stays a few instructions.
  [[gnu::noinline]] std::uint32_t PutInMap(std::size_t index, T* object) {
    far_[index] = object;
    return kInMap;
  }

  support::GrowingTable<std::uint32_t> entries_;
  support::GrowingTable<std::uintptr_t> bases_;  // per group of entries; 0: none yet
  std::unordered_map<std::size_t, T*> far_;
};

}  // namespace duvra::cad
