// Esc in By Len after the network is read: while the laterals are made again and while their
// names are written as texts. The command ends at the poll that sees Esc, with "Ready", and leaves
// no part of either step in the drawing; between two polls it makes at most a few hundred
// entities, however large the network.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "acad/acad_context.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"
#include "ui/testing/default_service.h"

namespace duvra::netedit::testing {
namespace {

// A comb: a main line of kTeeth lines along x to the outfall at its right end, and at each of its
// upstream ends a tooth of kToothLines lines coming down from above: 900 lines in 301 laterals.
constexpr int kTeeth = 300;
constexpr int kToothLines = 2;
constexpr std::size_t kCombLines = kTeeth * (kToothLines + 1);

void DrawComb(Bench& bench) {
  for (int i = 0; i < kTeeth; ++i) {
    const double x = 10.0 * i;
    bench.RecordedLine(P(x, 0), P(x + 10.0, 0), 0);
    for (int j = 0; j < kToothLines; ++j)
      bench.RecordedLine(P(x, 10.0 * (j + 1)), P(x, 10.0 * j), 0);
  }
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);
}

// A service that presses Esc at the `escAt`-th poll made while the status panel shows
// `escStatus`, and keeps what the test reads: the polls after Esc, and the most entities model
// space gained between two polls.
class EscUnderStatus final : public ui::testing::DefaultService {
 public:
  EscUnderStatus(cad::Document& document, std::string escStatus, int escAt)
      : space_(document.ModelSpace()), escStatus_(std::move(escStatus)), escAt_(escAt),
        countBefore_(static_cast<std::int64_t>(space_.Count())) {}

  bool cancelKeyPressed() override {
    DefaultService::cancelKeyPressed();
    const auto count = static_cast<std::int64_t>(space_.Count());
    mostMadeBetweenPolls = std::max(mostMadeBetweenPolls, count - countBefore_);
    countBefore_ = count;
    if (pressed) ++pollsAfterEsc;
    if (!pressed && status == escStatus_ && ++seen_ == escAt_) pressed = true;
    return pressed;
  }

  bool pressed = false;
  int pollsAfterEsc = 0;
  std::int64_t mostMadeBetweenPolls = 0;

 private:
  cad::Block& space_;
  std::string escStatus_;
  int escAt_;
  int seen_ = 0;
  std::int64_t countBefore_;
};

std::vector<cad::Line*> SewerLines(Bench& bench) {
  std::vector<cad::Line*> lines;
  for (cad::Entity* entity : bench.On("LINE", "sewer"))
    lines.push_back(static_cast<cad::Line*>(entity));
  return lines;
}

// The lateral name of each sewer line, by its start point.
std::map<std::pair<double, double>, std::string> NamesByStart(Bench& bench) {
  std::map<std::pair<double, double>, std::string> names;
  for (cad::Line* line : SewerLines(bench))
    names[{line->StartPoint().x, line->StartPoint().y}] = line->GetXData("SEWER").Text(8);
  return names;
}

std::vector<std::string> LateralTexts(Bench& bench) {
  std::vector<std::string> texts;
  for (cad::Entity* entity : bench.On("TEXT", "latral"))
    texts.emplace_back(static_cast<cad::Text*>(entity)->TextString());
  return texts;
}

// What a whole run leaves: every line named, one text per line.
struct WholeRun {
  std::map<std::pair<double, double>, std::string> names;
  std::int32_t branchCount = 0;
};

WholeRun RunWhole() {
  Bench bench;
  DrawComb(bench);
  EXPECT_EQ(SetLateralsAndNames(bench.context, "sewer", NamingMode::RankByLength, {}),
            Outcome::Done);
  EXPECT_EQ(LateralTexts(bench).size(), kCombLines);
  return {NamesByStart(bench), bench.engine.branchCount};
}

struct EscCase {
  const char* step;
  const char* status;  // the status panel while the step runs
  int poll;            // the step's poll that finds Esc
  bool rebuilt;        // the laterals stand made again after Esc
  const char* logged;  // the last log line

