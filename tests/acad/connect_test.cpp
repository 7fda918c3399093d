/*
 * Connecting is run on a test bench, and the session, the log and the drawing are checked
 * afterwards. An empty drawing receives layers, diameter circles, a marker text that carries the
 * criteria records, and block definitions. Later tests start from drawings that already hold some
 * of these and show which find makes a step be left out. Lines and blocks a test needs must be in
 * the drawing before it connects, because the project point and the choice to add blocks are
 * settled during that call.
 */
#include "acad/connect.h"

#include <gtest/gtest.h>

#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "acad_test_bench.h"
#include "cad/error.h"

namespace duvra::acad {
namespace {

using testing::Bench;

std::size_t EntityCount(cad::Document& doc) { return doc.ModelSpace().Count(); }

TEST(ConnectAcad, PreparesAnEmptyDrawing) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  cad::Document& doc = b.Doc();
  EXPECT_EQ(b.session.acadDoc, &doc);
  EXPECT_EQ(b.session.modelSpace, &doc.ModelSpace());
  EXPECT_EQ(b.session.paperSpace, &doc.PaperSpace());
  EXPECT_TRUE(b.session.connected);
  EXPECT_EQ(b.panel.lastStep, 4);
  EXPECT_EQ(doc.ActiveLayer().Name(), "sewer");

  const std::string stamp = DateStampText(b.session.Now());
  EXPECT_EQ(b.ui.logLines(),
            (std::vector<std::string>{"Connect To drawing window", "Ok",
                                      "drawing window version " + b.app.Version(),
                                      "ActiveDocument=" + doc.Name(), "Curent layer set to sewer",
                                      "Last Set date : " + stamp}));
  EXPECT_EQ(b.session.lastSetDate, stamp);

  struct Colour {
    const char* layer;
    int colour;
  };
  // Naming the type of the first entry lets the compiler deduce the element type of the list; the
  // bare braces after it could not do so alone.
  for (Colour c : {Colour{"sewer", 1},
                   {"area", 6},
                   {"subarea", 60},
                   {"area-pline", 60},
                   {"Den-pline", 5},
                   {"area-density", 3},
                   {"Latral", 5},
                   {"POP-TXT", 4},
                   {"Elevation", 7},
                   {"GELV", 2}}) {
    EXPECT_EQ(doc.Layers().Item(c.layer).Color(), c.colour) << c.layer;
  }
  for (const char* layer :
       {"Pview", "EDIT", "density", "SHEET-index", "Grid", "PACKAGE", "DUVRA", "AREA", "Error"}) {
    EXPECT_TRUE(doc.Layers().Contains(layer)) << layer;
  }
  // "area"/"AREA" and "Error"/"ERROR" are one layer each.
  EXPECT_EQ(doc.Layers().Item("AREA").Name(), "area");

  // Eleven concentric circles at the project point (0, 0: no lines), rows 200..1000 mm.
  const auto circles = b.On("CIRCLE", "DUVRA");
  ASSERT_EQ(circles.size(), 11u);
  const double expected[] = {200, 250, 300, 350, 400, 500, 600, 700, 800, 900, 1000};
  for (std::size_t i = 0; i < circles.size(); ++i) {
    // Circles are matched by position, so they must be drawn from the smallest diameter to the
    // largest. The cast holds because the search asked for circles only.
    auto* circle = static_cast<cad::Circle*>(circles[i]);
    EXPECT_EQ(circle->Center(), cad::Point3{});
    const model::DiameterRow row = DiameterRowFromRecord(circle->GetXData("Diameter"));
    EXPECT_EQ(row.diameter, static_cast<float>(expected[i]));
    // The five rows up to 400 mm expect 0.004 and the six from 500 mm up expect 0.002. The f
    // suffix matters: 0.004f widened to double is not equal to 0.004.
    EXPECT_EQ(row.minSlope, i < 5 ? 0.004f : 0.002f);
    EXPECT_EQ(row.maxVelocity, 3.0f);
    EXPECT_EQ(row.maxHD, 0.7f);
    EXPECT_EQ(row.manningN, 0.013f);
    EXPECT_EQ(row.baseDepth, 2.0f);
    EXPECT_EQ(row.costFactor, 1.0f);
  }

  const auto texts = b.On("TEXT", "DUVRA");
  ASSERT_EQ(texts.size(), 1u);
  auto* marker = static_cast<cad::Text*>(texts[0]);
  EXPECT_EQ(marker->TextString(), "DUVRA");
  EXPECT_EQ(marker->Height(), 100.0);
  EXPECT_EQ(marker->Alignment(), cad::TextAlignment::kMiddle);
  EXPECT_EQ(marker->TextAlignmentPoint(), cad::Point3{});
  // Records carry items 7..12 of "Runoff" where they set nothing themselves.
  const cad::XData infiltration = marker->GetXData("Infiltration");
  ASSERT_EQ(infiltration.Size(), 13u);
  EXPECT_EQ(infiltration.Number(1), 1.0);
  // Items 10 and 11 are the 0.5 and 4 set in "Runoff", while item 1 is this record's own. The size
  // of 13 is the name at item 0 plus twelve items.
  EXPECT_EQ(infiltration.Number(10), 0.5);
  EXPECT_EQ(infiltration.Number(11), 4.0);
  const cad::XData title = marker->GetXData("Title");
  ASSERT_EQ(title.Size(), 13u);
  // Code 1000 marks a text and 1040 a real number. The title's own texts end at item 6, so from
  // item 7 on the type is that of the carried numbers.
  EXPECT_EQ(title.Code(1), 1000);
  EXPECT_EQ(title.Code(7), 1040);
  EXPECT_EQ(title.Number(10), 0.5);
  const cad::XData criteria = marker->GetXData("Criteria");
  EXPECT_EQ(criteria.Text(11), "N");
  EXPECT_EQ(criteria.Number(12), 5.0);
  EXPECT_FALSE(marker->GetXData("Sheetindex").Present());

