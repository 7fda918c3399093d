// The longest-path ranking and the lateral order by head names against plain versions that walk
// every head down to its outfall and select row by row: on random networks, and on generated
// towns where By Len must leave the same drawing either way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cad/dxf/dxf_file.h"
#include "drawgen/town_drawing.h"
#include "netedit/edit_network.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

// Every head walked to its outfall; a line keeps the largest sum met, rounded half to even.
std::vector<std::int32_t> WalkEveryHead(const LengthNetwork& network) {
  const auto n = static_cast<std::int32_t>(network.down.size()) - 1;
  std::vector<std::int32_t> longest(network.down.size(), 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (!network.head[i]) continue;
    double sum = 0.0;
    std::int32_t steps = 0;
    for (std::int32_t c = i; c != 0; c = network.down[c]) {
      if (++steps > n + 1) throw LoopFound{c};
      sum += network.length[c];
      if (longest[c] < sum) longest[c] = static_cast<std::int32_t>(std::nearbyint(sum));
    }
  }
  return longest;
}

// For each row i the greatest name among rows i..B, searched from the bottom, replacing only on a
// strictly greater name, and exchanged into row i.
void SelectRowByRow(std::vector<LateralRun::Lateral>& rows, const std::vector<std::string>& names) {
  const auto count = static_cast<std::int32_t>(rows.size()) - 1;
  for (std::int32_t i = 1; i <= count; ++i) {
    std::string best = names[rows[i].head];
    std::int32_t pick = 0;
    for (std::int32_t j = count; j >= i; --j) {
      if (names[rows[j].head] > best) {
        best = names[rows[j].head];
        pick = j;
      }
    }
    if (pick > 0) {
      std::swap(rows[i].head, rows[pick].head);
      std::swap(rows[i].last, rows[pick].last);
    }
  }
}

// A random forest flowing to a few outfalls: each line flows into a lower-numbered line or to an
// outfall, so heads sit anywhere in the numbering; lengths with halves among them.
LengthNetwork RandomNetwork(std::mt19937& random, std::int32_t n) {
  LengthNetwork network;
  network.down.assign(n + 1, 0);
  network.head.assign(n + 1, 1);
  network.length.assign(n + 1, 0.0);
  std::vector<std::int32_t> order(n);
  for (std::int32_t k = 0; k < n; ++k) order[k] = k + 1;
  std::shuffle(order.begin(), order.end(), random);
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t line = order[k];
    if (k > 2) network.down[line] = order[random() % k];
    const int kind = static_cast<int>(random() % 4);
    network.length[line] = kind == 0   ? 0.5 * static_cast<double>(random() % 7)
                           : kind == 1 ? 0.1 * static_cast<double>(random() % 30)
                                       : 20.0 + static_cast<double>(random() % 10'000) / 97.0;
  }
  for (std::int32_t line = 1; line <= n; ++line) {
    if (network.down[line] != 0) network.head[network.down[line]] = 0;
  }
  return network;
}

TEST(LongestPaths, EqualThePlainWalkOnRandomNetworks) {
  std::mt19937 random(38);
  for (int round = 0; round < 200; ++round) {
    const auto n = static_cast<std::int32_t>(1 + random() % 300);
    LengthNetwork network = RandomNetwork(random, n);
    // Some heads also receive a line, as stale links leave them.
    if (round % 3 == 0) network.head[1 + random() % n] = 1;
    ASSERT_EQ(LongestPathLengths(network), WalkEveryHead(network)) << "round " << round;
  }
}

TEST(LongestPaths, AClosedChainBelowAHeadNamesTheLineTheWalkGivesUpAt) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    const auto n = static_cast<std::int32_t>(4 + random() % 40);
    LengthNetwork network = RandomNetwork(random, n);
    // Close a chain: some line flows back into a line above it.
    const auto from = static_cast<std::int32_t>(1 + random() % n);
    std::int32_t top = from;
    for (int up = 0; up < 3; ++up) {
      for (std::int32_t k = 1; k <= n; ++k) {
        if (network.down[k] == top) {
          top = k;
          break;
        }
      }
    }
    network.down[from] = top;
    std::int32_t expected = -1, actual = -1;
    try {
      WalkEveryHead(network);
    } catch (const LoopFound& loop) {
      expected = loop.line;
    }
    try {
      LongestPathLengths(network);
    } catch (const LoopFound& loop) {
      actual = loop.line;
    }
    EXPECT_EQ(actual, expected) << "round " << round;
  }
}

