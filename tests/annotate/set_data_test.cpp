// Set Data on a network drawn in code, loaded and solved: the texts, outfall blocks and records
// it writes, checked with the test's own arithmetic; the project store it rewrites; Esc, reruns
// and what it says when its input is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acad/connect.h"
#include "acad/diameter_circles.h"
#include "acad/get_data.h"
#include "acad/block_attributes.h"
#include "annotate/annotate_bench.h"
#include "annotate/plan_labels.h"
#include "annotate/set_data.h"
#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"

namespace duvra::annotate {
namespace {

using command::Outcome;
using testing::P;
using testing::SolvedPlan;

constexpr double kEps = 1e-6;

std::string G(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

double Hundredths(double x) { return std::nearbyint(x * 100.0) / 100.0; }

// The attribute text of a tag (compared as the commands compare tags).
std::string AttributeText(const cad::Insert& insert, const std::string& tag) {
  return acad::TaggedText(insert, tag, "<none>");
}

struct Geometry {
  cad::Point3 s, e, m, n;
  double rotation = 0.0;
};

// The place and turn of a line's labels, worked out from the rule as written: the label turned
// to read from left to right, the side taken from the direction with the constants 3.14, 1.571
// and 1.48.
Geometry LabelGeometry(const cad::Line& line) {
  Geometry g;
  g.s = line.StartPoint();
  g.e = line.EndPoint();
  g.m = {(g.s.x + g.e.x) / 2, (g.s.y + g.e.y) / 2, 0};
  const double dx = g.e.x - g.s.x;
  const double dy = g.e.y - g.s.y;
  double rho;
  if (dx == 0.0) {
    rho = dy >= 0 ? 1.570795 : 4.712385;
  } else {
    rho = std::atan(dy / dx) + (dx < 0 ? 3.14159 : 0.0);
  }
  double d = rho * 180.0 / 3.14159;
  if (d > 90 && d < 360) d -= 180;
  if (d > -90 && d < -85) d -= 180;
  g.rotation = d / 180.0 * 3.14159;
  double sigma = rho;
  if (rho > 0 && rho <= 1.571) sigma = rho + 3.14;
  if (rho > -1.48 && rho < 0) sigma = rho + 3.14;
  g.n = {-std::sin(sigma), std::cos(sigma), 0};
  return g;
}

cad::Point3 Along(const Geometry& g, double k) { return {g.m.x + k * g.n.x, g.m.y + k * g.n.y, 0}; }

TEST(LabelAngle, TurnsLabelsToReadFromLeftToRight) {
  struct Case {
    double degrees;
    double label;
  };
  const Case cases[] = {{0, 0},     {45, 45},    {135, -45}, {180, 0},  {225, 45},
                        {92, -268}, {-87, -267}, {90, 90},   {270, 90}, {-45, -45}};
  for (const Case& c : cases) {
    const double radians = c.degrees * 3.14159265358979 / 180.0;
    const cad::Point3 s{100, 100, 0};
    const cad::Point3 e{100 + 10 * std::cos(radians), 100 + 10 * std::sin(radians), 0};
    // A vertical segment has dx exactly 0 only when built so.
    const cad::Point3 end = (c.degrees == 90 || c.degrees == 270)
                                ? cad::Point3{100, c.degrees == 90 ? 110.0 : 90.0, 0}
                                : e;
    EXPECT_NEAR(LabelDegrees(s, end), c.label, 1e-3) << c.degrees;
  }
}

TEST(SetData, WritesTheTextsOutfallBlockAndRecordsOfEveryLine) {
  SolvedPlan b;
  ASSERT_EQ(b.LineCount(), 5);
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  EXPECT_TRUE(b.ui.scriptFinished());

  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const cad::Line& entity = b.Entity(i);
    const model::SewerLine& line = b.Record(i);
    const Geometry g = LabelGeometry(entity);
    const int colour = entity.Color();

    cad::Text* lateral = b.TextAt("LATRAL", Along(g, 5));
    ASSERT_NE(lateral, nullptr);
    EXPECT_EQ(lateral->TextString(), "MAIN");
    EXPECT_NEAR(lateral->Rotation(), g.rotation, kEps);
    EXPECT_EQ(lateral->Height(), 1.5);

    cad::Text* dia = b.TextAt("OUT-Dia", Along(g, -3));
    ASSERT_NE(dia, nullptr);
    EXPECT_EQ(dia->TextString(), "%%C" + G(line.diameter));
    EXPECT_EQ(dia->Height(), 1.1);
    EXPECT_EQ(dia->Color(), colour);
    EXPECT_NEAR(dia->Rotation(), g.rotation, kEps);

    const double labelHeight = line.diameter / 10000.0 + 1;
    cad::Text* slope = b.TextAt("OUT-Slope", Along(g, 2.4));
    ASSERT_NE(slope, nullptr);
    EXPECT_EQ(slope->TextString(), "S=" + G(std::nearbyint(10000.0 * line.slope) / 10));
    EXPECT_NEAR(slope->Height(), labelHeight, 1e-9);
    EXPECT_NEAR(slope->Rotation(), g.rotation, kEps);

    cad::Text* length = b.TextAt("OUT-Len", Along(g, 3.4));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->TextString(), "L=" + G(Hundredths(line.length)));
    EXPECT_EQ(length->Color(), colour);

    cad::Text* manhole = b.TextAt("MH-TEXT", g.s);
    ASSERT_NE(manhole, nullptr);
    EXPECT_EQ(manhole->TextString(), "MH" + std::to_string(i) + std::string(i < 10 ? 17 : 16, ' '));
    EXPECT_EQ(manhole->Rotation(), 0.0);

    cad::Text* x = b.TextAt("Cordinate", P(g.s.x + 4, g.s.y + 4));
    cad::Text* y = b.TextAt("Cordinate", P(g.s.x + 4, g.s.y + 2));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    char xy[64];
    std::snprintf(xy, sizeof xy, "X=%.2f", g.s.x);
    EXPECT_EQ(x->TextString(), xy);
    std::snprintf(xy, sizeof xy, "Y=%.2f", g.s.y);
    EXPECT_EQ(y->TextString(), xy);

    ASSERT_NE(line.invertUp, 0.0f);
    cad::Text* depth = b.TextAt("OUT-TEXT", P(g.s.x - 2, g.s.y - 4));
    ASSERT_NE(depth, nullptr);
    const float h = line.groundUp - line.invertUp;
    EXPECT_EQ(depth->TextString(), "h=" + G(Hundredths(h)));
    EXPECT_NEAR(depth->Height(), line.diameter / 10000.0 + 1.05, 1e-9);
    EXPECT_EQ(depth->InsertionPoint().z, g.s.z);

    // The designed values are in the line's record, each item keeping its type code.
    const cad::XData record = entity.GetXData("SEWER");
    EXPECT_EQ(record.Number(9), static_cast<double>(line.diameter));
    EXPECT_EQ(record.Number(10), static_cast<double>(line.slope));
    EXPECT_EQ(record.Number(14), static_cast<double>(line.invertUp));
    EXPECT_EQ(record.Number(11), static_cast<double>(line.minCover));
    EXPECT_EQ(record.Code(13), 1040);
    EXPECT_EQ(record.Text(1), line.fromManhole.Text());
  }
  // Line 1 runs along +x: slope, length and lateral above it, the diameter below.
  EXPECT_NE(b.TextAt("OUT-Slope", P(1020, 2002.4)), nullptr);
  EXPECT_NE(b.TextAt("OUT-Len", P(1020, 2003.4)), nullptr);
  EXPECT_NE(b.TextAt("LATRAL", P(1020, 2005)), nullptr);
  EXPECT_NE(b.TextAt("OUT-Dia", P(1020, 1997)), nullptr);

