// The By Len, Set-lateral and Mhname buttons of the command panel: their steps, the results
// they make stale, and the option lists' choices they pass to the command.

#include <QComboBox>

#include <gtest/gtest.h>

#include "panel_test_support/panel_button_fixture.h"

namespace duvra::netedit {
namespace {

using panel::Control;
using panel::Field;

class LateralButtons : public panel::testing::PanelButtonFixture {
 protected:
  cad::Document& Document() { return session.cad.ActiveDocument(); }

  // Start, then a main line of two lines and a side line drawn, edited and matched.
  void DrawnAndMatched() {
    Document().Layers().Add("sewer");
    ASSERT_NO_FATAL_FAILURE(Start());
    Document().ModelSpace().InsertBlock({20, 0, 0}, "Endblock", 1, 1, 1, 0);
    AddLine({0, 0, 0}, {10, 0, 0});
    AddLine({10, 0, 0}, {20, 0, 0});
    AddLine({10, 10, 0}, {10, 0, 0});
    Click(Control::Edit);
    Click(Control::Match);
  }
  void AddLine(const cad::Point3& a, const cad::Point3& b) {
    Document().ModelSpace().AddLine(a, b).SetLayer("EDIT");
  }
  std::string SewerItem(const cad::Point3& start, std::size_t item) {
    for (cad::Line* line : session.drawing.lineObjects) {
      if (line != nullptr && line->StartPoint() == start) return line->GetXData("SEWER").Text(item);
    }
    return "(no line)";
  }
};

TEST_F(LateralButtons, WaitForStart) {
  EXPECT_FALSE(Clickable(Control::ByLen));
  EXPECT_FALSE(Clickable(Control::SetLateral));
  EXPECT_FALSE(Clickable(Control::Mhname));
}

TEST_F(LateralButtons, SetLateralNamesWithTheChosenOptionThenMhnameNamesTheManholes) {
  DrawnAndMatched();
  EXPECT_TRUE(Clickable(Control::SetLateral));
  Panel().controller().Enable(Control::Solve);
  Panel().list(Field::LatnameOption)->setCurrentIndex(1);  // "Att01-01"

  Click(Control::SetLateral);

  EXPECT_EQ(session.panel.currentStep, 5);
  EXPECT_FALSE(Panel().controller().CommandEnabled(Control::Solve));
  EXPECT_EQ(SewerItem({0, 0, 0}, 8), "-01");
  EXPECT_EQ(SewerItem({10, 10, 0}, 8), "-01-01");

  Click(Control::Mhname);  // "End Att100": the end block reads End

  EXPECT_EQ(session.panel.currentStep, 6);
  EXPECT_EQ(SewerItem({10, 0, 0}, 2), "100");
  EXPECT_EQ(SewerItem({10, 0, 0}, 1), "101");
  EXPECT_EQ(SewerItem({10, 10, 0}, 2), "101");
}

TEST_F(LateralButtons, ByLenIsStepFour) {
  DrawnAndMatched();
  Click(Control::ByLen);
  EXPECT_EQ(session.panel.currentStep, 4);
  EXPECT_EQ(SewerItem({0, 0, 0}, 8), "01");
}

}  // namespace
}  // namespace duvra::netedit
