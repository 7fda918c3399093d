/*
 * Checks how numbers are rounded, read from text and written back as text. Tables of cases drive
 * the parameterized tests, and a failing case shows its own text or value. Where a conversion has
 * a shorter way for common values, seeded random values run it against the standard library's
 * conversion, so a failure repeats on the next run. Reading comes in a lenient form that takes the
 * number a text starts with, and a strict one that refuses a text with anything else in it. The
 * last tests cover exact bit comparison and the padding of printed lines to column zones.
 */
#include "support/numbers.h"
#include "support/fixed_text.h"
#include "support/single_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace duvra::support {
namespace {

// One input with its rounded result; the same pair serves both the double and the float check, so
// expected values must hold after narrowing to float.
struct RoundCase {
  double value;
  double expected;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().expected);
  // Narrowing can move the input: 0.49999999999999994 becomes exactly 0.5f, a true half, and still
  // goes to the even 0. A result of -0.0, as -0.4 may give, also passes, since it compares equal
  // to 0.
  EXPECT_EQ(RoundHalfEven(static_cast<float>(GetParam().value)),
            static_cast<float>(GetParam().expected));
}

// 0.49999999999999994 is the largest double below 0.5. Rounding by adding 0.5 and flooring would
// turn it into 1, because the sum itself rounds up to 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, RoundHalfEvenTest,
                         ::testing::Values(RoundCase{12.5, 12}, RoundCase{13.5, 14},
                                           RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
                                           RoundCase{-2.5, -2}, RoundCase{-3.5, -4},
                                           RoundCase{2.4999, 2}, RoundCase{2.5001, 3},
                                           RoundCase{-0.6, -1}, RoundCase{-0.4, 0}, RoundCase{7, 7},
                                           RoundCase{0.49999999999999994, 0}));

// The value is scaled, rounded half to even, then scaled back: 1.125 gives 112.5, which goes to
// 112 and so to 1.12. The product's own rounding therefore decides some halves.
TEST(Rounding, HundredthsAndTenThousandthsGoThroughTheScaledValue) {
  EXPECT_DOUBLE_EQ(RoundToHundredths(1.125), 1.12);
  EXPECT_DOUBLE_EQ(RoundToHundredths(2.675), 2.68);  // 2.675 x 100 rounds to the double 267.5
  EXPECT_DOUBLE_EQ(RoundToHundredths(-1.125), -1.12);
  EXPECT_DOUBLE_EQ(RoundToTenThousandths(0.00125), 0.0012);
  EXPECT_DOUBLE_EQ(RoundToTenThousandths(0.0012345), 0.0012);
  EXPECT_DOUBLE_EQ(RoundToDecimals(3.14159, 3), 3.142);
  EXPECT_FLOAT_EQ(RoundToHundredths(12.345f), 12.34f);  // float product is 1234.5f exactly
}

// The two differ only for negative values with a fraction: Int goes down to the next lower whole
// number, Fix drops the fraction towards zero.
TEST(Rounding, IntFloorsAndFixTruncates) {
  EXPECT_EQ(Int(2.7), 2);
  EXPECT_EQ(Int(-2.3), -3);
  EXPECT_EQ(Int(-2.0), -2);
  EXPECT_EQ(Fix(2.7), 2);
  EXPECT_EQ(Fix(-2.7), -2);
  EXPECT_EQ(Fix(-0.5), 0);
}

// The range applies to the rounded value, not to the input: 32766.5 goes to the even 32766 and
// fits, while 32767.5 goes to 32768 and is reported as no value. Likewise -32768.4 lies below the
// range but rounds into it. The clamping forms return the nearest limit instead, and 0 for a NaN.
TEST(Rounding, IntegerConversionsReportOrClampOverflow) {
  EXPECT_EQ(RoundToInt16(32766.5), std::optional<std::int16_t>(32766));
  EXPECT_EQ(RoundToInt16(32767.5), std::nullopt);
  EXPECT_EQ(RoundToInt16(-32768.4), std::optional<std::int16_t>(-32768));
  EXPECT_EQ(RoundToInt16(std::nan("")), std::nullopt);
  EXPECT_EQ(RoundToInt32(2147483647.4), std::optional<std::int32_t>(2147483647));
  EXPECT_EQ(RoundToInt32(2147483647.5), std::nullopt);
  EXPECT_EQ(ClampToInt16(40000), 32767);
  EXPECT_EQ(ClampToInt16(-40000), -32768);
  EXPECT_EQ(ClampToInt16(2.5), 2);
  EXPECT_EQ(ClampToInt16(std::nan("")), 0);
  EXPECT_EQ(ClampToInt32(1e12), 2147483647);
}