TEST(HeadNameOrder, EqualsTheRowByRowSelectionWithItsTies) {
  std::mt19937 random(2026);
  const std::vector<std::string> alphabet = {"01", "0101", "0102", "02", "1", "01-01", "", "L2"};
  for (int round = 0; round < 300; ++round) {
    const auto lines = static_cast<std::int32_t>(1 + random() % 120);
    std::vector<std::string> names(lines + 1);
    // Few distinct names, so that most rows tie with others.
    const auto distinct = 1 + random() % alphabet.size();
    for (std::int32_t k = 1; k <= lines; ++k) names[k] = alphabet[random() % distinct];
    const auto rowCount = static_cast<std::int32_t>(random() % (lines + 1));
    std::vector<LateralRun::Lateral> rows(rowCount + 1);
    for (std::int32_t r = 1; r <= rowCount; ++r) {
      rows[r] = {static_cast<std::int32_t>(1 + random() % lines), r, r % 2};
    }
    std::vector<LateralRun::Lateral> expected = rows;
    SelectRowByRow(expected, names);
    OrderLateralsByHeadName(rows, names);
    for (std::int32_t r = 1; r <= rowCount; ++r) {
      ASSERT_EQ(rows[r].head, expected[r].head) << "round " << round << " row " << r;
      ASSERT_EQ(rows[r].last, expected[r].last) << "round " << round << " row " << r;
      ASSERT_EQ(rows[r].flag, expected[r].flag) << "round " << round << " row " << r;
    }
  }
}

// Larger tables, where the names are ordered a byte position at a time and the rows of a name
// wait in order of their numbers by counting: names that share long beginnings, bytes above 127,
// a name that begins another, and a name held by thousands of rows among a few of others.
TEST(HeadNameOrder, EqualsTheRowByRowSelectionOnLargeTables) {
  std::mt19937 random(4);
  const auto randomName = [&] {
    const std::string bytes = std::string(
        "\x01"
        "09aL-\x7f\x80\xff",
        9);
    std::string name = random() % 2 == 0 ? "L-0102-" : "";
    for (std::uint32_t k = random() % 4; k > 0; --k) name += bytes[random() % bytes.size()];
    return name;
  };
  struct Case {
    std::int32_t rows;
    std::function<std::string(std::int32_t)> nameOf;
  };
  const std::vector<Case> cases = {
      {3000, [&](std::int32_t) { return randomName(); }},
      {5000, [&](std::int32_t) { return random() % 10 == 0 ? "0101" : "0102"; }},
      {6000, [&](std::int32_t) {
         const auto pick = random() % 10;
         return pick == 0 ? "0103" : pick == 1 ? "0101" : "0102";
       }}};
  for (const Case& test : cases) {
    std::vector<std::string> names(static_cast<std::size_t>(test.rows) + 1);
    std::vector<LateralRun::Lateral> rows(static_cast<std::size_t>(test.rows) + 1);
    for (std::int32_t r = 1; r <= test.rows; ++r) {
      names[r] = test.nameOf(r);
      rows[r] = {r, test.rows + 1 - r, 0};
    }
    std::vector<LateralRun::Lateral> expected = rows;
    SelectRowByRow(expected, names);
    OrderLateralsByHeadName(rows, names);
    for (std::int32_t r = 1; r <= test.rows; ++r) {
      ASSERT_EQ(rows[r].head, expected[r].head) << test.rows << " rows, row " << r;
      ASSERT_EQ(rows[r].last, expected[r].last) << test.rows << " rows, row " << r;
    }
  }
}

// A town drawn, edited and matched, ready for By Len.
void MatchedTown(Bench& bench, std::int64_t lines) {
  drawgen::DrawTown(bench.Doc(), {lines, 2026, 2, 3});
  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
}

