#pragma once
// Lists of entity pointers put in address order, where the entities are then read front to back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace duvra::cad {

// Sorts pointers by address, as std::sort does: one pass that counts each 11-bit digit of every
// address, then a pass per digit in which the addresses differ (the upper ones rarely do), each
// reading the list front to back. A comparison sort of a few hundred thousand entities made
// since the last packing takes some twenty passes over a list larger than the cache. `spare`
// holds the other copy between passes; it keeps its memory for the next sort.
template <class Pointers, class Spare>
void SortByAddress(Pointers& pointers, Spare& spare) {
  using Pointer = typename Pointers::value_type;
  // Entities made one after another mostly lie in that order: such a list is left as it is. A
  // sort of a list larger than the cache scatters each pass over it.
  if (std::is_sorted(pointers.begin(), pointers.end())) return;
  const std::size_t count = pointers.size();
  if (count < 4096) {
    std::sort(pointers.begin(), pointers.end());
    return;
  }
  constexpr unsigned kDigitBits = 11;
  constexpr std::uintptr_t kDigitMask = (std::uintptr_t{1} << kDigitBits) - 1;
  constexpr unsigned kDigits = (64 + kDigitBits - 1) / kDigitBits;
  const auto digitOf = [](Pointer pointer, unsigned shift) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(pointer) >> shift) &
                                    kDigitMask);
  };
  std::vector<std::size_t> starts(kDigits * (kDigitMask + 1));
  for (const Pointer pointer : pointers)
    for (unsigned digit = 0; digit < kDigits; ++digit)
      ++starts[digit * (kDigitMask + 1) + digitOf(pointer, digit * kDigitBits)];
  if (spare.size() < count) spare.resize(count);
  Pointer* from = pointers.data();
  Pointer* to = spare.data();
  for (unsigned digit = 0; digit < kDigits; ++digit) {
    const unsigned shift = digit * kDigitBits;
    std::size_t* start = starts.data() + digit * (kDigitMask + 1);
    if (start[digitOf(from[0], shift)] == count) continue;  // every address alike in this digit
    std::size_t at = 0;
    for (std::size_t value = 0; value <= kDigitMask; ++value) at += std::exchange(start[value], at);
    for (std::size_t i = 0; i < count; ++i) to[start[digitOf(from[i], shift)]++] = from[i];
    std::swap(from, to);
  }
  if (from != pointers.data()) std::copy(from, from + count, pointers.data());
}

}  // namespace duvra::cad
