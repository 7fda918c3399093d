/*
 * Attributes of a block insert are looked up here by tag, without regard to case or surrounding
 * blanks, first as a list of every match and then as a single text.
 */
#include "acad/block_attributes.h"

#include <gtest/gtest.h>

#include "cad/document.h"

namespace duvra::acad {
namespace {

// A block with two attributes of one tag in different cases and one of another tag.
struct TaggedBlock {
  cad::Document doc;
  cad::Insert* insert = nullptr;
  TaggedBlock() {
    cad::Block& block = doc.Blocks().Add({0, 0, 0}, "B");
    block.AddAttribute(0.1, cad::AttributeMode::kNormal, "", {0, 0, 0}, "Slope", "first");
    block.AddAttribute(0.1, cad::AttributeMode::kNormal, "", {0, 1, 0}, "Dia", "300");
    block.AddAttribute(0.1, cad::AttributeMode::kNormal, "", {0, 2, 0}, "SLOPE", "second");
    // The insert is made after the attributes are defined, so that it carries them; the lookups
    // read the insert and not the block.
    insert = &doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0);
  }
};

TEST(BlockAttributes, TagsMatchTrimmedInAnyCase) {
  TaggedBlock b;
  EXPECT_EQ(TagKey("  Mh Name "), "MH NAME");
  const std::vector<cad::Attribute*> slopes = AttributesTagged(*b.insert, " slope ");
  ASSERT_EQ(slopes.size(), 2u);
  EXPECT_EQ(slopes[0]->TextString(), "first");
  EXPECT_EQ(slopes[1]->TextString(), "second");
  // Tags are compared whole: one extra character after a known tag finds nothing.
  EXPECT_TRUE(AttributesTagged(*b.insert, "SLOPE1").empty());
}

TEST(BlockAttributes, TaggedTextIsTheLastOfTheTagOrThePreviousText) {
  TaggedBlock b;
  EXPECT_EQ(TaggedText(*b.insert, "slope", "before"), "second");
  EXPECT_EQ(TaggedText(*b.insert, "dia", ""), "300");
  EXPECT_EQ(TaggedText(*b.insert, "PACK", "before"), "before");
}

}  // namespace
}  // namespace duvra::acad
