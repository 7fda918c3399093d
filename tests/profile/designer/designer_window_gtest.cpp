// The profile designer's window opened from the panel's View button on a solved network: the
// first sheet painted, the sheet list, navigation, zoom, the Step label and the close question.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "cad/undo_journal.h"
#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "profile/designer/qt/designer_window.h"
#include "profile/designer/qt/draw_frame.h"
#include "profile/designer/qt/edit_panel.h"
#include "profile/designer/qt/sheet_panel.h"
#include "first_band_view.h"

namespace duvra::profile::designer {
namespace {

using panel::Control;

class DesignerWindowTest : public panel::testing::PanelButtonFixture {
 protected:
  void SetUp() override {
    settingsFile = std::filesystem::temp_directory_path() /
                   ("duvra-designer-" + std::to_string(::getpid()) + ".cfg");
    std::filesystem::remove(settingsFile);
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
  }
  void TearDown() override { std::filesystem::remove(settingsFile); }

  // A chain of `lines` 40 m lines, loaded and solved, then View.
  DesignerWindow* OpenOnChain(int lines) {
    panel::testing::AddChainDrawing(session.cad, lines);
    Start();
    panel::testing::SetDesignCriteria(session.cad.ActiveDocument());
    Click(Control::GetData);
    Click(Control::Solve);
    session.panel.settingsPath = settingsFile.string();
    EXPECT_TRUE(Clickable(Control::View));
    Click(Control::View);
    DesignerWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) window = d;
    }
    return window;
  }

  // A close of the designer and of its drawing arriving at the first Esc poll of an edit typed
  // into `box` and applied with Enter, where the window system hands out what is pending: both
  // wait for the edit. The drawing closes as the edit ends; the designer asks " Setdata to Plan"
  // once the edit's key is over, and closes.
  void CloseAtTheFirstPollOfAnEdit(QLineEdit* (EditPanel::*box)() const, const char* typed,
                                   float model::SewerLine::*field, float expected) {
    DesignerWindow* window = OpenOnChain(6);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPointer<DesignerWindow> alive(window);
    cad::Document& document = session.cad.ActiveDocument();
    const std::int32_t line = window->edits().CurrentLine();
    ASSERT_GT(line, 0);
    int polls = 0;
    bool drawingOpenAtPoll = false, designerOpenAtPoll = false;
    ui.whilePolled = [&] {
      if (++polls != 1) return;
      window->close();
      session.cad.Documents().Close(document);
      drawingOpenAtPoll = !document.IsClosed();
      designerOpenAtPoll = alive != nullptr && alive->isVisible();
    };
    QLineEdit* edit = (window->editPanel()->*box)();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    ui.whilePolled = nullptr;
    ASSERT_GE(polls, 1) << "the edit never polled Esc";
    EXPECT_TRUE(drawingOpenAtPoll);
    EXPECT_TRUE(designerOpenAtPoll);
    EXPECT_FLOAT_EQ(session.network.sewerLines[static_cast<std::size_t>(line)].*field, expected);
    EXPECT_TRUE(document.IsClosed());
    EXPECT_FALSE(document.CloseRequested());
    ASSERT_NE(alive, nullptr);
    EXPECT_TRUE(alive->isVisible()) << "the designer closes after the edit's key";
    ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive == nullptr || !alive->isVisible());
    EXPECT_TRUE(ui.scriptFinished());
  }

  std::filesystem::path settingsFile;
};

