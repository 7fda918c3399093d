// Texts share one stored copy of their style, form and height, and attribute references
// their definition's tag, flags and field length too, until one of them is changed; an insert keeps
// its references in one list of its own. Every value must still read back as set, for each text
// apart, through undo, redo, rollback and a file.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/entity.h"
#include "cad/error.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"
#include "cad/dxf/dxf_file.h"

namespace duvra::cad {
namespace {

struct Fields {
  std::string tag;
  int mode;
  int fieldLength;
  friend bool operator==(const Fields&, const Fields&) = default;
};

template <class AttributeLike>
Fields FieldsOf(const AttributeLike& a) {
  return {a.TagString(), a.Mode(), a.FieldLength()};
}

std::vector<Fields> FieldsOf(const Insert& insert) {
  std::vector<Fields> fields;
  for (const Attribute* a : insert.Attributes()) fields.push_back(FieldsOf(*a));
  return fields;
}

// Texts made alike share a look: a change to one changes no other, and undo brings back its own.
// An attribute's height is its definition's times the insert's y scale, whatever its sign.
TEST(TextLooks, EachTextKeepsItsOwnHeight) {
  Document doc;
  Text& first = doc.PaperSpace().AddText("A", {0, 0, 0}, 2.5);
  Text& second = doc.PaperSpace().AddText("B", {5, 0, 0}, 2.5);
  doc.Journal().BeginStep("height");
  first.SetHeight(3.75);
  doc.Journal().EndStep();
  EXPECT_EQ(first.Height(), 3.75);
  EXPECT_EQ(second.Height(), 2.5);
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(first.Height(), 2.5);
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(first.Height(), 3.75);
  EXPECT_THROW(second.SetHeight(0.0), Error);
  EXPECT_EQ(second.Height(), 2.5);

  Block& definition = doc.Blocks().Add({0, 0, 0}, "B");
  auto& level = definition.AddAttribute(0.3, 0, "Level?", {0, 0, 0}, "LEVEL", "");
  const double scales[] = {1.0, -2.0, 0.1};
  for (const double scale : scales) {
    Insert& insert = doc.PaperSpace().InsertBlock({0, 0, 0}, "B", 1, scale, 1, 0);
    EXPECT_EQ(insert.GetAttributes().at(0)->Height(), 0.3 * std::abs(scale)) << scale;
  }
  level.SetHeight(0.5);  // a definition changed later changes no reference
  EXPECT_EQ(static_cast<Insert&>(doc.PaperSpace().Item(2)).GetAttributes().at(0)->Height(), 0.3);
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Texts made alike share a look, yet each reads back its own angle bit for bit (a negative zero
// included) through undo, redo and rollback, and as written through a file; an attribute's angle is
// its definition's plus its insert's.
TEST(TextLooks, EachTextKeepsItsOwnRotation) {
  Document doc;
  const double angles[] = {0.25, -0.0, 1.5707963267948966, 1e-300, -4.0};
  std::vector<Text*> texts;
  for (const double angle : angles) {
    for (int twin = 0; twin < 2; ++twin) {
      texts.push_back(&doc.PaperSpace().AddText("A", {0, 0, 0}, 2.5));
      texts.back()->SetRotation(angle);
    }
  }
  const auto expectAngles = [&](const char* when) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(Bits(texts[i]->Rotation()), Bits(angles[i / 2])) << when << " text " << i;
  };
  expectAngles("set");
  doc.Journal().BeginStep("turn");
  texts[0]->SetRotation(0.0);
  texts[3]->SetRotation(0.25);
  doc.Journal().EndStep();
  EXPECT_EQ(Bits(texts[0]->Rotation()), 0u);
  EXPECT_EQ(Bits(texts[3]->Rotation()), Bits(0.25));
  EXPECT_EQ(Bits(texts[1]->Rotation()), Bits(0.25));  // its twin stays turned
  EXPECT_EQ(Bits(texts[2]->Rotation()), Bits(-0.0));
  ASSERT_TRUE(doc.Journal().Undo());
  expectAngles("undone");
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Bits(texts[3]->Rotation()), Bits(0.25));
  ASSERT_TRUE(doc.Journal().Undo());
  {
    Transaction transaction(doc);
    for (Text* text : texts) text->SetRotation(3.0);
    transaction.Rollback();
  }
  expectAngles("rolled back");
  EXPECT_THROW(texts[0]->SetRotation(std::nan("")), Error);
  EXPECT_EQ(Bits(texts[0]->Rotation()), Bits(angles[0]));

  Block& definition = doc.Blocks().Add({0, 0, 0}, "B");
  definition.AddAttribute(1.0, 0, "Name?", {0, 0, 0}, "NAME", "").SetRotation(0.3);
  definition.AddAttribute(1.0, 0, "Level?", {0, 1, 0}, "LEVEL", "").SetRotation(-0.0);
  const double inserts[] = {0.0, 0.2, -0.0};
  for (const double angle : inserts) {
    auto attributes = doc.PaperSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, angle).GetAttributes();
    EXPECT_EQ(Bits(attributes.at(0)->Rotation()), Bits(0.3 + angle)) << angle;
    EXPECT_EQ(Bits(attributes.at(1)->Rotation()), Bits(-0.0 + angle)) << angle;
  }

