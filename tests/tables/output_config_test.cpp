// The output configuration: the lists shown and saved per tab, Add, Remove, Up, Down, default,
// the lines per page and divider, and Apply into the settings file.

#include "tables/output_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"

namespace duvra::tables {
namespace {

namespace fs = std::filesystem;

// Fixture for the output configuration tests. Each test works under its own temporary root, named
// from the process id and the test name, so parallel runs do not touch each other's settings
// files. Member order matters: folders is built from root and feedback from ui, so root and ui
// must be declared first.
struct ConfigTest : ::testing::Test {
  fs::path root =
      fs::temp_directory_path() / ("duvra-outconfig-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  model::ProgramFolders folders{root / "program", root / "user"};
  model::SettingsTables settings;
  model::ProjectCriteria criteria;
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback{ui};

  // Makes the root but not the user folder. A test that writes the settings file itself must
  // create that folder first, while Apply manages without it.
  void SetUp() override { fs::create_directories(root); }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing, so a failed cleanup cannot end
    // a test with an exception.
    fs::remove_all(root, ignored);
  }
  // The settings file used when the constructor gets no path of its own.
  fs::path File() const { return folders.userFolder / "duvra.cfg"; }
  // The codes are doubles because a T4 entry can have a fraction, such as 58.5.
  std::vector<double> Codes(const OutputConfig& config) const {
    std::vector<double> codes;
    for (const std::string& entry : config.TableList())
      codes.push_back(OutputConfig::EntryCode(entry));
    return codes;
  }
  // Gives the place in the catalogue, which is not the code less one throughout: after 59 the
  // codes jump to 68, so code 68 is at index 59. Returns -1 for a code that is not offered.
  int CatalogueIndexOf(const OutputConfig& config, int code) const {
    const auto& list = config.CatalogueList();
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (OutputConfig::EntryCode(list[k]) == code) return static_cast<int>(k);
    }
    return -1;
  }
  // Queues the answer before calling Apply, which asks for confirmation while it runs. The result
  // is dropped, so a test that needs it calls config.Apply directly.
  void Apply(OutputConfig& config, ui::MessageAnswer answer = ui::MessageAnswer::Yes) {
    ui.expectMessage(" Are You Sure ?", answer);
    config.Apply(ui);
  }
};

TEST_F(ConfigTest, CatalogueEntriesAndListTexts) {
  settings.columnLists[1].t4 = 40.0f;
  settings.columnLists[2].t4 = 58.5f;
  // A stored code may be negative; the list shows its magnitude, here 37.
  settings.columnLists[1].t1 = -37;
  OutputConfig config(settings, criteria, folders, feedback);
  const auto& catalogue = config.CatalogueList();
  ASSERT_EQ(catalogue.size(), 59u + 4 + 6);  // 1-59, 68-71, 106-111 (105 is not offered)
  // Pads or cuts a text to 25 characters, the fixed column width of a catalogue entry.
  auto field = [](std::string text) {
    text.resize(25, ' ');
    return text;
  };
  EXPECT_EQ(catalogue[0], "1 - " + field("Manhole") + " " + field(" From"));
  EXPECT_EQ(OutputConfig::EntryCode(catalogue.back()), 111);
  EXPECT_EQ(CatalogueIndexOf(config, 105), -1);
  EXPECT_EQ(config.TableList().size(), 1u);
  EXPECT_EQ(config.TableList()[0].substr(0, 11), "37-Gr.Elv. ");
  // Tabs count from 0 and the fields from 1, so tab 3 shows t4, and tab 5 shows custom.
  config.SelectTab(3);
  ASSERT_EQ(config.TableList().size(), 2u);
  EXPECT_EQ(config.TableList()[0].substr(0, 3), "40-");  // 40.0 shows as 40
  EXPECT_EQ(config.TableList()[1].substr(0, 5), "58.5-");
}

TEST_F(ConfigTest, ListsSavedAndShownOnTabChanges) {
  struct Case {
    std::vector<int> stored;    // T1 slots 1..
    std::vector<double> shown;  // codes the list shows
    std::vector<int> saved;     // T1 slots 1.. after a tab change
  };
  const Case cases[] = {
      {{1, 105, 2}, {1, 2}, {1, 2, 0}},  // 105 is neither shown nor kept
      {{106, 121, 72, 71}, {106, 71}, {106, 71, 0, 0}},
      {{0, 0, 5}, {5}, {5, 0, 0}},  // empty slots close up
      {{-9, 120}, {9, 120}, {9, 120}},
  };
  for (const Case& c : cases) {
    // The tab change of the previous case wrote into these lists, so each case starts from cleared
    // ones.
    settings.columnLists = {};
    for (std::size_t k = 0; k < c.stored.size(); ++k) {
      settings.columnLists[k + 1].t1 = static_cast<std::int16_t>(c.stored[k]);
    }
    OutputConfig config(settings, criteria, folders, feedback);
    EXPECT_EQ(Codes(config), c.shown);
    // Leaving a tab stores its list: entry k goes to slot k + 1 and the slots after the last entry
    // become 0. Thus 0, 0, 5 is saved as 5, 0, 0.
    config.SelectTab(1);
    for (std::size_t k = 0; k < c.saved.size(); ++k) {
      EXPECT_EQ(settings.columnLists[k + 1].t1, c.saved[k]) << k;
    }
  }
}

TEST_F(ConfigTest, AddRemoveUpDown) {
  OutputConfig config(settings, criteria, folders, feedback);
  config.SelectTab(5);        // Custom: empty
  EXPECT_TRUE(config.Add());  // nothing chosen: nothing added
  EXPECT_TRUE(config.TableList().empty());
  // The same code may be added repeatedly, which lets one entry fill the list to its limit of 20.
  config.catalogueIndex = CatalogueIndexOf(config, 40);
  for (int k = 0; k < 20; ++k) EXPECT_TRUE(config.Add());
  EXPECT_FALSE(config.Add());  // the 21st: "Max Item=20"
  EXPECT_EQ(config.TableList().size(), 20u);

  // With no entry chosen, Remove leaves the list as it is.
  config.tableIndex = -1;
  config.Remove();
  EXPECT_EQ(config.TableList().size(), 20u);
  config.tableIndex = 19;
  config.Remove();
  EXPECT_EQ(config.TableList().size(), 19u);
  // Removing the last entry moves the choice to the new last one, index 18.
  EXPECT_EQ(config.tableIndex, 18);

  config.catalogueIndex = CatalogueIndexOf(config, 2);
  config.Add();
  config.tableIndex = 19;
  // The choice follows the moved entry: code 2 goes from index 19 to 18, and Down brings it back
  // to 19.
  config.Up();
  EXPECT_EQ(config.tableIndex, 18);
  EXPECT_EQ(OutputConfig::EntryCode(config.TableList()[18]), 2);
  config.Down();
  EXPECT_EQ(config.tableIndex, 19);
  config.Down();  // the last stays last
  EXPECT_EQ(config.tableIndex, 19);
  config.tableIndex = 0;
  config.Up();
  EXPECT_EQ(config.tableIndex, 0);
  // The tab change stores the custom list, so index 19 is read back from slot 20.
  config.SelectTab(0);
  EXPECT_EQ(settings.columnLists[20].custom, 2);
  EXPECT_EQ(settings.columnLists[1].custom, 40);
}

TEST_F(ConfigTest, DefaultsPerTab) {
  for (int slot = 1; slot <= 15; ++slot)
    settings.columnLists[static_cast<std::size_t>(slot)].t1 = 50;
  settings.columnLists[3].custom = 7;
  OutputConfig config(settings, criteria, folders, feedback);
  config.Default();
  // Default replaces the first ten T1 entries and keeps those after them, so five of the fifteen
  // 50s remain.
  EXPECT_EQ(Codes(config),
            (std::vector<double>{1, 2, 37, 38, 39, 40, 7, 5, 9, 54, 50, 50, 50, 50, 50}));
  config.SelectTab(3);
  config.Default();
  EXPECT_EQ(Codes(config).front(), 106);
  // Default on this tab reaches the settings at once, without a tab change.
  EXPECT_EQ(settings.columnLists[1].t4, 106.0f);
  config.SelectTab(5);
  config.Default();
  // The Custom tab has no default list: its 7, moved up from slot 3, stays.
  EXPECT_EQ(Codes(config), (std::vector<double>{7}));
}

TEST_F(ConfigTest, ApplyWritesTheListsAndTheLinesPerPage) {
  struct Case {
    const char* text;
    std::int16_t stored;
  };
  // A text of 10 or one that is no number keeps the earlier 40, 11 is accepted, 12.5 is stored as
  // 12, and 40000 is held to 32767, the largest 16-bit value.
  const Case cases[] = {{"10", 40}, {"11", 11}, {"12.5", 12}, {"abc", 40}, {"40000", 32767}};
  for (const Case& c : cases) {
    // A file left by the previous case would be read by the constructor and replace the 40 set
    // below.
    fs::remove_all(folders.userFolder);
    settings.columnLists = {};
    // Slot 0 holds no list entry: its t2 is the lines per page and its t1 the divider, checked as
    // 1 below.
    settings.columnLists[0].t2 = 40;
    OutputConfig config(settings, criteria, folders, feedback);
    config.linesPerPageText = c.text;
    config.divider = true;
    if (c.stored == 32767)
      ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::Yes)
          .expectMessage("Line per Page is at most 32767.", ui::MessageAnswer::Ok);
    else
      ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::Yes);
    // Apply succeeds even when the number had to be limited and the second message was shown.
    EXPECT_TRUE(config.Apply(ui));
    EXPECT_EQ(settings.columnLists[0].t2, c.stored) << c.text;
    // A settings file made by Apply holds the default table format and the lists.
    const model::SettingsFileRead read = model::ReadSettingsFile(File(), 60);
    ASSERT_TRUE(read.image) << read.message;
    EXPECT_EQ(read.image->ReadColumnList(0).t2, c.stored);
    EXPECT_EQ(read.image->ReadColumnList(0).t1, 1);
    EXPECT_EQ(read.image->ReadStyleRow(1), model::DefaultSettingsImage().ReadStyleRow(1));
  }
}