TEST_F(DesignerWindowTest, ViewOpensTheFirstSheetAndPaintsIt) {
  DesignerWindow* window = OpenOnChain(8);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Form2");
  EXPECT_EQ(session.panel.currentStep, 15);
  const Designer& d = window->designer();
  EXPECT_EQ(window->sheetList()->count(), session.engine.sheetCount);
  EXPECT_EQ(window->sheetList()->currentIndex(), 0);
  EXPECT_EQ(window->zoomBar()->value(), 30);
  EXPECT_DOUBLE_EQ(d.ScaleHeight(), 2100);
  EXPECT_DOUBLE_EQ(d.ScaleWidth(), 1900);
  // The selection: the first line of the first band.
  EXPECT_EQ(d.state.selHigh, d.state.band1Low > 0 ? d.state.band1High : d.state.band2High);
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
  ASSERT_FALSE(d.Screen().Items().empty());
  ExpectFirstBandInView(*window, session);
  // With the key plan drawn above the sheet the first band stands higher: View opens on it too.
  if (!d.state.planDraw) window->sheetPanel()->planDraw()->click();
  ASSERT_TRUE(d.state.planDraw);
  Click(Control::View);
  EXPECT_GT(d.state.viewAnchorY, 60);
  ExpectFirstBandInView(*window, session);
  // The whole control shows: every button fits its caption.
  for (const char* caption : {"<", ">", " ::", ":", "->", "<-", ">>", "<<", "?"}) {
    QPushButton* b = window->button(caption);
    ASSERT_NE(b, nullptr) << caption;
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption)) << caption;
  }
  const QImage image = window->view()->grab().toImage();
  EXPECT_GT(window->view()->paintCount(), 0);
  // Something other than the background was painted.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  bool drawn = false;
  for (int y = 0; y < image.height() && !drawn; y += 2) {
    for (int x = 0; x < image.width() && !drawn; x += 2) drawn = image.pixel(x, y) != background;
  }
  EXPECT_TRUE(drawn);

  // The control follows the window: its height only above 567 pixels, its width always.
  window->resize(1000, 800);
  EXPECT_EQ(window->control()->size(), QSize(1000 - 33, 800 - 67));
  window->resize(700, 500);
  EXPECT_EQ(window->control()->size(), QSize(700 - 33, 800 - 67));

  // Closing asks whether to set the data to the plan; No leaves the drawing as it is.
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
  EXPECT_FALSE(window->isVisible());
}

// View with the designer open but minimised brings that window back as it was before, to the
// front and with the keyboard.
TEST_F(DesignerWindowTest, ViewBringsBackAMinimisedDesigner) {
  DesignerWindow* window = OpenOnChain(4);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (const Qt::WindowState before : {Qt::WindowNoState, Qt::WindowMaximized}) {
    SCOPED_TRACE(before == Qt::WindowNoState ? "normal" : "maximised");
    window->setWindowState(before);
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());
    panel::MainWindow& mainWindow = PanelButtonFixture::window;
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    Click(Control::View);
    EXPECT_EQ(window->windowState() & ~Qt::WindowActive, before);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    int designers = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      designers += qobject_cast<DesignerWindow*>(w) != nullptr && w->isVisible();
    EXPECT_EQ(designers, 1);
  }
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
}

TEST_F(DesignerWindowTest, SelectionButtonsWalkTheBandAndWrap) {
  DesignerWindow* window = OpenOnChain(6);
  ASSERT_NE(window, nullptr);
  Designer& d = window->designer();
  const std::int32_t high = d.state.band1Low > 0 ? d.state.band1High : d.state.band2High;
  const std::int32_t low = d.state.band1Low > 0 ? d.state.band1Low : d.state.band2Low;
  ASSERT_EQ(d.state.band2Low == 0 || d.state.band1Low == 0, true) << "one band on this sheet";
  ASSERT_GT(high, low);

  window->button("->")->click();
  EXPECT_EQ(d.state.selHigh, high - 1);
  EXPECT_EQ(d.state.selLow, high - 1);
  window->button("<-")->click();
  EXPECT_EQ(d.state.selHigh, high);
  // Tab at the band's lower position wraps to its upper position.
  for (std::int32_t k = high; k > low; --k) window->button("->")->click();
  EXPECT_EQ(d.state.selHigh, low);
  window->button("->")->click();
  EXPECT_EQ(d.state.selHigh, high);
  // Shift+Tab at the upper position goes to the lower one.
  window->button("<-")->click();
  EXPECT_EQ(d.state.selHigh, low);

  // Zoom to selection puts the selected station 9 units from the left edge.
  window->button("->")->click();
  const std::int32_t line = session.engine.links[static_cast<size_t>(d.state.selHigh)].profileLine;
  EXPECT_NEAR(d.state.panX, session.engine.results[static_cast<size_t>(line)].plotX - 9, 1e-4);

  // Grow along the chain, shrink back; shrinking a one-line selection changes nothing.
  window->button("<<")->click();
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
  // The cost label shows the cost of the selection after every drawing: with pipes priced at 10
  // a metre and nothing else priced, 400 for one 40 m line, 800 for two.
  for (model::DiameterRow& row : session.network.diameterTable) row.pipePrice = 10;
  window->button("---------------")->click();
  QLabel* cost = window->editPanel()->cost();
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->text(), "400");
  window->button(">>")->click();
  EXPECT_EQ(d.state.selLow, d.state.selHigh - 1);
  EXPECT_EQ(cost->text(), "800");
  window->button("<<")->click();
  EXPECT_EQ(d.state.selLow, d.state.selHigh);
  EXPECT_EQ(cost->text(), "400");

  // Step label: 1, 2, ... 10, 1.
  for (int i = 0; i < 9; ++i) QTest::mouseClick(window->stepValue(), Qt::LeftButton);
  EXPECT_EQ(window->stepValue()->text(), "10");
  QTest::mouseClick(window->stepValue(), Qt::LeftButton);
  EXPECT_EQ(window->stepValue()->text(), "1");

  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
}