  // One outfall: line 5, with its block at its end, turned along the line.
  const std::vector<cad::Entity*> blocks = b.On("INSERT", "OUT-TEXT");
  ASSERT_EQ(blocks.size(), 1u);
  const auto& outfall = static_cast<const cad::Insert&>(*blocks[0]);
  EXPECT_EQ(acad::TagKey(outfall.Name()), "IN-OUT");
  EXPECT_NEAR(outfall.InsertionPoint().x, 1000, kEps);
  EXPECT_NEAR(outfall.InsertionPoint().y, 1990, kEps);
  EXPECT_NEAR(outfall.Rotation(), b.Entity(5).Angle(), kEps);
  const model::SewerLine& last = b.Record(5);
  const engine::LineResult& result = b.engine.results[5];
  EXPECT_EQ(AttributeText(outfall, "DIA"), G(last.diameter));
  EXPECT_EQ(AttributeText(outfall, "Slope"), cad::Value(last.slope).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "INV"), cad::Value(last.invertDown).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "Area1"), cad::Value(result.area1Total).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "area2"), cad::Value(result.area2Total).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "P1"), cad::Value(result.pop1Total).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "P2"), cad::Value(result.pop2Total).ToTextVB());
  EXPECT_EQ(AttributeText(outfall, "P2"), "450");  // five lines of 1.5 ha at 60 persons/ha

  // The lateral name is stored back without its leading blanks.
  EXPECT_EQ(b.Record(1).lateralName.Text(), "MAIN" + std::string(36, ' '));
  EXPECT_EQ(b.ui.status(), "");
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_EQ(b.ui.logLines().back(), "Set data...");
  EXPECT_TRUE(b.Logged("Active Document =" + b.Doc().Name()));
  EXPECT_TRUE(b.Logged("Clear Text: 0 entities erased"));
}

