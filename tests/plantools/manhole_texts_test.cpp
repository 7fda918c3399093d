// Get Mh: manhole names taken from the texts at the line starts, and the naming state.

#include "plantools/manhole_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cad/dictionary.h"
#include "cad/document.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;
using testing::SewerValues;

// The limit is 0.4 on x and on y separately, not a distance. A text at (0.39, 0.39) is taken
// although it lies about 0.55 away, while one at exactly 0.4 on a single axis is not.
TEST(GetMh, EachAxisIsTestedApartAndStrictly) {
  struct Case {
    double dx, dy;
    bool taken;
  };
  const Case cases[] = {{0.39, 0.39, true}, {0.4, 0.0, false},  {0.0, 0.4, false},
                        {0.3, 0.3, true},   {-0.39, 0.0, true}, {0.0, -0.41, false},
                        {0.0, 0.0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(NamesLineStart(P(c.dx, c.dy), P(0, 0)), c.taken) << c.dx << " " << c.dy;
  }
}

// Reads the naming state back as "code:text" entries. An empty list means the dictionary does not
// exist. A cast to a reference throws if the entry has another type, which fails the test.
std::vector<std::string> State(Bench& bench) {
  cad::Dictionary& root = bench.Doc().Dictionaries();
  if (root.Find("mhname") == nullptr) return {};
  auto& dictionary = dynamic_cast<cad::Dictionary&>(*root.Find("mhname"));
  auto& record = dynamic_cast<cad::XRecord&>(dictionary.GetObject("duvratag"));
  const cad::XRecordData data = record.GetXRecordData();
  std::vector<std::string> entries;
  for (std::size_t k = 0; k < data.Size(); ++k)
    entries.push_back(std::to_string(data.codes[k]) + ":" + data.Text(k));
  return entries;
}

// Item 1 of the SEWER record is the upstream manhole name; item 2, the downstream one, must not
// change.
std::string Upstream(const cad::Line& line) { return line.GetXData("SEWER").Text(1); }

TEST(GetMh, NamesFromTheTextsAtTheStartsAndMarksWhereNoneStands) {
  Bench bench;
  SewerValues old;
  old.from = "OLD";
  old.to = "DOWN";
  // Five cases, one for each line: a text near the start, two texts at one start, no text, a text
  // slightly too far off, and a text on another layer.
  cad::Line& near = bench.SewerLine(P(0, 0), P(30, 0), 1, old);
  cad::Line& twice = bench.SewerLine(P(50, 0), P(80, 0), 2, old);
  cad::Line& none = bench.SewerLine(P(100, 0), P(130, 0), 3, old);
  cad::Line& far = bench.SewerLine(P(150, 0), P(180, 0), 4, old);
  cad::Line& otherLayer = bench.SewerLine(P(200, 0), P(230, 0), 5, old);
  cad::Text& t1 = bench.Text(" MH 1 ", P(0.3, 0.3), "MH-TEXT");  // 0.42 away: taken
  cad::Text& x = bench.Text("X", P(50.1, 0), "mh-text");
  cad::Text& y = bench.Text("Y", P(49.8, -0.2), "MH-TEXT");
  cad::Text& off = bench.Text("FAR", P(150.5, 0), "MH-TEXT");  // in the window, 0.5 off
  bench.Text("ELSE", P(200, 0), "NOTES");
  bench.Line(P(9, 9), P(1, 1), "ERROR");  // an old mark goes

  ASSERT_EQ(GetManholeNames(bench.context, "sewer"), Outcome::Done);
  // The name is taken with its spaces, without trimming.
  EXPECT_EQ(Upstream(near), " MH 1 ");
  EXPECT_EQ(t1.Color(), 120);
  EXPECT_EQ(Upstream(twice), "Y");  // the later text in selection order
  EXPECT_EQ(x.Color(), 120);
  EXPECT_EQ(y.Color(), 120);
  EXPECT_EQ(Upstream(none), "OLD");
  // The text lies 0.5 off on x, so it gives no name. Since it was still found in the search
  // window, this start gets no mark either.
  EXPECT_EQ(Upstream(far), "OLD");
  EXPECT_NE(off.Color(), 120);
  EXPECT_EQ(Upstream(otherLayer), "OLD");
  for (cad::Line* line : {&near, &twice, &none, &far, &otherLayer})
    EXPECT_EQ(line->GetXData("SEWER").Text(2), "DOWN");
  // Marks only where the window holds no name text at all.
  EXPECT_EQ(bench.Marks(120), (std::vector<cad::Point3>{P(100, 0), P(200, 0)}));
  EXPECT_EQ(bench.On("LINE", "ERROR").size(), 2u);
  // The number in the state counts the lines gone through, not the names found: five lines, of
  // which two got a name.
  EXPECT_EQ(State(bench), (std::vector<std::string>{"2:GetMhname", "2:5"}));
  const auto log = bench.ui.logLines();
  EXPECT_EQ(log.front(), "Get MhName");
  EXPECT_EQ(std::count(log.begin(), log.end(), "text not found"), 2);
  EXPECT_EQ(log.back(), "Get Mhname...");
  EXPECT_EQ(bench.ui.status(), "Get MhName [Esc=Cancel]");
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(GetMh, ALineWithoutItsRecordIsMarkedAndTheRunGoesOn) {
  Bench bench;
  cad::Line& bare = bench.Line(P(0, 0), P(30, 0), "EDIT");
  cad::Line& named = bench.SewerLine(P(50, 0), P(80, 0), 1);
  bench.Text("A", P(0, 0), "MH-TEXT");
  bench.Text("B", P(50, 0), "MH-TEXT");
  ASSERT_EQ(GetManholeNames(bench.context, "sewer"), Outcome::Done);
  EXPECT_FALSE(bare.GetXData("SEWER").Present());
  // Text A stands exactly at this start, but without a record there is nowhere to store the name.
  // The mark has colour 50, unlike the 120 used where no text is found. The line still counts in
  // the state, which ends at 2.
  EXPECT_EQ(bench.Marks(50), (std::vector<cad::Point3>{P(0, 0)}));
  EXPECT_EQ(Upstream(named), "B");
  EXPECT_EQ(State(bench), (std::vector<std::string>{"2:GetMhname", "2:2"}));
}

TEST(GetMh, EscKeepsTheNamesTakenAndTheStateAsItWas) {
  Bench bench;
  cad::Dictionary& names = bench.Doc().Dictionaries().Add("mhname");
  // A state from an earlier run. It must survive the cancelled run, so the new state may be
  // written only after the last line is done.
  names.AddXRecord("duvratag").SetXRecordData({2, 2}, {cad::Value("Mhname"), cad::Value("7")});
  cad::Line& first = bench.SewerLine(P(0, 0), P(30, 0), 1);
  cad::Line& second = bench.SewerLine(P(50, 0), P(80, 0), 2);
  bench.Text("A", P(0, 0), "MH-TEXT");
  bench.Text("B", P(50, 0), "MH-TEXT");
  bench.ui.pressEscapeAtPoll(3);  // line 1, its text, then line 2
  EXPECT_EQ(GetManholeNames(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(Upstream(first), "A");
  EXPECT_EQ(Upstream(second), "MH");
  EXPECT_EQ(State(bench), (std::vector<std::string>{"2:Mhname", "2:7"}));
  EXPECT_EQ(bench.ui.logLines().back(), "Cancel");
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.ui.progressText(), "");
}

}  // namespace
}  // namespace duvra::plantools
