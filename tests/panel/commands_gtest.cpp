// The panel's commands from its buttons, on drawings built in code: Start, Get Data, Solve,
// Qsolve, their enable rules and precondition messages, and Esc during a long load.

#include "panel_network.h"
#include "panel_test_support/panel_button_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/log_text.h"

namespace duvra::panel {
namespace {

using testing::AddChainDrawing;
using testing::SetDesignCriteria;

class PanelCommands : public testing::PanelButtonFixture {
 protected:
  void SetUp() override {
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
  }
};

TEST_F(PanelCommands, StartPreparesTheDrawingAndEnablesItsCommands) {
  cad::Document& document = AddChainDrawing(session.cad, 3);
  document.Layers().Add("Sewer-zone");
  document.Layers().Add("SEWER-Main");
  document.Layers().Add("Sew");
  Start();

  EXPECT_TRUE(session.drawing.connected);
  EXPECT_EQ(session.panel.currentStep, 1);
  EXPECT_EQ(session.panel.lastStep, 4);
  EXPECT_TRUE(Panel().HighlightVisible(0));
  EXPECT_FALSE(Panel().isHidden());
  EXPECT_EQ(Panel().ListEntries(Field::SewerLayer),
            (std::vector<std::string>{"sewer", "SEWER-Main", "Sewer-zone"}));
  EXPECT_EQ(Panel().FieldText(Field::SewerLayer), "sewer");
  EXPECT_EQ(Panel().ListEntries(Field::ActiveDocument), std::vector<std::string>{document.Name()});
  EXPECT_EQ(Panel().FieldText(Field::ActiveDocument), document.Name());
  EXPECT_TRUE(Panel().FieldEnabled(Field::SystemList));
  EXPECT_FALSE(Panel().FieldEnabled(Field::PackageList));
  EXPECT_EQ(Panel().statusText().toStdString(), "Get Criteria ");
  EXPECT_TRUE(Panel().logText().ends_with("Start...\r\n"));

  // Every command Start lists is enabled by its rules; the buttons of commands this program
  // has become clickable, the others wait for their own commands.
  for (Control c :
       {Control::Edit,        Control::Match,      Control::SetLateral, Control::Gelv,
        Control::Mhname,      Control::ElvSet,     Control::Latname,    Control::Region,
        Control::PackageScan, Control::ErrDisplay, Control::Direct,     Control::ColorReset,
        Control::DataReset,   Control::SetLength,  Control::SetPackage, Control::GetMh,
        Control::UpdateDwg,   Control::SetSheet,   Control::SetArea,    Control::GetData,
        Control::Project,     Control::Diameter,   Control::GetExcel,   Control::ByLen}) {
    EXPECT_TRUE(Controller().CommandEnabled(c)) << Spec(c).caption;
    EXPECT_EQ(Clickable(c), Controller().IsWired(c)) << Spec(c).caption;
  }
  EXPECT_TRUE(Clickable(Control::GetData));
  for (Control c :
       {Control::Solve, Control::View, Control::Sewer, Control::Output, Control::Qsolve}) {
    EXPECT_FALSE(Controller().CommandEnabled(c)) << Spec(c).caption;
    EXPECT_FALSE(Clickable(c)) << Spec(c).caption;
  }
}

TEST_F(PanelCommands, StartReadsAndWritesBackTheProjectChoices) {
  AddChainDrawing(session.cad, 2);
  Start();
  // A prepared drawing holds the default Title data; choose "Large+" and "Water".
  Controller().SelectListEntry(Field::DiaSelect, 4);
  Controller().SelectListEntry(Field::SystemList, 7 - 4);
  EXPECT_EQ(session.panel.diaSelect, 5);
  EXPECT_EQ(session.panel.systemType, 3);

  session.panel.diaSelect = 0;
  session.panel.systemType = 0;
  Start();
  EXPECT_EQ(session.panel.diaSelect, 5);
  EXPECT_EQ(session.panel.systemType, 3);
  EXPECT_EQ(Panel().list(Field::DiaSelect)->currentText().toStdString(), "Large+");
  EXPECT_EQ(Panel().list(Field::SystemList)->currentText().toStdString(), "Water");

  // Typing into the System field puts the current type back.
  Panel().list(Field::SystemList)->lineEdit()->setText("Simplified");
  Controller().SystemTextTyped();
  EXPECT_EQ(Panel().list(Field::SystemList)->currentText().toStdString(), "Water");
}

TEST_F(PanelCommands, SystemChoiceAfterTheDrawingWasClosedSaysSo) {
  AddChainDrawing(session.cad, 2);
  Start();
  session.cad.Documents().Close(session.cad.ActiveDocument());
  ui.expectMessage("The document is closed", ui::MessageAnswer::Ok);
  ui.expectMessage("Not found document", ui::MessageAnswer::Ok);
  Controller().SelectListEntry(Field::SystemList, 1);
  EXPECT_EQ(session.panel.systemType, 1);
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  Click(Control::GetData);
}

TEST_F(PanelCommands, CommandsBeforeTheirPreconditionsSayWhatIsMissing) {
  // The guide runs a command even while its panel button is disabled.
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  Controller().Run(Control::GetData);
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  Controller().Run(Control::Solve);
  EXPECT_EQ(session.panel.currentStep, 14);

  AddChainDrawing(session.cad, 2);
  Start();
  ui.expectMessage(std::string(kNeedNetwork), ui::MessageAnswer::Ok);
  Controller().Run(Control::Solve);
  ui.expectMessage(std::string(kNeedNetwork), ui::MessageAnswer::Ok);
  Controller().Run(Control::Qsolve);
  EXPECT_FALSE(Controller().CommandEnabled(Control::View));
}

TEST_F(PanelCommands, GuideButtonsRunTheirCommandEvenWhileTheButtonIsDisabled) {
  window.show();
  ASSERT_FALSE(Clickable(Control::GetData));
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  window.guideButtons(9).front()->click();  // "Get Data"
  EXPECT_EQ(session.panel.currentStep, 10);
  EXPECT_FALSE(window.guideFrame(9)->isHidden());
}

TEST_F(PanelCommands, DiaSelectBeforeStartKeepsTheChoiceAndSaysWhatIsMissing) {
  ui.expectMessage(std::string(kNeedDrawing), ui::MessageAnswer::Ok);
  Controller().SelectListEntry(Field::DiaSelect, 2);  // "Medume"
  EXPECT_EQ(session.panel.diaSelect, 3);
}

TEST_F(PanelCommands, ActiveDocumentListSwitchesDrawingsAndRunsStart) {
  AddChainDrawing(session.cad, 2);
  const std::string first = session.cad.ActiveDocument().Name();
  Start();
  cad::Document& second = session.cad.Documents().Add();
  second.Layers().Add("sewer");
  session.cad.SetActiveDocument(second);

  // The list still names one drawing: focusing it rebuilds it and makes the first one active.
  ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
  ui.expectMessage("ActiveDocument=" + first, ui::MessageAnswer::Ok);
  Controller().ActiveDocumentFocused();
  EXPECT_EQ(Panel().ListEntries(Field::ActiveDocument),
            (std::vector<std::string>{first, second.Name()}));
  EXPECT_EQ(&session.cad.ActiveDocument(), session.cad.Documents().Find(first));
  EXPECT_EQ(Panel().FieldText(Field::ActiveDocument), first);
  EXPECT_NE(Panel().logText().find("Start...\r\nLast Set date : "), std::string::npos);

  ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
  ui.expectMessage("ActiveDocument=" + second.Name(), ui::MessageAnswer::Ok);
  Controller().SelectListEntry(Field::ActiveDocument, 1);
  EXPECT_EQ(session.drawing.acadDoc, &second);
  EXPECT_EQ(Panel().FieldText(Field::ActiveDocument), second.Name());
}

// Leaving the Active Document list is no choice of a drawing: a click on a command button after
// Tab has taken the focus into the list runs that command, not Start.
TEST_F(PanelCommands, ButtonClickedAfterTabbingIntoTheDocumentListRunsItsCommand) {
  AddChainDrawing(session.cad, 3);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QLineEdit* value = Panel().box(Field::ValueBox);
  QComboBox* documents = Panel().list(Field::ActiveDocument);
  QTest::mouseClick(value, Qt::LeftButton);
  ASSERT_TRUE(value->hasFocus());
  QTest::keyClick(value, Qt::Key_Tab);
  ASSERT_TRUE(documents->hasFocus());

  QAbstractButton* getData = Panel().button(Control::GetData);
  QTest::mouseClick(getData, Qt::LeftButton);
  EXPECT_EQ(session.network.lineCount, 3);
  EXPECT_EQ(session.panel.currentStep, 10);
  const std::string log = Panel().logText();
  EXPECT_EQ(log.find("Start..."), log.rfind("Start..."));  // Start ran once, by its button
  EXPECT_EQ(documents->currentText().toStdString(), session.cad.ActiveDocument().Name());
}

TEST_F(PanelCommands, GetDataAndSolveGiveResultsAndEnableViewAndOutput) {
  AddChainDrawing(session.cad, 5);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  ASSERT_EQ(session.network.lineCount, 5);
  EXPECT_EQ(session.panel.currentStep, 10);
  EXPECT_EQ(session.panel.excelMode, 0);
  EXPECT_TRUE(Clickable(Control::Solve));
  EXPECT_TRUE(Clickable(Control::Qsolve));
  EXPECT_TRUE(Controller().CommandEnabled(Control::Sewer));
  EXPECT_TRUE(Controller().CommandEnabled(Control::SetExcel));
  EXPECT_FALSE(Controller().CommandEnabled(Control::View));
  EXPECT_TRUE(Panel().logText().ends_with("Get data...\r\n"));

  Click(Control::Solve);
  EXPECT_EQ(session.panel.currentStep, 14);
  EXPECT_EQ(session.panel.solveMode, "D");
  EXPECT_EQ(session.engine.solveState, 2);
  for (int i = 1; i <= 5; ++i) {
    const auto& line = session.network.sewerLines[static_cast<std::size_t>(i)];
    EXPECT_GT(line.diameter, 0.0f) << i;
    EXPECT_GT(line.slope, 0.0f) << i;
    EXPECT_GT(session.engine.results[static_cast<std::size_t>(i)].qDesign, 0.0f) << i;
  }
  for (Control c :
       {Control::View, Control::Output, Control::SetData, Control::OutToFile, Control::DsBlock,
        Control::Main, Control::CInv, Control::C, Control::SetDataBlock, Control::ColorZone}) {
    EXPECT_TRUE(Controller().CommandEnabled(c)) << Spec(c).caption;
  }
  const auto base = static_cast<long long>(session.network.sewerLines[1].invertUp);
  EXPECT_EQ(Panel().box(Field::InvertBase)->text().toLongLong(), base);

  // Qsolve on the designed network keeps its slopes and completes.
  const float slope = session.network.sewerLines[3].slope;
  Click(Control::Qsolve);
  EXPECT_EQ(session.network.sewerLines[3].slope, slope);
  EXPECT_EQ(session.panel.solveMode, "D");
  EXPECT_TRUE(Panel().logText().ends_with("Qsolve...\r\n"));
}

// Qsolve makes available what it computes: the results of Solve but the data blocks and the
// zone colours.
TEST_F(PanelCommands, QsolveEnablesTheResultsItComputes) {
  AddChainDrawing(session.cad, 3);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  Click(Control::Solve);  // the slopes and inverts Qsolve takes as they stand
  const Control results[] = {
      Control::View, Control::Output, Control::SetData, Control::OutToFile,    Control::DsBlock,
      Control::Main, Control::CInv,   Control::C,       Control::SetDataBlock, Control::ColorZone};
  for (Control c : results) Controller().Disable(c);
  Click(Control::Qsolve);
  ASSERT_TRUE(Panel().logText().ends_with("Qsolve...\r\n"));
  for (Control c : {Control::View, Control::Output, Control::SetData, Control::OutToFile,
                    Control::Main, Control::CInv, Control::C})
    EXPECT_TRUE(Controller().CommandEnabled(c)) << Spec(c).caption;
  for (Control c : {Control::DsBlock, Control::SetDataBlock, Control::ColorZone})
    EXPECT_FALSE(Controller().CommandEnabled(c)) << Spec(c).caption;
}

TEST_F(PanelCommands, PackageScanFillsTheListThatGetDataLoadsBy) {
  cad::Document& document = AddChainDrawing(session.cad, 4);
  int k = 0;
  for (cad::Entity* line : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")},
                                                           &document.Layers().Item("sewer"))) {
    cad::XData record;
    record.Append(1001, cad::Value("PACKAGE"));
    record.Append(1000, cad::Value(k++ < 2 ? "A" : "B"));
    line->SetXData(record);
  }
  Start();
  SetDesignCriteria(document);
  ASSERT_TRUE(Clickable(Control::PackageScan));
  Click(Control::PackageScan);
  EXPECT_EQ(Panel().ListEntries(Field::PackageList), (std::vector<std::string>{"All", "A", "B"}));
  EXPECT_EQ(Panel().FieldText(Field::PackageList), "All");
  EXPECT_TRUE(Panel().FieldEnabled(Field::PackageList));

