#include "cad/address_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace duvra::cad {
namespace {

// Lists of pointers as std::sort puts them: shuffled, with repeats, from two areas far apart (the
// upper digits differ too) and of any length around the point where counting takes over.
TEST(SortByAddress, OrdersAsAComparisonSortDoes) {
  std::vector<long> nearby(3000);
  std::vector<long> apart(3000);
  std::mt19937 random(11);
  std::vector<long*> spare;  // kept from one sort to the next, as the index keeps it
  for (const std::size_t count : {0u, 1u, 4095u, 4096u, 9000u}) {
    std::vector<long*> pointers;
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<long>& area = random() % 3 == 0 ? apart : nearby;
      pointers.push_back(&area[random() % area.size()]);
    }
    // Addresses that differ in the highest digit alone, or in every digit.
    if (count > 3) {
      pointers[0] = reinterpret_cast<long*>(~std::uintptr_t{0} & ~std::uintptr_t{7});
      pointers[1] = reinterpret_cast<long*>(std::uintptr_t{8});
      pointers[2] = reinterpret_cast<long*>(std::uintptr_t{1} << 63 | std::uintptr_t{8});
    }
    std::vector<long*> expected = pointers;
    std::sort(expected.begin(), expected.end());
    SortByAddress(pointers, spare);
    EXPECT_EQ(pointers, expected) << count << " pointers";
  }
}

// Lists made in address order, whole or but for their last pointer: the first stays as it is, the
// second is sorted however far it runs in order before the one pointer out of place.
TEST(SortByAddress, ListsInOrderButForTheirLastPointer) {
  std::vector<long> area(9000);
  std::vector<long*> spare;
  for (const std::size_t count : {2u, 4095u, 9000u}) {
    std::vector<long*> inOrder;
    for (std::size_t i = 0; i < count; ++i) inOrder.push_back(&area[i]);
    std::vector<long*> pointers = inOrder;
    SortByAddress(pointers, spare);
    EXPECT_EQ(pointers, inOrder) << count << " pointers in order";
    pointers = inOrder;
    std::rotate(pointers.begin(), pointers.begin() + 1, pointers.end());
    SortByAddress(pointers, spare);
    EXPECT_EQ(pointers, inOrder) << count << " pointers, the lowest last";
  }
}

}  // namespace
}  // namespace duvra::cad
