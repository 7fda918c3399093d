// The main window, the step guide and the command panel as the user sees them.

#include "panel/controls.h"
#include "panel/guide.h"
#include "panel/qt/main_window.h"
#include "tables/qt/asbuilt_window.h"
#include "tables/qt/output_config_window.h"
#include "tables/qt/table_window.h"
#include "ui/testing/scripted_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QStyle>
#include <QTabBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace duvra;
using panel::Control;
using panel::Field;

// Drives the real main window and command panel through clicks, resizes and direct calls, and
// reads the result from the widgets, the session and Qt signals. Each slot builds its own Fixture,
// so steps and windows do not carry over from one test to the next. The session holds the current
// step, the controller's HighlightStep brings panel and guide to that step, and the scripted
// service answers the messages a command raises. A new window starts at step 0 with the panel
// hidden, so many tests first click Next to bring the panel up.
class WindowsTest : public QObject {
  Q_OBJECT

  struct Fixture {
    // The window is built from the session and the service, so it is declared last: members are
    // destroyed in reverse order, and the window goes before the two objects it was given.
    session::Session session;
    ui::testing::ScriptedService ui;
    panel::MainWindow window{session, ui};
    panel::CommandPanel& panel() { return window.panel(); }
  };

 private slots:
  // A command's progress does not repaint the bar at every value: the bar paints with the rest of
  // the window when the command lets events through, once for many values.
  void progressIsPaintedAtTheEventPollsNotAtEveryValue() {
    Fixture f;
    f.window.show();
    // Step 0 hides the panel, and a bar inside a hidden panel would get no paint events to count.
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QProgressBar* bar = f.panel().progressBar();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // A first value brings the bar up, and handling its events now keeps that first paint out of
    // the count.
    f.panel().setProgressValue(1);
    QVERIFY(bar->isVisible());
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the bar still paints while it is being counted.
        return false;
      }
    } counter;
    bar->installEventFilter(&counter);
    // The values stop at 99, because the bar is hidden at 100 and would then have nothing to
    // paint.
    for (int percent = 2; percent < 100; ++percent) f.panel().setProgressValue(percent);
    QCOMPARE(counter.paints, 0);
    // The value is up to date at once; only the painting waits for the events.
    QCOMPARE(bar->value(), 99);
    QCoreApplication::processEvents();
    // The 98 values end in one paint, with a second one tolerated.
    QVERIFY(counter.paints >= 1 && counter.paints <= 2);
    bar->removeEventFilter(&counter);
  }

  void startsAtStepZeroWithThePanelHidden() {
    Fixture f;
    f.window.show();
    QCOMPARE(f.window.windowTitle(), QString("DUVRA"));
    QCOMPARE(f.session.panel.currentStep, 0);
    QCOMPARE(f.session.panel.lastStep, 15);
    // isHidden reports whether the widget itself was hidden, apart from the state of its parents,
    // so it tells the step's effect even in a window that is not on screen.
    QVERIFY(f.panel().isHidden());
    QVERIFY(!f.window.splash()->isHidden());
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QVERIFY(!f.panel().HighlightVisible(frame));
    QCOMPARE(f.window.guideLabel()->text(),
             QString("\nDUVRA Tutorial Help Steps press <<.....>> to novigate steps"));
    // There is no step below 0, so this click must leave the step as it is.
    QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 0);
  }

  void panelCreationFillsListsAndPublishesWidgets() {
    // The window is not shown here: lists, boxes and session values must be ready once it is
    // constructed.
    Fixture f;
    auto& p = f.panel();
    QCOMPARE(p.statusText(), QString("DUVRA"));
    QCOMPARE(p.box(Field::ValueBox)->text(), QString("20"));
    QCOMPARE(p.box(Field::InvertBase)->text(), QString("0"));
    QCOMPARE(p.list(Field::SystemList)->count(), 4);
    QCOMPARE(p.list(Field::SystemList)->currentText(), QString("Conventional"));
    QVERIFY(!p.list(Field::SystemList)->isEnabled());
    QCOMPARE(p.list(Field::DiaSelect)->count(), 5);
    // Five entries are offered but none is chosen, so the index stays -1 until something selects
    // one.
    QCOMPARE(p.list(Field::DiaSelect)->currentIndex(), -1);
    QCOMPARE(p.list(Field::LatnameOption)->currentText(), QString("Att10101"));
    QCOMPARE(p.list(Field::MhnameOption)->currentText(), QString("End Att100"));
    QCOMPARE(p.list(Field::PackageList)->currentText(), QString("All"));
    QVERIFY(!p.list(Field::PackageList)->isEnabled());
    QVERIFY(p.logText().starts_with("DUVRA\r\n"));
    // The panel's own log text keeps \r\n, while QPlainTextEdit returns line ends as \n, so the
    // two are compared with different endings.
    QVERIFY(p.logBox()->toPlainText().startsWith("DUVRA\n"));
    QVERIFY(f.session.panel.settingsPath.ends_with("duvra.cfg"));
    // Commands that need a drawing wait for Start.
    for (Control c :
         {Control::Edit, Control::Solve, Control::View, Control::Output, Control::Qsolve}) {
      QVERIFY(!p.button(c)->isEnabled());
    }
    QVERIFY(p.button(Control::TextWindow)->isEnabled());
  }

  void controlsArePlacedFromTheirTwips() {
    Fixture f;
    auto& p = f.panel();
    // At scale 1, 15 twips to a pixel: "Get Data" at 150, 960, 855 x 615.
    p.setScale(panel::TwipScale());
    // 150 / 15 = 10, 960 / 15 = 64, 855 / 15 = 57 and 615 / 15 = 41.
    QCOMPARE(p.button(Control::GetData)->geometry(), QRect(10, 64, 57, 41));
    // At the desktop's font the places keep their proportions.
    p.setScale(panel::TwipScale(2.0, 2.0));
    QCOMPARE(p.button(Control::GetData)->geometry(), QRect(20, 128, 114, 82));
    QCOMPARE(p.button(Control::TextWindow)->toolTip(), QString("Text Window"));
    QCOMPARE(p.button(Control::ErrDisplay)->toolTip(), QString("Error Display(Line/Circle)"));
    QCOMPARE(p.button(Control::ImportSyncron)->text(), QString("Import  Syncron"));
  }

  void nextAndPreviousStayWithinTheirBounds() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 1);
    QVERIFY(!f.panel().isHidden());
    QVERIFY(f.window.splash()->isHidden());
    QVERIFY(!f.window.guideFrame(0)->isHidden());
    QVERIFY(f.panel().HighlightVisible(0));
    // Step 1 lights two frames of the panel, 0 and 17, so the lit frame cannot be taken as step -
    // 1 alone.
    QVERIFY(f.panel().HighlightVisible(17));
    // Thirty clicks are more than the 14 steps left, so the surplus ones must do nothing at 15,
    // whose guide frame is 13.
    for (int i = 0; i < 30; ++i) QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 15);
    QVERIFY(!f.window.guideFrame(13)->isHidden());

    // A command may set a step above the limit: Next does nothing, Previous steps down.
    f.session.panel.lastStep = 4;
    f.session.panel.currentStep = 14;
    // The step was written straight into the session, so HighlightStep is called to bring the
    // guide to it, as a command would.
    f.panel().controller().HighlightStep(14);
    QVERIFY(!f.window.guideFrame(12)->isHidden());
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 14);
    // Taken before the click, since step 13 has no label of its own and must leave this one
    // standing.
    const QString label = f.window.guideLabel()->text();
    QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 13);
    QCOMPARE(f.window.guideLabel()->text(), label);  // step 13 keeps the label, shows no frame
    for (int frame = 0; frame < panel::kGuideFrameCount; ++frame)
      QVERIFY(f.window.guideFrame(frame)->isHidden());
    // lastStep is still 4 here. Previous ignores it and walks from 13 down to 0, where the surplus
    // clicks do nothing.
    for (int i = 0; i < 30; ++i) QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 0);
    QVERIFY(f.panel().isHidden());
    QVERIFY(!f.window.splash()->isHidden());
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QVERIFY(!f.panel().HighlightVisible(frame));
  }

  void guideTextsFollowTheStep() {
    struct Case {
      int step;
      int frame;
      const char* textStart;
    };
    // The texts are read back from the text widget, so their line ends are \n here and not \r\n as
    // in the guide's own strings. Step 6 is included because its frame, 3, is out of sequence.
    const Case cases[] = {
        {1, 0, "Duvra work with DXF drawing Object or with .xlsx workbook data \n1)You can"},
        {6, 3, "For manhole name Duvra"},
        {14, 12, "After defined data click to Solve."},
    };
    for (const auto& c : cases) {
      // A new window for each case keeps a frame left over from the case before from passing the
      // check.
      Fixture f;
      f.session.panel.currentStep = c.step;
      f.panel().controller().HighlightStep(c.step);
      QVERIFY(!f.window.guideFrame(c.frame)->isHidden());
      QVERIFY2(f.window.guideText(c.frame)->toPlainText().startsWith(c.textStart),
               qPrintable(QString::number(c.step)));
    }
  }

  void simulateLightsStep21() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    // The spy is attached after the click on Next, so it counts only what Simulate sends.
    QSignalSpy reshape(&f.panel(), &panel::CommandPanel::reshape);
    f.panel().button(Control::Simulate)->click();
    // 21 lies beyond the session's lastStep of 15: a command sets its own step and is not held by
    // the limit for Next.
    QCOMPARE(f.session.panel.currentStep, 21);
    QCOMPARE(reshape.count(), 1);
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QCOMPARE(f.panel().HighlightVisible(frame), frame == 20);
    for (int frame = 0; frame < panel::kGuideFrameCount; ++frame)
      QVERIFY(f.window.guideFrame(frame)->isHidden());
    QVERIFY(f.panel().button(Control::Simulate)->isChecked());
  }

  void asbuiltShowsOneAsbuiltWindow() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QVERIFY(f.panel().button(Control::Asbuilt)->isEnabled());
    f.panel().button(Control::Asbuilt)->click();
    // QPointer turns null when the widget is deleted, which lets the test see the end of the
    // window without touching a dead pointer.
    QPointer<QWidget> shown = f.panel().asbuiltWindow();
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->windowTitle(), QString("Form5"));
    QVERIFY(shown->isVisible());
    // Without a parent it is a window of its own and is not found among the panel's children.
    QVERIFY(shown->parentWidget() == nullptr);
    f.panel().button(Control::Asbuilt)->click();
    QCOMPARE(f.panel().asbuiltWindow(), shown.data());
    // Closing ends it; the next click opens a new one.
    shown->close();
    // Closing only posts the deletion. Deferred deletes are not carried out by a plain
    // processEvents call at this level, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(shown.isNull());
    f.panel().button(Control::Asbuilt)->click();
    QVERIFY(f.panel().asbuiltWindow() != nullptr);
  }

  void gridConfigureButtonsShowTheOneOutputConfiguration() {
    Fixture f;
    f.window.show();
    f.panel().ShowAsbuiltWindow();
    auto* asbuilt = qobject_cast<tables::AsbuiltWindow*>(f.panel().asbuiltWindow());
    QVERIFY(asbuilt != nullptr);
    // The configuration window does not exist until a Configure button asks for it.
    QVERIFY(f.panel().findChild<tables::OutputConfigWindow*>() == nullptr);
    asbuilt->control().button(tables::GridButton::Configure).click();
    auto* config = f.panel().findChild<tables::OutputConfigWindow*>();
    QVERIFY(config != nullptr);
    QVERIFY(config->isVisible());
    f.panel().ShowTable(session::TableRequest::Sewer);
    auto* table = qobject_cast<tables::TableWindow*>(f.panel().tableWindow());
    QVERIFY(table != nullptr);
    table->button(tables::GridButton::Configure).click();
    // Both the as-built window and the table lead to the same configuration window, so the second
    // click must not add another child to the panel.
    QCOMPARE(f.panel().findChildren<tables::OutputConfigWindow*>().size(), 1);
    QVERIFY(config->isVisible());
  }

  void textWindowTogglesTheLogAndTheGuide() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    const int fullHeight = f.window.height();
    QWidget* guide = f.window.guideFrame(0);
    // Tests whether a widget lies wholly inside the window. The guide may be cut off by a shorter
    // window without being hidden itself, which isHidden would not show.
    auto shown = [&](QWidget* widget) {
      const QRect inWindow(widget->mapTo(&f.window, QPoint(0, 0)), widget->size());
      return f.window.rect().contains(inWindow);
    };
    QVERIFY(shown(guide));
    QVERIFY(shown(f.window.guideLabel()));

    QSignalSpy height(&f.panel(), &panel::CommandPanel::heightChange);
    f.panel().button(Control::TextWindow)->click();
    QVERIFY(f.panel().logBox()->isHidden());
    // takeFirst removes the signal it reads, so the same call after the second click gets the next
    // height, 4500.
    QCOMPARE(height.takeFirst().at(0).toFloat(), 2200.0f);
    const panel::TwipScale fit(f.window.fitScale(), f.window.fitScale());
    // The requested height covers the panel only; the menu bar comes on top of it, and fit.py
    // turns the 2200 twips into pixels at the window's own scale.
    QCOMPARE(f.window.height(), f.window.menuBar()->sizeHint().height() + fit.py(2200));
    QVERIFY(!shown(guide));
    QVERIFY(!shown(f.window.guideLabel()));

    // Pressed again: the log and the guide are back, at once.
    f.panel().button(Control::TextWindow)->click();
    QVERIFY(!f.panel().logBox()->isHidden());
    QCOMPARE(height.takeFirst().at(0).toFloat(), 4500.0f);
    QCOMPARE(f.window.height(), fullHeight);
    QVERIFY(shown(guide));
    QVERIFY(shown(f.window.guideLabel()));
    QVERIFY(shown(f.panel().logBox()));
  }

  void resizeMovesTheLogAndTheProgressBar() {
    Fixture f;
    auto& p = f.panel();
    f.window.show();
    // The window is still at step 0, which hides the panel, so the panel is shown directly.
    p.show();
    p.setScale(panel::TwipScale());
    // The progress bar goes to 400 twips above the bottom, 2600 from the left; the log reaches
    // down to it and is never covered by it or by the status bar.
    for (const int heightTwips : {5025, 4005, 3015, 3000}) {
      // All four heights divide evenly by 15, to 335, 267, 201 and 200 pixels, so no rounding
      // enters through the resize itself.
      p.resize(p.width(), heightTwips / 15);
      const QRect log = p.logBox()->geometry();
      const QRect bar = p.progressBar()->geometry();
      const QRect status = p.findChild<QWidget*>("StatusBar1")->geometry();
      // At 5025 this is 4625 / 15 = 308.33, rounded to 308.
      QCOMPARE(bar.y(), qRound((heightTwips - 400) / 15.0));
      QCOMPARE(bar.x(), 2600 / 15);
      QCOMPARE(log.top(), 2520 / 15);
      QVERIFY2(!log.intersects(bar) && !log.intersects(status),
               qPrintable(QString::number(heightTwips)));
      // QRect's bottom is top + height - 1, hence the 1. At 5025 a log of 2325 twips from 2520
      // would end at 4845, below the bar's top at 4625, so the log must be cut to end where the
      // bar begins.
      if (heightTwips > 3000) QCOMPARE(log.bottom() + 1, bar.top());
    }
  }

  // The bar stands over the status panel only while a command counts: a long status text, such
  // as a refused slope's reason, reads whole when the bar is back at 0 or left full.
  void aLongStatusTextReadsWholeOnceTheProgressHasEnded() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto& p = f.panel();
    const std::string text =
        "Slope \"-5\" is out of range; nothing was changed. Type a slope "
        "above 0 and below 500 per mille.";
    p.setStatus(text);
    auto* status = p.findChild<QWidget*>("StatusBar1")->findChildren<QLabel*>().at(0);
    QCOMPARE(status->text().toStdString(), text);
    const QRect shown = status->contentsRect();
    // The text has to fit on one line inside the label's contents, without being shortened.
    QVERIFY2(status->fontMetrics().horizontalAdvance(status->text()) <= shown.width(),
             qPrintable(QString::number(shown.width())));
    // The label sits inside the status bar, so its area is mapped to the panel's coordinates, in
    // which the bar's geometry is given.
    const QRect textOnPanel(status->mapTo(&p, shown.topLeft()), shown.size());
    QProgressBar* bar = p.progressBar();
    // 0 and 100 both hide the bar. 99 after 100 checks that it returns when counting goes on, and
    // the last 0 hides it again.
    for (const int percent : {0, 40, 100, 99, 0}) {
      p.setProgressValue(percent);
      QCOMPARE(bar->isVisible(), percent > 0 && percent < 100);
      if (!bar->isVisible()) continue;
      QVERIFY(bar->geometry().intersects(textOnPanel));  // the designed place, over the panel
    }
    // A command that hides the bar keeps it hidden while it counts.
    p.setProgressVisible(false);
    p.setProgressValue(50);
    QVERIFY(!bar->isVisible());
    // The value is still 50, so allowing the bar again shows it at once, without a new value.
    p.setProgressVisible(true);
    QVERIFY(bar->isVisible());
  }

  // Every caption of the panel and of the main window shows whole at the desktop's font, also
  // when the desktop's font is larger.
  void everyCaptionFitsItsControl() {
    // The font belongs to the whole application, so it is remembered here and set back after the
    // last size.
    const QFont desktop = QApplication::font();
    for (const double points : {desktop.pointSizeF(), 12.0, 15.0}) {
      QFont font = desktop;
      font.setPointSizeF(points);
      // Set before the window is built, because the window takes its scale from the font in force.
      QApplication::setFont(font);
      Fixture f;
      f.window.show();
      QStringList cut;
      // A button's frame takes at least 2 pixels each side; a wrapping caption breaks at blanks.
      auto check = [&](QWidget* widget, const QString& caption, bool wraps, int indicator) {
        const QFontMetrics metrics(widget->font());
        const int frame = qobject_cast<QPushButton*>(widget) ? 4 : 0;
        // Room for text is the width less the check box indicator and the button frame, whichever
        // the widget has.
        const int room = widget->width() - indicator - frame;
        int lines = 1;
        bool tooWide = false;
        if (!wraps) {
          tooWide = metrics.horizontalAdvance(caption) > room;
        } else {
          int used = 0;
          for (const QString& word : caption.split(' ', Qt::SkipEmptyParts)) {
            const int width = metrics.horizontalAdvance(word);
            // A single word wider than the room cannot be broken at a blank, so it counts as cut
            // off whatever the number of lines.
            tooWide = tooWide || width > room;
            const int joined = used + metrics.horizontalAdvance(' ') + width;
            if (used == 0) {
              used = width;
            } else if (joined <= room) {
              used = joined;
            } else {
              ++lines;
              used = width;
            }
          }
        }
        // The counted lines must also fit the height: three lines of 15 pixels need 45.
        if (tooWide || lines * metrics.height() > widget->height())
          cut << QString("%1 \"%2\" in %3x%4")
                     .arg(widget->objectName(), caption)
                     .arg(widget->width())
                     .arg(widget->height());
      };
      // The space a check box gives up to its mark and the gap before its text, taken from the
      // style in use.
      const int indicator = f.panel().style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                            f.panel().style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
      for (QAbstractButton* button : f.panel().findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button))
          check(button, button->text(), false, indicator);
        else
          check(button, button->text(), true, 0);
      }
      for (QLabel* label : f.panel().findChildren<QLabel*>())
        if (!label->text().isEmpty()) check(label, label->text(), false, 0);
      for (QWidget* widget : f.window.captionedWidgets()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
          check(widget, button->text(), true, 0);
        } else if (widget == f.window.guideLabel()) {
          // The guide label changes with the step, so it is measured against the text of every
          // step and not just the one it shows now.
          for (int step = 0; step <= panel::kLastGuideStep; ++step) {
            const auto text = panel::GuidePageOf(step).label;
            if (!text) continue;
            for (const QString& line : QString::fromStdString(*text).split('\n'))
              check(widget, line, true, 0);
          }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
          check(widget, label->text(), false, 0);
        }
      }
      // The misfits are collected first, so one failure names every cut caption at this font size.
      QVERIFY2(cut.isEmpty(), qPrintable(QString::number(points) + ": " + cut.join(", ")));
      // The whole window shows at its opening size.
      const QRect content = f.window.rect();
      for (QWidget* widget : f.window.captionedWidgets()) {
        if (widget->isHidden()) continue;
        QVERIFY2(content.contains(QRect(widget->mapTo(&f.window, QPoint(0, 0)), widget->size())),
                 qPrintable(widget->objectName()));
      }
    }
    QApplication::setFont(desktop);
  }

  void theLayoutFollowsTheWindowWhenItGrows() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    // Positions at the opening size, against which the grown layout is compared.
    const QRect start = f.panel().button(Control::Start)->geometry();
    const QRect latname = f.panel().button(Control::Latname)->geometry();
    f.window.resize(f.window.width() * 2, f.window.height() * 2);
    // The resize may take effect only after further events, so the check is repeated while events
    // are handled. 1.9 instead of 2 leaves a margin for parts that do not grow in exact
    // proportion.
    QTRY_VERIFY(f.window.scale().x() > 1.9 * f.window.fitScale());
    QVERIFY(f.window.scale().y() > 1.9 * f.window.fitScale());
    const QRect grownStart = f.panel().button(Control::Start)->geometry();
    // The 2 pixels allow for rounding of places and sizes at both scales.
    QVERIFY(grownStart.width() >= 2 * start.width() - 2);
    QVERIFY(grownStart.height() >= 2 * start.height() - 2);
    // The right edge covers position and width together, so a control that grew without moving
    // would fail.
    QVERIFY(f.panel().button(Control::Latname)->geometry().right() >= 2 * latname.right() - 2);
    // The guide below the panel moves down with it.
    QVERIFY(f.window.guideFrame(0)->geometry().bottom() > f.window.height() * 3 / 4);
  }

  // In the Solve frame, a click on the first picture runs View, as the View frame's button does;
  // the second picture runs nothing.
  void theSolveFramesFirstPictureRunsView() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.session.panel.currentStep = 14;
    f.panel().controller().HighlightStep(14);
    QVERIFY(!f.window.guideFrame(12)->isHidden());
    QCOMPARE(f.window.guidePicture(12, 0)->objectName(), QString("Picture26"));
    QSignalSpy runs(&f.window, &panel::MainWindow::guideRuns);
    QTest::mouseClick(f.window.guidePicture(12, 1), Qt::LeftButton);
    // The second picture sends no signal, and the step stays at Solve's 14.
    QCOMPARE(runs.count(), 0);
    QCOMPARE(f.session.panel.currentStep, 14);
    // View itself then finds nothing to show and says so.
    f.ui.expectMessage(std::string(panel::kNeedDrawing), ui::MessageAnswer::Ok);
    QTest::mouseClick(f.window.guidePicture(12, 0), Qt::LeftButton);
    QCOMPARE(runs.count(), 1);
    // The signal carries the control as an int, so the enum is cast for the comparison.
    QCOMPARE(runs.takeFirst().at(0).toInt(), static_cast<int>(Control::View));
    QCOMPARE(f.session.panel.currentStep, 15);
    QVERIFY(!f.window.guideFrame(13)->isHidden());
    // Each run raises its own message, so a second answer is queued for the button.
    f.ui.expectMessage(std::string(panel::kNeedDrawing), ui::MessageAnswer::Ok);
    f.window.guideButtons(13).front()->click();
    QCOMPARE(runs.takeFirst().at(0).toInt(), static_cast<int>(Control::View));
    // Both queued messages must have been used, which shows that each click really reached View.
    QVERIFY(f.ui.scriptFinished());
  }

  // The hidden toggle: "<<" makes the window topmost and small, ">>" takes that back.
  void theHiddenOnTopToggle() {
    Fixture f;
    f.window.show();
    QAbstractButton* toggle = f.window.onTopToggle();
    QVERIFY(toggle->isHidden());
    QCOMPARE(toggle->toolTip(), QString("On Top"));
    QCOMPARE(toggle->text(), QString("<<"));
    // click() works on a hidden button as long as it is enabled, whereas a simulated mouse click
    // would need it on screen.
    toggle->click();
    QCOMPARE(toggle->text(), QString(">>"));
    QVERIFY(f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(f.window.size(), QSize(850, 150));
    toggle->click();
    QCOMPARE(toggle->text(), QString("<<"));
    QVERIFY(!f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The second size is a set 850 x 350, not the size the window had before the first click.
    QCOMPARE(f.window.size(), QSize(850, 350));
  }

  // The project form opens large enough for its largest page: choosing a page never grows it.
  void theProjectFormOpensShowingItsPages() {
    Fixture f;
    f.session.drawing.acadDoc = &f.session.cad.ActiveDocument();  // the pages are saved to it
    f.window.show();
    f.panel().ShowProjectForm();
    QWidget* form = nullptr;
    // The form is a child of the panel yet a window of its own, so it is picked out by isWindow
    // and its title.
    for (QWidget* child : f.panel().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isWindow() && child->windowTitle() == "Project") form = child;
    QVERIFY(form != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QSize opened = form->size();
    auto* tabs = form->findChild<QTabBar*>();
    QVERIFY(tabs != nullptr);
    // Guards against a form that opens showing little more than its row of tabs.
    QVERIFY(opened.height() > 4 * tabs->sizeHint().height());
    for (int page = 0; page < tabs->count(); ++page) {
      // Real clicks on the tabs go the way a user's choice of page does.
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
      QApplication::processEvents();
      // A layout makes a window grow when its minimum exceeds the present size, so the minimum of
      // every page must stay within the opened size.
      QVERIFY2(form->minimumSizeHint().width() <= opened.width() &&
                   form->minimumSizeHint().height() <= opened.height(),
               qPrintable(tabs->tabText(page)));
    }
    form->close();
  }

  void upToDownSetsItsFlag() {
    Fixture f;
    auto* box = f.panel().findChild<QAbstractButton*>("Check1");
    QVERIFY(box);
    box->click();
    // On is stored as -1 and off as 0, so code that reads the flag must not compare it with 1.
    QCOMPARE(f.session.panel.upToDown, -1);
    box->click();
    QCOMPARE(f.session.panel.upToDown, 0);
  }
};

// Supplies main with a QApplication and runs the private slots in the order they are declared. The
// moc output is included below it because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(WindowsTest)
#include "windows_guitest.moc"
