/*
 * Runs the Qt service with real widgets and nested event loops: message boxes, input held back
 * during a command, point picks and file dialogs. Since a modal call blocks, a test first queues
 * an action with onNextModal and then makes the call; the action reads the dialog and closes it,
 * leaving its findings in locals that are checked after the call returns. Tests of long commands
 * open a CommandScope and poll for Esc inside it. Each test builds its own service, so no latched
 * Esc or picker carries over from one to the next.
 */
#include "ui/qt/qt_service.h"

#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace duvra::ui;
using namespace duvra::ui::qt;

namespace {

// Runs `action` on the modal dialog that the next exec() opens.
void onNextModal(std::function<void(QWidget*)> action) {
  // The zero timer must be queued before the blocking call, because only the dialog's own event
  // loop gets to fire it. `action` is copied, as this function has returned by then. The action
  // has to close the dialog, or the call under test does not return.
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    action(modal);
  });
}

// Stands in for the drawing: it records what it is asked, hands back `answer`, and types into a
// window of its own while the pick runs, to see whether input gets through.
class FakePicker final : public PointPicker {
 public:
  std::optional<Point> pickPoint(const PointRequest& request) override {
    prompts.push_back(QString::fromStdString(request.prompt));
    // Input must reach the windows during a pick, also inside a command.
    QLineEdit probe;
    probe.show();
    // If the service still held input back, these keys would be swallowed and probeText would stay
    // empty.
    QTest::keyClicks(&probe, "ok");
    probeText = probe.text();
    return answer;
  }
  void showAndRaise() override { ++raised; }

