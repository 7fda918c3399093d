// A text keeps its alignment point apart only while it differs from its insertion point: the
// points must still read back exactly as they were set, through moves, undo, redo and rollback.

#include <cmath>
#include <cstddef>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"
#include "support/address_sanitizer.h"

namespace duvra::cad {
namespace {

void ExpectSameBits(const Point3& actual, const Point3& expected, const char* what) {
  EXPECT_TRUE(actual.x == expected.x && std::signbit(actual.x) == std::signbit(expected.x) &&
              actual.y == expected.y && actual.z == expected.z)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(TextPoints, AlignmentPointReadsBackAsSet) {
  Document doc;
  const Point3 p{1, 2, 0}, q{5, 6, 0}, r{9, 9, 1};
  Text& text = doc.PaperSpace().AddText("A", p, 2.5);
  ExpectSameBits(text.TextAlignmentPoint(), p, "made");
  text.SetInsertionPoint(q);  // the alignment point stays where it was
  ExpectSameBits(text.InsertionPoint(), q, "moved");
  ExpectSameBits(text.TextAlignmentPoint(), p, "moved");
  text.SetTextAlignmentPoint(q);
  text.SetInsertionPoint(r);
  ExpectSameBits(text.TextAlignmentPoint(), q, "moved again");
  text.SetInsertionPoint({0, 0, 0});
  text.SetTextAlignmentPoint({-0.0, 0, 0});  // equal, but written with its sign
  ExpectSameBits(text.TextAlignmentPoint(), {-0.0, 0, 0}, "negative zero");
  ExpectSameBits(text.InsertionPoint(), {0, 0, 0}, "positive zero");
}

// A text made before the step is kept by its points; an attribute by a whole copy; a
// transaction rolls back from copies too.
TEST(TextPoints, UndoRedoAndRollbackBringBackBothPoints) {
  Document doc;
  Block& definition = doc.Blocks().Add({0, 0, 0}, "B");
  definition.AddAttribute(1.0, 0, "P", {1, 1, 0}, "T", "v");
  const Point3 p{1, 2, 0}, q{5, 6, 0};
  Text& text = doc.PaperSpace().AddText("A", p, 2.5);
  Insert& insert = doc.PaperSpace().InsertBlock({10, 10, 0}, "B", 1, 1, 1, 0);
  Attribute& attribute = *insert.GetAttributes().at(0);
  ExpectSameBits(attribute.TextAlignmentPoint(), {11, 11, 0}, "attribute made");

  doc.Journal().BeginStep("move");
  text.SetInsertionPoint(q);
  text.SetTextAlignmentPoint(q);
  attribute.SetTextAlignmentPoint(q);
  doc.Journal().EndStep();
  ASSERT_TRUE(doc.Journal().Undo());
  ExpectSameBits(text.InsertionPoint(), p, "undone");
  ExpectSameBits(text.TextAlignmentPoint(), p, "undone");
  ExpectSameBits(attribute.TextAlignmentPoint(), {11, 11, 0}, "attribute undone");
  ASSERT_TRUE(doc.Journal().Redo());
  ExpectSameBits(text.TextAlignmentPoint(), q, "redone");
  ExpectSameBits(attribute.TextAlignmentPoint(), q, "attribute redone");

  {
    Transaction transaction(doc);
    text.SetTextAlignmentPoint(p);
    attribute.SetInsertionPoint(p);
    transaction.Rollback();
  }
  ExpectSameBits(text.TextAlignmentPoint(), q, "rolled back");
  ExpectSameBits(attribute.InsertionPoint(), {11, 11, 0}, "attribute rolled back");
}

// What the drawings of many sheets hold millions of: each costs no more than it holds. (Under
// the address sanitizer near pointers are plain pointers, of 8 bytes.)
TEST(TextPoints, TextsAttributesAndInsertsStaySmall) {
#if defined(DUVRA_ADDRESS_SANITIZER)
  constexpr std::size_t kTextBytes = 96, kLineBytes = 104;
#else
  constexpr std::size_t kTextBytes = 80, kLineBytes = 96;
#endif
  EXPECT_LE(sizeof(Text), kTextBytes);
  EXPECT_LE(sizeof(Attribute), kTextBytes);
  EXPECT_LE(sizeof(Insert), kTextBytes);
  EXPECT_LE(sizeof(Line), kLineBytes);
}

}  // namespace
}  // namespace duvra::cad
