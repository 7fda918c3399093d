// The diameter table written as circles on layer "DUVRA": one per row with a diameter, radius
// diameter / 20 at the project point, the row in its "Diameter" record; the old circles replaced
// only once the new ones are written.

#include <gtest/gtest.h>

#include <vector>

#include "acad/diameter_circles.h"
#include "acad/records.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "command_test_support/command_drawing.h"

namespace duvra::acad {
namespace {

struct CircleBench : testing::CommandDrawing {
  CircleBench() {
    AttachSession({250, 125, 0});
    network.diameterCount = 3;
    const float diameters[] = {0, 200, 0, 300};
    for (int i = 1; i <= 3; ++i) {
      model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(i)];
      row.diameter = diameters[i];
      row.minSlope = 0.004f;
      row.maxVelocity = 3;
      row.manningN = 0.013f;
      row.maxHD = 0.7f;
      row.baseDepth = 0.5f * static_cast<float>(i);
      row.costFactor = 2;
      row.pipeConsCost = 10;
      row.pipePrice = 20;
      row.mhConsCost = 30;
    }
  }
  std::vector<cad::Circle*> Circles() {
    std::vector<cad::Circle*> found;
    for (cad::Entity* e :
         Doc().EntitiesOfTypeAndLayer({cad::EntityType::Circle}, Doc().Layers().Find("DUVRA"))) {
      found.push_back(static_cast<cad::Circle*>(e));
    }
    return found;
  }
};

TEST(DiameterCircles, OneCirclePerRowWithADiameterCarryingTheRow) {
  CircleBench b;
  b.Doc().Layers().Add("DUVRA");
  b.Model().AddCircle({0, 0, 0}, 3).SetLayer("DUVRA");  // an old circle without a record
  ASSERT_TRUE(WriteDiameterTable(b.session, b.network, b.context.feedback));
  std::vector<cad::Circle*> circles = b.Circles();
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0]->Radius(), 10.0);
  EXPECT_EQ(circles[1]->Radius(), 15.0);
  EXPECT_EQ(circles[1]->Center().x, 250.0);
  EXPECT_EQ(circles[1]->Center().y, 125.0);
  const cad::XData record = circles[1]->GetXData("Diameter");
  ASSERT_EQ(record.Size(), 11u);
  EXPECT_EQ(record.Code(1), 1040);
  EXPECT_EQ(DiameterRowFromRecord(record).diameter, 300.0f);
  EXPECT_EQ(DiameterRowFromRecord(record).baseDepth, 1.5f);
  EXPECT_EQ(DiameterRowFromRecord(record).mhConsCost, 30.0f);

  // A second run gives the same drawing.
  ASSERT_TRUE(WriteDiameterTable(b.session, b.network, b.context.feedback));
  circles = b.Circles();
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0]->Radius(), 10.0);

  // No rows: the old circles go, the layer stays.
  b.network.diameterCount = 0;
  ASSERT_TRUE(WriteDiameterTable(b.session, b.network, b.context.feedback));
  EXPECT_TRUE(b.Circles().empty());
}

TEST(DiameterCircles, ATableThatCannotBeStoredLeavesTheOldCircles) {
  CircleBench b;
  ASSERT_TRUE(WriteDiameterTable(b.session, b.network, b.context.feedback));
  b.network.diameterCount = 21;
  b.ui.expectMessage(
      "The diameter table has 21 rows; at most 20 can be stored.\n"
      "The diameter circles in the drawing were left as they were.",
      ui::MessageAnswer::Ok);
  EXPECT_FALSE(WriteDiameterTable(b.session, b.network, b.context.feedback));
  EXPECT_EQ(b.Circles().size(), 2u);
  EXPECT_TRUE(b.ui.scriptFinished());
}

}  // namespace
}  // namespace duvra::acad
