#pragma once
// A table from objects (by address) to small numbers, in one flat array with open addressing: a
// look-up is a probe or two of contiguous memory rather than a walk through a node per key, and
// adding allocates only when the table doubles.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "support/large_tables.h"

namespace duvra::cad {

template <class T>
class PointerTable {
 public:
  static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

  // Empties the table and makes room for about `expected` keys.
  void Reset(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, Slot{});
    count_ = 0;
  }
  // Empties the table and gives its memory back.
  void Clear() {
    decltype(slots_)().swap(slots_);
    count_ = 0;
  }
  std::size_t Size() const { return count_; }

  // The number of `key`; kAbsent when it has none.
  std::uint32_t Find(const T* key) const {
    if (count_ == 0) return kAbsent;
    for (std::size_t slot = SlotOf(key);; slot = Next(slot)) {
      if (slots_[slot].key == key) return slots_[slot].value;
      if (slots_[slot].key == nullptr) return kAbsent;
    }
  }
  bool Contains(const T* key) const { return Find(key) != kAbsent; }
  // Gives `key` the number `value` unless it has one already; returns the number it has.
  std::uint32_t Insert(const T* key, std::uint32_t value) { return *Place(key, value); }
  // Gives `key` the number `value`, whether it had one or not.
  void Assign(const T* key, std::uint32_t value) { *Place(key, value) = value; }
  // Takes `key` out. The keys after it in its run move back into the gap where their own slot
  // allows, so that every key stays reachable from its slot without markers of removed keys.
  void Erase(const T* key) {
    if (count_ == 0) return;
    std::size_t hole = SlotOf(key);
    for (; slots_[hole].key != key; hole = Next(hole)) {
      if (slots_[hole].key == nullptr) return;
    }
    for (std::size_t next = Next(hole); slots_[next].key != nullptr; next = Next(next)) {
      const std::size_t home = SlotOf(slots_[next].key);
      // The key at `next` may fill the hole unless its own slot lies after the hole, up to it.
      const bool homeAfterHole =
          hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (!homeAfterHole) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = Slot{};
    --count_;
  }

 private:
  struct Slot {
    const T* key = nullptr;
    std::uint32_t value = 0;
  };
  // Where the number of `key` is, after giving it `value` if it had none.
  std::uint32_t* Place(const T* key, std::uint32_t value) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::size_t slot = SlotOf(key);
    for (; slots_[slot].key != nullptr; slot = Next(slot)) {
      if (slots_[slot].key == key) return &slots_[slot].value;
    }
    slots_[slot] = {key, value};
    ++count_;
    return &slots_[slot].value;
  }
  std::size_t SlotOf(const T* key) const {
    const std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 4) *
                            0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
  }
  std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  void Grow() {
    support::LargeVector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    count_ = 0;
    for (const Slot& slot : old)
      if (slot.key != nullptr) Insert(slot.key, slot.value);
  }

  support::LargeVector<Slot> slots_;  // null key: empty
  std::size_t count_ = 0;
};

}  // namespace duvra::cad
