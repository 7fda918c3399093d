// What Solve leaves on generated networks, pinned by a hash of every table it writes and of
// everything it said, in order, taken when the line designs were first made faster (and again
// when lines over capacity came to be reported once per Solve, with the tables unchanged): the
// design steps may be computed differently, never with another result. Pinned once more when each
// line's infiltration came to follow its laid end invert with current sums from the lines above:
// the flagged variants (infiltration add-ons that had not reached every line below) and the small
// table (lines whose sizing stopped before their infiltration) changed. The variants reach the
// status flags (existing, given slope and diameter, Manning n, infiltration add-ons), storm runoff,
// the pipe-size infiltration and a diameter table too small for the flows. Pinned again when the
// lines whose infiltration changed once laid came to be designed again at their final flows, and
// the lines that still end over capacity, over their H/D limit or below the minimum velocity to be
// named: flagged (406 lines designed again, one line over its H/D limit named), stormFlagged (426
// designed again; four lines with a given slope that no pipe of the table carries, which had been
// left silent, and one over its H/D limit named) and the small table (4 designed again) changed.
// Pinned again when each line came to be named as its final design ends (capacity and filling as
// the hydraulics compute them; notes of earlier sizings that no longer hold dropped; the lines over
// capacity said first, then those too full, then those too slow) and a storm line came to be
// sized on its whole design flow, runoff included: the storm variants changed their designs, and
// large, flagged and the small table what they say (their tables stayed).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/data_check.h"
#include "engine/solve.h"
#include "network_generator.h"
#include "pinned_network_options.h"

namespace duvra::engine {
namespace {

using bench::GeneratedNetwork;

class Fnv {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash_ = (hash_ ^ p[k]) * 1099511628211ull;
  }
  template <typename T>
  void Value(T value) {
    Bytes(&value, sizeof value);
  }
  template <int N>
  void Text(const support::FixedText<N>& text) {
    for (char32_t c : text.Chars()) Value(c);
  }
  void Text(std::string_view text) {
    Value(text.size());
    Bytes(text.data(), text.size());
  }
  uint64_t hash() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

// Every call that says something to the user, hashed in order.
class HashingFeedback : public Feedback {
 public:
  explicit HashingFeedback(Fnv& fnv) : fnv_(fnv) {}
  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    Said('M', text);
    fnv_.Value(static_cast<int>(buttons));
    return MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view text) override { Said('S', text); }
  void SetProgress(int percent) override {
    fnv_.Value('P');
    fnv_.Value(percent);
  }
  void SetProgressText(std::string_view text) override { Said('T', text); }
  void LogText(std::string_view text) override { Said('L', text); }
  void MarkError(ErrorMarkAt at, int number, std::string_view text) override {
    Said('E', text);
    fnv_.Value(at.objectIndex);
    fnv_.Value(static_cast<int>(at.end));
    fnv_.Value(number);
  }
  bool CancelKeyPressed() override { return false; }
  int messages = 0;

