// The program starts: main window "DUVRA" at step 0, the drawing window beside it, a drawing
// named on the command line opened.

#include "program.h"

#include "cad/dxf/dxf_file.h"
#include "panel/panel_network.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace duvra;

namespace {

// Answers the next message box with `button` once it is up, and keeps its text.
void answerNextBox(QMessageBox::StandardButton button, QStringList& texts) {
  QTimer::singleShot(0, [button, &texts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      answerNextBox(button, texts);
      return;
    }
    texts << box->text();
    box->button(button)->click();
  });
}

// Chooses `path` in the next file dialog once it is up.
void chooseInNextFileDialog(const QString& path) {
  QTimer::singleShot(0, [path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      chooseInNextFileDialog(path);
      return;
    }
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
}

// Answers every message box as it comes up, with the button `answerFor` gives for its text (the
// box's default button when the box has no such button), and keeps the texts in order.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(std::function<QMessageBox::StandardButton(const QString&)> answerFor)
      : answerFor_(std::move(answerFor)) {
    connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
    timer_.start(5);
  }
  QStringList texts;

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    texts << box->text();
    QAbstractButton* button = box->button(answerFor_(box->text()));
    if (button == nullptr) button = box->defaultButton();
    if (button == nullptr) button = box->buttons().front();
    button->click();
  }
  std::function<QMessageBox::StandardButton(const QString&)> answerFor_;
  QTimer timer_;
};

// Declines to write the design back and to save the drawing; every other box is acknowledged.
QMessageBox::StandardButton NoToWritingBackOrSaving(const QString& text) {
  return text == " Setdata to Plan" || text.startsWith("Save changes to ") ? QMessageBox::No
                                                                           : QMessageBox::Ok;
}

