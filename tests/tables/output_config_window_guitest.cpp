// The output configuration window offscreen: its caption and controls, a column added and moved
// through the buttons, the lists kept across tab changes, Apply into the settings file, and one
// window shared by every opener.

#include "tables/qt/output_config_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <filesystem>

#include "ui/testing/scripted_service.h"

namespace duvra::tables {
namespace {

namespace fs = std::filesystem;

TEST(OutputConfigWindow, EditsTheListsAsAUserDoes) {
  const fs::path root =
      fs::temp_directory_path() / ("duvra-outconfig-window-" + std::to_string(::getpid()));
  const model::ProgramFolders folders{root / "program", root / "user"};
  model::SettingsTables settings;
  model::ApplyDefaultSettings(settings);
  settings.columnLists[0].t2 = 40;
  model::ProjectCriteria criteria;
  ui::testing::ScriptedService ui;

  OutputConfigWindow* window = ShowOutputConfigWindow(settings, criteria, folders, ui, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), "Output config ");
  EXPECT_EQ(window->tabStrip().count(), 6);
  EXPECT_EQ(window->tabStrip().tabText(5), "Custom");
  EXPECT_EQ(window->linesPerPageBox().text(), "40");
  EXPECT_FALSE(window->dividerBox().isChecked());
  EXPECT_EQ(window->tableList().count(), 10);  // T1's defaults

  // Custom: add two columns, move the second up.
  window->tabStrip().setCurrentIndex(5);
  EXPECT_EQ(window->tableList().count(), 0);
  window->catalogueList().setCurrentRow(39);  // code 40
  window->button("Add").click();
  window->catalogueList().setCurrentRow(0);  // code 1
  window->button("Add").click();
  window->tableList().setCurrentRow(1);
  window->button("Up").click();
  ASSERT_EQ(window->tableList().count(), 2);
  EXPECT_TRUE(window->tableList().item(0)->text().startsWith("1 - "));
  EXPECT_EQ(window->tableList().currentRow(), 0);
  // Leaving the tab keeps the list in memory.
  window->tabStrip().setCurrentIndex(0);
  EXPECT_EQ(settings.columnLists[1].custom, 1);
  EXPECT_EQ(settings.columnLists[2].custom, 40);

  window->linesPerPageBox().setText("25");
  window->dividerBox().setChecked(true);
  ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::Yes);
  window->button("Apply").click();
  EXPECT_EQ(settings.columnLists[0].t2, 25);
  EXPECT_EQ(settings.columnLists[0].t1, 1);
  const model::SettingsFileRead read =
      model::ReadSettingsFile(folders.userFolder / "duvra.cfg", 60);
  ASSERT_TRUE(read.image) << read.message;
  EXPECT_EQ(read.image->ReadColumnList(2).custom, 40);

  // The grid's "--" and the panel's ".." show the same window.
  EXPECT_EQ(ShowOutputConfigWindow(settings, criteria, folders, ui, nullptr), window);
  window->close();
  QTest::qWait(0);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace duvra::tables