  Panel().list(Field::PackageList)->setCurrentIndex(2);
  Click(Control::GetData);
  EXPECT_EQ(session.network.lineCount, 2);
  EXPECT_EQ(session.network.otherLineCount, 2);
  EXPECT_FALSE(Clickable(Control::Solve));  // a package load: Solve waits for a load of all lines
  EXPECT_TRUE(Clickable(Control::Qsolve));
}

// The hidden list's choice makes the layer named by its text the active layer; a name that is no
// layer of the drawing changes nothing and asks nothing.
TEST_F(PanelCommands, HiddenListChoiceMakesItsLayerActive) {
  cad::Document& document = AddChainDrawing(session.cad, 2);
  document.Layers().Add("zones");
  Start();
  QComboBox* hidden = Panel().list(Field::HiddenList);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  hidden->addItems({"zones", "no such layer"});
  hidden->setCurrentIndex(0);
  emit hidden->activated(0);
  EXPECT_EQ(document.ActiveLayer().Name(), "zones");
  hidden->setCurrentIndex(1);
  emit hidden->activated(1);
  EXPECT_EQ(document.ActiveLayer().Name(), "zones");
}

TEST_F(PanelCommands, SimulateTickedSolvesInModeS) {
  AddChainDrawing(session.cad, 3);
  Start();
  SetDesignCriteria(session.cad.ActiveDocument());
  Click(Control::GetData);
  Click(Control::Simulate);
  ASSERT_TRUE(Panel().Checked(Control::Simulate));
  std::string modeDuringSolve;
  Click(Control::Solve);
  // Solve leaves the mode it ran in.
  EXPECT_EQ(session.panel.solveMode, "S");
}

TEST_F(PanelCommands, EscDuringGetDataOnALargeDrawingEndsItReady) {
  AddChainDrawing(session.cad, 20000);
  Start();
  ui.pressEscapeAtPoll(ui.pollCount() + 5000);
  Click(Control::GetData);
  EXPECT_EQ(Panel().statusText().toStdString(), "Ready");
  EXPECT_EQ(Panel().progressBar()->value(), 0);
  EXPECT_EQ(Panel().progressText().toStdString(), "");
  EXPECT_EQ(session.network.lineCount, 0);  // nothing half-loaded
  EXPECT_FALSE(Controller().CommandEnabled(Control::Solve));
  EXPECT_EQ(ui.commandDepth(), 0);
}

// The log box changes only its dropped head and its new line, and shows the log rule's text
// whatever the lines hold: letters of two bytes, cuts at a line break and past the text's end, a
// message that begins with the line feed of a break whose carriage return ends the text.
TEST_F(PanelCommands, TheLogBoxShowsTheTextOfTheLogRule) {
  const auto shownLog = [](const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
  };
  struct Step {
    std::string startText;  // set as the box's whole text first, when not empty
    std::string message;
  };
  const std::string wide = "\xC3\x98" + std::string(60, '.');  // "Ø...", 61 letters
  const std::vector<Step> steps = {
      {"", "first"},
      {"", wide},
      {"", std::string(1490, 'x')},  // past 1500: a cut at the first break far enough
      {"", "short"},
      {"", std::string(1600, 'y')},  // no break far enough: the first letter goes
      {"a\r\nb\r", "\nline"},        // joins a break split across the append
      {"\r\n" + std::string(1450, 'z'), std::string(60, 'q')},
  };
  for (const Step& step : steps) {
    if (!step.startText.empty()) Panel().setLogText(step.startText);
    const std::string before = Panel().logText();
    ui::LogText(ui, step.message);
    EXPECT_EQ(Panel().logText(), ui::AppendToLog(before, step.message)) << step.message.size();
    EXPECT_EQ(Panel().logBox()->toPlainText(), shownLog(Panel().logText())) << step.message.size();
  }
}

}  // namespace
}  // namespace duvra::panel
