#pragma once
// Internal: the objects of a document by handle. Handles are mostly given out one after the
// other, so most live in a list indexed by the handle itself, 4 bytes each (packed_pointers.h); a
// handle far beyond the others (read from a file) goes to a map.

#include <cstddef>
#include <unordered_map>

#include "cad/object.h"
#include "cad/packed_pointers.h"

namespace duvra::cad {

class HandleTable {
 public:
  DbObject* Find(HandleId handle) const {
    if (handle < dense_.Size()) return dense_[handle];
    const auto it = sparse_.find(handle);
    return it == sparse_.end() ? nullptr : it->second;
  }
  bool Contains(HandleId handle) const { return Find(handle) != nullptr; }
  void Set(HandleId handle, DbObject* object) {
    const bool held = Find(handle) != nullptr;
    if (!held && object != nullptr) ++held_;
    if (held && object == nullptr) --held_;
    if (handle >= dense_.Size() && handle < Reach()) {
      std::size_t size = dense_.Size() + dense_.Size() / 2;
      if (size <= handle) size = handle + 1;
      // A large list grows in place, the part added null: the part beyond the handles given out
      // so far costs no memory until they come, and the entries held are not copied.
      dense_.Resize(size);
      // Entries of the map that the list now covers move into it.
      for (auto it = sparse_.begin(); it != sparse_.end();) {
        if (it->first < dense_.Size()) {
          dense_.Set(it->first, it->second);
          it = sparse_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (handle < dense_.Size()) {
      dense_.Set(handle, object);
    } else {
      sparse_[handle] = object;
    }
  }
  // Removes the entry of `handle` when it is `object`'s.
  void Erase(HandleId handle, const DbObject* object) {
    if (handle < dense_.Size()) {
      if (object != nullptr && dense_[handle] == object) {
        dense_.Set(handle, nullptr);
        --held_;
      }
      return;
    }
    const auto it = sparse_.find(handle);
    if (it != sparse_.end() && it->second == object) {
      if (object != nullptr) --held_;
      sparse_.erase(it);
    }
  }

 private:
  // The list grows to take a handle up to twice its length and some more, or up to 8 entries
  // (32 bytes, about what the map takes for one) for each object held: a drawing read from a file
  // whose handles start far beyond those given out so far soon has them in the list. One beyond
  // goes to the map, so that a stray large handle never costs a list of its size.
  std::size_t Reach() const { return 2 * dense_.Size() + 4096 + 8 * held_; }

  PackedPointers<DbObject> dense_;
  std::unordered_map<HandleId, DbObject*> sparse_;
  std::size_t held_ = 0;  // objects in the list and the map
};

}  // namespace duvra::cad
