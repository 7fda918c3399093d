// The By Len, Set-lateral and Mhname buttons of the command panel: their steps, the results
// they make stale, and the option lists' choices they pass to the command.

#include <QComboBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <chrono>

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

// By Len logs the name of every lateral, one line each: on a comb of 8,000 teeth the log box takes
// 8,001 lines. With the box's whole text set again for each line the command took 1.8 s here
// (offscreen; about 0.7 ms a line on a real screen); appending its line, 0.3 s.
TEST_F(LateralButtons, ByLenLogsEightThousandLateralsInTheBoxQuickly) {
  constexpr int kTeeth = 8000;
  constexpr double kSpacing = 10.0;
  Document().Layers().Add("sewer");
  ASSERT_NO_FATAL_FAILURE(Start());
  const double outfallX = kTeeth * kSpacing + kSpacing;
  Document().ModelSpace().InsertBlock({outfallX, 0, 0}, "Endblock", 1, 1, 1, 0);
  // The main from the first tooth's foot to the outfall, and a tooth entering each of its joints.
  for (int i = 0; i < kTeeth; ++i) {
    const double x = kSpacing * (i + 1);
    AddLine({x - kSpacing, 0, 0}, {x, 0, 0});
    AddLine({x, kSpacing, 0}, {x, 0, 0});
  }
  AddLine({outfallX - kSpacing, 0, 0}, {outfallX, 0, 0});
  Click(Control::Edit);
  Click(Control::Match);
  Panel().setLogText("");

  const auto start = std::chrono::steady_clock::now();
  Click(Control::ByLen);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  RecordProperty("by_len_seconds", std::to_string(seconds));
  EXPECT_EQ(session.engine.branchCount, kTeeth + 1);
  EXPECT_TRUE(Panel().logText().ends_with("Set Lateral ...\r\n")) << Panel().logText();
  // The box shows the log's text as kept by the log rule, each "\r\n" a line break.
  QString shown = QString::fromStdString(Panel().logText());
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(Panel().logBox()->toPlainText(), shown);
  EXPECT_LE(Panel().logText().size(), 1500u);
  // The whole command, the log's 8,001 lines with it, in well under what the old log took.
  EXPECT_LT(seconds, 1.0) << "By Len on " << 2 * kTeeth + 1 << " lines took " << seconds << " s";
}

}  // namespace
}  // namespace duvra::netedit
