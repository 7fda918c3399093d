#include "cad/dxf/tokenizer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/dxf/error.h"
#include "cad/dxf/group_codes.h"
#include "cad/input_checks.h"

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

// A code line reads the same however it is spaced, at any place in the text; a code 0 stays next.
TEST(Tokenizer, CodeLinesReadAlikeWhateverTheirSpacing) {
  const std::pair<std::string, int> lines[] = {
      {"  8", 8},      {" 62", 62},  {"062", 62},  {"0062", 62},   {"62", 62},
      {"   8", 8},     {"\t62", 62}, {"62 ", 62},  {" 62\t ", 62}, {"1071", 1071},
      {" 1071", 1071}, {"999", 999}, {"100", 100}, {"1040", 1040}};
  for (const auto& [line, code] : lines) {
    for (const std::string end : {"\n", "\r\n"}) {
      for (const std::string& after : {std::string(), "  0" + end + "EOF" + end}) {
        // After a first pair, as most code lines are read another way than the first.
        const std::string text = "  1" + end + "a" + end + line + end + "v" + end + after;
        SCOPED_TRACE(text);
        Tokenizer tokens(text);
        GroupPair pair;
        ASSERT_TRUE(tokens.TakeUnlessCode0(pair));
        EXPECT_EQ(pair.code, 1);
        if (code == 999) {  // a comment: skipped
          EXPECT_FALSE(tokens.TakeUnlessCode0(pair));
          continue;
        }
        ASSERT_TRUE(tokens.TakeUnlessCode0(pair));
        EXPECT_EQ(pair.code, code);
        EXPECT_EQ(pair.value, "v");
        EXPECT_EQ(pair.line, 3u);
        EXPECT_FALSE(tokens.TakeUnlessCode0(pair));
        EXPECT_EQ(tokens.AtEnd(), after.empty());
        if (!after.empty()) {
          EXPECT_EQ(tokens.Take("a pair").value, "EOF");
        }
      }
    }
  }
  for (const std::string line : {"1072", "10400", "1 0", "+5", "62x", "6 2", "", " "}) {
    for (const std::string& text :
         {"  1\na\n" + line + "\nv\n", "  1\r\na\r\n" + line + "\r\nv\r\n  0\r\nEOF\r\n"}) {
      SCOPED_TRACE(text);
      Tokenizer tokens(text);
      GroupPair pair;
      ASSERT_TRUE(tokens.TakeUnlessCode0(pair));
      try {
        tokens.TakeUnlessCode0(pair);
        FAIL() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.Line(), 3u);
        EXPECT_NE(std::string(e.what()).find("a group code"), std::string::npos) << e.what();
      }
    }
  }
}

// A pair as a reader sees it: its line, code, value and the number the value reads as.
std::string PairSeen(const GroupPair& pair) {
  std::string seen =
      std::to_string(pair.line) + ":" + std::to_string(pair.code) + "=" + std::string(pair.value);
  try {
    switch (pair.code == 5 ? ValueKind::Handle : KindOfCode(pair.code)) {
      case ValueKind::Real: seen += " real " + std::to_string(RealValue(pair)); break;
      case ValueKind::Integer: seen += " whole " + std::to_string(IntegerValue(pair)); break;
      case ValueKind::Handle: seen += " handle " + std::to_string(HandleValue(pair)); break;
      default: break;
    }
  } catch (const Error& e) {
    seen += std::string(" not a number: ") + e.what();
  }
  return seen + "|";
}

