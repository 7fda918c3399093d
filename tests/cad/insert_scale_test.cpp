// An insert keeps its scale factors apart only while one of them is not 1: they must still read
// back exactly as set, through changes, undo, redo and rollback, and its extents follow them.

#include <cmath>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"

namespace duvra::cad {
namespace {

struct Scale {
  double x, y, z;
};

void ExpectScale(const Insert& insert, const Scale& expected, const char* what) {
  EXPECT_TRUE(insert.XScaleFactor() == expected.x && insert.YScaleFactor() == expected.y &&
              insert.ZScaleFactor() == expected.z)
      << what << ": " << insert.XScaleFactor() << ", " << insert.YScaleFactor() << ", "
      << insert.ZScaleFactor();
}

// A definition whose line runs 2 units either side of its base point, and one attribute.
Block& Definition(Document& doc) {
  Block& definition = doc.Blocks().Add({1, 1, 0}, "B");
  definition.AddLine({-1, 1, 0}, {3, 1, 0});
  definition.AddAttribute(0.5, AttributeMode::kInvisible, "", {1, 1, 0}, "T", "v");
  return definition;
}

TEST(InsertScale, FactorsAndExtentsAsMade) {
  const Scale cases[] = {{1, 1, 1}, {2, -0.5, 3}, {1, 1, -1}, {0.1, 1e-300, 1}, {-4, 1, 1}};
  for (const Scale& s : cases) {
    Document doc;
    Definition(doc);
    Insert& insert = doc.ModelSpace().InsertBlock({10, 10, 0}, "B", s.x, s.y, s.z, 0);
    ExpectScale(insert, s, "made");
    const double half = 2 * std::abs(s.x);
    EXPECT_EQ(insert.PlanExtents(), Box2::Of({10 - half, 10, 0}, {10 + half, 10, 0}));
    // An attribute's height follows the y factor.
    EXPECT_EQ(insert.GetAttributes().at(0)->Height(), 0.5 * std::abs(s.y));
  }
}

TEST(InsertScale, ChangesUndoRedoAndRollbackKeepEveryFactor) {
  Document doc;
  Definition(doc);
  Insert& plain = doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 1, 1, 1, 0);
  Insert& scaled = doc.ModelSpace().InsertBlock({0, 0, 0}, "B", 2, -0.5, 3, 0);
  scaled.SetXData({1001, 1000}, {Value("APP"), Value("kept")});

  doc.Journal().BeginStep("scale");
  plain.SetYScaleFactor(0.25);
  scaled.SetXScaleFactor(1);
  scaled.SetYScaleFactor(1);
  scaled.SetZScaleFactor(1);  // all back to 1: the extended data stays
  doc.Journal().EndStep();
  ExpectScale(plain, {1, 0.25, 1}, "changed");
  ExpectScale(scaled, {1, 1, 1}, "changed");
  EXPECT_EQ(scaled.GetXData("APP").values.at(1).Text(), "kept");
  EXPECT_EQ(plain.PlanExtents(), Box2::Of({-2, 0, 0}, {2, 0, 0}));

  ASSERT_TRUE(doc.Journal().Undo());
  ExpectScale(plain, {1, 1, 1}, "undone");
  ExpectScale(scaled, {2, -0.5, 3}, "undone");
  EXPECT_EQ(scaled.PlanExtents(), Box2::Of({-4, 0, 0}, {4, 0, 0}));
  ASSERT_TRUE(doc.Journal().Redo());
  ExpectScale(plain, {1, 0.25, 1}, "redone");
  ExpectScale(scaled, {1, 1, 1}, "redone");

  {
    Transaction transaction(doc);
    plain.SetYScaleFactor(1);
    scaled.SetZScaleFactor(-7);
    scaled.SetXData({1001}, {Value("APP")});  // the record removed, the factor kept
    ExpectScale(scaled, {1, 1, -7}, "in the transaction");
    transaction.Rollback();
  }
  ExpectScale(plain, {1, 0.25, 1}, "rolled back");
  ExpectScale(scaled, {1, 1, 1}, "rolled back");
  EXPECT_EQ(scaled.GetXData("APP").values.at(1).Text(), "kept");
  EXPECT_THROW(plain.SetXScaleFactor(0), Error);
  ExpectScale(plain, {1, 0.25, 1}, "a zero factor refused");
}

}  // namespace
}  // namespace duvra::cad
