#pragma once
// Internal: the objects of a document by handle. Handles are mostly given out one after the
// other, so most live in a list indexed by the handle itself, 4 bytes each (packed_pointers.h); a
// handle far beyond the others (read from a file) goes to a map.
//
// Handles are never given out again, so the list grows with every object ever made, also when
// the objects go: a command repeated over and over (each time erasing what it made before and
// making it anew, the undo history freeing the erased ones past its bounds) would have it grow
// without end. Each run of the list whose objects have all gone gives its memory back to the
// system (where the list is mapped on its own): the list holds memory for the runs that still
// have an object.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
      heldInRun_.resize((size + kRunMask) >> kRunBits);
      emptied_.resize(heldInRun_.size());
      // Entries of the map that the list now covers move into it.
      for (auto it = sparse_.begin(); it != sparse_.end();) {
        if (it->first < dense_.Size()) {
          SetInList(it->first, it->second);
          it = sparse_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (handle < dense_.Size()) {
      SetInList(handle, object);
    } else {
      sparse_[handle] = object;
    }
  }
  // Removes the entry of `handle` when it is `object`'s.
  void Erase(HandleId handle, const DbObject* object) {
    if (handle < dense_.Size()) {
      if (object != nullptr && dense_[handle] == object) {
        SetInList(handle, nullptr);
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
  // The memory the list holds: its pages the system holds where it is mapped on its own, all of
  // it otherwise (the map's entries are not counted).
  std::size_t ListHeldBytes() const { return dense_.HeldBytes(); }

 private:
  // Runs of 1024 handles: 4 KB of the list, a page of memory. The addresses of the groups of 32
  // runs fill a page of their own.
  static constexpr unsigned kRunBits = 10;
  static constexpr std::size_t kRunMask = (std::size_t{1} << kRunBits) - 1;
  static constexpr std::size_t kRunsPerGroupPage = 32;
  // Runs emptied that give their memory back together.
  static constexpr std::size_t kEmptiedBatch = 64;

  // Sets an entry of the list, counting the objects of its run. A run whose last object goes is
  // noted, and the runs noted give their memory back by the batch, those still empty then: an
  // object made and moved to another handle at once (as the file reader does) empties the run new
  // handles are given out in again and again, which a system call each time would slow.
  void SetInList(HandleId handle, DbObject* object) {
    const bool held = dense_[handle] != nullptr;
    dense_.Set(handle, object);
    const std::size_t run = handle >> kRunBits;
    if (!held && object != nullptr) ++heldInRun_[run];
    if (held && object == nullptr && --heldInRun_[run] == 0 && !emptied_[run]) {
      emptied_[run] = true;
      emptiedRuns_.push_back(run);
      if (emptiedRuns_.size() == kEmptiedBatch) GiveBackEmptiedRuns();
    }
  }
  void GiveBackEmptiedRuns() {
    for (const std::size_t run : emptiedRuns_) {
      emptied_[run] = false;
      if (heldInRun_[run] == 0) GiveBackRun(run);
    }
    emptiedRuns_.clear();
  }
  // The run's entries, and with them the page of the addresses of its groups when the runs that
  // share it have no object either.
  void GiveBackRun(std::size_t run) {
    const std::size_t first = run / kRunsPerGroupPage * kRunsPerGroupPage;
    const std::size_t last = std::min(first + kRunsPerGroupPage, heldInRun_.size());
    const bool allEmpty = std::all_of(heldInRun_.begin() + static_cast<std::ptrdiff_t>(first),
                                      heldInRun_.begin() + static_cast<std::ptrdiff_t>(last),
                                      [](std::uint16_t count) { return count == 0; });
    const std::size_t from = allEmpty ? first : run;
    const std::size_t to = allEmpty ? last : run + 1;
    dense_.GiveBackNulls(from << kRunBits, std::min(to << kRunBits, dense_.Size()));
  }

  // The list grows to take a handle up to twice its length and some more, or up to 8 entries
  // (32 bytes, about what the map takes for one) for each object held: a drawing read from a file
  // whose handles start far beyond those given out so far soon has them in the list. One beyond
  // goes to the map, so that a stray large handle never costs a list of its size.
  std::size_t Reach() const { return 2 * dense_.Size() + 4096 + 8 * held_; }

  PackedPointers<DbObject> dense_;
  std::unordered_map<HandleId, DbObject*> sparse_;
  std::size_t held_ = 0;                  // objects in the list and the map
  std::vector<std::uint16_t> heldInRun_;  // objects in each run of the list
  std::vector<bool> emptied_;             // runs noted in emptiedRuns_
  std::vector<std::size_t> emptiedRuns_;  // runs emptied since the last batch
};

}  // namespace duvra::cad
