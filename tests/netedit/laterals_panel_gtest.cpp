// The By Len, Set-lateral and Mhname buttons of the command panel: their steps, the results
// they make stale, and the option lists' choices they pass to the command.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextDocument>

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

// By Len logs the name of every lateral, one line each: on a comb of 8,000 teeth the log box takes
// 8,001 lines. What made it slow was the box taking its whole text again for each line (emptied,
// then filled, every line laid out anew: 1.8 s here offscreen, about 0.7 ms a line on a real
// screen); appending the line, and dropping the head the log rule cuts, keeps the other lines as
// they were. The box is watched for being emptied while the command runs.
TEST_F(LateralButtons, ByLenLogsEightThousandLateralsByAppendingToTheBox) {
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

  // A change that removes text and puts none in its place empties the box: what taking a whole
  // text again begins with. Appending a line (and cutting the head with it) always adds.
  QTextDocument* box = Panel().logBox()->document();
  int changes = 0, emptied = 0;
  const QMetaObject::Connection watch =
      QObject::connect(box, &QTextDocument::contentsChange, [&](int, int removed, int added) {
        ++changes;
        if (removed > 0 && added == 0) ++emptied;
      });
  Click(Control::ByLen);
  QObject::disconnect(watch);

  EXPECT_EQ(session.engine.branchCount, kTeeth + 1);
  EXPECT_TRUE(Panel().logText().ends_with("Set Lateral ...\r\n")) << Panel().logText();
  // The box shows the log's text as kept by the log rule, each "\r\n" a line break.
  QString shown = QString::fromStdString(Panel().logText());
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(Panel().logBox()->toPlainText(), shown);
  EXPECT_LE(Panel().logText().size(), 1500u);
  // Every lateral's line came into the box, and none made the box take its whole text again.
  EXPECT_GE(changes, kTeeth + 1);
  EXPECT_EQ(emptied, 0) << "the box took its whole text again " << emptied << " times in "
                        << changes << " changes";
}

}  // namespace
}  // namespace duvra::netedit
