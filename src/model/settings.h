#pragma once
// The settings file "duvra.cfg": the table format of the longitudinal profiles (28 style rows) and
// the column lists of the output tables (21 rows), kept between runs in 128-byte slots. The byte
// layout is that of the files the program has always written, so old files load and new files
// load in old installations: little-endian numbers, 32-bit floats, one Windows-1252 byte per
// text character, a never-assigned text as zero bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/disk_file.h"
#include "support/fixed_text.h"

namespace duvra::model {

// One row of the profile table format. Rows 1-16 are the table's text rows, 17-20 its lines;
// a few rows hold settings of the profile designer in the same fields.
struct StyleRow {
  support::FixedText<15> name;
  support::FixedText<1> visible;     // "Y" shown, "N" hidden
  support::FixedText<7> textHeight;  // a number as text ("0.2")
  support::FixedText<7> style;       // text style and font file name ("ROMANS")
  support::FixedText<7> hSpace;      // a number as text; a leading "M" marks a per-pipe row
  support::FixedText<7> rowLocate;   // a number as text
  float colour = 0.0f;               // colour number
  float alignment = 0.0f;            // 1 middle, 0 left
  float divideLength = 0.0f;
  float vSpace = 0.0f;
  float rotation = 0.0f;  // degrees

  bool operator==(const StyleRow&) const = default;
};

// One row of the output column lists: row n holds the catalogue column in place n of each list.
// Row 0 holds the table report's divider flag (t1) and lines per page (t2).
struct ColumnList {
  std::int16_t t1 = 0;
  std::int16_t t2 = 0;
  std::int16_t t3 = 0;
  float t4 = 0.0f;  // a whole number held as a float
  std::int16_t t5 = 0;
  std::int16_t custom = 0;

  bool operator==(const ColumnList&) const = default;
};

inline constexpr int kStyleRowCount = 28;    // rows 0..27
inline constexpr int kColumnListCount = 21;  // rows 0..20

struct SettingsTables {
  std::array<StyleRow, kStyleRowCount> styleRows{};
  std::array<ColumnList, kColumnListCount> columnLists{};
  // Sheet length choice of the profile sheet layout.
  std::int16_t sheetLayoutType = 0;
};

// --- Byte layout ------------------------------------------------------------------------------
inline constexpr std::size_t kSettingsSlotSize = 128;
inline constexpr int kFirstStyleSlot = 1;        // style row r in slot r + 1
inline constexpr int kFirstColumnListSlot = 40;  // column list row r in slot r + 40
inline constexpr int kSettingsSlotCount = 60;    // a complete settings file
inline constexpr std::size_t kStyleRowBytes = 64;
inline constexpr std::size_t kColumnListBytes = 14;

using SlotBytes = std::array<std::uint8_t, kSettingsSlotSize>;

SlotBytes EncodeStyleRow(const StyleRow& row);
StyleRow DecodeStyleRow(std::span<const std::uint8_t> slot);
SlotBytes EncodeColumnList(const ColumnList& row);
ColumnList DecodeColumnList(std::span<const std::uint8_t> slot);

// A settings or table-format file as bytes. Slots are counted from 1; a slot beyond the end
// reads as zero bytes and writing it extends the image with zero-filled slots.
class SettingsImage {
 public:
  SettingsImage() = default;
  explicit SettingsImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int SlotCount() const { return static_cast<int>(bytes_.size() / kSettingsSlotSize); }
  SlotBytes Slot(int slot) const;
  void SetSlot(int slot, const SlotBytes& bytes);

