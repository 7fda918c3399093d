// The parts of a sheet around the pipe profile: table and sheet frames, the cell routine and the
// table rows, the manhole labels and flags, the band start and end marks.

#include "profile/render/sheet_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acad/drawing_session.h"
#include "cad/document.h"
#include "render_fixture.h"
#include "site/package_record.h"
#include "engine/hydraulics.h"
#include "profile/render/key_plan.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render::testing {
namespace {

// The key plans of a sheet against the rows above them, with table step -1: band 1's base is
// 48.2 + 8 + PlanH / 2 + 10, its lowest line (the sheet frame) 20 below it; band 2's base is 18.
// The whole network's key plan reaches from its insertion point Y up by the plan's height over the
// scale; a band's windows reach PlanH + 3.8 above its base; in Draw All the next sheet stands 90
// higher, its lowest line at 90 + 18 - 20 = 88. The advice names only what the designer keeps: a
// scale up to 200, a PlanH from 6 to 29, a Y of the insertion point on the sheet.
TEST(KeyPlanHeightAdvice, NamesWhatKeepsEveryKeyPlanUnderTheRowAbove) {
  struct Case {
    const char* what;
    double planHeight;  // planMaxY - planMinY, drawing units
    std::int16_t scale;
    std::int16_t planH;
    double insertY;
    bool windows;     // Block-Attrib
    double rowPitch;  // Draw All: 90
    bool planDraw;
    const char* advice;  // the end of the advice; empty: none
  };
  const char* const none =
      "No Keyplan Scale up to 200, PlanH from 6 to 29 or Y of the Keyplan Insertion Point on the "
      "sheet keeps the key plans under the rows above them.";
  const Case cases[] = {
      {"30 + 15 under 66.2 - 20", 3000, 200, 16, 30, false, 0, true, ""},
      // Without "Plan Draw" band 1's base is 48.2 - 8 + 10 and its lowest line 30.2; the whole
      // network's key plan stays: 30 + 17 is over it, from Y 13 it is not.
      {"no Plan Draw", 3400, 200, 16, 30, true, 90, false,
       "At Keyplan Scale 200, Y 13 of the Keyplan Insertion Point would fit."},
      // 45 high: no Y on the sheet (its lowest line is 18 - 20 = -2) holds it under 30.2.
      {"no Plan Draw, too tall", 9000, 200, 16, 30, true, 90, false, none},
      // 30 + 17 over 46.2; 38.2 + PlanH / 2 holds 47 from PlanH 17.6 on (the plan's 17 is not).
      {"a PlanH", 3400, 200, 16, 30, false, 0, true, "At Keyplan Scale 200, PlanH 18 would fit."},
      // 40 + 25 at 20; 40 + 10 at 50 is still over 46.2, 40 + 5 at 100 is not.
      {"a scale", 500, 20, 16, 40, false, 0, true, "Keyplan Scale 100 would fit."},
      // PlanH 18 and band 2's windows: 18 + 18 + 3.8 under 38.2 + 9.
      {"a PlanH, windows", 3400, 200, 16, 30, true, 0, true,
       "At Keyplan Scale 200, PlanH 18 would fit."},
      // Band 1's windows at PlanH 18 reach 58.2 + 9 + 18 + 3.8 = 89, over the next sheet's 88;
      // at PlanH 16 the key plan from Y 29 ends at 46, under 46.2.
      {"a lower insertion point", 3400, 200, 16, 30, true, 90, true,
       "At Keyplan Scale 200, Y 29 of the Keyplan Insertion Point would fit."},
      // Band 1's windows at PlanH 22 reach 95, over 88 whatever Y; the nearest PlanH that holds
      // them is 17 (87.5), under which the key plan fits from Y 29 (46 under 46.7).
      {"a lower PlanH and insertion point", 3400, 200, 22, 30, true, 90, true,
       "At Keyplan Scale 200, PlanH 17 and Y 29 of the Keyplan Insertion Point would fit."},
      // Band 1's windows at PlanH 22 reach 95; the frame (45) needs PlanH 14 or more, the next
      // sheet 17 or less: 17 is the nearest to 22.
      {"a lower PlanH", 3000, 200, 22, 30, true, 90, true,
       "At Keyplan Scale 200, PlanH 17 would fit."},
      // 21.45 high: from Y 24 it ends at 45.45.
      {"the town of 20,000 lines", 4290.04, 200, 16, 30, true, 90, true,
       "At Keyplan Scale 200, Y 24 of the Keyplan Insertion Point would fit."},
      {"too tall for the sheet", 12000, 200, 16, 30, true, 90, true, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetView view;
    view.tableStep = -1;
    view.planMinY = 1000;
    view.planMaxY = 1000 + c.planHeight;
    view.keyPlanScale = c.scale;
    view.keyPlanHeight = c.planH;
    view.keyPlanY = view.planMinY / c.scale - c.insertY;
    view.planDraw = c.planDraw;
    const KeyPlanRoom room{.band1BaseY = c.planDraw ? 58.2 + c.planH / 2.0 : 50.2,
                           .band2BaseY = 18,
                           .bandWindows = c.windows,
                           .rowPitch = c.rowPitch};
    const std::string advice = KeyPlanHeightAdvice(view, room).value_or("");
    if (*c.advice == 0) {
      EXPECT_EQ(advice, "");
      continue;
    }
    EXPECT_TRUE(advice.ends_with(c.advice)) << advice;
  }
  // The whole sentence, with the worst overlap as drawn.
  SheetView view;
  view.planMinY = 1000;
  view.planMaxY = 4400;
  view.keyPlanScale = 200;
  view.keyPlanY = 1000.0 / 200 - 30;
  EXPECT_EQ(KeyPlanHeightAdvice(view, KeyPlanRoom{.band1BaseY = 66.2, .band2BaseY = 18}),
            "The key plan of the whole network is 17.0 high at Keyplan Scale 200. With PlanH 16, "
            "the key plan of the whole network reaches 47.0 on the sheet, 0.8 over the lowest "
            "line of band 1 (46.2). At Keyplan Scale 200, PlanH 18 would fit.");
}

std::vector<TextPrimitive> TextsOf(const Recording& r, const std::string& text) {
  std::vector<TextPrimitive> out;
  for (const TextPrimitive& t : r.All<TextPrimitive>()) {
    if (t.text == text) out.push_back(t);
  }
  return out;
}
std::vector<BlockPrimitive> BlocksNamed(const Recording& r, const std::string& name) {
  std::vector<BlockPrimitive> out;
  for (const BlockPrimitive& b : r.All<BlockPrimitive>()) {
    if (b.name == name) out.push_back(b);
  }
  return out;
}
std::string Attribute(const BlockPrimitive& block, const std::string& tag) {
  for (const auto& [t, v] : block.attributes) {
    if (t == tag) return v;
  }
  return "<none>";
}

// One branch of two lines (A -> B -> C) drawn as band 1 of a sheet.
struct Sheet : RenderFixture {
  SheetDrawing drawing;
  std::vector<int> lines;
  explicit Sheet(std::int16_t profileType = 2, std::vector<HandLine> hand = {}) {
    if (hand.empty()) {
      hand = {HandLine{}, HandLine{.length = 80,
                                   .groundUp = 99.5f,
                                   .groundDown = 99.0f,
                                   .invertUp = 97.8f,
                                   .invertDown = 97.5f,
                                   .diameter = 400,
                                   .slope = 0.00375f}};
    }
    lines = AddBranch(hand);
    const char* names[] = {"A", "B", "C", "D", "E"};
    float toEnd = 0;
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
      const int n = lines[static_cast<size_t>(i)];
      Line(n).fromManhole = names[i];
      Line(n).toManhole = names[i + 1];
      toEnd += Line(n).length;
      engine.results[static_cast<size_t>(n)].distToBranchEnd = toEnd;
    }
    input.profileType = profileType;
    input.band1High = network.lineCount;
    input.band1Low = 1;
    input.selHigh = input.selLow = network.lineCount;
  }
  SheetPassResult Run() { return RunPass(&drawing); }
  // The pass at the line drawn at `line` of a band of positions 2 and 1 based at 40, its station
  // from 10 to 15.
  PassValues AtCell(int line) const {
    PassValues v;
    v.bandBaseY = 40;
    v.stationX = 10;
    v.nextStationX = 15;
    v.bandHigh = 2;
    v.bandLow = 1;
    v.drawnLine = line;
    return v;
  }
  model::StyleRow& Row(int r) { return settings.styleRows[static_cast<size_t>(r)]; }
};

TEST(SheetDrawingTest, SlopeTextsAndDropTests) {
  struct SlopeCase {
    float slope;
    const char* text;
  };
  for (const SlopeCase& c :
       {SlopeCase{0.00349f, "3.5"}, SlopeCase{0.004f, "4"}, SlopeCase{0.0007f, ".7"},
        SlopeCase{0.0035f, "3.5"}, SlopeCase{0.01f, "10"}}) {
    EXPECT_EQ(SlopePerMilleText(c.slope), c.text) << c.slope;
  }
  struct DropCase {
    float a, b;
    double limit;
    bool differ;
  };
  for (const DropCase& c :
       {DropCase{97.80f, 97.79f, 0.01, false}, DropCase{97.80f, 97.78f, 0.01, true},
        DropCase{97.80f, 97.75f, 0.05, false}, DropCase{97.80f, 97.70f, 0.05, true},
        DropCase{97.70f, 97.80f, 0.05, true}}) {
    EXPECT_EQ(InvertsDiffer(c.a, c.b, c.limit), c.differ) << c.a << " " << c.b << " " << c.limit;
  }
}

TEST(SheetDrawingTest, SheetFrameCarriesTheSheetNumberAndTheBandQuantities) {
  Sheet f;
  f.network.diameterTable[1].diameter = 200;
  f.network.diameterTable[2].diameter = 250;
  f.network.diameterTable[3].diameter = 300;
  f.network.diameterTable[4].diameter = 400;
  f.network.diameterCount = 4;
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  PassValues v;
  v.sheetManholeCount[1] = 4;
  v.sheetManholeCount[2] = 2;
  v.sheetManholeCount[3] = 3;
  v.sheetPipeLength[1] = 310;
  v.sheetPipeLength[2] = 95;
  v.sheetPipeLength[3] = 180;
  pass.Place(v);
  using Attrs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(SheetFrameQuantities(pass), (Attrs{{"DIA1", "200"},
                                               {"DIA2", "250"},
                                               {"DIA3", "300"},
                                               {"MH1", "4"},
                                               {"MH2", "2"},
                                               {"MH3", "3"},
                                               {"LEN1", "310"},
                                               {"LEN2", "95"},
                                               {"LEN3", "180"}}));
  v.sheetManholeCount[4] = 1;
  v.sheetPipeLength[4] = 60;
  pass.Place(v);
  const Attrs four = SheetFrameQuantities(pass);
  EXPECT_EQ(four[0], (std::pair<std::string, std::string>{"DIA1", "200 |400"}));
  EXPECT_EQ(four[3], (std::pair<std::string, std::string>{"MH1", "4 |1"}));
  EXPECT_EQ(four[6], (std::pair<std::string, std::string>{"LEN1", "310 |60"}));

  // In a Block-Attrib pass the frame stands 10 below the table, numbered by the band's first line.
  f.mode = PlotMode::BlockAttrib;
  f.input.shownFirstSheet = 3;
  f.engine.results[static_cast<size_t>(f.lines[0])].sheetSpanIndex = 2;
  f.Run();
  const auto kadr = BlocksNamed(f.paper, "kadr");
  ASSERT_EQ(kadr.size(), 1u);
  EXPECT_EQ(Attribute(kadr[0], "DWG"), "DWG#5");
  EXPECT_DOUBLE_EQ(kadr[0].at.y, f.lastValues.bandBaseY - 10 - 10);
  EXPECT_EQ(Attribute(kadr[0], "DIA1"), "300");
  EXPECT_EQ(Attribute(kadr[0], "DIA2"), "400");
  EXPECT_EQ(Attribute(kadr[0], "LEN1"), "50");
  EXPECT_EQ(Attribute(kadr[0], "MH2"), "2");  // the outfall's manhole counts twice
}

TEST(SheetDrawingTest, TableFrameRowLinesSidesAndBlocks) {
  struct Case {
    std::int16_t tableStep;
    std::int16_t sheetLength;
    bool visible;
    PlotMode mode;
    int rowLines, sideLines, bottomLines, rlBlocks, tableBlocks;
  };
  const Case cases[] = {
      {-1, 0, true, PlotMode::Screen, 6, 2, 1, 0, 0},
      {-1, 2, true, PlotMode::Screen, 5, 2, 1, 0, 0},
      {0, 0, true, PlotMode::Screen, 8, 2, 1, 0, 0},
      {-1, 0, false, PlotMode::Screen, 0, 0, 0, 0, 0},
      {-1, 0, true, PlotMode::BlockAttrib, 6, 2, 0, 7, 1},
      {-1, 4, false, PlotMode::BlockAttrib, 0, 0, 0, 6, 0},
  };
  for (const Case& c : cases) {
    Sheet f;
    f.input.tableStep = c.tableStep;
    f.input.sheetLengthOption = c.sheetLength;
    f.mode = c.mode;
    f.Row(17).visible = c.visible ? "Y" : "N";
    f.Row(17).colour = 46;
    f.Row(23).colour = 7;
    f.Row(20).colour = 4;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v;
    v.bandBaseY = 30;
    v.bandHigh = 2;
    v.bandLow = 1;
    v.drawnLine = f.lines[0];
    pass.Place(v);
    f.engine.results[static_cast<size_t>(f.lines[0])].plotX = 8.4f;
    f.drawing.TableFrame(pass);
    // The branch ends within the band: 2 past its end station (130 m from the start).
    EXPECT_NEAR(f.drawing.tableRightX, 8.4 + 13 + 2, 1e-5);
    EXPECT_NEAR(f.drawing.tableLeftX, 7.4, 1e-5);
    const Recording& r = c.mode == PlotMode::Screen ? f.screen : f.paper;
    const double bottom = 30 - (c.tableStep * 4 + 14);
    int rows = 0, sides = 0, bottoms = 0, tops = 0;
    for (const LinePrimitive& l : r.All<LinePrimitive>()) {
      if (l.from.y == l.to.y && l.colour == 46) ++rows;
      if (l.from.x == l.to.x && l.colour == 7) ++sides;
      if (l.from.y == bottom && l.to.y == bottom && l.colour == 4) ++bottoms;
      if (l.from.y == 32 && l.to.y == 32 && l.colour == 7) ++tops;
    }
    SCOPED_TRACE(::testing::Message()
                 << c.tableStep << " " << c.sheetLength << " " << c.visible << " " << c.mode);
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(rows, c.rowLines);
    EXPECT_EQ(sides, c.sideLines);
    EXPECT_EQ(bottoms, c.bottomLines);
    EXPECT_EQ(static_cast<int>(BlocksNamed(r, "RL").size() + BlocksNamed(r, "rl").size()),
              c.rlBlocks);
    const auto table = BlocksNamed(r, "TABLE");
    ASSERT_EQ(static_cast<int>(table.size()), c.tableBlocks);
    if (!table.empty()) {
      EXPECT_NEAR(table[0].scaleX, f.drawing.tableRightX - 8.4 + 1, 1e-5);
      EXPECT_NEAR(table[0].at.y, bottom, 1e-9);
    }
  }
}

TEST(SheetDrawingTest, ATableRunningPastTheBandEndsTwoPastTheBandsLastStation) {
  Sheet f(2, {HandLine{.length = 50}, HandLine{.length = 80}, HandLine{.length = 30}});
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  PassValues v;
  v.bandHigh = 3;  // the band holds the first two lines only
  v.bandLow = 2;
  v.drawnLine = f.lines[0];
  pass.Place(v);
  f.engine.results[static_cast<size_t>(f.lines[0])].plotX = 8.4f;
  f.drawing.TableFrame(pass);
  EXPECT_NEAR(f.drawing.tableRightX, 8.4 + (160 - 110 + 80) / 10.0 + 2, 1e-5);
}

TEST(SheetDrawingTest, CellRoutinePlacesTheValueByItsRow) {
  struct Case {
    const char* hSpace;
    PlotMode mode;
    double x;  // expected text x
    int lines;
  };
  // Station 10 to 15; the caller's offset 0.25.
  const Case cases[] = {
      {"M0.5", PlotMode::Screen, 10 + 0.25 + 0.5 + 2.5, 2},
      {"m0.5", PlotMode::Screen, 10 + 0.25 + 0.5 + 2.5, 2},
      {"2", PlotMode::Screen, 12.25, 2},
      {"x", PlotMode::Screen, 10.25, 2},
      {"2", PlotMode::LineText, 12.25, 2},
      {"2", PlotMode::BlockAttrib, 12.25, 0},
  };
  for (const Case& c : cases) {
    Sheet f;
    f.mode = c.mode;
    f.input.tableStep = 1;
    model::StyleRow& row = f.Row(9);
    row.hSpace = c.hSpace;
    row.rowLocate = "12.5";
    row.vSpace = 0.3f;
    row.divideLength = 1;
    row.colour = 5;
    row.textHeight = "0.2";
    row.rotation = 90;
    row.style = " ROMANS";
    row.name = "Depth";
    f.Row(23).colour = 7;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v = f.AtCell(f.lines[0]);  // the band's first line, not its last nor the branch's
    v.textScale = 0.3f;
    pass.Place(v);
    f.drawing.tableLeftX = 9;
    f.drawing.tableRightX = 30;
    f.drawing.DrawCell(pass, CellRequest{10, 0.25, 9, "1.70"});
    SCOPED_TRACE(c.hSpace);
    const Recording& r = c.mode == PlotMode::Screen ? f.screen : f.paper;
    const double y0 = 40 + 2 - 12.5 - 4;
    const auto lines = r.All<LinePrimitive>();
    EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
    if (c.lines > 0) {
      EXPECT_EQ(lines[0].from, (SheetPoint{9, y0}));
      EXPECT_EQ(lines[0].to, (SheetPoint{30, y0}));
      EXPECT_EQ(lines[1].from, (SheetPoint{10, y0 + 1}));
      EXPECT_EQ(lines[1].to, (SheetPoint{10, y0}));
    }
    if (c.mode == PlotMode::BlockAttrib) continue;  // texts are not drawn in that mode
    const auto value = TextsOf(r, "1.70");
    ASSERT_EQ(value.size(), 1u);
    EXPECT_NEAR(value[0].at.x, c.x, 1e-9);
    EXPECT_NEAR(value[0].at.y, y0 + 0.3, 1e-6);
    EXPECT_EQ(value[0].colour, 5);
    EXPECT_NEAR(value[0].height, 0.2, 1e-9);
    EXPECT_EQ(value[0].rotation, 90);
    EXPECT_EQ(value[0].style, "ROMANS");
    const auto title = TextsOf(r, "Depth");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].at.x, 10 - 3 - 0.3, 1e-6);
    EXPECT_NEAR(title[0].height, 0.35, 1e-9);
  }
}

