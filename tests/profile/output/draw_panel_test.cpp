// The Draw panel on the solved designer network: where Draw and Draw All put their sheets in
// paper space, the cancelled point prompts, the colour layers, the sheet references, and what
// Line-Text and Block-Attrib output leave in the drawing.

#include "profile/output/draw_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cad/block.h"
#include "cad/entity.h"
#include "cad/tables.h"
#include "profile/designer/designer_fixture.h"
#include "profile/designer/sheeting.h"
#include "profile/render/key_plan.h"
#include "support/numbers.h"
#include "profile/output/paper_space.h"
#include "profile/render/sheet_drawing.h"
#include "ui/testing/scripted_service.h"

namespace duvra::profile::output {
namespace {

using designer::testing::SolvedBranchTest;
using ui::testing::ScriptedService;

constexpr const char* kPrompt = "Enter Insertion point: ";

// A line of paper space as rounded numbers, so that two drawings can be compared as sets.
using LineKey = std::tuple<long, long, long, long, std::string>;
long Round(double v) { return std::lround(v * 1000); }

std::vector<LineKey> PaperLines(const cad::Document& document, double dx = 0, double dy = 0) {
  std::vector<LineKey> lines;
  const_cast<cad::Document&>(document).PaperSpace().ForEach([&](const cad::Entity& e) {
    if (e.Type() != cad::EntityType::Line) return;
    const auto& line = static_cast<const cad::Line&>(e);
    lines.emplace_back(Round(line.StartPoint().x - dx), Round(line.StartPoint().y - dy),
                       Round(line.EndPoint().x - dx), Round(line.EndPoint().y - dy), e.Layer());
  });
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<cad::Entity*> PaperEntities(cad::Document& document, cad::EntityType type) {
  std::vector<cad::Entity*> out;
  document.PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == type) out.push_back(&e);
  });
  return out;
}

class DrawPanelTest : public SolvedBranchTest {
 protected:
  DrawPanelTest() : SolvedBranchTest("draw") {}

  // A network long enough for several sheets, opened in the designer, with a drawing.
  void OpenLong(int mainLines = 40) {
    BuildAndSolve(mainLines);
    ASSERT_TRUE(designer.Open());
    session.drawing.acadDoc = &session.cad.ActiveDocument();
    panel.minimiseWindow = [this] { ++minimised; };
    panel.restoreWindow = [this] { ++restored; };
  }
  cad::Document& Drawing() { return *session.drawing.acadDoc; }

  ScriptedService ui;
  DrawPanel panel{designer, session, ui, feedback};
  int minimised = 0;
  int restored = 0;
};

