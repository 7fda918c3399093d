#pragma once

// Text fields of the line records as the engine's keys and indexes read them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "support/fixed_text.h"

namespace duvra::engine {

// Appends the characters without their leading and trailing blanks and NULs, in UTF-8: the text
// that FixedText's Trimmed() makes, written into a text the caller keeps, so that a table of
// names costs no text of its own per name. Blanks and NULs encode to the only bytes that trimming
// removes, and no other character encodes to either: trimming first gives the same text.
inline void AppendTrimmedText(std::u32string_view chars, std::string& out) {
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && support::IsBlankChar(chars[begin])) ++begin;
  while (end > begin && support::IsBlankChar(chars[end - 1])) --end;
  const std::u32string_view kept = chars.substr(begin, end - begin);
  if (std::all_of(kept.begin(), kept.end(), [](char32_t c) { return c < 0x80; })) {
    // Plain ASCII, as names nearly always are: one byte a character, written in place.
    const std::size_t at = out.size();
    out.resize(at + kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) out[at + k] = static_cast<char>(kept[k]);
    return;
  }
  for (std::size_t k = begin; k < end; ++k) {
    if (chars[k] < 0x80) {
      out.push_back(static_cast<char>(chars[k]));
    } else {
      support::AppendUtf8(out, chars[k]);
    }
  }
}

// The field's trimmed text in `out`, replacing what it held but keeping its room.
inline void AssignTrimmedText(std::u32string_view chars, std::string& out) {
  out.clear();
  AppendTrimmedText(chars, out);
}

}  // namespace duvra::engine