 private:
  void Said(char kind, std::string_view text) {
    ++messages;
    fnv_.Value(kind);
    fnv_.Text(text);
  }
  Fnv& fnv_;
};

void HashLine(Fnv& f, const model::SewerLine& l) {
  f.Text(l.sheetName);
  f.Text(l.manholeType);
  f.Text(l.lateralName);
  f.Text(l.reverseMark);
  f.Text(l.status);
  f.Text(l.fromManhole);
  f.Text(l.toManhole);
  for (float v : {l.area2,
                  l.area1,
                  l.qAdd,
                  l.length,
                  l.diameter,
                  l.sewerItem12,
                  l.slope,
                  l.pop1,
                  l.pop2,
                  l.groundUp,
                  l.groundDown,
                  l.invertUp,
                  l.invertDown,
                  l.extraLevel,
                  l.minCover,
                  l.concTime,
                  l.x1,
                  l.x2,
                  l.y1,
                  l.y2,
                  l.asbuiltDiameter,
                  l.asbuiltSlope,
                  l.asbuiltInvert1,
                  l.asbuiltInvert2,
                  l.asbuiltGround1,
                  l.asbuiltGround2,
                  l.asbuiltLength}) {
    f.Value(v);
  }
  for (int16_t v : {l.lateralNumber, l.packageNumber, l.diaOption}) f.Value(v);
  f.Text(l.asbuiltFrom);
  f.Text(l.asbuiltTo);
  f.Text(l.asbuiltLateral);
  f.Text(l.asbuiltMaterial);
}

template <typename T, typename Allocator>
void HashTable(Fnv& f, const std::vector<T, Allocator>& rows) {
  f.Value(rows.size());
  if (!rows.empty()) f.Bytes(rows.data(), rows.size() * sizeof(T));
}

struct Variant {
  const char* name;
  int32_t lines;
  uint32_t seed;
  bool flagged;       // status flags on some lines
  bool storm;         // storm runoff criteria
  int infiltration;   // infiltration type (the generator's 1 when 0)
  int32_t diameters;  // rows of the diameter table kept (0: all)
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

void Prepare(GeneratedNetwork& net, const Variant& v) {
  bench::GenerateNetwork(v.lines, v.seed, net);
  net.panel.excelMode = -1;
  if (v.flagged) testing::FlagEveryFifthLine(net.network, v.lines);
  if (v.storm) testing::TurnStormRunoffOn(net.criteria);
  if (v.infiltration != 0) net.criteria.infiltrationType = v.infiltration;
  if (v.diameters > 0) net.network.diameterCount = v.diameters;
  net.state.BeginCommand();
  int dataChecked = 0;
  ASSERT_EQ(CheckNetworkData(net.ctx, dataChecked), Outcome::Done) << v.name;
}

class SolvePinned : public ::testing::TestWithParam<Variant> {};

TEST_P(SolvePinned, LeavesTheTablesItAlwaysLeft) {
  const Variant& v = GetParam();
  auto net = std::make_unique<GeneratedNetwork>();
  Prepare(*net, v);
  Fnv fnv;
  HashingFeedback feedback(fnv);
  EngineContext ctx{net->network, net->state, net->criteria, net->panel, net->settings, feedback};
  const Outcome outcome = SolveNetwork(ctx);
  fnv.Value(outcome == Outcome::Done ? 0 : outcome == Outcome::Stopped ? 1 : 2);
  for (int32_t i = 1; i <= v.lines; ++i)
    HashLine(fnv, net->network.sewerLines[static_cast<size_t>(i)]);
  HashTable(fnv, net->state.results);
  HashTable(fnv, net->state.links);
  HashTable(fnv, net->state.branches);
  HashTable(fnv, net->state.sheetSpans);
  fnv.Value(net->state.manningN);
  fnv.Value(net->state.sizingError);
  fnv.Text(net->state.abortFlag);
  fnv.Value(net->state.branchCostPerMetre);
  fnv.Value(net->state.solveState);

  const std::map<std::string, uint64_t> expected = {
      {"small", 0x3b9cb81012b253adull},     {"middle", 0xf6e37e9c188b1d57ull},
      {"large", 0x2bd2303d60394df8ull},     {"flagged", 0x50c75092211d1a5cull},
      {"storm", 0x798fcf2d7c79faa0ull},     {"stormFlagged", 0xb5f306b701ed00e5ull},
      {"smallTable", 0xb410c329fc69a300ull}};
  const auto pinned = expected.find(v.name);
  ASSERT_NE(pinned, expected.end()) << std::hex << fnv.hash();
  EXPECT_EQ(fnv.hash(), pinned->second)
      << std::hex << fnv.hash() << " " << std::dec << feedback.messages << " messages";
  // The pin means something only when the design changed the lines.
  int32_t designed = 0;
  for (int32_t i = 1; i <= v.lines; ++i)
    designed += net->network.sewerLines[static_cast<size_t>(i)].diameter > 0.0f ? 1 : 0;
  EXPECT_GT(designed, v.lines / 2);
}

INSTANTIATE_TEST_SUITE_P(GeneratedNetworks, SolvePinned,
                         ::testing::Values(Variant{"small", 300, 3, false, false, 0, 0},
                                           Variant{"middle", 2'000, 11, false, false, 0, 0},
                                           Variant{"large", 6'000, 11, false, false, 0, 0},
                                           Variant{"flagged", 2'000, 5, true, false, 0, 0},
                                           Variant{"storm", 2'000, 7, false, true, 0, 0},
                                           Variant{"stormFlagged", 1'500, 9, true, true, 2, 0},
                                           Variant{"smallTable", 2'000, 11, false, false, 2, 5}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace duvra::engine