TEST_F(DrawPanelTest, DrawPlacesTheSheetAtThePointAndRepeatsEightyAboveTheHeldPoint) {
  OpenLong(8);
  panel.ChooseLineText();
  ui.expectPoint(kPrompt, ui::Point{100, 50, 0});
  ASSERT_TRUE(panel.DrawSheet());
  EXPECT_EQ(Drawing().ActiveSpace(), 0) << "the sheet is shown in the layout tab";
  EXPECT_FALSE(Drawing().MSpace());
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  EXPECT_EQ(designer.state.profileType, 2);
  EXPECT_EQ(minimised, 1);
  EXPECT_EQ(restored, 1);
  const std::vector<LineKey> first = PaperLines(Drawing(), 100, 50);
  ASSERT_GT(first.size(), 20u);

  // Cleared "Get Insertion point": no prompt, the next sheet 80 above.
  panel.panel.askInsertionPoint = false;
  ASSERT_TRUE(panel.DrawSheet());
  EXPECT_EQ(designer.state.insertionPoint, (std::array<double, 3>{100, 130, 0}));
  std::vector<LineKey> both = PaperLines(Drawing(), 100, 50);
  std::vector<LineKey> expected = first;
  std::vector<LineKey> shifted;
  for (auto [x1, y1, x2, y2, layer] : first)
    shifted.emplace_back(x1, y1 + 80000, x2, y2 + 80000, layer);
  expected.insert(expected.end(), shifted.begin(), shifted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(both, expected);
}

TEST_F(DrawPanelTest, TheFirstDrawAsksForThePointEvenWhenGetInsertionPointIsCleared) {
  OpenLong(8);
  panel.ChooseLineText();
  panel.panel.askInsertionPoint = false;
  ui.expectPoint(kPrompt, ui::Point{10, 20, 0});
  ASSERT_TRUE(panel.DrawSheet());
  EXPECT_EQ(designer.state.insertionPoint, (std::array<double, 3>{10, 20, 0}));
  EXPECT_TRUE(ui.scriptFinished());
}

TEST_F(DrawPanelTest, DrawAllPutsSheetKNinetyTimesKPlusOneAboveThePickedPoint) {
  OpenLong(80);
  const int sheets = static_cast<int>(designer.SheetList().size());
  ASSERT_GE(sheets, 3) << "the fixture must span several sheets";
  panel.ChooseLineText();
  ui.expectPoint(kPrompt, ui::Point{0, 1000, 0});
  EXPECT_EQ(panel.DrawAllSheets(), sheets);
  EXPECT_EQ(designer.state.insertionPoint[1], 1000 + 90.0 * sheets);
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  const std::vector<LineKey> all = PaperLines(Drawing());

  // The same sheets drawn one by one at the places Draw All gives them.
  cad::Document& other = session.cad.Documents().Add();
  session.drawing.acadDoc = &other;
  for (int k = 0; k < sheets; ++k) {
    designer.ChooseSheet(k);
    ui.expectPoint(kPrompt, ui::Point{0, 1000 + 90.0 * (k + 1), 0});
    ASSERT_TRUE(panel.DrawSheet());
  }
  EXPECT_EQ(PaperLines(other), all);
}

// A key plan taller than its place keeps the scale chosen (its frame is as high as the plan at
// that scale) and Draw All says once, in the log, what would fit; one that fits says nothing.
// "Plan Draw" unticked leaves the bands' windows out, not the whole network's key plan.
TEST_F(DrawPanelTest, DrawAllTellsWhichKeyPlanScaleWouldFit) {
  OpenLong(80);
  panel.ChooseLineText();
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  ASSERT_GT(panel.DrawAllSheets(), 1);
  const auto advice = [this] {
    return std::count_if(feedback.log.begin(), feedback.log.end(), [](const std::string& line) {
      return line.starts_with("The key plan of the whole network is");
    });
  };
  EXPECT_EQ(advice(), 0);

  // A plan of some 20 m or more, at scale 10, is 2 or more high on the sheet: over a PlanH of 1.
  designer.state.keyPlanScale = 10;
  designer.state.keyPlanHeight = 1;
  const double planHeight = designer.state.planMaxY - designer.state.planMinY;
  ASSERT_GT(planHeight / 10, 1.0);
  cad::Document& other = session.cad.Documents().Add();
  session.drawing.acadDoc = &other;
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  ASSERT_GT(panel.DrawAllSheets(), 1);
  EXPECT_EQ(advice(), 1);
  EXPECT_NE(feedback.log.back().find("With PlanH 1,"), std::string::npos) << feedback.log.back();
  // The key-plan frame keeps the height the scale gives it.
  const auto frameDrawn = [planHeight](const cad::Document& drawing) {
    for (const LineKey& line : PaperLines(drawing)) {
      const double height = std::abs(std::get<3>(line) - std::get<1>(line)) / 1000.0;
      if (std::get<0>(line) == std::get<2>(line) && std::abs(height - planHeight / 10) < 0.01)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(frameDrawn(other));

  // "Plan Draw" unticked: the sheet keeps no place for the key plan, band 1 comes lower and the
  // whole network's key plan, still drawn, reaches over it all the more: the advice stands.
  designer.state.planDraw = false;
  cad::Document& third = session.cad.Documents().Add();
  session.drawing.acadDoc = &third;
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  ASSERT_GT(panel.DrawAllSheets(), 1);
  EXPECT_TRUE(frameDrawn(third));
  EXPECT_EQ(advice(), 2);
}

// The key plans of each drawn sheet, measured on the entities of paper space: the top of the
// whole network's key plan (its frame's upright lines) and of each band's windows (viewports,
// labels, north arrows on layer "Pview"), and the lines of the sheet frames ("kadr"), the lowest
// line of each band's row. Every key plan must stay under the row above it: the network's and
// band 2's under band 1's frame line, band 1's under the next sheet's lowest frame line.
struct DrawnKeyPlans {
  std::vector<double> frameLines;        // every "kadr" insert's line, rising
  std::vector<cad::Box2> networkFrames;  // the frame's upright lines
  std::vector<cad::Box2> windows;
};
DrawnKeyPlans MeasureKeyPlans(cad::Document& document, double frameLeft, double frameRight) {
  DrawnKeyPlans drawn;
  document.PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == cad::EntityType::Insert) {
      const auto& insert = static_cast<const cad::Insert&>(e);
      if (support::UpperText(insert.Name()) == "KADR")
        drawn.frameLines.push_back(insert.InsertionPoint().y);
    }
    if (support::UpperText(e.Layer()) == "PVIEW" && e.Type() != cad::EntityType::Line) {
      drawn.windows.push_back(e.PlanExtents());
    }
    if (e.Type() != cad::EntityType::Line) return;
    const auto& line = static_cast<const cad::Line&>(e);
    const cad::Point3 a = line.StartPoint(), b = line.EndPoint();
    const auto onFrame = [&](double x) {
      return std::abs(x - frameLeft) < 1e-6 || std::abs(x - frameRight) < 1e-6;
    };
    if (a.x == b.x && onFrame(a.x)) drawn.networkFrames.push_back(e.PlanExtents());
  });
  std::sort(drawn.frameLines.begin(), drawn.frameLines.end());
  return drawn;
}

