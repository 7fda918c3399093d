// " C INV", "Asbuilt- dia" and the as-built records from the design ("Command39").

#include "plantools/invert_bands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/document.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;

// The upper edge of a band belongs to that band. With base 100, an invert of 105 still gives 151
// and 105.01 already gives 6. Everything at or below the base, negative values included, gives 21,
// and everything above base + 30 gives 1.
TEST(CInv, BandsOfFiveMetresAboveTheBase) {
  struct Case {
    double v;
    int colour;
  };
  const Case cases[] = {{100, 21}, {100.01, 151}, {105, 151}, {105.01, 6}, {110, 6}, {115, 5},
                        {120, 4},  {125, 3},      {130, 2},   {130.01, 1}, {50, 21}, {-3, 21}};
  for (const Case& c : cases) EXPECT_EQ(InvertBandColour(c.v, 100), c.colour) << c.v;
}

// The pair holds the design diameter first and the as-built one second. A missing as-built value
// and an as-built 0 both give 6, so neither counts as "design larger". A negative as-built value
// gives 1 although 300 is greater than -5, which pins that the size comparison is not reached for
// it.
TEST(AsbuiltDia, ColoursFollowTheLegend) {
  struct Case {
    const char* what;
    DiameterPair pair;
    int colour;
  };
  const Case cases[] = {
      {"design larger", {300.0, 250.0}, 21},
      {"design smaller", {300.0, 400.0}, 151},
      {"as-built 0", {300.0, 0.0}, 6},
      {"no as-built record", {300.0, std::nullopt}, 6},
      {"equal", {300.0, 300.0}, 1},
      {"negative as-built", {300.0, -5.0}, 1},
      {"no design record", {std::nullopt, 300.0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AsbuiltDiameterColour(c.pair), c.colour) << c.what;
}

// Builds a record of 21 items: the application name at 0, then twenty reals of 0.0. Items 9 and 14
// are overwritten afterwards through their index, so their group codes stay 1040. The tests use
// item 9 as the diameter and item 14 as the invert.
cad::XData Record(const char* application, double item9, double item14) {
  cad::XData r;
  r.Append(1001, cad::Value(application));
  for (int k = 1; k <= 20; ++k) r.Append(1040, cad::Value(0.0));
  r.values[9] = cad::Value(item9);
  r.values[14] = cad::Value(item14);
  return r;
}

// The line tables count from 1 and slot 0 stays empty, hence count + 1 entries in both. The object
// table must have the same size as the line table, because one line number indexes both.
struct Loaded : Bench {
  explicit Loaded(int count) {
    network.ResizeSewerLines(count + 1);
    network.lineCount = count;
    session.lineObjects.assign(static_cast<std::size_t>(count) + 1, nullptr);
  }
};

TEST(CInv, ColoursEveryLineAndLogsTheLegend) {
  Loaded bench(1);
  // This table value lies between the two record inverts, 100.25 and 112, so it shows up in
  // neither the minimum nor the maximum of the log.
  bench.network.sewerLines[1].invertUp = 101.5f;
  cad::Line& a = bench.Line(P(0, 0), P(10, 0), "sewer");
  a.SetXData(Record("SEWER", 300, 100.25));
  cad::Line& b = bench.Line(P(10, 0), P(20, 0), "sewer1");
  b.SetXData(Record("SEWER", 300, 112));
  cad::Line& bare = bench.Line(P(20, 0), P(30, 0), "EDIT");
  // The base text "100 m" is read as 100. So 100.25 falls in the band up to 105 (colour 151) and
  // 112 in the band from 110 to 115 (colour 5), while the line without a record gets 1.
  ASSERT_EQ(ColourInvertBands(bench.context, "sewer", "100 m"), Outcome::Done);
  EXPECT_EQ(a.Color(), 151);
  EXPECT_EQ(b.Color(), 5);
  EXPECT_EQ(bare.Color(), 1);
  const std::vector<std::string> expected = {"Min Inv.el=100.25",
                                             "Max Inv.el=112",
                                             "color=21 for inv <= 100",
                                             "color=151 for  100inv <=105",
                                             "color=6 for  105 => Inv < 110",
                                             "color=5 for  110 => Inv < 115",
                                             "color=4 for 115 => Inv < 120",
                                             "color=3 for 120 => Inv < 125",
                                             "color=2 for  125 => Inv < 130",
                                             "color=1 for inv > 130"};
  // The whole log is compared, so an extra line, another order or a changed space in the legend
  // fails here.
  EXPECT_EQ(bench.ui.logLines(), expected);
}

TEST(CInv, BaseNotANumberIsZeroAndTheTableStartStaysWhenNothingPassesIt) {
  Loaded bench(1);
  bench.network.sewerLines[1].invertUp = 9.5f;
  bench.Line(P(0, 0), P(10, 0), "sewer").SetXData(Record("SEWER", 300, 4));
  // A base text without a number counts as 0, which puts the band edges at 0, 5 and so on up to
  // 30.
  ASSERT_EQ(ColourInvertBands(bench.context, "sewer", "base"), Outcome::Done);
  const auto log = bench.ui.logLines();
  EXPECT_EQ(log[0], "Min Inv.el=4");
  EXPECT_EQ(log[1], "Max Inv.el=9.5");
  EXPECT_EQ(log[3], "color=151 for  0inv <=5");
  EXPECT_EQ(log[9], "color=1 for inv > 30");
}

TEST(CInv, WithoutALoadedNetworkItSaysSo) {
  // A plain Bench instead of Loaded: the line tables are not filled, so the command must stop with
  // its message before colouring.
  Bench bench;
  bench.ui.expectMessage("No network is loaded: run Get Data first.", ui::MessageAnswer::Ok);
  EXPECT_EQ(ColourInvertBands(bench.context, "sewer", "0"), Outcome::Stopped);
}

TEST(AsbuiltDia, ColoursTheLinesAfterTheLegend) {
  Bench bench;
  cad::Line& larger = bench.Line(P(0, 0), P(10, 0), "sewer");
  larger.SetXData(Record("SEWER", 300, 0));
  // The line now carries two records, one for each application name. Item 9 of SEWER (300) is
  // compared with item 9 of ASBILT (250), so the design is larger and the colour is 21.
  larger.SetXData(Record("ASBILT", 250, 0));
  cad::Line& none = bench.Line(P(10, 0), P(20, 0), "sewer");
  none.SetXData(Record("SEWER", 300, 0));
  ASSERT_EQ(CompareAsbuiltDiameters(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(larger.Color(), 21);
  EXPECT_EQ(none.Color(), 6);
  const auto log = bench.ui.logLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Asbuilt Dia Compare");
  EXPECT_EQ(log[2], "if Dia<asbilt  color=151  color=6 and  No asbilt color=6  ");
}

// Selection order and record order differ, and a line of layer EDIT has no record: each line
// gets the design values of its own record.
TEST(Command39, EachLineTakesItsOwnRecordsValuesAfterAsking) {
  Loaded bench(2);
  cad::Line& second = bench.SewerLine(P(40, 0), P(80, 0), 2);
  cad::Line& first = bench.SewerLine(P(0, 0), P(40, 0), 1);
  cad::Line& bare = bench.Line(P(80, 0), P(90, 0), "EDIT");
  // Object 1 is the line drawn second. If values were handed out in selection order, `first` would
  // receive 400 instead of its own 250.
  bench.session.lineObjects = {nullptr, &first, &second};
  auto& r1 = bench.network.sewerLines[1];
  r1.diameter = 250;
  r1.slope = 0.004f;
  r1.groundUp = 101;
  r1.groundDown = 100.5f;
  r1.invertUp = 99.1f;
  r1.length = 40;
  bench.network.sewerLines[2].diameter = 400;
  first.SetXData(Record("ASBILT", 999, 999));  // an old record goes whole

  // Answering No must leave the drawing untouched: the old 999 is still there. The question must
  // also open with its second button as the default.
  bench.ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::No);
  EXPECT_EQ(CopyDesignToAsbuilt(bench.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(first.GetXData("ASBILT").Number(9), 999.0);
  EXPECT_EQ(bench.ui.interactions().back().defaultButton, ui::DefaultButton::Second);

  bench.ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::Yes);
  ASSERT_EQ(CopyDesignToAsbuilt(bench.context, "sewer"), Outcome::Done);
  // The record is looked up in lower case while item 0 reads "ASBILT", so the lookup of
  // application names ignores case.
  const cad::XData a1 = first.GetXData("asbilt");
  ASSERT_EQ(a1.Size(), 21u);
  EXPECT_EQ(a1.Text(0), "ASBILT");
  EXPECT_EQ(a1.Number(9), 250.0);
  // The table holds floats, so the expected value is the float widened to double. The literal
  // 0.004 as a double would not compare equal. 101 and 100.5 need no cast because a float holds
  // them exactly.
  EXPECT_EQ(a1.Number(10), static_cast<double>(0.004f));
  EXPECT_EQ(a1.Number(11), 101.0);
  EXPECT_EQ(a1.Number(12), 100.5);
  EXPECT_EQ(a1.Number(14), static_cast<double>(99.1f));
  EXPECT_EQ(a1.Number(7), 40.0);
  // Items without a design value are written as the text "0" with code 1000. The old record had
  // reals (1040) in these places, so this also shows that nothing of it was kept.
  for (std::size_t k : {1u, 2u, 8u, 15u, 20u}) {
    EXPECT_EQ(a1.codes[k], 1000) << k;
    EXPECT_EQ(a1.Text(k), "0") << k;
  }
  EXPECT_EQ(second.GetXData("asbilt").Number(9), 400.0);
  // The line that is not in the object table gets no record at all; it is counted in the log line
  // checked next.
  EXPECT_FALSE(bare.GetXData("asbilt").Present());
  EXPECT_TRUE(
      bench.Logged("Lines without a loaded record, left as they were: 1 (run Get Data again)"));
  EXPECT_EQ(bench.ui.progressValue(), 0);
  EXPECT_EQ(bench.ui.progressText(), "");
}

}  // namespace
}  // namespace duvra::plantools