struct ValCase {
  const char* text;
  double expected;
};

class ValTest : public ::testing::TestWithParam<ValCase> {};

TEST_P(ValTest, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(Val(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Blanks, tabs and line feeds are skipped even between digits, so "1 2 3" is 123, but a carriage
// return ends the number. An exponent without digits is dropped and the number before it kept:
// "1E+" is 1. A digit outside the base ends a prefixed number, so "&o78" is 7. Text without a
// number gives 0, just as a written 0 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValTest,
    ::testing::Values(ValCase{"123.46", 123.46}, ValCase{"0.00", 0}, ValCase{"  42", 42},
                      ValCase{"1 2 3", 123}, ValCase{"\t1\n2.5", 12.5}, ValCase{"- 3", -3},
                      ValCase{"+7", 7}, ValCase{"-.5", -0.5}, ValCase{".5", 0.5}, ValCase{"5.", 5},
                      ValCase{"1.2.3", 1.2}, ValCase{"12abc", 12}, ValCase{"1,5", 1},
                      ValCase{"abc", 0}, ValCase{"", 0}, ValCase{"-", 0}, ValCase{".", 0},
                      ValCase{"--3", 0}, ValCase{"1E3", 1000}, ValCase{"1e-2", 0.01},
                      ValCase{"2.5D2", 250}, ValCase{"2.5d+2x", 250}, ValCase{"1E", 1},
                      ValCase{"1E+", 1}, ValCase{"1Ex5", 1}, ValCase{"1 E 2", 100},
                      ValCase{"&H1F", 31}, ValCase{"&hff", 255}, ValCase{"&O17", 15},
                      ValCase{"&o78", 7}, ValCase{"&H", 0}, ValCase{"&X12", 0}, ValCase{"\r5", 0},
                      ValCase{"1e-400", 0}, ValCase{"999999999999999", 999999999999999.0},
                      ValCase{"12345678901234567", 12345678901234568.0}, ValCase{"007", 7},
                      ValCase{"12e0", 12}, ValCase{"- 0 0 5x", -5}));

// The one reading every number text gets, on the project form and from a workbook alike: "&H" is
// a hexadecimal prefix, "D" an exponent letter, and "0x10" is 0, ended by the "x".
INSTANTIATE_TEST_SUITE_P(PrefixesAndExponents, ValTest,
                         ::testing::Values(ValCase{"0x10", 0}, ValCase{"&H10", 16},
                                           ValCase{"1d2", 100}));

TEST(Val, ReportsDigitsConsumedAndOverflow) {
  LeadingNumber n = ReadLeadingNumber("  12.5 m");
  EXPECT_TRUE(n.hasDigits);
  // Two leading blanks and the four characters of "12.5"; the blank before the "m" is not counted.
  EXPECT_EQ(n.consumed, 6u);
  EXPECT_DOUBLE_EQ(n.value, 12.5);

  n = ReadLeadingNumber("x12");
  EXPECT_FALSE(n.hasDigits);
  EXPECT_EQ(n.value, 0);

  // Too large a number gives 0 with the overflow flag set, which tells it from a real 0. Too small
  // a number is simply 0, without the flag.
  n = ReadLeadingNumber("1e400");
  EXPECT_TRUE(n.overflow);
  EXPECT_EQ(n.value, 0);
  EXPECT_FALSE(ReadLeadingNumber("1e-400").overflow);
}

TEST(Val, DecimalsAndExponentsGiveTheCorrectlyRoundedDouble) {
  // Up to 15 significant digits with a power of ten up to 10^22 take a shorter way than the text
  // conversion: random digits, points and exponents around those bounds, bit for bit.
  std::mt19937_64 random(2027);
  for (int i = 0; i < 200'000; ++i) {
    std::string digits;
    // 1 to 17 digits, so that both sides of the 15-digit bound are reached.
    const int count = 1 + static_cast<int>(random() % 17);
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    // The point may stand before the first digit or after the last one too.
    const auto point = random() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    // Half of the texts get an exponent from -30 to 30, past the 10^22 bound in both directions.
    if (random() % 2) text += "E" + std::to_string(static_cast<int>(random() % 61) - 30);
    double expected = 0.0;
    const std::string plain = (point == 0 ? "0" : "") + text;
    std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    // The minus sign covers the sign as well: digits that are all zero must give -0.0, which
    // SameBits tells from 0.0. It also adds the one character to the consumed count below.
    const LeadingNumber read = ReadLeadingNumber("-" + text);
    EXPECT_TRUE(SameBits(read.value, -expected)) << text;
    EXPECT_EQ(read.consumed, text.size() + 1) << text;
  }
}

// Blanks around the number are accepted, blanks inside are not: "1 2" is refused here although Val
// skips such blanks. An unfinished exponent and a value beyond the double range are refused as
// well, and IsNumeric must agree on every refused text.
TEST(ParseNumber, AcceptsOnlyAWholeNumber) {
  EXPECT_EQ(ParseNumber(" 12.5 "), 12.5);
  EXPECT_EQ(ParseNumber("-3"), -3.0);
  EXPECT_EQ(ParseNumber("1e3"), 1000.0);
  EXPECT_EQ(ParseNumber("2D-1"), 0.2);
  EXPECT_EQ(ParseNumber(".5"), 0.5);
  EXPECT_EQ(ParseNumber("&HFF"), 255.0);
  // The explicit length keeps the two NULs in the string; built from the literal alone it would
  // end after the "7". Trailing NULs do not spoil the number.
  EXPECT_EQ(ParseNumber(std::string("7\0\0", 3)), 7.0);
  for (const char* bad :
       {"", "  ", "abc", "12abc", "1 2", "1.2.3", "1e", "-", ".", "&H", "1e400", "1,5", "+-1"}) {
    EXPECT_EQ(ParseNumber(bad), std::nullopt) << '"' << bad << '"';
    EXPECT_FALSE(IsNumeric(bad));
  }
}

struct FloatTextCase {
  float value;
  const char* plain;  // no leading blank
  const char* str;    // with the leading blank of a non-negative number
};

class FloatNumberText : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatNumberText, SevenSignificantDigits) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().plain);
  EXPECT_EQ(Str(GetParam().value), GetParam().str);
}

