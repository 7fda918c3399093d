// Draw Plan, save as DXF, load, Get Data: the tables come back.

#include <gtest/gtest.h>

#include <filesystem>

#include "acad/draw_plan.h"
#include "acad/get_data.h"
#include "acad_test_bench.h"
#include "cad/dxf/dxf_file.h"
#include "plan_network.h"

namespace duvra::acad {
namespace {

using testing::Bench;

TEST(PlanRoundTrip, GetDataReadsBackWhatDrawPlanWrote) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  testing::FillChainNetwork(b);
  // Copied by value, because Get Data later fills b.network.sewerLines again; without the copy the
  // loaded table would be compared with itself.
  const model::SewerLineTable drawn = b.network.sewerLines;
  ASSERT_EQ(DrawPlan(b.context, {"sewer", true}), command::Outcome::Done);

  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "acad_round_trip.dxf";
  dxf::SaveDxf(b.Doc(), path.string());
  dxf::ReadResult read = dxf::LoadDxf(path.string());
  // Tested before the next step, since the document is moved into Adopt and read no longer holds
  // it afterwards.
  ASSERT_TRUE(read.document);
  b.app.Documents().Adopt(std::move(read.document));
  // The first connection was made to the drawn document, so the session connects again after Adopt
  // and before Get Data reads anything.
  ASSERT_TRUE(b.Connect());

  // No "Match error": the scripted service would fail on any box not scripted.
  const GetDataResult result = GetData(b.context, {"sewer", "All"});
  ASSERT_EQ(result.outcome, command::Outcome::Done);
  // The loop below relies on exactly three rows: its 4 - k would pair the wrong records for
  // another count.
  ASSERT_EQ(b.network.lineCount, 3);
  EXPECT_EQ(b.panel.excelMode, 0);
  for (int k = 1; k <= 3; ++k) {
    // The layer's order is the drawing order: last record first.
    const model::SewerLine& want = drawn[static_cast<std::size_t>(4 - k)];
    const model::SewerLine& got = b.network.sewerLines[static_cast<std::size_t>(k)];
    SCOPED_TRACE(k);
    EXPECT_EQ(got.fromManhole, want.fromManhole);
    EXPECT_EQ(got.toManhole, want.toManhole);
    EXPECT_EQ(got.lateralName, want.lateralName);
    // Trimmed on both sides, so a difference in padding alone does not fail the test.
    EXPECT_EQ(got.status.Trimmed(), want.status.Trimmed());
    // Numbers are compared without a tolerance: they must come through the file unchanged, not
    // merely close.
    EXPECT_EQ(got.qAdd, want.qAdd);
    EXPECT_EQ(got.area1, want.area1);
    EXPECT_EQ(got.area2, want.area2);
    EXPECT_EQ(got.pop1, want.pop1);
    EXPECT_EQ(got.pop2, want.pop2);
    EXPECT_EQ(got.diameter, want.diameter);
    EXPECT_EQ(got.slope, want.slope);
    EXPECT_EQ(got.minCover, want.minCover);
    EXPECT_EQ(got.sewerItem12, want.sewerItem12);
    EXPECT_EQ(got.diaOption, want.diaOption);
    EXPECT_EQ(got.invertUp, want.invertUp);
    EXPECT_EQ(got.invertDown, want.invertDown);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.groundUp, want.groundUp);
    EXPECT_EQ(got.groundDown, want.groundDown);
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
    // The as-built record carries the design values.
    EXPECT_EQ(got.asbuiltDiameter, want.diameter);
    EXPECT_EQ(got.asbuiltInvert1, want.invertUp);
    EXPECT_EQ(got.asbuiltFrom.Trimmed(), want.fromManhole.Trimmed());
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace duvra::acad
