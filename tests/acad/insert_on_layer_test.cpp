#include <gtest/gtest.h>

#include "acad/drawing_helpers.h"
#include "acad_test_bench.h"

namespace duvra::acad {
namespace {

using testing::Bench;

// A block is inserted on the layer asked for whether or not it has attributes; the attributes of
// one that has them stay on the layer that was active, the active layer is the same after, and
// layer selections see each insert under its layer alone.
TEST(InsertOnLayer, PutsTheInsertOnTheLayerAndLeavesAttributesWhereTheyWere) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  cad::Document& doc = b.Doc();
  cad::Layer& target = doc.Layers().Add("direct");
  cad::Layer& active = doc.Layers().Add("plan");
  doc.SetActiveLayer(active);
  cad::Block& plain = doc.Blocks().Add({0, 0, 0}, "arrow");
  plain.AddLine({0, 1, 0}, {1, 0, 0});
  cad::Block& tagged = doc.Blocks().Add({0, 0, 0}, "tagged");
  doc.SetActiveLayer("0");
  tagged.AddAttribute(1.0, 0, "Depth", {0, 0, 0}, "DEPTH", "");
  doc.SetActiveLayer(active);

  cad::Insert& arrow = InsertOnLayer(b.Model(), {5, 5, 0}, "arrow", 0.5, target);
  cad::Insert& label = InsertOnLayer(b.Model(), {9, 9, 0}, "tagged", 0.0, target);

  EXPECT_EQ(arrow.Layer(), "direct");
  EXPECT_EQ(arrow.Rotation(), 0.5);
  EXPECT_EQ(label.Layer(), "direct");
  ASSERT_EQ(label.GetAttributes().size(), 1u);
  EXPECT_EQ(label.GetAttributes()[0]->Layer(), "plan");
  EXPECT_EQ(&doc.ActiveLayer(), &active);
  EXPECT_EQ(b.On("INSERT", "direct").size(), 2u);
  EXPECT_TRUE(b.On("INSERT", "plan").empty());
  EXPECT_THROW(InsertOnLayer(b.Model(), {0, 0, 0}, "missing", 0.0, target), cad::Error);
  EXPECT_EQ(&doc.ActiveLayer(), &active);
}

}  // namespace
}  // namespace duvra::acad
