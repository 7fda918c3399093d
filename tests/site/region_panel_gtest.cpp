// The Region button of the command panel: enabled by Start, its step, the results it makes
// stale, and the command it runs on the drawing.

#include <QApplication>

#include <gtest/gtest.h>

#include "panel_test_support/panel_button_fixture.h"
#include "site/catchment_zones.h"

namespace duvra::site {
namespace {

using panel::Control;

class RegionButton : public panel::testing::PanelButtonFixture {};

TEST_F(RegionButton, WaitsForStart) {
  EXPECT_FALSE(Clickable(Control::Region));
  Start();
  EXPECT_TRUE(Clickable(Control::Region));
}

TEST_F(RegionButton, SharesTheZoneAreaAmongItsLine) {
  Start();
  cad::Block& space = session.cad.ActiveDocument().ModelSpace();
  // The corners run round a square of 100 by 100, so the zone covers 10000 m², one hectare. The
  // index (i + 1) % 4 joins the last corner to the first and closes the outline, which here is
  // four separate lines.
  const cad::Point3 corners[4] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  for (int i = 0; i < 4; ++i)
    space.AddLine(corners[i], corners[(i + 1) % 4]).SetLayer("AREA-DENSITY");
  space.AddText("D1=120", {40, 80, 0}, 2).SetLayer("DENSITY");
  cad::Line& line = space.AddLine({20, 20, 0}, {60, 20, 0});
  line.SetLayer("sewer");
  cad::XData sewer;
  sewer.Append(1001, "SEWER");
  // The group 1001 name takes index 0, so k is the index of the item appended. Index 4, read after
  // the click, starts as a real 0.0.
  for (int k = 1; k <= 15; ++k) {
    if (k == 1 || k == 2 || k == 8 || k == 15)
      sewer.Append(1000, "");
    else
      sewer.Append(1040, 0.0);
  }
  line.SetXData(sewer);
  cad::XData maa;
  maa.Append(1001, "MAA");
  maa.Append(1040, 1.0);
  for (int k = 2; k <= 7; ++k) maa.Append(1040, 0.0);
  maa.Append(1000, "");
  // This value and the string after it land at indexes 9 and 10; the test reads index 10 back as
  // text.
  maa.Append(1040, 0.0);
  maa.Append(1000, "");
  line.SetXData(maa);
  // Solve is switched on first so that finding it off afterwards proves that the click did it.
  Panel().controller().Enable(Control::Solve);

  Click(Control::Region);

  EXPECT_EQ(session.panel.currentStep, 9);
  EXPECT_FALSE(Panel().controller().CommandEnabled(Control::Solve));
  EXPECT_TRUE(Panel().logText().ends_with("Region...\r\n"));
  EXPECT_DOUBLE_EQ(line.GetXData("SEWER").Number(4), 1.0);  // the whole hectare
  EXPECT_EQ(line.GetXData("MAA").Text(10), "0");
}

}  // namespace
}  // namespace duvra::site