// Rows on one row line (the default format's "DIST" and "       KM") have their titles one above
// the other in row order, 0.45 apart; a hidden row on the line takes no place.
TEST(SheetDrawingTest, TitlesOfRowsOnOneLineStandOneAboveTheOther) {
  Sheet f;
  f.input.tableStep = -1;
  for (int r : {4, 5, 6}) {
    model::StyleRow& row = f.Row(r);
    row.visible = r == 4 ? "N" : "Y";
    row.rowLocate = "18.5";
    row.vSpace = 0.2f;
    row.name = r == 5 ? "DIST" : r == 6 ? "       KM" : "Lateral";
  }
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  PassValues v = f.AtCell(f.lines[0]);
  v.textScale = 0.3f;
  pass.Place(v);
  for (int r : {5, 6}) f.drawing.DrawCell(pass, CellRequest{10, 0, r, "x"});
  const double foot = 40 + 2 - 18.5 + 4 + 0.2;
  const auto dist = TextsOf(f.screen, "DIST");
  const auto km = TextsOf(f.screen, "       KM");
  ASSERT_EQ(dist.size(), 1u);
  ASSERT_EQ(km.size(), 1u);
  EXPECT_NEAR(dist[0].at.y, foot, 1e-6);
  EXPECT_NEAR(km[0].at.y, foot + 0.45, 1e-6);
  EXPECT_EQ(km[0].at.x, dist[0].at.x);
}

