/*
 * Checks number formatting, chainage texts, segment angles and the conversion of colour indices,
 * mostly through tables of cases that each feed a fixture of their own. FormatFixed and
 * ChainageText both send exact halves to the even neighbour. The angle cases are worked out with
 * pi as 3.14159, so replacing it with a more exact value would break them.
 */
#include "support/geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace duvra::support {
namespace {

struct FixedCase {
  double value;
  int decimals;
  const char* expected;
};

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, FixedDecimalsHalvesToEven) {
  EXPECT_EQ(FormatFixed(GetParam().value, GetParam().decimals), GetParam().expected)
      << GetParam().value << ", " << GetParam().decimals;
}

// 0.125 and 0.375 are exact in binary, so they are true halves and go to the even digits, 0.12 and
// 0.38. 1.005 is stored slightly below its decimal value and goes down to 1.00. A result that
// rounds to zero loses its minus sign, as -0.001 shows. The literal -9007199254740993 falls
// between two doubles and is already held as the even one, ending in 992, before it is formatted.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatFixedTest,
    ::testing::Values(
        FixedCase{3.14159, 2, "3.14"}, FixedCase{2, 3, "2.000"}, FixedCase{0.125, 2, "0.12"},
        FixedCase{0.375, 2, "0.38"}, FixedCase{-12.3456, 2, "-12.35"}, FixedCase{-0.25, 2, "-0.25"},
        FixedCase{-0.001, 2, "0.00"}, FixedCase{2.5, 0, "2"}, FixedCase{3.5, 0, "4"},
        FixedCase{0.05, 2, "0.05"}, FixedCase{1.005, 2, "1.00"}, FixedCase{12.5, 0, "12"},
        FixedCase{13.5, 0, "14"}, FixedCase{-0.6, 0, "-1"}, FixedCase{-0.4, 0, "0"},
        FixedCase{7, 2, "7.00"}, FixedCase{0, 4, "0.0000"}, FixedCase{1.0005, 3, "1.000"},
        FixedCase{0.005, 3, "0.005"}, FixedCase{-5.5, 1, "-5.5"},
        // beyond the 32-bit range the value is split unrounded
        FixedCase{3500000.1234, 3, "3500000.123"}, FixedCase{3500000.9996, 3, "3500001.000"},
        FixedCase{-3500000.9996, 3, "-3500001.000"}, FixedCase{1e12, 0, "1000000000000"},
        // whole parts on either side of 2^63 keep every digit
        FixedCase{-9007199254740993.0, 0, "-9007199254740992"},
        FixedCase{9.1e18, 1, "9100000000000000000.0"}, FixedCase{1e19, 0, "10000000000000000000"},
        FixedCase{-3e20, 2, "-300000000000000000000.00"}));

TEST(FormatFixed, TextsAndMissingValues) {
  EXPECT_EQ(FormatFixed(std::string_view("0.125"), 2), "0.12");
  EXPECT_EQ(FormatFixed(std::string_view(" 12 "), 1), "12.0");
  // Text without a number gives an empty result, as a missing value does, so neither can be
  // mistaken for a zero.
  EXPECT_EQ(FormatFixed(std::string_view("abc"), 2), "");
  EXPECT_EQ(FormatFixed(std::string_view(""), 2), "");
  EXPECT_EQ(FormatFixed(std::optional<double>(), 2), "");
  EXPECT_EQ(FormatFixed(std::optional<double>(1.5), 1), "1.5");
}

struct ChainageCase {
  double metres;
  const char* expected;
};

class ChainageTextTest : public ::testing::TestWithParam<ChainageCase> {};

TEST_P(ChainageTextTest, KilometresPlusThreeDigitsOfMetres) {
  EXPECT_EQ(ChainageText(GetParam().metres), GetParam().expected) << GetParam().metres;
}

