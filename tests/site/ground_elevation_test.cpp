// Elv-set (ground elevations from the code texts) and Gelv (the labels onto the line ends).

#include "site/ground_elevation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acad/connect.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "command_test_support/command_drawing.h"

namespace duvra::site {
namespace {

using elevation::CandidateTable;
using Kind = CandidateTable::Estimate::Kind;

// A z left at 0 matters here: Elv-set treats a start point or end block at exactly 0 as still
// needing an elevation.
cad::Point3 P(double x, double y, double z = 0.0) { return {x, y, z}; }

// ------------------------------------------------------------------------------------------
// Quadrants, slots and the interpolation

TEST(ElevationQuadrant, SidesAndAxesFollowTheTable) {
  // Quadrant 1 owns both of the half-axes that border it. The other two half-axes belong to no
  // quadrant and give 0, which keeps a code there out of the table.
  struct Case {
    double dx, dy;
    int quadrant;
  };
  const Case cases[] = {
      {3, 4, 1},  {0, 4, 1},   {3, 0, 1},  // straight above and straight right: quadrant 1
      {-3, 4, 2}, {-3, -4, 3}, {3, -4, 4},
      {-3, 0, 0}, {0, -4, 0},  // straight left and straight below take no part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elevation::QuadrantOf(c.dx, c.dy), c.quadrant) << c.dx << ", " << c.dy;
  }
}

// Five codes of quadrant 1 at the distances given, offered in that order.
CandidateTable FullQuadrant(const std::vector<double>& distances) {
  // Each code lies on the positive x axis, so all of them fall in quadrant 1. Each elevation is
  // 100 plus the distance, which lets a test tell from a slot's elevation which code it holds.
  // Slots and quadrants are numbered from 1.
  CandidateTable table(P(0, 0));
  for (double d : distances) table.Offer(d, 0.0, 100.0 + d, d);
  return table;
}

// A newcomer to a full quadrant overwrites one slot and nothing shifts along. With 3, 5, 6, 7, 9
// held, the code at distance 4 takes slot 2 and the 5 is lost, while the farther 9 stays.
// Inserting in sorted order would leave 7 in slot 5 instead.
TEST(ElevationSlots, AFullQuadrantGivesWayAtTheFirstFartherSlotNotTheFarthest) {
  CandidateTable table = FullQuadrant({3, 5, 6, 7, 9});
  table.Offer(0.0, 4.0, 104.0, 4.0);  // nearer than slot 2, not than slot 1
  EXPECT_DOUBLE_EQ(table.At(1, 1).x, 3.0);
  EXPECT_DOUBLE_EQ(table.At(1, 2).elevation, 104.0);
  EXPECT_DOUBLE_EQ(table.At(1, 5).x, 9.0);  // farther still, kept
}

// The comparison with held codes ends before slot 5, so a newcomer at 8 that beats only the 9
// finds no slot to take.
TEST(ElevationSlots, TheLastSlotIsNeverReplaced) {
  CandidateTable table = FullQuadrant({3, 4, 5, 6, 9});
  table.Offer(0.0, 8.0, 108.0, 8.0);  // nearer only than slot 5: dropped
  for (int slot = 1; slot <= 5; ++slot) EXPECT_NE(table.At(1, slot).elevation, 108.0) << slot;
  EXPECT_DOUBLE_EQ(table.At(1, 5).x, 9.0);
}

// Seen from (-6, -8), the code at the drawing origin is 6 right and 8 up, so it is in quadrant 1
// at distance 10. Its coordinates are 0, 0, so occupancy has to come from the flag and not from
// the coordinates. The second code is nearer but still goes to slot 2, because free slots fill in
// the order of offering.
TEST(ElevationSlots, ACodeAtTheOriginHoldsItsSlot) {
  CandidateTable table(P(-6, -8));
  table.Offer(0.0, 0.0, 50.0, 10.0);
  table.Offer(-3.0, -5.0, 60.0, 4.2426);
  EXPECT_TRUE(table.At(1, 1).occupied);
  EXPECT_DOUBLE_EQ(table.At(1, 1).elevation, 50.0);
  EXPECT_DOUBLE_EQ(table.At(1, 2).elevation, 60.0);
}

// From (10, 10) the two codes have offsets (-5, 0) and (0, -5), both quadrant 0. Offer drops them,
// so the estimate has nothing to work with.
TEST(ElevationSlots, CodesStraightLeftOrBelowAreNotHeld) {
  CandidateTable table(P(10, 10));
  table.Offer(5.0, 10.0, 100.0, 5.0);
  table.Offer(10.0, 5.0, 100.0, 5.0);
  EXPECT_EQ(table.Evaluate().kind, Kind::None);
}

// One row of the table below: the codes to offer and the estimate they must give. For Kind::None
// the expected z is 0.
struct EstimateCase {
  const char* name;
  std::vector<cad::Point3> codes;  // x, y and elevation around the point (0, 0)
  Kind kind;
  double z;
};

class ElevationEstimate : public testing::TestWithParam<EstimateCase> {};

TEST_P(ElevationEstimate, WeightsAndRounding) {
  const EstimateCase& c = GetParam();
  CandidateTable table(P(0, 0));
  for (const cad::Point3& code : c.codes) {
    // The table stands at (0, 0), so the code's own coordinates are also its offsets and their
    // hypotenuse is the distance that Offer takes.
    table.Offer(code.x, code.y, code.z, std::hypot(code.x, code.y));
  }
  const CandidateTable::Estimate estimate = table.Evaluate();
  EXPECT_EQ(estimate.kind, c.kind);
  EXPECT_DOUBLE_EQ(estimate.z, c.z);
}

// Weights are 1/d². Distances 2 and 4 give (100/4 + 110/16) / (1/4 + 1/16) = 31.875 / 0.3125 =
// 102. Means are rounded to hundredths with exact halves going to the even digit: 123.125 becomes
// 123.12 and 123.375 becomes 123.38. Elevations of 0 or less are left out of the count, so one
// positive code among them is a single text. A single text is taken unrounded, and only when
// nearer than 10: 9.99 counts, 10 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElevationEstimate,
    testing::Values(
        EstimateCase{"InverseSquareMean", {P(2, 0, 100), P(0, 4, 110)}, Kind::Interpolated, 102},
        EstimateCase{
            "HalfHundredthDown", {P(4, 0, 123), P(0, 4, 123.25)}, Kind::Interpolated, 123.12},
        EstimateCase{
            "HalfHundredthUp", {P(4, 0, 123.25), P(0, 4, 123.5)}, Kind::Interpolated, 123.38},
        EstimateCase{"ZeroAndNegativeDoNotCount",
                     {P(3, 3, 100.125), P(-3, 3, 0), P(-3, -3, -5)},
                     Kind::SingleText,
                     100.125},
        EstimateCase{
            "SingleNearerThanTenUnrounded", {P(9.99, 0, 101.2345)}, Kind::SingleText, 101.2345},
        EstimateCase{"SingleAtTenIsTooFar", {P(0, 10, 101.2345)}, Kind::None, 0},
        EstimateCase{"Nothing", {}, Kind::None, 0}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

// The slope is start z minus end z over the plan length, so falling ground is positive: (103 -
// 100) / 5 = 0.6. Points that coincide in plan have no slope even when their heights differ, hence
// the optional result.
TEST(ElevationSlope, SignAndZeroLength) {
  EXPECT_DOUBLE_EQ(*elevation::GroundSlope(P(0, 0, 103), P(3, 4, 100)), 0.6);
  EXPECT_DOUBLE_EQ(*elevation::GroundSlope(P(0, 0, 100), P(0, 5, 101)), -0.2);
  EXPECT_FALSE(elevation::GroundSlope(P(2, 2, 100), P(2, 2, 90)).has_value());
}

// ------------------------------------------------------------------------------------------
// The commands on small drawings

struct Drawing : acad::testing::CommandDrawing {
  Drawing() {
    AttachSession({-1000.0, -1000.0, 0.0});
    acad::DefineStandardBlocks(Doc());
  }

  cad::Line& Line(const cad::Point3& a, const cad::Point3& b, const std::string& layer = "sewer") {
    cad::Line& line = Model().AddLine(a, b);
    line.SetLayer(layer);
    return line;
  }
  cad::Text& Text(const std::string& text, const cad::Point3& at, const std::string& layer) {
    cad::Text& entity = Model().AddText(text, at, 0.5);
    entity.SetLayer(layer);
    return entity;
  }
  // The elevation of a code is in its text; its z stays 0.
  cad::Text& Code(const std::string& text, double x, double y) {
    return Text(text, P(x, y), "ELEVATION");
  }
  cad::Text& Label(const std::string& text, double x, double y) {
    return Text(text, P(x, y), "GELV");
  }
  cad::Insert& EndBlock(const cad::Point3& at) {
    return Model().InsertBlock(at, "Endblock", 1.0, 1.0, 1.0, 0.0);
  }

  // The GELV layer may not exist yet, in which case there are no labels.
  std::vector<cad::Text*> Labels() {
    std::vector<cad::Text*> labels;
    const cad::Layer* layer = Doc().Layers().Find("GELV");
    if (layer == nullptr) return labels;
    for (cad::Entity* e : Doc().EntitiesOfTypeAndLayer({cad::EntityType::Text}, layer))
      labels.push_back(static_cast<cad::Text*>(e));
    return labels;
  }
  // Only x and y are compared, since a label written by Elv-set carries the elevation in its z.
  // Exact equality works because the labels are placed on the manhole point itself.
  std::vector<std::string> LabelTextsAt(double x, double y) {
    std::vector<std::string> texts;
    for (cad::Text* label : Labels()) {
      const cad::Point3 at = label->InsertionPoint();
      if (at.x == x && at.y == y) texts.emplace_back(label->TextString());
    }
    return texts;
  }
  // Far ends of the error marks of one number, in drawing order.
  std::vector<cad::Point3> Marks(int number) {
    // A mark's number is stored as the colour of its line on the ERROR layer, and the line's end
    // point is the spot it flags.
    std::vector<cad::Point3> points;
    const cad::Layer* layer = Doc().Layers().Find("ERROR");
    if (layer == nullptr) return points;
    for (cad::Entity* e : Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, layer))
      if (e->Color() == number) points.push_back(static_cast<cad::Line*>(e)->EndPoint());
    return points;
  }
  // Matches a whole log line, not a part of one.
  bool Logged(const std::string& line) const {
    const auto lines = ui.logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  command::Outcome ElvSet(const std::string& value = "20") {
    return InterpolateGroundElevations(context, "sewer", value);
  }
  command::Outcome Gelv() { return ApplyGelvTexts(context, "sewer"); }
};

// The text of Elv-set's closing message: manholes visited, those among them whose z was 0, and
// those of the zero ones that got an elevation.
std::string Summary(int total, int zero, int found) {
  return "Total =" + std::to_string(total) + "\nGelv0 =" + std::to_string(zero) +
         "\nFind Gelv =" + std::to_string(found);
}

// The counts are 4, 3, 3: three sewer line starts and one end block are visited, the start at
// 0.001 is not zero, and the other three find codes. The line on "roads" is not visited.
TEST(ElvSet, FillsZeroPointsAndLabelsEveryManhole) {
  Drawing d;
  cad::Line& direct = d.Line(P(0, 0), P(30, 0));
  cad::Line& interpolated = d.Line(P(30, 0), P(60, 0, 7));  // end z is not Elv-set's business
  // Any z other than exactly 0 is kept, however small. The manhole still gets a label, which shows
  // 0.00 after formatting.
  cad::Line& kept = d.Line(P(60, 0, 0.001), P(90, 0));
  cad::Line& other = d.Line(P(0, 50), P(30, 50), "roads");
  cad::Insert& outfall = d.EndBlock(P(90, 0));
  // The number is read from the front of the text, so the unit behind it does no harm.
  d.Code("101.5 m", 1.0, 1.0);  // direct for (0, 0)
  d.Code("99", 34.0, 0.0);      // quadrant 1 of (30, 0), weight 1/16
  // Were this code to take part with its weight of 1/16, the result at (30, 0) would be 97.86
  // instead of 99.44.
  d.Code("95", 30.0, -4.0);     // straight below: no part
  d.Code("100", 26.0, 2.0);     // quadrant 2
  d.Code("88", 91.0, 0.5);      // direct for the end block
  d.Label("stale", 500.0, 500.0);
  d.ui.expectMessage(Summary(4, 3, 3), ui::MessageAnswer::Ok);

  EXPECT_EQ(d.ElvSet(), command::Outcome::Done);

  EXPECT_DOUBLE_EQ(direct.StartPoint().z, 101.5);
  // 99/16 + 100/20 over 1/16 + 1/20 = 99.444..., to hundredths.
  EXPECT_DOUBLE_EQ(interpolated.StartPoint().z, 99.44);
  EXPECT_DOUBLE_EQ(interpolated.EndPoint().z, 7.0);
  EXPECT_DOUBLE_EQ(kept.StartPoint().z, 0.001);
  EXPECT_DOUBLE_EQ(other.StartPoint().z, 0.0);
  EXPECT_DOUBLE_EQ(outfall.InsertionPoint().z, 88.0);

  EXPECT_TRUE(d.LabelTextsAt(500, 500).empty());
  EXPECT_EQ(d.LabelTextsAt(0, 0), std::vector<std::string>{"101.50"});
  EXPECT_EQ(d.LabelTextsAt(30, 0), std::vector<std::string>{"99.44"});
  EXPECT_EQ(d.LabelTextsAt(60, 0), std::vector<std::string>{"0.00"});
  EXPECT_EQ(d.LabelTextsAt(90, 0), std::vector<std::string>{"88.00"});
  EXPECT_TRUE(d.LabelTextsAt(0, 50).empty());
  // New labels take the layer's colour; Gelv later recolours the ones it uses, so the two states
  // can be told apart.
  for (cad::Text* label : d.Labels()) {
    EXPECT_DOUBLE_EQ(label->Height(), 0.4);
    EXPECT_EQ(label->Color(), cad::kColorByLayer);
  }
  const std::vector<cad::Text*> labels = d.Labels();
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_DOUBLE_EQ(labels[0]->InsertionPoint().z, 101.5);
  EXPECT_TRUE(d.Logged("Elv set..."));
  EXPECT_EQ(d.ui.status(), "");
  // The command must not leave its named selection set behind in the drawing.
  EXPECT_EQ(d.Doc().SelectionSets().Find("ss4"), nullptr);
}

TEST(ElvSet, TheFirstNearCodeDecidesWhateverItsValue) {
  Drawing d;
  cad::Line& line = d.Line(P(10, 10), P(40, 10));
  // This code is drawn first but is farther away (about 1.12) than the 120 (0.5). Direct codes go
  // by drawing order, and a negative value is accepted here although the interpolation would
  // ignore it.
  d.Code("-3", 11.0, 10.5);
  d.Code("120", 10.5, 10.0);
  d.ui.expectMessage(Summary(1, 1, 1), ui::MessageAnswer::Ok);
  d.ElvSet();
  EXPECT_DOUBLE_EQ(line.StartPoint().z, -3.0);
}

TEST(ElvSet, ASingleCodeGivesTwoLabelsAndAnEndBlockIsTreatedLikeALineStart) {
  Drawing d;
  cad::Insert& outfall = d.EndBlock(P(0, 0));
  // About 7.07 away: too far to be taken directly, yet within the limit of 10 for a single text.
  // The point gets the unrounded value and two labels, one with the code's own text and one
  // formatted to hundredths.
  d.Code("100.125", 5.0, 5.0);
  d.ui.expectMessage(Summary(1, 1, 1), ui::MessageAnswer::Ok);
  d.ElvSet();
  EXPECT_DOUBLE_EQ(outfall.InsertionPoint().z, 100.125);
  std::vector<std::string> texts = d.LabelTextsAt(0, 0);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"100.12", "100.125"}));
}

