// The table-format editor: rows in the settings file's records, the boxes of a row, Apply,
// Load, Save, Close and Set Defult on the file in use.

#include "profile/output/table_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profile/designer/designer_fixture.h"
#include "support/numbers.h"
#include "ui/testing/scripted_service.h"

namespace duvra::profile::output {
namespace {

namespace fs = std::filesystem;
using ui::MessageAnswer;

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector, so a
// later size or content check fails rather than this helper.
std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Copies the four bytes instead of casting the pointer, as a field's offset in the file need not
// suit a float's alignment. The range from at to at + 4 must lie within the bytes.
float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  float value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

class TableFormatTest : public designer::testing::SolvedBranchTest {
 protected:
  TableFormatTest() : SolvedBranchTest("format") {}

  // The file in use has to exist with a full format before a test begins, because Apply writes a
  // single record into it and Set Defult reads it back. Row 27 is written separately after
  // PutTableFormat.
  void SetUp() override {
    SolvedBranchTest::SetUp();
    SolveAndOpen();
    inUse = session.panel.settingsPath;
    // The file in use holds the whole default format.
    model::SettingsImage image;
    PutTableFormat(session.settings, image);
    image.WriteStyleRow(27, session.settings.styleRows[27]);
    ASSERT_EQ(model::WriteSettingsFile(inUse, image), "");
  }

  model::StyleRow& Row(int r) { return session.settings.styleRows[static_cast<std::size_t>(r)]; }

  // Types into the boxes of a row and applies.
  void TypeAndApply(int row, const std::vector<std::pair<int, std::string>>& typed) {
    // Selecting comes first: the boxes belong to the selected row, and Apply stores them into that
    // row.
    editor.Select(row);
    for (const auto& [box, text] : typed) editor.SetBoxText(box, text);
    editor.Apply();
  }