// No two texts of the list stand on each other (boxes from the text's height and length).
void ExpectApart(const std::vector<cad::Text*>& texts) {
  struct Box {
    std::string text;
    double left, bottom, right, top;
  };
  std::vector<Box> boxes;
  for (const cad::Text* t : texts) {
    const cad::Point3 at = t->InsertionPoint();
    // Digits of the drawing's sans font are about 0.65 of the height wide; 0.8 to be safe.
    boxes.push_back({std::string(t->TextString()), at.x, at.y,
                     at.x + 0.8 * t->Height() * static_cast<double>(t->TextString().size()),
                     at.y + t->Height()});
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& c = boxes[j];
      EXPECT_FALSE(a.left < c.right && c.left < a.right && a.bottom < c.top && c.bottom < a.top)
          << a.text << " on " << c.text;
    }
  }
}

TEST(SetData, ManholesAMetreAndAHalfApartGetOneReadablePairEach) {
  // A head manhole 1.5 west of the first manhole, as beside a street crossing: the pairs at their
  // own places (4 right, 4 and 2 up) would stand on each other, and so would the depth texts.
  SolvedPlan b({P(1000, 2000), P(1040, 2000), P(1040, 1960), P(998.5, 2000), P(998.5, 1940)});
  ASSERT_EQ(b.LineCount(), 4);
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  const std::vector<cad::Text*> texts = b.Texts("Cordinate");
  ASSERT_EQ(texts.size(), 8u) << "one pair per manhole";
  ExpectApart(texts);
  const std::vector<cad::Text*> depths = b.Texts("OUT-TEXT");
  ASSERT_EQ(depths.size(), 4u);
  ExpectApart(depths);
  EXPECT_NE(b.TextAt("OUT-TEXT", P(998, 1996)), nullptr) << "the first keeps its place";
  // The first manhole keeps its place; the head manhole's pair stands above it, its Y text
  // 2 below its X text, both 4 right of their own manhole.
  ASSERT_NE(b.TextAt("Cordinate", P(1004, 2004)), nullptr);
  EXPECT_EQ(b.TextAt("Cordinate", P(1004, 2004))->TextString(), "X=1000.00");
  const cad::Text* headX = nullptr;
  for (const cad::Text* t : texts) headX = t->TextString() == "X=998.50" ? t : headX;
  ASSERT_NE(headX, nullptr);
  EXPECT_NEAR(headX->InsertionPoint().x, 1002.5, kEps);
  EXPECT_GT(headX->InsertionPoint().y, 2004 + 1.5);
  const cad::Text* headY = b.TextAt("Cordinate", P(1002.5, headX->InsertionPoint().y - 2));
  ASSERT_NE(headY, nullptr);
  EXPECT_EQ(headY->TextString(), "Y=2000.00");
}