  // A file holds each angle as written, and writing what was read gives the same file.
  const std::string written = dxf::WriteDxf(doc);
  auto loaded = dxf::ReadDxf(written).document;
  EXPECT_EQ(dxf::WriteDxf(*loaded), written);
  std::vector<double> read;
  loaded->PaperSpace().ForEach([&read](Entity& entity) {
    if (entity.Type() == EntityType::Text) read.push_back(static_cast<Text&>(entity).Rotation());
  });
  ASSERT_EQ(read.size(), texts.size());
  EXPECT_NEAR(read[0], 0.25, 1e-12);
  EXPECT_EQ(read[2], 0.0);
  EXPECT_NEAR(read[9], -4.0, 1e-12);
}

// Two inserts of one definition: changing the fields of one attribute leaves the other
// attribute, the other insert and the definition as they were, and undo, redo and rollback
// bring back exactly what each had, values past sixteen bits and below zero included.
TEST(TextLooks, EachAttributeKeepsItsOwnValuesThroughUndoRedoAndRollback) {
  Document doc;
  Block& definition = doc.Blocks().Add({0, 0, 0}, "MH");
  auto& name = definition.AddAttribute(1.0, AttributeMode::kPreset, "Name?", {0, 0, 0}, "NAME", "");
  name.SetFieldLength(6);
  definition.AddAttribute(1.0, AttributeMode::kVerify, "Level?", {0, 1, 0}, "LEVEL", "");
  Insert& first = doc.PaperSpace().InsertBlock({10, 0, 0}, "MH", 1, 1, 1, 0);
  Insert& second = doc.PaperSpace().InsertBlock({20, 0, 0}, "MH", 1, 1, 1, 0);
  const std::vector<Fields> made{{"NAME", AttributeMode::kPreset, 6},
                                 {"LEVEL", AttributeMode::kVerify, 0}};
  ASSERT_EQ(FieldsOf(first), made);

  const struct {
    const char* tag;
    int mode;
    int fieldLength;
  } changes[] = {{"N2", 1 << 20, 70000}, {"N3", AttributeMode::kInvisible | 16, -3}};
  for (const auto& change : changes) {
    Attribute& changed = *first.GetAttributes().at(0);
    const Fields before = FieldsOf(changed);
    const Fields after{change.tag, change.mode, change.fieldLength};
    doc.Journal().BeginStep("change");
    changed.SetTagString(change.tag);
    changed.SetMode(change.mode);
    changed.SetFieldLength(change.fieldLength);
    doc.Journal().EndStep();
    EXPECT_EQ(FieldsOf(changed), after);
    EXPECT_EQ(FieldsOf(second), made) << change.tag;
    EXPECT_EQ(FieldsOf(name), made[0]) << change.tag;
    ASSERT_TRUE(doc.Journal().Undo());
    EXPECT_EQ(FieldsOf(changed), before) << change.tag;
    ASSERT_TRUE(doc.Journal().Redo());
    EXPECT_EQ(FieldsOf(changed), after) << change.tag;
    {
      Transaction transaction(doc);
      changed.SetMode(AttributeMode::kNormal);
      changed.SetTagString("GONE");
      transaction.Rollback();
    }
    EXPECT_EQ(FieldsOf(changed), after) << change.tag;
  }
  name.SetMode(AttributeMode::kInvisible);  // a definition changed later changes no reference
  EXPECT_EQ(FieldsOf(second), made);
  EXPECT_EQ(FieldsOf(name), (Fields{"NAME", AttributeMode::kInvisible, 6}));
}

// Every flag and field length a file may hold come back from the file as written, with the
// references in their order and the handle of the record that ends them.
TEST(TextLooks, ReferencesComeBackFromAFileAsWritten) {
  Document doc;
  doc.Blocks().Add({0, 0, 0}, "B").AddLine({0, 0, 0}, {1, 1, 0});
  Insert& many = doc.ModelSpace().InsertBlockWithoutAttributes({0, 0, 0}, "B", 1, 1, 1, 0);
  std::vector<Fields> written;
  for (int i = 0; i < 9; ++i) {  // appended one by one, as the reader does
    Attribute& a = many.AppendAttribute();
    const int fieldLength = i == 4 ? 32767 : i == 5 ? -32768 : -i;  // what a file may hold
    written.push_back({"T" + std::to_string(i), (i * 7919) % 65536, fieldLength});
    a.SetTagString(written.back().tag);
    a.SetMode(written.back().mode);
    a.SetFieldLength(written.back().fieldLength);
  }
  doc.ModelSpace().InsertBlockWithoutAttributes({5, 0, 0}, "B", 1, 1, 1, 0);

  auto loaded = dxf::ReadDxf(dxf::WriteDxf(doc)).document;
  auto& again = static_cast<Insert&>(loaded->ModelSpace().Item(0));
  EXPECT_EQ(FieldsOf(again), written);
  EXPECT_NE(again.SeqEndHandle(), 0u);
  EXPECT_EQ(again.SeqEndHandle(), many.SeqEndHandle());
  auto& none = static_cast<Insert&>(loaded->ModelSpace().Item(1));
  EXPECT_FALSE(none.HasAttributes());
  EXPECT_EQ(none.SeqEndHandle(), 0u);

  again.GetAttributes().at(3)->Erase();
  written.erase(written.begin() + 3);
  EXPECT_EQ(FieldsOf(again), written);
}

}  // namespace
}  // namespace duvra::cad
