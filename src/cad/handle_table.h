#pragma once
// Internal: the objects of a document by handle. Handles are mostly given out one after the
// other, so most live in a list indexed by the handle itself; a handle far beyond the others
// (read from a file) goes to a map.
//
// The list holds 4 bytes per handle rather than a pointer: objects made one after the other lie
// near each other in memory, so each group of handles keeps one address and each handle the
// distance of its object from it, in 8-byte steps. An object too far from its group's address
// (16 GB either way) goes to the map, and its entry in the list says so.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "cad/object.h"
#include "support/large_tables.h"

namespace duvra::cad {

class HandleTable {
 public:
  DbObject* Find(HandleId handle) const {
    if (handle < entries_.size()) {
      const std::uint32_t entry = entries_[handle];
      if (entry == kEmpty) return nullptr;
      if (entry != kInMap) return Decoded(bases_[handle >> kGroupBits], entry);
    }
    const auto it = sparse_.find(handle);
    return it == sparse_.end() ? nullptr : it->second;
  }
  bool Contains(HandleId handle) const { return Find(handle) != nullptr; }
  void Set(HandleId handle, DbObject* object) {
    if (handle >= entries_.size() && handle < Reach()) Grow(handle);
    if (handle >= entries_.size()) {
      sparse_[handle] = object;
      return;
    }
    if (entries_[handle] == kInMap) sparse_.erase(handle);
    entries_[handle] = kEmpty;
    if (object != nullptr && !Place(handle, object)) {
      entries_[handle] = kInMap;
      sparse_[handle] = object;
    }
  }
  // Removes the entry of `handle` when it is `object`'s.
  void Erase(HandleId handle, const DbObject* object) {
    if (Find(handle) != object) return;
    if (handle < entries_.size()) {
      if (entries_[handle] == kInMap) sparse_.erase(handle);
      entries_[handle] = kEmpty;
      return;
    }
    sparse_.erase(handle);
  }

 private:
  // A list entry: kEmpty (no object), kInMap (the object is in the map), or the distance of the
  // object from its group's address in 8-byte steps plus kBias.
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kInMap = 1;
  static constexpr std::uint32_t kLargestEntry = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::int64_t kBias = std::int64_t{1} << 31;
  static constexpr std::int64_t kStep = 8;
  static constexpr unsigned kGroupBits = 6;  // 64 handles share an address

  static DbObject* Decoded(std::uintptr_t base, std::uint32_t entry) {
    const std::int64_t distance = (static_cast<std::int64_t>(entry) - kBias) * kStep;
    return reinterpret_cast<DbObject*>(base + static_cast<std::uintptr_t>(distance));
  }
  // Writes the entry of `handle` for `object` (its group takes the object's address when it has
  // none yet); false when the object is too far from the group's address.
  bool Place(HandleId handle, DbObject* object) {
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    std::uintptr_t& base = bases_[handle >> kGroupBits];
    if (base == 0) base = address;
    const auto distance = static_cast<std::int64_t>(address - base);
    if (distance % kStep != 0) return false;
    const std::int64_t entry = distance / kStep + kBias;
    if (entry <= std::int64_t{kInMap} || entry > std::int64_t{kLargestEntry}) return false;
    entries_[handle] = static_cast<std::uint32_t>(entry);
    return true;
  }
  // Lengthens the list to take `handle`, by half its length at least; entries of the map that
  // the list now covers move into it where they can.
  void Grow(HandleId handle) {
    std::size_t size = entries_.size() + entries_.size() / 2;
    if (size <= handle) size = handle + 1;
    size = (size + kGroupMask) & ~std::size_t{kGroupMask};
    const std::size_t covered = entries_.size();
    // A large list is mapped fresh, already empty: the part beyond the handles given out so far
    // costs no memory until they come.
    entries_.resize(size);
    bases_.resize(size >> kGroupBits);
    for (auto it = sparse_.begin(); it != sparse_.end();) {
      if (it->first >= covered && it->first < size && Place(it->first, it->second)) {
        it = sparse_.erase(it);
      } else {
        if (it->first >= covered && it->first < size) entries_[it->first] = kInMap;
        ++it;
      }
    }
  }
  // The list grows to take a handle up to twice its length and some more; one beyond goes to
  // the map, so that a stray large handle never costs a list of its size.
  std::size_t Reach() const { return 2 * entries_.size() + 4096; }

  static constexpr std::size_t kGroupMask = (std::size_t{1} << kGroupBits) - 1;

  support::LargeVector<std::uint32_t> entries_;
  support::LargeVector<std::uintptr_t> bases_;  // per group of handles; 0: none yet
  std::unordered_map<HandleId, DbObject*> sparse_;
};

}  // namespace duvra::cad