  StyleRow ReadStyleRow(int row) const { return DecodeStyleRow(Slot(row + kFirstStyleSlot)); }
  void WriteStyleRow(int row, const StyleRow& value) {
    SetSlot(row + kFirstStyleSlot, EncodeStyleRow(value));
  }
  ColumnList ReadColumnList(int row) const {
    return DecodeColumnList(Slot(row + kFirstColumnListSlot));
  }
  void WriteColumnList(int row, const ColumnList& value) {
    SetSlot(row + kFirstColumnListSlot, EncodeColumnList(value));
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The column lists (rows 0..20) of the image of the settings file `path` into `lists`. A place
// holding -32768 (a 16-bit number without an opposite) or a value that is no finite number was
// never written by the program: it is read as empty (0), which every table takes as no column,
// and a line of the result names the file, the row and the place of each such repair.
std::vector<std::string> ReadColumnLists(const SettingsImage& image,
                                         const std::filesystem::path& path,
                                         std::array<ColumnList, kColumnListCount>& lists);

// Reading a file: the image, or a message that says why the file cannot be used. A file that
// is shorter than `slotsNeeded` slots, is not made of whole slots, or holds in its style rows
// numbers or characters that no settings file holds, is refused as damaged or foreign.
struct SettingsFileRead {
  std::optional<SettingsImage> image;
  std::string message;  // empty when the image was read
};
SettingsFileRead ReadSettingsFile(const std::filesystem::path& path, int slotsNeeded);

// Writes the image to a temporary file beside `path` and renames it over `path`, creating the
// folder when needed (support::ReplaceFile: a link stays a link, permissions are kept, a read-only
// file is replaced only when `askReadOnly` says so). Returns an empty text, or the message that
// says why it failed.
std::string WriteSettingsFile(const std::filesystem::path& path, const SettingsImage& image,
                              const support::ReadOnlyQuestion& askReadOnly = {});

// --- Where the file lives -----------------------------------------------------------------------
// The program folder holds the copy that comes with the installation; the user's configuration
// folder holds the user's own copy, which is written and, once it exists, read first.
struct ProgramFolders {
  std::filesystem::path programFolder;  // the folder of the executable
  std::filesystem::path userFolder;     // $XDG_CONFIG_HOME/duvra, else ~/.config/duvra
};
// The folders of this process, from the executable's location and the environment.
ProgramFolders StandardProgramFolders();

inline constexpr std::string_view kSettingsFileName = "duvra.cfg";

// Where a file of the program folder ("duvra.cfg", "import.col", "Infiltration.txt") is read
// and written. The one place that decides it.
struct ProgramFileLocation {
  std::filesystem::path readFrom;  // empty when no copy exists
  std::filesystem::path writeTo;
};
ProgramFileLocation LocateProgramFile(std::string_view fileName, const ProgramFolders& folders);

// The settings file named by `settingsPath`: the program's own settings file when the path is
// empty or names the user's copy (located as above), else the file it names (a table-format
// file chosen by the user), read and written in place.
ProgramFileLocation LocateSettingsFile(const std::string& settingsPath,
                                       const ProgramFolders& folders);

// Reads the settings file named by `settingsPath` (see LocateSettingsFile); the message says
// when there is no file or it cannot be used.
SettingsFileRead ReadSettingsSlots(const std::string& settingsPath, const ProgramFolders& folders,
                                   int slotsNeeded);
// Changes some slots of the settings file named by `settingsPath` and saves it where it is
// written: the other slots keep what the file holds (nothing when it is missing or unusable).
// Returns an empty text, or the message that says why it could not be saved.
std::string SaveSettingsSlots(const std::string& settingsPath, const ProgramFolders& folders,
                              const std::function<void(SettingsImage&)>& change,
                              const support::ReadOnlyQuestion& askReadOnly = {});

// --- Defaults and loading --------------------------------------------------------------------
// The table format and column lists the program starts with. Fields that the defaults do not
// name keep their content; the fields that the file normalises on writing (text height, style,
// vertical space, the per-pipe rows, colour and visibility) are set as written.
void ApplyDefaultSettings(SettingsTables& settings);
// The image of a settings file made with the defaults: the default table format and column
// lists, the slots between them empty.
SettingsImage DefaultSettingsImage();

// What the drawing receives when the defaults are made: a layer per colour of the visible rows
// and the text style of every row.
class SettingsDrawing {
 public:
  virtual ~SettingsDrawing() = default;
  // Each returns false when the drawing refused; the preparation then stops there.
  virtual bool AddColouredLayer(const std::string& name, int colour) = 0;
  virtual bool AddTextStyle(const std::string& name, const std::string& fontFile) = 0;
};

enum class SettingsLoadOutcome {
  Read,             // rows 0..26 read from the file
  DefaultsWritten,  // no file: the defaults were made and written
  DefaultsUnsaved,  // the defaults are in use; the file was not written (see message)
};

struct SettingsLoadResult {
  SettingsLoadOutcome outcome = SettingsLoadOutcome::Read;
  std::filesystem::path path;  // the file read or written
  std::string message;         // for the user, once; empty when all went well
};

// Reads the table format (rows 0..26) from the settings file, or, when there is no file, makes
// the defaults, writes them into a new file and prepares the drawing (when one is given). An
// empty `settingsPath` becomes the user's settings file. A damaged or foreign file is left as it
// is: the defaults are used and the message says why.
SettingsLoadResult LoadSettings(SettingsTables& settings, std::string& settingsPath,
                                const ProgramFolders& folders, SettingsDrawing* drawing);

}  // namespace duvra::model