TEST(SetData, DepthTextAndItsColourByClass) {
  struct Case {
    float ground, invert;
    std::string text;
    int colour;
  };
  const Case cases[] = {{102, 100, "h=2", 6},     {101.5f, 99.25f, "h=2.25", 5},
                        {103, 100, "h=3", 5},     {103.5f, 100, "h=3.5", 4},
                        {105, 100, "h=5", 3},     {106, 100, "h=6", 2},
                        {106.5f, 100, "h=6.5", 1}};
  SolvedPlan b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    b.Record(1).groundUp = c.ground;
    b.Record(1).invertUp = c.invert;
    ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
    cad::Text* depth = b.TextAt("OUT-TEXT", P(998, 1996));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->TextString(), c.text);
    EXPECT_EQ(depth->Color(), c.colour);
  }
  // Without an invert at its start a line gets no depth text, but all the others.
  b.Record(1).invertUp = 0;
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  EXPECT_EQ(b.TextAt("OUT-TEXT", P(998, 1996)), nullptr);
  EXPECT_EQ(b.Texts("OUT-TEXT").size(), 4u);
  EXPECT_EQ(b.Texts("OUT-Len").size(), 5u);
}

TEST(SetData, SlopeLengthAndCoordinateTexts) {
  struct Case {
    float slope, length;
    double x;
    std::string slopeText, lengthText, xText;
  };
  const Case cases[] = {{0.004f, 35.456f, 512.678, "S=4", "L=35.46", "X=512.68"},
                        {0.0125f, 40, 1000, "S=12.5", "L=40", "X=1000.00"},
                        {0.00045f, 0.5f, -3.005, "S=0.4", "L=0.5", "X=-3.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slopeText);
    SolvedPlan b;
    // Line 1 drawn from x to x + 40 along +x, its record moved with it.
    b.Entity(1).SetStartPoint(P(c.x, 2000, 100));
    b.Entity(1).SetEndPoint(P(c.x + 40, 2000, 99.7));
    b.Record(1).x1 = static_cast<float>(c.x);
    b.Record(1).x2 = static_cast<float>(c.x + 40);
    b.Record(1).slope = c.slope;
    b.Record(1).length = c.length;
    ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
    const double mx = c.x + 20;
    ASSERT_NE(b.TextAt("OUT-Slope", P(mx, 2002.4)), nullptr);
    EXPECT_EQ(b.TextAt("OUT-Slope", P(mx, 2002.4))->TextString(), c.slopeText);
    ASSERT_NE(b.TextAt("OUT-Len", P(mx, 2003.4)), nullptr);
    EXPECT_EQ(b.TextAt("OUT-Len", P(mx, 2003.4))->TextString(), c.lengthText);
    ASSERT_NE(b.TextAt("Cordinate", P(c.x + 4, 2004)), nullptr);
    EXPECT_EQ(b.TextAt("Cordinate", P(c.x + 4, 2004))->TextString(), c.xText);
  }
}

TEST(SetData, AMovedLineKeepsItsRecordButGetsItsTextsAtItsNewPlace) {
  SolvedPlan b;
  cad::Line& moved = b.Entity(2);
  const cad::XData before = moved.GetXData("SEWER");
  moved.SetStartPoint(P(1041, 2000, 99.7));  // 1 unit off: no longer its record's line
  b.Record(2).diameter = 600;                // a design the drawing has not seen
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  EXPECT_EQ(moved.GetXData("SEWER"), before);
  const Geometry g = LabelGeometry(moved);
  cad::Text* dia = b.TextAt("OUT-Dia", Along(g, -3));
  ASSERT_NE(dia, nullptr);
  EXPECT_EQ(dia->TextString(), "%%C" + before.Text(9));  // the record's value, not 600
  EXPECT_NE(b.TextAt("MH-TEXT", P(1041, 2000)), nullptr);
  // Still within 1 unit: rewritten.
  EXPECT_EQ(b.Entity(3).GetXData("SEWER").Number(9), static_cast<double>(b.Record(3).diameter));
}

TEST(SetData, ASecondRunLeavesOneSetAndLogsWhatItErased) {
  SolvedPlan b;
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  // Data blocks and their leaders on "OUT-TEXT", as SetDataBlock leaves them.
  b.Model().InsertBlock(P(0, 0), "SW", 1, 1, 1, 0).SetLayer("OUT-TEXT");
  b.Model().AddLine(P(0, 0), P(1, 1)).SetLayer("OUT-TEXT");
  const std::size_t circles = b.On("CIRCLE", "DUVRA").size();
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  for (const char* layer : {"LATRAL", "OUT-Dia", "OUT-Slope", "OUT-Len", "MH-TEXT"}) {
    EXPECT_EQ(b.Texts(layer).size(), 5u) << layer;
  }
  EXPECT_EQ(b.Texts("Cordinate").size(), 10u);
  EXPECT_EQ(b.Texts("OUT-TEXT").size(), 5u);
  EXPECT_EQ(b.On("INSERT", "OUT-TEXT").size(), 1u);  // the data block went with the outfall's
  EXPECT_EQ(b.On("LINE", "OUT-TEXT").size(), 1u);    // the leader stays
  EXPECT_EQ(b.On("CIRCLE", "DUVRA").size(), circles);
  EXPECT_EQ(b.On("TEXT", "DUVRA").size(), 1u);
  // 40 texts and two blocks of the first run.
  EXPECT_TRUE(b.Logged("Clear Text: 42 entities erased"));
}

TEST(SetData, TheProjectStoreSurvivesSaveAndReload) {
  SolvedPlan b;
  const model::ProjectCriteria criteria = b.criteria;
  const auto table = b.network.diameterTable;
  const int rows = b.network.diameterCount;
  ASSERT_GT(rows, 0);
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);

  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "annotate_set_data.dxf";
  dxf::SaveDxf(b.Doc(), path.string());
  dxf::ReadResult read = dxf::LoadDxf(path.string());
  ASSERT_TRUE(read.document);
  b.app.Documents().Adopt(std::move(read.document));
  b.ui.expectMessage(acad::ConnectedMessage(b.app.Version()), ui::MessageAnswer::Ok);
  b.ui.expectMessage("ActiveDocument=" + b.app.ActiveDocument().Name(), ui::MessageAnswer::Ok);
  ASSERT_TRUE(acad::ConnectAcad(b.app, b.session, b.panel, b.context.feedback));
  b.criteria = model::ProjectCriteria{};
  b.network.diameterCount = 0;
  ASSERT_EQ(acad::GetData(b.context, {"sewer", "All"}).outcome, Outcome::Done);
  std::filesystem::remove(path);

  ASSERT_EQ(b.network.diameterCount, rows);
  for (int i = 1; i <= rows; ++i) {
    EXPECT_EQ(b.network.diameterTable[static_cast<std::size_t>(i)],
              table[static_cast<std::size_t>(i)])
        << i;
  }
  EXPECT_EQ(b.criteria.lpcd1, criteria.lpcd1);
  EXPECT_EQ(b.criteria.lpcd2, criteria.lpcd2);
  EXPECT_EQ(b.criteria.minCover, criteria.minCover);
  EXPECT_EQ(b.criteria.minVelocity, criteria.minVelocity);
  EXPECT_EQ(b.criteria.loadFactor, criteria.loadFactor);
  EXPECT_EQ(b.criteria.stormA1, criteria.stormA1);
  EXPECT_EQ(b.criteria.projectName, criteria.projectName);
  EXPECT_EQ(b.criteria.infiltrationType, criteria.infiltrationType);
  // The designed diameters came back with the lines.
  EXPECT_EQ(b.network.lineCount, 5);
}

