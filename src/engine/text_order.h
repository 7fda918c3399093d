#pragma once

// The order of a list of texts, by their bytes, as a stable comparison sort gives it, found with
// counting passes over the bytes instead of comparisons: a table of many names orders in time
// that grows with the names, not with the names times their logarithm.

#include <cstdint>
#include <string_view>
#include <vector>

namespace duvra::engine {

enum class TextOrder { kRising, kFalling };

// The positions 0..keys.size()-1 in the order std::stable_sort gives them with std::string's
// `<` (rising) or `>` (falling) on the keys: bytes compared as unsigned, a text before the
// longer texts it begins; equal keys keep their positions' order either way.
std::vector<int32_t> StableTextOrder(const std::vector<std::string_view>& keys, TextOrder order);

}  // namespace duvra::engine