TEST(SheetDrawingTest, TheBandsLastLineClosesTheRowWithADivideLineAndGetsNoTitle) {
  Sheet f;
  f.input.tableStep = 1;
  model::StyleRow& row = f.Row(9);
  row.hSpace = "0";
  row.rowLocate = "12.5";
  row.vSpace = 0.3f;
  row.divideLength = 1;
  row.name = "Depth";
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  pass.Place(f.AtCell(f.lines[1]));
  f.drawing.DrawCell(pass, CellRequest{10, 0, 9, "1.70"});
  const double y0 = 40 + 2 - 12.5 - 4;
  const auto lines = f.screen.All<LinePrimitive>();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].from, (SheetPoint{15, y0 + 1}));
  EXPECT_NEAR(lines[2].to.y, y0 - 0.3, 1e-6);
  EXPECT_TRUE(TextsOf(f.screen, "Depth").empty());
}

TEST(SheetDrawingTest, BandStartAndEndMarks) {
  // Three lines A -> B -> C -> D; the sheet shows the second line only: it continues the first
  // (case A) and runs on into the third (case D).
  for (PlotMode mode : {PlotMode::Screen, PlotMode::BlockAttrib}) {
    Sheet f(2, {HandLine{},
                HandLine{.length = 80,
                         .groundUp = 99.5f,
                         .groundDown = 99,
                         .invertUp = 97.8f,
                         .invertDown = 97.48f,
                         .slope = 0.004f},
                HandLine{.length = 30,
                         .groundUp = 99,
                         .groundDown = 98.8f,
                         .invertUp = 97.4f,
                         .invertDown = 97.3f,
                         .diameter = 400,
                         .slope = 0.0035f}});
    f.mode = mode;
    f.input.showSheetRefs = true;
    f.input.shownFirstSheet = 1;
    f.engine.results[static_cast<size_t>(f.lines[0])].sheetSpanIndex = 0;
    f.engine.results[static_cast<size_t>(f.lines[2])].sheetSpanIndex = 2;
    f.Line(f.lines[2]).packageNumber = 7;
    f.input.band1High = f.input.band1Low = f.PositionOf(f.lines[1]);
    f.input.selHigh = f.input.selLow = f.input.band1High;
    f.Run();
    SCOPED_TRACE(mode);
    if (mode == PlotMode::Screen) {
      EXPECT_EQ(TextsOf(f.screen, "FROM A").size(), 1u);
      EXPECT_EQ(TextsOf(f.screen, "DWG#(1)").size(), 1u);
      EXPECT_EQ(TextsOf(f.screen, "TO D").size(), 1u);
      EXPECT_EQ(TextsOf(f.screen, "DWG# 3").size(), 1u);
      EXPECT_EQ(TextsOf(f.screen, "3.5%o").size(), 1u);
      EXPECT_EQ(TextsOf(f.screen, "400").size(), 1u);
      // The end station's chainage is the next line's start; the gap of 5 follows.
      EXPECT_EQ(TextsOf(f.screen, "0+030").size(), 1u);
      const double xs = f.PlotX(f.lines[1]);
      EXPECT_NEAR(f.lastValues.bandStartX, xs + 8 + 5, 1e-5);
      // The incoming stub lies one unit left of the start station, 10 x slope higher.
      const auto from = TextsOf(f.screen, "FROM A");
      EXPECT_NEAR(from[0].at.x, xs - 1.8, 1e-5);
    } else {
      const auto last = BlocksNamed(f.paper, "NEXT-LAST");
      ASSERT_EQ(last.size(), 1u);
      EXPECT_EQ(Attribute(last[0], "DIA"), " 300");
      EXPECT_EQ(Attribute(last[0], "SLOPE"), " 4  O/OO");
      EXPECT_EQ(Attribute(last[0], "DWG"), "DWG# 1");
      const auto next = BlocksNamed(f.paper, "NEXT-Last");
      ASSERT_EQ(next.size(), 1u);
      EXPECT_EQ(Attribute(next[0], "MH"), "TO D");
      EXPECT_EQ(Attribute(next[0], "DIA"), "%%C400");
      EXPECT_EQ(Attribute(next[0], "PACK"), " 7");
      EXPECT_EQ(Attribute(next[0], "SLOPE"), "3.5  O/OO");
      EXPECT_EQ(Attribute(next[0], "DWG"), "DWG# 3");
    }
  }
  // An outfall ends with its divide line, the chainage " 0+00" and the gap, and no TO label.
  Sheet f;
  f.Run();
  EXPECT_EQ(TextsOf(f.screen, " 0+00").size(), 1u);
  for (const TextPrimitive& t : f.screen.All<TextPrimitive>()) {
    EXPECT_NE(t.text.rfind("TO ", 0), 0u) << t.text;
  }
}

