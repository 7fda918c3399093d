/*
 * Checks that changes made under a Transaction are taken back when its scope ends without Commit,
 * and stay after Commit. The fixture gives a test two model space lines, the first with a record
 * and a layer. The tests let the transaction go out of scope before they check, since the rollback
 * happens in its destructor. What is left is read from the entities and through new selection
 * sets, so the drawing's lists and index are checked too.
 */
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "cad/transaction.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

class TransactionTest : public ::testing::Test {
 protected:
  // Members are made in the order written, so doc must stay ahead of ms, and ms ahead of the
  // lines.
  Document doc;
  Block& ms = doc.ModelSpace();
  Line& old1 = ms.AddLine({0, 0, 0}, {10, 0, 0});
  Line& old2 = ms.AddLine({0, 5, 0}, {10, 5, 0});

  void SetUp() override {
    old1.SetXData({1001, 1000}, {"MAA", "old"});
    old1.SetLayer("sewer");
  }

  std::vector<Entity*> AllLines() {
    SelectionSet& set = doc.SelectionSets().Add("check" + std::to_string(checks_++));
    set.Select(SelectMode::kAll, {}, {}, Filter{{0, "LINE"}});
    return set.Items();
  }
  std::vector<Entity*> Crossing(Point3 a, Point3 b) {
    SelectionSet& set = doc.SelectionSets().Add("cross" + std::to_string(checks_++));
    set.Select(SelectMode::kCrossing, a, b);
    return set.Items();
  }
  // Shared by both helpers, so that a repeated call makes a set under a new name.
  int checks_ = 0;
};

TEST_F(TransactionTest, RollbackRestoresErasedChangedAndRemovesCreated) {
  try {
    Transaction transaction(doc);
    Line& replacement = ms.AddLine({0, 0, 0}, {10, 0, 0});
    replacement.SetXData({1001, 1000}, {"MAA", "new"});
    old1.SetXData({1001, 1000}, {"MAA", "changed"});
    old1.SetEndPoint({50, 0, 0});
    old1.SetLayer("temp");
    old1.Erase();
    old2.Erase();
    // Unwinding destroys the transaction uncommitted, so the rollback is done before the handler
    // is entered.
    throw std::runtime_error("a later step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(old1.IsErased());
  EXPECT_FALSE(old2.IsErased());
  EXPECT_EQ(old1.EndPoint(), (Point3{10, 0, 0}));
  EXPECT_EQ(old1.Layer(), "sewer");
  EXPECT_EQ(old1.GetXData("MAA").Text(1), "old");
  EXPECT_EQ(AllLines(), (std::vector<Entity*>{&old1, &old2}));  // database order kept
  EXPECT_TRUE(Crossing({40, -1, 0}, {60, 1, 0}).empty());       // index rolled back too
  EXPECT_EQ(Crossing({5, -1, 0}, {5, 1, 0}), std::vector<Entity*>{&old1});
  SelectionSet& onSewer = doc.SelectionSets().Add("sewer");
  onSewer.Select(SelectMode::kAll, {}, {}, Filter{{8, "sewer"}});
  EXPECT_EQ(onSewer.Items(), std::vector<Entity*>{&old1});
  EXPECT_EQ(ms.Count(), 2u);
}

TEST_F(TransactionTest, CommitKeepsEverything) {
  {
    Transaction transaction(doc);
    ms.AddLine({0, 9, 0}, {1, 9, 0});
    old2.Erase();
    transaction.Commit();
  }
  EXPECT_TRUE(old2.IsErased());
  // Two lines, one added and one erased: an erased entity is not counted.
  EXPECT_EQ(ms.Count(), 2u);
  EXPECT_EQ(doc.ActiveTransaction(), nullptr);
}

TEST_F(TransactionTest, RollbackRemovesNewInsertsAndTheirAttributes) {
  Block& def = doc.Blocks().Add({0, 0, 0}, "Latblock");
  def.AddAttribute(1, 0, "", {0, 0, 0}, "TAG", "x");
  {
    Transaction transaction(doc);
    ms.InsertBlock({3, 3, 0}, "Latblock", 1, 1, 1, 0);
    EXPECT_EQ(def.ReferenceCount(), 1u);
  }
  EXPECT_EQ(def.ReferenceCount(), 0u);
  EXPECT_NO_THROW(def.Delete());
}

TEST_F(TransactionTest, NestedTransactionJoinsTheOuterOne) {
  {
    Transaction outer(doc);
    {
      Transaction inner(doc);
      ms.AddLine({0, 9, 0}, {1, 9, 0});
      // Settles nothing by itself: the line added here still goes when outer ends uncommitted.
      inner.Commit();
    }
    old1.Erase();
  }  // outer rolls back both
  EXPECT_FALSE(old1.IsErased());
  EXPECT_EQ(ms.Count(), 2u);
}

}  // namespace
}  // namespace duvra::cad
