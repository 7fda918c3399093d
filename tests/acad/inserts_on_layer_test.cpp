#include <gtest/gtest.h>

#include "acad/drawing_helpers.h"
#include "acad_test_bench.h"

namespace duvra::acad {
namespace {

using testing::Bench;

// A block is inserted on the layer asked for whether or not it has attributes; the attributes of
// one that has them stay on the layer that was active, the active layer is the same after, and
// layer selections see each insert under its layer alone. A block missing at first is inserted
// once it is defined.
TEST(InsertsOnLayer, PutTheInsertOnTheLayerAndLeaveAttributesWhereTheyWere) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  cad::Document& doc = b.Doc();
  cad::Layer& active = doc.Layers().Add("plan");
  doc.SetActiveLayer(active);
  doc.Blocks().Add({0, 0, 0}, "arrow").AddLine({0, 1, 0}, {1, 0, 0});
  cad::Block& tagged = doc.Blocks().Add({0, 0, 0}, "tagged");
  doc.SetActiveLayer("0");
  tagged.AddAttribute(1.0, 0, "Depth", {0, 0, 0}, "DEPTH", "");
  doc.SetActiveLayer(active);
  InsertsOnLayer inserts(b.Model(), doc.Layers().Add("direct"));

  for (int k = 0; k < 2; ++k) {
    cad::Insert& arrow = inserts.Add({5.0 + k, 5, 0}, "arrow", 0.5);
    EXPECT_EQ(arrow.Layer(), "direct");
    EXPECT_EQ(arrow.Rotation(), 0.5);
    cad::Insert& label = inserts.Add({9.0 + k, 9, 0}, "tagged", 0.0);
    EXPECT_EQ(label.Layer(), "direct");
    ASSERT_EQ(label.GetAttributes().size(), 1u);
    EXPECT_EQ(label.GetAttributes()[0]->Layer(), "plan");
  }
  EXPECT_THROW(inserts.Add({0, 0, 0}, "late", 0.0), cad::Error);
  doc.Blocks().Add({0, 0, 0}, "late").AddCircle({0, 0, 0}, 0.5);
  EXPECT_EQ(inserts.Add({0, 0, 0}, "late", 0.0).Layer(), "direct");
  EXPECT_EQ(&doc.ActiveLayer(), &active);
  EXPECT_EQ(b.On("INSERT", "direct").size(), 5u);
  EXPECT_TRUE(b.On("INSERT", "plan").empty());
}

}  // namespace
}  // namespace duvra::acad
