// The sample town, as a user clicks it on the panel up to Solve, then View: the designer's window
// opens on the first sheet and paints it.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acad/diameter_table.h"
#include "cad/dxf/dxf_file.h"
#include "panel/controls.h"
#include "panel/qt/main_window.h"
#include "profile/designer/qt/designer_window.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "session/session.h"
#include "ui/service.h"
#include "ui/testing/default_service.h"
#include "command_test_support/town_road.h"
#include "first_band_view.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;
using panel::Control;

using DefaultUi = ui::testing::DefaultService;

TEST(SampleTownDesigner, ViewOpensTheDesignerOnTheSolvedTownAndPaintsASheet) {
  // The process id in the name gives test processes running at the same time a folder each.
  const fs::path folder =
      fs::temp_directory_path() / ("duvra-town-view-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  session::Session session;
  DefaultUi ui;
  session.panel.settingsPath = (folder / "duvra.cfg").string();
  session.cad.Documents().Adopt(
      dxf::LoadDxf((fs::path(DUVRA_SAMPLES) / "town.dxf").string()).document);
  {
    // The window holds references to the session and the service, so it lives in an inner block:
    // it is gone before either of them, and before the folder is removed.
    panel::MainWindow window(session, ui);
    auto click = [&](Control c) {
      QAbstractButton* b = window.panel().button(c);
      ASSERT_NE(b, nullptr);
      // The command runs through the controller, not the button's click(); the button is only
      // checked to exist.
      window.panel().controller().Run(c);
    };
    project::testing::RunTownRoadToSolve(click, session, ui);
    // A fatal assertion inside the click lambda or the helper returns from that function alone, so
    // the test has to stop itself here.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Qt ignores click() on a disabled button, so a greyed View would otherwise show up only as a
    // missing designer window.
    ASSERT_TRUE(window.panel().button(Control::View)->isEnabled());

    window.panel().button(Control::View)->click();
    DesignerWindow* designer = nullptr;
    // The click hands back no window, so the designer is looked up among the application's visible
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) designer = d;
    }
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->sheetList()->count(), session.engine.sheetCount);
    EXPECT_GT(session.engine.sheetCount, 1);
    EXPECT_FALSE(designer->designer().Screen().Items().empty());
    // The first sheet opens with its first band in view, from the manhole names to the table.
    ExpectFirstBandInView(*designer, session);
    const QImage image = designer->view()->grab().toImage();
    EXPECT_GT(designer->view()->paintCount(), 0);
    EXPECT_FALSE(image.isNull());
    // The last sheet, too.
    designer->sheetList()->setCurrentIndex(session.engine.sheetCount - 1);
    // Sheets count from 0: with three sheets the last is index 2. No events are processed in
    // between, so the state must follow the list at once.
    EXPECT_EQ(designer->designer().state.currentSheet, session.engine.sheetCount - 1);
    EXPECT_FALSE(designer->designer().Screen().Items().empty());
    // Drops what the earlier steps reported, so the exact comparison below covers the closing
    // alone.
    ui.messages.clear();
    designer->close();
    EXPECT_EQ(ui.messages, std::vector<std::string>{" Setdata to Plan"});
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace duvra::profile::designer
