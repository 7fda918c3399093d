// The drawing window: point prompts answered by a click or cancelled by Esc, zoom and pan, the
// space tabs, the document list and the file commands.
#include "cad/application.h"
#include "cad/block.h"
#include "cad/command_undo.h"
#include "cad/document.h"
#include "cad/error.h"
#include "cadview/drawing_window.h"
#include "ui/qt/qt_service.h"
#include "ui/testing/scripted_service.h"

#include <QComboBox>
#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace duvra::cadview {
namespace {

using ui::testing::ScriptedService;

// Runs `action` once the window's event loop (the pick's nested loop) is running.
void soon(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// Fixture that binds one window to an application and a scripted UI service. With a 400 by 300
// view showing 400 by 300 units around the origin, drawing point (x, y) lies at pixel (200 + x,
// 150 - y), which the tests use to work out where to click.
class DrawingWindowTest : public ::testing::Test {
 protected:
  DrawingWindowTest() : window(application, scripted) {
    window.show();
    window.view().resize(400, 300);
    // One unit per pixel, drawing origin in the middle of the view.
    application.ActiveDocument().SetModelView({{0, 0, 0}, 400, 300, 0});
  }

  // Goes through the view's current mapping, so it holds after zooms too. In the starting view
  // (-50, 10) gives pixel (150, 140), because pixel rows grow downwards. The const_cast is there
  // because view() is called on a non-const window.
  QPoint viewPixel(double x, double y) const {
    return const_cast<DrawingWindowTest*>(this)
        ->window.view()
        .mapping()
        .deviceFromDrawing({x, y, 0})
        .toPoint();
  }

  // The window is built from the two members declared before it, so their order matters: they are
  // constructed first and destroyed last.
  cad::Application application;
  ScriptedService scripted;
  DrawingWindow window;
};

TEST_F(DrawingWindowTest, AClickAnswersThePromptWithDrawingCoordinates) {
  QString shownPrompt;
  soon([&] {
    // Read while the pick is still waiting, since the status line is empty again once GetPoint
    // returns.
    shownPrompt = window.statusLine();
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, QPoint(200 + 30, 150 - 20));
  });
  // Blocks in a nested event loop until the point is answered. The click has to be queued before
  // this call, because nothing after it runs until the pick ends.
  const cad::Point3 point = application.Utility().GetPoint(std::nullopt, "Enter Insertion point: ");
  EXPECT_EQ(shownPrompt, "Enter Insertion point: ");
  // One unit is one pixel here, so the tolerance allows for a click rounded to a whole pixel.
  EXPECT_NEAR(point.x, 30, 1.0);
  EXPECT_NEAR(point.y, 20, 1.0);
  EXPECT_EQ(window.statusLine(), "");
  EXPECT_TRUE(application.Visible());
}

TEST_F(DrawingWindowTest, EscCancelsThePrompt) {
  soon([&] { QTest::keyClick(&window.view(), Qt::Key_Escape); });
  try {
    application.Utility().GetPoint(std::nullopt, "Enter Insertion point: ");
    // Reached only if GetPoint returns a point, as a cancelled pick leaves the call by exception.
    FAIL() << "the pick was not cancelled";
  } catch (const cad::Error& error) {
    EXPECT_EQ(error.Kind(), cad::ErrorKind::UserCancelled);
    EXPECT_EQ(error.Code(), cad::error_code::kUserCancelled);
  }
  // The exception must not leave the view in pick mode, or later clicks would still be taken as
  // answers.
  EXPECT_FALSE(window.view().picking());
}

TEST_F(DrawingWindowTest, TheUiServicePicksThroughTheWindow) {
  ui::qt::QtService service;
  // From here the service hands its point prompts to the window. The service is a local, so it is
  // gone before the fixture's window is.
  service.setPointPicker(&window);
  ui::CommandScope command(service);  // input still reaches the window during the pick
  // The pixel is computed when the action runs, so it uses the mapping in force during the pick.
  soon([&] { QTest::mouseClick(&window.view(), Qt::LeftButton, {}, viewPixel(-50, 10)); });
  const std::optional<ui::Point> point = service.getPoint({"Enter Insertion point: ", {}, {}});
  ASSERT_TRUE(point.has_value());
  EXPECT_NEAR(point->x, -50, 1.0);
  EXPECT_NEAR(point->y, 10, 1.0);
}

// Written without the fixture because the window itself must be built on the Qt service here, so
// that a prompt raised by the drawing meets the same service that runs the command.
TEST(DrawingWindowInCommand, APickAskedByTheDrawingTakesClicksWhileACommandRuns) {
  cad::Application application;
  QWidget program;
  ui::qt::QtService service(&program);
  DrawingWindow window(application, service);
  window.show();
  window.view().resize(400, 300);
  application.ActiveDocument().SetModelView({{0, 0, 0}, 400, 300, 0});
  // The command and the keyboard are taken before the pick starts, so the click arrives in the
  // state that a running command puts the program in.
  ui::CommandScope command(service);
  service.acquireKeyboard();
  // Should the click be held back, the pick ends after a while instead of hanging the test.
  QTimer::singleShot(3000, &window, [&] { window.view().cancelPick(); });
  soon([&] { QTest::mouseClick(&window.view(), Qt::LeftButton, {}, QPoint(200 + 10, 150 - 10)); });
  const cad::Point3 point = application.Utility().GetPoint(std::nullopt, "Enter Insertion point: ");
  EXPECT_NEAR(point.x, 10, 1.0);
  EXPECT_NEAR(point.y, 10, 1.0);
  // The test never calls show() on this widget, so it is visible here only because the calls above
  // made it so.
  EXPECT_TRUE(program.isVisible());  // the program's window comes back after the pick
  EXPECT_FALSE(service.cancelKeyPressed());
}

TEST_F(DrawingWindowTest, CoordinatesCanBeTypedInsteadOfClicked) {
  QAction* typeCoordinates = nullptr;
  // The action is found by its text, so a changed label ends the test at the assertion below.
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "Coordinates...") typeCoordinates = action;
  ASSERT_TRUE(typeCoordinates);
  EXPECT_FALSE(typeCoordinates->isVisible());
  QString prefilled;
  soon([&] {
    EXPECT_TRUE(typeCoordinates->isVisible());
    // Queued before trigger() because the dialog is modal and blocks there. This inner action runs
    // in the dialog's own event loop, fills it in and accepts it, which lets trigger() and then
    // the pick return.
    soon([&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      // Copied before the text is replaced, to be compared with the suggested point after the
      // pick.
      prefilled = dialog->textValue();
      dialog->setTextValue("1200.5, 80");
      dialog->accept();
    });
    typeCoordinates->trigger();
  });
  // The suggestion is the last point moved by the sheet offset, as the caller computes it.
  const std::optional<ui::Point> point =
      window.pickPoint({"Enter Insertion point: ", {}, ui::Point{1000, 80, 0}});
  EXPECT_EQ(prefilled, "1000, 80, 0");
  ASSERT_TRUE(point.has_value());
  // Two typed numbers are enough and z becomes 0. The comparison is exact because typed values,
  // unlike clicks, are not rounded to pixels.
  EXPECT_EQ(*point, (ui::Point{1200.5, 80, 0}));
}

