/*
 * Loads, saves and locates the settings file in a temporary folder tree and checks both the tables
 * in memory and the exact bytes on disk. A load picks the user's copy, then the installed one, and
 * writes defaults to the user folder if neither exists; a file that cannot be used is left as it
 * is while the defaults serve in memory. The file is 60 slots of 128 bytes: style rows in slots 1
 * to 28, reserved slots 29 to 39, column lists from slot 40 on. A recording drawing stands in for
 * the real one to show which layers and text styles a load asks for. Further tests cover text
 * encoding, repair of column lists and the choice of the configuration folder.
 */
#include "model/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "duvra_fixtures.h"

namespace duvra::model {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A file that cannot be opened gives an empty vector, so callers check the size before they look
// at slots.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Works on the string's full length, so zero bytes inside it survive. A literal with an embedded
// zero needs the s suffix, or the conversion to a string would stop at that zero.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Slots count from 1 here, as in the layout, while rows count from 0: slot 14 holds style row 13
// and starts at byte 13 * 128 = 1664. There is no bounds check, so the file's size must be
// asserted first.
std::vector<std::uint8_t> SlotPart(const std::vector<std::uint8_t>& file, int slot, int offset,
                                   int size) {
  const auto start = file.begin() + (slot - 1) * 128 + offset;
  return {start, start + size};
}

// Lowest byte first, as the file stores floats: 0x41000000, which is 8.0, becomes 00 00 00 41.
std::vector<std::uint8_t> FloatBytes(std::uint32_t bits) {
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// Keeps the layers and text styles in the order they were first asked for. A name that is already
// there counts as success and keeps its first colour or font, so the lists show distinct names and
// not the number of calls.
class RecordingDrawing : public SettingsDrawing {
 public:
  bool AddColouredLayer(const std::string& name, int colour) override {
    for (const auto& layer : layers) {
      if (layer.first == name) return true;
    }
    layers.emplace_back(name, colour);
    return true;
  }
  bool AddTextStyle(const std::string& name, const std::string& fontFile) override {
    for (const auto& style : styles) {
      if (style.first == name) return true;
    }
    styles.emplace_back(name, fontFile);
    return true;
  }
  std::vector<std::pair<std::string, int>> layers;
  std::vector<std::pair<std::string, std::string>> styles;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests that run at the same time in separate folders. A parameterised
    // name contains a slash and so gives a nested folder, which create_directories copes with.
    root_ = fs::temp_directory_path() /
            ("duvra-settings-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An aborted run may have left files behind, and an old settings file would change which
    // branch the load takes.
    fs::remove_all(root_);
    folders_.programFolder = root_ / "bin";
    folders_.userFolder = root_ / "config" / "duvra";
    // Only the program folder is made. The user folder stays absent, so a load that writes
    // defaults has to create it.
    fs::create_directories(folders_.programFolder);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path UserFile() const { return folders_.userFolder / "duvra.cfg"; }
  fs::path ProgramFile() const { return folders_.programFolder / "duvra.cfg"; }

  fs::path root_;
  ProgramFolders folders_;
};

TEST_F(SettingsFileTest, MissingFileGetsTheDefaultsWrittenSlotBySlot) {
  SettingsTables settings;
  std::string settingsPath;
  RecordingDrawing drawing;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, &drawing);

  EXPECT_EQ(result.outcome, SettingsLoadOutcome::DefaultsWritten);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(settingsPath, UserFile().string());
  EXPECT_EQ(settings.sheetLayoutType, 1);
  const auto file = ReadBytes(UserFile());
  // 28 style rows, 11 reserved slots and 21 column lists make 60 slots, 7680 bytes. This has to
  // stop the test on failure, because SlotPart reads without checking.
  ASSERT_EQ(file.size(), 60u * 128u);

  // Row 0 (slot 1): no name (zero bytes), style "5", colour 8, alignment 50, divide 120.
  EXPECT_EQ(SlotPart(file, 1, 0, 15), std::vector<std::uint8_t>(15, 0));
  // Height and style are blank-padded texts of seven bytes at offsets 16 and 23; the name takes
  // bytes 0 to 14 and the visibility byte 15.
  EXPECT_EQ(SlotPart(file, 1, 16, 14), Bytes("0.2    5      "));
  EXPECT_EQ(SlotPart(file, 1, 44, 4), FloatBytes(0x41000000));  // 8
  EXPECT_EQ(SlotPart(file, 1, 48, 4), FloatBytes(0x42480000));  // 50
  EXPECT_EQ(SlotPart(file, 1, 52, 4), FloatBytes(0x42F00000));  // 120
  EXPECT_EQ(SlotPart(file, 1, 56, 4), FloatBytes(0x3E4CCCCD));  // 0.2
  // Row 1 (slot 2): the name, "Y", height, style, no hSpace, row position, colour 3, middle.
  EXPECT_EQ(SlotPart(file, 2, 0, 30), Bytes("Mhname         Y0.2    ROMANS "));
  EXPECT_EQ(SlotPart(file, 2, 30, 7), std::vector<std::uint8_t>(7, 0));
  EXPECT_EQ(SlotPart(file, 2, 37, 7), Bytes("17     "));
  // Colour 3.0 is 0x40400000 and alignment 1.0 is 0x3F800000, both lowest byte first.
  EXPECT_EQ(SlotPart(file, 2, 44, 8),
            (std::vector<std::uint8_t>{0, 0, 0x40, 0x40, 0, 0, 0x80, 0x3F}));
  EXPECT_EQ(SlotPart(file, 2, 64, 64), std::vector<std::uint8_t>(64, 0));  // filler
  // Row 13 (slot 14): a per-pipe row, never given a visibility.
  EXPECT_EQ(SlotPart(file, 14, 0, 37), Bytes("Vdesign        \0"
                                             "0.2    ROMANS M0     "s));
  // Row 25 (slot 26): zoom preset.
  EXPECT_EQ(SlotPart(file, 26, 37, 7), Bytes("-7     "));
  // Offset 48 holds -4.0 (0xC0800000) and offset 52 holds 50.0 (0x42480000).
  EXPECT_EQ(SlotPart(file, 26, 48, 8),
            (std::vector<std::uint8_t>{0, 0, 0x80, 0xC0, 0, 0, 0x48, 0x42}));
  // Row 27 (slot 28): key plan.
  EXPECT_EQ(SlotPart(file, 28, 15, 8), Bytes("116     "));
  // hSpace at offset 30 and the row position at 37, seven bytes apiece. The check before it spans
  // the visibility byte, 1, and the height, 16.
  EXPECT_EQ(SlotPart(file, 28, 30, 14), Bytes("72     30     "));
  EXPECT_EQ(SlotPart(file, 28, 44, 4), FloatBytes(0x42C80000));  // 100
  // Reserved slots 29..39 are zero.
  EXPECT_EQ(SlotPart(file, 29, 0, 11 * 128), std::vector<std::uint8_t>(11 * 128, 0));
  // Column lists: row 0 untouched, row 1 all 1 (t4 a float), row 13 only t3.
  EXPECT_EQ(SlotPart(file, 40, 0, 128), std::vector<std::uint8_t>(128, 0));
  // The record is packed: three 16-bit numbers, then t4 as a float at offset 6, which is not a
  // multiple of four, then two more 16-bit numbers, 14 bytes in all. A struct with normal
  // alignment could not be copied out as it stands.
  EXPECT_EQ(SlotPart(file, 41, 0, 14),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0, 0, 0, 0x80, 0x3F, 1, 0, 0, 0}));
  // Column list row r lies in slot 40 + r, so this is row 6, and slot 53 below is row 13, whose t3
  // at offset 4 is 29.
  EXPECT_EQ(SlotPart(file, 46, 10, 2), (std::vector<std::uint8_t>{107, 0}));
  EXPECT_EQ(SlotPart(file, 53, 0, 14),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // The drawing gets one layer per colour of the visible rows and the one text style.
  const std::vector<std::pair<std::string, int>> layers = {
      {"3", 3}, {"46", 46}, {"2", 2}, {"50", 50}, {"4", 4}};
  // The comparison includes the order, which is that of the first request. Row 0's colour 8 must
  // not appear.
  EXPECT_EQ(drawing.layers, layers);
  const std::vector<std::pair<std::string, std::string>> styles = {{"ROMANS", "ROMANS"}};
  EXPECT_EQ(drawing.styles, styles);
}

TEST_F(SettingsFileTest, SecondLoadReadsRowsZeroToTwentySixBack) {
  SettingsTables first;
  std::string settingsPath;
  // Passing no drawing is allowed; the load then only fills the tables and the file.
  LoadSettings(first, settingsPath, folders_, nullptr);

  SettingsTables second;
  const SettingsLoadResult result = LoadSettings(second, settingsPath, folders_, nullptr);
  EXPECT_EQ(result.outcome, SettingsLoadOutcome::Read);
  EXPECT_EQ(result.path, UserFile());
  for (int r = 0; r <= 26; ++r) EXPECT_EQ(second.styleRows[r], first.styleRows[r]) << "row " << r;
  // The tables start fresh, so whatever a load does not take from the file shows its initial
  // value: row 27, the column lists and the layout type, which the defaults had set to 1.
  EXPECT_EQ(second.styleRows[27], StyleRow{});
  EXPECT_EQ(second.columnLists[1], ColumnList{});
  EXPECT_EQ(second.sheetLayoutType, 0);
  // Leading blanks belong to the name and must survive the round trip; only Trimmed drops blanks.
  EXPECT_EQ(second.styleRows[6].name.Text(), "       KM      ");
  EXPECT_EQ(second.styleRows[0].style.Text(), "5      ");
}

TEST_F(SettingsFileTest, InstalledCopyIsReadUntilTheUserHasOne) {
  SettingsTables installed;
  ApplyDefaultSettings(installed);
  installed.styleRows[3].name = "Installed";
  SettingsImage image;
  // Only the style rows are put into the image, which is enough for the load to accept it.
  for (int r = 0; r < kStyleRowCount; ++r) image.WriteStyleRow(r, installed.styleRows[r]);
  ASSERT_EQ(WriteSettingsFile(ProgramFile(), image), "");

  SettingsTables settings;
  std::string settingsPath;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, nullptr);
  EXPECT_EQ(result.outcome, SettingsLoadOutcome::Read);
  EXPECT_EQ(result.path, ProgramFile());
  EXPECT_EQ(settings.styleRows[3].name.Trimmed(), "Installed");
  // Reading the installed copy must not create one for the user; that happens only on a save.
  EXPECT_FALSE(fs::exists(UserFile()));