  friend void PrintTo(const EscCase& c, std::ostream* os) { *os << c.step << ", poll " << c.poll; }
};

class ByLenEsc : public ::testing::TestWithParam<EscCase> {};

TEST_P(ByLenEsc, EndsReadyAtThePollWithNoPartOfTheStepLeft) {
  const EscCase& c = GetParam();
  static const WholeRun whole = RunWhole();
  Bench bench;
  DrawComb(bench);
  bench.Text("old name", P(0, -5), "latral");
  const std::vector<cad::Line*> before = SewerLines(bench);
  const std::vector<cad::Line*> objectsBefore = bench.session.lineObjects;
  EscUnderStatus ui(bench.Doc(), c.status, c.poll);
  acad::AcadContext context{
      bench.session, bench.network, bench.criteria, bench.panel, bench.engine, bench.settings, ui};

  EXPECT_EQ(SetLateralsAndNames(context, "sewer", NamingMode::RankByLength, {}), Outcome::Cancelled)
      << c.step << ": " << ui.Said();

  EXPECT_TRUE(ui.pressed);
  EXPECT_EQ(ui.pollsAfterEsc, 0);
  EXPECT_EQ(ui.status, "Ready");
  const std::string log = ui.log;
  EXPECT_NE(log.find("\r\nCancel\r\n"), std::string::npos);
  EXPECT_TRUE(log.ends_with(std::string(c.logged) + "\r\n")) << log.substr(log.size() - 200);
  // Every line named as a whole run names it, on one line each: no line left on layer "temp".
  EXPECT_EQ(NamesByStart(bench), whole.names);
  EXPECT_EQ(SewerLines(bench).size(), kCombLines);
  EXPECT_TRUE(bench.On("LINE", "temp").empty());
  // The texts as they were: the new ones are written whole or not at all.
  EXPECT_EQ(LateralTexts(bench), std::vector<std::string>{"old name"});
  if (c.rebuilt) {
    for (cad::Line* line : before) EXPECT_TRUE(line->IsErased());
    ASSERT_EQ(bench.session.lineObjects.size(), kCombLines + 1);
    for (std::size_t k = 1; k <= kCombLines; ++k)
      EXPECT_FALSE(bench.session.lineObjects[k]->IsErased()) << k;
    EXPECT_EQ(bench.engine.branchCount, whole.branchCount);
  } else {
    EXPECT_EQ(SewerLines(bench), before);
    EXPECT_EQ(bench.session.lineObjects, objectsBefore);
  }
}

constexpr const char* kNotRebuilt =
    "The laterals were not rebuilt: the lines keep the colours and lateral names set so far; Edit "
    "> Undo in the drawing window takes the whole command back";
constexpr const char* kNoTexts =
    "The lateral texts were not written: the laterals are rebuilt and named, their old texts "
    "stay; Edit > Undo in the drawing window takes the whole command back";

INSTANTIATE_TEST_SUITE_P(
    Steps, ByLenEsc,
    ::testing::Values(EscCase{"logging the laterals' names", "Set lateral ", 1, false, kNotRebuilt},
                      EscCase{"making the laterals again", "Set lateral ", 2, false, kNotRebuilt},
                      EscCase{"making the laterals again", "Set lateral ", 4, false, kNotRebuilt},
                      EscCase{"writing the texts", "Set Latname Text", 1, true, kNoTexts},
                      EscCase{"writing the texts", "Set Latname Text", 3, true, kNoTexts}));

TEST(ByLenEscPolls, ComeEveryFewHundredEntitiesItMakes) {
  Bench bench;
  DrawComb(bench);
  EscUnderStatus ui(bench.Doc(), "", 0);
  acad::AcadContext context{
      bench.session, bench.network, bench.criteria, bench.panel, bench.engine, bench.settings, ui};

  ASSERT_EQ(SetLateralsAndNames(context, "sewer", NamingMode::RankByLength, {}), Outcome::Done)
      << ui.Said();

  // The run makes every line again and a text for each: twice the comb in all.
  EXPECT_LE(ui.mostMadeBetweenPolls, 300);
}

}  // namespace
}  // namespace duvra::netedit::testing