  // Empty means the user cancelled the pick.
  std::optional<Point> answer;
  QStringList prompts;
  QString probeText;
  int raised = 0;
};

}  // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class QtServiceTest : public QObject {
  Q_OBJECT
 private slots:
  // A box belongs to the window the user works in, not always to the program's window: a box
  // of another window must not bring the program's window over it.
  void aBoxComesUpOverTheActiveWindow() {
    QtService service;
    QWidget program;
    program.setWindowTitle("program");
    service.setProgramWindow(&program);
    program.show();
    QWidget other;
    other.setWindowTitle("other");
    other.show();
    other.activateWindow();
    // Activation is asynchronous; without this wait the box could open while the other window is
    // not yet the active one.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QWidget* parent = nullptr;
    onNextModal([&parent](QWidget* modal) {
      parent = modal->parentWidget();
      // Closes the box so that message() returns; its answer does not matter here.
      static_cast<QMessageBox*>(modal)->accept();
    });
    service.message("from the other window", MessageButtons::Ok, DefaultButton::First);
    QCOMPARE(parent, &other);
  }

  // The enums travel as int, so the table needs no metatype for them. A row such as yes/no with
  // DefaultButton::Second counts the buttons in order, Yes then No, and so expects No both as the
  // default and as the answer.
  void messageBoxIsTitledAndHasTheDefault_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("expectedDefault");
    QTest::addColumn<int>("expectedAnswer");  // Enter presses the default
    QTest::newRow("ok") << int(MessageButtons::Ok) << int(DefaultButton::First)
                        << int(QMessageBox::Ok) << int(MessageAnswer::Ok);
    QTest::newRow("yes/no, No default") << int(MessageButtons::YesNo) << int(DefaultButton::Second)
                                        << int(QMessageBox::No) << int(MessageAnswer::No);
    QTest::newRow("ok/cancel") << int(MessageButtons::OkCancel) << int(DefaultButton::First)
                               << int(QMessageBox::Ok) << int(MessageAnswer::Ok);
    QTest::newRow("yes/no/cancel, Cancel default")
        << int(MessageButtons::YesNoCancel) << int(DefaultButton::Third) << int(QMessageBox::Cancel)
        << int(MessageAnswer::Cancel);
    QTest::newRow("retry/cancel") << int(MessageButtons::RetryCancel) << int(DefaultButton::First)
                                  << int(QMessageBox::Retry) << int(MessageAnswer::Retry);
  }
  void messageBoxIsTitledAndHasTheDefault() {
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, expectedDefault);
    QFETCH(int, expectedAnswer);
    QtService service;
    QString title;
    QString text;
    // No standard button has the value -1, so a callback that never ran fails the comparison
    // below.
    int shownDefault = -1;
    onNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      title = box->windowTitle();
      text = box->text();
      shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : -1;
      box->defaultButton()->click();
    });
    const MessageAnswer answer =
        service.message(" Are You Sure ?", MessageButtons(buttons), DefaultButton(defaultButton));
    QCOMPARE(title, QString("DUVRA"));
    // The leading space must survive: the text is shown exactly as the command passes it.
    QCOMPARE(text, QString(" Are You Sure ?"));
    QCOMPARE(shownDefault, expectedDefault);
    QCOMPARE(int(answer), expectedAnswer);
  }

  // A box for a short message is still wide enough for its title beside the frame's buttons, so
  // the window manager need not cut "DUVRA" short.
  void aShortMessageLeavesRoomForTheTitle() {
    QtService service;
    int width = 0;
    int titleWidth = 0;
    onNextModal([&](QWidget* modal) {
      // The window manager draws the title outside the widget, so its width is estimated with a
      // bold copy of the dialog's font.
      QFont bold = modal->font();
      bold.setBold(true);
      titleWidth = QFontMetrics(bold).horizontalAdvance(modal->windowTitle());
      width = modal->width();
      QTest::keyClick(modal, Qt::Key_Return);
    });
    service.message("Ok", MessageButtons::Ok, DefaultButton::First);
    // An empty title would reduce the next check to a bare 160 pixels.
    QVERIFY(titleWidth > 0);
    // The 160 pixels are the room for the frame's buttons: a title 50 wide needs a box of at least
    // 210.
    QVERIFY2(width >= titleWidth + 160,
             qPrintable(QString("%1 for %2").arg(width).arg(titleWidth)));
  }

  void escapeAnswersCancelOrNo() {
    QtService service;
    // Yes is the default here, so an answer of No can only come from Escape and not from the
    // default button.
    onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QVERIFY(service.message("Overwrite", MessageButtons::YesNo, DefaultButton::First) ==
            MessageAnswer::No);
  }

  void escIsLatchedAndOtherInputHeldBackDuringACommand() {
    QtService service;
    QPushButton button("Solve");
    int clicks = 0;
    connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    {
      // Input is held back while this scope lives, so its closing brace below is part of the test.
      CommandScope command(service);
      service.acquireKeyboard();
      QVERIFY(!service.cancelKeyPressed());
      QTest::mouseClick(&button, Qt::LeftButton);
      QTest::keyClick(&button, Qt::Key_Space);
      QCOMPARE(clicks, 0);
      // The click and the Space were held back, but neither counts as a cancel.
      QVERIFY(!service.cancelKeyPressed());
      QTest::keyClick(&button, Qt::Key_Escape);
      QVERIFY(service.cancelKeyPressed());
      QVERIFY(service.cancelKeyPressed());  // latched until the next command acquires
      // Acquiring the keyboard is what clears the latch; polling does not.
      service.acquireKeyboard();
      QVERIFY(!service.cancelKeyPressed());
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    // One click, not three: the mouse click and the Space from inside the command were dropped,
    // not delivered when it ended.
    QCOMPARE(clicks, 1);
  }

  // A repaint runs the queued work only while a command runs (its input is held back then), and
  // an Esc the command left unanswered does not reach the next one.
  void repaintOnlyInACommandAndEscForgottenAtItsEnd() {
    QtService service;
    QPushButton button("Direct");
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    bool ran = false;
    // A zero timer fires as soon as events are processed, so `ran` tells whether the repaint did
    // that.
    QTimer::singleShot(0, [&] { ran = true; });
    service.repaintWindows();
    QVERIFY(!ran);
    {
      CommandScope command(service);
      service.acquireKeyboard();
      // The same timer is still pending from before the command and fires now.
      service.repaintWindows();
      QVERIFY(ran);
      QTest::keyClick(&button, Qt::Key_Escape);
      QVERIFY(service.cancelKeyPressed());
    }
    // Opened without acquireKeyboard(), which would clear the latch by itself and hide an Esc left
    // over from the last command.
    CommandScope next(service);
    QVERIFY(!service.cancelKeyPressed());
  }

  void pollLetsQueuedWorkRun() {
    QtService service;
    CommandScope command(service);
    service.acquireKeyboard();
    bool ran = false;
    // No repaint is requested here, so the poll itself has to process the events.
    QTimer::singleShot(0, [&] { ran = true; });
    QVERIFY(!service.cancelKeyPressed());
    QVERIFY(ran);
  }

  void pointComesFromThePickerWithInputPassing() {
    // The test never shows this window, so finding it visible after the pick proves that the
    // service brought it up.
    QWidget program;
    QtService service(&program);
    FakePicker picker;
    picker.answer = Point{12.5, -3, 0};
    service.setPointPicker(&picker);
    // Inside a command input is normally held back; the picker's probe shows that the hold is
    // lifted for the pick.
    CommandScope command(service);
    const std::optional<Point> point = service.getPoint({"Enter Insertion point: ", {}, {}});
    QVERIFY(point.has_value());
    QCOMPARE(point->x, 12.5);
    QCOMPARE(picker.prompts, QStringList{"Enter Insertion point: "});
    QCOMPARE(picker.probeText, QString("ok"));
    QCOMPARE(picker.raised, 1);
    QVERIFY(program.isVisible());  // the program's window comes back after the pick

    picker.answer.reset();
    QVERIFY(!service.getPoint({"Enter Insertion point: ", {}, {}}).has_value());
  }

  // With no picker set, getPoint() falls back to a text dialog, prefilled from the request's last
  // field when it holds a point. Two typed coordinates are enough: "100, 200.5" gives z = 0.
  void typedCoordinatesWithoutAPicker() {
    QtService service;
    QString prefilled;
    onNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog);
      prefilled = dialog->textValue();
      dialog->setTextValue("100, 200.5");
      dialog->accept();
    });
    const std::optional<Point> point =
        service.getPoint({"Enter Insertion point: ", {}, Point{1, 2, 0}});
    QCOMPARE(prefilled, QString("1, 2, 0"));
    QVERIFY(point.has_value());
    QVERIFY(*point == (Point{100, 200.5, 0}));

    // A dismissed dialog gives no point, just like a cancelled pick.
    onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QVERIFY(!service.getPoint({"Enter Insertion point: ", {}, {}}).has_value());
  }

  // Both file dialogs open with the size, type and date of the folder's files shown whole, every
  // column inside the list.
  void fileDialogsShowTheirColumnsWhole() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The long name competes with the other columns for the width of the list.
    QFile file(folder.filePath("a sewer network of the town with a long name.dxf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(123456, 'x'));
    file.close();
    QtService service;
    for (const bool saving : {false, true}) {
      QString cut;
      onNextModal([&](QWidget* modal) {
        // Only Qt's own file dialog has this child view; a platform's native dialog would fail
        // here.
        auto* list = modal->findChild<QTreeView*>();
        QVERIFY(list);
        // The file model reads the folder in the background, so the rows appear some time after
        // the dialog opens.
        QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
        QTest::qWait(100);  // the columns are fitted once the folder is read
        const QHeaderView* header = list->header();
        // Column 0 is the file name, which may be cut.
        for (int column = 1; column < header->count(); ++column) {
          int widest = 0;
          for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex cell = list->model()->index(row, column, list->rootIndex());
            widest =
                std::max(widest, list->fontMetrics().horizontalAdvance(cell.data().toString()));
          }
          const bool narrow = header->sectionSize(column) < widest;
          // A column can be wide enough and still end out of sight: at position 400 with width 120
          // it ends at 520, outside a viewport of 500.
          const bool outside =
              header->sectionViewportPosition(column) + header->sectionSize(column) >
              list->viewport()->width();
          if (narrow || outside)
            cut += header->model()->headerData(column, Qt::Horizontal).toString() + " ";
        }
        qobject_cast<QDialog*>(modal)->reject();
      });
      const FileRequest request{"Files", "DXF File (*.dxf)|*.dxf", folder.path().toStdString()};
      // The dialog was rejected, so neither call may return a name.
      QVERIFY(!(saving ? service.saveFileName(request) : service.openFileName(request)));
      QVERIFY2(cut.isEmpty(), qPrintable((saving ? "save: cut " : "open: cut ") + cut));
    }
  }
};

// Creates the QApplication the widgets need. The moc file is included because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(QtServiceTest)
#include "qt_service_test.moc"