// The road from Start to the profile designer on a drawing: the criteria set, the data loaded,
// solved and viewed.
void RunToTheDesigner(panel::PanelController& controller, cad::Document& document) {
  controller.Run(panel::Control::Start);
  panel::testing::SetDesignCriteria(document);
  for (panel::Control step : {panel::Control::GetData, panel::Control::Solve, panel::Control::View})
    controller.Run(step);
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void startsIntoTheMainWindowBesideTheDrawingWindow() {
    app::Program program;
    program.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow()));
    QCOMPARE(program.mainWindow().windowTitle(), QString("DUVRA"));
    QCOMPARE(program.session().panel.currentStep, 0);
    QVERIFY(program.mainWindow().panel().isHidden());
    QVERIFY(program.drawingWindow().isVisible());
    QVERIFY(program.drawingWindow().x() > program.mainWindow().x());
    QVERIFY(program.mainWindow().panel().logText().starts_with("DUVRA"));
    // The splash and the guide's pictures are drawn.
    auto* splash = qobject_cast<QLabel*>(program.mainWindow().splash());
    QVERIFY(splash != nullptr && !splash->pixmap().isNull());
    program.mainWindow().nextButton()->click();
    for (int picture = 0; picture < 2; ++picture) {
      QLabel* shown = program.mainWindow().guidePicture(0, picture);
      QVERIFY(!shown->pixmap().isNull());
      QCOMPARE(shown->pixmap().size(), shown->contentsRect().size());
    }
  }

  void opensTheDrawingNamedOnTheCommandLine() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string path = folder.filePath("net.dxf").toStdString();
    {
      cad::Document document("net.dxf");
      document.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
      dxf::SaveDxf(document, path);
    }
    app::Program program;
    program.show(QString::fromStdString(path));
    cad::Document* active = program.session().cad.ActiveDocumentOrNull();
    QVERIFY(active != nullptr);
    QCOMPARE(QString::fromStdString(active->Name()), QString("net.dxf"));
  }

  // File > Open Drawing in the main window opens the drawing and shows it, also when the drawing
  // window was closed.
  void openDrawingFromTheMainWindowShowsTheDrawing() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("opened.dxf");
    {
      cad::Document document("opened.dxf");
      document.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
      dxf::SaveDxf(document, path.toStdString());
    }
    app::Program program;
    program.show();
    program.drawingWindow().close();  // unmodified: no question
    QVERIFY(!program.drawingWindow().isVisible());
    QAction* open = nullptr;
    for (QAction* action : program.mainWindow().findChildren<QAction*>())
      if (action->text() == "&Open Drawing...") open = action;
    QVERIFY(open != nullptr);
    chooseInNextFileDialog(path);
    open->trigger();
    cad::Document* active = program.session().cad.ActiveDocumentOrNull();
    QVERIFY(active != nullptr);
    QCOMPARE(QString::fromStdString(active->Name()), QString("opened.dxf"));
    QVERIFY(program.drawingWindow().isVisible());
  }

  void quitAsksAboutAModifiedDrawingAndStaysOnCancel() {
    app::Program program;
    program.show();
    cad::Document& document = program.session().cad.ActiveDocument();
    document.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    QStringList asked;
    answerNextBox(QMessageBox::Cancel, asked);
    QVERIFY(!program.quit());
    QCOMPARE(asked,
             QStringList{QString::fromStdString("Save changes to " + document.Name() + "?")});
    QVERIFY(program.mainWindow().isVisible());
    QVERIFY(program.drawingWindow().isVisible());

    // Closing the main window is the same question; discarding ends the program.
    answerNextBox(QMessageBox::No, asked);
    QVERIFY(program.mainWindow().close());
    QCOMPARE(asked.size(), 2);
    QVERIFY(!program.mainWindow().isVisible());
    QVERIFY(!program.drawingWindow().isVisible());
  }

  // Quitting with the profile designer open: the designer asks about its design while its drawing
  // is open, and only then is the drawing's own question asked.
  void quitAsksTheDesignerBeforeTheDrawing() {
    app::Program program;
    program.show();
    cad::Document& document = panel::testing::AddChainDrawing(program.session().cad, 4);
    BoxAnswerer answers(NoToWritingBackOrSaving);
    panel::PanelController& controller = program.mainWindow().panel().controller();
    RunToTheDesigner(controller, document);
    QWidget* designer = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->windowTitle() == "Form2") designer = window;
    QVERIFY2(designer != nullptr, qPrintable(answers.texts.join(" | ")));
    QVERIFY(document.Modified());

    answers.texts.clear();
    QVERIFY(program.quit());
    const QString drawingQuestion =
        QString::fromStdString("Save changes to " + document.Name() + "?");
    QVERIFY2(answers.texts.contains(drawingQuestion), qPrintable(answers.texts.join(" | ")));
    QCOMPARE(answers.texts.first(), QString(" Setdata to Plan"));
    QCOMPARE(answers.texts.count(" Setdata to Plan"), 1);
    QVERIFY(!program.mainWindow().isVisible());
  }

  // Closing the drawing with the profile designer open: the designer closes first, as when the
  // program quits, asking " Setdata to Plan" while the drawing is still open; Yes writes the
  // design into it, and no window is left on a drawing that is gone.
  void closingTheDrawingClosesTheDesignerFirst() {
    app::Program program;
    program.show();
    cad::Document& document = panel::testing::AddChainDrawing(program.session().cad, 4);
    bool openWhenAsked = false;
    BoxAnswerer answers([&](const QString& text) {
      if (text == " Setdata to Plan") {
        openWhenAsked = !document.IsClosed();
        return QMessageBox::Yes;
      }
      return text.startsWith("Save changes to ") ? QMessageBox::No : QMessageBox::Ok;
    });
    panel::PanelController& controller = program.mainWindow().panel().controller();
    RunToTheDesigner(controller, document);
    QPointer<QWidget> designer = program.mainWindow().panel().designerWindow();
    QVERIFY2(designer != nullptr && designer->isVisible(), qPrintable(answers.texts.join(" | ")));

    answers.texts.clear();
    const QString drawingQuestion =
        QString::fromStdString("Save changes to " + document.Name() + "?");
    QVERIFY(program.drawingWindow().closeDrawing());
    QVERIFY(openWhenAsked);
    QCOMPARE(answers.texts.value(0), QString(" Setdata to Plan"));
    QCOMPARE(answers.texts.value(1), drawingQuestion);
    QCOMPARE(answers.texts.size(), 2);  // nothing about a missing drawing
    QVERIFY(document.IsClosed());
    QVERIFY(designer == nullptr || !designer->isVisible());
  }

  void drawingCommandsSayWhenTheDrawingWindowIsClosed() {
    app::Program program;
    program.show();
    program.drawingWindow().close();  // unmodified: no question
    QVERIFY(!program.drawingWindow().isVisible());
    QStringList said;
    answerNextBox(QMessageBox::Ok, said);
    program.mainWindow().panel().controller().Run(panel::Control::Edit);
    QCOMPARE(said, QStringList{QString::fromUtf8(panel::kNeedDrawingWindow.data())});

    // The main window's Window menu brings it back.
    QAction* show = nullptr;
    for (QAction* action : program.mainWindow().findChildren<QAction*>())
      if (action->text() == "&Drawing Window") show = action;
    QVERIFY(show != nullptr);
    show->trigger();
    QVERIFY(program.drawingWindow().isVisible());
  }

  // Without a task bar a minimised window comes back from the main window's Window menu: it lists
  // every open window of the program, the profile designer included, and choosing one restores
  // it and brings it to the front.
  void windowMenuBringsBackEveryOpenWindow() {
    app::Program program;
    program.show();
    cad::Document& document = panel::testing::AddChainDrawing(program.session().cad, 4);
    BoxAnswerer answers(NoToWritingBackOrSaving);
    panel::PanelController& controller = program.mainWindow().panel().controller();
    RunToTheDesigner(controller, document);
    controller.Run(panel::Control::Sewer);  // the table window beside the designer
    QPointer<QWidget> designer = program.mainWindow().panel().designerWindow();
    QVERIFY2(designer != nullptr && designer->isVisible(), qPrintable(answers.texts.join(" | ")));
    QVERIFY(QTest::qWaitForWindowExposed(designer));
    QMenu* menu = program.mainWindow().windowMenu();
    const auto entries = [menu] {
      emit menu->aboutToShow();
      QMap<QString, QAction*> shown;
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) shown.insert(action->text(), action);
      return shown;
    };
    entries();  // opened once before: the entries are not repeated
    const QMap<QString, QAction*> listed = entries();
    QCOMPARE(listed.keys(), QStringList({"&1 Form2", "&2 Form3", "&Drawing Window"}));

    struct Case {
      QWidget* window;
      const char* entry;
    };
    for (const Case& c :
         {Case{designer, "&1 Form2"}, Case{&program.drawingWindow(), "&Drawing Window"}}) {
      c.window->setWindowState(c.window->windowState() | Qt::WindowMinimized);
      QVERIFY(c.window->isMinimized());
      program.mainWindow().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&program.mainWindow()));
      entries().value(c.entry)->trigger();
      QVERIFY2(!c.window->isMinimized(), c.entry);
      QVERIFY2(c.window->isVisible(), c.entry);
      QVERIFY2(QTest::qWaitForWindowActive(c.window), c.entry);
    }
    QVERIFY(program.quit());
  }

  // A drawing saved under another name shows that name in the Active Document list at once.
  void activeDocumentFollowsTheDrawingsName() {
    QTemporaryDir folder;
    app::Program program;
    program.show();
    auto* list = program.mainWindow().panel().list(panel::Field::ActiveDocument);
    cad::Document& document = program.session().cad.ActiveDocument();
    document.SetFullName(folder.filePath("renamed.dxf").toStdString());
    program.drawingWindow().DocumentsChanged();  // what a save under a new name reports
    QCOMPARE(list->currentText(), QString("renamed.dxf"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QString("renamed.dxf"));
  }

  void windowsStartSideBySide() {
    app::Program program;
    program.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.drawingWindow()));
    QVERIFY(
        !program.mainWindow().frameGeometry().intersects(program.drawingWindow().frameGeometry()));
  }
};

QTEST_MAIN(ProgramTest)
#include "program_guitest.moc"