// How far the key plans of the sheet inserted at `sheetY` reach over the rows above them (0 or
// less: under them). `nextSheetY`: the sheet drawn above it, if any.
double KeyPlansOver(const DrawnKeyPlans& drawn, double sheetY, std::optional<double> nextSheetY) {
  const auto lineOfSheet = [&](double y0, int band) {
    std::vector<double> lines;
    for (double y : drawn.frameLines) {
      if (y >= y0 - 5 && y < y0 + 85) lines.push_back(y);
    }
    EXPECT_EQ(lines.size(), 2u) << "two bands on the sheet at " << y0;
    return lines.size() == 2 ? lines[band == 2 ? 0 : 1] : y0;
  };
  const double band1Line = lineOfSheet(sheetY, 1);
  const auto onSheet = [&](const cad::Box2& box) {
    return !box.IsEmpty() && box.minY >= sheetY && box.minY < sheetY + 85;
  };
  double over = -1e9;
  for (const cad::Box2& frame : drawn.networkFrames) {
    if (onSheet(frame)) over = std::max(over, frame.maxY - band1Line);
  }
  EXPECT_GT(over, -1e9) << "no key plan frame on the sheet at " << sheetY;
  for (const cad::Box2& w : drawn.windows) {
    if (!onSheet(w)) continue;
    if (w.maxY <= band1Line + 3) {
      over = std::max(over, w.maxY - band1Line);  // band 2's
    } else if (nextSheetY) {
      over = std::max(over, w.maxY - lineOfSheet(*nextSheetY, 2));  // band 1's
    }
  }
  return over;
}

// The number in the advice after the last `before`, or nullopt.
std::optional<int> AdvisedNumber(const std::string& advice, const std::string& before) {
  const std::size_t at = advice.rfind(before);
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(advice.c_str() + at + before.size());
}

