#include "engine/manhole_types.h"

#include <gtest/gtest.h>

#include "network_fixture.h"

namespace duvra::engine::testing {
namespace {

TEST(ManholeTypeCodeTest, LastRuleThatHoldsDecides) {
  struct Case {
    float diameter, depth, drop, dropDiameter;
    bool side;
    const char* code;
  } cases[] = {
      {400, 5.0f, 0.9f, 400, true, "T5"},   // T4 overwritten by the drop rule
      {550, 2.0f, 1.3f, 550, false, "T7"},  // T6 then T7 (drop diameter over 500)
      {500, 5.0f, 1.3f, 400, true, "T6"},   // T4 then T6; neither rule 7 nor 8
      {400, 7.0f, 1.3f, 300, true, "T6"},   // T9 then the second T6 rule
      {900, 3.0f, 1.0f, 900, false, "T10"},
      {900, 3.0f, 0.0f, 900, false, "T13"},
      {900, 9.0f, 2.5f, 900, false, "T13"},  // 2.5 is not below 2.5
      {300, 3.75f, 0.0f, 300, false, "T3"},
      {300, 6.25f, 0.0f, 300, true, " "},  // neither below nor above the deep limit
      {200, 5.0f, 0.0f, 200, true, "T3"},  // only exactly 250 takes T4
      {250, 5.0f, 0.0f, 250, true, "T4"},
      {200, 7.0f, 0.0f, 200, true, " "},
      {250, 7.0f, 0.0f, 250, true, "T9"},
      {300, 7.0f, 0.0f, 300, false, " "},  // deep without a side inlet
      {450, 2.0f, 0.0f, 450, false, " "},  // a diameter of no class
      {350, 2.0f, 0.0f, 350, false, "T2"},
      {350, 4.0f, 0.0f, 350, true, " "},
      {300, 2.0f, 1.2f, 300, false, "T6"},   // 1.2 holds rules 4 and 7, not 6
      {300, 2.0f, 0.6f, 300, false, "T2"},   // 0.6 holds neither rule 6 nor 10
      {300, 2.0f, -1.0f, 300, false, "T2"},  // a negative drop triggers nothing
  };
  for (const Case& c : cases) {
    ManholeFacts facts{c.diameter, c.depth, c.drop, c.dropDiameter, c.side};
    EXPECT_EQ(ManholeTypeCode(facts), c.code)
        << c.diameter << " mm at " << c.depth << " m, drop " << c.drop;
  }
}

class ClassifyManholesTest : public ::testing::Test {
 protected:
  // Lines 1 (main) and 2 (side) end in the start manhole of line 3.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) f.AddNamedLine("", "");
    f.Connect(1, 3);
    f.Connect(2, 3, false);
    f.Link(1).sideLine1 = 2;
    f.Link(2).sideLine1 = 1;
    for (int i = 1; i <= 3; ++i) {
      f.Line(i).diameter = 300;
      f.Line(i).groundUp = 103.0f;
    }
    f.Line(1).invertUp = 100.0f;
    f.Line(3).invertUp = 100.0f;
  }
  NetworkFixture f;
};

TEST_F(ClassifyManholesTest, HigherSideInletGivesTheDropAndItsDiameter) {
  f.Line(1).invertDown = 101.5f;
  f.Line(2).invertDown = 101.6f;
  f.Line(2).diameter = 200;
  ClassifyManholes(f.ctx);
  EXPECT_NEAR(f.Link(3).dropIn, 1.6f, 1e-5);
  EXPECT_EQ(f.Line(3).manholeType.Trimmed(), "T6");
  EXPECT_EQ(f.Link(1).dropIn, 0.0f);  // a head line has no drop
  EXPECT_EQ(f.Line(1).manholeType.Trimmed(), "T2");
}

TEST_F(ClassifyManholesTest, TieKeepsTheMainLineDropWithTheOwnDiameter) {
  f.Line(1).invertDown = 101.6f;
  f.Line(2).invertDown = 101.6f;
  f.Line(2).diameter = 600;
  ClassifyManholes(f.ctx);
  EXPECT_EQ(f.Line(3).manholeType.Trimmed(), "T6");  // drop diameter 300, not the side line's 600
  f.Line(2).invertDown = 101.7f;
  ClassifyManholes(f.ctx);
  EXPECT_EQ(f.Line(3).manholeType.Trimmed(), "T7");  // now the 600 mm side line gives the drop
}

}  // namespace
}  // namespace duvra::engine::testing