// Everything a reader sees of a text: each pair with its line, the codes 0 left next and the line
// reached then, whether only blank lines follow the end marker, or the error that stopped it. The
// pairs after a code 0 are taken one at a time or in runs.
std::string TokensOf(Tokenizer& tokens, bool inRuns = false) {
  std::string seen;
  try {
    while (tokens.Peek() != nullptr) {
      GroupPair pair = tokens.Take("a pair");
      seen += PairSeen(pair);
      if (pair.code == 0 && pair.value == "EOF") {
        seen += tokens.OnlyBlankLinesLeft() ? "blank after EOF" : "text after EOF";
        break;
      }
      std::vector<GroupPair> run;
      while (inRuns ? tokens.TakePairsUnlessCode0(run) : tokens.TakeUnlessCode0(pair)) {
        for (const GroupPair& taken : inRuns ? run : std::vector<GroupPair>{pair})
          seen += PairSeen(taken);
        run.clear();
      }
      seen += "@" + std::to_string(tokens.EndLine());
    }
    seen += " end " + std::to_string(tokens.EndLine()) + " at " + std::to_string(tokens.Offset());
  } catch (const Error& e) {
    seen += std::string(" error: ") + e.what();
  }
  return seen;
}

// A text split on a thread of its own, in batches of any size, gives the same pairs, lines and
// errors as read in one go, wherever the batches end.
TEST(Tokenizer, ATextSplitAheadReadsAsTheWholeText) {
  std::string large;
  for (int k = 0; k < 300; ++k)
    large += "  0\r\nLINE\r\n  5\r\n" + std::to_string(k) + "F\r\n  8\r\nSEWER " +
             std::to_string(k) + "\r\n 10\r\n" + std::to_string(k * 0.37) +
             "\r\n999\r\na comment\r\n1040\r\n  -2.5 \r\n330\r\n1A\r\n 62\r\n" +
             std::to_string(k - 9) + "\r\n";
  const std::string texts[] = {
      "  0\r\nSECTION\r\n  1\r\n  two blanks  \r\n1040\n 1.5 \n",
      "\xEF\xBB\xBF  0\nSECTION\n  2\nENTITIES\n  0\nEOF\n",
      "  0\nLINE\n 10\n1.0\n  0\nEOF\n\n  \r\n\t\n",
      "  0\nLINE\n 10\n1.0\n  0\nEOF\n\x1a",
      "  0\nLINE\n 62\n7",  // no line end at the end
      "  0\nLINE\n 62\n7\n\n",
      "  0\nLINE\n 10\n",
      "  0\nLINE\nabc\nx\n",
      " 62 \r\nred\r\n\t8\t\r\nlayer\r\n0062\r\n3\r\n330\r\nZZ\r\n 10\r\n1.5.\r\n 70\r\n 256.0 "
      "\r\n",
      "9999\nx\n",
      large + "  0\nEOF\n",
      large + "1040",
  };
  for (const std::string& text : texts) {
    Tokenizer whole(text);
    const std::string expected = TokensOf(whole);
    for (const std::size_t batch : {1, 5, 64}) {
      SCOPED_TRACE(text.substr(0, 40) + " in batches of " + std::to_string(batch));
      Tokenizer ahead(text);
      ahead.ReadAhead(batch);
      EXPECT_EQ(TokensOf(ahead, true), expected);
    }
  }
}