// The metres are rounded before they are split, so 999.6 becomes 1000 and carries into the
// kilometres as 1+000. The halves 1234.5 and 1999.5 go to the even 1234 and 2000. For -20 the sign
// stands before the kilometres, even though these are 0.
INSTANTIATE_TEST_SUITE_P(
    Examples, ChainageTextTest,
    ::testing::Values(ChainageCase{0, "0+000"}, ChainageCase{250, "0+250"},
                      ChainageCase{1234.4, "1+234"}, ChainageCase{999.6, "1+000"},
                      ChainageCase{12003, "12+003"}, ChainageCase{-20, "-0+020"},
                      ChainageCase{1999.5, "2+000"}, ChainageCase{1234.5, "1+234"}));

struct AngleCase {
  double x2, y2;  // from (0, 0)
  double slope, radians, degrees;
};

class SegmentAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(SegmentAngleTest, SlopeAndDirectionWithTheSystemsPi) {
  const AngleCase& c = GetParam();
  const SegmentAngleResult r = SegmentAngle(0, 0, c.x2, c.y2);
  EXPECT_DOUBLE_EQ(r.slope, c.slope);
  EXPECT_NEAR(r.radians, c.radians, 1e-9);
  // The expected degrees are rounded to five decimals, hence the wider tolerance. An arctangent of
  // 0.7853981634 times 180 / 3.14159 gives about 45.00004, not 45.
  EXPECT_NEAR(r.degrees, c.degrees, 1e-5);
}

// Vertical segments have slope 0: downwards gives 1.5 times 3.14159, or 270 degrees, while upwards
// and zero length both give 90. Segments running left get pi added to the arctangent, so (-1, 1)
// comes to about 135. One running right and down stays negative, near -45, and is not turned into
// 315.
INSTANTIATE_TEST_SUITE_P(
    Examples, SegmentAngleTest,
    ::testing::Values(AngleCase{0, -5, 0, 4.712385, 270}, AngleCase{0, 0, 0, 1.570795, 90},
                      AngleCase{0, 3, 0, 1.570795, 90}, AngleCase{-1, 0, 0, 3.14159, 180},
                      AngleCase{1, 0, 0, 0, 0},
                      AngleCase{1, -1, -1, -0.7853981633974483, -45.00004},
                      AngleCase{1, 1, 1, 0.7853981633974483, 45.00004},
                      AngleCase{-1, 1, -1, -0.7853981633974483 + 3.14159, 134.99996},
                      AngleCase{-1, -1, 1, 0.7853981633974483 + 3.14159, 225.00004}));

struct ColourCase {
  int index;
  int red, green, blue;
};

class AciToRgbTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AciToRgbTest, ColourIndexToScreenColour) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(AciToRgb(c.index), RgbValue(c.red, c.green, c.blue)) << "index " << c.index;
}

// The ends of the range are covered too: 256 and 257 both give white, while 0, -1 and 258 give
// black.
INSTANTIATE_TEST_SUITE_P(
    Examples, AciToRgbTest,
    ::testing::Values(
        ColourCase{1, 255, 0, 0}, ColourCase{2, 255, 255, 0}, ColourCase{5, 0, 0, 255},
        ColourCase{7, 255, 255, 255}, ColourCase{8, 128, 128, 128}, ColourCase{9, 192, 192, 192},
        ColourCase{10, 255, 0, 0}, ColourCase{20, 255, 63, 0}, ColourCase{21, 255, 159, 127},
        ColourCase{23, 204, 127, 102}, ColourCase{25, 153, 95, 76}, ColourCase{29, 76, 47, 38},
        ColourCase{140, 0, 191, 255}, ColourCase{245, 153, 76, 95}, ColourCase{18, 77, 0, 0},
        ColourCase{28, 76, 19, 0}, ColourCase{250, 51, 51, 51}, ColourCase{255, 255, 255, 255},
        ColourCase{256, 255, 255, 255}, ColourCase{257, 255, 255, 255}, ColourCase{0, 0, 0, 0},
        ColourCase{-1, 0, 0, 0}, ColourCase{258, 0, 0, 0}));

// With red in the lowest byte, pure red is 0x0000FF; the RRGGBB order common on the web would make
// it 0xFF0000.
TEST(AciToRgb, RedInTheLowestByte) { EXPECT_EQ(AciToRgb(1), 0x0000FFu); }

}  // namespace
}  // namespace duvra::support