  for (const char* block : {"sheetBlock", "Endblock", "swd", "MHB", "SW", "IN-OUT"}) {
    EXPECT_NE(doc.Blocks().Find(block), nullptr) << block;
  }
  EXPECT_EQ(doc.Blocks().Item("IN-OUT").Count(), 9u);
}

TEST(ConnectAcad, SecondRunChangesOnlyTheLayerColours) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  cad::Document& doc = b.Doc();
  const std::size_t entities = EntityCount(doc);
  const std::size_t blocks = doc.Blocks().Count();
  const std::size_t layers = doc.Layers().Count();
  const std::string stamp = b.session.lastSetDate;
  // Both colours are moved away from the expected 1 and 2, so that the checks below can tell a
  // reset from a colour left alone.
  doc.Layers().Item("sewer").SetColor(3);
  doc.Layers().Item("GELV").SetColor(9);
  // A later run keeps the stamp of the first.
  b.session.clock = [] { return std::chrono::system_clock::from_time_t(1797190200); };

  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(EntityCount(doc), entities);
  EXPECT_EQ(doc.Blocks().Count(), blocks);
  EXPECT_EQ(doc.Layers().Count(), layers);
  EXPECT_EQ(doc.Layers().Item("sewer").Color(), 1);
  EXPECT_EQ(doc.Layers().Item("GELV").Color(), 2);
  EXPECT_EQ(b.session.lastSetDate, stamp);
}

struct ProjectPointCase {
  const char* name;
  std::vector<cad::Point3> starts;
  cad::Point3 expected;
};

class ProjectPointTest : public ::testing::TestWithParam<ProjectPointCase> {};

TEST_P(ProjectPointTest, FollowsTheLineStartPoints) {
  Bench b;
  for (const cad::Point3& s : GetParam().starts) {
    b.AddLine(s, {s.x + 10, s.y + 10, 0}, "0");
  }
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(b.session.projectPoint, GetParam().expected);
  // The circles and the marker stand on it.
  EXPECT_EQ(static_cast<cad::Circle*>(b.On("CIRCLE", "DUVRA")[0])->Center(), GetParam().expected);
}

// The 101st line starts at (5000, 5000), yet the expected point stays at the (500, 500) that a
// line at the origin gives, which shows that the far line is not counted.
std::vector<cad::Point3> HundredAtOriginThenFar() {
  std::vector<cad::Point3> starts(100, cad::Point3{});
  starts.push_back({5000, 5000, 0});
  return starts;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectPointTest,
    ::testing::Values(
        ProjectPointCase{"NoLines", {}, {0, 0, 0}},
        // 500 after the first, kept by the second, 1100 after the third (equal counts).
        ProjectPointCase{"WorkedExample", {{0, 0, 0}, {300, 0, 0}, {600, 0, 0}}, {1100, 500, 0}},
        ProjectPointCase{"OnlyTheFirstHundred", HundredAtOriginThenFar(), {500, 500, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectAcad, APreparedDrawingTakesTheCircleCentre) {
  Bench b;
  cad::Circle& circle = b.Model().AddCircle({250, 750, 0}, 10);
  circle.SetLayer("DUVRA");
  // Left to this line, the project point would become (500, 500); the centre of the existing
  // circle takes precedence.
  b.AddLine({0, 0, 0}, {10, 10, 0});
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(b.session.projectPoint, (cad::Point3{250, 750, 0}));
  EXPECT_EQ(b.On("CIRCLE", "DUVRA").size(), 1u);
  EXPECT_TRUE(b.On("TEXT", "DUVRA").empty());
}

TEST(ConnectAcad, AnExistingEndblockKeepsEveryDefinition) {
  Bench b;
  // An empty "Endblock" is enough to count as already defined: it is not filled, and "sheetBlock"
  // is not added although it is absent.
  b.Doc().Blocks().Add({}, "Endblock");
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(b.Doc().Blocks().Find("sheetBlock"), nullptr);
  EXPECT_EQ(b.Doc().Blocks().Item("Endblock").Count(), 0u);
}

TEST(ConnectAcad, WithoutAnOpenDrawingAsksForOne) {
  Bench b;
  b.app.Documents().Close(b.app.ActiveDocument());
  std::string description;
  try {
    b.app.ActiveDocument();
  } catch (const cad::Error& e) {
    description = e.Description();
  }
  b.ui.expectMessage(description + "\n Please open exist or new file", ui::MessageAnswer::Ok);
  EXPECT_FALSE(ConnectAcad(b.app, b.session, b.panel, b.context.feedback));
  EXPECT_FALSE(b.session.connected);
  // The panel ends on step 15 after this failure, against step 4 after a connection that worked.
  EXPECT_EQ(b.panel.lastStep, 15);
}

}  // namespace
}  // namespace duvra::acad