TEST_F(DrawingWindowTest, PaperSpacePickUsesPaperCoordinates) {
  cad::Document& document = application.ActiveDocument();
  // Space 0 is paper space and 1 is model space.
  document.SetActiveSpace(0);
  document.SetPaperView({{100, 100, 0}, 40, 30, 0});  // 10 pixels per unit
  // 50 pixels right of the centre at 10 pixels per unit is 5 units, so x is 100 + 5 = 105. The
  // tolerance of 0.2 is two pixels.
  soon([&] { QTest::mouseClick(&window.view(), Qt::LeftButton, {}, QPoint(200 + 50, 150)); });
  const cad::Point3 point = application.Utility().GetPoint(std::nullopt, "Enter Insertion point: ");
  EXPECT_NEAR(point.x, 105, 0.2);
  EXPECT_NEAR(point.y, 100, 0.2);
}

TEST_F(DrawingWindowTest, ZoomsFromTheDatabaseShowInTheView) {
  cad::Document& document = application.ActiveDocument();
  // The line lies far outside the starting view, which ends at x = 200 and y = 150, so it can be
  // shown only if the zoom reaches the view.
  document.ModelSpace().AddLine({1000, 1000, 0}, {1100, 1050, 0});
  application.ZoomExtents();
  const ViewMapping mapping = window.view().mapping();
  const cad::Box2 shown = mapping.visibleBox();
  EXPECT_TRUE(shown.Contains(cad::Box2{1000, 1000, 1100, 1050}));
  // The line is 100 wide and the view had been 400 wide, so this tells a real fit from a view
  // merely moved there, with room left for a margin.
  EXPECT_LT(shown.Width(), 300);

  // 40 by 30 has the same proportions as the view, so the window's centre (20, 15) belongs at the
  // middle pixel (200, 150).
  application.ZoomWindow({0, 0, 0}, {40, 30, 0});
  EXPECT_NEAR(window.view().mapping().drawingFromDevice(QPointF(200, 150)).x, 20, 0.5);
  // Taken before the next zoom as its reference. Halving the scale must double the units per
  // pixel, here from about 0.1 to 0.2.
  const double unitsPerPixel = 1.0 / window.view().mapping().pixelsPerUnit();
  application.ZoomScaled(0.5, 1);  // twice the area around the same centre
  EXPECT_NEAR(1.0 / window.view().mapping().pixelsPerUnit(), 2 * unitsPerPixel, 1e-9);
  EXPECT_NEAR(window.view().mapping().drawingFromDevice(QPointF(200, 150)).x, 20, 0.5);
}

