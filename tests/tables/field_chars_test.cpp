// The end of a field's text: trailing blanks and NULs are padding, blanks inside are text.

#include "tables/field_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::tables {
namespace {

TEST(FieldChars, TextEndsAfterItsLastCharacterThatIsNotPadding) {
  struct Case {
    std::u32string chars;
    std::size_t from;
    std::size_t end;
  };
  const std::u32string full = U"ABCDEFGHIJKLMNOPQRSTUVWXY";
  const Case cases[] = {
      {U"", 0, 0},
      {std::u32string(25, U' '), 0, 0},
      {std::u32string(25, U'\0'), 0, 0},
      {U"12.50" + std::u32string(20, U' '), 0, 5},
      {U"A B" + std::u32string(22, U' '), 0, 3},
      {std::u32string(U"A  B\0C ", 7) + std::u32string(18, U'\0'), 0, 6},
      {U"  7" + std::u32string(22, U' '), 2, 3},
      {U"\u00C9" + std::u32string(24, U'\0'), 0, 1},
      {U"X" + std::u32string(23, U' ') + U"Z", 0, 25},
      {full, 0, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEnd(c.chars, c.from), c.end) << c.chars.size() << " from " << c.from;
  }
}

}  // namespace
}  // namespace duvra::tables