  // The two places differ here: reading still uses the installed copy, while a write goes to the
  // user's folder. Once that write has happened, the user's file wins for reading too.
  const ProgramFileLocation location = LocateSettingsFile(settingsPath, folders_);
  EXPECT_EQ(location.readFrom, ProgramFile());
  EXPECT_EQ(location.writeTo, UserFile());
  installed.styleRows[3].name = "Mine";
  image.WriteStyleRow(3, installed.styleRows[3]);
  ASSERT_EQ(WriteSettingsFile(location.writeTo, image), "");
  EXPECT_EQ(LocateSettingsFile(settingsPath, folders_).readFrom, UserFile());
  LoadSettings(settings, settingsPath, folders_, nullptr);
  EXPECT_EQ(settings.styleRows[3].name.Trimmed(), "Mine");
}

// A FIFO or folder at the settings file's place is named, not waited on nor reported with the
// system's "Success".
TEST_F(SettingsFileTest, WhatStandsAtTheFilesPlaceIsNamed) {
  // mkfifo does not create parent folders.
  fs::create_directories(folders_.userFolder);
  ASSERT_EQ(::mkfifo(UserFile().c_str(), 0600), 0);
  EXPECT_EQ(
      WriteSettingsFile(UserFile(), DefaultSettingsImage()),
      "The settings file " + UserFile().string() + " cannot be written: it is a pipe (FIFO).");
  EXPECT_EQ(ReadSettingsFile(UserFile(), 0).message,
            "The settings file " + UserFile().string() +
                ": cannot be opened: it is a pipe (FIFO), not a settings file.");
  // The pipe has to go first, so that a folder can take the same path for the second case.
  fs::remove(UserFile());
  fs::create_directories(UserFile());
  EXPECT_EQ(WriteSettingsFile(UserFile(), DefaultSettingsImage()),
            "The settings file " + UserFile().string() + " cannot be written: it is a folder.");
}

