// The Elv-set and Gelv buttons of the command panel: enabled by Start, their steps, the results
// they make stale, and the commands they run on the drawing with the panel's "Value :" box.

#include <QApplication>

#include <gtest/gtest.h>

#include "panel_test_support/panel_button_fixture.h"
#include "site/ground_elevation.h"

namespace duvra::site {
namespace {

using panel::Control;

class ElevationButtons : public panel::testing::PanelButtonFixture {};

TEST_F(ElevationButtons, WaitForStart) {
  EXPECT_FALSE(Clickable(Control::ElvSet));
  EXPECT_FALSE(Clickable(Control::Gelv));
  Start();
  EXPECT_TRUE(Clickable(Control::ElvSet));
  EXPECT_TRUE(Clickable(Control::Gelv));
}

TEST_F(ElevationButtons, ElvSetThenGelvPutTheElevationsOntoTheLine) {
  Start();
  cad::Block& space = session.cad.ActiveDocument().ModelSpace();
  cad::Line& line = space.AddLine({0, 0, 0}, {20, 0, 0});
  line.SetLayer("sewer");
  space.InsertBlock({20, 0, 0}, "Endblock", 1, 1, 1, 0);
  space.AddText("101", {3, 4, 0}, 0.5).SetLayer("ELEVATION");      // 5 from the start
  space.AddText("99.5", {21, 0.5, 0}, 0.5).SetLayer("ELEVATION");  // direct at the outfall
  space.AddText("50", {-20, 9, 0}, 0.5).SetLayer("ELEVATION");     // outside a window of 8
  Panel().SetFieldText(panel::Field::ValueBox, "8");
  Panel().controller().Enable(Control::Solve);

  ui.expectMessage("Total =2\nGelv0 =2\nFind Gelv =2", ui::MessageAnswer::Ok);
  Click(Control::ElvSet);

  EXPECT_EQ(session.panel.currentStep, 7);
  EXPECT_FALSE(Panel().controller().CommandEnabled(Control::Solve));
  EXPECT_DOUBLE_EQ(line.StartPoint().z, 101.0);
  EXPECT_NE(Panel().logText().find("Elv set...\r\n"), std::string::npos);

  Click(Control::Gelv);

  EXPECT_EQ(session.panel.currentStep, 8);
  EXPECT_DOUBLE_EQ(line.StartPoint().z, 101.0);
  EXPECT_DOUBLE_EQ(line.EndPoint().z, 99.5);
  EXPECT_NE(Panel().logText().find("Gelv...\r\n"), std::string::npos);
}

}  // namespace
}  // namespace duvra::site
