// Block-Attrib output into paper space: a block the drawing lacks is defined once and its
// insertion tried again, attribute values go into the attributes or, with "Explode Attrib",
// into texts of the same place and look, and the key plan's windows become viewports that show
// their stretch of the plan turned by their twist.

#include "profile/output/paper_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/error.h"
#include "profile/designer/designer_fixture.h"
#include "profile/output/draw_panel.h"
#include "profile/render/targets/recording.h"
#include "support/fixed_text.h"
#include "ui/testing/scripted_service.h"

namespace duvra::profile::output {
namespace {

using designer::testing::SolvedBranchTest;
using ui::testing::ScriptedService;

constexpr const char* kPrompt = "Enter Insertion point: ";

// Stand-ins for the profile blocks: each with a line, "kadr" with its attributes.
void DefineTestBlocks(cad::Document& d) {
  for (const char* name :
       {"TABLE", "TITLE", "Text1", "Text2", "From", "Next-Last", "Rl", "North", "Keyplan"}) {
    if (d.Blocks().Find(name) != nullptr) continue;
    d.Blocks().Add({0, 0, 0}, name).AddLine({0, 0, 0}, {1, 0, 0});
  }
  if (d.Blocks().Find("kadr") == nullptr) {
    cad::Block& kadr = d.Blocks().Add({0, 0, 0}, "Kadr");
    kadr.AddLine({0, 0, 0}, {84, 0, 0});
    kadr.AddAttribute(0.2, 0, "DWG#", {0, 0, 0}, "DWG", " ");
    for (const char* tag : {"mh1", "len1"}) {
      kadr.AddAttribute(0.2, 0, tag, {2.0 + tag[0], -1, 0}, tag, "0").SetLayer("7");
    }
    // A centred, turned attribute: the exploded text keeps its alignment point and turn.
    cad::AttributeDefinition& mid = kadr.AddAttribute(0.3, 0, "DIA1", {10, -2, 0}, "Dia1", "0");
    mid.SetAlignment(cad::TextAlignment::kMiddle);
    mid.SetTextAlignmentPoint({10, -2, 0});
    mid.SetRotation(0.5);
  }
}

class PaperSpaceTest : public SolvedBranchTest {
 protected:
  PaperSpaceTest() : SolvedBranchTest("paper") {}

  void SetUp() override {
    SolvedBranchTest::SetUp();
    BuildAndSolve(8);
    ASSERT_TRUE(designer.Open());
    session.drawing.acadDoc = &drawing();
    panel.defineBlocks = [this](cad::Document& d) {
      ++definitions;
      DefineTestBlocks(d);
    };
  }
  cad::Document& drawing() { return session.cad.ActiveDocument(); }

  std::vector<cad::Insert*> Inserts(std::string_view name) {
    std::vector<cad::Insert*> out;
    drawing().PaperSpace().ForEach([&](cad::Entity& e) {
      if (e.Type() != cad::EntityType::Insert) return;
      auto& insert = static_cast<cad::Insert&>(e);
      if (support::UpperText(insert.Name()) == support::UpperText(name)) out.push_back(&insert);
    });
    return out;
  }

  ScriptedService ui;
  DrawPanel panel{designer, session, ui, feedback};
  int definitions = 0;
};

TEST_F(PaperSpaceTest, AMissingBlockIsDefinedOnceAndTheInsertionTriedAgain) {
  panel.panel.explodeAttributes = false;
  ui.expectPoint(kPrompt, ui::Point{100, 200, 0});
  ASSERT_TRUE(panel.DrawSheet());
  EXPECT_EQ(definitions, 1);
  EXPECT_TRUE(feedback.messages.empty());
  const auto frames = Inserts("kadr");
  ASSERT_FALSE(frames.empty());
  for (cad::Insert* frame : frames) {
    std::map<std::string, std::string> values;
    for (cad::Attribute* a : frame->GetAttributes()) values[a->TagString()] = a->TextString();
    EXPECT_EQ(values["DWG"].rfind("DWG#", 0), 0u) << values["DWG"];
    EXPECT_NE(values["Dia1"], "0") << "the band's first diameter";
    EXPECT_NE(values["len1"], "0");
  }
  EXPECT_FALSE(Inserts("North").empty());
  EXPECT_EQ(Inserts("Keyplan").size(), 1u);
  EXPECT_EQ(Inserts("Keyplan")[0]->Color(), 8);
  EXPECT_NEAR(Inserts("Keyplan")[0]->XScaleFactor(), 1.0 / designer.state.keyPlanScale, 1e-12);

  // A second sheet finds the definitions.
  ui.expectPoint(kPrompt, ui::Point{100, 300, 0});
  ASSERT_TRUE(panel.DrawSheet());
  EXPECT_EQ(definitions, 1);
}

TEST_F(PaperSpaceTest, WithoutDefinitionsTheSheetEndsWithOneMessage) {
  panel.defineBlocks = nullptr;
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  EXPECT_FALSE(panel.DrawSheet());
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0].rfind("Err#", 0), 0u);
  EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);

  // A definition that never appears is tried once per insertion, not without end.
  int tries = 0;
  panel.defineBlocks = [&](cad::Document&) { ++tries; };
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  EXPECT_FALSE(panel.DrawSheet());
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(feedback.messages.size(), 2u);
}