TEST_F(SettingsFileTest, ChosenTableFormatFileIsUsedInPlace) {
  // Neither the file nor its folder exists yet, so the load has to create both at the chosen path
  // instead of falling back to the user's folder.
  const fs::path chosen = root_ / "formats" / "wide.cfg";
  std::string settingsPath = chosen.string();
  SettingsTables settings;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, nullptr);
  EXPECT_EQ(result.outcome, SettingsLoadOutcome::DefaultsWritten);
  EXPECT_EQ(settingsPath, chosen.string());
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_FALSE(fs::exists(UserFile()));
}

// The label becomes the end of the test's name, so it must be unique and made of letters and
// digits.
struct BadFileCase {
  const char* label;
  std::vector<std::uint8_t> bytes;
};

class BadSettingsFileTest : public SettingsFileTest,
                            public ::testing::WithParamInterface<BadFileCase> {};

// The user's file may still be worth rescuing, so its bytes must be the same after the load. The
// defaults are applied over the tables in memory, where a field they do not name keeps its value,
// and the drawing still gets its layers.
TEST_P(BadSettingsFileTest, GivesOneMessageAndTheDefaultsAndKeepsTheFile) {
  fs::create_directories(folders_.userFolder);
  WriteBytes(UserFile(), GetParam().bytes);
  SettingsTables settings;
  settings.columnLists[0].t2 = 55;  // lines per page the defaults do not name
  std::string settingsPath;
  RecordingDrawing drawing;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, &drawing);

  EXPECT_EQ(result.outcome, SettingsLoadOutcome::DefaultsUnsaved);
  EXPECT_NE(result.message, "");
  EXPECT_EQ(ReadBytes(UserFile()), GetParam().bytes);
  EXPECT_EQ(settings.styleRows[1].name.Trimmed(), "Mhname");
  EXPECT_EQ(settings.columnLists[3].t1, 37);
  EXPECT_EQ(settings.columnLists[0].t2, 55);
  EXPECT_FALSE(drawing.layers.empty());
}

