// The main window, the step guide and the command panel as the user sees them.

#include "panel/controls.h"
#include "panel/guide.h"
#include "panel/qt/main_window.h"
#include "ui/testing/scripted_service.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace duvra;
using panel::Control;
using panel::Field;

class WindowsTest : public QObject {
  Q_OBJECT

  struct Fixture {
    session::Session session;
    ui::testing::ScriptedService ui;
    panel::MainWindow window{session, ui};
    panel::CommandPanel& panel() { return window.panel(); }
  };

 private slots:
  void startsAtStepZeroWithThePanelHidden() {
    Fixture f;
    f.window.show();
    QCOMPARE(f.window.windowTitle(), QString("DUVRA"));
    QCOMPARE(f.session.panel.currentStep, 0);
    QCOMPARE(f.session.panel.lastStep, 15);
    QVERIFY(f.panel().isHidden());
    QVERIFY(!f.window.splash()->isHidden());
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QVERIFY(!f.panel().highlightVisible(frame));
    QCOMPARE(f.window.guideLabel()->text(),
             QString("\nDUVRA Tutorial Help Steps press <<.....>> to novigate steps"));
    QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 0);
  }

  void panelCreationFillsListsAndPublishesWidgets() {
    Fixture f;
    auto& p = f.panel();
    QCOMPARE(p.statusText(), QString("DUVRA"));
    QCOMPARE(p.box(Field::ValueBox)->text(), QString("20"));
    QCOMPARE(p.box(Field::InvertBase)->text(), QString("0"));
    QCOMPARE(p.list(Field::SystemList)->count(), 4);
    QCOMPARE(p.list(Field::SystemList)->currentText(), QString("Conventional"));
    QVERIFY(!p.list(Field::SystemList)->isEnabled());
    QCOMPARE(p.list(Field::DiaSelect)->count(), 5);
    QCOMPARE(p.list(Field::DiaSelect)->currentIndex(), -1);
    QCOMPARE(p.list(Field::LatnameOption)->currentText(), QString("Att10101"));
    QCOMPARE(p.list(Field::MhnameOption)->currentText(), QString("End Att100"));
    QCOMPARE(p.list(Field::PackageList)->currentText(), QString("All"));
    QVERIFY(!p.list(Field::PackageList)->isEnabled());
    QVERIFY(p.logText().starts_with("DUVRA\r\n"));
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
    // 15 twips to a pixel: "Get Data" at 150, 960, 855 x 615.
    QCOMPARE(p.button(Control::GetData)->geometry(), QRect(10, 64, 57, 41));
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
    QVERIFY(f.panel().highlightVisible(0));
    QVERIFY(f.panel().highlightVisible(17));
    for (int i = 0; i < 30; ++i) QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 15);
    QVERIFY(!f.window.guideFrame(13)->isHidden());

    // A command may set a step above the limit: Next does nothing, Previous steps down.
    f.session.panel.lastStep = 4;
    f.session.panel.currentStep = 14;
    f.panel().controller().torstepmatch(14);
    QVERIFY(!f.window.guideFrame(12)->isHidden());
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 14);
    const QString label = f.window.guideLabel()->text();
    QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 13);
    QCOMPARE(f.window.guideLabel()->text(), label);  // step 13 keeps the label, shows no frame
    for (int frame = 0; frame < panel::kGuideFrameCount; ++frame)
      QVERIFY(f.window.guideFrame(frame)->isHidden());
    for (int i = 0; i < 30; ++i) QTest::mouseClick(f.window.previousButton(), Qt::LeftButton);
    QCOMPARE(f.session.panel.currentStep, 0);
    QVERIFY(f.panel().isHidden());
    QVERIFY(!f.window.splash()->isHidden());
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QVERIFY(!f.panel().highlightVisible(frame));
  }

  void guideTextsFollowTheStep() {
    struct Case {
      int step;
      int frame;
      const char* textStart;
    };
    const Case cases[] = {
        {1, 0, "Duvra work with DXF drawing Object or with .xlsx workbook data \n1)You can"},
        {6, 3, "For manhole name Duvra"},
        {14, 12, "After defined data click to Solve."},
    };
    for (const auto& c : cases) {
      Fixture f;
      f.session.panel.currentStep = c.step;
      f.panel().controller().torstepmatch(c.step);
      QVERIFY(!f.window.guideFrame(c.frame)->isHidden());
      QVERIFY2(f.window.guideText(c.frame)->toPlainText().startsWith(c.textStart),
               qPrintable(QString::number(c.step)));
    }
  }

  void simulateLightsStep21() {
    Fixture f;
    f.window.show();
    QTest::mouseClick(f.window.nextButton(), Qt::LeftButton);
    QSignalSpy reshape(&f.panel(), &panel::CommandPanel::reshape);
    f.panel().button(Control::Simulate)->click();
    QCOMPARE(f.session.panel.currentStep, 21);
    QCOMPARE(reshape.count(), 1);
    for (int frame = 0; frame < panel::kFrameCount; ++frame)
      QCOMPARE(f.panel().highlightVisible(frame), frame == 20);
    for (int frame = 0; frame < panel::kGuideFrameCount; ++frame)
      QVERIFY(f.window.guideFrame(frame)->isHidden());
    QVERIFY(f.panel().button(Control::Simulate)->isChecked());
  }

  void textWindowTogglesTheLogAndTheHostHeight() {
    Fixture f;
    f.window.show();
    QSignalSpy height(&f.panel(), &panel::CommandPanel::heightChange);
    f.panel().button(Control::TextWindow)->click();
    QVERIFY(f.panel().logBox()->isHidden());
    QCOMPARE(height.takeFirst().at(0).toFloat(), 2200.0f);
    QCOMPARE(f.window.height(), panel::TwipsToPixels(2200));
    f.panel().button(Control::TextWindow)->click();
    QVERIFY(!f.panel().logBox()->isHidden());
    QCOMPARE(height.takeFirst().at(0).toFloat(), 4500.0f);
    QCOMPARE(f.window.height(), panel::TwipsToPixels(4500));
  }

  void resizeMovesTheLogAndTheProgressBar() {
    Fixture f;
    auto& p = f.panel();
    f.window.show();
    p.show();
    p.resize(p.width(), 5025 / 15);
    QCOMPARE(p.logBox()->height(), 2325 / 15);
    QCOMPARE(p.progressBar()->y(), 4625 / 15);
    QCOMPARE(p.progressBar()->x(), 2600 / 15);
    p.resize(p.width(), 3000 / 15);
    QCOMPARE(p.logBox()->height(), panel::TwipsToPixels(1000));
  }

  void upToDownSetsItsFlag() {
    Fixture f;
    auto* box = f.panel().findChild<QAbstractButton*>("Check1");
    QVERIFY(box);
    box->click();
    QCOMPARE(f.session.panel.upToDown, -1);
    box->click();
    QCOMPARE(f.session.panel.upToDown, 0);
  }
};

QTEST_MAIN(WindowsTest)
#include "windows_guitest.moc"