TEST_F(ConfigTest, ApplyKeepsTheTableFormatAndAsksFirst) {
  model::SettingsImage image = model::DefaultSettingsImage();
  model::StyleRow custom = image.ReadStyleRow(3);
  custom.name = "MY ROW";
  image.WriteStyleRow(3, custom);
  fs::create_directories(folders.userFolder);
  ASSERT_EQ(model::WriteSettingsFile(File(), image), "");
  // Differs from the file's 1, so the check after construction shows which of the two won.
  settings.columnLists[1].t2 = 0;
  OutputConfig config(settings, criteria, folders, feedback);
  EXPECT_EQ(settings.columnLists[1].t2, 1);  // the file's lists replace those in memory
  config.SelectTab(1);
  config.tableIndex = 0;
  config.Remove();
  Apply(config, ui::MessageAnswer::No);  // No: nothing saved
  EXPECT_EQ(model::ReadSettingsFile(File(), 60).image->ReadColumnList(1).t2, 1);
  // The removal refused above is still in the open list. This Apply writes it, and the 2 from slot
  // 2 moves up to slot 1.
  Apply(config);
  const model::SettingsFileRead read = model::ReadSettingsFile(File(), 60);
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->ReadColumnList(1).t2, 2);
  // The renamed row survives because Apply changes the lists within the existing file and does not
  // start from the default image.
  EXPECT_EQ(read.image->ReadStyleRow(3).name.Trimmed(), "MY ROW");

  // A damaged file is not overwritten.
  std::ofstream(File(), std::ios::trunc) << "damaged";
  ui.expectMessage(" Are You Sure ?", ui::MessageAnswer::Yes)
      .expectMessage("The file " + File().string() + " is not a DUVRA settings file or is damaged.",
                     ui::MessageAnswer::Ok);
  // The confirmation is answered Yes, yet Apply returns false because the existing file cannot be
  // read.
  EXPECT_FALSE(config.Apply(ui));
}