// Cut to exactly 60 * 128 bytes, so the size alone cannot give it away and the load has to look at
// the contents.
std::vector<std::uint8_t> TextFile() {
  std::string text;
  while (text.size() < 60 * 128) text += "[settings]\r\nrows=28\r\n";
  text.resize(60 * 128);
  return Bytes(text);
}

std::vector<std::uint8_t> NotANumberColour() {
  SettingsImage image;
  StyleRow row;
  // A NaN compares false with everything, so a plain range test written as two rejections would
  // let it through.
  row.colour = std::numeric_limits<float>::quiet_NaN();
  for (int r = 0; r < kStyleRowCount; ++r) image.WriteStyleRow(r, row);
  return image.Bytes();
}

// Short has 26 slots and so ends before row 26, the last one a load reads; PartSlot has 7685
// bytes, which is no whole number of slots. The other cases apart from Empty have contents to
// reject and not a length.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsFileTest,
    ::testing::Values(BadFileCase{"Empty", {}},
                      BadFileCase{"Short", std::vector<std::uint8_t>(26 * 128, 0)},
                      BadFileCase{"PartSlot", std::vector<std::uint8_t>(60 * 128 + 5, 0)},
                      BadFileCase{"TextFile", TextFile()},
                      BadFileCase{"NaNColour", NotANumberColour()},
                      // The right size, but no table format: no row has a name.
                      BadFileCase{"Zeros", std::vector<std::uint8_t>(60 * 128, 0)},
                      BadFileCase{"Blanks", std::vector<std::uint8_t>(60 * 128, ' ')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsFileTest, UnwritableLocationKeepsTheDefaultsInMemoryWithAMessage) {
  fs::create_directories(UserFile());  // a folder where the file should go
  SettingsTables settings;
  std::string settingsPath;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, nullptr);
  EXPECT_EQ(result.outcome, SettingsLoadOutcome::DefaultsUnsaved);
  EXPECT_NE(result.message, "");
  // The folder in the way must not be removed or replaced.
  EXPECT_TRUE(fs::is_directory(UserFile()));
  EXPECT_EQ(settings.styleRows[2].name.Trimmed(), "GR.EL");
}