TEST_F(DrawingWindowTest, WheelZoomKeepsThePointUnderTheCursor) {
  // Away from the middle on purpose: a zoom about the view's centre would keep the middle pixel's
  // point as well and go unnoticed there.
  const QPoint at(300, 100);
  const cad::Point3 before = window.view().mapping().drawingFromDevice(at);
  // An angle delta of 120 is one notch of a common wheel. One notch up multiplies the scale by
  // 1.25.
  QWheelEvent wheel(at, window.view().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&window.view(), &wheel);
  const ViewMapping after = window.view().mapping();
  EXPECT_NEAR(after.drawingFromDevice(at).x, before.x, 1e-6);
  EXPECT_NEAR(after.drawingFromDevice(at).y, before.y, 1e-6);
  EXPECT_NEAR(after.pixelsPerUnit(), 1.25, 1e-9);
  // The zoom is also written back to the document's view: 400 pixels at 1.25 pixels per unit show
  // 320 units.
  EXPECT_NEAR(application.ActiveDocument().ModelView().width, 400 / 1.25, 1e-6);
}

TEST_F(DrawingWindowTest, WheelZoomStopsAtItsLimits) {
  const QPoint at(200, 150);
  // Each event carries ten notches, 4,000 in all. At 1.25 per notch an unlimited zoom would reach
  // about 10 to the power 387, beyond a double, so the scale would become infinite and the view's
  // height zero.
  for (int i = 0; i < 400; ++i) {
    QWheelEvent wheel(at, window.view().mapToGlobal(at), QPoint(), QPoint(0, 1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window.view(), &wheel);
  }
  const cad::ViewState view = application.ActiveDocument().ModelView();
  EXPECT_GT(view.height, 0.0);
  EXPECT_TRUE(std::isfinite(window.view().mapping().pixelsPerUnit()));
}

TEST_F(DrawingWindowTest, VisibilityAndFrontFollowTheDatabase) {
  application.SetVisible(false);
  EXPECT_FALSE(window.isVisible());
  application.BringToFront();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(application.Visible());
  // The other direction: the window's own close must be passed on to the application's Visible().
  window.close();  // only hides: the drawings stay open
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(application.Visible());
  EXPECT_EQ(application.Documents().Count(), 1u);
  EXPECT_EQ(window.windowTitle().left(QString::fromStdString(application.Caption()).size()),
            QString::fromStdString(application.Caption()));
}

TEST_F(DrawingWindowTest, SpaceTabsFollowTheDatabaseAndSetIt) {
  auto* tabs = window.findChild<QTabBar*>();
  ASSERT_TRUE(tabs);
  // Tab indexes and space numbers run opposite ways: tab 0 is Model, which is space 1, and tab 1
  // is Layout1, which is space 0.
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Model");
  application.ActiveDocument().SetActiveSpace(0);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Layout1");
  tabs->setCurrentIndex(0);
  EXPECT_EQ(application.ActiveDocument().ActiveSpace(), 1);
}

TEST_F(DrawingWindowTest, DocumentListAndTitleFollowTheActiveDrawing) {
  window.newDrawing();
  auto* list = window.findChild<QComboBox*>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_TRUE(
      window.windowTitle().contains(QString::fromStdString(application.ActiveDocument().Name())));
  list->setCurrentIndex(0);
  // Addresses are compared, so the list must have activated that very document and not one that
  // merely looks like it.
  EXPECT_EQ(&application.ActiveDocument(), &application.Documents().Item(size_t(0)));
  EXPECT_TRUE(window.windowTitle().contains(
      QString::fromStdString(application.Documents().Item(size_t(0)).Name())));
}

// Commands past the history's bound drop the oldest steps, and the status line says how many.
TEST_F(DrawingWindowTest, UndoStepsDroppedFromTheHistoryAreToldInTheStatusLine) {
  cad::Document& document = application.ActiveDocument();
  cad::Line& line = document.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
  // The byte bound of 1 GiB is far out of reach, so only the count of two steps can drop anything.
  document.Journal().SetLimits({.steps = 2, .bytes = std::size_t{1} << 30});
  // The step lives until the lambda returns, so each call makes one command in the history.
  const auto colour = [&](int c) {
    const cad::CommandUndoStep step(application, "Depth-Velocity");
    line.SetColor(c);
  };
  colour(1);
  colour(2);
  // Two commands just fit the limit. The wait gives the window time to look at the history and
  // still say nothing.
  QTest::qWait(300);  // the window looks at the history a few times a second
  EXPECT_EQ(window.statusLine(), "");
  // No events are handled between these two calls, so the window finds both drops at once:
  // commands 1 and 2 are gone, 3 and 4 are kept.
  colour(3);
  colour(4);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusLine().contains("oldest 2 commands"); }))
      << window.statusLine().toStdString();
  EXPECT_TRUE(window.statusLine().contains("last 2 commands"));

  // At the width the program gives the window beside the main one, with the coordinates shown,
  // the whole message is on view and beside them, not under them.
  window.resize(730, 500);
  QTest::mouseMove(&window.view(), QPoint(100, 100));
  QTest::mouseMove(&window.view(), QPoint(120, 110));
  QLabel* message = nullptr;
  QLabel* coordinates = nullptr;
  for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
    // The message is recognised by its text. It is assigned before the next test so that it can't
    // also be taken for the coordinates, should it contain a comma, whichever label comes first.
    if (label->text() == window.statusLine()) message = label;
    if (label != message && label->text().contains(", ")) coordinates = label;
  }
  ASSERT_TRUE(message && coordinates);
  // A label shows its whole text on one line as wide as the text, or in lines as high as they
  // need.
  const auto showsWhole = [](const QLabel& label) {
    return label.sizeHint().width() <= label.width() ||
           (label.wordWrap() && label.height() >= label.heightForWidth(label.width()));
  };
  // Waits because the new size and texts reach the labels' layout only as events are handled.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return showsWhole(*message) && showsWhole(*coordinates) &&
           !message->geometry().intersects(coordinates->geometry());
  })) << message->width()
      << "x" << message->height() << " for a text " << message->sizeHint().width()
      << " wide; coordinates at " << coordinates->geometry().x();
  EXPECT_TRUE(window.undo());
  EXPECT_TRUE(window.undo());
  EXPECT_FALSE(window.undo());
  // Undoing commands 4 and 3 brings back the colour set by command 2, whose own step was dropped
  // and can't be undone.
  EXPECT_EQ(line.Color(), 2);
}