// A key plan over the row above it is advised on, and following the advice (a Keyplan Scale, a
// PlanH or the key plan's insertion point Y, chosen in the Sheet frame as a user does) the sheets
// drawn again, as blocks with their windows, have every key plan under the row above it. A branch
// of long lines makes the plan tall: plan y from -10 to 3 x 1160 + 10, 3500 high, 17.5 at Keyplan
// Scale 200; from key plan Y 30 it reaches 47.5, over band 1's frame line at 58.2 + 16 / 2 - 20
// = 46.2. The PlanH that the plan's height alone asks (18) raises that line to 58.2 + 9 - 20 =
// 47.2, still under 47.5; 19 (47.7) holds it. A short branch (plan 500 high) at Keyplan Scale 20
// from Y 40: 50 at scale 50, still over; 45 at 100 holds it in Draw All too.
TEST_F(DrawPanelTest, FollowingTheKeyPlanAdviceLeavesNoKeyPlanOverTheRowAbove) {
  struct Case {
    const char* what;
    float branchLineLength;
    int scaleIndex;
    const char* insertY;
    bool drawAll;
    const char* advised;  // "Keyplan Scale ", "PlanH " or "Y " (of the insertion point)
    int expected;
  };
  const Case cases[] = {
      {"a PlanH, one sheet", 1160, 4, "30", false, "PlanH ", 19},
      {"a scale, every sheet", 160, 1, "40", true, "Keyplan Scale ", 100},
      // In Draw All band 1's windows at PlanH 18 or 19 reach into the sheet above (89 and more
      // over its line at 88): from Y 28 the key plan ends at 45.5, under 46.2.
      {"an insertion point, every sheet", 1160, 4, "30", true, "Y ", 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildAndSolve(40, 0, 0, c.branchLineLength);
    ASSERT_TRUE(designer.Open());
    session.drawing.acadDoc = &session.cad.ActiveDocument();
    designer::SheetSettings sheets{designer, session, feedback,
                                   model::ProgramFolders{folder, folder}};
    sheets.Load();
    designer.state.keyPlanInsertY = c.insertY;
    sheets.ClickInsertY();
    sheets.ChooseScale(c.scaleIndex);
    designer.state.planHeightText = "16";
    sheets.ClickPlanHeight();
    panel.ChooseBlockAttrib();

    const auto draw = [&] {
      cad::Document& drawing = session.cad.Documents().Add();
      session.drawing.acadDoc = &drawing;
      feedback.log.clear();
      ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
      if (c.drawAll) {
        designer.ChooseSheet(0);
        EXPECT_GT(panel.DrawAllSheets(), 1);
      } else {
        designer.ChooseSheet(0);
        panel.panel.askInsertionPoint = true;
        EXPECT_TRUE(panel.DrawSheet());
      }
      const designer::DesignerState& s = designer.state;
      const double left = support::Val(s.keyPlanInsertX);
      const DrawnKeyPlans drawn =
          MeasureKeyPlans(drawing, left, left + (s.planMaxX - s.planMinX) / s.keyPlanScale);
      // Draw All puts sheet k 90 (k + 1) above the point; the first sheet is measured.
      const double sheetY = c.drawAll ? 90 : 0;
      return KeyPlansOver(drawn, sheetY, c.drawAll ? std::optional<double>(180) : std::nullopt);
    };
    EXPECT_GT(draw(), 0.5) << "the key plan reaches over band 1 before the advice";
    ASSERT_FALSE(feedback.log.empty());
    const std::string advice = feedback.log.back();
    const std::optional<int> advised = AdvisedNumber(advice, c.advised);
    ASSERT_TRUE(advised) << advice;
    EXPECT_EQ(*advised, c.expected) << advice;

    if (std::string(c.advised) == "PlanH ") {
      designer.state.planHeightText = std::to_string(*advised);
      sheets.ClickPlanHeight();
    } else if (std::string(c.advised) == "Y ") {
      designer.state.keyPlanInsertY = std::to_string(*advised);
      sheets.ClickInsertY();
    } else {
      const auto at =
          std::find(render::kKeyPlanScales.begin(), render::kKeyPlanScales.end(), *advised);
      ASSERT_NE(at, render::kKeyPlanScales.end());
      sheets.ChooseScale(static_cast<int>(at - render::kKeyPlanScales.begin()));
    }
    EXPECT_LE(draw(), 1e-4) << "a key plan over the row above after following: " << advice;
    for (const std::string& line : feedback.log)
      EXPECT_FALSE(line.starts_with("The key plan")) << line;
  }
}

// The bar shows the share of the sheets drawn, never falling back while the command runs, and is
// back at 0 at its end; Esc ends the command at the sheet it stopped.
TEST_F(DrawPanelTest, DrawAllShowsTheSheetsDoneAndEscEndsIt) {
  OpenLong(80);
  const int sheets = static_cast<int>(designer.SheetList().size());
  ASSERT_GE(sheets, 3);
  panel.ChooseLineText();
  feedback.progressValues.clear();
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  ASSERT_EQ(panel.DrawAllSheets(), sheets);
  const std::vector<int>& bar = feedback.progressValues;
  ASSERT_GE(bar.size(), 3u);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1)) << "the bar only moves up";
  EXPECT_EQ(bar[bar.size() - 2], 100);
  EXPECT_EQ(bar.back(), 0);

  // Esc pressed before the command: it ends at the first poll, nothing more is drawn.
  const std::size_t before = Drawing().PaperSpace().Count();
  feedback.pollCount = 0;
  feedback.cancelAfterPolls = 0;
  feedback.progressValues.clear();
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  EXPECT_EQ(panel.DrawAllSheets(), 0);
  EXPECT_LE(feedback.pollCount, 2) << "the sheet shown and the sheet drawn each poll once";
  EXPECT_EQ(Drawing().PaperSpace().Count(), before);
  EXPECT_EQ(feedback.progressValues.back(), 0);
  EXPECT_EQ(feedback.LastStatus(), "Ready");
  EXPECT_EQ(feedback.log.back(), "Cancel");
}

