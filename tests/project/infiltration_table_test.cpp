// The infiltration table: the file "Infiltration.txt", the coefficients it stores and where the
// design's coefficients start from.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/settings.h"
#include "project/infiltration_table.h"
#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"
#include "duvra_fixtures.h"

namespace duvra::project {
namespace {

namespace fs = std::filesystem;

// These tests follow the infiltration coefficients from the table's text rows into the bytes of
// the file and the numbers in the project criteria. Rows reach the criteria by two ways: directly
// through StoreCoefficients, or through SaveData and a later LoadInfiltrationFile. Tests that
// touch the disk share a fixture that gives each its own temporary folders. Messages are scripted
// on the service before the call that shows them, so the order of the expectations matters.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

struct Folders : ::testing::Test {
  fs::path root;
  model::ProgramFolders folders;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback{ui};
  void SetUp() override {
    // The running test's name is part of the path, so two tests of this fixture never work in the
    // same folder.
    root = fs::temp_directory_path() /
           ("duvra-project-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since TearDown would not have run
    // then.
    fs::remove_all(root);
    folders = {root / "program", root / "user"};
    // Only the program folder is made. The user folder stays absent, so a first save also has to
    // create it.
    fs::create_directories(folders.programFolder);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path UserFile() const { return folders.userFolder / "Infiltration.txt"; }
};

TEST(InfiltrationFile, BuiltInTableBytes) {
  const InfiltrationTable table;
  EXPECT_EQ(InfiltrationFileText(table.Rows()),
            ReadBytes(fs::path(DUVRA_FIXTURES) / "project" / "Infiltration-builtin.txt"));
}

// Text after the leading number is dropped, and a box without one counts as 0. A number that is
// not negative has a space where the minus would stand, loses the zero before its point and is
// followed by one space. The long fraction is rounded to 15 digits: .1234567890123456 ends in 346.
TEST(InfiltrationFile, EachBoxIsItsLeadingNumberPrinted) {
  struct Case {
    const char* b;
    const char* c;
    const char* line;
  };
  const Case cases[] = {
      {"", "0", " 0  0 \r\n"},
      {"-1.5", "2.25abc", "-1.5  2.25 \r\n"},
      {"  3", "x", " 3  0 \r\n"},
      {"0.1234567890123456", "1e3", " .123456789012346  1000 \r\n"},
  };
  for (const Case& test : cases) {
    InfiltrationTable table;
    table.Rows()[0].b = test.b;
    table.Rows()[0].c = test.c;
    const std::string text = InfiltrationFileText(table.Rows());
    // Cuts the text after its first line feed, so only row 0 is compared, with its line ending.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), test.line) << test.b << " / " << test.c;
  }
}

TEST_F(Folders, SaveDataReplacesTheUsersFileAndSaysSo) {
  InfiltrationTable table;
  ui.expectMessage("Save data to Infiltration.txt ok...", ui::MessageAnswer::Ok);
  ui.expectMessage("Save data to Infiltration.txt ok...", ui::MessageAnswer::Ok);
  ASSERT_TRUE(table.SaveData(ui, feedback, folders));
  table.Rows()[19].b = "0.1";
  ASSERT_TRUE(table.SaveData(ui, feedback, folders));
  const std::string bytes = ReadBytes(UserFile());
  // Twenty line ends after two saves show that the second replaced the first; appending would give
  // forty.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 20);
  EXPECT_TRUE(bytes.ends_with(" .1  57.79 \r\n"));
  // A single entry in the folder shows that saving leaves no temporary or backup file beside the
  // table.
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.userFolder), fs::directory_iterator()), 1);
}

TEST_F(Folders, SaveDataFailureShowsWhyAndNoSuccess) {
  // A regular file takes the user folder's path, so nothing can be created beneath it.
  std::ofstream(root / "blocker") << "a file where the folder should be";
  folders.userFolder = root / "blocker";
  const InfiltrationTable table;
  ui.expectMessage("The file " + UserFile().string() + " cannot be written: Not a directory.",
                   ui::MessageAnswer::Ok);
  EXPECT_FALSE(table.SaveData(ui, feedback, folders));
}

// What stands at the file's place is said as it is (not "...: Success."), a read-only file is
// replaced only when the user says so, and a FIFO is never waited on when the table is read.
TEST_F(Folders, SaveAndLoadSayWhatStandsAtTheFilesPlace) {
  const InfiltrationTable table;
  // This makes a folder named like the file itself, and the user folder above it on the way.
  fs::create_directories(UserFile());
  ui.expectMessage("The file " + UserFile().string() + " cannot be written: it is a folder.",
                   ui::MessageAnswer::Ok);
  EXPECT_FALSE(table.SaveData(ui, feedback, folders));
  fs::remove(UserFile());
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo(UserFile().c_str(), 0600), 0);
  ui.expectMessage("The file " + UserFile().string() + " cannot be written: it is a pipe (FIFO).",
                   ui::MessageAnswer::Ok);
  EXPECT_FALSE(table.SaveData(ui, feedback, folders));
  model::ProjectCriteria criteria;
  // A FIFO is no file to read: the built-in table is used at once.
  EXPECT_EQ(LoadInfiltrationFile(criteria, folders), "");
  EXPECT_EQ(criteria.infiltrationB, model::ProjectCriteria().infiltrationB);
  fs::remove(UserFile());