TEST(SheetDrawingTest, TableBlocksOfBlockAttribOutput) {
  Sheet f;
  f.mode = PlotMode::BlockAttrib;
  f.Line(f.lines[1]).invertUp = 97.7f;  // a drop of 0.1 at B
  f.Line(f.lines[0]).x1 = 1234.56f;
  f.Line(f.lines[0]).y1 = -20.04f;
  f.Line(f.lines[0]).packageNumber = 2;
  f.Line(f.lines[1]).length = 15;
  f.Row(8).visible = "N";
  f.Run();
  const auto manholes = BlocksNamed(f.paper, "TEXT1");
  ASSERT_EQ(manholes.size(), 3u);  // A (start), B, C
  using Attrs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(manholes[0].attributes, (Attrs{{"MHNAME", "A"},
                                           {"TYPE", ""},
                                           {"GR.EL", "100.00"},
                                           {"INV.EL", "98.00"},
                                           {"KM", "0+130"},
                                           {"DEPTH", "2.00"},
                                           {"CORDINATE", "1234.6"},
                                           {"CORDINATE1", "-20.0"},
                                           {"COVER", "1.70"}}));
  EXPECT_EQ(manholes[1].attributes, (Attrs{{"MHNAME", "B"},
                                           {"TYPE", ""},
                                           {"GR.EL", "99.50"},
                                           {"INV.EL", "97.80"},
                                           {"INV.EL1", "97.70"},
                                           {"KM", "0+080"},
                                           {"DEPTH", "1.70"},
                                           {"DEPTH1", "1.80"},
                                           {"GR", "10.0"},
                                           {"COVER", "1.40"},
                                           {"COVER1", "1.50"}}));
  EXPECT_EQ(Attribute(manholes[2], "KM"), "0+000");
  const double bottom = f.lastValues.bandBaseY - 10;
  EXPECT_NEAR(manholes[0].at.x, f.PlotX(f.lines[0]), 1e-5);
  EXPECT_NEAR(manholes[1].at.x, f.PlotX(f.lines[1]), 1e-5);
  EXPECT_NEAR(manholes[1].at.y, bottom, 1e-5);

  const auto pipes = BlocksNamed(f.paper, "text2");
  ASSERT_EQ(pipes.size(), 2u);
  EXPECT_NEAR(pipes[0].at.x, f.PlotX(f.lines[0]) + 2.5, 1e-5);
  EXPECT_EQ(Attribute(pipes[0], "LINE#"), " " + std::to_string(f.lines[0]));
  EXPECT_EQ(Attribute(pipes[0], "DIAMETER"), " 300");
  EXPECT_EQ(Attribute(pipes[0], "PACKAGE"), " 2");
  EXPECT_EQ(Attribute(pipes[0], "SLOPE"), "4.0");
  EXPECT_EQ(Attribute(pipes[0], "DIST"), "50");
  EXPECT_EQ(Attribute(pipes[0], "GR"), "10.0");
  EXPECT_EQ(Attribute(pipes[1], "SLOPE"), "3.7");  // 0.00375 as a float lies below 37.5
  // Row 8 set to "N": the slope and diameter along each pipe, the unit only past 15 m.
  EXPECT_EQ(TextsOf(f.paper, "4 o/oo").size(), 1u);
  EXPECT_EQ(TextsOf(f.paper, "3.7").size(), 1u);
  EXPECT_EQ(TextsOf(f.paper, "%%C300").size(), 1u);
  EXPECT_EQ(TextsOf(f.paper, "%%C400").size(), 1u);

  // Esc at the first table block leaves it with the definition's defaults and ends the pass.
  Sheet g;
  g.mode = PlotMode::BlockAttrib;
  g.feedback.cancelAfterPolls = 2;  // the band start's poll and the first block's go by
  const SheetPassResult result = g.Run();
  EXPECT_EQ(result.plotMode, PlotMode::Screen);
  const auto blocks = BlocksNamed(g.paper, "TEXT1");
  ASSERT_FALSE(blocks.empty());
  EXPECT_TRUE(blocks.back().attributes.empty());
  EXPECT_TRUE(BlocksNamed(g.paper, "kadr").empty());
}

