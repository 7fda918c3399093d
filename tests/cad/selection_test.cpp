/*
 * Places entities in an in-memory drawing, looks them up by window, fence, polygon, filter or
 * bounding box, and compares the pointers returned, so both identity and order are checked. The
 * selection tests share one fixture holding a document, its model space and a set named "ss4";
 * selections append to that set, so a test that wants a fresh answer has to clear it first. The
 * later tests own their document and change entities around bulk loads or between look-ups, then
 * check that queries and extents reflect the final state. The last one follows the document's
 * modified mark and its revision number.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/application.h"
#include "cad/document.h"
#include "cad/transaction.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

// GoogleTest builds a new fixture for each test, so entities, layers and set contents do not carry
// over from one test to the next.
class SelectionTest : public ::testing::Test {
 protected:
  // Declared ahead of ms and set because members are initialised in declaration order and both
  // references are obtained from this document.
  Document doc;
  Block& ms = doc.ModelSpace();
  SelectionSet& set = doc.SelectionSets().Add("ss4");

  // Answers for this window alone: the shared set is emptied before selecting, since a selection
  // adds to what the set already holds. The hits come back by value, so a later call does not
  // alter a result the test has kept.
  std::vector<Entity*> SelectCrossing(Point3 a, Point3 b, const Filter& f = {}) {
    set.Clear();
    set.Select(SelectMode::kCrossing, a, b, f);
    return set.Items();
  }
};

// A single horizontal line from (0,0) to (10,0), checked against many windows.
TEST_F(SelectionTest, CrossingWindowAgainstLine) {
  // The ends lie at z 5 and 7 while nearly every window is given at z 0, so the expected hits also
  // show that height plays no part in a crossing test.
  Line& line = ms.AddLine({0, 0, 5}, {10, 0, 7});
  struct Case {
    const char* name;
    Point3 c1, c2;
    bool hit;
  } cases[] = {
      {"encloses", {-1, -1, 0}, {11, 1, 0}, true},
      {"crosses the middle", {4, -1, 0}, {6, 1, 0}, true},
      {"corners given upper-right first", {6, 1, 0}, {4, -1, 0}, true},
      {"touches the end", {10, 0, 0}, {12, 2, 0}, true},
      {"above", {4, 0.5, 0}, {6, 1, 0}, false},
      {"beyond the end", {10.1, -1, 0}, {12, 1, 0}, false},
      {"degenerate at the start", {0, 0, 0}, {0, 0, 0}, true},
      {"degenerate mid-segment", {5, 0, 0}, {5, 0, 0}, true},
      {"degenerate within tolerance", {5, 5e-7, 0}, {5, 5e-7, 0}, true},
      {"degenerate off the line", {5, 1e-3, 0}, {5, 1e-3, 0}, false},
      {"degenerate z ignored", {5, 0, 99}, {5, 0, -4}, true},
  };
  for (const Case& c : cases) {
    auto hits = SelectCrossing(c.c1, c.c2);
    EXPECT_EQ(hits.size(), c.hit ? 1u : 0u) << c.name;
    // A failed EXPECT_EQ lets the test run on, so the emptiness check keeps hits[0] from reading
    // past an empty vector.
    if (c.hit && !hits.empty()) {
      EXPECT_EQ(hits[0], &line) << c.name;
    }
  }
}

// The shapes stand far apart, so a window can meet one of them at most, and a case names either
// that entity or none. Circles are met at the circumference, texts and inserts by their box,
// polylines by their segments.
TEST_F(SelectionTest, CrossingWindowAgainstCircleTextInsertAndPolyline) {
  Circle& circle = ms.AddCircle({0, 0, 0}, 5);
  // Four visible letters at height 1 span 3.2 units, or 0.8 each. Were the two blanks counted, the
  // box would reach 104.8 and the window from x 103.5 to 104 would hit it.
  Text& text = ms.AddText("ABCD  ", {100, 100, 0}, 1);  // box [100, 103.2] x [100, 101]
  Text& middle = ms.AddText("AB", {0, 0, 0}, 2);        // middle: centred on (200, 0)
  middle.SetAlignment(TextAlignment::kMiddle);
  // From here on the alignment point places the text, not the insertion point at the origin. The
  // case at (0.5, 0.5) would find the text if it still lay there; that point is also inside the
  // circle's disc but off its circumference, so nothing is expected.
  middle.SetTextAlignmentPoint({200, 0, 0});
  Block& def = doc.Blocks().Add({0, 0, 0}, "Areablock");
  def.AddLine({-0.5, -0.5, 0}, {0.5, 0.5, 0});
  // The block's diagonal line gives this insert extents from 299.5 to 300.5 in x and y. The point
  // (300.4, 299.7) is off the diagonal but within that box, so a hit there shows that the extents
  // decide.
  Insert& insert = ms.InsertBlock({300, 300, 0}, "Areablock", 1, 1, 1, 0);
  Polyline& pline = ms.AddPolyline({400, 0, 0, 410, 0, 0, 410, 10, 0});
  // Closing adds the segment from (410, 10) back to (400, 0), which passes through (405, 5). The
  // open polyline runs only along y = 0 and x = 410 and would miss the window from (404, 4) to
  // (406, 6).
  pline.SetClosed(true);

  struct Case {
    const char* name;
    Point3 c1, c2;
    Entity* expected;  // null: nothing
  } cases[] = {
      {"window inside the disc misses", {-1, -1, 0}, {1, 1, 0}, nullptr},
      {"window across the circumference", {4, -1, 0}, {6, 1, 0}, &circle},
      {"point on the circumference", {5, 0, 0}, {5, 0, 0}, &circle},
      {"window holding the circle", {-6, -6, 0}, {6, 6, 0}, &circle},
      {"point inside the text box", {101, 100.5, 0}, {101, 100.5, 0}, &text},
      {"trailing blanks do not widen the text", {103.5, 100, 0}, {104, 101, 0}, nullptr},
      {"middle text centred on its alignment point", {199.9, -0.1, 0}, {200.1, 0.1, 0}, &middle},
      {"middle text's insertion point is not its place", {0.5, 0.5, 0}, {0.5, 0.5, 0}, nullptr},
      {"point inside insert extents", {300.4, 299.7, 0}, {300.4, 299.7, 0}, &insert},
      {"outside insert extents", {300.6, 300, 0}, {301, 301, 0}, nullptr},
      {"closing segment of a closed polyline", {404, 4, 0}, {406, 6, 0}, &pline},
  };
  for (const Case& c : cases) {
    auto hits = SelectCrossing(c.c1, c.c2);
    if (c.expected == nullptr) {
      EXPECT_TRUE(hits.empty()) << c.name;
    } else {
      // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when
      // it is empty.
      ASSERT_EQ(hits.size(), 1u) << c.name;
      EXPECT_EQ(hits[0], c.expected) << c.name;
    }
  }
}

// The second line starts inside the window but ends at x 20, beyond its edge at 10. A crossing
// selection would take both lines; window mode must leave this one out.
TEST_F(SelectionTest, WindowModeTakesOnlyWhollyInside) {
  Line& inside = ms.AddLine({1, 1, 0}, {2, 2, 0});
  ms.AddLine({1, 1, 0}, {20, 2, 0});
  set.Select(SelectMode::kWindow, {0, 0, 0}, {10, 10, 0});
  ASSERT_EQ(set.Count(), 1u);
  EXPECT_EQ(&set.Item(0), &inside);
}

// Collinear lines count whichever way they are drawn, and so does a mere touch: one line starts on
// the fence at (3, 0), and the circle around (-3, 0) with radius 1 meets it just at its first
// point, (-2, 0).
TEST_F(SelectionTest, FenceFindsCrossedTouchedAndCollinearLines) {
  Line& base = ms.AddLine({0, 0, 0}, {10, 0, 0});
  Line& duplicate = ms.AddLine({10, 0, 0}, {0, 0, 0});
  Line& crossing = ms.AddLine({5, -5, 0}, {5, 5, 0});
  Line& touching = ms.AddLine({3, 0, 0}, {3, 4, 0});
  ms.AddLine({0, 1, 0}, {10, 1, 0});  // parallel, apart
  // The text's box runs from y -0.5 to 0.5, so the fence at y 0 passes through it although the
  // insertion point lies below the fence.
  Text& label = ms.AddText("X", {7, -0.5, 0}, 1);
  Circle& circle = ms.AddCircle({-3, 0, 0}, 1);
  // The fence is given at z 3 and the entities lie at z 0, so finding them shows that a fence
  // works in plan and ignores height.
  set.SelectByPolygon(SelectMode::kFence, {{-2, 0, 3}, {10, 0, 3}});
  EXPECT_EQ(set.Items(),
            (std::vector<Entity*>{&base, &duplicate, &crossing, &touching, &label, &circle}));
}

// An entity qualifies only if it lies wholly within the outline without touching it. Repeating the
// first vertex at the end must change nothing, so the same expectations run for the open and the
// closed list.
TEST_F(SelectionTest, WindowPolygonIsStrictAndClosedImplicitly) {
  const std::vector<Point3> square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<Point3> closed = square;
  closed.push_back(square.front());
  Line& inside = ms.AddLine({1, 1, 0}, {9, 9, 0});
  ms.AddLine({0, 5, 0}, {5, 5, 0});   // starts on the outline
  ms.AddLine({5, 5, 0}, {15, 5, 0});  // leaves the polygon
  PointEntity& point = ms.AddPoint({5, 5, 0});
  ms.AddPoint({10, 5, 0});  // on the outline
  Text& text = ms.AddText("AB", {4, 4, 0}, 1);
  // Sixteen letters at 0.8 units each reach from x 4 to 16.8, past the edge at 10, while the two
  // letters of the text above end at 5.6.
  ms.AddText("ABCDEFGHIJKLMNOP", {4, 6, 0}, 1);  // runs out
  Block& def = doc.Blocks().Add({0, 0, 0}, "Areablock");
  // Radius 0.5 makes the inserts one unit wide: the one at x 8 covers 7.5 to 8.5 and fits, the one
  // at 9.7 covers 9.2 to 10.2 and does not.
  def.AddCircle({0, 0, 0}, 0.5);
  Insert& insert = ms.InsertBlock({8, 2, 0}, "Areablock", 1, 1, 1, 0);
  ms.InsertBlock({9.7, 2, 0}, "Areablock", 1, 1, 1, 0);  // extents cross the outline
  for (const auto& polygon : {square, closed}) {
    set.Clear();
    set.SelectByPolygon(SelectMode::kWindowPolygon, polygon);
    EXPECT_EQ(set.Items(), (std::vector<Entity*>{&inside, &point, &text, &insert}));
  }
  // A concave polygon whose notch cuts a line although both its ends are inside.
  Document other;
  // At y 8 the notch lies open between x 1.25 and 8.75, so the ends at x 1 and 9 are inside while
  // the middle is not. Testing end points alone would wrongly accept this line.
  Line& cut = other.ModelSpace().AddLine({1, 8, 0}, {9, 8, 0});
  // Passes below the tip of the notch at (5, 2), so its whole length stays inside the polygon.
  Line& low = other.ModelSpace().AddLine({1, 1, 0}, {9, 1, 0});
  SelectionSet& zone = other.SelectionSets().Add("zone");
  zone.SelectByPolygon(SelectMode::kWindowPolygon,
                       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 2, 0}, {0, 10, 0}});
  EXPECT_EQ(zone.Items(), std::vector<Entity*>{&low});
  EXPECT_FALSE(zone.Contains(cut));
}

// One polygon search for several sets: each set gets what its filter takes, in drawing order,
// one group after the other when a set is named twice; hidden layers give nothing.
TEST_F(SelectionTest, PolygonSearchForSeveralSets) {
  doc.Layers().Add("Density");
  doc.Layers().Add("Off").SetLayerOn(false);
  Text& density = ms.AddText("D1", {2, 2, 0}, 0.5);
  density.SetLayer("Density");
  Text& marker = ms.AddText("M1", {3, 3, 0}, 0.5);
  Text& hidden = ms.AddText("M2", {4, 4, 0}, 0.5);
  // The text lies inside the polygon and would pass the unfiltered group, so its absence from the
  // second set is due to its layer being off.
  hidden.SetLayer("Off");
  Text& outside = ms.AddText("M3", {30, 3, 0}, 0.5);
  Line& line = ms.AddLine({1, 1, 0}, {2, 1, 0});
  SelectionSet& texts = doc.SelectionSets().Add("texts");
  SelectionSet& any = doc.SelectionSets().Add("any");
  const Filter markers{{0, "TEXT"}, {8, "0"}};
  const Filter densities{{0, "TEXT"}, {8, "Density"}};
  const Filter everything;
  SelectionSet::SelectByPolygon(SelectMode::kWindowPolygon,
                                {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                                {{&texts, &markers}, {&texts, &densities}, {&any, &everything}});
  // The marker comes first although the density text was drawn earlier, because the group with the
  // marker filter is named first for this set. Drawing order holds only within a group.
  EXPECT_EQ(texts.Items(), (std::vector<Entity*>{&marker, &density}));
  EXPECT_EQ(any.Items(), (std::vector<Entity*>{&density, &marker, &line}));
  EXPECT_FALSE(any.Contains(outside));
}

// A fence meets a circle at its circumference, not in its disc, and a tangent counts as meeting. A
// polygon must leave room around the circle: with radius 2, a square of half side 2 touches it and
// is refused.
TEST_F(SelectionTest, CirclesAgainstFencesAndPolygons) {
  Circle& circle = ms.AddCircle({0, 0, 0}, 2);
  struct FenceCase {
    const char* name;
    std::vector<Point3> fence;
    bool hit;
  } fences[] = {
      {"crosses the circumference", {{-5, 0, 0}, {0, 0, 0}}, true},
      {"tangent", {{-5, 2, 0}, {5, 2, 0}}, true},
      {"wholly inside the disc", {{-1, 0, 0}, {1, 0, 0}}, false},
      {"outside", {{-5, 3, 0}, {5, 3, 0}}, false},
  };
  for (const FenceCase& c : fences) {
    set.Clear();
    set.SelectByPolygon(SelectMode::kFence, c.fence);
    EXPECT_EQ(set.Count(), c.hit ? 1u : 0u) << c.name;
  }
  struct PolygonCase {
    const char* name;
    double half;  // half the side of a square around the centre
    bool hit;
  } polygons[] = {
      {"room around it", 3, true}, {"touching it", 2, false}, {"cutting it", 1.5, false}};
  for (const PolygonCase& c : polygons) {
    set.Clear();
    set.SelectByPolygon(
        SelectMode::kWindowPolygon,
        {{-c.half, -c.half, 0}, {c.half, -c.half, 0}, {c.half, c.half, 0}, {-c.half, c.half, 0}});
    EXPECT_EQ(set.Count(), c.hit ? 1u : 0u) << c.name;
    if (c.hit) {
      EXPECT_EQ(&set.Item(0), &circle) << c.name;
    }
  }
}

// Entries of one filter must all hold, so two different types in a single filter match nothing.
// Letter case and blanks around a name do not matter, but an asterisk stands for itself.
TEST_F(SelectionTest, FiltersOnTypeBlockNameAndLayerAreCaseInsensitiveAndAnded) {
  doc.Layers().Add("sewer");
  doc.Layers().Add("EDIT");
  doc.Blocks().Add({0, 0, 0}, "IN-OUT");
  doc.Blocks().Add({0, 0, 0}, "endblock");
  Line& sewerLine = ms.AddLine({0, 0, 0}, {1, 0, 0});
  sewerLine.SetLayer("sewer");
  Line& editLine = ms.AddLine({0, 0, 0}, {1, 1, 0});
  editLine.SetLayer("EDIT");
  Circle& circle = ms.AddCircle({0, 0, 0}, 1);
  circle.SetLayer("SEWER");
  Insert& inOut = ms.InsertBlock({0, 0, 0}, "in-out", 1, 1, 1, 0);
  Insert& end = ms.InsertBlock({0, 0, 0}, "ENDBLOCK", 1, 1, 1, 0);
  Line& paperLine = doc.PaperSpace().AddLine({0, 0, 0}, {1, 0, 0});
  Polyline& heavy = ms.AddPolyline({0, 0, 0, 1, 1, 0});
  LwPolyline& light = ms.AddLightWeightPolyline({0, 0, 1, 1});
  // Inserts of the same block in paper space, inside another block, erased, and put back.
  Insert& paperInOut = doc.PaperSpace().InsertBlock({0, 0, 0}, "IN-OUT", 1, 1, 1, 0);
  paperInOut.SetLayer("EDIT");
  // Expected by none of the cases, not even the one without a filter: selecting everything covers
  // model and paper space, not the contents of block definitions.
  doc.Blocks().Item("endblock").InsertBlock({0, 0, 0}, "IN-OUT", 1, 1, 1, 0);
  ms.InsertBlock({0, 0, 0}, "IN-OUT", 1, 1, 1, 0).Erase();
  Insert& restored = ms.InsertBlock({0, 0, 0}, "IN-OUT", 1, 1, 1, 0);
  {
    // Nothing commits the transaction, so its destructor undoes the erasure at the closing brace.
    // The insert must then be found again under its block name as well as under its type and
    // layer.
    Transaction transaction(doc);
    restored.Erase();
  }  // rolled back: the insert comes back

  struct Case {
    const char* name;
    Filter filter;
    std::vector<Entity*> expected;
  } cases[] = {
      {"type", {{0, "line"}}, {&sewerLine, &editLine, &paperLine}},
      {"type and layer", {{0, "LINE"}, {8, "Sewer"}}, {&sewerLine}},
      {"layer alone", {{8, "sewer"}}, {&sewerLine, &circle}},
      {"block name", {{2, " in-out "}}, {&inOut, &paperInOut, &restored}},
      {"block name and type", {{0, "INSERT"}, {2, "IN-OUT"}}, {&inOut, &paperInOut, &restored}},
      {"block name and layer", {{2, "IN-OUT"}, {8, "edit"}}, {&paperInOut}},
      {"block name and another type", {{0, "LINE"}, {2, "IN-OUT"}}, {}},
      {"missing block", {{2, "nothing"}}, {}},
      {"type Insert", {{0, "Insert"}}, {&inOut, &end, &paperInOut, &restored}},
      {"heavy polyline only", {{0, "POLYLINE"}}, {&heavy}},
      {"lightweight only", {{0, "LWPOLYLINE"}}, {&light}},
      {"missing layer", {{8, "nowhere"}}, {}},
      {"wildcards are literal", {{8, "sew*"}}, {}},
      {"contradicting types", {{0, "LINE"}, {0, "CIRCLE"}}, {}},
      {"no filter",
       {},
       {&sewerLine, &editLine, &circle, &inOut, &end, &paperLine, &heavy, &light, &paperInOut,
        &restored}},
  };
  for (const Case& c : cases) {
    set.Clear();
    // The corners are left empty because this mode takes no account of position. Results follow
    // the order of creation across both spaces, which is why the paper space line stands between
    // model space entities.
    set.Select(SelectMode::kAll, {}, {}, c.filter);
    EXPECT_EQ(set.Items(), c.expected) << c.name;
  }
}

TEST_F(SelectionTest, CallsAppendWithoutDuplicatesInQueryOrder) {
  doc.Layers().Add("sewer");
  doc.Layers().Add("EDIT");
  Line& edit = ms.AddLine({0, 0, 0}, {1, 0, 0});
  edit.SetLayer("EDIT");
  Line& sewer = ms.AddLine({0, 0, 0}, {1, 0, 0});
  sewer.SetLayer("sewer");
  set.Select(SelectMode::kAll, {}, {}, Filter{{8, "sewer"}});
  set.Select(SelectMode::kAll, {}, {}, Filter{{8, "EDIT"}});
  // Matches both lines, with edit the older of the two. As both are members already, nothing is
  // added and they keep the order in which the earlier calls brought them in.
  set.Select(SelectMode::kAll, {}, {}, Filter{{0, "LINE"}});
  EXPECT_EQ(set.Items(), (std::vector<Entity*>{&sewer, &edit}));
  // Items given by the caller may repeat themselves and the members.
  Line& third = ms.AddLine({0, 1, 0}, {1, 1, 0});
  // Of the three pointers only one adds a member: sewer is already in the set, and the second
  // mention of third is dropped.
  set.AddItems({&third, &sewer, &third});
  EXPECT_EQ(set.Items(), (std::vector<Entity*>{&sewer, &edit, &third}));
  EXPECT_TRUE(set.Contains(third));
}

TEST_F(SelectionTest, GeometricModesSkipOffFrozenLayersAndPaperSpaceButAllDoesNot) {
  Layer& off = doc.Layers().Add("off");
  Layer& frozen = doc.Layers().Add("frozen");
  ms.AddLine({0, 0, 0}, {1, 0, 0}).SetLayer("off");
  ms.AddLine({0, 0, 0}, {1, 0, 0}).SetLayer("frozen");
  doc.PaperSpace().AddLine({0, 0, 0}, {1, 0, 0});
  off.SetLayerOn(false);
  frozen.SetFreeze(true);
  set.Select(SelectMode::kCrossing, {-1, -1, 0}, {2, 2, 0});
  // Runs without clearing the set, so the count of zero below covers the window and the fence
  // together.
  set.SelectByPolygon(SelectMode::kFence, {{0.5, -1, 0}, {0.5, 1, 0}});
  EXPECT_EQ(set.Count(), 0u);
  set.Select(SelectMode::kAll, {}, {});
  EXPECT_EQ(set.Count(), 3u);
  off.SetLayerOn(true);
  set.Clear();
  set.Select(SelectMode::kCrossing, {-1, -1, 0}, {2, 2, 0});
  // Only the line on the layer switched back on is found; the frozen layer and paper space remain
  // out of reach of a window.
  EXPECT_EQ(set.Count(), 1u);
}

TEST_F(SelectionTest, OrderIsDatabaseOrderAfterEraseAndRecreation) {
  std::vector<Line*> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(&ms.AddLine({0, double(i), 0}, {10, double(i), 0}));
  lines[1]->Erase();
  // Lies exactly where the erased line was but does not inherit its place: it comes last in the
  // results and is Item(4), the last of five counted from zero.
  Line& recreated = ms.AddLine({0, 1, 0}, {10, 1, 0});
  lines[3]->SetEndPoint({12, 3, 0});  // an edit keeps the place
  set.Select(SelectMode::kCrossing, {5, -1, 0}, {6, 10, 0});
  EXPECT_EQ(set.Items(),
            (std::vector<Entity*>{lines[0], lines[2], lines[3], lines[4], &recreated}));
  set.Clear();
  set.Select(SelectMode::kAll, {}, {});
  EXPECT_EQ(set.Items(),
            (std::vector<Entity*>{lines[0], lines[2], lines[3], lines[4], &recreated}));
  EXPECT_EQ(ms.Count(), 5u);
  EXPECT_EQ(&ms.Item(4), &recreated);
}

// Erasing an entity does not shrink a set that holds it. The member can still be fetched and asked
// whether it is erased, but reading its geometry or erasing it a second time raises an error.
TEST_F(SelectionTest, ErasedMembersStayAndRaiseOnUse) {
  Line& a = ms.AddLine({0, 0, 0}, {1, 0, 0});
  Line& b = ms.AddLine({0, 0, 0}, {1, 0, 0});
  set.Select(SelectMode::kAll, {}, {});
  a.Erase();
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_TRUE(set.Item(0).IsErased());
  EXPECT_CAD_ERROR(static_cast<Line&>(set.Item(0)).StartPoint(), error_code::kObjectErased);
  EXPECT_CAD_ERROR(a.Erase(), error_code::kObjectErased);
  EXPECT_CAD_ERROR(set.Item(2), error_code::kSubscriptOutOfRange);
  // One member, a, is erased already, and this call must pass over it without raising the error
  // that a.Erase() gave above.
  set.Erase();  // erases the live members and empties the set
  EXPECT_TRUE(b.IsErased());
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_EQ(ms.Count(), 0u);
}

TEST_F(SelectionTest, SetNamesAreCaseInsensitiveAndDeleteAllowsReuse) {
  EXPECT_CAD_ERROR(doc.SelectionSets().Add("SS4"), error_code::kSelectionSetExists);
  doc.SelectionSets().Add("temp");
  EXPECT_CAD_ERROR(doc.SelectionSets().Add("TEMP"), error_code::kSelectionSetExists);
  SelectionSet& temp = doc.SelectionSets().Item("Temp");
  temp.Delete();
  // The reference outlives the deletion: the call reaches an object that answers with an error
  // instead of freed memory.
  EXPECT_CAD_ERROR(temp.Count(), error_code::kObjectErased);
  EXPECT_CAD_ERROR(doc.SelectionSets().Item("temp"), error_code::kKeyNotFound);
  EXPECT_NO_THROW(doc.SelectionSets().Add("TEMP"));
  // The two are "ss4" from the fixture and the new "TEMP"; the deleted set no longer counts.
  EXPECT_EQ(doc.SelectionSets().Count(), 2u);
}

// Commands make and delete a set per line: each deleted set still answers its stale references
// with an error that names it as it was spelled.
TEST_F(SelectionTest, DeletedSetsAnswerStaleReferencesByTheirOwnName) {
  // Pointers to deleted sets are kept and used further down, which works only as long as the
  // document keeps those objects in memory after Delete.
  std::vector<SelectionSet*> deleted;
  for (int i = 0; i < 3000; ++i) {
    SelectionSet& set = doc.SelectionSets().Add(i % 2 == 0 ? "Temp" : "TEMP");
    set.SelectAll();
    set.Delete();
    deleted.push_back(&set);
  }
  SelectionSet& live = doc.SelectionSets().Add("temp");
  // Takes the first two and the last set. Even indexes were spelled "Temp" and odd ones "TEMP", so
  // index 2999 must report the capitals, whatever the live set of that name is called.
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, deleted.size() - 1}) {
    EXPECT_TRUE(deleted[i]->IsDeleted());
    try {
      (void)deleted[i]->Name();
      ADD_FAILURE() << "a deleted set answered";
    } catch (const Error& error) {
      EXPECT_EQ(error.Code(), static_cast<std::int32_t>(error_code::kObjectErased));
      EXPECT_NE(std::string(error.what()).find(i % 2 == 0 ? "\"Temp\"" : "\"TEMP\""),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_FALSE(live.IsDeleted());
  EXPECT_EQ(live.Name(), "temp");
  EXPECT_EQ(&doc.SelectionSets().Item("TEMP"), &live);
}

// Input that does not fit together is refused, not ignored: two codes with one value, empty code
// and value lists, an unsupported filter code, or too few points. A fence needs two points, and
// two are not enough for a polygon. An unknown mode number has an error code of its own.
TEST_F(SelectionTest, MalformedArgumentsRaiseGenericFailure) {
  EXPECT_CAD_ERROR(set.Select(SelectMode::kAll, {}, {}, std::vector<std::int16_t>{0, 8},
                              std::vector<Value>{"LINE"}),
                   error_code::kGenericFailure);
  EXPECT_CAD_ERROR(
      set.Select(SelectMode::kAll, {}, {}, std::vector<std::int16_t>{}, std::vector<Value>{}),
      error_code::kGenericFailure);
  EXPECT_CAD_ERROR(set.Select(SelectMode::kAll, {}, {}, Filter{{62, "1"}}),
                   error_code::kGenericFailure);
  EXPECT_CAD_ERROR(set.SelectByPolygon(SelectMode::kFence, {{0, 0, 0}}),
                   error_code::kGenericFailure);
  EXPECT_CAD_ERROR(set.SelectByPolygon(SelectMode::kWindowPolygon, {{0, 0, 0}, {1, 0, 0}}),
                   error_code::kGenericFailure);
  EXPECT_CAD_ERROR(set.Select(3, {}, {}), error_code::kInvalidInput);
}

TEST_F(SelectionTest, IndexFollowsEditsOfGeometryAndBlockDefinitions) {
  Line& line = ms.AddLine({0, 0, 0}, {1, 0, 0});
  line.SetEndPoint({100, 0, 0});
  EXPECT_EQ(SelectCrossing({99, -1, 0}, {101, 1, 0}).size(), 1u);
  // Near x 0.5 the line must still be found after its end has moved to 100, since it now spans
  // that place as well.
  EXPECT_EQ(SelectCrossing({0.5, -1, 0}, {0.6, 1, 0}).size(), 1u);
  Block& def = doc.Blocks().Add({0, 0, 0}, "swd");
  def.AddLine({0, 0, 0}, {1, 0, 0});
  Insert& insert = ms.InsertBlock({50, 50, 0}, "swd", 1, 1, 1, 0);
  // The block is one unit wide here, so the insert ends at x 51 and the window from 55 misses it.
  // The longer line added below stretches it to 60, without any call on the insert itself.
  EXPECT_TRUE(SelectCrossing({55, 49, 0}, {56, 51, 0}).empty());
  def.AddLine({0, 0, 0}, {10, 0, 0});  // a definition growing moves the insert's extents
  EXPECT_EQ(SelectCrossing({55, 49, 0}, {56, 51, 0}), std::vector<Entity*>{&insert});
}

// Both ends set in one change: a reversed line is found where it lies, and a point that is not
// finite leaves the line as it was.
TEST_F(SelectionTest, BothEndsSetInOneChange) {
  Line& line = ms.AddLine({0, 0, 1}, {10, 5, 2});
  line.SetPoints(line.EndPoint(), line.StartPoint());
  EXPECT_EQ(line.StartPoint(), (Point3{10, 5, 2}));
  EXPECT_EQ(line.EndPoint(), (Point3{0, 0, 1}));
  // The line passes through (5, 2.5), the middle of this window; swapping its ends leaves it in
  // the same place.
  EXPECT_EQ(SelectCrossing({4, 1.5, 0}, {6, 3.5, 0}), std::vector<Entity*>{&line});
  line.SetPoints({100, 100, 0}, {110, 100, 0});
  EXPECT_TRUE(SelectCrossing({4, 1.5, 0}, {6, 3.5, 0}).empty());
  EXPECT_EQ(SelectCrossing({104, 99, 0}, {105, 101, 0}), std::vector<Entity*>{&line});
  // The first point is valid and only the second is not. Had the ends been stored one by one, the
  // start would now be (0, 0, 0); the checks below require both old ends.
  EXPECT_THROW(line.SetPoints({0, 0, 0}, {std::nan(""), 0, 0}), Error);
  EXPECT_EQ(line.StartPoint(), (Point3{100, 100, 0}));
  EXPECT_EQ(line.EndPoint(), (Point3{110, 100, 0}));
}

}  // namespace
}  // namespace duvra::cad

namespace duvra::cad {
namespace {

TEST(BulkLoadTest, EntitiesReadInBulkAreIndexedAtTheEnd) {
  Document doc;
  doc.BeginBulkLoad();
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
  auto& arc = doc.ModelSpace().AddOpaque("ARC", {{10, "5"}, {20, "5"}, {40, "1"}});
  // Created without geometry and given its centre while the load is still open, so the index must
  // use the centre as it stands at the end of the load.
  Entity& empty = doc.ModelSpace().AddEmpty(EntityType::Circle);
  static_cast<Circle&>(empty).SetCenter({50, 50, 0});
  doc.EndBulkLoad();
  SelectionSet& set = doc.SelectionSets().Add("s");
  set.Select(SelectMode::kCrossing, {-1, -1, 0}, {60, 60, 0});
  EXPECT_EQ(set.Items(), (std::vector<Entity*>{&line, &empty}));  // opaque: never geometric
  set.Clear();
  // An opaque entity is still reachable by its type name, in any letter case, even though windows
  // pass it by.
  set.SelectAll(Filter{{0, "arc"}});
  EXPECT_EQ(set.Items(), std::vector<Entity*>{&arc});
  EXPECT_EQ(arc.ObjectName(), "AcDbArc");
}

// A bulk load on an indexed drawing: the entities it leaves alone keep their entries; those made,
// moved, erased, brought back or whose block grew are found where they are at its end.
TEST(BulkLoadTest, ChangesMadeDuringABulkLoadAreIndexedAtItsEnd) {
  Document doc;
  Block& ms = doc.ModelSpace();
  Line& kept = ms.AddLine({0, 0, 0}, {1, 0, 0});
  Line& moved = ms.AddLine({10, 0, 0}, {11, 0, 0});
  Line& erased = ms.AddLine({20, 0, 0}, {21, 0, 0});
  Line& broughtBack = ms.AddLine({30, 0, 0}, {31, 0, 0});
  Block& def = doc.Blocks().Add({0, 0, 0}, "swd");
  def.AddLine({0, 0, 0}, {1, 0, 0});
  Insert& insert = ms.InsertBlock({50, 50, 0}, "swd", 1, 1, 1, 0);
  doc.BeginBulkLoad();
  {
    Transaction transaction(doc);
    broughtBack.Erase();
  }  // rolled back: the line comes back
  Line& made = ms.AddLine({40, 0, 0}, {41, 0, 0});
  // Made and erased within the same load. The first query's window covers its place at y 5, so a
  // leftover entry would show up there.
  ms.AddLine({40, 5, 0}, {41, 5, 0}).Erase();
  // The old place at y 0 lies within the first query's window, so the entity's absence there shows
  // that its former entry is gone. The colour change that follows must not make it appear twice.
  moved.SetPoints({10, 100, 0}, {11, 100, 0});
  moved.SetColor(3);
  erased.Erase();
  def.AddLine({0, 0, 0}, {10, 0, 0});
  doc.EndBulkLoad();
  const auto crossing = [&](Point3 a, Point3 b) { return doc.QueryBox(ms, Box2::Of(a, b)); };
  EXPECT_EQ(crossing({-1, -1, 0}, {42, 6, 0}), (std::vector<Entity*>{&kept, &broughtBack, &made}));
  EXPECT_EQ(crossing({9, 99, 0}, {12, 101, 0}), std::vector<Entity*>{&moved});
  EXPECT_EQ(crossing({55, 49, 0}, {56, 51, 0}), std::vector<Entity*>{&insert});
  // The 60 comes from the insert at 50 with its block grown to 10 units, and the 100 from the
  // moved line.
  EXPECT_EQ(doc.Extents(ms), (Box2{0, 0, 60, 100}));
}

// A space read in bulk into an empty index is indexed at its first look-up: what was made,
// moved, erased, brought back or whose block grew before then, and in a second bulk load, is
// found where it is.
TEST(BulkLoadTest, ChangesBeforeTheFirstLookUpAfterAReadAreFound) {
  Document doc;
  Block& ms = doc.ModelSpace();
  Block& def = doc.Blocks().Add({0, 0, 0}, "swd");
  def.AddLine({0, 0, 0}, {1, 0, 0});
  doc.BeginBulkLoad();
  Line& kept = ms.AddLine({0, 0, 0}, {1, 0, 0});
  Line& moved = ms.AddLine({10, 0, 0}, {11, 0, 0});
  Line& erased = ms.AddLine({20, 0, 0}, {21, 0, 0});
  Line& broughtBack = ms.AddLine({30, 0, 0}, {31, 0, 0});
  Insert& insert = ms.InsertBlock({50, 50, 0}, "swd", 1, 1, 1, 0);
  // No query runs between here and the checks, so the changes that follow meet a space whose index
  // has not been built yet.
  doc.EndBulkLoad();
  {
    Transaction transaction(doc);
    broughtBack.Erase();
  }  // rolled back: the line comes back
  moved.SetPoints({10, 100, 0}, {11, 100, 0});
  erased.Erase();
  def.AddLine({0, 0, 0}, {10, 0, 0});
  doc.BeginBulkLoad();
  Line& made = ms.AddLine({40, 0, 0}, {41, 0, 0});
  doc.EndBulkLoad();
  const auto crossing = [&](Point3 a, Point3 b) { return doc.QueryBox(ms, Box2::Of(a, b)); };
  EXPECT_EQ(crossing({-1, -1, 0}, {42, 6, 0}), (std::vector<Entity*>{&kept, &broughtBack, &made}));
  EXPECT_EQ(crossing({9, 99, 0}, {12, 101, 0}), std::vector<Entity*>{&moved});
  EXPECT_EQ(crossing({55, 49, 0}, {56, 51, 0}), std::vector<Entity*>{&insert});
  EXPECT_EQ(doc.Extents(ms), (Box2{0, 0, 60, 100}));
}

// The extents of a space just read (its index not yet built, as a save's header asks for them)
// follow what changed since, and are the same once the index is built.
TEST(BulkLoadTest, ExtentsBeforeTheFirstLookUpAfterAReadFollowTheChanges) {
  Document doc;
  Block& ms = doc.ModelSpace();
  doc.BeginBulkLoad();
  ms.AddLine({-5, 2, 0}, {1, 3, 0});
  Line& moved = ms.AddLine({10, 0, 0}, {11, 0, 0});
  Line& erased = ms.AddLine({200, 0, 0}, {201, 0, 0});
  doc.EndBulkLoad();
  EXPECT_EQ(doc.Extents(ms), (Box2{-5, 0, 201, 3}));
  moved.SetPoints({10, 100, 0}, {11, 100, 0});
  erased.Erase();
  // Moving one line lifts the lower edge from 0 to 2 and the upper from 3 to 100; erasing the
  // other brings the right edge from 201 back to 11. The extents must therefore shrink as well as
  // grow.
  EXPECT_EQ(doc.Extents(ms), (Box2{-5, 2, 11, 100}));
  EXPECT_EQ(doc.QueryBox(ms, Box2{9, 99, 12, 101}), std::vector<Entity*>{&moved});
  EXPECT_EQ(doc.Extents(ms), (Box2{-5, 2, 11, 100}));
}

// Entities made, moved, erased or brought back between two look-ups of a space are found where
// they are at the second: many at once (the tree is packed again) and a few on a large tree.
TEST(IndexTest, ChangesBetweenLookUpsAreFoundAtTheNext) {
  Document doc;
  Block& ps = doc.PaperSpace();
  // The window ends at x 95, so of the lines spaced ten units apart only the first ten, up to x
  // 91, can be found.
  const auto at = [&](double y) { return doc.QueryBox(ps, Box2{0, y - 0.5, 95, y + 0.5}); };
  EXPECT_TRUE(at(0).empty());
  std::vector<Line*> lines;
  for (int i = 0; i < 3000; ++i)
    lines.push_back(&ps.AddLine({i * 10.0, 0, 0}, {i * 10.0 + 1, 0, 0}));
  lines[5]->SetPoints({50, 500, 0}, {51, 500, 0});
  // A second move before any look-up: only the last position may answer, and the query at 500
  // checks that the one in between left nothing behind.
  lines[5]->SetPoints({50, 900, 0}, {51, 900, 0});
  lines[7]->Erase();
  {
    Transaction transaction(doc);
    lines[8]->Erase();
  }  // rolled back: the line comes back
  const std::vector<Entity*> bottom = {lines[0], lines[1], lines[2], lines[3],
                                       lines[4], lines[6], lines[8], lines[9]};
  EXPECT_EQ(at(0), bottom);
  EXPECT_TRUE(at(500).empty());
  EXPECT_EQ(at(900), std::vector<Entity*>{lines[5]});
  EXPECT_EQ(doc.Extents(ps), (Box2{0, 0, 29991, 900}));

  Line& late = ps.AddLine({5, 900, 0}, {6, 900, 0});
  lines[5]->SetPoints({50, 0, 0}, {51, 0, 0});
  lines[9]->Erase();
  EXPECT_EQ(at(900), std::vector<Entity*>{&late});
  EXPECT_EQ(at(0), (std::vector<Entity*>{lines[0], lines[1], lines[2], lines[3], lines[4], lines[5],
                                         lines[6], lines[8]}));
}

TEST(RevisionTest, ChangesMarkTheDocumentModifiedUntilSaved) {
  Document doc;
  EXPECT_FALSE(doc.Modified());
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(doc.Modified());
  doc.SetFullName("/tmp/plan.dxf");
  EXPECT_FALSE(doc.Modified());
  // Compared with "greater than" below, so a single edit may raise the number by more than one.
  const auto revision = doc.Revision();
  line.SetColor(1);
  EXPECT_GT(doc.Revision(), revision);
  EXPECT_TRUE(doc.Modified());
}

}  // namespace
}  // namespace duvra::cad