TEST_F(DrawingWindowTest, ClosingAModifiedDrawingAsksFirst) {
  cad::Document& document = application.ActiveDocument();
  document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  const std::string question = "Save changes to " + document.Name() + "?";
  // The answer is scripted before the call because closeDrawing() asks and reads it before
  // returning.
  scripted.expectMessage(question, ui::MessageAnswer::Cancel);
  EXPECT_FALSE(window.closeDrawing());
  EXPECT_EQ(application.Documents().Count(), 1u);
  scripted.expectMessage(question, ui::MessageAnswer::No);
  EXPECT_TRUE(window.closeDrawing());
  EXPECT_EQ(application.Documents().Count(), 0u);
  EXPECT_EQ(scripted.interactions()[0].buttons, ui::MessageButtons::YesNoCancel);
}

// Letting go of a large drawing takes a while: once its question is answered, the close names
// itself in the status panel and the status line and shows its progress on the window's bar, input
// held back, until the drawing is gone; then "Ready". The same when the window closes and the
// drawing's changes are discarded.
TEST_F(DrawingWindowTest, ClosingALargeDrawingShowsThatItIsClosing) {
  auto* bar = window.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  for (const bool byClosingTheWindow : {false, true}) {
    SCOPED_TRACE(byClosingTheWindow ? "the window closed" : "File > Close");
    // A widget counts as visible only while its window is shown, and the watcher below skips
    // values set on a hidden bar.
    window.show();
    // Each pass closes a drawing of its own. The fixture's first drawing stays unmodified, so only
    // one question is asked.
    window.newDrawing();
    cad::Document& large = application.ActiveDocument();
    // Copied while the drawing is open, for the question and the closing text compared later.
    const std::string name = large.Name();
    // Enough lines for the close to report several times, as the size check below requires at
    // least five values.
    for (int k = 0; k < 30'000; ++k) large.ModelSpace().AddLine({k * 1.0, 0, 0}, {k * 1.0, 5, 0});
    // While the bar shows: its values, the status line and whether input is held back.
    std::vector<int> shown;
    std::vector<QString> statusLines;
    std::vector<int> commandDepths;
    const QMetaObject::Connection watching =
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
          if (!bar->isVisible()) return;
          shown.push_back(value);
          statusLines.push_back(window.statusLine());
          commandDepths.push_back(scripted.commandDepth());
        });
    // The history keeps growing over both passes, so only entries after this count belong to the
    // present one.
    const std::size_t statusBefore = scripted.statusHistory().size();
    scripted.expectMessage("Save changes to " + name + "?", ui::MessageAnswer::No);
    if (byClosingTheWindow)
      window.close();
    else
      EXPECT_TRUE(window.closeDrawing());
    // The watcher refers to vectors local to this pass. Left connected, it would write to
    // destroyed ones during the next pass.
    QObject::disconnect(watching);

    EXPECT_TRUE(large.IsClosed());
    ASSERT_GE(shown.size(), 5u);
    EXPECT_GT(shown.front(), 0);
    EXPECT_LT(shown.front(), 50);
    EXPECT_EQ(shown[shown.size() - 2], 100);
    EXPECT_EQ(shown.back(), 0) << "cleared as it ends";
    // The last value is the reset to 0, so it is left out of the check that progress never runs
    // backwards.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end() - 1));
    const QString closing = QString::fromStdString("Closing " + name + "...");
    EXPECT_EQ(statusLines, std::vector<QString>(shown.size(), closing));
    EXPECT_EQ(commandDepths, std::vector<int>(shown.size(), 1));
    const std::vector<std::string> status(scripted.statusHistory().begin() + statusBefore,
                                          scripted.statusHistory().end());
    EXPECT_EQ(status, (std::vector<std::string>{"Close drawing", "Ready"}));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(window.statusLine(), "");
    EXPECT_EQ(scripted.commandDepth(), 0);
  }
}