TEST_F(DrawPanelTest, CancelledPointPrompts) {
  OpenLong(8);
  const std::size_t before = Drawing().PaperSpace().Count();
  // Draw: the message offers another try; OK asks again, Cancel ends in screen mode with the
  // designer's window back.
  ui.expectPoint(kPrompt, std::nullopt)
      .expectMessage("Please Enter Insertion Point", ui::MessageAnswer::Ok)
      .expectPoint(kPrompt, std::nullopt)
      .expectMessage("Please Enter Insertion Point", ui::MessageAnswer::Cancel);
  EXPECT_FALSE(panel.DrawSheet());
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  EXPECT_FALSE(designer.state.insertionPointHeld);
  EXPECT_EQ(minimised, 1);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(Drawing().PaperSpace().Count(), before);

  // The tries are bounded: a user who keeps pressing OK is asked three times in all.
  for (int i = 0; i < kPointTries; ++i) {
    ui.expectPoint(kPrompt, std::nullopt)
        .expectMessage("Please Enter Insertion Point", ui::MessageAnswer::Ok);
  }
  EXPECT_FALSE(panel.DrawSheet());

  // Draw All: the command ends at once, without a message.
  ui.expectPoint(kPrompt, std::nullopt);
  EXPECT_EQ(panel.DrawAllSheets(), 0);
  EXPECT_EQ(Drawing().PaperSpace().Count(), before);
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  EXPECT_EQ(restored, 3);
  EXPECT_TRUE(ui.scriptFinished());
}

TEST_F(DrawPanelTest, WithoutADrawingTheCommandsSaySoOrEndQuietly) {
  OpenLong(5);
  session.drawing.acadDoc = nullptr;
  feedback.messages.clear();
  EXPECT_FALSE(panel.DrawSheet());
  EXPECT_EQ(panel.DrawAllSheets(), 0);
  panel.Open();
  EXPECT_TRUE(panel.panel.shown);
  panel.DeleteSheetReferences();
  panel.Close();
  EXPECT_FALSE(panel.panel.shown);
  EXPECT_EQ(minimised, 0);
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>(
                3, "Make DXF, or open a drawing in the drawing window and press Start"));
}

TEST_F(DrawPanelTest, ToolbarDrawPreparesTheDrawingAndStaysOnTheScreen) {
  OpenLong(5);
  ASSERT_EQ(designer.state.profileType, 1);
  const int passes = designer.PassCount();
  const std::size_t paper = Drawing().PaperSpace().Count();
  panel.Open();
  EXPECT_TRUE(panel.panel.shown);
  EXPECT_EQ(Drawing().ActiveLayer().Name(), "5");
  EXPECT_EQ(Drawing().ActiveLayer().Color(), 23);
  EXPECT_EQ(designer.state.profileType, 2);
  EXPECT_EQ(designer.state.tableStep, -1);
  EXPECT_EQ(designer.PassCount(), passes + 1);
  // The next redraw, whatever starts it, draws on the screen only.
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  designer.Redraw();
  EXPECT_EQ(Drawing().PaperSpace().Count(), paper);
  EXPECT_FALSE(designer.Screen().Items().empty());

  // "Line-Text" greys "Explode Attrib" out and keeps its tick; "Block-Attrib" gives it back.
  panel.panel.explodeAttributes = false;
  panel.ChooseLineText();
  EXPECT_FALSE(panel.panel.explodeEnabled);
  EXPECT_FALSE(panel.panel.explodeAttributes);
  panel.ChooseBlockAttrib();
  EXPECT_TRUE(panel.panel.explodeEnabled);
  EXPECT_FALSE(panel.panel.explodeAttributes);

  Drawing().SetActiveSpace(0);
  panel.Close();
  EXPECT_FALSE(panel.panel.shown);
  EXPECT_EQ(Drawing().ActiveSpace(), 1);
  // A network from a workbook leaves the drawing's space alone.
  Drawing().SetActiveSpace(0);
  session.panel.excelMode = -1;
  panel.Close();
  EXPECT_EQ(Drawing().ActiveSpace(), 0);
}

