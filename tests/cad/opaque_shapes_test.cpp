// What the window shows of entities kept as read: their outlines, plain texts and extents.

#include <gtest/gtest.h>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/opaque_shapes.h"

namespace duvra::cad {
namespace {

TEST(OpaqueShapes, MTextLosesItsFormattingCodes) {
  struct Case {
    const char* raw;
    const char* plain;
  };
  for (const Case& c :
       {Case{"{\\fArial|b1|i0;Bold} text", "Bold text"}, Case{"Line 1\\PLine 2", "Line 1\nLine 2"},
        Case{"\\H2.5x;Big\\~\\C1;red", "Big red"}, Case{"\\S1/2; and \\S3^4;", "1/2 and 3/4"},
        Case{"\\\\ \\{ \\}", "\\ { }"}, Case{"\\Lunder\\l \\Oover\\o", "under over"},
        Case{"unfinished \\H2", "unfinished "}})
    EXPECT_EQ(PlainMText(c.raw), c.plain) << c.raw;
}

TEST(OpaqueShapes, ExtentsCoverWhatIsShown) {
  Document doc("shapes.dxf");
  Block& model = doc.ModelSpace();
  // Hatch boundary made of a line edge and a clockwise half circle (angles stored as 360 - a).
  OpaqueEntity& hatch = model.AddOpaque(
      "HATCH",
      {{100, "AcDbEntity"}, {8, "0"},  {100, "AcDbHatch"}, {10, "0"},  {20, "0"},   {30, "0"},
       {2, "SOLID"},        {70, "1"}, {71, "0"},          {91, "1"},  {92, "1"},   {93, "2"},
       {72, "1"},           {10, "0"}, {20, "0"},          {11, "10"}, {21, "0"},   {72, "2"},
       {10, "5"},           {20, "0"}, {40, "5"},          {50, "0"},  {51, "180"}, {73, "0"},
       {97, "0"},           {75, "0"}, {76, "1"},          {98, "1"},  {10, "100"}, {20, "100"}});
  const std::vector<PlanPath> outlines = OpaqueOutlines(hatch);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].front(), (Point3{0, 0, 0}));
  // Clockwise from (10,0) through (5,-5) back to (0,0).
  EXPECT_NEAR(outlines[0].back().x, 0.0, 1e-9);
  const Box2 box = ShownExtents(hatch);
  EXPECT_NEAR(box.minY, -5.0, 1e-9);
  EXPECT_NEAR(box.maxY, 0.0, 1e-9);
  EXPECT_NEAR(box.maxX, 10.0, 1e-9);

  // A middle-centre MTEXT of two lines, 20 units wide, about (50,50).
  OpaqueEntity& text = model.AddOpaque("MTEXT", {{100, "AcDbEntity"},
                                                 {8, "0"},
                                                 {100, "AcDbMText"},
                                                 {10, "50"},
                                                 {20, "50"},
                                                 {30, "0"},
                                                 {40, "3"},
                                                 {41, "20"},
                                                 {71, "5"},
                                                 {1, "one\\Ptwo"}});
  const Box2 textBox = ShownExtents(text);
  EXPECT_DOUBLE_EQ(textBox.minX, 40.0);
  EXPECT_DOUBLE_EQ(textBox.maxX, 60.0);
  EXPECT_DOUBLE_EQ(textBox.maxY - textBox.minY, 3.0 + 5.0);
  EXPECT_DOUBLE_EQ(textBox.maxY + textBox.minY, 100.0);

  // Kinds the window does not show keep no extents, and nothing is hit by place.
  EXPECT_TRUE(ShownExtents(model.AddOpaque("DIMENSION", {{8, "0"}})).IsEmpty());
  const Box2 extents = doc.Extents(model);
  EXPECT_NEAR(extents.minY, -5.0, 1e-9);
  EXPECT_DOUBLE_EQ(extents.maxX, 60.0);
}

}  // namespace
}  // namespace duvra::cad