TEST_F(DrawingWindowTest, QuittingAsksAboutEveryModifiedDrawing) {
  cad::Document& first = application.ActiveDocument();
  window.newDrawing();
  cad::Document& unchanged = application.ActiveDocument();
  window.newDrawing();
  cad::Document& third = application.ActiveDocument();
  first.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  third.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  // No question is scripted for the middle drawing, which has no changes. Cancel at the last
  // question makes the whole call fail.
  scripted.expectMessage("Save changes to " + first.Name() + "?", ui::MessageAnswer::No)
      .expectMessage("Save changes to " + third.Name() + "?", ui::MessageAnswer::Cancel);
  EXPECT_FALSE(window.settleAllChanges());
  // The first drawing is asked about again, so the earlier No was not remembered once the round
  // was cancelled.
  scripted.expectMessage("Save changes to " + first.Name() + "?", ui::MessageAnswer::No)
      .expectMessage("Save changes to " + third.Name() + "?", ui::MessageAnswer::No);
  EXPECT_TRUE(window.settleAllChanges());
  EXPECT_FALSE(unchanged.Modified());
}

// Stands in for a file format: loading gives an empty document, saving writes a small real file,
// so checks on whether a file exists work as they would with real drawings.
class FakeFiles {
 public:
  // The returned functions hold a pointer to this object, so it must be alive whenever the window
  // loads or saves.
  DrawingFiles files() {
    return {[this](const std::string& path, const LoadProgress&) {
              // Noted before the file is looked for, so failed loads are listed too. Saves, in
              // contrast, are noted only after the file was opened and written.
              loaded.push_back(path);
              if (!QFile::exists(QString::fromStdString(path)))
                throw std::runtime_error("no such file");
              return LoadedDrawing{std::make_unique<cad::Document>(), {}, {}};
            },
            [this](cad::Document&, const std::string& path, const support::ReadOnlyQuestion&,
                   const SaveProgress&) {
              QFile file(QString::fromStdString(path));
              if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
              file.write("drawing");
              saved.push_back(path);
              return true;
            }};
  }
  std::vector<std::string> loaded, saved;
};

