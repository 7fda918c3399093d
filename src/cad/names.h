#pragma once
// Name rules shared by tables and collections: names are trimmed on add and lookup, compared
// case-insensitively, and keep the spelling they were first created with.

#include <string>
#include <string_view>

namespace duvra::cad {

// Blanks (space, tab) removed at both ends.
std::string TrimName(std::string_view name);
// Key for case-insensitive lookup of a trimmed name (ASCII letters folded).
std::string NameKey(std::string_view name);
bool NamesEqual(std::string_view a, std::string_view b);

}  // namespace duvra::cad