TEST(ElvSet, TheValueBoxSetsTheSearchWindow) {
  // The code stands 7 right of and 3 above the start. A value of 20 reaches it, while 5 and an
  // empty box do not; the point then still counts as visited and zero but keeps z 0.
  for (const auto& [value, found] : {std::pair{"20", 1}, std::pair{"5", 0}, std::pair{"", 0}}) {
    Drawing d;
    // Lines on "EDIT" are handled like those on the sewer layer.
    cad::Line& line = d.Line(P(0, 0), P(30, 0), "EDIT");
    d.Code("100", 7.0, 3.0);
    d.ui.expectMessage(Summary(1, 1, found), ui::MessageAnswer::Ok);
    d.ElvSet(value);
    EXPECT_DOUBLE_EQ(line.StartPoint().z, found ? 100.0 : 0.0) << value;
  }
}

TEST(ElvSet, EscDuringTheSearchKeepsWhatWasWrittenAndLabelsNothing) {
  Drawing d;
  cad::Line& first = d.Line(P(0, 0), P(30, 0));
  cad::Line& second = d.Line(P(30, 0), P(60, 0));
  d.Code("100", 0.5, 0.5);
  d.Code("90", 30.5, 0.5);
  d.Label("1.00", 30.0, 0.0);
  // Polls: one per old label, then line 1, its code, line 2.
  d.ui.pressEscapeAtPoll(4);
  EXPECT_EQ(d.ElvSet(), command::Outcome::Cancelled);
  EXPECT_DOUBLE_EQ(first.StartPoint().z, 100.0);
  EXPECT_DOUBLE_EQ(second.StartPoint().z, 0.0);
  EXPECT_TRUE(d.Labels().empty());
  EXPECT_TRUE(d.Logged("Cancel"));
  EXPECT_EQ(d.ui.status(), "Ready");
  EXPECT_EQ(d.ui.progressValue(), 0);
}

