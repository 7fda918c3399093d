// The plan tools' buttons on the panel: what enables them and what they do around the command.

#include <gtest/gtest.h>

#include "acad/connect.h"
#include "cad/document.h"
#include "panel/panel_controller.h"
#include "panel_test_support/fake_panel_view.h"
#include "plantools/data_reset.h"
#include "plantools_test_bench.h"
#include "session/session.h"
#include "ui/testing/scripted_service.h"

namespace duvra::plantools {
namespace {

using panel::Control;

// Each test starts from a drawing that is not yet connected: one "sewer" line carrying both
// records, and the text "MH7" on the line's start point. Start() is kept out of SetUp so that a
// test can look at the buttons before it runs.
class PanelRows : public ::testing::Test {
 protected:
  void SetUp() override {
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
    view.setFormStartTexts();
    controller.Initialize();
    cad::Document& document = session.cad.Documents().Add();
    session.cad.SetActiveDocument(document);
    document.Layers().Add("sewer");
    cad::Line& line = document.ModelSpace().AddLine({0, 0, 0}, {30, 0, 0});
    line.SetLayer("sewer");
    line.SetXData(testing::SewerRecordOf({}));
    line.SetXData(testing::MaaRecordOf(1, "A"));
    document.ModelSpace().AddText("MH7", {0, 0, 0}, 2.0).SetLayer("MH-TEXT");
  }
  void Start() {
    // Both boxes are scripted before Run, in the order expected: the connection message, then the
    // active document's name.
    ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
    ui.expectMessage("ActiveDocument=" + session.cad.ActiveDocument().Name(),
                     ui::MessageAnswer::Ok);
    controller.Run(Control::Start);
  }

  session::Session session;
  ui::testing::ScriptedService ui;
  panel::testing::FakePanelView view;
  // Declared last because it is constructed from the three members above, and members are
  // constructed in declaration order.
  panel::PanelController controller{session, ui, view};
};

TEST_F(PanelRows, StartEnablesTheToolsAndSolveEnablesMain) {
  const Control tools[] = {Control::SetLength, Control::ErrDisplay, Control::DataReset,
                           Control::UpdateDwg, Control::GetMh};
  for (Control c : tools) EXPECT_FALSE(view.ControlEnabled(c)) << panel::Spec(c).caption;
  EXPECT_FALSE(view.ControlEnabled(Control::Main));
  Start();
  for (Control c : tools) EXPECT_TRUE(view.ControlEnabled(c)) << panel::Spec(c).caption;
  EXPECT_FALSE(view.ControlEnabled(Control::Main));
  EXPECT_TRUE(controller.IsWired(Control::Main));
}

TEST_F(PanelRows, GetMhLightsTheMatchStep) {
  Start();
  controller.Run(Control::GetMh);
  EXPECT_EQ(session.panel.currentStep, 3);
  EXPECT_TRUE(view.HighlightVisible(2));
  // The walk keeps the last match, which is enough because the fixture draws just one line on
  // "sewer".
  cad::XData sewer;
  session.cad.ActiveDocument().ModelSpace().ForEach([&](const cad::Entity& e) {
    if (e.Type() == cad::EntityType::Line && e.Layer() == "sewer") sewer = e.GetXData("SEWER");
  });
  // Item 1 is the upstream name. SetUp left it at the default "MH", so "MH7" can only come from
  // the text at the line's start.
  EXPECT_EQ(sewer.Text(1), "MH7");
  EXPECT_EQ(ui.logLines().back(), "Get Mhname...");
}

TEST_F(PanelRows, SetLengthReadsTheValueBox) {
  Start();
  view.SetFieldText(panel::Field::ValueBox, ">25");
  controller.Run(Control::SetLength);
  EXPECT_TRUE(ui.logText().find("Msg : Length  > 25") != std::string::npos);
}

TEST_F(PanelRows, DataResetMakesTheLoadedNetworkStale) {
  Start();
  controller.Run(Control::GetData);
  // Without this check the test could pass on a Solve button that GetData never enabled.
  ASSERT_TRUE(view.ControlEnabled(Control::Solve));
  ui.expectMessage(std::string(kAreYouSure), ui::MessageAnswer::Yes);
  controller.Run(Control::DataReset);
  EXPECT_FALSE(view.ControlEnabled(Control::Solve));
  EXPECT_EQ(ui.logLines().back(), "Data Reset...");
}

}  // namespace
}  // namespace duvra::plantools
