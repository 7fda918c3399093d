/*
 * Checks how drawing texts turn into file bytes and back. The parameterized test runs each pair
 * both ways, so an escape must be undone exactly; the other tests only decode, and cover the
 * choice of encoding by version and code page as well as malformed escapes.
 */
#include "cad/dxf/text_codec.h"

#include <gtest/gtest.h>

namespace duvra::dxf {
namespace {

struct EncodeCase {
  std::string utf8;
  std::string file;
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesAndDecodesBack) {
  const auto& c = GetParam();
  EXPECT_EQ(EncodeAnsi1252(c.utf8), c.file);
  EXPECT_EQ(TextDecoder("AC1015", "ANSI_1252").Decode(c.file), c.utf8);
}

// U+1F600 takes two escapes, one for each UTF-16 surrogate: 0x1F600 - 0x10000 = 0xF600, whose
// upper ten bits 0x3D give D83D and lower ten 0x200 give DE00. A control character becomes a caret
// and the character 0x40 higher: 0x0A gives J.
INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeTest,
    testing::Values(EncodeCase{"  padded  ", "  padded  "},  // blanks kept both sides
                    EncodeCase{"%%c200", "%%c200"},
                    EncodeCase{"Gr\u00FC\u00DFe \u20AC",
                               "Gr\xFC\xDF"
                               "e \x80"},                                      // in the code page
                    EncodeCase{"\u0416\u4E2D", "\\U+0416\\U+4E2D"},            // outside it
                    EncodeCase{"\U0001F600", "\\U+D83D\\U+DE00"},              // beyond the BMP
                    EncodeCase{"a\nb\tc", "a^Jb^Ic"},                          // control characters
                    EncodeCase{"x^y", "x^ y"},                                 // a caret itself
                    EncodeCase{"\\U+0041 and \\P", "\\U+005CU+0041 and \\P"},  // a literal escape
                    EncodeCase{"\u0081", "\x81"}));                            // unassigned byte

TEST(TextDecoder, ReadsUtf8FromLaterVersions) {
  EXPECT_EQ(TextDecoder("AC1027", "ANSI_1252")
                .Decode("Stra\xC3\x9F"
                        "e"),
            "Stra\u00DF"
            "e");
  // Invalid UTF-8 is read byte by byte as Windows-1252 rather than lost.
  EXPECT_EQ(TextDecoder("AC1027", "").Decode("a\xFC"), "a\u00FC");
}

// In \M+182A0 the 1 selects the code page and 82A0 is the double-byte character. An unknown page
// name falls back to a reading where E9 is U+00E9.
TEST(TextDecoder, ReadsOtherCodePages) {
  EXPECT_EQ(TextDecoder("AC1015", "ANSI_1251").Decode("\xC4"), "\u0414");
  EXPECT_EQ(TextDecoder("AC1009", "ANSI_932").Decode("\\M+182A0"), "\u3042");
  EXPECT_EQ(TextDecoder("AC1015", "unknown").Decode("\xE9"), "\u00E9");
}

// Too few digits, digits that are not hexadecimal, an unsupported page number, a caret with
// nothing after it, and a high surrogate without its low half.
TEST(TextDecoder, LeavesBrokenEscapesAsTheyAre) {
  const TextDecoder decoder;
  for (std::string text : {"\\U+12", "\\U+XYZW", "\\M+9ABCD", "^", "end^", "\\U+D83D"})
    EXPECT_EQ(decoder.Decode(text), text);
}

}  // namespace
}  // namespace duvra::dxf