TEST_F(DesignerWindowTest, ZoomBarAndPresets) {
  DesignerWindow* window = OpenOnChain(4);
  ASSERT_NE(window, nullptr);
  Designer& d = window->designer();
  window->zoomBar()->setValue(0);
  EXPECT_DOUBLE_EQ(d.state.panX, 0);
  EXPECT_DOUBLE_EQ(d.state.panY, d.state.viewAnchorY + 4);
  EXPECT_DOUBLE_EQ(d.ScaleHeight(), 600);
  window->zoomBar()->setValue(44);
  d.state.panY = d.state.viewAnchorY - 7.5;
  // Zoom1 Set stores the bar and the offset from the anchor in record 26.
  window->button(" ::")->click();
  EXPECT_FLOAT_EQ(session.settings.styleRows[25].vSpace, 44);
  EXPECT_FLOAT_EQ(session.settings.styleRows[25].alignment, 7.5f);
  const model::SettingsFileRead read =
      model::ReadSettingsSlots(settingsFile.string(), model::ProgramFolders{}, 26);
  ASSERT_TRUE(read.image.has_value()) << read.message;
  EXPECT_FLOAT_EQ(read.image->ReadStyleRow(25).vSpace, 44);
  // Zoom1 goes back to it from elsewhere.
  window->zoomBar()->setValue(10);
  d.state.panY = 0;
  window->button("<")->click();
  EXPECT_EQ(window->zoomBar()->value(), 44);
  EXPECT_DOUBLE_EQ(d.state.panY, d.state.viewAnchorY - 7.5);

  // The key help shows and hides.
  window->button("?")->click();
  EXPECT_TRUE(window->helpFrame()->isVisible());
  window->button("Ok")->click();
  EXPECT_FALSE(window->helpFrame()->isVisible());

  // Yes: the design goes back into the lines' records, and the window closes.
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::Yes);
  for (int i = 1; i <= session.network.lineCount; ++i) {
    session.network.sewerLines[static_cast<std::size_t>(i)].diameter =
        500.0f + static_cast<float>(i);
  }
  window->close();
  EXPECT_FALSE(window->isVisible());
  for (int i = 1; i <= session.network.lineCount; ++i) {
    const model::SewerLine& line = session.network.sewerLines[static_cast<std::size_t>(i)];
    const cad::XData record = session.drawing.LineObject(i)->GetXData("SEWER");
    EXPECT_EQ(record.Number(9), 500.0 + i) << i;
    EXPECT_EQ(record.Number(14), line.invertUp) << i;
  }
}

TEST_F(DesignerWindowTest, ToolbarDxfWritesTheSheetOnViewAndSetDwgWritesTheDesignBack) {
  DesignerWindow* window = OpenOnChain(8);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->button("DXF"), nullptr);
  ASSERT_NE(window->button("SetDWG"), nullptr);
  EXPECT_EQ(window->button("DXF")->toolTip(), "Make Dxf File");
  EXPECT_EQ(window->button("SetDWG")->toolTip(), "Set data to Plan");

  const std::filesystem::path dxf = settingsFile.string() + ".dxf";
  std::filesystem::remove(dxf);
  ui.expectSaveFile(dxf.string());
  window->button("DXF")->click();
  ASSERT_TRUE(std::filesystem::exists(dxf));
  EXPECT_GT(std::filesystem::file_size(dxf), 1000u);
  EXPECT_EQ(window->designer().CurrentPlotMode(), render::PlotMode::Screen);
  std::filesystem::remove(dxf);

  // The Draw frame's DXF: every sheet, the last one shown at the end.
  window->button("Draw")->click();
  ASSERT_TRUE(window->drawFrame()->isVisible());
  ui.expectSaveFile(dxf.string());
  window->drawFrame()->button("DXF")->click();
  ASSERT_TRUE(std::filesystem::exists(dxf));
  EXPECT_EQ(window->designer().state.currentSheet, session.engine.sheetCount - 1);
  EXPECT_EQ(window->sheetList()->currentIndex(), session.engine.sheetCount - 1);
  EXPECT_EQ(window->designer().CurrentPlotMode(), render::PlotMode::Screen);
  window->drawFrame()->button("Close")->click();
  std::filesystem::remove(dxf);

  // SetDWG is one step of the drawing's Undo, after the panel's commands, whose steps stay.
  cad::UndoJournal& journal = session.cad.ActiveDocument().Journal();
  const bool hadHistory = journal.CanUndo();
  const std::string lastCommand = hadHistory ? journal.UndoName() : std::string();
  const double stored = session.drawing.LineObject(1)->GetXData("SEWER").Number(9);
  session.network.sewerLines[1].diameter = 777.0f;
  window->button("SetDWG")->click();
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData("SEWER").Number(9), 777.0);
  EXPECT_EQ(journal.UndoName(), "SetDWG");
  ASSERT_TRUE(journal.Undo());
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData("SEWER").Number(9), stored);
  EXPECT_EQ(journal.CanUndo(), hadHistory) << "the history before SetDWG was kept";
  if (hadHistory) {
    EXPECT_EQ(journal.UndoName(), lastCommand);
  }
  ASSERT_TRUE(journal.Redo());
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData("SEWER").Number(9), 777.0);

  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  session.network.sewerLines[1].diameter = 888.0f;
  window->close();
  EXPECT_EQ(session.drawing.LineObject(1)->GetXData("SEWER").Number(9), 777.0)
      << "No writes nothing";
}

