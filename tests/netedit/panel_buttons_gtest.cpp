// The Edit and Match buttons of the command panel: enabled by Start, their steps, the results
// they make stale, and the commands they run on the drawing.

#include <QApplication>

#include <gtest/gtest.h>

#include "netedit/edit_network.h"
#include "panel_test_support/panel_button_fixture.h"

namespace duvra::netedit {
namespace {

using panel::Control;

class PanelButtons : public panel::testing::PanelButtonFixture {
 protected:
  cad::Line& AddLine(const cad::Point3& a, const cad::Point3& b) {
    cad::Line& line = session.cad.ActiveDocument().ModelSpace().AddLine(a, b);
    line.SetLayer("sewer");
    return line;
  }
};

TEST_F(PanelButtons, WaitForStart) {
  // Checked before Start as well, so that the later checks show Start to be what enables the
  // buttons.
  EXPECT_FALSE(Clickable(Control::Edit));
  EXPECT_FALSE(Clickable(Control::Match));
  Start();
  EXPECT_TRUE(Clickable(Control::Edit));
  EXPECT_TRUE(Clickable(Control::Match));
}

TEST_F(PanelButtons, EditThenMatchNumberOrientAndLinkTheDrawnLines) {
  session.cad.ActiveDocument().Layers().Add("sewer");
  Start();
  cad::Document& document = session.cad.ActiveDocument();
  document.ModelSpace().InsertBlock({0, 0, 0}, "Endblock", 1, 1, 1, 0);
  cad::Line& outfall = AddLine({10, 0, 0}, {0, 0, 0});
  cad::Line& upstream = AddLine({10, 0, 0}, {20, 0, 0});  // drawn against the flow
  // Solve is enabled by hand so that finding it disabled after the click is the work of Edit and
  // not its state from the beginning.
  Panel().controller().Enable(Control::Solve);

  Click(Control::Edit);

  EXPECT_EQ(session.panel.currentStep, 2);
  EXPECT_EQ(session.panel.lastStep, 5);
  EXPECT_TRUE(Panel().HighlightVisible(1));
  EXPECT_FALSE(Panel().controller().CommandEnabled(Control::Solve));
  EXPECT_NE(Panel().logText().find("EDIT\r\n"), std::string::npos);
  EXPECT_NE(Panel().logText().find("EDIT...\r\n"), std::string::npos);
  // The line was drawn from (10, 0) to (20, 0); Edit has swapped its ends, so it now flows to
  // where the outfall starts.
  EXPECT_EQ(upstream.EndPoint(), (cad::Point3{10, 0, 0}));
  EXPECT_EQ(outfall.GetXData("SEWER").Text(2), "End");

  Click(Control::Match);

  EXPECT_EQ(session.panel.currentStep, 3);
  EXPECT_TRUE(Clickable(Control::Start));
  EXPECT_EQ(outfall.GetXData("MAA").Number(3), 2.0);
  EXPECT_EQ(upstream.GetXData("MAA").Number(2), 1.0);
}

}  // namespace
}  // namespace duvra::netedit