// Defaults overwrite just the fields they name. Row 17 has a default colour, so 99 becomes 46,
// while row 12's colour 7 and row 23's name have none and stay. Visibility is put into upper case.
TEST(SettingsDefaults, NormaliseVisibilityAndKeepUnnamedFields) {
  SettingsTables settings;
  settings.styleRows[12].visible = "y";
  settings.styleRows[12].colour = 7;
  settings.styleRows[23].name = "Kept";
  settings.styleRows[17].colour = 99;
  ApplyDefaultSettings(settings);
  EXPECT_EQ(settings.styleRows[12].visible.Text(), "Y");
  EXPECT_EQ(settings.styleRows[12].colour, 7.0f);
  EXPECT_EQ(settings.styleRows[23].name.Trimmed(), "Kept");
  EXPECT_EQ(settings.styleRows[17].colour, 46.0f);
  EXPECT_EQ(settings.styleRows[9].colour, 3.0f);
  EXPECT_EQ(settings.styleRows[0].style.Trimmed(), "5");
  EXPECT_EQ(settings.styleRows[14].hSpace.Trimmed(), "M0");
  EXPECT_EQ(settings.styleRows[14].alignment, 1.0f);
  // A visibility that was never set is one zero byte and not an empty text, so the expected string
  // needs its length given.
  EXPECT_EQ(settings.styleRows[16].visible.Text(), std::string(1, '\0'));
}

// A settings file laid out slot by slot from the documented layout by another writer: rows named
// "Row<r>" (row 3 "Höhe" in Windows-1252), colour r + 1, junk in the filler of slot 6; column
// list row r holds r, 100 + r, 20 - r, 2r (float), r + 50, 122 - r.
TEST_F(SettingsFileTest, FileWrittenElsewhereLoadsAndSavesByteForByte) {
  const fs::path fixture = fs::path(DUVRA_FIXTURES) / "catalogue" / "written_elsewhere.cfg";
  const std::vector<std::uint8_t> original = ReadBytes(fixture);
  ASSERT_EQ(original.size(), 60u * 128u);
  fs::create_directories(folders_.userFolder);
  // The test saves later, so it works on a copy and leaves the fixture unchanged.
  fs::copy_file(fixture, UserFile());

  SettingsTables settings;
  std::string settingsPath;
  const SettingsLoadResult result = LoadSettings(settings, settingsPath, folders_, nullptr);
  ASSERT_EQ(result.outcome, SettingsLoadOutcome::Read) << result.message;
  EXPECT_EQ(settings.styleRows[3].name.Trimmed(), "Höhe");
  EXPECT_EQ(settings.styleRows[3].visible.Text(), "N");
  EXPECT_EQ(settings.styleRows[5].hSpace.Text(), "M1.5   ");
  EXPECT_EQ(settings.styleRows[26].colour, 27.0f);
  EXPECT_EQ(settings.styleRows[26].vSpace, 0.3f);
  EXPECT_EQ(settings.styleRows[27], StyleRow{});  // the key plan row is read by its own user

  // Reads the image with all slots, because LoadSettings takes neither the column lists nor row 27
  // from the file.
  const SettingsFileRead read = ReadSettingsSlots(settingsPath, folders_, kSettingsSlotCount);
  ASSERT_TRUE(read.image.has_value()) << read.message;
  EXPECT_EQ(read.image->ReadColumnList(0).t2, 60);
  // The pattern for r = 7: 7, 100 + 7, 20 - 7, 2 * 7, 7 + 50 and 122 - 7.
  EXPECT_EQ(read.image->ReadColumnList(7), (ColumnList{7, 107, 13, 14.0f, 57, 115}));
  EXPECT_EQ(read.image->ReadStyleRow(27).hSpace.Trimmed(), "80");

  // Every record encodes back to the bytes it came from.
  for (int r = 0; r < kStyleRowCount; ++r) {
    const SlotBytes slot = EncodeStyleRow(read.image->ReadStyleRow(r));
    // Only the first 64 bytes are compared: the rest is filler, and the junk in slot 6 is not part
    // of a StyleRow and cannot come back from one.
    EXPECT_TRUE(std::equal(slot.begin(), slot.begin() + 64, original.begin() + r * 128)) << r;
  }
  for (int r = 0; r < kColumnListCount; ++r) {
    const SlotBytes slot = EncodeColumnList(read.image->ReadColumnList(r));
    // r counts from 0, so the 39 slots before the lists are skipped; a list uses 14 bytes of its
    // slot.
    EXPECT_TRUE(std::equal(slot.begin(), slot.begin() + 14, original.begin() + (39 + r) * 128))
        << r;
  }

  // Saving some slots keeps every other byte of the file.
  ASSERT_EQ(SaveSettingsSlots(settingsPath, folders_,
                              [](SettingsImage& image) {
                                ColumnList row0 = image.ReadColumnList(0);
                                row0.t2 = 66;
                                image.WriteColumnList(0, row0);
                              }),
            "");
  std::vector<std::uint8_t> expected = original;
  // t2 of list row 0 lies two bytes into slot 40, at 39 * 128 + 2 = 4994. Both 60 and 66 fit in
  // the low byte, so a single byte differs; the junk in slot 6 must survive the save as well.
  expected[39 * 128 + 2] = 66;
  EXPECT_EQ(ReadBytes(UserFile()), expected);
}