// Split ahead, a text calls OnProgress at the same places as read in one go, and a stop asked for
// there (an exception from the call) ends the reading at once.
TEST(Tokenizer, ProgressIsToldAtTheSamePlacesWhenSplitAhead) {
  constexpr std::size_t kMark = std::size_t{4} << 20;  // of the first report
  std::string text;
  for (int k = 0; text.size() < kMark + 1000; ++k)
    text += "  0\r\nLINE\r\n  8\r\nSEWER\r\n 10\r\n" + std::to_string(k * 0.37) + "\r\n";
  // A comment that puts a value line's start on the mark: the pair across it is read whole, and
  // the report comes with the pair after it.
  const std::size_t at = text.rfind("  0\r\n", kMark - 100);
  text.insert(at, "999\r\n" + std::string(kMark - 5 - at - 7, 'x') + "\r\n");
  ASSERT_EQ(text.substr(kMark - 5, 9), "  0\r\nLINE");
  text += "  0\r\nEOF\r\n";
  const auto offsetsTold = [&](std::size_t batch, int stopAt) {
    std::vector<std::size_t> told;
    Tokenizer tokens(text);
    tokens.OnProgress([&](const char* upTo) {
      told.push_back(static_cast<std::size_t>(upTo - text.data()));
      if (static_cast<int>(told.size()) == stopAt) throw std::runtime_error("stopped");
    });
    if (batch > 0) tokens.ReadAhead(batch);
    GroupPair pair;
    try {
      while (tokens.Peek() != nullptr)
        if (!tokens.TakeUnlessCode0(pair)) tokens.Take("a pair");
      told.push_back(tokens.Offset());
    } catch (const std::runtime_error&) {
      told.push_back(0);
    }
    return told;
  };
  const std::vector<std::size_t> expected = offsetsTold(0, -1);
  ASSERT_EQ(expected.size(), 2u);
  const std::size_t pairAfterMark = kMark - 5 + std::string_view("  0\r\nLINE\r\n").size();
  EXPECT_EQ(expected.front(), pairAfterMark - (std::size_t{1} << 20));
  EXPECT_EQ(expected.back(), text.size());
  EXPECT_EQ(offsetsTold(331, -1), expected);
  EXPECT_EQ(offsetsTold(331, 1), offsetsTold(0, 1));
}

// How the plain path reads a pair's value by its code: the bits of the number, or the error with
// its line. A number read ahead must give the same, and be marked plain exactly when the reader's
// own checks would let it pass (a real finite and within range, a handle for code 5).
std::string ValueRead(const GroupPair& pair) {
  try {
    switch (pair.code == 5 ? ValueKind::Handle : KindOfCode(pair.code)) {
      case ValueKind::Real: {
        const double real = RealValue(pair);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        return "real " + std::to_string(bits);
      }
      case ValueKind::Integer: return "whole " + std::to_string(IntegerValue(pair));
      case ValueKind::Handle: return "handle " + std::to_string(HandleValue(pair));
      default: return "text";
    }
  } catch (const Error& e) {
    return std::string("error ") + e.what();
  }
}

