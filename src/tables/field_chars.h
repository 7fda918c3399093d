#pragma once
// The characters of a record's fixed-width field as the tables show them.

#include <string_view>

#include "support/fixed_text.h"

namespace duvra::tables {

// True when every character is a blank or a NUL; looked at all together, without a branch each.
inline bool IsPadding(std::u32string_view chars) {
  char32_t bits = 0;
  for (const char32_t c : chars) bits |= c & ~char32_t{U' '};
  return bits == 0;
}

// The position after the last character of a field that is not a blank or a NUL, looking from
// `from` on. A field holds a short text and then padding: the padding is checked at once
// rather than character by character from the end.
inline std::size_t TextEnd(std::u32string_view chars, std::size_t from = 0) {
  std::size_t end = from;
  while (end < chars.size() && !support::IsBlankChar(chars[end])) ++end;
  if (IsPadding(chars.substr(end))) return end;
  std::size_t last = chars.size();
  while (last > end && support::IsBlankChar(chars[last - 1])) --last;
  return last;
}

}  // namespace duvra::tables