TEST_F(DrawingWindowTest, ClosingTheWindowSettlesEveryModifiedDrawing) {
  cad::Document& kept = application.ActiveDocument();
  window.newDrawing();
  cad::Document& discarded = application.ActiveDocument();
  kept.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  discarded.ModelSpace().AddLine({0, 0, 0}, {2, 2, 0});
  const std::string keptQuestion = "Save changes to " + kept.Name() + "?";
  const std::string discardedQuestion = "Save changes to " + discarded.Name() + "?";

  // Cancel: the window stays and nothing is closed.
  scripted.expectMessage(keptQuestion, ui::MessageAnswer::Cancel);
  // The first question is cancelled, so the second drawing is not asked about at all.
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(application.Documents().Count(), 2u);

  // Saved where it was asked, discarded where the user said so; then the window goes.
  FakeFiles fake;
  window.setDrawingFiles(fake.files());
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("kept.dxf").toStdString();
  // With a full name set, the save needs no file prompt, and the question now uses the file's
  // name.
  kept.SetFullName(path);
  kept.ModelSpace().AddLine({0, 0, 0}, {3, 3, 0});
  scripted.expectMessage("Save changes to kept.dxf?", ui::MessageAnswer::Yes)
      .expectMessage(discardedQuestion, ui::MessageAnswer::No);
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(application.Visible());
  ASSERT_EQ(fake.saved.size(), 1u);
  EXPECT_EQ(fake.saved[0], path);
  // A saved drawing stays open in the hidden window, while a discarded one is closed, which leaves
  // a count of one.
  EXPECT_FALSE(kept.IsClosed());
  EXPECT_FALSE(kept.Modified());
  EXPECT_TRUE(discarded.IsClosed());
  EXPECT_EQ(application.Documents().Count(), 1u);
}

