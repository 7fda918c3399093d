#pragma once
// For loops over entities in an order that jumps across memory (a walk along a network, say):
// a load the processor has been asked for early costs little when the loop reaches it, where a
// load met cold stalls the loop for a trip to main memory.

#include <cstddef>

#include "cad/entity.h"
#include "cad/packed_xdata.h"
#include "support/prefetch.h"

namespace duvra::cad {

// Asks the processor to start loading every cache line of `object`, for a loop that reads or
// writes it a few steps on (rows of a large table, say, whose stride the processor does not
// follow across pages).
template <class T>
void PrefetchObject(const T& object) {
  support::Prefetch(&object, sizeof(T));
}

// At step i of a loop over entities 0..count-1 (`at(k)` gives entity k), asks for entity i + 16,
// the extras of entity i + 12 (which hold where its records lie), the head of the block of
// records of entity i + 8 and the whole block of entity i + 4: each stage reads what the stage
// before it asked for, which has arrived by then, so that none waits on a load of its own.
template <class At>
void PrefetchEntitiesAhead(std::size_t i, std::size_t count, At at) {
  if (i + 16 < count) PrefetchObject(*at(i + 16));
  if (i + 12 < count) at(i + 12)->PrefetchExtras();
  if (i + 8 < count) {
    const Entity* near = at(i + 8);
    if (!near->IsErased()) support::Prefetch(near->PackedXDataRecords());
  }
  if (i + 4 < count) {
    const Entity* next = at(i + 4);
    if (!next->IsErased())
      if (const PackedXData* records = next->PackedXDataRecords()) records->PrefetchRecords();
  }
}

}  // namespace duvra::cad