TEST(ElvSet, WithoutADrawingItSaysSo) {
  Drawing d;
  // Without a drawing the command reports the problem and returns Stopped, which callers can tell
  // from Cancelled after Esc.
  d.session.acadDoc = nullptr;
  d.ui.expectMessage(std::string(elevation::kNeedDrawing), ui::MessageAnswer::Ok);
  EXPECT_EQ(d.ElvSet(), command::Outcome::Stopped);
}

// ------------------------------------------------------------------------------------------
// Gelv

TEST(Gelv, PickTolerancesAtStartAndEnd) {
  struct Case {
    double dx;
    bool startUsed, endUsed;
  };
  // The start accepts a label farther off than the end does: at 0.15 only the start picks it up.
  // At 0.05 both do, at 1.5 neither.
  const Case cases[] = {{0.05, true, true}, {0.15, true, false}, {1.5, false, false}};
  for (const Case& c : cases) {
    Drawing d;
    cad::Line& line = d.Line(P(0, 0, 55), P(20, 0, 44));
    cad::Text& atStart = d.Label("100", c.dx, 0.01);
    cad::Text& atEnd = d.Label("99", 20.0 + c.dx, -0.01);
    d.Gelv();
    // A start without a label loses its old z of 55 and becomes 0, whereas an end without one
    // keeps its 44.
    EXPECT_DOUBLE_EQ(line.StartPoint().z, c.startUsed ? 100.0 : 0.0) << c.dx;
    EXPECT_DOUBLE_EQ(line.EndPoint().z, c.endUsed ? 99.0 : 44.0) << c.dx;
    EXPECT_EQ(atStart.Color() == elevation::kUsedLabelColour, c.startUsed) << c.dx;
    EXPECT_EQ(atEnd.Color() == elevation::kUsedLabelColour, c.endUsed) << c.dx;
  }
}

