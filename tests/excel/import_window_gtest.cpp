// The import window with its widgets (offscreen): what it shows when it opens, "save col#" and
// the next opening, "OK" without a workbook, an import through the sheet list and a
// synchronisation that ticks the slots of its choice.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "excel/design_workbook.h"
#include "excel/qt/import_window.h"
#include "excel_test_support.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel {
namespace {

using testing::SolvedChain;
using testing::TempPath;
using testing::TestFolder;

// Gives a test its own pair of folders under TestFolder(), told apart by name, and empties the
// user folder so that nothing saved by an earlier run reaches the window. Call it once per test
// and pass the result on: a second call with the same name would delete what the first window
// saved. A folder that does not exist yet is no error for remove_all.
model::ProgramFolders Folders(const std::string& name) {
  model::ProgramFolders folders{TestFolder() / (name + "-program"), TestFolder() / name};
  std::filesystem::remove_all(folders.userFolder);
  return folders;
}

TEST(ImportWindow, OpensOnTheDefaultsAndSavesTheColumnMap) {
  session::Session session;
  ui::testing::ScriptedService ui;
  const model::ProgramFolders folders = Folders("window-map");
  {
    // The inner block destroys this window before the second one is built, so the second can only
    // show what was saved, not what the first still holds.
    ImportWindow window(session, ui, folders);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Syncronize with Excel ");
    EXPECT_TRUE(window.Option(4)->isChecked());
    EXPECT_EQ(window.Option(4)->text(), "I M P O R T");
    EXPECT_TRUE(window.Option(4)->font().bold());
    EXPECT_EQ(window.Option(3)->text(), "X1,Y1- X2-Y2");
    EXPECT_EQ(window.StartRowBox()->text(), "3");
    EXPECT_EQ(window.CloseButton()->text(), "Close");
    EXPECT_EQ(window.SaveButton()->text(), "save col#");
    EXPECT_EQ(window.OkButton()->text(), "OK");
    // One default column per slot, in slot order. The numbers follow the index up to slot 12
    // (column 13), then jump: slot 13 has column 19 and slot 16 has column 22. A larger kSlotCount
    // would leave null pointers at the end of this array, so extend the list with it.
    const char* columns[kSlotCount] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8", "9",
                                       "10", "11", "12", "13", "19", "20", "21", "22"};
    for (int n = 0; n < kSlotCount; ++n) {
      EXPECT_EQ(window.ColumnBox(n)->text(), columns[n]) << n;
      EXPECT_EQ(window.SlotCheck(n)->isChecked(), n <= kSlotSlope) << n;
      EXPECT_EQ(window.SlotCheck(n)->text().toStdString(),
                kSlotCaptions[static_cast<std::size_t>(n)]);
    }
    // Tick "Area1", type a text into the To column, save.
    QTest::mouseClick(window.SlotCheck(kSlotArea1), Qt::LeftButton);
    window.ColumnBox(kSlotTo)->setText("abc");
    // The answer is scripted before the click because click() runs the connected slots before it
    // returns.
    ui.expectMessage(kColumnMapSaved, ui::MessageAnswer::Ok);
    window.SaveButton()->click();
    window.CloseButton()->click();
    EXPECT_FALSE(window.isVisible());
  }
  ImportWindow again(session, ui, folders);
  EXPECT_TRUE(again.SlotCheck(kSlotArea1)->isChecked());
  EXPECT_EQ(again.ColumnBox(kSlotArea1)->text(), "10");
  // The text "abc" is not a number and comes back as column 0, while the slot keeps its tick.
  EXPECT_EQ(again.ColumnBox(kSlotTo)->text(), "0");
  EXPECT_TRUE(again.SlotCheck(kSlotTo)->isChecked());
}

TEST(ImportWindow, OkWithoutAWorkbookKeepsTheWindowOpen) {
  session::Session session;
  ui::testing::ScriptedService ui;
  ImportWindow window(session, ui, Folders("window-none"));
  bool finished = false;
  // The callback sets the flag, so a flag still false after OK shows that no run was reported.
  window.SetFinished([&finished](const ImportRun&) { finished = true; });
  window.show();
  ui.expectMessage(kSheetNotOpen, ui::MessageAnswer::Ok);
  window.OkButton()->click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(finished);
  EXPECT_EQ(session.panel.excelMode, 0);
}

TEST(ImportWindow, ImportsTheChosenSheetAndCloses) {
  SolvedChain chain(4);
  const std::string path = TempPath("window-import.xlsx");
  sheet::SaveWorkbook(BuildDesignWorkbook(chain.session.network, chain.session.criteria), path);

  // A fresh session, apart from the one that made the workbook: the four lines found at the end
  // must come from the file.
  session::Session session;
  ui::testing::ScriptedService ui;
  ImportWindow window(session, ui, Folders("window-import"));
  std::optional<ImportRun> finished;
  window.SetFinished([&finished](const ImportRun& run) { finished = run; });
  window.show();
  ui.expectOpenFile(path);
  window.ChooseButton()->click();
  EXPECT_EQ(window.WorkbookBox()->text().toStdString(), path);
  ASSERT_EQ(window.SheetList()->count(), 3);
  // The design workbook opens on "project"; the window offers its sewer sheet.
  EXPECT_EQ(window.SheetList()->currentText(), "sewer");
  window.SheetList()->setCurrentText("sewer");
  window.OkButton()->click();
  // Stops the test here if no run was reported, since the next line dereferences the optional.
  ASSERT_TRUE(finished.has_value());
  EXPECT_TRUE(finished->imported);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(session.network.lineCount, 4);
  EXPECT_EQ(session.panel.excelMode, -1);
  EXPECT_EQ(session.lastWorkbook, path);
}

TEST(ImportWindow, SynchronisationTicksTheSlotsOfItsChoice) {
  SolvedChain chain(3);
  const std::string path = TempPath("window-sync.xlsx");
  sheet::SaveWorkbook(BuildDesignWorkbook(chain.session.network, chain.session.criteria), path);
  chain.session.lastWorkbook = path;  // the window starts there
  ImportWindow window(chain.session, chain.ui, Folders("window-sync"));
  std::optional<ImportRun> finished;
  window.SetFinished([&finished](const ImportRun& run) { finished = run; });
  window.show();
  EXPECT_EQ(window.WorkbookBox()->text().toStdString(), path);
  window.SheetList()->setCurrentText("sewer");
  // Clears each tick first, so the ticks found after OK come from the option and not from the
  // defaults.
  for (int n = 0; n < kSlotCount; ++n) window.SlotCheck(n)->setChecked(false);
  window.Option(3)->click();  // "X1,Y1- X2-Y2"
  window.OkButton()->click();
  // The window object outlives OK, so its check boxes can still be read here.
  for (int n = 0; n < kSlotCount; ++n)
    EXPECT_EQ(window.SlotCheck(n)->isChecked(), n >= kSlotX1) << n;
  ASSERT_TRUE(finished.has_value());
  EXPECT_FALSE(finished->imported);
  EXPECT_EQ(finished->linesWritten, 3);
  // A synchronisation leaves excelMode at 0, where the import above sets it to -1.
  EXPECT_EQ(chain.session.panel.excelMode, 0);
}

}  // namespace
}  // namespace duvra::excel