TEST_F(DrawingWindowTest, FileCommandsWithoutAFileFormatSaySo) {
  scripted.expectMessage("Drawings cannot be opened or saved in this build.",
                         ui::MessageAnswer::Ok);
  // The fixture sets no drawing files, so the command ends with the message and reports failure.
  EXPECT_FALSE(window.saveDrawing());
}

TEST_F(DrawingWindowTest, SaveAsOpenReloadAndClose) {
  FakeFiles fake;
  window.setDrawingFiles(fake.files());
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("plan").toStdString();

  // Never saved: Save asks for a name; ".dxf" is added.
  scripted.expectSaveFile(path);
  application.ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  ASSERT_TRUE(window.saveDrawing());
  cad::Document& saved = application.ActiveDocument();
  EXPECT_EQ(fake.saved, std::vector<std::string>{path + ".dxf"});
  EXPECT_EQ(saved.Name(), "plan.dxf");
  EXPECT_EQ(saved.Path(), folder.path().toStdString());
  EXPECT_FALSE(saved.Modified());

  // Save As onto an existing file asks, No by default.
  scripted.expectSaveFile(QDir(folder.path()).filePath("plan.dxf").toStdString());
  ASSERT_TRUE(window.saveDrawingAs());  // the drawing's own file: no question
  // The fake saver wrote a real file, so it can be copied to give the next Save As an existing
  // target.
  QFile::copy(QString::fromStdString(path + ".dxf"), QDir(folder.path()).filePath("other.dxf"));
  scripted.expectSaveFile(QDir(folder.path()).filePath("other.dxf").toStdString())
      .expectMessage(
          QDir(folder.path()).filePath("other.dxf").toStdString() + " already exists. Replace it?",
          ui::MessageAnswer::No);
  EXPECT_FALSE(window.saveDrawingAs());
  // The first save and the one onto its own file. The refused replacement wrote nothing.
  EXPECT_EQ(fake.saved.size(), 2u);

  // Open: a file that fails to load is reported and nothing changes.
  const std::string missing = QDir(folder.path()).filePath("missing.dxf").toStdString();
  // The part after the path is the text of the exception thrown by the fake loader.
  scripted.expectMessage("Cannot open " + missing + ": no such file", ui::MessageAnswer::Ok);
  EXPECT_FALSE(window.openDrawing(QString::fromStdString(missing)));
  EXPECT_EQ(application.Documents().Count(), 1u);

  ASSERT_TRUE(window.openDrawing(QDir(folder.path()).filePath("other.dxf")));
  EXPECT_EQ(application.Documents().Count(), 2u);
  EXPECT_EQ(application.ActiveDocument().Name(), "other.dxf");

  // Reload replaces the drawing by its file.
  cad::Document& before = application.ActiveDocument();
  // The drawing has no changes, so nothing is asked. A new document takes the old one's place, so
  // the count stays at two and the old reference shows a closed drawing.
  ASSERT_TRUE(window.reloadDrawing());
  EXPECT_TRUE(before.IsClosed());
  EXPECT_EQ(application.ActiveDocument().Name(), "other.dxf");
  EXPECT_EQ(application.Documents().Count(), 2u);

  EXPECT_TRUE(window.closeDrawing());
  EXPECT_EQ(application.Documents().Count(), 1u);
}

}  // namespace
}  // namespace duvra::cadview