  std::ofstream(UserFile()) << "old";
  fs::permissions(UserFile(), fs::perms(0444));
  ui.expectMessage(UserFile().string() + " is read-only. Replace it?", ui::MessageAnswer::No);
  ui.expectMessage("The file " + UserFile().string() + " cannot be written: the file is read-only.",
                   ui::MessageAnswer::Ok);
  // Answering No leads to a second message with the reason, and the old bytes stay.
  EXPECT_FALSE(table.SaveData(ui, feedback, folders));
  EXPECT_EQ(ReadBytes(UserFile()), "old");
  ui.expectMessage(UserFile().string() + " is read-only. Replace it?", ui::MessageAnswer::Yes);
  ui.expectMessage("Save data to Infiltration.txt ok...", ui::MessageAnswer::Ok);
  EXPECT_TRUE(table.SaveData(ui, feedback, folders));
  // The replacement keeps the old file's read-only mode.
  EXPECT_EQ(fs::status(UserFile()).permissions(), fs::perms(0444));
}

TEST(InfiltrationClose, StoresEveryRowOrNone) {
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback{ui};
  model::ProjectCriteria criteria;
  InfiltrationTable table;
  table.Rows()[0].b = "2";
  table.Rows()[19].c = "60.5";
  ASSERT_TRUE(table.StoreCoefficients(criteria, feedback));
  EXPECT_EQ(criteria.infiltrationB[0], 2.0f);
  EXPECT_EQ(criteria.infiltrationC[19], 60.5f);
  // Row 13 was not edited, so its built-in value is stored along with the changed rows.
  EXPECT_EQ(criteria.infiltrationB[13], 0.246f);

  // The good edit in row 0 comes before the bad one in row 4. B[0] staying 2 shows that no row is
  // stored until all have passed. An empty box is refused here, though the file text writes it as
  // 0.
  table.Rows()[0].b = "3";
  table.Rows()[4].c = "";
  ui.expectMessage(
      "The C value of the area 5-6 is not a number (\"\"). The infiltration table "
      "was not stored.",
      ui::MessageAnswer::Ok);
  EXPECT_FALSE(table.StoreCoefficients(criteria, feedback));
  EXPECT_EQ(criteria.infiltrationB[0], 2.0f);
}

TEST(InfiltrationWindow, OpensOnTheCoefficientsInUseAndSetDefaultsRestores) {
  model::ProjectCriteria criteria;
  // 0.75 is exact as a float and differs from the built-in .7, so the row must be printed from the
  // criteria.
  criteria.infiltrationB[2] = 0.75f;
  InfiltrationTable table;
  table.ShowCoefficients(criteria);
  EXPECT_EQ(table.Rows()[2].b, "0.75");
  EXPECT_EQ(table.Rows()[19].b, "0.087");  // built-in values keep their built-in text
  // Caption and visibility are changed as well, because SetDefaults has to restore them with the
  // values.
  table.Rows()[0].areaCaption = " 10";
  table.Rows()[0].bVisible = false;
  table.SetDefaults();
  EXPECT_EQ(table.Rows()[0].areaCaption, " 0-2");
  EXPECT_EQ(table.Rows()[2].b, ".7");
  EXPECT_TRUE(table.Rows()[0].bVisible);
}

TEST_F(Folders, DesignStartsFromTheBuiltInTableOrTheSavedFile) {
  model::ProjectCriteria criteria;
  EXPECT_EQ(LoadInfiltrationFile(criteria, folders), "");
  EXPECT_EQ(criteria.infiltrationB[0], 1.25f);  // no file: built-in values, not zeros
  EXPECT_EQ(criteria.infiltrationC[18], 57.79f);

  InfiltrationTable table;
  table.Rows()[5].b = "0.55";
  // A negative C is accepted and loaded back, unlike a negative B.
  table.Rows()[5].c = "-2";
  ui.expectMessage("Save data to Infiltration.txt ok...", ui::MessageAnswer::Ok);
  ASSERT_TRUE(table.SaveData(ui, feedback, folders));
  EXPECT_EQ(LoadInfiltrationFile(criteria, folders), "");
  EXPECT_EQ(criteria.infiltrationB[5], 0.55f);
  EXPECT_EQ(criteria.infiltrationC[5], -2.0f);

  // Opening the stream truncates the saved table, leaving one line where twenty are needed.
  std::ofstream(UserFile(), std::ios::binary) << " 1  2 \r\n";
  // The earlier criteria already hold 0.55 in row 5, so a new object is needed to see the built-in
  // 0.5 remain.
  model::ProjectCriteria fresh;
  EXPECT_NE(LoadInfiltrationFile(fresh, folders), "");
  EXPECT_EQ(fresh.infiltrationB[5], 0.5f);
}

TEST_F(Folders, ValuesOutOfRangeLeaveTheBuiltInTableWithAMessage) {
  // Twenty good lines with one bad value: too large for the table's floats, or a negative B.
  fs::create_directories(UserFile().parent_path());
  // 1e39 fits a double but exceeds the largest float, about 3.4e38.
  for (const std::string bad : {"1e39  2 ", " 1  1e39 ", "-1  2 ", " 1  nan "}) {
    std::string text;
    for (int row = 0; row < 20; ++row) text += (row == 5 ? bad : std::string(" 1  2 ")) + "\r\n";
    std::ofstream(UserFile(), std::ios::binary) << text;
    model::ProjectCriteria criteria;
    const std::string message = LoadInfiltrationFile(criteria, folders);
    EXPECT_NE(message.find(UserFile().string()), std::string::npos) << bad << ": " << message;
    EXPECT_EQ(criteria.infiltrationB[5], 0.5f) << bad;
    // Row 0's line is good and holds 1, so 1.25 here shows that the rows before the bad one are
    // not taken either.
    EXPECT_EQ(criteria.infiltrationB[0], 1.25f) << bad;
  }
}

}  // namespace
}  // namespace duvra::project