// The session's settings file, wherever it lies, is the one read and saved: the reports read
// their lists from it.
TEST_F(ConfigTest, TheSessionsSettingsFileIsReadAndSaved) {
  const fs::path own = root / "project" / "town.cfg";
  fs::create_directories(own.parent_path());
  model::SettingsImage image = model::DefaultSettingsImage();
  // Clears the default lists so that the single 37 set below is the whole T1 list.
  for (int row = 1; row <= 20; ++row) image.WriteColumnList(row, {});
  model::ColumnList first;
  first.t1 = 37;
  image.WriteColumnList(1, first);
  ASSERT_EQ(model::WriteSettingsFile(own, image), "");
  settings.columnLists = {};
  OutputConfig config(settings, criteria, folders, feedback, own.string());
  EXPECT_EQ(settings.columnLists[1].t1, 37);
  // Choosing the tab already open keeps its list, so the entry removed next is the 37.
  config.SelectTab(0);
  config.tableIndex = 0;
  config.Remove();
  Apply(config);
  EXPECT_EQ(model::ReadSettingsFile(own, 60).image->ReadColumnList(1).t1, 0);
  EXPECT_FALSE(fs::exists(File())) << "the program's settings file was written";
}

}  // namespace
// A list place no settings file holds is shown as empty and the repair is logged.
TEST_F(ConfigTest, APlaceNoListHoldsIsLoggedAndLeftEmpty) {
  model::SettingsImage image = model::DefaultSettingsImage();
  for (int row = 1; row <= 20; ++row) image.WriteColumnList(row, {});
  image.WriteColumnList(1, model::ColumnList{37, 0, 0, 0.0f, 0, 0});
  // The magnitude of -32768 does not fit in 16 bits, so dropping the sign, as for -9, cannot give
  // a storable code.
  image.WriteColumnList(2, model::ColumnList{-32768, 0, 0, 0.0f, 0, 0});
  fs::create_directories(folders.userFolder);
  ASSERT_EQ(model::WriteSettingsFile(File(), image), "");
  OutputConfig config(settings, criteria, folders, feedback);
  EXPECT_EQ(Codes(config), (std::vector<double>{37}));
  // The constructor repairs the value in memory as well, before any tab change or Apply.
  EXPECT_EQ(settings.columnLists[2].t1, 0);
  const std::vector<std::string> log = ui.logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "The settings file " + File().string() +
                            ": column list row 2, place t1, held -32768; it is read as empty.");
}

}  // namespace duvra::tables