TEST_F(PaperSpaceTest, ExplodedAttributesAreTextsInTheAttributesPlaceAndLook) {
  ASSERT_TRUE(panel.panel.explodeAttributes) << "ticked by default";
  ui.expectPoint(kPrompt, ui::Point{100, 200, 0});
  ASSERT_TRUE(panel.DrawSheet());
  const auto frames = Inserts("kadr");
  ASSERT_FALSE(frames.empty());
  std::vector<cad::Text*> texts;
  drawing().PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == cad::EntityType::Text) texts.push_back(static_cast<cad::Text*>(&e));
  });
  for (cad::Insert* frame : frames) {
    for (cad::Attribute* a : frame->GetAttributes()) {
      SCOPED_TRACE(a->TagString());
      // The attribute keeps its default; a text at its place carries the value.
      EXPECT_TRUE(a->TextString() == "0" || a->TextString() == " ");
      const cad::Text* match = nullptr;
      for (const cad::Text* t : texts) {
        if (t->InsertionPoint() == a->InsertionPoint() && t->Layer() == a->Layer()) match = t;
      }
      ASSERT_NE(match, nullptr);
      EXPECT_EQ(match->Height(), a->Height());
      EXPECT_EQ(match->Rotation(), a->Rotation());
      EXPECT_EQ(match->Alignment(), a->Alignment());
      EXPECT_EQ(match->Color(), a->Color());
      if (a->Alignment() != 0) {
        EXPECT_EQ(match->TextAlignmentPoint(), a->TextAlignmentPoint());
      }
    }
  }
}

TEST_F(PaperSpaceTest, KeyPlanWindowsBecomeViewportsOfTheirPlanStretch) {
  // What the pass sends...
  render::Recording recording;
  designer.state.profileType = 2;
  designer.state.insertionPoint = {100, 200, 0};
  designer.DrawOutput(render::PlotMode::BlockAttrib, designer::OutputMedia{.paper = &recording});
  const auto windows = recording.All<render::ViewportPrimitive>();
  ASSERT_FALSE(windows.empty());

  // ...and what the drawing holds after Draw at the same point.
  ui.expectPoint(kPrompt, ui::Point{100, 200, 0});
  ASSERT_TRUE(panel.DrawSheet());
  std::vector<cad::Viewport*> viewports;
  drawing().PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == cad::EntityType::Viewport) viewports.push_back(static_cast<cad::Viewport*>(&e));
  });
  ASSERT_EQ(viewports.size(), windows.size());
  bool twisted = false;
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE("window " + std::to_string(i));
    const render::ViewportPrimitive& w = windows[i];
    const cad::Viewport& v = *viewports[i];
    EXPECT_EQ(support::UpperText(v.Layer()), "PVIEW");
    EXPECT_TRUE(v.Display());
    EXPECT_DOUBLE_EQ(v.Center().x, 100 + w.centre.x);
    EXPECT_DOUBLE_EQ(v.Center().y, 200 + w.centre.y);
    EXPECT_DOUBLE_EQ(v.Width(), w.width);
    EXPECT_DOUBLE_EQ(v.Height(), w.height);
    EXPECT_NEAR(v.TwistAngle(), w.twistDegrees * std::numbers::pi / 180, 1e-12);
    if (std::abs(w.twistDegrees) > 1) twisted = true;
    // The view is centred on the plan window and shows all of it, turned by the twist.
    EXPECT_NEAR(v.ViewCenter().x, (w.viewLow.x + w.viewHigh.x) / 2, 1e-9);
    EXPECT_NEAR(v.ViewCenter().y, (w.viewLow.y + w.viewHigh.y) / 2, 1e-9);
    const double c = std::abs(std::cos(v.TwistAngle())), s = std::abs(std::sin(v.TwistAngle()));
    const double dx = w.viewHigh.x - w.viewLow.x, dy = w.viewHigh.y - w.viewLow.y;
    const double shownHeight = v.ViewHeight(), shownWidth = v.ViewHeight() * v.Width() / v.Height();
    EXPECT_GE(shownHeight + 1e-9, dx * s + dy * c);
    EXPECT_GE(shownWidth + 1e-9, dx * c + dy * s);
    EXPECT_TRUE(std::abs(shownHeight - (dx * s + dy * c)) < 1e-9 ||
                std::abs(shownWidth - (dx * c + dy * s)) < 1e-9)
        << "as large as it fits";
  }
  EXPECT_TRUE(twisted) << "the lateral runs north: its window is turned";
}

TEST_F(PaperSpaceTest, LineTextAndScreenPassesLeaveTheKeyPlanAlone) {
  panel.ChooseLineText();
  ui.expectPoint(kPrompt, ui::Point{0, 0, 0});
  ASSERT_TRUE(panel.DrawSheet());
  drawing().PaperSpace().ForEach([&](cad::Entity& e) {
    EXPECT_NE(e.Type(), cad::EntityType::Viewport);
    EXPECT_NE(e.Type(), cad::EntityType::Insert);
  });
  EXPECT_EQ(definitions, 0);
  // A screen pass after it leaves the drawing as it is, in its space.
  drawing().SetActiveSpace(1);
  const std::size_t paper = drawing().PaperSpace().Count();
  const std::size_t model = drawing().ModelSpace().Count();
  for (int i = 0; i < 3; ++i) designer.Redraw();
  EXPECT_EQ(drawing().PaperSpace().Count(), paper);
  EXPECT_EQ(drawing().ModelSpace().Count(), model);
  EXPECT_EQ(drawing().ActiveSpace(), 1);
}

}  // namespace
}  // namespace duvra::profile::output
