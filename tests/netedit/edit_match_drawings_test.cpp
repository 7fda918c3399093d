// The drawings Edit and Match leave, pinned by hashes of their DXF text and of the log and message
// boxes, taken before the commands' tables were made contiguous: on generated towns (lines drawn
// either way, two outfalls) and on a jittered comb with lines drawn against the flow, duplicates,
// crossings, short lines and lines no outfall reaches. Any change to the commands' inner workings
// must leave every byte as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/dxf_file.h"
#include "drawgen/town_drawing.h"
#include "netedit/edit_network.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"

namespace duvra::netedit::testing {
namespace {

std::uint64_t Hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

struct Hashes {
  std::uint64_t afterEdit = 0, afterMatch = 0, dialogue = 0;
};

// Edit (`edits` times: a second Edit meets lines with records, which the crossing and duplicate
// checks look at), then Match.
Hashes RunEditAndMatch(Bench& bench, int edits = 1) {
  Hashes hashes;
  for (int k = 0; k < edits; ++k) EXPECT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  hashes.afterEdit = Hash(dxf::WriteDxf(bench.Doc()));
  EXPECT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  hashes.afterMatch = Hash(dxf::WriteDxf(bench.Doc()));
  hashes.dialogue = Hash("log");
  for (const std::string& line : bench.Log()) hashes.dialogue = Hash(line + "\n", hashes.dialogue);
  for (const std::string& box : bench.ui.messages()) {
    hashes.dialogue = Hash(box + "\n", hashes.dialogue);
  }
  return hashes;
}

void ExpectHashes(const Hashes& actual, const Hashes& expected) {
  EXPECT_EQ(actual.afterEdit, expected.afterEdit) << std::hex << actual.afterEdit;
  EXPECT_EQ(actual.afterMatch, expected.afterMatch) << std::hex << actual.afterMatch;
  EXPECT_EQ(actual.dialogue, expected.dialogue) << std::hex << actual.dialogue;
}

class TownEditMatch : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(TownEditMatch, LeaveTheDrawingsTheyAlwaysLeft) {
  const std::map<std::int64_t, Hashes> expected = {
      {300, {0x16028103d2ae6592, 0x0d53016c28438af2, 0xe6000edc23d8dbb1}},
      {2'000, {0x7a923e8848006976, 0x20c032a99b4726e2, 0xd8bbac272f5e84d3}},
      {6'000, {0xab386548551d4e42, 0x1637bb32af35fec3, 0x3c7770979fb1a133}},
  };
  Bench bench;
  drawgen::DrawTown(bench.Doc(), {GetParam(), 2026, 2, 3});
  ExpectHashes(RunEditAndMatch(bench), expected.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TownEditMatch, ::testing::Values(300, 2'000, 6'000));

// A comb on a 30-unit grid toward an outfall at the origin: a main line along y = 0 and a branch
// up every column, every seventh line drawn against the flow, ends jittered within the
// coincidence window; with duplicated lines, lines crossing the branches, short lines and a
// separate piece that no outfall reaches.
void DrawComb(Bench& bench) {
  std::uint32_t seed = 2026;
  auto jitter = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return ((seed >> 8) / double(1 << 24) - 0.5) * 0.08;
  };
  auto manhole = [&](int col, int row) {
    return P(col * 30.0 + jitter(), row * 30.0 + jitter(), 100.0 + 0.01 * (col + row));
  };
  constexpr int kSide = 24;
  int made = 0;
  auto add = [&](const cad::Point3& from, const cad::Point3& to) {
    if (made++ % 7 == 3) {
      bench.Line(to, from);
    } else {
      bench.Line(from, to);
    }
    if (made % 53 == 0) bench.Line(from, to);  // a duplicate
  };
  for (int col = 0; col + 1 < kSide; ++col) add(manhole(col + 1, 0), manhole(col, 0));
  for (int col = 0; col < kSide; ++col) {
    for (int row = 0; row + 1 < kSide; ++row) add(manhole(col, row + 1), manhole(col, row));
  }
  for (int k = 1; k < kSide; k += 5) bench.Line(P(k * 30.0 - 7, 45), P(k * 30.0 + 7, 52));
  for (int k = 0; k < 6; ++k) bench.Line(P(k * 30.0 + 3, -40), P(k * 30.0 + 5.5 - k * 0.4, -40));
  bench.Line(P(2000, 2000), P(2040, 2000));
  bench.Line(P(2040, 2000), P(2080, 2010));
  bench.EndBlock(P(0, 0, 100), "OUT1");
}

// Edit runs twice.
TEST(CombEditMatch, LeavesTheDrawingsItAlwaysLeft) {
  Bench bench;
  DrawComb(bench);
  const Hashes hashes = RunEditAndMatch(bench, 2);
  // What the comb holds besides plain lines, so that the hashes cover each rule.
  const cad::Layer* duplicates = bench.Doc().Layers().Find("temp");
  ASSERT_NE(duplicates, nullptr);
  EXPECT_GT(bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, duplicates).size(), 5u);
  EXPECT_GT(bench.Marks(command::marks::kIntersection.number).size(), 3u);
  EXPECT_FALSE(bench.Marks(command::marks::kShortLine.number).empty());
  EXPECT_FALSE(bench.Marks(command::marks::kNetConnection.number).empty());
  ExpectHashes(hashes, {0x0ef33c27ec3eb487, 0x11c9161a760299fe, 0xa2e8d3162f9377d0});
}

// The links Match wrote (items 1 to 6 of each line's "MAA" record), line by line.
std::vector<std::vector<double>> MatchLinks(Bench& bench) {
  std::vector<std::vector<double>> rows;
  for (const cad::Line* line : bench.session.lineObjects) {
    if (line == nullptr) continue;
    const cad::XData maa = line->GetXData("MAA");
    rows.push_back(
        {maa.Number(1), maa.Number(2), maa.Number(3), maa.Number(4), maa.Number(5), maa.Number(6)});
  }
  return rows;
}

// Match links the same lines whether it finds coinciding ends in its own cells or, with a line
// too far out for them, through the drawing's spatial index.
TEST(CombEditMatch, MatchLinksTheSameWithALineFarOut) {
  Bench bench;
  DrawComb(bench);
  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  const auto links = [&] { return MatchLinks(bench); };
  const auto near = links();
  bench.RecordedLine(P(2e12, 0), P(2e12 + 50, 0), 0);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  auto far = links();
  ASSERT_EQ(far.size(), near.size() + 1);
  far.pop_back();
  EXPECT_EQ(far, near);
}

// By Len recreates the lines while the plan index is filled in one packing at the end; with a
// line too far out for Match's cells, Match searches the index and must find it up to date: a
// second Match then changes no link.
TEST(TownEditMatch, ByLenLinksTheRecreatedLinesWithALineFarOut) {
  Bench bench;
  drawgen::DrawTown(bench.Doc(), {300, 2026, 2, 3});
  bench.Line(P(2e12, 0), P(2e12 + 50, 0));
  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {}),
            Outcome::Done);
  const auto links = [&] { return MatchLinks(bench); };
  const auto afterByLen = links();
  std::size_t linked = 0;
  for (const auto& row : afterByLen) linked += row[1] != 0;
  EXPECT_GT(linked, 250u);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(links(), afterByLen);
}

}  // namespace
}  // namespace duvra::netedit::testing
