#pragma once

// The flag letters of a status found in one pass, for the sizing, which asks a line's status for
// several letters each time it sizes the line.

#include <cstdint>

#include "support/fixed_text.h"

namespace duvra::engine {

// The letters A-Z a status holds, in either case: Has(letter) is status.HasFlag(letter) for an
// upper-case letter A-Z, as the status was when read. (Only ASCII characters match an ASCII flag.)
class StatusLetters {
 public:
  template <int N>
  explicit StatusLetters(const support::FixedText<N>& status) {
    for (const char32_t c : status.Chars()) {
      // Setting bit 5 takes A-Z to a-z and no other character into a-z.
      const char32_t index = (c | 0x20) - U'a';
      letters_ |= index < 26 ? 1u << index : 0u;
    }
  }
  bool Has(char32_t letter) const { return (letters_ >> (letter - U'A') & 1u) != 0; }

 private:
  uint32_t letters_ = 0;
};

}  // namespace duvra::engine
