// The import window's column map and its file "import.col": the defaults, the file's exact
// form, partial and odd files, and the sign that carries an unticked slot (also on column 0).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "excel/column_map.h"
#include "excel_test_support.h"

namespace duvra::excel {
namespace {

using testing::FileBytes;
using testing::TestFolder;

TEST(ColumnMap, DefaultsFollowTheSewerSheet) {
  const ImportColumnMap map = ImportColumnMap::Default();
  const double columns[kSlotCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 20, 21, 22};
  for (int n = 0; n < kSlotCount; ++n) {
    EXPECT_EQ(map.items[static_cast<std::size_t>(n)].column, columns[n]) << n;
    EXPECT_EQ(map.items[static_cast<std::size_t>(n)].ticked, n <= 8) << n;
  }
}

TEST(ColumnMap, DefaultFileIsSeventeenPrintZoneLines) {
  std::string expected;
  for (const char* number : {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "-10", "-11",
                             "-12", "-13", "-19", "-20", "-21", "-22"}) {
    std::string line = std::string(number) + " ";
    line.resize(14, ' ');
    expected += line + "\r\n";
  }
  EXPECT_EQ(FormatColumnMapFile(ImportColumnMap::Default()), expected);
  ImportColumnMap read;
  ParseColumnMapFile(expected, read);
  EXPECT_EQ(read, ImportColumnMap::Default());
}

TEST(ColumnMap, FilesReadAsTheirLinesSay) {
  struct Case {
    const char* name;
    std::string text;
    // slot, column, ticked, checked after the read over the defaults
    std::vector<std::tuple<int, double, bool>> expected;
  };
  const Case cases[] = {
      {"five lines set slots 0..4 only",
       "7\r\n-3\r\n 12 \r\n4\r\n-5\r\n",
       {{0, 7, true},
        {1, 3, false},
        {2, 12, true},
        {3, 4, true},
        {4, 5, false},
        {5, 6, true},
        {9, 10, false},
        {16, 22, false}}},
      {"text after the number is ignored; no number reads as column 0, ticked",
       "  8 columns\r\nabc\r\n",
       {{0, 8, true}, {1, 0, true}, {2, 3, true}}},
      {"an unticked column 0 keeps its sign", "-0\r\n", {{0, 0, false}, {1, 2, true}}},
      {"a fractional column and a last line without its line end",
       "2.5\r\n-14",
       {{0, 2.5, true}, {1, 14, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportColumnMap map = ImportColumnMap::Default();
    ParseColumnMapFile(c.text, map);
    for (const auto& [slot, column, ticked] : c.expected) {
      EXPECT_EQ(map.items[static_cast<std::size_t>(slot)].column, column) << slot;
      EXPECT_EQ(map.items[static_cast<std::size_t>(slot)].ticked, ticked) << slot;
    }
  }
  // Lines beyond the seventeenth are ignored.
  std::string many;
  for (int n = 1; n <= 20; ++n) many += std::to_string(n + 30) + "\r\n";
  ImportColumnMap map = ImportColumnMap::Default();
  ParseColumnMapFile(many, map);
  EXPECT_EQ(map.items[16].column, 47);
  EXPECT_TRUE(map.items[16].ticked);
}

TEST(ColumnMap, SavedMapComesBackAndUntickedZeroStaysUnticked) {
  model::ProgramFolders folders{TestFolder() / "program", TestFolder() / "user-map"};
  std::filesystem::remove_all(folders.userFolder);
  // Without a file: the defaults.
  EXPECT_EQ(LoadColumnMap(folders), ImportColumnMap::Default());

  ImportColumnMap map = ImportColumnMap::Default();
  map.items[kSlotArea1].ticked = true;    // "Area1" ticked on column 10
  map.items[kSlotTo] = {0.0, false};      // unticked on column 0
  map.items[kSlotLength] = {-6.0, true};  // a negative column typed into a ticked slot
  ASSERT_EQ(SaveColumnMap(map, folders), "");
  const std::string text = FileBytes((folders.userFolder / "import.col").string());
  EXPECT_EQ(text.substr(16, 14), "-0            ");
  EXPECT_EQ(text.substr(4 * 16, 14), "-6            ");
  EXPECT_EQ(text.substr(9 * 16, 14), " 10           ");

  const ImportColumnMap read = LoadColumnMap(folders);
  EXPECT_TRUE(read.items[kSlotArea1].ticked);
  EXPECT_EQ(read.items[kSlotArea1].column, 10);
  EXPECT_EQ(read.items[kSlotTo], (ImportSlot{0.0, false}));
  EXPECT_EQ(read.items[kSlotLength], (ImportSlot{6.0, false}));
  EXPECT_EQ(read.items[kSlotFrom], (ImportSlot{1.0, true}));
  std::filesystem::remove_all(folders.userFolder);
}

// import.col is written through a symbolic link into its target with the target's permissions;
// a FIFO or folder at its place is named, and a FIFO is never waited on when the map is read.
TEST(ColumnMap, FileKeepsItsLinkAndPermissionsAndFifoIsNamed) {
  namespace fs = std::filesystem;
  model::ProgramFolders folders{TestFolder() / "program", TestFolder() / "user-linked"};
  fs::remove_all(folders.userFolder);
  fs::create_directories(folders.userFolder);
  const fs::path file = folders.userFolder / "import.col";
  const fs::path target = folders.userFolder / "kept.col";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms(0600));
  fs::create_symlink("kept.col", file);
  ASSERT_EQ(SaveColumnMap(ImportColumnMap::Default(), folders), "");
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(FileBytes(target.string()), FormatColumnMapFile(ImportColumnMap::Default()));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));

  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(SaveColumnMap(ImportColumnMap::Default(), folders),
            "Cannot write " + file.string() + ": it is a pipe (FIFO).");
  EXPECT_EQ(LoadColumnMap(folders), ImportColumnMap::Default());
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(SaveColumnMap(ImportColumnMap::Default(), folders),
            "Cannot write " + file.string() + ": it is a folder.");
  fs::remove_all(folders.userFolder);
}

TEST(ColumnMap, ColumnBoxShowsPlainNumbers) {
  EXPECT_EQ(ColumnBoxText(10), "10");
  EXPECT_EQ(ColumnBoxText(0), "0");
  EXPECT_EQ(ColumnBoxText(2.5), "2.5");
}

}  // namespace
}  // namespace duvra::excel