// Column-list places the program never writes, -32768 and a float that is no number, are read as
// empty, each with a line that names the file, the row and the place; every other place as held.
TEST(ColumnLists, PlacesNoListHoldsAreReadAsEmptyAndSaid) {
  SettingsImage image = DefaultSettingsImage();
  image.WriteColumnList(0, ColumnList{1, -32768, 0, 0.0f, 0, 0});
  // 32767 is a valid value and stays; of the 16-bit numbers only -32768 counts as empty, which is
  // why -32767 is kept in row 4.
  image.WriteColumnList(3, ColumnList{5, 6, -32768, std::nanf(""), 32767, -32768});
  // Infinity is treated like NaN: neither is a usable number for t4.
  image.WriteColumnList(4,
                        ColumnList{-32767, 8, 9, -std::numeric_limits<float>::infinity(), 10, 11});
  std::array<ColumnList, kColumnListCount> lists{};
  const std::vector<std::string> repairs = ReadColumnLists(image, "/x/duvra.cfg", lists);
  EXPECT_EQ(lists[0], (ColumnList{1, 0, 0, 0.0f, 0, 0}));
  EXPECT_EQ(lists[3], (ColumnList{5, 6, 0, 0.0f, 32767, 0}));
  EXPECT_EQ(lists[4], (ColumnList{-32767, 8, 9, 0.0f, 10, 11}));
  EXPECT_EQ(lists[7], image.ReadColumnList(7));
  const std::string file = "The settings file /x/duvra.cfg: column list row ";
  // The order is part of the check: rows ascending, and within row 3 the 16-bit places come before
  // t4.
  EXPECT_EQ(repairs, (std::vector<std::string>{
                         file + "0, place t2, held -32768; it is read as empty.",
                         file + "3, place t3, held -32768; it is read as empty.",
                         file + "3, place custom, held -32768; it is read as empty.",
                         file + "3, place t4, held no number; it is read as empty.",
                         file + "4, place t4, held no number; it is read as empty.",
                     }));
}

TEST(SettingsRecords, TextsAreWindows1252AndRoundTrip) {
  StyleRow row;
  row.name = "Straße €";
  row.visible = "N";
  row.rotation = -12.5f;
  const SlotBytes slot = EncodeStyleRow(row);
  // One byte per character puts ß at index 4, € at 7 and the first padding blank at 8. In UTF-8
  // the ß would take two bytes and shift all that follows.
  EXPECT_EQ(slot[4], 0xDF);
  EXPECT_EQ(slot[7], 0x80);
  EXPECT_EQ(slot[8], ' ');
  EXPECT_EQ(DecodeStyleRow(slot), row);

  ColumnList list{.t1 = -3, .t2 = 32767, .t3 = 5, .t4 = 44.0f, .t5 = 0, .custom = 122};
  EXPECT_EQ(DecodeColumnList(EncodeColumnList(list)), list);
}

TEST(SettingsLocation, ConfigurationFolderFollowsTheEnvironment) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  // A copy, because setenv may invalidate the pointer that getenv returned. Afterwards savedXdg is
  // only tested for null.
  const std::string saved = savedXdg ? savedXdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(StandardProgramFolders().userFolder, fs::path("/tmp/xdg-test/duvra"));
  // A relative path in this variable is ignored, and the folder falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(StandardProgramFolders().userFolder, fs::path(home) / ".config" / "duvra");
  }
  // Unset and empty are different states, so a variable that was not there is removed again
  // instead of being set to an empty text; later tests in this process see the same environment.
  if (savedXdg) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_FALSE(StandardProgramFolders().programFolder.empty());
}

}  // namespace
}  // namespace duvra::model
