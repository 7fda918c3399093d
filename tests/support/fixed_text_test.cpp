/*
 * Checks a fixed-width character field and the free text functions that follow the same rules.
 * Widths and positions count characters, not bytes, and positions start at 1, with 0 for something
 * not found; AsciiRunEnd alone works in byte offsets from 0. Assigning pads with blanks or cuts on
 * the right, while a field never assigned holds NULs, and trimming removes both.
 */
#include "support/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::support {
namespace {

TEST(FixedText, NeverAssignedHoldsNuls) {
  FixedText<4> field;
  EXPECT_EQ(field.Text(), std::string(4, '\0'));
  EXPECT_TRUE(field.IsBlank());
  EXPECT_EQ(field.Trimmed(), "");
  EXPECT_FALSE(field.HasFlag('E'));
}

struct AssignCase {
  const char* input;
  const char* stored;  // the 8-character field as stored
};

class FixedTextAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(FixedTextAssign, PadsWithBlanksAndCuts) {
  FixedText<8> field;
  field = GetParam().input;
  EXPECT_EQ(field.Text(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedTextAssign,
    ::testing::Values(AssignCase{"", "        "}, AssignCase{"MH1", "MH1     "},
                      AssignCase{"  MH1", "  MH1   "}, AssignCase{"ABCDEFGH", "ABCDEFGH"},
                      AssignCase{"ABCDEFGHIJKL", "ABCDEFGH"},
                      // widths count characters, not bytes
                      AssignCase{"ÄÖÜäöüßé€x", "ÄÖÜäöüßé"}, AssignCase{"Çay", "Çay     "}));

TEST(FixedText, TwelveCharacterNameKeptIn20AndCutIn8) {
  // The name has 12 characters, so the wide field adds eight blanks and the narrow one keeps only
  // the first eight characters.
  FixedText<20> fromManhole;
  FixedText<8> asbuiltFrom;
  fromManhole = "MH-12345678A";
  asbuiltFrom = "MH-12345678A";
  EXPECT_EQ(fromManhole.Text(), "MH-12345678A        ");
  EXPECT_EQ(fromManhole.Trimmed(), "MH-12345678A");
  EXPECT_EQ(asbuiltFrom.Text(), "MH-12345");
  FixedText<8> copied;
  // Assigning one field to another of a different width cuts in the same way as assigning a text.
  copied.Assign(fromManhole);
  EXPECT_EQ(copied, asbuiltFrom);
}

TEST(FixedText, TrimsBlanksAndNuls) {
  FixedText<10> field;
  // Six characters are assigned to ten places, so four blanks of padding follow the one already at
  // the end. TrimmedLeft keeps all five.
  field = "  A B ";
  EXPECT_EQ(field.Trimmed(), "A B");
  EXPECT_EQ(field.TrimmedLeft(), "A B     ");
  EXPECT_EQ(field.TrimmedRight(), "  A B");
  // The length is given because the text begins with a NUL and would otherwise be taken as empty.
  EXPECT_EQ(TrimText(std::string("\0 x\0 ", 5)), "x");
  EXPECT_EQ(TrimText("    "), "");
}

TEST(FixedText, TrimmedAndUpperAreThoseOfTheEncodedField) {
  // Characters that UTF-8 cannot hold (a surrogate, beyond U+10FFFF) encode as U+FFFD.
  using namespace std::string_literals;
  const std::u32string chars[] = {
      U""s,          U"\0 a\u00e9\xD800\0 "s,      U" \x110000\u00ff\0z"s,
      U"        a"s, U"\0\0\0\0\0\0\0\0\0\0\0\0"s, U" \u00df\u00f7y "s};
  for (const std::u32string& text : chars) {
    // Shorter texts are padded to 12, so their trailing NULs end up in front of blanks and
    // trimming has to pass through a mixture of both.
    FixedText<12> field;
    field.Assign(std::u32string_view(text));
    const std::string encoded = field.Text();
    EXPECT_EQ(field.Trimmed(), TrimText(encoded));
    EXPECT_EQ(field.TrimmedLeft(), TrimLeftText(encoded));
    EXPECT_EQ(field.TrimmedRight(), TrimRightText(encoded));
    // In these texts ß, ÷ and ÿ stand in the range of the Latin-1 small letters but have no
    // capital 32 code points below, as é has (00E9 to 00C9). The field and the encoded text must
    // treat them alike.
    EXPECT_EQ(field.Upper(), UpperText(encoded));
  }
}

struct FlagCase {
  const char* status;
  char32_t letter;
  int position;  // 1-based, 0 when absent
};

class FixedTextFlags : public ::testing::TestWithParam<FlagCase> {};

// Case is ignored on both sides: a stored e answers to E, and a stored E to e. HasFlag has to
// agree with FindFlag, whose 0 means absent.
TEST_P(FixedTextFlags, SearchedUpperCased) {
  FixedText<7> status;
  status = GetParam().status;
  EXPECT_EQ(status.FindFlag(GetParam().letter), GetParam().position);
  EXPECT_EQ(status.HasFlag(GetParam().letter), GetParam().position != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedTextFlags,
                         ::testing::Values(FlagCase{"e", U'E', 1}, FlagCase{"E", U'e', 1},
                                           FlagCase{"sd", U'D', 2}, FlagCase{"SD", U'L', 0},
                                           FlagCase{" l", U'L', 2}, FlagCase{"T15", U'T', 1},
                                           FlagCase{"", U'E', 0}));

TEST(FixedText, TextAfterFlagAndCharacterAccess) {
  FixedText<7> status;
  status = "En.013";
  // The n is found at position 2 whatever its case, and the text from position 3 on includes the
  // blank that pads six characters to seven.
  EXPECT_EQ(status.TextAfterFlag('N'), ".013 ");
  EXPECT_EQ(status.TextAfterFlag('Z'), "");
  status.SetAt(status.FindFlag('E'), U' ');  // a switch turning a flag off
  EXPECT_EQ(status.Text(), " n.013 ");
  EXPECT_EQ(status.At(2), U'n');
  // Positions 0 and 8 lie just outside the seven characters; reading there gives a NUL instead of
  // failing.
  EXPECT_EQ(status.At(0), U'\0');
  EXPECT_EQ(status.At(8), U'\0');
  status.SetAt(99, U'X');  // ignored
  EXPECT_EQ(status.Mid(2, 3), "n.0");
}

TEST(TextHelpers, FitFindMidUpper) {
  EXPECT_EQ(FitText("abc", 5), "abc  ");
  EXPECT_EQ(FitText("abcdef", 3), "abc");
  EXPECT_EQ(FitText("€€€€", 2), "€€");
  EXPECT_EQ(FitText("x", 0), "");
  EXPECT_EQ(FindText("a€b€", "€"), 2);
  // The search begins at the third character, b, and so passes over the first €. The second is
  // character 4, although it starts at byte offset 5.
  EXPECT_EQ(FindText("a€b€", "€", 3), 4);
  EXPECT_EQ(FindText("abc", "z"), 0);
  EXPECT_EQ(MidText("a€bc", 2, 2), "€b");
  EXPECT_EQ(MidText("abc", 5), "");
  EXPECT_EQ(UpperText("sd-é"), "SD-É");
  EXPECT_EQ(CharCount("a€b"), 3);
}

TEST(TextHelpers, InvalidUtf8BecomesReplacementCharacters) {
  const std::u32string decoded = DecodeUtf8("a\xff\xc3");
  // 0xFF is never valid in UTF-8 and 0xC3 lacks its second byte, so each becomes one replacement
  // character after the a.
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[1], U'\uFFFD');
  EXPECT_EQ(decoded[2], U'\uFFFD');
  // These characters take two, three and four bytes in UTF-8, so each length of multi-byte
  // sequence makes the round trip.
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Ω€𝄞")), "Ω€𝄞");
}

// Characters appended in UTF-8 after what the text holds: the ASCII ones before the first other
// one and the rest alike, NULs kept or, for a field's value, as blanks; runs of ASCII bytes end at
// the first byte of a longer sequence, also past the eighth byte.
TEST(TextHelpers, AppendedCharactersAndRunsOfAsciiBytes) {
  using namespace std::string_literals;
  struct Case {
    std::u32string text;
    bool nulsAsBlanks;
    std::string expected;
  };
  const Case cases[] = {
      {U"MH12", false, "> MH12"}, {U"A\0B"s, false, "> A\0B"s},
      {U"A\0B"s, true, "> A B"},  {U"MH-12 É\0x"s, true, "> MH-12 É x"},
      {U"€\0"s, false, "> €\0"s}, {U"", true, "> "},
  };
  for (const Case& c : cases) {
    std::string out = "> ";
    AppendUtf8Text(out, c.text, c.nulsAsBlanks);
    EXPECT_EQ(out, c.expected) << EncodeUtf8(c.text);
  }
  EXPECT_EQ(AsciiRunEnd("plain ascii text", 0), 16u);
  EXPECT_EQ(AsciiRunEnd("0123456789éz", 0), 10u);
  // The é fills bytes 10 and 11, so offset 12 is the z and the run ends with the text at 13.
  EXPECT_EQ(AsciiRunEnd("0123456789éz", 12), 13u);
  EXPECT_EQ(AsciiRunEnd("é", 0), 0u);
}

}  // namespace
}  // namespace duvra::support
