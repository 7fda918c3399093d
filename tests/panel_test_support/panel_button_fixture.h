#pragma once
// The command panel's main window on a fresh session with a scripted user-interface service, and
// the few steps every button test takes: find a button, see whether it is enabled, click it,
// press Start.

#include <QAbstractButton>

#include <gtest/gtest.h>

#include "acad/connect.h"
#include "panel/controls.h"
#include "panel/qt/main_window.h"
#include "ui/testing/scripted_service.h"

namespace duvra::panel::testing {

class PanelButtonFixture : public ::testing::Test {
 protected:
  CommandPanel& Panel() { return window.panel(); }
  PanelController& Controller() { return Panel().controller(); }
  bool Clickable(Control c) { return Panel().button(c)->isEnabled(); }
  void Click(Control c) { Panel().button(c)->click(); }

  // The two messages a successful Start shows.
  void ExpectConnectMessages() {
    ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
    ui.expectMessage("ActiveDocument=" + session.cad.ActiveDocument().Name(),
                     ui::MessageAnswer::Ok);
  }
  // Start, which must connect the drawing.
  void Start() {
    ExpectConnectMessages();
    Click(Control::Start);
    ASSERT_TRUE(session.drawing.connected);
  }

  session::Session session;
  ui::testing::ScriptedService ui;
  MainWindow window{session, ui};
};

}  // namespace duvra::panel::testing
