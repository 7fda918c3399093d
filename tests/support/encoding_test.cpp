/*
 * Checks the conversions between UTF-8 and Windows-1252, including characters the single-byte set
 * cannot hold.
 */
#include "support/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::support {
namespace {

TEST(Windows1252, ConvertsBothWays) {
  EXPECT_EQ(Windows1252ToUtf8("Ab\xe9\x80\xa0"), "Abé€\u00a0");
  EXPECT_EQ(Utf8ToWindows1252("Abé€"), "Ab\xe9\x80");
  EXPECT_EQ(Utf8ToWindows1252("Ω"), "?");
  EXPECT_EQ(Utf8ToWindows1252("Ω", '_'), "_");
  EXPECT_EQ(Utf8ToWindows1252("a\xff"), "a?");  // invalid UTF-8
}

TEST(Windows1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
  // Windows-1252 assigns no character to byte 0x81. Mapping it to the control code of the same
  // value lets it survive the round trip.
  EXPECT_EQ(Windows1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(UnicodeToWindows1252(U'\u2122'), 0x99);
  EXPECT_EQ(UnicodeToWindows1252(U'\u0100'), -1);
}

}  // namespace
}  // namespace duvra::support