TEST(SetData, AFailureWhileTheStoreIsWrittenLeavesTheOldStoreWhole) {
  SolvedPlan b;
  std::vector<cad::HandleId> before;
  for (cad::Entity* e : b.On("CIRCLE", "DUVRA")) before.push_back(e->Handle());
  for (cad::Entity* e : b.On("TEXT", "DUVRA")) before.push_back(e->Handle());
  ASSERT_GT(before.size(), 1u);
  // The circles are written first; the criteria then fail.
  b.criteria.projectName = std::string(300, 'x');
  b.ui.expectMessage(
      "Extended data text longer than 255 characters\n"
      "The project data in the drawing were left as they were.",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
  EXPECT_TRUE(b.ui.scriptFinished());
  std::vector<cad::HandleId> after;
  for (cad::Entity* e : b.On("CIRCLE", "DUVRA")) after.push_back(e->Handle());
  for (cad::Entity* e : b.On("TEXT", "DUVRA")) after.push_back(e->Handle());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(b.Texts("OUT-Len").empty());
  EXPECT_EQ(b.ui.status(), "Error");
}

TEST(SetData, ADiameterTableThatCannotBeStoredStopsBeforeTheStoreChanges) {
  SolvedPlan b;
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  const std::size_t circles = b.On("CIRCLE", "DUVRA").size();
  b.network.diameterTable[2].manningN = std::nanf("");
  b.ui.expectMessage(
      "Row 2 of the diameter table holds a value that is not a number.\n"
      "The diameter circles in the drawing were left as they were.",
      ui::MessageAnswer::Ok);
  EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
  EXPECT_EQ(b.On("CIRCLE", "DUVRA").size(), circles);
  EXPECT_EQ(b.On("TEXT", "DUVRA").size(), 1u);
  EXPECT_EQ(b.On("CIRCLE", "DUVRA").size(), circles);
}

TEST(SetData, EscAfterALineEndsItReadyWithTheLinesSoFar) {
  // Esc is tested once per line.
  const auto stopped = testing::StoppedByEscAt(testing::DefaultRun(), 2, &SetDataToPlan);
  SolvedPlan& b = *stopped;
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_EQ(b.ui.progressText(), "");
  EXPECT_EQ(b.Texts("OUT-Len").size(), 2u);
  EXPECT_EQ(b.Texts("LATRAL").size(), 2u);
  EXPECT_TRUE(b.On("INSERT", "OUT-TEXT").empty());
  EXPECT_NE(b.ui.logLines().back(), "Set data...");
}

TEST(SetData, EscWhileThePlanIndexTakesTheTextsEndsItReadyWithEveryTextFound) {
  // Enough texts that the plan index is packed again with them at the end.
  constexpr int kLines = 150;
  const std::vector<cad::Point3> run = testing::ZigzagRun(kLines);
  const int polls = testing::PollsOfARun(run, &SetDataToPlan);
  // Esc is tested once per line, then by the index work.
  ASSERT_GT(polls, kLines + 1);
  for (const int at : {kLines + 1, polls}) {  // as the index work starts, and at its end
    SCOPED_TRACE(at);
    const auto stopped = testing::StoppedByEscAt(run, at, &SetDataToPlan);
    SolvedPlan& b = *stopped;
    EXPECT_EQ(b.ui.progressValue(), 0);
    EXPECT_NE(b.ui.logLines().back(), "Set data...");
    // Each length text starts at its insertion point, where the plan index finds it.
    ASSERT_EQ(b.Texts("OUT-Len").size(), static_cast<std::size_t>(kLines));
    for (cad::Text* text : b.Texts("OUT-Len"))
      EXPECT_TRUE(b.FoundAt(*text, text->InsertionPoint()));
  }
}

TEST(SetData, EscWhileAnEarlierRunIsErasedEndsItThere) {
  SolvedPlan b;
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  // What a rerun erases first.
  const auto annotation = [&b] {
    std::size_t count = b.On("INSERT", "OUT-TEXT").size();
    for (const char* layer :
         {"OUT-TEXT", "MH-TEXT", "OUT-Dia", "OUT-Slope", "OUT-Len", "CORDINATE", "LATRAL"}) {
      count += b.Texts(layer).size();
    }
    return count;
  };
  const std::size_t earlier = annotation();
  b.ui.pressEscapeAtPoll(b.ui.pollCount() + 3);  // Esc is tested after each entity erased
  EXPECT_EQ(SetDataToPlan(b.context), Outcome::Cancelled);
  EXPECT_EQ(b.ui.status(), "Ready");
  EXPECT_EQ(annotation(), earlier - 3);  // nothing written anew
  EXPECT_FALSE(b.Logged("Clear Text: " + std::to_string(earlier) + " entities erased"));
}

TEST(SetData, EscAtTheOutfallEndsItReadyWithTheBlockEmpty) {
  SolvedPlan b;
  b.ui.pressEscapeAtPoll(b.ui.pollCount() + 5);  // lines 1 to 4, then the outfall's block
  const std::size_t logLines = b.ui.logLines().size();
  EXPECT_EQ(SetDataToPlan(b.context), Outcome::Cancelled);
  EXPECT_EQ(b.ui.status(), "Ready");
  EXPECT_EQ(b.ui.progressValue(), 0);
  EXPECT_EQ(b.ui.progressText(), "");
  // Every line's texts were written before the outfall's test (line 5 is the outfall).
  EXPECT_EQ(b.Texts("OUT-Len").size(), 5u);
  const std::vector<cad::Entity*> blocks = b.On("INSERT", "OUT-TEXT");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(AttributeText(static_cast<cad::Insert&>(*blocks[0]), "DIA"), "");
  const std::vector<std::string> lines = b.ui.logLines();
  EXPECT_NE(lines.back(), "Set data...");
  EXPECT_NE(lines.back(), "Cancel");
  EXPECT_GT(lines.size(), logLines);
}

TEST(SetData, AMissingOutfallBlockIsDefinedSilently) {
  SolvedPlan b;
  b.Doc().Blocks().Item("IN-OUT").Delete();
  ASSERT_EQ(SetDataToPlan(b.context), Outcome::Done);
  ASSERT_TRUE(b.Doc().Blocks().Contains("IN-OUT"));
  const std::vector<cad::Entity*> blocks = b.On("INSERT", "OUT-TEXT");
  ASSERT_EQ(blocks.size(), 1u);
  const auto& outfall = static_cast<const cad::Insert&>(*blocks[0]);
  std::vector<std::string> tags;
  for (const cad::Attribute* a : outfall.GetAttributes()) tags.push_back(a->TagString());
  EXPECT_EQ(tags, (std::vector<std::string>{"DIA", "Slope", "INV", "Area1", "Area2", "P1", "P2"}));
  EXPECT_EQ(AttributeText(outfall, "DIA"), G(b.Record(5).diameter));
}

TEST(SetData, SaysWhatIsMissingBeforeItErasesAnything) {
  {
    SolvedPlan b;
    b.engine.solveState = 0;
    b.Model().AddText("old", P(0, 0), 1).SetLayer("OUT-Len");
    // The lines carry a design: Qsolve computes it.
    b.ui.expectMessage(
        "The network is not solved. Press Qsolve to compute the design it holds, or Solve to "
        "design it anew.",
        ui::MessageAnswer::Ok);
    EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
    EXPECT_EQ(b.Texts("OUT-Len").size(), 1u);
  }
  {
    SolvedPlan b;
    b.Entity(3).Erase();
    b.ui.expectMessage("Line 3 is no longer in the drawing. Run Get Data again.",
                       ui::MessageAnswer::Ok);
    EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
  }
  {
    SolvedPlan b;
    b.session.connected = false;
    b.ui.expectMessage("No drawing is attached. Open a drawing and press Start first.",
                       ui::MessageAnswer::Ok);
    EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
  }
  {
    SolvedPlan b;
    cad::XData record = b.Entity(2).GetXData("SEWER");
    record.codes.resize(10);
    record.values.resize(10);
    b.Entity(2).SetXData(record);
    b.ui.expectMessage("Line 2 has no SEWER data in the drawing. Run Edit and Get Data again.",
                       ui::MessageAnswer::Ok);
    EXPECT_EQ(SetDataToPlan(b.context), Outcome::Stopped);
  }
}

}  // namespace
}  // namespace duvra::annotate