TEST(Tokenizer, NumbersReadAheadAreThoseOfThePlainPath) {
  const std::vector<std::string> reals = {"0.0",
                                          "-0.0",
                                          "0",
                                          "-0",
                                          "+1.5",
                                          " 1.5 ",
                                          "\t2\t",
                                          "1.",
                                          ".5",
                                          "-.5",
                                          "1E5",
                                          "1e+05",
                                          "5e-324",
                                          "4.9e-324",
                                          "2.2250738585072014e-308",
                                          "1e-400",
                                          "1.7976931348623157e308",
                                          "1e308",
                                          "1e309",
                                          "-1e309",
                                          "1e20",
                                          "-1e20",
                                          "1.0000000000000002e20",
                                          "100000000000000000001",
                                          "123456789012345678",
                                          "1234567890123456789",
                                          "9007199254740993",
                                          "900719925474099.35",
                                          "5238.524450939061",
                                          "5188.1698569238315",
                                          "4994.1056708868745",
                                          "0.30000000000000004",
                                          "0.1000000000000000055511151231257827",
                                          "-0.12345678901234567",
                                          "99999999999999999.9",
                                          "0.0000000000000000000001",
                                          "inf",
                                          "-inf",
                                          "nan",
                                          "0x10",
                                          "1,5",
                                          "--1",
                                          "1e",
                                          "1e+",
                                          "1.5.",
                                          "abc",
                                          "",
                                          " ",
                                          "1 2",
                                          "\xB0"};
  const std::vector<std::string> wholes = {"0",
                                           "-0",
                                           "7",
                                           "     7",
                                           "+7",
                                           "256.0",
                                           "2.5",
                                           "1e3",
                                           "-32769",
                                           "65535",
                                           "9223372036854775807",
                                           "9223372036854775808",
                                           "-9223372036854775808",
                                           "9.1e18",
                                           "x",
                                           ""};
  const std::vector<std::string> handles = {
      "1A", "1a", " ff ", "0", "123456789ABCDEF", "123456789ABCDEF0", "ZZ", "-1", "", "G"};
  std::string text;
  const auto add = [&](const char* code, const std::vector<std::string>& values) {
    for (const std::string& value : values) text += std::string(code) + "\r\n" + value + "\r\n";
  };
  for (const char* code : {" 10", " 40", "140", "1040"}) add(code, reals);
  for (const char* code : {" 70", " 90", "420", "1071"}) add(code, wholes);
  for (const char* code : {"  5", "105", "330", "1005"}) add(code, handles);
  add("  1", reals);  // a text: never a number

  const auto seen = [&](std::size_t batch) {
    Tokenizer tokens(text);
    if (batch > 0) tokens.ReadAhead(batch);
    std::vector<std::string> values;
    GroupPair pair;
    while (tokens.TakeUnlessCode0(pair)) {
      values.push_back(std::to_string(pair.line) + ":" + std::to_string(pair.code) + " " +
                       ValueRead(pair));
      if (batch == 0) continue;
      SCOPED_TRACE(values.back());
      const ValueKind kind = pair.code == 5 ? ValueKind::Handle : KindOfCode(pair.code);
      if (kind == ValueKind::Real) {
        double real = 0;
        const bool passes = ParseReal(pair.value, real) && std::isfinite(real) &&
                            std::fabs(real) <= cad::kMaxMagnitude;
        EXPECT_EQ(pair.plain, passes);
      } else if (kind == ValueKind::Handle && pair.code == 5) {
        std::uint64_t handle = 0;
        EXPECT_EQ(pair.plain, ParseHandle(pair.value, handle));
      } else if (kind == ValueKind::Text) {
        EXPECT_TRUE(pair.plain);
      }
    }
    return values;
  };
  const std::vector<std::string> plain = seen(0);
  ASSERT_EQ(plain.size(), 5 * reals.size() + 4 * wholes.size() + 4 * handles.size());
  for (const std::size_t batch : {1, 7, 2048}) {
    SCOPED_TRACE("batches of " + std::to_string(batch));
    EXPECT_EQ(seen(batch), plain);
  }
}

struct BadInput {
  std::string text;
  std::size_t line;
  std::string expected;
};

class TokenizerError : public testing::TestWithParam<BadInput> {};

