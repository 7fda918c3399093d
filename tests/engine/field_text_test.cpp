#include "engine/field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::engine::testing {
namespace {

using namespace std::string_literals;

// The trimmed text written into a kept text must be the one Trimmed() makes, whatever the field
// holds around and inside its name, and whatever the kept text held before.
TEST(FieldTextTest, TrimmedTextIsTheFieldsTrimmedText) {
  const std::u32string cases[] = {
      U"MH1",
      U"  MH 12  ",
      U"\0\0MH 7\0 \0"s,
      U"",
      U"   ",
      U"\0\0\0"s,
      U"\u00C4rger \u00E9t\u00E9",
      U"\U0001F600 \u20AC",
      U" \xD800x\x110000 ",  // not characters: U+FFFD each
      U"ABCDEFGHIJKLMNOPQRST",
      U"ABCDEFGHIJKLMNOPQRSTUVWXYZ",  // cut to the field's width
  };
  for (const std::u32string& chars : cases) {
    support::FixedText<20> field;
    field.Clear();
    field.Assign(std::u32string_view(chars));
    std::string kept = "left over from another name";
    AssignTrimmedText(field.Chars(), kept);
    EXPECT_EQ(kept, field.Trimmed()) << field.Text();
    std::string joined = "A";
    AppendTrimmedText(field.Chars(), joined);
    EXPECT_EQ(joined, "A" + field.Trimmed()) << field.Text();
  }
}

}  // namespace
}  // namespace duvra::engine::testing