TEST(Gelv, AManholeLabelServesBothLinesAndTheLastMatchDecides) {
  Drawing d;
  cad::Line& upper = d.Line(P(0, 0), P(10, 0));
  cad::Line& lower = d.Line(P(10, 0), P(20, 0));
  d.Label("103.00", 0, 0);
  // Both labels match the shared manhole and both are coloured as used, but the later one
  // overwrites the elevation, giving 102.5 and not 102.504. A label coloured by one line still
  // serves the next.
  cad::Text& first = d.Label("102.504", 10, 0);
  cad::Text& second = d.Label("102.50", 10, 0);
  d.Label("101.00", 20, 0);
  d.Gelv();
  EXPECT_DOUBLE_EQ(upper.EndPoint().z, 102.5);
  EXPECT_DOUBLE_EQ(lower.StartPoint().z, 102.5);
  EXPECT_EQ(first.Color(), elevation::kUsedLabelColour);
  EXPECT_EQ(second.Color(), elevation::kUsedLabelColour);
  EXPECT_TRUE(d.Marks(5).empty());
  EXPECT_TRUE(d.Logged("Gelv..."));
}

TEST(Gelv, MissingElevationsGiveMarkFive) {
  Drawing d;
  // The old 120 does not save this start: it is reset to 0 for want of a label and marked, and the
  // end at 0 is marked too.
  cad::Line& noStartLabel = d.Line(P(0, 0, 120), P(10, 0, 0));
  cad::Line& textLabel = d.Line(P(0, 20), P(10, 20, 77));
  // A label without a number gives no elevation, so this start stays at 0 and accounts for the
  // third mark.
  d.Label("abc", 0, 20);
  d.Gelv();
  EXPECT_DOUBLE_EQ(noStartLabel.StartPoint().z, 0.0);
  EXPECT_DOUBLE_EQ(textLabel.EndPoint().z, 77.0);  // no label there: the old end z stays
  const std::vector<cad::Point3> marks = d.Marks(5);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_DOUBLE_EQ(marks[0].x, 10.0);  // end first, then start
  EXPECT_DOUBLE_EQ(marks[1].x, 0.0);
  EXPECT_DOUBLE_EQ(marks[2].y, 20.0);
  EXPECT_TRUE(d.Logged(std::string(elevation::kNoElevation)));
}