TEST(SheetDrawingTest, HydraulicTexts) {
  struct Case {
    std::int16_t show;
    bool rowVisible;
    double ratio;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::string hd = "HD=" + support::FormatFixed(engine::ComputeDepthRatio(0.5), 2);
  const Case cases[] = {
      {0, true, 0.5, {}, {"l= 50", "MinC=1.20", "Qd=12.35"}},
      {2, true, 0.5, {}, {"l= 50"}},
      {1, true, 0.5, {"l= 50", "l= 80", "MinC=1.20", "Qd=12.35", "Qd=3.00", hd, "SC=0.0031"}, {}},
      {1, false, 0.5, {"l= 80", "Qd=12.35"}, {"Qd=3.00"}},
      {1, true, 1.0, {"Qd=12.35"}, {"HD=", "SC=0.0031"}},
  };
  for (const Case& c : cases) {
    Sheet f;
    f.input.showHydraulics = c.show;
    f.Row(21).visible = c.rowVisible ? "Y" : "N";
    f.Row(21).hSpace = "2.5";
    f.Row(21).colour = 33;
    f.Line(f.lines[0]).minCover = 1.2f;
    f.engine.results[static_cast<size_t>(f.lines[0])].qDesign = 12.345f;
    f.engine.results[static_cast<size_t>(f.lines[1])].qDesign = 3.0f;
    f.drawing.flowRatio = [&](double, std::int32_t) { return std::optional<double>(c.ratio); };
    f.drawing.selfCleansingSlope = [](std::int32_t) { return std::optional<double>(0.00312); };
    f.Run();
    SCOPED_TRACE(::testing::Message() << c.show << c.rowVisible << c.ratio);
    for (const std::string& text : c.present) EXPECT_FALSE(TextsOf(f.screen, text).empty()) << text;
    for (const std::string& text : c.absent) EXPECT_TRUE(TextsOf(f.screen, text).empty()) << text;
    // An H-Space above 1 counts as 1 for this pass; the table format keeps its text.
    EXPECT_EQ(f.Row(21).hSpace.Trimmed(), "2.5");
    if (c.show == 1) {
      const auto length = TextsOf(f.screen, "l= 50");
      ASSERT_EQ(length.size(), 1u);
      EXPECT_NEAR(length[0].at.x, f.PlotX(f.lines[0]) + 0.5 + 1, 1e-5);
      // Level texts: the head's depth at its start, the outfall's depth at its end.
      std::vector<std::string> levels;
      for (const TextPrimitive& t : f.screen.All<TextPrimitive>()) {
        if (t.colour == 33 && t.rotation == 90) levels.push_back(t.text);
      }
      EXPECT_EQ(levels, (std::vector<std::string>{"2.00", "1.70", "1.70", "0.00", "1.50"}));
    }
  }
}

TEST(SheetDrawingTest, LevelScale) {
  struct Case {
    float ground;
    std::int16_t tableStep;
    bool shifted;
    int bandStartFlag;
    PlotMode mode;
    std::vector<std::string> labels;  // top down
  };
  const Case cases[] = {
      {104.37f,
       0,
       false,
       1,
       PlotMode::Screen,
       {"106", "104", "102", "100", "98", "96", "94", "92"}},
      {104.37f, -1, false, 1, PlotMode::Screen, {"106", "104", "102", "100", "98", "96"}},
      {104.37f, 8, true, 1, PlotMode::Screen, {"106", "104", "102", "100", "98", "96"}},
      {-3.7f, 0, false, 2, PlotMode::DxfFile, {"-1", "-3", "-5", "-7", "-9", "-11", "-13", "-15"}},
  };
  for (const Case& c : cases) {
    Sheet f;
    f.input.tableStep = c.tableStep;
    f.mode = c.mode;
    f.Line(f.lines[0]).groundUp = c.ground;
    f.engine.branches[static_cast<size_t>(f.Link(f.lines[0]).branchNo)].bandStartFlag =
        c.bandStartFlag;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v;
    v.stationX = 20;
    v.textScale = 0.3f;
    v.bandBaseY = 40;
    v.labelColour = 9;
    // After a break the datum puts the whole metre 104 at the band base.
    v.levelDatum = 104 - 40;
    pass.Place(v);
    f.drawing.LevelScale(pass, f.lines[0], c.shifted, 0);
    const Recording& r = c.mode == PlotMode::Screen ? f.screen : f.dxf;
    std::vector<std::string> labels;
    for (const TextPrimitive& t : r.All<TextPrimitive>()) labels.push_back(t.text);
    SCOPED_TRACE(::testing::Message() << c.ground << " " << c.tableStep << " " << c.shifted);
    EXPECT_EQ(labels, c.labels);
    const auto texts = r.All<TextPrimitive>();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NEAR(texts[1].at.y, 40 + 0.2, 1e-6);  // the second label belongs to the band base
    if (c.bandStartFlag == 2) {
      EXPECT_NEAR(texts[1].at.x, 20 + 1 + 0.6, 1e-6);
      EXPECT_NEAR(texts[1].height, 0.3, 1e-6);
    } else {
      // Left of the station by the width of "104.00".
      EXPECT_NEAR(texts[1].at.x, 20 - 1.5 - 0.3 * 6 / 2, 1e-6);
      EXPECT_NEAR(texts[1].height, 0.25, 1e-6);
    }
  }
  // Block-Attrib: paper texts of height 0.4 from the band base down, the branch label and the
  // reference level: the level of the profile's lowest level line (18 below the base at table
  // step 1, where the rows begin), written under the scale's last label and above that line.
  Sheet f;
  f.input.tableStep = 1;
  f.mode = PlotMode::BlockAttrib;
  f.Line(f.lines[0]).groundUp = 104.37f;
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  PassValues v;
  v.stationX = 20;
  v.textScale = 0.3f;
  v.bandBaseY = 40;
  pass.Place(v);
  f.drawing.LevelScale(pass, f.lines[0], false, 1);
  std::vector<std::string> texts;
  for (const TextPrimitive& t : f.paper.All<TextPrimitive>()) texts.push_back(t.text);
  const std::string branch = "L" + std::to_string(f.Link(f.lines[0]).branchNo);
  EXPECT_EQ(texts, (std::vector<std::string>{"104", "102", "100", "98", "96", "94", "92", "90",
                                             "88", branch, "86.00"}));
  const auto reference = f.paper.All<TextPrimitive>().back();
  EXPECT_NEAR(reference.at.y, 40 - 18 + 1.0, 1e-6);
  EXPECT_NEAR(reference.height, 0.6, 1e-9);
}

TEST(SheetDrawingTest, ConnectionLabels) {
  struct Case {
    double hf1;  // the joining invert's height; band base 40
    PlotMode mode;
    std::int16_t sheetLength;
    double leaderTop;
    double textY;
    std::int16_t tableStep = -1;
  };
  // A shallow joining invert: the label stands 12.5 below the band base at table step 0, 1.5
  // above the rows of the default table format, and as far above them at other table steps.
  const Case cases[] = {
      {32, PlotMode::Screen, 0, 32 + 8 + 1.2, 32 + 2.2},
      {20, PlotMode::Screen, 0, 20 + 15 + 1.2, 20 + 2.2},
      {32, PlotMode::Screen, 1, 32 + 8, 32 + 2.2},
      {37, PlotMode::Screen, 0, 40 - 12.5, 40 - 12.5, 0},
      {37, PlotMode::Screen, 0, 40 + 4 - 12.5, 40 + 4 - 12.5, -1},
      {37, PlotMode::Screen, 0, 40 - 8 - 12.5, 40 - 8 - 12.5, 2},
      {32, PlotMode::DxfFile, 0, 32 + 8 + 1.2, 32 + 2.2},
  };
  for (const Case& c : cases) {
    Sheet f(2, {HandLine{}, HandLine{},
                HandLine{.length = 40, .invertDown = 97.0f, .diameter = 200, .slope = 0.0025f}});
    model::SewerLine& join = f.Line(f.lines[2]);
    join.fromManhole = "A12";
    f.engine.results[static_cast<size_t>(f.lines[2])].sheetSpanIndex = 4;
    f.input.shownFirstSheet = 1;
    f.input.showSheetRefs = true;
    f.mode = c.mode;
    f.input.sheetLengthOption = c.sheetLength;
    f.input.tableStep = c.tableStep;
    f.Row(22).colour = 6;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v;
    v.drawnLine = f.lines[0];
    v.bandBaseY = 40;
    v.textScale = 0.3f;
    pass.Place(v);
    f.drawing.JoinLabel(pass, f.lines[2], false, 30, c.hf1, 0.7);
    SCOPED_TRACE(::testing::Message()
                 << c.hf1 << " " << c.mode << " " << c.sheetLength << " " << c.tableStep);
    const Recording& r = c.mode == PlotMode::Screen ? f.screen : f.dxf;
    const auto lines = r.All<LinePrimitive>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1].to.y, c.leaderTop, 1e-6);
    EXPECT_NEAR(lines[1].to.x, 30.7, 1e-9);
    const std::string from =
        c.mode == PlotMode::Screen ? "FROM A12 200- 2.5" : "FROM A12 %%C200- 2.5";
    const auto label = TextsOf(r, from);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_NEAR(label[0].at.y, c.textY, 1e-6);
    EXPECT_EQ(label[0].rotation, 90);
    EXPECT_EQ(TextsOf(r, "I.E. 97.00 5").size(), 1u);
    EXPECT_EQ(TextsOf(r, "0").size(), 1u);
  }
  // A line of another package has no sheet reference; an outfall line gets no label; the
  // Block-Attrib block carries the values.
  Sheet f(2, {HandLine{}, HandLine{},
              HandLine{.length = 40, .invertDown = 97.0f, .diameter = 200, .slope = 0.0025f}});
  f.Line(f.lines[2]).fromManhole = "A12";
  f.Line(f.lines[2]).packageNumber = 3;
  f.engine.results[static_cast<size_t>(f.lines[2])].sheetSpanIndex = 4;
  f.input.shownFirstSheet = 1;
  f.input.showSheetRefs = true;
  SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}}, f.plotter,
                 f.feedback);
  PassValues v;
  v.drawnLine = f.lines[0];
  v.bandBaseY = 40;
  pass.Place(v);
  f.drawing.JoinLabel(pass, f.lines[2], false, 30, 32, 0.7);
  EXPECT_EQ(TextsOf(f.screen, "I.E. 97.00").size(), 1u);
  v.drawnLine = f.lines[2];  // the outfall
  pass.Place(v);
  f.screen.items.clear();
  f.drawing.JoinLabel(pass, f.lines[2], false, 30, 32, 0.7);
  EXPECT_TRUE(f.screen.items.empty());

  f.mode = PlotMode::BlockAttrib;
  SheetPass paper(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                  f.plotter, f.feedback);
  PassValues paperValues;
  paperValues.drawnLine = f.lines[0];
  paperValues.bandBaseY = 40;
  paper.Place(paperValues);
  f.drawing.JoinLabel(paper, f.lines[2], false, 30, 32, 0.7);
  const auto blocks = BlocksNamed(f.paper, "FROM");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NEAR(blocks[0].at.x, 30.7, 1e-9);
  EXPECT_NEAR(blocks[0].at.y, 32 + 8 - 1, 1e-9);
  EXPECT_EQ(Attribute(blocks[0], "DIAS"), "%%C200-2.5 o/oo");
  EXPECT_EQ(Attribute(blocks[0], "INV"), "I.E.97.00");
  EXPECT_EQ(Attribute(blocks[0], "PACK"), "3");
  EXPECT_EQ(Attribute(blocks[0], "DWG"), "(DWG# 5)");
  EXPECT_EQ(Attribute(blocks[0], "MH").substr(0, 8), "From A12");
}