// FNV-1a over the values added.
struct Fnv1a {
  std::uint64_t hash = 14695981039346656037ull;
  void Add(std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; }
};

void ByLen(Bench& bench) {
  ASSERT_EQ(
      SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {}, LateralOrderings{}),
      Outcome::Done);
}

// A generated town after Edit, Match and By Len (or Set-lateral), written as DXF text.
std::string TownAfterLaterals(std::int64_t lines, NamingMode mode,
                              const LateralOrderings& orderings) {
  Bench bench;
  MatchedTown(bench, lines);
  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", mode, {}, orderings), Outcome::Done);
  std::string text = dxf::WriteDxf(bench.Doc());
  for (const std::string& line : bench.Log()) text += line + "\n";
  return text;
}

class TownLaterals : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(TownLaterals, ByLenLeavesTheDrawingOfThePlainOrderings) {
  const LateralOrderings plain{WalkEveryHead, SelectRowByRow};
  const std::string expected = TownAfterLaterals(GetParam(), NamingMode::RankByLength, plain);
  const std::string actual =
      TownAfterLaterals(GetParam(), NamingMode::RankByLength, LateralOrderings{});
  EXPECT_GT(actual.size(), 1000u);
  EXPECT_TRUE(actual == expected);
}

TEST_P(TownLaterals, SetLateralLeavesTheDrawingOfThePlainOrder) {
  const LateralOrderings plain{LongestPathLengths, SelectRowByRow};
  EXPECT_TRUE(TownAfterLaterals(GetParam(), NamingMode::RankByColour, LateralOrderings{}) ==
              TownAfterLaterals(GetParam(), NamingMode::RankByColour, plain));
}

// The drawing By Len leaves, pinned by a hash of its DXF text taken when the recreated lines
// still copied their records one by one: sharing them must leave every byte as it was.
TEST_P(TownLaterals, ByLenLeavesTheDrawingItAlwaysLeft) {
  const std::map<std::int64_t, std::uint64_t> expected = {{300, 609300053129699064ull},
                                                          {2'000, 15189520195821630020ull},
                                                          {6'000, 2032883005447332607ull}};
  Bench bench;
  ASSERT_NO_FATAL_FAILURE(MatchedTown(bench, GetParam()));
  ASSERT_NO_FATAL_FAILURE(ByLen(bench));
  Fnv1a fnv;
  for (const char c : dxf::WriteDxf(bench.Doc())) fnv.Add(static_cast<unsigned char>(c));
  EXPECT_EQ(fnv.hash, expected.at(GetParam())) << std::hex << fnv.hash;
}

// The progress bar's values through By Len with the log, pinned by a hash taken when the naming
// stepped through every lateral at each of its levels (256 here, the lines being coloured by
// layer): the steps through the laterals due at a level alone must show the same.
TEST_P(TownLaterals, ByLenShowsTheProgressItAlwaysShowed) {
  const std::map<std::int64_t, std::uint64_t> expected = {{300, 7536575553566460845ull},
                                                          {2'000, 16746381970939767562ull},
                                                          {6'000, 12778751273664971226ull}};
  Bench bench;
  ASSERT_NO_FATAL_FAILURE(MatchedTown(bench, GetParam()));
  const std::size_t before = bench.ui.progressHistory().size();
  ASSERT_NO_FATAL_FAILURE(ByLen(bench));
  const std::vector<int>& history = bench.ui.progressHistory();
  EXPECT_GT(history.size() - before, 1000u);
  Fnv1a fnv;
  for (std::size_t k = before; k < history.size(); ++k)
    fnv.Add(static_cast<std::uint64_t>(history[k]));
  for (const std::string& line : bench.Log())
    for (const char c : line) fnv.Add(static_cast<unsigned char>(c));
  EXPECT_EQ(fnv.hash, expected.at(GetParam())) << std::hex << fnv.hash;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TownLaterals, ::testing::Values(300, 2'000, 6'000));

}  // namespace
}  // namespace duvra::netedit::testing
