/*
 * Exercises the drawing object model through its public calls: named tables, block definitions and
 * their inserts, entity properties and handle lookup. Each test builds its own Document, so no
 * state passes between tests and they can run in any order. Within a test the steps do depend on
 * each other, because later checks reuse references from earlier Add calls and rely on those
 * objects staying at the same address. Refused calls are checked by error code, often followed by
 * a call that must still succeed on the same document.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

// Collects names in iteration order, so one comparison checks both content and order. The table
// must yield records, not pointers, since Name() is called with a dot.
std::vector<std::string> Names(const auto& table) {
  std::vector<std::string> names;
  for (const auto& record : table) names.push_back(record.Name());
  return names;
}

TEST(LayersTest, AddIsCaseInsensitiveKeepsFirstSpellingAndTableOrder) {
  Document doc;
  // The blanks around the name are trimmed before it is stored, and the later "ERROR" resolves to
  // this same record.
  Layer& error = doc.Layers().Add(" Error ");
  EXPECT_EQ(&doc.Layers().Add("ERROR"), &error);
  EXPECT_EQ(error.Name(), "Error");
  doc.Layers().Add("sewer");
  // Layer "0" exists in a new document without being added, so it comes first.
  EXPECT_EQ(Names(doc.Layers()), (std::vector<std::string>{"0", "Error", "sewer"}));
  EXPECT_EQ(error.Color(), 7);
  EXPECT_CAD_ERROR(doc.Layers().Item("missing"), error_code::kKeyNotFound);
  // Layer colours exclude 0 and 256, which in AutoCAD's colour numbering mean ByBlock and ByLayer
  // and make sense for entities alone.
  for (int bad : {0, 256, -1}) EXPECT_CAD_ERROR(error.SetColor(bad), error_code::kInvalidInput);
  error.SetColor(21);
  EXPECT_EQ(error.Color(), 21);
}

TEST(LayersTest, EntitiesTakeTheActiveLayerAndAssignmentCreatesMissingLayers) {
  Document doc;
  doc.SetActiveLayer(doc.Layers().Add("DUVRA"));
  // The active layer is read when the entity is created; the new line's colour defers to that
  // layer instead of copying its colour.
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(line.Layer(), "DUVRA");
  EXPECT_EQ(line.Color(), kColorByLayer);
  line.SetLayer("sheet-index");
  // Finding the record here proves that SetLayer created it, with the default colour 7.
  EXPECT_EQ(doc.Layers().Item("SHEET-INDEX").Color(), 7);
  line.SetLayer("duvra");
  EXPECT_EQ(line.Layer(), "DUVRA");  // the stored spelling
  // With the option off, an unknown layer name raises an error where the same kind of call created
  // a layer above.
  doc.Options().autoCreateLayers = false;
  EXPECT_CAD_ERROR(line.SetLayer("MH-TEXT"), error_code::kKeyNotFound);
  // An entity's refused values start one step further out than a layer's: -1 and 257, not 0 and
  // 256.
  for (int bad : {-1, 257}) EXPECT_CAD_ERROR(line.SetColor(bad), error_code::kInvalidInput);
}

TEST(TextStylesTest, StandardExistsAndStyleNamesAreTrimmedAndCreated) {
  Document doc;
  EXPECT_EQ(doc.TextStyles().Item("standard").Name(), "STANDARD");
  Text& text = doc.ModelSpace().AddText("A", {0, 0, 0}, 1);
  EXPECT_EQ(text.StyleName(), "STANDARD");
  // The trailing blank is dropped and the missing style is created, with its own name as the font
  // file.
  text.SetStyleName("ROMANS ");
  EXPECT_EQ(text.StyleName(), "ROMANS");
  EXPECT_EQ(doc.TextStyles().Item("romans").FontFile(), "ROMANS");
  TextStyle& style = doc.TextStyles().Add("Romans");
  style.SetFontFile("romans.shx");
  // Add("Romans") found the existing ROMANS, so the count stays at two: STANDARD and ROMANS.
  EXPECT_EQ(doc.TextStyles().Count(), 2u);
}

TEST(BlocksTest, AddReturnsExistingDefinitionUnchangedAndLookupIsCaseInsensitive) {
  Document doc;
  Block& swd = doc.Blocks().Add({1, 2, 0}, "swd");
  swd.AddLine({0, 0, 0}, {1, 0, 0});
  // The name matches despite its case, so the new origin {5, 5, 0} is ignored and the line already
  // in the block stays.
  Block& again = doc.Blocks().Add({5, 5, 0}, "SWD");
  EXPECT_EQ(&again, &swd);
  EXPECT_EQ(again.Origin(), (Point3{1, 2, 0}));
  EXPECT_EQ(again.Count(), 1u);
  EXPECT_EQ(doc.Blocks().Item("Swd").Name(), "swd");
  EXPECT_CAD_ERROR(doc.Blocks().Item("Endblock"), error_code::kKeyNotFound);
  std::vector<std::string> names;
  // All() yields pointers, so Names() cannot be used. The two spaces are listed as block
  // definitions ahead of the added one.
  for (Block* b : doc.Blocks().All()) names.push_back(b->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"*Model_Space", "*Paper_Space", "swd"}));
}

TEST(BlocksTest, DeleteIsRefusedWhileReferencedOrForASpace) {
  Document doc;
  doc.Blocks().Add({0, 0, 0}, "Profile");
  // The reference sits in paper space, so the check in Delete() must look beyond model space.
  Insert& insert = doc.PaperSpace().InsertBlock({0, 0, 0}, "profile", 1, 1, 1, 0);
  EXPECT_CAD_ERROR(doc.Blocks().Item("Profile").Delete(), error_code::kDeleteRefused);
  EXPECT_CAD_ERROR(doc.ModelSpace().Delete(), error_code::kDeleteRefused);
  // Erasing the one insert ends the reference, which is what lets the next Delete() succeed.
  insert.Erase();
  doc.Blocks().Item("Profile").Delete();
  EXPECT_FALSE(doc.Blocks().Contains("Profile"));
  // Unlike a missing layer, a missing block is not created on use.
  EXPECT_CAD_ERROR(doc.ModelSpace().InsertBlock({0, 0, 0}, "Profile", 1, 1, 1, 0),
                   error_code::kBlockNotDefined);
  // A definition deleted with a nested insert releases the nested block.
  doc.Blocks().Add({0, 0, 0}, "Inner");
  doc.Blocks().Add({0, 0, 0}, "Outer").InsertBlock({0, 0, 0}, "Inner", 1, 1, 1, 0);
  EXPECT_CAD_ERROR(doc.Blocks().Item("Inner").Delete(), error_code::kDeleteRefused);
  doc.Blocks().Item("Outer").Delete();
  EXPECT_NO_THROW(doc.Blocks().Item("Inner").Delete());
}

TEST(BlocksTest, InsertBlockMakesAttributeReferencesFromDefinitions) {
  Document doc;
  doc.Layers().Add("MH");
  // The non-zero origin matters: it is subtracted from attribute positions before scaling and
  // rotation.
  Block& def = doc.Blocks().Add({0.1, 0, 0}, "Areablock");
  AttributeDefinition& name =
      def.AddAttribute(0.5, AttributeMode::kNormal, "Name", {1.1, 0, 0}, "MhName", "MH1");
  // The tag is given with a trailing blank and is expected back as "Length=".
  AttributeDefinition& hidden =
      def.AddAttribute(0.5, AttributeMode::kInvisible, "Len", {0.1, 1, 0}, "Length= ", "0");
  hidden.SetLayer("MH");
  hidden.SetColor(3);
  def.AddAttribute(0.5, AttributeMode::kConstant, "", {0, 0, 0}, "FIXED", "c");
  def.AddAttribute(0.5, AttributeMode::kNormal, "Name", {0, 0, 0}, "MhName", "dup");
  // Erased before the insert is made, so this definition must yield no attribute.
  def.AddAttribute(0.5, AttributeMode::kNormal, "Gone", {0, 0, 0}, "GONE", "x").Erase();
  doc.Layers().Add("AREA-BLOCK");
  doc.SetActiveLayer("AREA-BLOCK");
  // The X and Y scales differ so that the checks below can tell which one is applied to a height
  // and which to a position.
  Insert& insert =
      doc.ModelSpace().InsertBlock({10, 20, 0}, "AREABLOCK", 2, 3, 1, std::numbers::pi / 2);
  EXPECT_EQ(insert.Name(), "Areablock");
  std::vector<Attribute*> attributes = insert.GetAttributes();
  ASSERT_EQ(attributes.size(), 3u);  // constant and erased ones left out, duplicate tags kept
  const Attribute& first = *attributes[0];
  EXPECT_EQ(first.TagString(), "MhName");
  EXPECT_EQ(first.TextString(), "MH1");
  // Height follows the Y scale: 0.5 * 3 = 1.5.
  EXPECT_DOUBLE_EQ(first.Height(), 1.5);
  EXPECT_DOUBLE_EQ(first.Rotation(), std::numbers::pi / 2);
  EXPECT_NEAR(first.InsertionPoint().x, 10, 1e-12);  // (1.1 - 0.1) * 2 rotated a quarter turn
  // The offset (2, 0) turns into (0, 2), and adding the insertion point (10, 20) gives (10, 22).
  // The tolerance absorbs rounding in the rotation.
  EXPECT_NEAR(first.InsertionPoint().y, 22, 1e-12);
  EXPECT_EQ(first.Layer(), "AREA-BLOCK");  // definition on "0" takes the insert's layer
  EXPECT_EQ(attributes[1]->TagString(), "Length=");
  EXPECT_TRUE(attributes[1]->Invisible());
  // A definition on a layer other than "0" keeps that layer and its own colour.
  EXPECT_EQ(attributes[1]->Layer(), "MH");
  EXPECT_EQ(attributes[1]->Color(), 3);
  insert.SetLayer("MH");  // later changes do not reach the attributes
  EXPECT_EQ(first.Layer(), "AREA-BLOCK");
  EXPECT_EQ(name.TagString(), "MhName");
}

// Walking an insert's attributes in place gives what the copied list gives, erased ones left
// out; a definition's tag renamed later reaches new inserts only.
TEST(BlocksTest, AttributeWalkSkipsErasedAndTagsFollowTheDefinition) {
  Document doc;
  Block& def = doc.Blocks().Add({0, 0, 0}, "B");
  AttributeDefinition& first = def.AddAttribute(1, AttributeMode::kNormal, "", {0, 0, 0}, "A", "1");
  def.AddAttribute(1, AttributeMode::kNormal, "", {0, 0, 0}, "B", "2");
  def.AddAttribute(1, AttributeMode::kNormal, "", {0, 0, 0}, "C", "3");
  Insert& insert = doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0);
  // Made before the rename below, to show that existing inserts keep their old tags.
  const Insert& before = doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0);
  // Joins the tags into one string, so that a wrong order, a gap or an extra attribute shows up in
  // a single comparison.
  const auto walked = [](const Insert& i) {
    std::string tags;
    for (const Attribute* a : i.Attributes()) tags += a->TagString();
    return tags;
  };
  const std::vector<Attribute*> listed = insert.GetAttributes();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(walked(insert), "ABC");
  // Erasing the first and last makes the walk skip at both ends while the middle one remains.
  listed[0]->Erase();
  listed[2]->Erase();
  EXPECT_EQ(walked(insert), "B");
  EXPECT_EQ(insert.GetAttributes(), std::vector<Attribute*>{listed[1]});
  EXPECT_TRUE(insert.HasAttributes());
  listed[1]->Erase();
  EXPECT_EQ(walked(insert), "");
  // The answer depends on attributes not yet erased, not on how many the insert was created with.
  EXPECT_FALSE(insert.HasAttributes());

  first.SetTagString("  Renamed ");
  EXPECT_EQ(first.TagString(), "Renamed");
  EXPECT_EQ(walked(doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0)), "RenamedBC");
  EXPECT_EQ(walked(before), "ABC");
}

TEST(BlocksTest, AttributeDefinitionArgumentsAreChecked) {
  Document doc;
  Block& def = doc.Blocks().Add({0, 0, 0}, "B");
  // Each call breaks one rule: a height of zero, a tag that is empty once trimmed, a tag with an
  // inner blank, and finally valid arguments used on model space.
  EXPECT_CAD_ERROR(def.AddAttribute(0, 0, "p", {0, 0, 0}, "TAG", ""), error_code::kInvalidInput);
  EXPECT_CAD_ERROR(def.AddAttribute(1, 0, "p", {0, 0, 0}, "  ", ""), error_code::kInvalidInput);
  EXPECT_CAD_ERROR(def.AddAttribute(1, 0, "p", {0, 0, 0}, "A B", ""), error_code::kInvalidInput);
  EXPECT_CAD_ERROR(doc.ModelSpace().AddAttribute(1, 0, "p", {0, 0, 0}, "T", ""),
                   error_code::kInvalidInput);
}

TEST(EntitiesTest, ObjectNamesAndTypes) {
  Document doc;
  Block& ms = doc.ModelSpace();
  doc.Blocks().Add({0, 0, 0}, "B");
  // Holding base pointers sends the checks through the Entity interface. The array is filled by
  // successive Add calls, so earlier entities must not move when later ones are added.
  struct Case {
    Entity* entity;
    const char* objectName;
    const char* dxfName;
  } cases[] = {
      {&ms.AddLine({0, 0, 0}, {1, 0, 0}), "AcDbLine", "LINE"},
      {&ms.AddCircle({0, 0, 0}, 1), "AcDbCircle", "CIRCLE"},
      {&ms.AddText("t", {0, 0, 0}, 1), "AcDbText", "TEXT"},
      {&ms.AddPoint({0, 0, 0}), "AcDbPoint", "POINT"},
      {&ms.AddLightWeightPolyline({0, 0, 1, 1}), "AcDbPolyline", "LWPOLYLINE"},
      {&ms.AddPolyline({0, 0, 0, 1, 1, 0}), "AcDb2dPolyline", "POLYLINE"},
      {&doc.PaperSpace().AddSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}), "AcDbSolid",
       "SOLID"},
      {&ms.InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0), "AcDbBlockReference", "INSERT"},
      {&doc.PaperSpace().AddPViewport({100, 100, 0}, 50, 40), "AcDbViewport", "VIEWPORT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.entity->ObjectName(), c.objectName);
    EXPECT_EQ(c.entity->EntityName(), c.objectName);
    EXPECT_EQ(c.entity->DxfName(), c.dxfName);
    EXPECT_NE(c.entity->Handle(), 0u);
    // The lookup must return the very same object, not an equal one.
    EXPECT_EQ(doc.EntityFromHandle(c.entity->Handle()), c.entity);
  }
}

TEST(EntitiesTest, TextKeepsPointsAsSetAndStringsVerbatim) {
  Document doc;
  Text& text = doc.ModelSpace().AddText("%%c200  ", {1, 2, 3}, 0.01);
  text.SetAlignment(TextAlignment::kMiddle);
  text.SetTextAlignmentPoint({5, 6, 7});
  // Text content is not treated like a name: the trailing blanks stay and the %%c code is not
  // expanded.
  EXPECT_EQ(text.TextString(), "%%c200  ");
  // The insertion and alignment points are stored separately, so setting an alignment moves
  // neither.
  EXPECT_EQ(text.InsertionPoint(), (Point3{1, 2, 3}));
  EXPECT_EQ(text.TextAlignmentPoint(), (Point3{5, 6, 7}));
  EXPECT_CAD_ERROR(text.SetHeight(0), error_code::kInvalidInput);
  // AutoCAD numbers its text alignments 0 to 14, so 15 is the first value past the end.
  EXPECT_CAD_ERROR(text.SetAlignment(15), error_code::kInvalidInput);
  EXPECT_CAD_ERROR(doc.ModelSpace().AddText("x", {0, 0, 0}, -1), error_code::kInvalidInput);
}

TEST(EntitiesTest, PolylineMembers) {
  Document doc;
  // Twelve numbers are read as x, y, z triples, giving four vertices, the last repeating the
  // first.
  Polyline& p = doc.ModelSpace().AddPolyline({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0});
  EXPECT_EQ(p.NumberOfVertices(), 4u);
  p.SetWidth(3, 0.5, 0.5);  // the repeated closing vertex counts
  EXPECT_CAD_ERROR(p.SetWidth(4, 1, 1), error_code::kSubscriptOutOfRange);
  // The outline is a right triangle with legs of 10, so 10 * 10 / 2 = 50; the repeated vertex adds
  // no area.
  EXPECT_DOUBLE_EQ(p.Area(), 50.0);
  EXPECT_EQ(p.Coordinate(2), (Point3{10, 10, 0}));
  // Two numbers do not make up a full triple.
  EXPECT_CAD_ERROR(doc.ModelSpace().AddPolyline({0, 0}), error_code::kGenericFailure);
  LwPolyline& lw = doc.ModelSpace().AddLightWeightPolyline({0, 0, 2, 0});
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. Positive runs
  // counterclockwise, which puts the arc under a chord drawn left to right.
  lw.SetBulge(0, 1.0);  // a half circle of radius 1 below the chord
  EXPECT_NEAR(lw.Area(), std::numbers::pi / 2, 1e-12);
  // The extents must follow the arc; the vertices alone would give a minimum of 0.
  EXPECT_NEAR(lw.PlanExtents().minY, -1.0, 1e-12);
}

TEST(EntitiesTest, MembersOfAClosedDocumentRaiseNoDocument) {
  auto doc = std::make_unique<Document>();
  doc->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  // Close() ends the document's content while the Document object itself lives on, so it can still
  // be called and must answer with an error.
  doc->Close();  // its objects go with it
  EXPECT_CAD_ERROR(doc->ModelSpace(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc->Name(), error_code::kNoDocument);
}

TEST(HandlesTest, AssignedHandlesAreUniqueAndTheSeedRises) {
  Document doc;
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  Line& other = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  doc.AssignHandle(line, 0x2A0);
  // Handle text is uppercase hexadecimal without a prefix, while the lookup accepts lowercase too.
  EXPECT_EQ(line.HandleText(), "2A0");
  EXPECT_EQ(&doc.HandleToObject("2a0"), &line);
  EXPECT_CAD_ERROR(doc.AssignHandle(other, 0x2A0), error_code::kInvalidInput);
  // Assigning a handle by hand pushes the seed past it, so a generated handle cannot collide with
  // it later.
  EXPECT_GT(doc.NewHandle(), 0x2A0u);
  EXPECT_CAD_ERROR(doc.HandleToObject("FFFFF"), error_code::kKeyNotFound);
  EXPECT_EQ(line.OwnerHandle(), doc.ModelSpace().Handle());
}

// Handles near the others and far beyond them (as a file may hold): each finds its object, a
// handle given up finds nothing, and one in use is refused, wherever it lies.
TEST(HandlesTest, NearAndFarHandlesFindTheirObjects) {
  Document doc;
  // Deliberately unsorted, mixing neighbours such as 0x400 and 0x401 with values far apart.
  const HandleId kHandles[] = {0x400, 0x7FFFFFFFFFFFull, 0x5000, 0x20000, 0x401, 0xFFFFFFFFFull};
  std::vector<Line*> lines;
  for (const HandleId handle : kHandles) {
    Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    doc.AssignHandle(line, handle);
    lines.push_back(&line);
  }
  for (std::size_t k = 0; k < std::size(kHandles); ++k) {
    EXPECT_EQ(doc.ObjectFromHandle(kHandles[k]), lines[k]) << k;
    // The target is a block, not a line, so uniqueness is tested across different kinds of object.
    EXPECT_CAD_ERROR(doc.AssignHandle(doc.ModelSpace(), kHandles[k]), error_code::kInvalidInput);
  }
  // Many handles given out after the far ones: the near ones stay found.
  for (int k = 0; k < 20'000; ++k) doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  // Moving to a new handle must release the old one. An unknown handle gives a null pointer here,
  // where HandleToObject raises an error.
  doc.AssignHandle(*lines[0], 0x600);
  EXPECT_EQ(doc.ObjectFromHandle(0x400), nullptr);
  EXPECT_EQ(doc.ObjectFromHandle(0x600), lines[0]);
  // This move goes from the far range into the near one.
  doc.AssignHandle(*lines[1], 0x30000);
  EXPECT_EQ(doc.ObjectFromHandle(0x7FFFFFFFFFFFull), nullptr);
  EXPECT_EQ(doc.ObjectFromHandle(0x30000), lines[1]);
  // Starts at 2 because the first two lines have been given new handles; the others must be
  // unaffected.
  for (std::size_t k = 2; k < std::size(kHandles); ++k)
    EXPECT_EQ(doc.ObjectFromHandle(kHandles[k]), lines[k]) << k;
}

}  // namespace
}  // namespace duvra::cad