TEST(SheetDrawingTest, CalcAngQuadrants) {
  struct Case {
    SheetPoint q;
    double degrees;
  };
  for (const Case& c : {Case{{1, 1}, 45.0228}, Case{{-1, 1}, 135.0228}, Case{{-1, -1}, 225.0228},
                        Case{{1, -1}, -45.0228}, Case{{0, 1}, 90}, Case{{1, 0}, 0},
                        Case{{-1, 0}, 180}, Case{{0, -1}, 180}, Case{{0, 0}, 180}}) {
    EXPECT_NEAR(CalcAng({0, 0}, c.q), c.degrees, 1e-4) << c.q.x << " " << c.q.y;
  }
}

TEST(SheetDrawingTest, KeyPlanWindows) {
  // One line of 220 m due east: one window over stations 8.4 to 30.4.
  {
    Sheet f(2, {HandLine{.length = 220}});
    f.Line(f.lines[0]).x1 = 1000;
    f.Line(f.lines[0]).y1 = 500;
    f.Line(f.lines[0]).x2 = 1220;
    f.Line(f.lines[0]).y2 = 500;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    const auto windows = KeyPlanWindows(pass, 1, 1, 48.2, 16);
    ASSERT_EQ(windows.size(), 1u);
    const KeyPlanWindow& w = windows[0];
    ASSERT_TRUE(w.hasViewport);
    EXPECT_NEAR(w.viewport.centre.x, 18.15, 1e-9);
    EXPECT_NEAR(w.viewport.centre.y, 59.2, 1e-9);
    EXPECT_NEAR(w.viewport.width, 24, 1e-9);
    EXPECT_NEAR(w.viewport.height, 16, 1e-9);
    EXPECT_NEAR(w.labelAt.x, 6.2, 1e-9);
    EXPECT_NEAR(w.labelAt.y, 67.4, 1e-9);
    EXPECT_NEAR(w.northAt.x, 7.9, 1e-9);
    EXPECT_NEAR(w.northAt.y, 62.4, 1e-9);
    EXPECT_NEAR(w.viewport.twistDegrees, 0, 1e-12);
    EXPECT_EQ(w.viewport.viewLow, (SheetPoint{985, 485}));
    EXPECT_EQ(w.viewport.viewHigh, (SheetPoint{1235, 515}));
  }
  // Due north: the twist of -90.0456493067138 degrees.
  {
    Sheet f(2, {HandLine{.length = 100}});
    f.Line(f.lines[0]).x1 = f.Line(f.lines[0]).x2 = 0;
    f.Line(f.lines[0]).y1 = 0;
    f.Line(f.lines[0]).y2 = 100;
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    const auto windows = KeyPlanWindows(pass, 1, 1, 48.2, 16);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].viewport.twistDegrees, -90.0456493067138, 1e-12);
  }
  // A branch running east in a zigzag 200 high splits after the line that makes its plan taller
  // than 16 x 10 + 15; the next branch starts 5 past the band's branch end.
  {
    Sheet f(2, {HandLine{.length = 100}, HandLine{.length = 100}, HandLine{.length = 100}});
    f.AddBranch({HandLine{.length = 50}});
    const SheetPoint points[] = {{0, 0}, {100, 200}, {200, 0}, {300, 0}};
    for (int i = 0; i < 3; ++i) {
      model::SewerLine& line = f.Line(f.lines[static_cast<size_t>(i)]);
      line.x1 = static_cast<float>(points[i].x);
      line.y1 = static_cast<float>(points[i].y);
      line.x2 = static_cast<float>(points[i + 1].x);
      line.y2 = static_cast<float>(points[i + 1].y);
    }
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    const auto windows = KeyPlanWindows(pass, f.network.lineCount, 1, 48.2, 16);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].lastLine, f.lines[1]);
    EXPECT_NEAR(windows[0].endStation, 8.4 + 20, 1e-9);
    EXPECT_NEAR(windows[1].firstStation, 8.4 + 20 + 2, 1e-9);      // after a split: 2
    EXPECT_NEAR(windows[2].firstStation, 8.4 + 30 + 2 + 5, 1e-9);  // after a branch end: 5
    EXPECT_NEAR(windows[2].endStation, windows[2].firstStation + 5, 1e-9);
  }
}