// Eight digits do not fit in seven, so 12345678 turns to the exponent form and is rounded, while
// 1234567 stays plain. On the small side .0001 is still plain and 0.00001 is not. Negative zero
// loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatNumberText,
    ::testing::Values(FloatTextCase{200.0f, "200", " 200"}, FloatTextCase{2.25f, "2.25", " 2.25"},
                      FloatTextCase{0.0f, "0", " 0"}, FloatTextCase{-0.0f, "0", " 0"},
                      FloatTextCase{0.5f, ".5", " .5"}, FloatTextCase{-0.5f, "-.5", "-.5"},
                      FloatTextCase{0.6f, ".6", " .6"}, FloatTextCase{1234.5f, "1234.5", " 1234.5"},
                      FloatTextCase{0.1f, ".1", " .1"}, FloatTextCase{-12.35f, "-12.35", "-12.35"},
                      FloatTextCase{1.0f / 3.0f, ".3333333", " .3333333"},
                      FloatTextCase{1234567.0f, "1234567", " 1234567"},
                      FloatTextCase{12345678.0f, "1.234568E+07", " 1.234568E+07"},
                      FloatTextCase{0.0001f, ".0001", " .0001"},
                      FloatTextCase{0.00001f, "1E-05", " 1E-05"},
                      FloatTextCase{1.5e-7f, "1.5E-07", " 1.5E-07"}));

