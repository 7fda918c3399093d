// The program starts: main window "DUVRA" at step 0, the drawing window beside it, a drawing
// named on the command line opened.

#include "program.h"

#include "cad/dxf/dxf_file.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace duvra;

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void startsIntoTheMainWindowBesideTheDrawingWindow()
    {
        app::Program program;
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow()));
        QCOMPARE(program.mainWindow().windowTitle(), QString("DUVRA"));
        QCOMPARE(program.session().panel.currentStep, 0);
        QVERIFY(program.mainWindow().panel().isHidden());
        QVERIFY(program.drawingWindow().isVisible());
        QVERIFY(program.drawingWindow().x() > program.mainWindow().x());
        QVERIFY(program.mainWindow().panel().logText().starts_with("DUVRA"));
    }

    void opensTheDrawingNamedOnTheCommandLine()
    {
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
};

QTEST_MAIN(ProgramTest)
#include "program_guitest.moc"