TEST(Gelv, GroundSlopeMarks) {
  struct Case {
    const char* start;
    const char* end;
    int mark51, mark151;
  };
  // The plan length is 5, so the slopes are -0.2, -0.1, 0.6 and -0.5. Mark 51 is for rising
  // ground, but a rise of 0.1 passes. Mark 151 is for steep ground in either direction and
  // replaces 51: the rise of 0.5 gets only 151.
  const Case cases[] = {
      {"100", "101", 1, 0}, {"100", "100.5", 0, 0}, {"103", "100", 0, 1}, {"100", "102.5", 0, 1}};
  for (const Case& c : cases) {
    Drawing d;
    d.Line(P(0, 0), P(3, 4));
    d.Label(c.start, 0, 0);
    d.Label(c.end, 3, 4);
    d.Gelv();
    EXPECT_EQ(d.Marks(51).size(), static_cast<std::size_t>(c.mark51)) << c.start << c.end;
    EXPECT_EQ(d.Marks(151).size(), static_cast<std::size_t>(c.mark151)) << c.start << c.end;
  }
  Drawing d;
  d.Line(P(0, 0), P(3, 4));
  d.Label("100", 0, 0);
  d.Label("101", 3, 4);
  d.Gelv();
  EXPECT_TRUE(d.Logged(std::string(elevation::kRisingGround)));
}

