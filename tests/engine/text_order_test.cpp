#include "engine/text_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace duvra::engine::testing {
namespace {

// What the branch orders did before: std::stable_sort of the positions with std::string's < or >.
std::vector<int32_t> ComparisonOrder(const std::vector<std::string>& keys, TextOrder order) {
  std::vector<int32_t> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 0);
  std::stable_sort(positions.begin(), positions.end(), [&](int32_t a, int32_t b) {
    const std::string& x = keys[static_cast<size_t>(a)];
    const std::string& y = keys[static_cast<size_t>(b)];
    return order == TextOrder::kRising ? x < y : x > y;
  });
  return positions;
}

void ExpectSameOrder(const std::vector<std::string>& keys) {
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  for (TextOrder order : {TextOrder::kRising, TextOrder::kFalling}) {
    EXPECT_EQ(StableTextOrder(views, order), ComparisonOrder(keys, order))
        << (order == TextOrder::kRising ? "rising" : "falling") << ", " << keys.size() << " keys";
  }
}

// Names as the tables hold them: many sharing long beginnings, texts that begin others, repeats
// (whose order must stay), bytes above 0x7F (UTF-8, compared unsigned), NULs and empty names.
std::vector<std::string> GeneratedNames(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<std::string> stems = {
      "L", "L1", "MH", "Lateral ", "\xC3\xA9", "", std::string("L\0x", 3)};
  std::vector<std::string> names;
  for (size_t k = 0; k < count; ++k) {
    std::string name = stems[random() % stems.size()];
    const size_t digits = random() % 6;
    for (size_t d = 0; d < digits; ++d) name += static_cast<char>('0' + random() % 3);
    if (random() % 7 == 0) name += "\xFF";
    if (random() % 5 == 0 && !names.empty()) name = names[random() % names.size()];
    names.push_back(name);
  }
  return names;
}

TEST(StableTextOrderTest, GivesTheComparisonSortsOrder) {
  ExpectSameOrder({});
  ExpectSameOrder({"only"});
  ExpectSameOrder({"L2", "L10", "L1", "L", "L2", "", "l1", "L1 "});
  ExpectSameOrder({std::string("a\0b", 3), std::string("a", 1), std::string("a\0", 2), "a\x80"});
  // Around the size where counting passes take over from insertion, and far past it.
  for (size_t count : {11u, 12u, 13u, 14u, 100u, 5000u}) {
    ExpectSameOrder(GeneratedNames(count, static_cast<uint32_t>(count)));
  }
}

TEST(StableTextOrderTest, ManyEqualNamesKeepTheirOrder) {
  std::vector<std::string> keys(300, "Lateral 7");
  for (size_t k = 0; k < keys.size(); k += 3) keys[k] = "Lateral 70";
  ExpectSameOrder(keys);
}

}  // namespace
}  // namespace duvra::engine::testing