// The toolbar shows the designer command table's buttons in its order; a close whose " Setdata
// to Plan" cannot write the design keeps the window open and says what to do.
TEST_F(DesignerWindowTest, ToolbarFollowsTheCommandTableAndAFailedCloseKeepsTheWindow) {
  DesignerWindow* window = OpenOnChain(4);
  ASSERT_NE(window, nullptr);
  QStringList toolbar;
  for (QPushButton* b : window->toolbar()->findChildren<QPushButton*>()) toolbar << b->text();
  EXPECT_EQ(toolbar, QStringList({"Config", "Draw", "DXF", "SetDWG"}));
  for (const DesignerRow& row : DesignerCommands()) {
    EXPECT_EQ(&FindDesignerCommand(row.command), &row);
    if (row.caption.empty()) continue;
    QPushButton* b =
        window->button(QString::fromUtf8(row.caption.data(), static_cast<int>(row.caption.size())));
    ASSERT_NE(b, nullptr) << row.caption;
    EXPECT_EQ(b->toolTip().toStdString(), row.toolTip);
  }

  // A DXF file that cannot be written: the message names it, the log says what to do.
  const std::string missing = (settingsFile.parent_path() / "no-such-folder" / "p.dxf").string();
  ui.expectSaveFile(missing);
  ui.expectMessage(missing + ": cannot be written (No such file or directory)",
                   ui::MessageAnswer::Ok);
  window->button("DXF")->click();
  EXPECT_NE(Panel().logText().find("DXF: no file was written."), std::string::npos);

  session.drawing.LineObject(2)->Erase();
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::Yes);
  ui.expectMessage("Line 2 is no longer in the drawing. Run Get Data again.",
                   ui::MessageAnswer::Ok);
  ui.expectMessage(std::string(kCloseSetDwgFailed), ui::MessageAnswer::Ok);
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(Panel().logText().find("SetDWG: the design was not set to the plan."),
            std::string::npos);
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ui.scriptFinished());
}