TEST(Gelv, ALineWithoutPlanLengthIsMarkedAndTheCheckGoesOn) {
  Drawing d;
  // Both ends share one plan position, so the slope has no value and the line gets its own mark
  // instead of a slope mark.
  d.Line(P(5, 5), P(5, 5, 3));
  d.Line(P(20, 0), P(23, 4));
  d.Label("100", 5, 5);
  d.Label("100", 20, 0);
  // The second line rises 3 over a plan length of 5, a slope of -0.6, enough for the steep mark.
  d.Label("103", 23, 4);
  EXPECT_EQ(d.Gelv(), command::Outcome::Done);
  ASSERT_EQ(d.Marks(elevation::kZeroLengthMark).size(), 1u);
  EXPECT_TRUE(d.Logged(std::string(elevation::kZeroLength)));
  EXPECT_EQ(d.Marks(151).size(), 1u);  // the next line is still checked
  EXPECT_TRUE(d.Logged(std::string(elevation::kSteepGround)));
  EXPECT_TRUE(d.Logged("Gelv..."));
}

TEST(Gelv, OldMarksGoAndOtherLayersAreLeftAlone) {
  Drawing d;
  cad::Line& road = d.Line(P(0, 0, 9), P(10, 0, 8), "roads");
  // This label lies exactly on the start of the road line, so only the line's layer keeps its z
  // from being changed.
  d.Label("100", 0, 0);
  // A mark as an earlier run would leave it; it has to go before new ones are drawn, or old errors
  // would mix with current ones.
  cad::Line& oldMark = d.Line(P(-1000, -1000), P(0, 0), "ERROR");
  oldMark.SetColor(5);
  d.Gelv();
  EXPECT_TRUE(oldMark.IsErased());
  EXPECT_DOUBLE_EQ(road.StartPoint().z, 9.0);
  EXPECT_TRUE(d.Marks(5).empty());
}

TEST(Gelv, EscInTheStartPassKeepsWhatWasDone) {
  Drawing d;
  cad::Line& first = d.Line(P(0, 0, 1), P(10, 0, 2));
  cad::Line& second = d.Line(P(10, 0, 3), P(20, 0, 4));
  d.Label("100", 0, 0);
  d.ui.pressEscapeAtPoll(3);  // line 1, its label, line 2
  EXPECT_EQ(d.Gelv(), command::Outcome::Cancelled);
  EXPECT_DOUBLE_EQ(first.StartPoint().z, 100.0);
  EXPECT_DOUBLE_EQ(second.StartPoint().z, 3.0);
  EXPECT_DOUBLE_EQ(first.EndPoint().z, 2.0);
  EXPECT_TRUE(d.Logged("Cancel"));
  EXPECT_EQ(d.ui.status(), "Ready");
}

}  // namespace
}  // namespace duvra::site
