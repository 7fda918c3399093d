// Color Reset, C and Color Zone: the colours of the sewer lines from their records.

#include "plantools/colour_views.h"
#include "plantools/main_line_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/document.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;

// Overwrites three items of a standard record and keeps their codes: item 3 is the main upstream
// line, item 7 the colour number and item 10 the zone, held as text even when it is a number.
cad::XData Maa(double mainUp, double item7, const std::string& zone = "") {
  cad::XData maa = testing::MaaRecordOf(1, "A");
  maa.values[3] = cad::Value(mainUp);
  maa.values[7] = cad::Value(item7);
  maa.values[10] = cad::Value(zone);
  return maa;
}

TEST(ColorReset, ColoursFromTheNetworkRecord) {
  struct Case {
    const char* what;
    cad::XData maa;
    std::optional<int> colour;
  };
  // An upstream link wins over item 7: link 5 with item 7 at 4 gives 21, not 4. No result means
  // that the line keeps its colour, as for item 7 at 0 or at 300.
  const Case cases[] = {
      {"head, item 7 is 0", Maa(0, 0), std::nullopt},  {"head, item 7 is 4", Maa(0, 4), 4},
      {"main upstream line", Maa(5, 4), 21},           {"no record", cad::XData{}, 21},
      {"item 7 no colour", Maa(0, 300), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ResetColour(c.maa), c.colour) << c.what;
}

TEST(ColorReset, SewerLayerOnly) {
  Bench bench;
  cad::Line& head = bench.Line(P(0, 0), P(10, 0), "sewer");
  head.SetXData(Maa(0, 4));
  head.SetColor(1);
  cad::Line& linked = bench.Line(P(10, 0), P(20, 0), "sewer");
  linked.SetXData(Maa(1, 4));
  cad::Line& bare = bench.Line(P(20, 0), P(30, 0), "sewer");
  bare.SetColor(3);
  // Starts from colour 6, which no rule here produces, so a line that is wrongly recoloured shows.
  cad::Line& unchanged = bench.Line(P(30, 0), P(40, 0), "sewer");
  unchanged.SetXData(Maa(0, 0));
  unchanged.SetColor(6);
  // Has no record, which would give 21 on the sewer layer; keeping 2 shows that the layer is
  // checked first.
  cad::Line& edit = bench.Line(P(40, 0), P(50, 0), "EDIT");
  edit.SetColor(2);
  ASSERT_EQ(ResetLineColours(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(head.Color(), 4);
  EXPECT_EQ(linked.Color(), 21);
  EXPECT_EQ(bare.Color(), 21);
  EXPECT_EQ(unchanged.Color(), 6);
  EXPECT_EQ(edit.Color(), 2);
  EXPECT_EQ(bench.ui.logLines().front(), "Reset Color ");
  EXPECT_EQ(bench.ui.logLines().back(), "Reset Color... ");
  EXPECT_EQ(bench.ui.status(), "Reset Color");
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(ColorZone, LargestDivisorFromOneToNine) {
  // Divisors 1 to 7 are their own colours, 8 gives 141 and 9 gives 151. So 10 takes 5 and 12 takes
  // 6, and 0, which all nine divide, takes 151.
  const std::vector<int> expected = {151, 1, 2, 3, 4, 5, 6, 7, 141, 151, 5, 1, 6};
  for (int z = 0; z <= 12; ++z)
    EXPECT_EQ(ZoneColour(z), expected[static_cast<std::size_t>(z)]) << z;
  EXPECT_EQ(ZoneColour(14), 7);
  EXPECT_EQ(ZoneColour(16), 141);
  EXPECT_EQ(ZoneColour(18), 151);
  // Both 8 and 9 divide 72; the larger one decides, hence 151 and not 141.
  EXPECT_EQ(ZoneColour(72), 151);
}

TEST(ColorZone, ColoursEveryLineAndSaysNothingOnSuccess) {
  Bench bench;
  cad::Line& a = bench.Line(P(0, 0), P(10, 0), "sewer");
  a.SetXData(Maa(0, 0, "8"));
  cad::Line& b = bench.Line(P(10, 0), P(20, 0), "EDIT");
  // The spaces around the number must not matter: 10 has 5 as its largest divisor up to 9. The
  // line lies on EDIT and is still coloured, although the call names the sewer layer.
  b.SetXData(Maa(0, 0, " 10 "));
  ASSERT_EQ(ColourZones(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(a.Color(), 141);
  EXPECT_EQ(b.Color(), 5);
  EXPECT_TRUE(bench.ui.messages().empty());
}

TEST(ColorZone, ALineWithoutZoneStopsWithOneMessage) {
  Bench bench;
  cad::Line& a = bench.Line(P(0, 0), P(10, 0), "sewer");
  a.SetXData(Maa(0, 0, "3"));
  cad::Line& empty = bench.Line(P(10, 0), P(20, 0), "sewer");
  empty.SetXData(Maa(0, 0, ""));
  empty.SetColor(2);
  // Has a valid zone, but comes after the faulty line. Its colour stays 2 because the run stops
  // there, while the line before it keeps its new colour 3: nothing is rolled back.
  cad::Line& c = bench.Line(P(20, 0), P(30, 0), "sewer");
  c.SetXData(Maa(0, 0, "4"));
  c.SetColor(2);
  bench.ui.expectMessage(
      "Color Zone: a sewer line has no zone number yet: run Region (or Set Area) first.",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(ColourZones(bench.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(a.Color(), 3);
  EXPECT_EQ(empty.Color(), 2);
  EXPECT_EQ(c.Color(), 2);
  // The mark stands at the start point of the line without a zone, so the user can find it.
  EXPECT_EQ(bench.Marks(50), (std::vector<cad::Point3>{P(10, 0)}));
}

TEST(C, LoadedLinesOf400mmAndMoreTurnMain) {
  Bench bench;
  // Lines are numbered from 1, so three lines need four slots and slot 0 stays unused.
  bench.network.ResizeSewerLines(4);
  bench.network.lineCount = 3;
  // The limit includes 400 itself; 399.9 falls just below it and must keep its colour.
  const float diameters[] = {400.0f, 399.9f, 600.0f};
  bench.session.lineObjects.assign(4, nullptr);
  for (int i = 1; i <= 3; ++i) {
    bench.network.sewerLines[static_cast<std::size_t>(i)].diameter = diameters[i - 1];
    cad::Line& line = bench.SewerLine(P(10.0 * i, 0), P(10.0 * i + 10, 0), i);
    line.SetColor(3);
    if (i != 3) bench.session.lineObjects[static_cast<std::size_t>(i)] = &line;
  }
  ASSERT_EQ(MarkMainLines(bench.context), Outcome::Done);
  EXPECT_EQ(bench.session.lineObjects[1]->Color(), 7);
  EXPECT_EQ(bench.session.lineObjects[2]->Color(), 3);
  EXPECT_NE(bench.Doc().Layers().Find("SEWER-Main"), nullptr);
  const auto log = bench.ui.logLines();
  EXPECT_EQ(log.front(), std::string(kMainMessage));
  EXPECT_EQ(log.back(), "Main color Changed to 7 ");
  EXPECT_EQ(bench.ui.progressValue(), 0);
  EXPECT_EQ(bench.ui.progressText(), "100");
}

}  // namespace
}  // namespace duvra::plantools