// A drawing that refuses the "FROM" block, even after the profile blocks were defined again.
class RefusesFromBlock final : public PlotTarget {
 public:
  explicit RefusesFromBlock(Recording& r) : r_(r) {}
  void Line(const LinePrimitive& p) override { r_.Line(p); }
  void Text(const TextPrimitive& p) override { r_.Text(p); }
  void Solid(const SolidPrimitive& p) override { r_.Solid(p); }
  void Block(const BlockPrimitive& p) override {
    if (p.name == "FROM") throw PlotFailure(kMissingBlockError, "Block FROM is not defined");
    r_.Block(p);
  }
  void Viewport(const ViewportPrimitive& p) override { r_.Viewport(p); }

 private:
  Recording& r_;
};

// The "FROM" block of a connection label that cannot be inserted after one definition of the
// profile blocks: its message, and the sheet goes on past the label.
TEST(SheetDrawingTest, AFromBlockThatCannotBeInsertedIsReportedAndTheSheetGoesOn) {
  Sheet f(2);
  const int join = f.AddBranch({HandLine{.length = 40, .invertDown = 97.9f}})[0];
  f.Line(join).fromManhole = "J";
  f.Link(f.lines[0]).sideLine1 = join;
  f.Link(join).downLine = f.lines[1];
  f.input.band1High = f.PositionOf(f.lines[0]);
  f.input.band1Low = f.PositionOf(f.lines[1]);
  f.input.selHigh = f.input.selLow = f.input.band1High;
  f.mode = PlotMode::BlockAttrib;
  RefusesFromBlock paper(f.paper);
  Plotter plotter(PlotTargets{&f.screen, nullptr, &paper});
  int definitions = 0;
  SheetPass pass(f.input, f.mode,
                 SheetPassData{f.network, f.engine, f.settings, {}, {}, [&] { ++definitions; }},
                 plotter, f.feedback, &f.drawing);
  const SheetPassResult result = pass.Run();
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(f.feedback.messages, (std::vector<std::string>{"Block FROM is not defined"}));
  // The joined line's own tables and the band's frame are drawn after the label.
  EXPECT_EQ(BlocksNamed(f.paper, "text2").size(), 2u);
  EXPECT_EQ(BlocksNamed(f.paper, "kadr").size(), 1u);
}

TEST(SheetDrawingTest, KeyPlanDrawsOnlyInBlockAttribOutput) {
  for (PlotMode mode : {PlotMode::Screen, PlotMode::LineText, PlotMode::BlockAttrib}) {
    Sheet f(2, {HandLine{.length = 100}, HandLine{.length = 80}});
    f.AddBranch({HandLine{.length = 60}});
    f.mode = mode;
    f.input.band1High = f.network.lineCount;
    f.input.band1Low = 2;
    f.input.band2High = f.input.band2Low = 1;
    f.Run();
    const auto viewports = f.paper.All<ViewportPrimitive>();
    const auto north = BlocksNamed(f.paper, "North");
    if (mode == PlotMode::BlockAttrib) {
      EXPECT_EQ(viewports.size(), 2u);
      EXPECT_EQ(north.size(), 2u);
      EXPECT_EQ(viewports[0].layer, "pview");
      // The window labels and north arrows go to the key plan's layer; nothing else names one.
      for (const BlockPrimitive& b : north) EXPECT_EQ(b.layer, "pview");
      std::vector<std::string> labelled;
      for (const TextPrimitive& t : f.paper.All<TextPrimitive>()) {
        if (!t.layer.empty()) labelled.push_back(t.layer);
      }
      EXPECT_EQ(labelled, (std::vector<std::string>{"Pview", "Pview"}));
      for (const BlockPrimitive& b : f.paper.All<BlockPrimitive>()) {
        if (b.name != "North") {
          EXPECT_TRUE(b.layer.empty()) << b.name;
        }
      }
    } else {
      EXPECT_TRUE(viewports.empty());
      EXPECT_TRUE(north.empty());
    }
    // "Plan Draw" off: nothing at all.
    f.paper.items.clear();
    f.input.planDraw = false;
    f.Run();
    EXPECT_TRUE(f.paper.All<ViewportPrimitive>().empty());
  }
}

// The values of the table rows for the first line of the sheet (A -> B, 50 m, ground 100 to 99.5,
// inverts 98 to 97.8, 300 mm, 4 per mille), with the next line's start invert varied.
TEST(SheetDrawingTest, TableRowsOfALineAndItsManholes) {
  struct Case {
    float nextInvertUp;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // No drop: one invert, one cover, one depth at B.
      {97.8f,
       {"1.40", "1.70", "97.80", "99.50", "10.0", "50", "4", "300", "B", "0+130"},
       {"97.79", "1.41", "1.71"}},
      // 0.01: no drop at all.
      {97.79f, {"1.40", "1.70", "97.80"}, {"97.79", "1.41", "1.71"}},
      // 0.03: a second invert, but no second cover or depth.
      {97.77f, {"1.40", "1.70", "97.80", "97.77"}, {"1.43", "1.73"}},
      // 0.3: all three.
      {97.5f, {"1.40", "1.70", "97.80", "97.50", "1.70", "2.00"}, {}},
  };
  for (const Case& c : cases) {
    Sheet f;
    for (int r = 1; r <= 11; ++r) f.Row(r).visible = "Y";
    f.Line(f.lines[1]).invertUp = c.nextInvertUp;
    f.Run();
    SCOPED_TRACE(c.nextInvertUp);
    for (const std::string& text : c.present) EXPECT_FALSE(TextsOf(f.screen, text).empty()) << text;
    for (const std::string& text : c.absent) EXPECT_TRUE(TextsOf(f.screen, text).empty()) << text;
  }
  // The first manhole's column: its ground and invert, cover and depth, name; a hidden row draws
  // nothing of its own.
  Sheet f;
  for (int r = 1; r <= 11; ++r) f.Row(r).visible = "Y";
  f.Row(11).visible = "y";
  f.Run();
  EXPECT_FALSE(TextsOf(f.screen, "100.00").empty());
  EXPECT_FALSE(TextsOf(f.screen, "98.00").empty());
  EXPECT_FALSE(TextsOf(f.screen, "2.00").empty());
  EXPECT_FALSE(TextsOf(f.screen, "A").empty());
  EXPECT_EQ(TextsOf(f.screen, "1.70").size(), 1u);  // depth at B (the cover at A is hidden)
  EXPECT_TRUE(TextsOf(f.screen, "1.40").empty());
  EXPECT_TRUE(TextsOf(f.screen, "Cover").empty());
  EXPECT_FALSE(TextsOf(f.screen, "Depth").empty());
  // The DIST value is set left of the station by its own length.
  const auto dist = TextsOf(f.screen, "50");
  ASSERT_EQ(dist.size(), 1u);
  const model::StyleRow& row5 = f.Row(5);
  const double span = (f.PlotX(f.lines[1]) - f.PlotX(f.lines[0])) / 2;
  EXPECT_NEAR(
      dist[0].at.x,
      f.PlotX(f.lines[0]) - 0.1 * 2 - 0.3 / 2 + support::Val(row5.hSpace.Text().substr(1)) + span,
      1e-5);

  // Profile type 1 draws no table rows.
  Sheet one(1);
  for (int r = 1; r <= 11; ++r) one.Row(r).visible = "Y";
  one.Run();
  EXPECT_TRUE(TextsOf(one.screen, "1.40").empty());
  EXPECT_FALSE(TextsOf(one.screen, "G.E. 99.50").empty());
}

