#include "cad/dxf/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cad/dxf/error.h"
#include "cad/dxf/group_codes.h"

namespace duvra::dxf {
namespace {

TEST(Tokenizer, SplitsPairsKeepingBlanksInValues) {
  Tokenizer tokens("  0\r\nSECTION\r\n  1\r\n  two blanks  \r\n1040\n 1.5 \n");
  auto first = tokens.Take("a pair");
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.value, "SECTION");
  EXPECT_EQ(first.line, 1u);
  auto second = tokens.Take("a pair");
  EXPECT_EQ(second.value, "  two blanks  ");
  EXPECT_EQ(second.line, 3u);
  auto third = tokens.Take("a pair");
  EXPECT_EQ(third.code, 1040);
  EXPECT_EQ(RealValue(third), 1.5);
  EXPECT_TRUE(tokens.AtEnd());
}

struct BadInput {
  std::string text;
  std::size_t line;
  std::string expected;
};

class TokenizerError : public testing::TestWithParam<BadInput> {};

TEST_P(TokenizerError, NamesLineAndExpectation) {
  const auto& c = GetParam();
  Tokenizer tokens(c.text);
  try {
    while (auto pair = tokens.Peek()) {
      CheckValueForm(*pair);
      tokens.Take("a pair");
    }
    tokens.Take("the end marker");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Line(), c.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TokenizerError,
    testing::Values(BadInput{"  0\nLINE\nabc\nx\n", 3, "a group code"},
                    BadInput{"  0\nLINE\n 10\n", 4, "the value of group code 10"},
                    BadInput{"  0\nLINE\n 10\n1.0.0\n", 4, "a real number for group code 10"},
                    BadInput{" 62\nred\n", 2, "a whole number for group code 62"},
                    BadInput{"330\nZZ\n", 2, "a hexadecimal handle"},
                    BadInput{"9999\nx\n", 1, "a group code"},
                    BadInput{"  0\nLINE\n", 3, "the end marker"}));

TEST(GroupCodes, RealsRoundTripInShortestForm) {
  for (double v : {0.0, -0.0, 1.0, 0.1, 512345.678, 1e-7, 1e300, -123.25, 0.30000000000000004}) {
    double back = 0;
    ASSERT_TRUE(ParseReal(FormatReal(v), back)) << FormatReal(v);
    EXPECT_EQ(back, v);
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  EXPECT_EQ(FormatReal(2.0), "2.0");
  EXPECT_EQ(FormatReal(0.1), "0.1");
  EXPECT_EQ(FormatHandle(0x2AF), "2AF");
  std::int64_t i = 0;
  EXPECT_TRUE(ParseInteger("     7", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(ParseInteger("256.0", i));
  EXPECT_FALSE(ParseInteger("2.5", i));
}

}  // namespace
}  // namespace duvra::dxf