TEST_P(TokenizerError, NamesLineAndExpectation) {
  const auto& c = GetParam();
  for (const bool ahead : {false, true}) {
    Tokenizer tokens(c.text);
    if (ahead) tokens.ReadAhead(1);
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

// The text of the general shortest form, as a real is written: to_chars, then ".0" after a
// number that has neither a point nor an exponent.
std::string ShortestWithPoint(double v) {
  char buffer[64];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

TEST(GroupCodes, RealsWrittenAsTheGeneralShortestForm) {
  // Whole numbers, zeros and short decimals take a quicker way to the same text; every
  // magnitude, both signs, round numbers (where the exponent form can be the shorter), the edge
  // at 2^53 and powers of ten below 1.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -1.5,
                                1e-7,
                                5e5,
                                4100000.0,
                                1e15,
                                1e16,
                                1e17,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                123456789012345678.0,
                                1e300,
                                2.2250738585072014e-308,
                                0.001,
                                1e-4,
                                1.5e-5,
                                0.1,
                                0.3,
                                1e-22,
                                1.25e-21,
                                4100012.25};
  for (int i = -20000; i <= 20000; ++i) values.push_back(i);
  double power = 1;
  for (int e = 0; e <= 17; ++e, power *= 10)
    for (double mantissa : {1.0, 2.0, 5.0, 9.0, 10.0, 11.0, 12.0, 15.0, 99.0, 101.0, 1234.0})
      for (double offset : {0.0, 1.0, -1.0, 0.5}) values.push_back(mantissa * power + offset);
  std::uint64_t state = 2026;
  for (int i = 0; i < 50000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int digits = static_cast<int>(state >> 60);  // 0 to 15
    double scale = 1;
    for (int d = 0; d < digits; ++d) scale *= 10;
    const double whole = std::floor(static_cast<double>(state >> 11) / 9007199254740992.0 * scale);
    values.push_back((state & 1) ? whole : -whole);
    values.push_back(whole * 1000);
    values.push_back(whole / 8);
    // Decimals of every length and place as drawings hold them, their neighbours, thirds, and
    // any bits at all.
    const int places = static_cast<int>((state >> 20) % 23);
    double decimal = 0;
    const std::string text =
        std::to_string(state >> (state % 64)).substr(0, 1 + (state >> 50) % 17);
    const std::string withPoint =
        places >= static_cast<int>(text.size())
            ? "0." + std::string(places - text.size(), '0') + text
            : text.substr(0, text.size() - places) + "." + text.substr(text.size() - places);
    ASSERT_TRUE(ParseReal(withPoint, decimal)) << withPoint;
    values.push_back(decimal);
    values.push_back(std::nextafter(decimal, 0.0));
    values.push_back(-std::nextafter(decimal, 1e300));
    values.push_back(0.001 * (state % 30) + static_cast<double>(state % 200000) * 1e-7);
    values.push_back(500037.5 + static_cast<double>(state % 1000) * 0.01);
    values.push_back(static_cast<double>(state % 100000) / 3.0);
    double any = 0;
    std::memcpy(&any, &state, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double v : values) {
    char buffer[32];
    const std::string written(buffer, PutReal(buffer, v));
    ASSERT_EQ(written, ShortestWithPoint(v)) << v;
    ASSERT_EQ(FormatReal(v), written);
  }
}

TEST(GroupCodes, RealsReadAsFromCharsReadsThem) {
  // Plain decimals take a quicker way to the same double; the rest (exponents, long digit
  // strings, odd forms) the general one. Each text must read as from_chars reads it, bit for bit.
  std::vector<std::string> texts = {
      "0", "-0", "0.0", "-0.0", "1", "1.", ".5", "-.5", "5e+05", "1E3", "00012.50",
      "9007199254740992", "9007199254740993", "900719925474099.3", "0.1", "0.3", "4100012.25",
      "0.011000099999999999", "123456789012345678", "1234567890123456789",
      "0.0000000000000000000001", "-", "1.2.3", "1-", "inf", "nan", "0x10", "--1",
      // digits above 2^53, and halfway between two doubles
      "4994.1056708868745", "-0.12345678901234567", "18014398509481986", "900719925474099.35",
      "99999999999999999.9"};
  // A byte next to the digits ('/', ':') or any other at each place of a long run of digits.
  for (std::size_t at = 0; at < 17; ++at) {
    for (const char odd : {'/', ':', '.', 'e', '\xB0', '\0'}) {
      std::string text = "12345678901234567";
      text[at] = odd;
      texts.push_back(text);
      texts.push_back("-" + text.substr(0, 8) + "." + text.substr(8));
    }
  }
  std::uint64_t state = 38;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int digits = 1 + static_cast<int>((state >> 59) % 19);
    const int point = static_cast<int>((state >> 40) % (digits + 2));
    std::string text = (state & 1) ? "-" : "";
    std::uint64_t source = state;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + source % 10);
      source = source / 10 ^ (source << 7);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double expected = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, expected);
    const bool valid = result.ec == std::errc() && result.ptr == end;
    double got = 0;
    ASSERT_EQ(ParseReal(text, got), valid) << text;
    if (valid) {
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
  }
}

}  // namespace
}  // namespace duvra::dxf
