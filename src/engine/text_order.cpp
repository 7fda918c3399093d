#include "engine/text_order.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace duvra::engine {
namespace {

// Groups at most this large are ordered by insertion, comparing what follows the bytes the
// group shares; a counting pass costs more than such a group is worth.
constexpr size_t kSmallGroup = 12;
constexpr size_t kBuckets = 257;

// 0 for a key that ends before `depth`, else 1 + its byte there.
size_t Bucket(std::string_view key, size_t depth) {
  return depth < key.size() ? 1 + static_cast<unsigned char>(key[depth]) : 0;
}

// True when `a` goes strictly before `b`; both agree on their first `depth` bytes.
bool Before(std::string_view a, std::string_view b, size_t depth, TextOrder order) {
  const int compared = a.substr(depth).compare(b.substr(depth));
  return order == TextOrder::kRising ? compared < 0 : compared > 0;
}

void InsertionOrder(const std::vector<std::string_view>& keys, int32_t* first, int32_t* last,
                    size_t depth, TextOrder order) {
  for (int32_t* at = first + 1; at < last; ++at) {
    const int32_t moving = *at;
    int32_t* to = at;
    while (to > first && Before(keys[static_cast<size_t>(moving)],
                                keys[static_cast<size_t>(*(to - 1))], depth, order)) {
      *to = *(to - 1);
      --to;
    }
    *to = moving;
  }
}

struct Group {
  size_t begin;
  size_t end;
  size_t depth;  // the bytes all keys of the group share
};

}  // namespace

std::vector<int32_t> StableTextOrder(const std::vector<std::string_view>& keys, TextOrder order) {
  std::vector<int32_t> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 0);
  std::vector<int32_t> scratch(keys.size());
  std::vector<uint16_t> bucketAt(keys.size());  // by place in the group being split
  std::vector<Group> pending;
  if (keys.size() > 1) pending.push_back({0, keys.size(), 0});
  std::array<size_t, kBuckets> count{};
  while (!pending.empty()) {
    const Group group = pending.back();
    pending.pop_back();
    int32_t* const first = positions.data() + group.begin;
    if (group.end - group.begin <= kSmallGroup) {
      InsertionOrder(keys, first, positions.data() + group.end, group.depth, order);
      continue;
    }
    // Only the buckets between the lowest and the highest used are counted and placed: names
    // use few of the 257.
    size_t low = kBuckets;
    size_t high = 0;
    for (size_t k = group.begin; k < group.end; ++k) {
      const size_t b = Bucket(keys[static_cast<size_t>(positions[k])], group.depth);
      bucketAt[k] = static_cast<uint16_t>(b);
      low = std::min(low, b);
      high = std::max(high, b);
    }
    std::fill(count.begin() + static_cast<std::ptrdiff_t>(low),
              count.begin() + static_cast<std::ptrdiff_t>(high) + 1, 0);
    for (size_t k = group.begin; k < group.end; ++k) ++count[bucketAt[k]];
    // The buckets' places in the group: rising puts the keys that end here first, falling last.
    std::array<size_t, kBuckets> start;
    size_t place = group.begin;
    for (size_t step = 0; step <= high - low; ++step) {
      const size_t b = order == TextOrder::kRising ? low + step : high - step;
      start[b] = place;
      place += count[b];
    }
    for (size_t k = group.begin; k < group.end; ++k) scratch[start[bucketAt[k]]++] = positions[k];
    std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(group.begin),
              scratch.begin() + static_cast<std::ptrdiff_t>(group.end), first);
    // start[b] is now the end of bucket b. Keys that ended are equal and stay as they are.
    for (size_t b = std::max<size_t>(low, 1); b <= high; ++b) {
      if (count[b] > 1) pending.push_back({start[b] - count[b], start[b], group.depth + 1});
    }
  }
  return positions;
}

}  // namespace duvra::engine
