#include "cad/pointer_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace duvra::cad {
namespace {

// Many adds, re-numberings and removals of keys that crowd a small table (neighbouring addresses
// land in runs of slots), checked after every step against a plain map: removal must leave every
// other key reachable.
TEST(PointerTable, AgreesWithAMapThroughAddsAndRemovals) {
  std::vector<int> objects(300);
  PointerTable<int> table;
  std::unordered_map<const int*, std::uint32_t> expected;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const int* key = &objects[random() % objects.size()];
    const auto value = static_cast<std::uint32_t>(random() % 1000);
    switch (random() % 3) {
      case 0:
        EXPECT_EQ(table.Insert(key, value), expected.try_emplace(key, value).first->second);
        break;
      case 1:
        table.Assign(key, value);
        expected[key] = value;
        break;
      default:
        table.Erase(key);
        expected.erase(key);
        break;
    }
    ASSERT_EQ(table.Size(), expected.size()) << "step " << step;
    if (step % 97 == 0) {
      for (const int& object : objects) {
        const auto found = expected.find(&object);
        ASSERT_EQ(table.Find(&object),
                  found == expected.end() ? PointerTable<int>::kAbsent : found->second)
            << "step " << step;
      }
    }
  }
  for (const int& object : objects) table.Erase(&object);
  EXPECT_EQ(table.Size(), 0u);
  EXPECT_FALSE(table.Contains(&objects[0]));
}

}  // namespace
}  // namespace duvra::cad