// A DXF that wrote no file logs so; where to write one only after a write failed, not after the
// user chose no file. The toolbar's DXF and the Draw frame's alike.
TEST_F(DesignerWindowTest, AStoppedDxfLogsWhatIsTrue) {
  DesignerWindow* window = OpenOnChain(4);
  ASSERT_NE(window, nullptr);
  const std::filesystem::path folder = settingsFile.parent_path();
  const std::string old =
      (folder / ("duvra-designer-old-" + std::to_string(::getpid()) + ".dxf")).string();
  { std::ofstream(old) << "old contents"; }
  const std::string missing = (folder / "no-such-folder" / "p.dxf").string();
  const std::string notWritten = "DXF: no file was written.";
  const std::string cannotWrite = missing + ": cannot be written (No such file or directory)";
  // The failure named, then what is true and what to do.
  const std::string failed =
      cannotWrite + "\r\n" + notWritten +
      " To write one, press DXF again and choose a file in a folder you may write to.";
  QPushButton* toolbarDxf = window->button("DXF");
  window->button("Draw")->click();
  QPushButton* frameDxf = window->drawFrame()->button("DXF");
  ASSERT_TRUE(frameDxf != nullptr && frameDxf->isEnabled());
  struct Case {
    const char* name;
    QPushButton* button;
    std::optional<std::string> chosen;
    std::vector<std::string> messages;
    std::string logged;  // the lines the log gains
  };
  const Case cases[] = {
      {"cancelled (toolbar)", toolbarDxf, std::nullopt, {"Cancel was selected."}, notWritten},
      {"cancelled (Draw frame)", frameDxf, std::nullopt, {"Cancel was selected."}, notWritten},
      {"overwrite declined", toolbarDxf, old, {" Overwrite ?"}, notWritten},
      {"cannot be written (toolbar)", toolbarDxf, missing, {cannotWrite}, failed},
      {"cannot be written (Draw frame)", frameDxf, missing, {cannotWrite}, failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.expectSaveFile(c.chosen);
    for (const std::string& message : c.messages)
      ui.expectMessage(message,
                       message == " Overwrite ?" ? ui::MessageAnswer::No : ui::MessageAnswer::Ok);
    const std::size_t before = Panel().logText().size();
    c.button->click();
    EXPECT_TRUE(ui.scriptFinished());
    EXPECT_EQ(Panel().logText().substr(before), c.logged + "\r\n");
  }
  std::ifstream kept(old);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old contents");
  std::filesystem::remove(old);
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
}

// "?" shows the key help over the profile view, leaving the control column as it was; the wheel
// zooms; Enter in the cover box applies it.
TEST_F(DesignerWindowTest, KeyHelpWheelAndCoverBoxAsAUserMeetsThem) {
  DesignerWindow* window = OpenOnChain(6);
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EditPanel* panel = window->editPanel();
  const QRect slopeBox = panel->slopeBox()->geometry();
  const QRect coverBox = panel->coverBox()->geometry();
  const QRect okPlace = window->button("?")->geometry();
  ASSERT_GE(slopeBox.height(), panel->slopeBox()->minimumSizeHint().height());
  window->button("?")->click();
  QFrame* help = window->helpFrame();
  ASSERT_TRUE(help->isVisible());
  EXPECT_EQ(panel->slopeBox()->geometry(), slopeBox);
  EXPECT_EQ(panel->coverBox()->geometry(), coverBox);
  EXPECT_EQ(window->button("?")->geometry(), okPlace);
  // The help lines stand one under the other, each readable, inside the window.
  const QList<QLabel*> lines = help->findChildren<QLabel*>();
  ASSERT_EQ(lines.size(), 18);
  for (int k = 1; k < lines.size(); ++k) {
    EXPECT_FALSE(lines[k]->geometry().intersects(lines[k - 1]->geometry()))
        << lines[k]->text().toStdString();
    EXPECT_GE(lines[k]->height(), lines[k]->fontMetrics().height());
  }
  EXPECT_TRUE(window->rect().contains(QRect(help->mapTo(window, QPoint(0, 0)), help->size())));
  window->button("Ok")->click();
  EXPECT_FALSE(help->isVisible());

  // The wheel: a notch forward shows the profile larger, a notch back smaller.
  ASSERT_EQ(window->zoomBar()->value(), 30);
  auto turn = [&](int delta) {
    const QPointF at(window->view()->width() / 2.0, window->view()->height() / 2.0);
    QWheelEvent wheel(at, window->view()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->view(), &wheel);
  };
  turn(120);
  EXPECT_EQ(window->zoomBar()->value(), 30 - DesignerWindow::kZoomPerNotch);
  turn(-240);
  EXPECT_EQ(window->zoomBar()->value(), 30 + DesignerWindow::kZoomPerNotch);

  // Enter in the cover box applies the typed cover.
  const std::int32_t line = window->edits().CurrentLine();
  ASSERT_GT(line, 0);
  panel->coverBox()->setFocus();
  panel->coverBox()->selectAll();
  QTest::keyClicks(panel->coverBox(), "2.4");
  QTest::keyClick(panel->coverBox(), Qt::Key_Return);
  EXPECT_FLOAT_EQ(session.network.sewerLines[static_cast<std::size_t>(line)].minCover, 2.4f);

  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
}

// The slope box and the cover box: a close of the drawing or of the designer during their edits
// waits for the edit, as it does for every command.
TEST_F(DesignerWindowTest, CloseDuringASlopeEditWaitsForIt) {
  CloseAtTheFirstPollOfAnEdit(&EditPanel::slopeBox, "9.5", &model::SewerLine::slope, 0.0095f);
}

TEST_F(DesignerWindowTest, CloseDuringACoverEditWaitsForIt) {
  CloseAtTheFirstPollOfAnEdit(&EditPanel::coverBox, "2.35", &model::SewerLine::minCover, 2.35f);
}

}  // namespace
}  // namespace duvra::profile::designer
