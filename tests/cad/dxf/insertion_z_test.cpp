// Texts and inserts keep the z of their insertion point apart only while it is not 0: it must
// still read back exactly as set, through moves, undo, redo, rollback and a file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"

namespace duvra::cad {
namespace {

bool SameBits(const Point3& a, const Point3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each z, 0 and -0.0 included, comes back bit for bit from a text, an insert and its attribute,
// as made, moved, undone, redone and rolled back, and the extended data that shares the place
// where a z is kept apart stays when the z goes back to 0.
TEST(InsertionZ, ReadsBackBitForBit) {
  const double zs[] = {0.0, -0.0, 2.5, -1e-300};
  for (const double z : zs) {
    SCOPED_TRACE(z);
    Document doc;
    doc.Blocks().Add({0, 0, 0}, "B").AddAttribute(1.0, 0, "P", {0, 0, 0}, "T", "v");
    const Point3 at{1, 2, z}, moved{1, 2, std::signbit(z) || z != 0 ? 0.0 : 7.0};
    Text& text = doc.PaperSpace().AddText("A", at, 2.5);
    text.SetXData({1001, 1000}, {Value("APP"), Value("kept")});
    Insert& insert = doc.PaperSpace().InsertBlock(at, "B", 1, 1, 1, 0);
    const Attribute& attribute = *insert.GetAttributes().at(0);
    const auto expectAt = [&](const Point3& p, const char* when) {
      EXPECT_TRUE(SameBits(text.InsertionPoint(), p)) << when;
      EXPECT_TRUE(SameBits(text.TextAlignmentPoint(), p)) << when;
      EXPECT_TRUE(SameBits(insert.InsertionPoint(), p)) << when;
      EXPECT_EQ(text.GetXData("APP").values.size(), 2u) << when;
    };
    expectAt(at, "made");
    EXPECT_TRUE(SameBits(attribute.InsertionPoint(), {1, 2, z + 0.0}));

    doc.Journal().BeginStep("move");
    text.SetInsertionPoint(moved);
    text.SetTextAlignmentPoint(moved);
    insert.SetInsertionPoint(moved);
    doc.Journal().EndStep();
    expectAt(moved, "moved");
    ASSERT_TRUE(doc.Journal().Undo());
    expectAt(at, "undone");
    ASSERT_TRUE(doc.Journal().Redo());
    expectAt(moved, "redone");
    ASSERT_TRUE(doc.Journal().Undo());
    {
      Transaction transaction(doc);
      text.SetInsertionPoint(moved);
      text.SetTextAlignmentPoint(moved);
      insert.SetInsertionPoint(moved);
      transaction.Rollback();
    }
    expectAt(at, "rolled back");

    // A file holds the z as written, and writing what was read gives the same file.
    const std::string written = dxf::WriteDxf(doc);
    auto loaded = dxf::ReadDxf(written).document;
    EXPECT_EQ(dxf::WriteDxf(*loaded), written);
    loaded->PaperSpace().ForEach([z](Entity& entity) {
      if (entity.Type() == EntityType::Text) {
        EXPECT_EQ(static_cast<Text&>(entity).InsertionPoint().z, z);
      } else if (entity.Type() == EntityType::Insert) {
        EXPECT_EQ(static_cast<Insert&>(entity).InsertionPoint().z, z);
      }
    });
  }
}

}  // namespace
}  // namespace duvra::cad