  std::string inUse;
  ui::testing::ScriptedService ui;
  // Members are built in the order of declaration, so the scripted service above exists by the
  // time the editor takes it. The editor itself is built before SetUp runs.
  TableFormatEditor editor{session, designer, ui, feedback, model::ProgramFolders{folder, folder}};
};

TEST_F(TableFormatTest, SaveWritesTheRecordsOfTheSettingsFileAndLoadReadsThemBack) {
  Row(5).colour = 0;  // written as 3
  Row(5).visible = "y";
  Row(5).name = "DIST";
  Row(5).rowLocate = " 18.5";
  Row(5).vSpace = 0.25f;
  Row(26).colour = 1;
  session.settings.columnLists[3].t2 = 31;
  const fs::path saved = folder / "mine.cfg";
  ui.expectSaveFile(saved.string());
  editor.Save();
  EXPECT_EQ(session.panel.settingsPath, saved.string());
  // Saving corrects the rows in memory as well as in the file: colour 0 has become 3 and the flag
  // "y" has become "Y".
  EXPECT_EQ(Row(5).colour, 3.0f);
  EXPECT_EQ(Row(5).visible.Text(), "Y");

  const std::vector<std::uint8_t> bytes = Bytes(saved);
  // Sixty records of 128 bytes, 7680 in all. Row r starts at byte r * 128, which makes it record r
  // + 1.
  ASSERT_EQ(bytes.size(), 60u * 128u);
  const std::size_t record6 = 5 * 128;  // row 5
  // The name is padded with blanks to 15 characters and the flag follows as the sixteenth.
  EXPECT_EQ(TextAt(bytes, record6, 16), "DIST           Y");
  EXPECT_EQ(TextAt(bytes, record6 + 37, 7), " 18.5  ");
  EXPECT_EQ(FloatAt(bytes, record6 + 44), 3.0f);
  EXPECT_EQ(FloatAt(bytes, record6 + 56), 0.25f);
  EXPECT_EQ(FloatAt(bytes, 26 * 128 + 44), 1.0f);  // record 27: row 26
  // Column list n is in record 40 + n, so list 3 starts at byte 42 * 128 = 5376 and its t2 is at
  // 5378.
  EXPECT_EQ(bytes[42 * 128 + 2], 31);              // record 43: column list 3, t2
  for (std::size_t at = 28 * 128; at < 39 * 128; ++at) ASSERT_EQ(bytes[at], 0) << at;

  // Loaded back over other rows: rows 0..25 come from the file, 26 and the lists stay.
  const auto written = session.settings;
  Row(5).name = "OTHER";
  Row(26).colour = 7;
  session.settings.columnLists[3].t2 = 5;
  ui.expectOpenFile(saved.string());
  editor.Load();
  EXPECT_EQ(Row(5), written.styleRows[5]);
  EXPECT_EQ(Row(26).colour, 7.0f);
  EXPECT_EQ(session.settings.columnLists[3].t2, 5);
  EXPECT_EQ(editor.Selected(), 0);
}

// The new path may become the file in use only after the file has really been written. Otherwise a
// refused overwrite would send the next Apply into the file the user wanted to keep.
TEST_F(TableFormatTest, ARefusedOverwriteLeavesTheFileAndTheFileInUse) {
  const fs::path other = folder / "other.cfg";
  WriteBytes(other, std::vector<std::uint8_t>(60 * 128, 0x20));
  const auto before = Bytes(other);
  ui.expectSaveFile(other.string()).expectMessage(" Overwrite ?", MessageAnswer::No);
  editor.Save();
  EXPECT_EQ(Bytes(other), before);
  EXPECT_EQ(session.panel.settingsPath, inUse);

  // The next Apply writes into the file in use, not into the refused one.
  TypeAndApply(2, {{1, "6"}});
  EXPECT_EQ(Bytes(other), before);
  // Row 2 starts at byte 256 and its colour is 44 bytes further on, at 300.
  EXPECT_EQ(FloatAt(Bytes(inUse), 2 * 128 + 44), 6.0f);

  // Answered Yes, the file is written and becomes the file in use.
  ui.expectSaveFile(other.string()).expectMessage(" Overwrite ?", MessageAnswer::Yes);
  editor.Save();
  EXPECT_EQ(session.panel.settingsPath, other.string());
  EXPECT_EQ(FloatAt(Bytes(other), 2 * 128 + 44), 6.0f);
}

TEST_F(TableFormatTest, FilesThatAreNoTableFormatAreRefused) {
  // A valid image that each case damages in one way, so that a refusal can be put down to that
  // single change.
  std::vector<std::uint8_t> good;
  {
    model::SettingsImage image;
    auto copy = session.settings;
    PutTableFormat(copy, image);
    good = image.Bytes();
  }
  auto withByte = [&](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  auto withFloat = [&](std::size_t at, float value) {
    auto bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  const fs::path path = folder / "foreign.cfg";
  const std::string shortFile = "The settings file " + path.string() + " is too short.";
  const std::string foreign =
      "The file " + path.string() + " is not a DUVRA settings file or is damaged.";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Loading needs rows 0 to 25, that is 26 records or 3328 bytes. The first case has 3200 and is
  // too short; the third has 3845, which is enough but no multiple of 128, and so gets the other
  // message. A file of zeros has the right size and is still refused.
  const std::vector<Case> cases = {
      {"25 records", std::vector<std::uint8_t>(good.begin(), good.begin() + 25 * 128), shortFile},
      {"empty", {}, shortFile},
      {"not whole records", std::vector<std::uint8_t>(good.begin(), good.begin() + 30 * 128 + 5),
       foreign},
      {"a control character in a name", withByte(3 * 128 + 2, 0x07), foreign},
      {"a colour that is no number",
       withFloat(4 * 128 + 44, std::numeric_limits<float>::quiet_NaN()), foreign},
      {"only zero bytes", std::vector<std::uint8_t>(60 * 128, 0), foreign},
  };
  // Taken before the loop to show that a refused file changes no row, not even those that come
  // before the damaged record.
  const auto rows = session.settings.styleRows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    ui.expectOpenFile(path.string());
    feedback.messages.clear();
    editor.Load();
    EXPECT_EQ(feedback.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(session.panel.settingsPath, inUse);
    EXPECT_EQ(session.settings.styleRows, rows);
  }
}

TEST_F(TableFormatTest, ApplyStoresTheBoxesAsTheRowsFieldsAndWritesOneRecord) {
  struct Case {
    int box;
    const char* typed;
    std::function<std::string(const model::StyleRow&)> stored;
    const char* expected;
  };
  auto number = [](float value) { return support::NumberText(value); };
  // Number boxes kept as text are seven characters wide: a blank in the sign's place, no zero
  // before the point, and rounding to fit, so .123456789 becomes " .12346". Plain float boxes take
  // the leading number, so "12abc" gives 12, while text without a number or beyond float range
  // gives 0. Colours are rounded and kept within 1 to 255, except that 0 becomes 3.
  const std::vector<Case> cases = {
      {3, "17.5", [](const model::StyleRow& r) { return r.rowLocate.Text(); }, " 17.5  "},
      {3, "17.123456", [](const model::StyleRow& r) { return r.rowLocate.Text(); }, " 17.123"},
      {3, ".123456789", [](const model::StyleRow& r) { return r.rowLocate.Text(); }, " .12346"},
      {3, "-1234567.8", [](const model::StyleRow& r) { return r.rowLocate.Text(); }, "-1E+06 "},
      {8, "0.25", [](const model::StyleRow& r) { return r.textHeight.Text(); }, " .25   "},
      {5, "12abc", [&](const model::StyleRow& r) { return number(r.vSpace); }, "12"},
      {5, "abc", [&](const model::StyleRow& r) { return number(r.vSpace); }, "0"},
      {5, "1e99", [&](const model::StyleRow& r) { return number(r.vSpace); }, "0"},
      {6, " 2.5", [&](const model::StyleRow& r) { return number(r.divideLength); }, "2.5"},
      {7, "90", [&](const model::StyleRow& r) { return number(r.rotation); }, "90"},
      {2, "ROMANS-LONG", [](const model::StyleRow& r) { return r.style.Text(); }, "ROMANS-"},
      {4, "m2", [](const model::StyleRow& r) { return r.hSpace.Text(); }, "m2     "},
      {1, "7.6", [&](const model::StyleRow& r) { return number(r.colour); }, "8"},
      {1, "0", [&](const model::StyleRow& r) { return number(r.colour); }, "3"},
      {1, "300", [&](const model::StyleRow& r) { return number(r.colour); }, "255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("box ") + std::to_string(c.box) + " \"" + c.typed + "\"");
    // All cases go to row 4 one after another, so each Apply also carries the values left by the
    // cases before it.
    TypeAndApply(4, {{c.box, c.typed}});
    EXPECT_EQ(c.stored(Row(4)), c.expected);
    // The record of row 4 holds the row, the neighbours are untouched.
    const auto bytes = Bytes(inUse);
    // Decoding the record and comparing the whole row also catches a field written at the wrong
    // place, which a look at the typed field alone would miss.
    EXPECT_EQ(model::DecodeStyleRow(std::span(bytes).subspan(4 * 128, 128)), Row(4));
  }
  // Each Apply redraws the profile, so there are at least as many passes as cases.
  EXPECT_GE(designer.PassCount(), static_cast<int>(cases.size()));
}

TEST_F(TableFormatTest, TheBoxesOfARowFollowItsKindAndItsFlag) {
  Row(5).visible = "y";
  Row(6).visible = "N";
  editor.Toggle(/*keyPlanPanelShown=*/false);
  ASSERT_TRUE(editor.Shown());
  EXPECT_EQ(designer.state.profileType, 2);
  EXPECT_EQ(editor.Selected(), 0);
  EXPECT_TRUE(editor.Box(0).shown);
  EXPECT_TRUE(editor.Box(1).shown);
  // Row 0 is no table row: besides its first two boxes nothing is shown, and it has no middle
  // control.
  for (int i = 2; i < TableFormatEditor::kBoxCount; ++i) EXPECT_FALSE(editor.Box(i).shown) << i;
  EXPECT_FALSE(editor.MiddleControl().shown);

  editor.Select(5);
  EXPECT_TRUE(editor.Visible());
  // Selecting a row is enough to turn its lower-case flag into "Y".
  EXPECT_EQ(Row(5).visible.Text(), "Y");
  EXPECT_TRUE(editor.Box(8).enabled);
  EXPECT_TRUE(editor.MiddleControl().shown);
  EXPECT_FALSE(editor.Box(0).shown);

  editor.Select(6);
  EXPECT_FALSE(editor.Visible());
  // The colour box stays usable for a hidden row; the other row boxes checked here are locked
  // until the row is made visible.
  EXPECT_TRUE(editor.Box(1).enabled);
  EXPECT_FALSE(editor.Box(2).enabled);
  EXPECT_FALSE(editor.MiddleControl().enabled);
  editor.SetVisible(true);
  EXPECT_TRUE(editor.Box(2).enabled);
  EXPECT_EQ(Row(6).visible.Text(), "Y");

  // Rows 16 and 17 are the two sides of the limit: the middle control belongs to table rows, which
  // end at 16.
  editor.Select(17);
  EXPECT_FALSE(editor.MiddleControl().shown);
  editor.Select(16);
  EXPECT_TRUE(editor.MiddleControl().shown);

  // "Config" while the key-plan panel is open does nothing; shown, it hides.
  editor.Toggle(false);
  EXPECT_FALSE(editor.Shown());
  editor.Toggle(true);
  EXPECT_FALSE(editor.Shown());
}

// The changed name in between shows where Set Defult gets its values: "INV.LEVEL" can come back
// only from the file that Close has just written.
TEST_F(TableFormatTest, CloseWritesTheFormatIntoTheFileInUseAndSetDefultReadsItBack) {
  Row(3).name = "INV.LEVEL";
  Row(9).colour = -2;
  editor.Toggle(false);
  editor.Close();
  EXPECT_FALSE(editor.Shown());
  EXPECT_EQ(Row(9).colour, 3.0f);
  Row(3).name = "CHANGED";
  editor.SetDefault();
  // Names read from the file are padded to their full width, hence the trimmed comparison.
  EXPECT_EQ(Row(3).name.Trimmed(), "INV.LEVEL");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(TableFormatTest, SetDefultAfterLoadReloadsTheLoadedFile) {
  const fs::path loaded = folder / "loaded.cfg";
  {
    // The changed name goes into a copy, so the session still has its old row 7 and the new name
    // can only arrive by way of Load.
    auto copy = session.settings;
    copy.styleRows[7].name = "PIPE DIA";
    model::SettingsImage image;
    PutTableFormat(copy, image);
    ASSERT_EQ(model::WriteSettingsFile(loaded, image), "");
  }
  const std::vector<std::string> listed = editor.RowList();
  ui.expectOpenFile(loaded.string());
  editor.Load();
  EXPECT_EQ(session.panel.settingsPath, loaded.string());
  EXPECT_EQ(Row(7).name.Trimmed(), "PIPE DIA");
  EXPECT_EQ(editor.RowList(), listed);  // the list keeps the names it was filled with
  Row(7).name = "CHANGED";
  // Set Defult follows the settings path, which Load has moved to the loaded file; the earlier
  // file in use does not hold "PIPE DIA".
  editor.SetDefault();
  EXPECT_EQ(Row(7).name.Trimmed(), "PIPE DIA");
  EXPECT_EQ(editor.Selected(), 0);
}

TEST_F(TableFormatTest, AFileThatCannotBeWrittenIsNamedOnce) {
  // The file in use lies under a plain file: nothing can be written there.
  WriteBytes(folder / "plain", {1, 2, 3});
  // A path that runs through a plain file fails for every user, even one with full rights, which
  // makes it steadier than a folder without write permission.
  const fs::path blocked = folder / "plain" / "blocked.cfg";
  session.panel.settingsPath = blocked.string();
  const std::string cannot =
      "The settings file " + blocked.string() + " cannot be written: Not a directory.";
  feedback.messages.clear();
  // Apply meets the blocked path through the file in use, while the Save further down gets it from
  // the dialog. Both must report the same text exactly once.
  TypeAndApply(2, {{1, "5"}});
  EXPECT_EQ(feedback.messages, std::vector<std::string>{cannot});

  // Save there: the message names the file and the file in use stays.
  session.panel.settingsPath = inUse;
  ui.expectSaveFile(blocked.string());
  feedback.messages.clear();
  editor.Save();
  EXPECT_EQ(feedback.messages, std::vector<std::string>{cannot});
  // The failed Save leaves the path alone, so later commands still go to a file that can be
  // written.
  EXPECT_EQ(session.panel.settingsPath, inUse);
}

}  // namespace
}  // namespace duvra::profile::output