TEST_F(DrawPanelTest, ColourLayersFollowTheTableFormat) {
  OpenLong(5);
  auto& rows = session.settings.styleRows;
  struct Case {
    int row;
    const char* visible;
    float colour;
    const char* layer;  // expected layer, or nullptr for none
  };
  const std::vector<Case> cases = {
      {1, "Y", 11, "11"},     {2, "N", 12, nullptr}, {20, "Y", 13, "13"}, {21, "N", 14, "14"},
      {22, "Y", -1, nullptr}, {25, "N", 15, "15"},   {23, "N", 0, "0"},
  };
  for (const Case& c : cases) {
    rows[static_cast<size_t>(c.row)].visible = c.visible;
    rows[static_cast<size_t>(c.row)].colour = c.colour;
  }
  MakeColourLayers(Drawing(), session.settings);
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    const std::string name = ColourLayerName(static_cast<int>(c.colour));
    const cad::Layer* layer = Drawing().Layers().Find(name);
    if (c.layer == nullptr) {
      EXPECT_EQ(layer, nullptr);
    } else {
      ASSERT_NE(layer, nullptr);
      if (c.colour >= 1) {
        EXPECT_EQ(layer->Color(), static_cast<int>(c.colour));
      }
    }
  }
}

TEST_F(DrawPanelTest, DelRefErasesTheSheetReferencesAndNothingElse) {
  OpenLong(5);
  cad::Document& d = Drawing();
  d.SelectionSets().Add("TEST_SS1");  // left by another command
  cad::Block& model = d.ModelSpace();
  model.AddText("Prf-1-(1)", {10, 10, 0}, 2).SetLayer("sheet-index");
  model.AddLine({0, 0, 0}, {10, 10, 0}).SetLayer("SHEET-INDEX");
  model.AddCircle({0, 0, 0}, 1).SetLayer("sheet-index");
  model.AddLine({0, 0, 0}, {5, 5, 0}).SetLayer("sewer");
  d.PaperSpace().AddText("Prf-1-(1)", {1, 1, 0}, 0.3).SetLayer("Sheet-index");
  panel.DeleteSheetReferences();
  std::vector<std::string> left;
  for (cad::Block* space : {&d.ModelSpace(), &d.PaperSpace()}) {
    space->ForEach([&](const cad::Entity& e) { left.push_back(e.DxfName() + " " + e.Layer()); });
  }
  EXPECT_EQ(left, (std::vector<std::string>{"CIRCLE sheet-index", "LINE sewer"}));
  EXPECT_EQ(d.SelectionSets().Find("TEST_SS1"), nullptr);
}

TEST_F(DrawPanelTest, LineTextOutputFollowsTheColourLayers) {
  OpenLong(5);
  panel.ChooseLineText();
  ui.expectPoint(kPrompt, ui::Point{200, 100, 0});
  ASSERT_TRUE(panel.DrawSheet());
  cad::Document& d = Drawing();
  const auto texts = PaperEntities(d, cad::EntityType::Text);
  ASSERT_FALSE(texts.empty());
  for (cad::Entity* e : texts) {
    EXPECT_EQ(e->Color(), cad::kColorByLayer);
    EXPECT_NE(d.Layers().Find(e->Layer()), nullptr);
  }
  EXPECT_TRUE(PaperEntities(d, cad::EntityType::Insert).empty()) << "no blocks in Line-Text";
  EXPECT_TRUE(PaperEntities(d, cad::EntityType::Viewport).empty()) << "no key plan";
  // Every line lies on the layer of a table-format colour, by layer.
  for (cad::Entity* e : PaperEntities(d, cad::EntityType::Line)) {
    EXPECT_EQ(e->Color(), cad::kColorByLayer);
    EXPECT_FALSE(e->Layer().empty());
  }
}

}  // namespace
}  // namespace duvra::profile::output