TEST(NumberText, DoublesCarryFifteenDigits) {
  // The sum is stored as slightly more than 0.3; the excess lies beyond the fifteenth digit and
  // vanishes in the text.
  EXPECT_EQ(Str(0.1 + 0.2), " .3");
  EXPECT_EQ(Str(1.0 / 3.0), " .333333333333333");
  EXPECT_EQ(Str(123456789012345.0), " 123456789012345");
  // 1e15 needs sixteen digits in plain form, one too many, so it switches to the exponent form.
  EXPECT_EQ(Str(1e15), " 1E+15");
  EXPECT_EQ(Str(-2.5e-10), "-2.5E-10");
  EXPECT_EQ(Str(1e100), " 1E+100");
  EXPECT_EQ(NumberText(0.25, {.leadingBlank = false, .leadingZero = true}), "0.25");
  // A negative number gets no blank even when one is asked for: the minus sign takes its place.
  EXPECT_EQ(NumberText(-0.25, {.leadingBlank = true, .leadingZero = true}), "-0.25");
  // A float widened to double shows the float's binary value, so callers keep floats as floats.
  EXPECT_EQ(NumberText(static_cast<double>(0.1f)), ".100000001490116");
}

TEST(NumberText, DoublesFromOneUpGiveTheGeneralConversionsText) {
  // Magnitudes from 1 up to 1e15 take a shorter way to the same text: random bit patterns over
  // that range, halves at every decimal place (ties go to the even digit) and their neighbours,
  // and the values that round up to the next power of ten.
  const auto general = [](double v) {
    // The reference text: the library's general format with 15 significant digits, its exponent
    // letter put in upper case to match.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    std::string text(buffer, end.ptr);
    for (char& c : text) c = c == 'e' ? 'E' : c;
    return text;
  };
  std::vector<double> values;
  std::mt19937_64 random(2026);
  for (int i = 0; i < 200'000; ++i) {
    const uint64_t bits = random();
    // 1023 is the exponent bias of a double, so these exponents give magnitudes from 1 up to just
    // under 2^52, about 4.5e15. Some values thus lie past 1e15, beyond the shorter way.
    const uint64_t exponent = 1023 + random() % 52;
    // The mask keeps the 52 fraction bits and clears the random sign and exponent, leaving a
    // positive finite value.
    values.push_back(std::bit_cast<double>((bits & 0x000F'FFFF'FFFF'FFFFull) | exponent << 52));
  }
  for (int places = 0; places <= 15; ++places) {
    for (int n = 1; n < 2'000; n += 7) {
      // With n = 1 and two places this is 1.5 / 100 = 0.015. The division may not hit the half
      // exactly, hence the neighbours on both sides. Many of these values are below 1 and check
      // the ordinary way too.
      const double tie = (n + 0.5) / std::pow(10.0, places);
      values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
    }
  }
  for (int e = 0; e <= 15; ++e) {
    double below = std::pow(10.0, e);
    for (int step = 0; step < 8; ++step) {
      // Steps through the eight doubles just below the power of ten; for 1e15 these round up at 15
      // digits, and the text must become the next power.
      below = std::nextafter(below, 0.0);
      values.push_back(below);
    }
    values.push_back(std::pow(10.0, e) - 0.5);
  }
  values.insert(values.end(), {1.0, 2.5, 9.9999999999999995, 999999999999999.5, 1.0 / 3.0 + 1.0});
  for (double v : values) {
    // The leading zero is asked for because the reference writes "0.5" where the default form is
    // ".5". The bits go into the message since neighbouring doubles can share one text.
    ASSERT_EQ(NumberText(v, {.leadingZero = true}), general(v)) << std::bit_cast<uint64_t>(v);
    ASSERT_EQ(NumberText(-v, {.leadingBlank = true, .leadingZero = true}), general(-v))
        << std::bit_cast<uint64_t>(v);
  }
}

TEST(NumberText, WholeNumbersAndPrintForm) {
  EXPECT_EQ(Str(5), " 5");
  EXPECT_EQ(Str(std::int16_t{-3}), "-3");
  EXPECT_EQ(NumberText(0), "0");
  // The print form is the Str text with one more blank after it.
  EXPECT_EQ(PrintNumber(200.0f), " 200 ");
  EXPECT_EQ(PrintNumber(-2.25f), "-2.25 ");
  EXPECT_EQ(PrintNumber(0.0f), " 0 ");
}

// Widening 104.15f directly would expose its binary error in the later digits; the shortest
// decimal gives back the 104.15 that was typed.
TEST(SingleAsDecimal, TheShortestDecimalThatReadsBackAsTheFloat) {
  const struct {
    float value;
    double expected;
  } cases[] = {{104.15f, 104.15},
               {0.0042f, 0.0042},
               {-2.5f, -2.5},
               {0.1f, 0.1},
               {1e-7f, 1e-7},
               {16777216.0f, 16777216.0},
               {3.4028235e38f, 3.4028235e38},
               {0.0f, 0.0},
               {1.00000012f, 1.0000001},
               {16777215.0f, 16777215.0},
               {-40.0f, -40.0},
               {1e10f, 1e10}};
  for (const auto& c : cases) EXPECT_EQ(SingleAsDecimal(c.value), c.expected) << c.value;
  EXPECT_TRUE(std::isinf(SingleAsDecimal(std::numeric_limits<float>::infinity())));
  // Every float reads back from its decimal.
  std::mt19937 random(7);
  for (int k = 0; k < 100000; ++k) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Random bits also form infinities and NaNs. A NaN equals nothing, itself included, so the
    // comparison below would fail on it.
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(static_cast<float>(SingleAsDecimal(value)), value)
        << std::bit_cast<std::uint32_t>(value);
  }
}

// Equal bits, not equal values: a kept value stands for another only when nothing can tell them
// apart.
TEST(SameBits, ComparesTheStoredBitsNotTheValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(SameBits(0.1f, 0.1f));
  EXPECT_FALSE(SameBits(0.0f, -0.0f));  // equal values, other bits
  EXPECT_TRUE(SameBits(nan, nan));      // a NaN equals no value, its bits do
  // Changing the lowest bit leaves a NaN, but one with another bit pattern.
  EXPECT_FALSE(SameBits(nan, std::bit_cast<float>(std::bit_cast<std::uint32_t>(nan) | 1u)));
  EXPECT_FALSE(SameBits(1.0, std::nextafter(1.0, 2.0)));
  // Two floats leave no padding between or after them, so equal members mean equal bytes.
  struct Pair {
    float a, b;
  };
  EXPECT_TRUE(SameBits(Pair{1.0f, 2.0f}, Pair{1.0f, 2.0f}));
  EXPECT_FALSE(SameBits(Pair{1.0f, 2.0f}, Pair{1.0f, -2.0f}));
}

TEST(PrintZones, PadToTheNextMultipleOfFourteen) {
  std::string line = PrintNumber(200.0f);  // 5 characters
  PadToNextPrintZone(line);
  EXPECT_EQ(line.size(), 14u);
  line += PrintNumber(2.25f);
  PadToNextPrintZone(line);
  // The second number starts at column 14 and takes 6 characters, which makes 20; 8 blanks lead to
  // 28.
  EXPECT_EQ(line, " 200 " + std::string(9, ' ') + " 2.25 " + std::string(8, ' '));

  std::string label = "    DEP        ";  // 15 characters: the next zone is column 28
  PadToNextPrintZone(label);
  EXPECT_EQ(label.size(), 28u);

  std::string exact(14, 'x');  // ending exactly at a zone start goes on to the next one
  PadToNextPrintZone(exact);
  EXPECT_EQ(exact.size(), 28u);

  std::string accented = "é";  // columns count characters
  PadToNextPrintZone(accented);
  // The accented letter takes two bytes in UTF-8, so the padded line counts 14 characters but is
  // longer in bytes.
  EXPECT_EQ(CharCount(accented), 14);
}

}  // namespace
}  // namespace duvra::support
