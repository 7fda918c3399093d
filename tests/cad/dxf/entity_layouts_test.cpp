// Every entity type with every field of its record set, written and read back: each field read
// back must equal the field written, as the type's layout of group codes declares it. The same
// for the groups every entity starts with and for the LAYER, LTYPE and STYLE table records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/entity_layouts.h"

namespace duvra::dxf {
namespace {

using cad::Point3;

// The rows of `layout` whose fields differ between `written` and `read`, compared as the file
// holds them (an angle in degrees stands for more than one double of radians); "a member no row
// holds" when the records differ where no row looks.
// GCC at -O3 follows the member pointer of a kind of row the record has none of into a read of
// the record, and warns of a value that may be uninitialized: a false alarm.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// `read` is a copy because angles that agree are overwritten in it before the whole records are
// compared. An empty result means that the records are equal.
template <class Record>
std::vector<std::string> Differences(Layout<Record> layout, const Record& written, Record read) {
  std::vector<std::string> differences;
  for (const Field<Record>& field : layout) {
    bool same = true;
    switch (field.kind) {
      case FieldKind::Subclass:
      case FieldKind::Fixed:
      // The `continue` goes on to the next row, so these kinds never report a group of their own.
      // A lost item shows up only in the comparison of whole records at the end.
      case FieldKind::Items: continue;  // items are compared with the whole record
      case FieldKind::Point:
      case FieldKind::Point2: same = written.*field.point == read.*field.point; break;
      case FieldKind::Real: same = written.*field.real == read.*field.real; break;
      case FieldKind::Angle:
        // Radians are turned to degrees for the file and back, which may change the last bits.
        // Comparing in degrees accepts that rounding and nothing more.
        same = DegreesFromRadians(written.*field.real) == DegreesFromRadians(read.*field.real);
        // Without this the rounding just accepted would make the whole records differ below and be
        // reported as a member no row holds.
        if (same) read.*field.real = written.*field.real;
        break;
      case FieldKind::Integer: same = written.*field.integer == read.*field.integer; break;
      case FieldKind::Text: same = written.*field.text == read.*field.text; break;
    }
    if (!same) differences.push_back("group " + std::to_string(field.code));
  }
  // Asked only when no row differed, as a difference already named would make the whole records
  // differ as well.
  if (differences.empty() && !(written == read)) differences.push_back("a member no row holds");
  return differences;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The layout is a template argument, so each instance is a plain function of two entities that
// fits Case::differences. The casts are unchecked: both entities must already be known to be of
// EntityClass.
template <class EntityClass, const auto& layout>
std::vector<std::string> RecordDifferences(const cad::Entity& written, const cad::Entity& read) {
  // The record type is whatever RecordOf gives for the class, so a case names only the class and
  // its layout.
  return Differences<decltype(RecordOf(std::declval<const EntityClass&>()))>(
      layout, RecordOf(static_cast<const EntityClass&>(written)),
      RecordOf(static_cast<const EntityClass&>(read)));
}

// Compares the polyline's own record first, then its vertices pair by pair, since these are
// records of their own with their own layout.
std::vector<std::string> PolylineDifferences(const cad::Entity& written, const cad::Entity& read) {
  const auto& a = static_cast<const cad::Polyline&>(written);
  const auto& b = static_cast<const cad::Polyline&>(read);
  std::vector<std::string> differences = RecordDifferences<cad::Polyline, kPolylineLayout>(a, b);
  // The loop below indexes both lists by the same number, so unequal lengths must end the
  // comparison here. The count is then reported alone.
  if (a.Vertices().size() != b.Vertices().size()) return {"the number of vertices"};
  // Each difference gets its vertex number in front; a lost bulge of the second vertex reads
  // "vertex 1 group 42".
  for (std::size_t i = 0; i < a.Vertices().size(); ++i)
    for (const std::string& difference : Differences<VertexRecord>(
             kVertexLayout, RecordOf(a, a.Vertices()[i]), RecordOf(b, b.Vertices()[i])))
      differences.push_back("vertex " + std::to_string(i) + " " + difference);
  return differences;
}

// Compares the loops and the outer flag directly, without a layout, so a difference is named by
// the member and not by a group code.
std::vector<std::string> RegionDifferences(const cad::Entity& written, const cad::Entity& read) {
  const auto& a = static_cast<const cad::Region&>(written);
  const auto& b = static_cast<const cad::Region&>(read);
  std::vector<std::string> differences;
  if (a.Loops() != b.Loops()) differences.push_back("loops");
  if (a.IsOuter() != b.IsOuter()) differences.push_back("outer");
  return differences;
}

// An opaque entity has no fields to tell apart: its name and its list of groups must come back the
// same, in the same order.
std::vector<std::string> OpaqueDifferences(const cad::Entity& written, const cad::Entity& read) {
  const auto& a = static_cast<const cad::OpaqueEntity&>(written);
  const auto& b = static_cast<const cad::OpaqueEntity&>(read);
  if (a.DxfName() != b.DxfName() || a.Codes() != b.Codes()) return {"kept groups"};
  return {};
}

// Fills what the three kinds of text have in common. The height, rotation, width factor, oblique
// angle and thickness all differ, so a value read into the wrong one of them shows. The %%c must
// come back as typed, not turned into a sign.
void SetTextFields(cad::TextEntity& text) {
  text.SetTextString("DN 300 %%c");
  text.SetInsertionPoint({10.5, 20.25, 1.5});
  text.SetTextAlignmentPoint({11.5, 21.25, 1.5});
  text.SetAlignment(7);  // top centre: both alignment codes other than 0
  text.SetHeight(2.5);
  text.SetRotation(0.375);
  text.SetStyleName("Narrow");
  text.SetScaleFactor(0.75);
  text.SetObliqueAngle(0.25);
  text.SetTextGenerationFlag(2);
  cad::EntityFileProps props;
  props.thickness = 0.5;
  text.SetFileProps(props);
}

// Thickness, and a tilted plane where the entity keeps it (others are turned into the world).
void SetThickness(cad::Entity& entity, bool tilted) {
  cad::EntityFileProps props;
  props.thickness = 1.25;
  // The direction has length 1 (0.36 + 0.64), so bringing it to unit length leaves it as it is.
  if (tilted) props.extrusion = {0.6, 0, 0.8};
  entity.SetFileProps(props);
}

// Makes the block that an insert refers to by name, so it must be called before the insert is
// added. A case calls it once, on a document of its own.
cad::Block& Definition(cad::Document& doc) {
  cad::Block& block = doc.Blocks().Add({1, 2, 0}, "MANHOLE");
  block.AddCircle({1, 2, 0}, 0.6);
  return block;
}

// One entity type's part of the round trip: how to make it and how to compare it with what was
// read.
struct Case {
  cad::EntityType type;
  // Makes the entity with every field set and gives it.
  std::function<cad::Entity&(cad::Document&)> make;
  // Takes the written entity first, then the read one, and gives an empty list when they are
  // equal. Both must be of `type`, as the functions used here cast without checking.
  std::function<std::vector<std::string>(const cad::Entity&, const cad::Entity&)> differences;
};

// Holds one case for each entity type; their order does not matter because the test looks them up
// by type. A new member of a record should be given a value here that differs from its default, or
// losing it would go unnoticed.
std::vector<Case> Cases() {
  using cad::EntityType;
  return {
      {EntityType::Line,
       [](cad::Document& doc) -> cad::Entity& {
         auto& line = doc.ModelSpace().AddLine({1.5, 2.25, 3}, {4.5, 5.75, 6});
         SetThickness(line, true);
         return line;
       },
       RecordDifferences<cad::Line, kLineLayout>},
      {EntityType::Circle,
       [](cad::Document& doc) -> cad::Entity& {
         auto& circle = doc.ModelSpace().AddCircle({1.5, 2.25, 3}, 4.125);
         SetThickness(circle, false);
         return circle;
       },
       RecordDifferences<cad::Circle, kCircleLayout>},
      {EntityType::Arc,
       [](cad::Document& doc) -> cad::Entity& {
         // Starts from an empty arc, so the centre, radius and angles all come from the setters.
         auto& arc = static_cast<cad::Arc&>(doc.ModelSpace().AddEmpty(EntityType::Arc));
         arc.SetCenter({1.5, 2.25, 3});
         arc.SetRadius(4.125);
         arc.SetAngles(0.5, 2.25);
         SetThickness(arc, false);
         return arc;
       },
       RecordDifferences<cad::Arc, kArcLayout>},
      {EntityType::Text,
       [](cad::Document& doc) -> cad::Entity& {
         // The text, point and height given here are placeholders that SetTextFields replaces.
         auto& text = doc.ModelSpace().AddText("x", {0, 0, 0}, 1);
         SetTextFields(text);
         return text;
       },
       RecordDifferences<cad::Text, kTextLayout>},
      {EntityType::AttributeDefinition,
       [](cad::Document& doc) -> cad::Entity& {
         // The definition lives inside the block and not in model space, so this case also takes
         // the round trip through a block's contents. The arguments are placeholders again,
         // replaced below.
         auto& definition = Definition(doc).AddAttribute(1, 0, "p", {0, 0, 0}, "T", "");
         SetTextFields(definition);
         definition.SetTagString("DIAMETER");
         definition.SetPromptString("Pipe diameter?");
         // Two modes together show that the value is kept as a set of bits and not as a single
         // choice.
         definition.SetMode(cad::AttributeMode::kInvisible | cad::AttributeMode::kPreset);
         definition.SetFieldLength(12);
         return definition;
       },
       RecordDifferences<cad::AttributeDefinition, kAttributeDefinitionLayout>},
      {EntityType::Attribute,
       [](cad::Document& doc) -> cad::Entity& {
         Definition(doc);
         auto& insert =
             doc.ModelSpace().InsertBlockWithoutAttributes({0, 0, 0}, "MANHOLE", 1, 1, 1, 0);
         // The block defines no attributes, so the insert starts without any and this one is added
         // by hand. The case gives back the attribute, not the insert that carries it.
         auto& attribute = insert.AppendAttribute();
         SetTextFields(attribute);
         attribute.SetTagString("LEVEL");
         attribute.SetMode(cad::AttributeMode::kVerify);
         attribute.SetFieldLength(8);
         return attribute;
       },
       RecordDifferences<cad::Attribute, kAttributeLayout>},
      {EntityType::Point,
       [](cad::Document& doc) -> cad::Entity& {
         auto& point = doc.ModelSpace().AddPoint({1.5, 2.25, 3});
         SetThickness(point, true);
         return point;
       },
       RecordDifferences<cad::PointEntity, kPointLayout>},
      {EntityType::LwPolyline,
       [](cad::Document& doc) -> cad::Entity& {
         auto& polyline = doc.ModelSpace().AddLightWeightPolyline({0, 0, 10, 0, 10, 5});
         // The call above gives only x and y for each vertex. Setting the vertices again adds
         // their other values, one of them negative, so that a lost sign shows too.
         polyline.SetVertices({{0, 0, 0.5, 0.75, 0.25}, {10, 0, 0, 0, 0}, {10, 5, 0, 0, -0.5}});
         polyline.SetClosed(true);
         polyline.SetFlags(128);
         polyline.SetElevation(3.5);
         polyline.SetConstantWidth(0.125);
         SetThickness(polyline, true);
         return polyline;
       },
       RecordDifferences<cad::LwPolyline, kLwPolylineLayout>},
      {EntityType::Polyline,
       [](cad::Document& doc) -> cad::Entity& {
         auto& polyline = doc.ModelSpace().AddPolyline({0, 0, 2, 10, 0, 2, 10, 5, 2});
         // Works on a copy of the vertices, so the changes take effect only when SetVertices puts
         // them back. Each vertex gets other fields than its neighbours, which shows a value that
         // lands on the wrong vertex.
         std::vector<cad::PolylineVertex> vertices = polyline.Vertices();
         vertices[0].startWidth = 0.5;
         vertices[0].endWidth = 0.75;
         vertices[1].bulge = 0.25;
         vertices[2].flags = 32;
         polyline.SetVertices(vertices);
         polyline.SetClosed(true);
         polyline.SetFlags(128);
         // The same height as the z of all three vertices, so the two do not contradict each
         // other.
         polyline.SetElevation(2);
         polyline.SetDefaultWidths(0.125, 0.25);
         SetThickness(polyline, false);
         return polyline;
       },
       PolylineDifferences},
      {EntityType::Region,
       [](cad::Document& doc) -> cad::Entity& {
         // Two loops of three points each: the bounds between loops must survive, not just the run
         // of six points.
         auto& region = doc.ModelSpace().AddRegionFromLoops(
             {{{0, 0, 1}, {4, 0, 1}, {4, 3, 1}}, {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}});
         region.SetOuter(true);
         return region;
       },
       RegionDifferences},
      {EntityType::Solid,
       [](cad::Document& doc) -> cad::Entity& {
         // No two corners are equal, so corners that come back in another order are noticed.
         auto& solid = doc.ModelSpace().AddSolid({0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {2, 3.5, 1});
         SetThickness(solid, false);
         return solid;
       },
       RecordDifferences<cad::Solid, kSolidLayout>},
      {EntityType::Insert,
       [](cad::Document& doc) -> cad::Entity& {
         Definition(doc);
         // The three scales differ, so one taken for another cannot pass.
         return doc.ModelSpace().InsertBlockWithoutAttributes({5.5, 6.25, 1}, "MANHOLE", 2, 3, 4,
                                                              0.5);
       },
       RecordDifferences<cad::Insert, kInsertLayout>},
      {EntityType::Viewport,
       [](cad::Document& doc) -> cad::Entity& {
         // The only case made in paper space; the lookup by handle finds it there as well.
         auto& viewport = doc.PaperSpace().AddPViewport({100, 80, 0}, 150, 90);
         viewport.SetStatus(2);
         viewport.SetId(3);
         viewport.SetViewCenter({500.5, 700.25, 0});
         viewport.SetViewHeight(45);
         viewport.SetTwistAngle(0.25);
         return viewport;
       },
       RecordDifferences<cad::Viewport, kViewportLayout>},
      {EntityType::Opaque,
       [](cad::Document& doc) -> cad::Entity& {
         // The groups are pairs of code and text. The numbers stay text, so "1.5" must come back
         // letter for letter.
         return doc.ModelSpace().AddOpaque(
             "ELLIPSE", {{100, "AcDbEntity"}, {100, "AcDbEllipse"}, {10, "1.5"}, {40, "0.5"}});
       },
       OpaqueDifferences},
  };
}

// Goes through the program's own table of types and not through the cases, so a type added there
// without a case here fails. Each type gets a document of its own, written to text and read back
// in memory.
TEST(EntityLayouts, EveryFieldOfEveryTypeReadsBackAsWritten) {
  const std::vector<Case> cases = Cases();
  for (const cad::EntityTypeInfo& info : cad::kEntityTypes) {
    // The opaque type has no DXF name of its own in the table, so it needs a word to show in a
    // failure.
    SCOPED_TRACE(info.dxfName.empty() ? "opaque" : std::string(info.dxfName));
    const Case* found = nullptr;
    for (const Case& c : cases)
      if (c.type == info.type) found = &c;
    ASSERT_NE(found, nullptr) << "no case of this type";
    cad::Document doc("fields.dxf");
    const cad::Entity& written = found->make(doc);
    ReadResult read = ReadDxf(WriteDxf(doc));
    // The handle ties the two entities together, so the reader must keep handles as written. The
    // cast also gives null when the handle belongs to something that is no entity.
    const auto* back =
        dynamic_cast<const cad::Entity*>(read.document->ObjectFromHandle(written.Handle()));
    ASSERT_NE(back, nullptr);
    // Has to come before the comparison, whose casts rely on the type being right.
    ASSERT_EQ(back->Type(), info.type);
    EXPECT_EQ(found->differences(written, *back), std::vector<std::string>());
  }
}

// The reader's and writer's tables by entity type refuse to compile out of order.
struct TypeEntry {
  cad::EntityType type;
};
// An array cannot be returned from a function, so Swapped gives it wrapped in a struct.
struct TypeTable {
  TypeEntry entries[std::size(cad::kEntityTypes)];
};
// A table in the types' order, then with entries a and b swapped.
constexpr TypeTable Swapped(std::size_t a, std::size_t b) {
  TypeTable table{};
  for (std::size_t i = 0; i < std::size(table.entries); ++i)
    table.entries[i] = {cad::kEntityTypes[i].type};
  // Equal indices change nothing, which is how Swapped(0, 0) gives the table in order.
  std::swap(table.entries[a], table.entries[b]);
  return table;
}
// Its one entry is in the right place, so only its length can make the check refuse it.
constexpr TypeEntry kOneShort[] = {{cad::EntityType::Line}};
static_assert(ByTypeInOrder(Swapped(0, 0).entries));
// Two neighbours far down the table, so a check that looks only at the first entries would not do.
// An index past the end would not compile, so the table must have at least 14 types.
static_assert(!ByTypeInOrder(Swapped(12, 13).entries));
static_assert(!ByTypeInOrder(kOneShort));

// Compares addresses and not values, so the entity must belong to this very document; one from the
// document read back would never be found in the written one.
bool InPaperSpace(cad::Document& doc, const cad::Entity& entity) {
  bool found = false;
  doc.PaperSpace().ForEach([&](const cad::Entity& e) { found = found || &e == &entity; });
  return found;
}

// Collects what kCommonLayout describes from its separate places: the file properties, the layer
// and colour, and the space, which has to be searched for.
CommonRecord CommonOf(cad::Document& doc, const cad::Entity& entity) {
  return CommonRecordOf(entity.FileProps(), entity.Layer(), entity.Color(),
                        InPaperSpace(doc, entity));
}

TEST(EntityLayouts, EveryCommonGroupReadsBackAsWritten) {
  cad::Document doc("common.dxf");
  doc.Layers().Add("SEWER-A");
  doc.Linetypes().Add("DASHED");
  cad::EntityFileProps props;
  props.linetype = "DASHED";
  props.linetypeScale = 2.5;
  props.lineweight = 35;
  // The three colour bytes FF, 80 and 40 differ, so an exchange of red and blue would show.
  props.trueColor = 0x00FF8040;
  props.thickness = 1.25;
  props.extrusion = {0.6, 0, 0.8};  // a line keeps its plane
  props.invisible = true;
  // One line in each space with the same properties, so that the group telling paper from model
  // space is tested with both of its values.
  cad::Line& model = doc.ModelSpace().AddLine({1, 2, 3}, {4, 5, 6});
  cad::Line& paper = doc.PaperSpace().AddLine({1, 2, 0}, {4, 5, 0});
  for (cad::Line* line : {&model, &paper}) {
    line->SetLayer("SEWER-A");
    // The indexed colour is set beside the true colour, and each must come back on its own.
    line->SetColor(5);
    line->SetFileProps(props);
  }
  ReadResult read = ReadDxf(WriteDxf(doc));
  for (const cad::Line* written : {&model, &paper}) {
    const auto* back =
        dynamic_cast<const cad::Entity*>(read.document->ObjectFromHandle(written->Handle()));
    ASSERT_NE(back, nullptr);
    const CommonRecord expected = CommonOf(doc, *written);
    // Checks the expected record itself first: if the search of paper space always failed, both
    // sides would hold 0 and the comparison below would pass for nothing.
    EXPECT_EQ(expected.paper, written == &paper ? 1 : 0);
    EXPECT_EQ(Differences<CommonRecord>(kCommonLayout, expected, CommonOf(*read.document, *back)),
              std::vector<std::string>());
  }
}

TEST(EntityLayouts, EveryFieldOfTheLayerLinetypeAndStyleRecordsReadsBackAsWritten) {
  cad::Document doc("tables.dxf");
  // Made before the layer, which refers to it by name.
  cad::Linetype& linetype = doc.Linetypes().Add("DASHED");
  linetype.SetFlags(64);
  linetype.SetDescription("Dashed __ __ __");
  // The repeated code 49 shows that order and duplicates are kept. The groups agree with each
  // other: 73 gives two elements, and 40 their total length, 0.5 + 0.25 = 0.75.
  linetype.SetPattern({{72, "65"}, {73, "2"}, {40, "0.75"}, {49, "0.5"}, {49, "-0.25"}});
  cad::Layer& layer = doc.Layers().Add("SEWER-A");
  layer.SetFlags(64);
  layer.SetColor(5);
  // DXF marks a layer that is off by a negative colour number, so colour 5 and "off" share one
  // group as -5 and must come apart again when read.
  layer.SetLayerOn(false);
  // DXF holds frozen and locked as bits 1 and 4 of the layer's flags, next to the 64 set above, so
  // none of the three may overwrite another.
  layer.SetFreeze(true);
  layer.SetLock(true);
  layer.SetLinetype("DASHED");
  layer.SetPlottable(false);
  layer.SetLineweight(35);
  cad::TextStyle& style = doc.TextStyles().Add("NARROW");
  style.SetFlags(4);
  style.SetHeight(2.5);
  style.SetWidth(0.75);
  style.SetObliqueAngle(0.25);
  style.SetTextGenerationFlag(2);
  // Differs from the fixed height of 2.5, so the two heights cannot be taken for each other.
  style.SetLastHeight(3.5);
  style.SetFontFile("romans.shx");
  style.SetBigFontFile("bigfont.shx");

  ReadResult read = ReadDxf(WriteDxf(doc));
  // Table records are looked up by name here, not by handle. The pointers are checked below before
  // they are followed.
  const cad::Layer* layerBack = read.document->Layers().Find("SEWER-A");
  const cad::Linetype* linetypeBack = read.document->Linetypes().Find("DASHED");
  const cad::TextStyle* styleBack = read.document->TextStyles().Find("NARROW");
  ASSERT_NE(layerBack, nullptr);
  ASSERT_NE(linetypeBack, nullptr);
  ASSERT_NE(styleBack, nullptr);
  const std::vector<std::string> none;
  EXPECT_EQ(Differences<LayerRecord>(kLayerLayout, RecordOf(layer), RecordOf(*layerBack)), none);
  EXPECT_EQ(
      Differences<LinetypeRecord>(kLinetypeLayout, RecordOf(linetype), RecordOf(*linetypeBack)),
      none);
  // Differences has no message of its own for items, so the pattern is also compared directly and
  // a failure points at it.
  EXPECT_EQ(linetypeBack->Pattern(), linetype.Pattern());
  EXPECT_EQ(Differences<StyleRecord>(kStyleLayout, RecordOf(style), RecordOf(*styleBack)), none);
}

}  // namespace
}  // namespace duvra::dxf