TEST(SheetDrawingTest, ALineWithoutLengthLeavesItsGroundSlopeEmpty) {
  Sheet f(2, {HandLine{.length = 0}});
  f.Row(10).visible = "Y";
  f.Row(10).name = "Gr";
  f.Run();
  const auto title = TextsOf(f.screen, "Gr");
  ASSERT_EQ(title.size(), 1u);
  const double y = title[0].at.y;
  int values = 0;
  for (const TextPrimitive& t : f.screen.All<TextPrimitive>()) {
    if (t.at.y == y && t.text != "Gr") {
      EXPECT_EQ(t.text, "");
      ++values;
    }
  }
  EXPECT_EQ(values, 1);
}

TEST(SheetDrawingTest, FlagsFollowTheStatusLettersAndTheMode) {
  struct Case {
    const char* status;
    PlotMode mode;
    std::vector<std::string> screen;
    std::vector<std::string> output;
  };
  const Case cases[] = {
      {"SD", PlotMode::Screen, {"S,D"}, {}},
      {"d", PlotMode::Screen, {"DDF"}, {}},
      {"s", PlotMode::Screen, {"SDF"}, {}},
      {"LE", PlotMode::Screen, {"LIFT  ST.", "Exist"}, {}},
      {"PE", PlotMode::DxfFile, {"FP"}, {"Exist"}},
      {"DL", PlotMode::LineText, {"DDF"}, {"LIFT  ST."}},
  };
  for (const Case& c : cases) {
    Sheet f(1);
    f.mode = c.mode;
    f.Line(f.lines[0]).status = c.status;
    f.Run();
    SCOPED_TRACE(c.status);
    const Recording& out = c.mode == PlotMode::DxfFile ? f.dxf : f.paper;
    std::vector<std::string> flags = {"S,D", "DDF", "SDF", "LIFT  ST.", "Exist", "FP"};
    for (const std::string& flag : flags) {
      const bool onScreen = std::count(c.screen.begin(), c.screen.end(), flag) > 0;
      const bool inOutput = std::count(c.output.begin(), c.output.end(), flag) > 0;
      EXPECT_EQ(TextsOf(f.screen, flag).size(), onScreen ? 1u : 0u) << flag;
      if (c.mode != PlotMode::Screen) {
        EXPECT_EQ(TextsOf(out, flag).size(), inOutput ? 1u : 0u) << flag;
      }
    }
  }
}

TEST(SheetDrawingTest, ManholeLabelsOfProfileTypeOne) {
  Sheet f(1);
  f.Line(f.lines[1]).invertUp = 97.7f;  // a drop of 0.1 at B
  f.Run();
  const double h = f.lastValues.textScale;
  const double base = f.lastValues.bandBaseY;
  const double xB = f.PlotX(f.lines[1]);
  const double yLevel = base - (4 * -1 + 17) - h;
  const auto ground = TextsOf(f.screen, "G.E. 99.50");
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_NEAR(ground[0].at.x, xB - 0.1, 1e-5);
  EXPECT_NEAR(ground[0].at.y, yLevel, 1e-5);
  EXPECT_EQ(ground[0].rotation, 90);
  ASSERT_EQ(TextsOf(f.screen, "I.E. 97.80").size(), 1u);
  const auto second = TextsOf(f.screen, "I.E. 97.70");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NEAR(second[0].at.x, xB + 0.8 + h / 1.5, 1e-5);
  // The band's first manhole, by the start routine; the outfall has one invert.
  EXPECT_EQ(TextsOf(f.screen, "G.E. 100.00").size(), 1u);
  EXPECT_EQ(TextsOf(f.screen, "I.E. 98.00").size(), 1u);
  EXPECT_EQ(TextsOf(f.screen, "I.E. 97.50").size(), 1u);
  const auto names = TextsOf(f.screen, "B");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NEAR(names[0].at.y, base + 2.2 + h, 1e-5);
  // Slope below the pipe, diameter above, turned along it.
  const auto slope = TextsOf(f.screen, "4%o");
  ASSERT_EQ(slope.size(), 1u);
  EXPECT_NEAR(slope[0].rotation, 360 - std::atan(10 * 0.004f) * 180 / 3.14159, 1e-6);
  EXPECT_EQ(TextsOf(f.screen, "300").size(), 1u);
  // The chainage of each upstream manhole.
  EXPECT_EQ(TextsOf(f.screen, "0+130").size(), 1u);
  EXPECT_EQ(TextsOf(f.screen, "0+080").size(), 1u);
}

// The package labels of lines of another package read the PACKAGE record of the line's own
// drawing line: an outside line's entry lies behind the network's lines in the entity table.
TEST(SheetDrawingTest, PackageLabelsComeFromTheDrawingLines) {
  cad::Document document;
  cad::Block& space = document.ModelSpace();
  const auto withPackage = [&space](const char* name) {
    cad::Line& line = space.AddLine({0, 0, 0}, {1, 0, 0});
    cad::XData record = site::FreshPackageRecord();
    site::SetPackageName(record, name);
    line.SetXData(record);
    return &line;
  };
  cad::Line& bare = space.AddLine({0, 0, 0}, {1, 0, 0});
  acad::DrawingSession drawing;
  // Entries: network lines 1 and 2, then outside lines 1 and 2 (the second without a line).
  drawing.lineObjects = {nullptr, withPackage("N1"), &bare, withPackage("P7"), nullptr};

  struct Case {
    int outside;  // the imported line at both ends of the upstream line
    std::vector<std::string> labels;
  };
  const Case cases[] = {{1, {"Pacage P7", "Package P7"}}, {2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    Sheet f;
    f.network.ResizeOtherSewerLines(3);
    f.network.otherLineCount = 2;
    f.Link(f.lines[0]).importedUpLine1 = c.outside;
    f.Link(f.lines[0]).importedDownLine = c.outside;
    f.drawing.UsePackagesOf(drawing, f.network);
    f.Run();
    std::vector<std::string> labels;
    for (const TextPrimitive& t : f.screen.All<TextPrimitive>()) {
      if (t.text.rfind("Pac", 0) == 0) labels.push_back(t.text);
    }
    EXPECT_EQ(labels, c.labels);
  }

  // An outside line joining the drawn line carries the drawn line's package in its invert label.
  for (const auto& [drawn, invert] : {std::pair{0, "I.E. 97.00  Pack N1"}, {1, "I.E. 97.00"}}) {
    Sheet f;
    f.network.ResizeOtherSewerLines(2);
    f.network.otherLineCount = 1;
    f.network.otherSewerLines[1].invertDown = 97.0f;
    f.input.showSheetRefs = true;
    f.drawing.UsePackagesOf(drawing, f.network);
    SheetPass pass(f.input, f.mode, SheetPassData{f.network, f.engine, f.settings, {}, {}},
                   f.plotter, f.feedback);
    PassValues v;
    v.drawnLine = f.lines[static_cast<size_t>(drawn)];
    v.bandBaseY = 40;
    pass.Place(v);
    f.drawing.JoinLabel(pass, 1, true, 30, 32, 0.7);
    EXPECT_EQ(TextsOf(f.screen, invert).size(), 1u) << drawn;
  }
}

}  // namespace
}  // namespace duvra::profile::render::testing
