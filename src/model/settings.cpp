/*
 * Locates, checks, decodes and rewrites the settings file, a run of fixed-size slots holding style
 * rows and column lists. A read goes from the location rules to ReadSettingsFile, which hands over
 * an image only after its tests pass, and then to the row decoders. A save reads the present
 * image, lets the caller change it and replaces the file, so untouched slots survive. For the
 * standard file, saving goes to the user folder even when the program folder's copy was read.
 * Without a usable file, LoadSettings builds the default tables and writes them only where no file
 * was found.
 */
#include "model/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "support/disk_file.h"
#include "support/encoding.h"
#include "support/numbers.h"

namespace duvra::model {

namespace {

using support::FixedText;

// --- Little-endian fields -----------------------------------------------------------------------

void PutFloat(SlotBytes& slot, std::size_t offset, float value) {
  // Shifting the bit pattern out byte by byte makes the file independent of the host's byte order:
  // 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) slot[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float GetFloat(std::span<const std::uint8_t> slot, std::size_t offset) {
  std::uint32_t bits = 0;
  // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(slot[offset + i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

void PutInt16(SlotBytes& slot, std::size_t offset, std::int16_t value) {
  // Negative values go through their unsigned pattern: -2 becomes 0xFFFE and is stored as FE FF,
  // which GetInt16 turns back into -2.
  const auto bits = static_cast<std::uint16_t>(value);
  slot[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  slot[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

std::int16_t GetInt16(std::span<const std::uint8_t> slot, std::size_t offset) {
  const auto bits = static_cast<std::uint16_t>(slot[offset] | (slot[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

// A text field is one Windows-1252 byte per character; NUL stays a zero byte.
template <int N>
void PutText(SlotBytes& slot, std::size_t offset, const FixedText<N>& field) {
  // The loop indexes N characters, so the field must supply its full width, padding included.
  const std::u32string_view chars = field.Chars();
  for (int i = 0; i < N; ++i) {
    const int byte = support::UnicodeToWindows1252(chars[i]);
    // A character without a Windows-1252 byte becomes one '?', so the characters after it keep
    // their positions.
    slot[offset + i] = static_cast<std::uint8_t>(byte < 0 ? '?' : byte);
  }
}

// N cannot be deduced from the arguments, so each caller names the width, and it must match the
// one PutText used at that offset.
template <int N>
FixedText<N> GetText(std::span<const std::uint8_t> slot, std::size_t offset) {
  std::u32string chars(N, U'\0');
  for (int i = 0; i < N; ++i) chars[i] = support::Windows1252ToUnicode(slot[offset + i]);
  FixedText<N> field;
  // The view carries its length, so zero characters inside the field are passed on and do not end
  // the text early.
  field.Assign(std::u32string_view(chars));
  return field;
}

// Style row field offsets within the slot.
constexpr std::size_t kNameAt = 0, kVisibleAt = 15, kTextHeightAt = 16, kStyleAt = 23,
                      kHSpaceAt = 30, kRowLocateAt = 37, kColourAt = 44, kAlignmentAt = 48,
                      kDivideLengthAt = 52, kVSpaceAt = 56, kRotationAt = 60;

// A style row of a settings file holds finite numbers and printable characters (or NULs).
bool LooksLikeStyleRow(std::span<const std::uint8_t> slot) {
  // The text fields fill bytes 0 to 43 without a gap (15 + 1 + 4 * 7 = 44). Bytes from 0x80 up
  // pass, since Windows-1252 has letters there.
  for (std::size_t at = 0; at < kColourAt; ++at) {
    const std::uint8_t byte = slot[at];
    if (byte != 0 && (byte < 0x20 || byte == 0x7F)) return false;
  }
  // The five numbers follow at 44, 48, 52, 56 and 60. A slot of zeros passes both loops, which is
  // why LoadSettings also asks for a row name.
  for (std::size_t at = kColourAt; at < kStyleRowBytes; at += 4) {
    if (!std::isfinite(GetFloat(slot, at))) return false;
  }
  return true;
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

// A settings file is a few kilobytes; anything this large is no settings file.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

}  // namespace

// --- Records ---------------------------------------------------------------------------------

SlotBytes EncodeStyleRow(const StyleRow& row) {
  // The slot starts zeroed, so bytes that no field covers are written as zeros. DecodeStyleRow
  // must use the same offsets and widths, or saved rows come back shifted.
  SlotBytes slot{};
  PutText(slot, kNameAt, row.name);
  PutText(slot, kVisibleAt, row.visible);
  PutText(slot, kTextHeightAt, row.textHeight);
  PutText(slot, kStyleAt, row.style);
  PutText(slot, kHSpaceAt, row.hSpace);
  PutText(slot, kRowLocateAt, row.rowLocate);
  PutFloat(slot, kColourAt, row.colour);
  PutFloat(slot, kAlignmentAt, row.alignment);
  PutFloat(slot, kDivideLengthAt, row.divideLength);
  PutFloat(slot, kVSpaceAt, row.vSpace);
  PutFloat(slot, kRotationAt, row.rotation);
  return slot;
}

StyleRow DecodeStyleRow(std::span<const std::uint8_t> slot) {
  StyleRow row;
  // A slot too short for a whole row gives a default row, because the getters index without a
  // bounds check.
  if (slot.size() < kStyleRowBytes) return row;
  row.name = GetText<15>(slot, kNameAt);
  row.visible = GetText<1>(slot, kVisibleAt);
  row.textHeight = GetText<7>(slot, kTextHeightAt);
  row.style = GetText<7>(slot, kStyleAt);
  row.hSpace = GetText<7>(slot, kHSpaceAt);
  row.rowLocate = GetText<7>(slot, kRowLocateAt);
  row.colour = GetFloat(slot, kColourAt);
  row.alignment = GetFloat(slot, kAlignmentAt);
  row.divideLength = GetFloat(slot, kDivideLengthAt);
  row.vSpace = GetFloat(slot, kVSpaceAt);
  row.rotation = GetFloat(slot, kRotationAt);
  return row;
}

SlotBytes EncodeColumnList(const ColumnList& row) {
  SlotBytes slot{};
  PutInt16(slot, 0, row.t1);
  PutInt16(slot, 2, row.t2);
  PutInt16(slot, 4, row.t3);
  // The three integers before it end at byte 5, so this number sits at 6 to 9, off a four-byte
  // boundary. PutFloat and GetFloat work on single bytes, so alignment does not matter.
  PutFloat(slot, 6, row.t4);
  PutInt16(slot, 10, row.t5);
  PutInt16(slot, 12, row.custom);
  return slot;
}

ColumnList DecodeColumnList(std::span<const std::uint8_t> slot) {
  ColumnList row;
  // As with style rows, a short slot gives a default row and is not read past its end.
  if (slot.size() < kColumnListBytes) return row;
  row.t1 = GetInt16(slot, 0);
  row.t2 = GetInt16(slot, 2);
  row.t3 = GetInt16(slot, 4);
  row.t4 = GetFloat(slot, 6);
  row.t5 = GetInt16(slot, 10);
  row.custom = GetInt16(slot, 12);
  return row;
}

// Fills every list row from the image and returns one message for each place it had to empty. A
// bad place costs only itself: the other places of its row are kept.
std::vector<std::string> ReadColumnLists(const SettingsImage& image,
                                         const std::filesystem::path& path,
                                         std::array<ColumnList, kColumnListCount>& lists) {
  std::vector<std::string> repairs;
  for (int r = 0; r < kColumnListCount; ++r) {
    ColumnList row = image.ReadColumnList(r);
    // The caller makes the held text before the place is cleared, so the message can still show
    // the old value. The generic parameter lets it serve both the 16-bit places and the float t4.
    const auto repair = [&](auto& place, const char* name, const std::string& held) {
      place = 0;
      repairs.push_back("The settings file " + PathText(path) + ": column list row " +
                        std::to_string(r) + ", place " + name + ", held " + held +
                        "; it is read as empty.");
    };
    // -32768 has no positive counterpart in 16 bits (the highest value is 32767), so a place
    // holding it could not have its sign reversed and be stored again.
    constexpr std::int16_t kNoOpposite = std::numeric_limits<std::int16_t>::min();
    for (const auto& [place, name] :
         {std::pair{&ColumnList::t1, "t1"}, std::pair{&ColumnList::t2, "t2"},
          std::pair{&ColumnList::t3, "t3"}, std::pair{&ColumnList::t5, "t5"},
          std::pair{&ColumnList::custom, "custom"}}) {
      if (row.*place == kNoOpposite) repair(row.*place, name, std::to_string(kNoOpposite));
    }
    // t4 is the one floating-point place, so it is tested apart from the loop: NaN and the
    // infinities are emptied.
    if (!std::isfinite(row.t4)) repair(row.t4, "t4", "no number");
    lists[static_cast<std::size_t>(r)] = row;
  }
  return repairs;
}

// --- Image and files --------------------------------------------------------------------------

SlotBytes SettingsImage::Slot(int slot) const {
  SlotBytes bytes{};
  // Slots count from 1, so slot 1 starts at byte 0, and slot 0 or below has no place in the image.
  if (slot < 1) return bytes;
  const std::size_t start = static_cast<std::size_t>(slot - 1) * kSettingsSlotSize;
  if (start >= bytes_.size()) return bytes;
  // A slot cut off by the end of the image gives the bytes it has, with zeros for the rest; one
  // wholly past the end reads as zeros. Callers that must tell a missing slot from an empty one
  // have to check SlotCount first.
  const std::size_t available = std::min(kSettingsSlotSize, bytes_.size() - start);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), available, bytes.begin());
  return bytes;
}

void SettingsImage::SetSlot(int slot, const SlotBytes& bytes) {
  if (slot < 1) return;
  const std::size_t start = static_cast<std::size_t>(slot - 1) * kSettingsSlotSize;
  // The image grows to the end of the slot written and never shrinks here. Writing slot 3 into an
  // empty image also creates slots 1 and 2, filled with zeros.
  if (bytes_.size() < start + kSettingsSlotSize) bytes_.resize(start + kSettingsSlotSize, 0);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
}

// Gives either an image or a message. The tests cover the size and the style rows within
// slotsNeeded; the contents of other slots are left to those who read them. With slotsNeeded 0, no
// minimum length is asked for and no style row is examined.
SettingsFileRead ReadSettingsFile(const std::filesystem::path& path, int slotsNeeded) {
  SettingsFileRead result;
  std::string text;
  try {
    text = support::ReadRegularFile(path.string(), "a settings file", kMaxSettingsFileBytes);
  } catch (const support::ReadFileError& failure) {
    result.message = "The settings file " + PathText(path) + ": " + failure.Reason() + ".";
    return result;
  }
  SettingsImage image(std::vector<std::uint8_t>(text.begin(), text.end()));
  const bool wholeSlots = image.Bytes().size() % kSettingsSlotSize == 0;
  // The length is judged before the contents, so a file that is both short and uneven is reported
  // as too short.
  if (image.SlotCount() < slotsNeeded) {
    result.message = "The settings file " + PathText(path) + " is too short.";
    return result;
  }
  bool plausible = wholeSlots;
  // The last style slot limits the range: slots behind the style rows hold other records, whose
  // bytes need not look like text.
  const int styleSlots = std::min(slotsNeeded, kFirstStyleSlot + kStyleRowCount - 1);
  for (int slot = kFirstStyleSlot; plausible && slot <= styleSlots; ++slot) {
    plausible = LooksLikeStyleRow(image.Slot(slot));
  }
  if (!plausible) {
    result.message = "The file " + PathText(path) + " is not a DUVRA settings file or is damaged.";
    return result;
  }
  result.image = std::move(image);
  return result;
}

// Returns an empty string on success and otherwise a message for the user.
std::string WriteSettingsFile(const std::filesystem::path& path, const SettingsImage& image,
                              const support::ReadOnlyQuestion& askReadOnly) {
  std::error_code error;
  const std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent folder to create. With the error code, a folder that cannot be
  // made does not throw, and the write is still tried.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  const auto& bytes = image.Bytes();
  try {
    support::ReplaceFile(
        path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        askReadOnly);
  } catch (const support::ReplaceFileError& failure) {
    return "The settings file " + PathText(path) + " cannot be written: " + failure.Reason() + ".";
  }
  return {};
}

// --- Locations --------------------------------------------------------------------------------

namespace {

// HOME comes first, then the password database; the result is empty when neither names a folder.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 with found still null means that the user has no entry. The entry's strings lie
  // in the local buffer, so pw_dir has to be copied into the returned path before the function
  // ends.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Only the spelling is compared, without touching the disk: "/a/./b" equals "/a/b", but a
  // symbolic link and its target count as different.
  return a.lexically_normal() == b.lexically_normal();
}

bool IsFile(const std::filesystem::path& path) {
  // With an error code, a path that is missing or cannot be examined counts as no file and does
  // not throw.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

ProgramFolders StandardProgramFolders() {
  ProgramFolders folders;
  std::error_code error;
  // On Linux this link names the running executable, so the program folder does not depend on
  // where the program was started; the working folder is used only if the link cannot be read.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  folders.programFolder = error ? std::filesystem::current_path(error) : executable.parent_path();

  // An unset, empty or relative XDG_CONFIG_HOME falls through to .config in the home folder, and
  // the root stays empty if there is no home folder either.
  std::filesystem::path configRoot;
  // XDG directory rules ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
      xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    configRoot = xdg;
  } else if (const std::filesystem::path home = HomeFolder(); !home.empty()) {
    configRoot = home / ".config";
  }
  // Without a root both folders are the same, so reading and writing use one place.
  folders.userFolder = configRoot.empty() ? folders.programFolder : configRoot / "duvra";
  return folders;
}

// The user's copy hides the installed one, and writeTo is the user folder in either case. The
// first save after reading an installed file therefore creates the user's copy. An empty readFrom
// means that neither exists.
ProgramFileLocation LocateProgramFile(std::string_view fileName, const ProgramFolders& folders) {
  ProgramFileLocation location;
  location.writeTo = folders.userFolder / fileName;
  const std::filesystem::path installed = folders.programFolder / fileName;
  if (IsFile(location.writeTo)) {
    location.readFrom = location.writeTo;
  } else if (IsFile(installed)) {
    location.readFrom = installed;
  }
  return location;
}

ProgramFileLocation LocateSettingsFile(const std::string& settingsPath,
                                       const ProgramFolders& folders) {
  const std::filesystem::path named(settingsPath);
  // An empty path and the standard file in either folder share one lookup. Naming the program
  // folder's file thus still reads the user's copy if there is one, and saves to the user folder.
  // Any other path is both read and written as named.
  if (settingsPath.empty() || SamePath(named, folders.userFolder / kSettingsFileName) ||
      SamePath(named, folders.programFolder / kSettingsFileName)) {
    return LocateProgramFile(kSettingsFileName, folders);
  }
  ProgramFileLocation location;
  location.writeTo = named;
  if (IsFile(named)) location.readFrom = named;
  return location;
}

SettingsFileRead ReadSettingsSlots(const std::string& settingsPath, const ProgramFolders& folders,
                                   int slotsNeeded) {
  const ProgramFileLocation location = LocateSettingsFile(settingsPath, folders);
  if (location.readFrom.empty()) {
    return {std::nullopt, "The settings file " + PathText(location.writeTo) + " does not exist."};
  }
  return ReadSettingsFile(location.readFrom, slotsNeeded);
}

// The callback should set only its own slots; what else the file held is carried over from the
// image read here.
std::string SaveSettingsSlots(const std::string& settingsPath, const ProgramFolders& folders,
                              const std::function<void(SettingsImage&)>& change,
                              const support::ReadOnlyQuestion& askReadOnly) {
  const ProgramFileLocation location = LocateSettingsFile(settingsPath, folders);
  SettingsImage image;
  if (!location.readFrom.empty()) {
    // Asking for 0 slots accepts a file shorter than the slots about to be set, since SetSlot
    // lengthens the image. If no image comes back, the change starts from an empty one.
    if (SettingsFileRead read = ReadSettingsFile(location.readFrom, 0); read.image) {
      image = std::move(*read.image);
    }
  }
  change(image);
  return WriteSettingsFile(location.writeTo, image, askReadOnly);
}

// --- Defaults ---------------------------------------------------------------------------------

namespace {

// One row of the default table format; nullptr and NaN mark a field the defaults leave alone.
struct StyleDefault {
  // Index into the style rows, not a position in the table: rows 23 and 24 have no entry.
  int row;
  const char* name;
  const char* visible;
  const char* hSpace;
  const char* rowLocate;
  float colour;
  float alignment;
  float divideLength;
  float rotation;
};

// Zero cannot mean "leave alone", because it is a real default, such as the divide length of row
// 7. NaN is unequal even to itself, so SetNumber tests it with isnan.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// Rows 1..25 as the defaults name them; colour 3 of the other text rows and the per-pipe form
// of rows 12..16 come from the normalisation that follows.
constexpr StyleDefault kStyleDefaults[] = {
    {1, "Mhname", "Y", nullptr, "17", kKeep, 1, kKeep, kKeep},
    {2, "GR.EL", "Y", nullptr, "20", kKeep, 0, kKeep, 90},
    {3, "INV.EL", "Y", nullptr, "21.5", kKeep, 0, 3, 90},
    {4, "Lateral", "Y", "M0", "16", kKeep, 0, kKeep, 0},
    {5, "DIST", "Y", "M0", "18.5", kKeep, 0, kKeep, kKeep},
    {6, "       KM", "Y", nullptr, "18.5", kKeep, 0, kKeep, 90},
    {7, "Diameter", "Y", "M0", "23.5", kKeep, 1, 0, kKeep},
    {8, "SLOPE", "Y", "M0", "24.5", kKeep, 1, 4.5f, kKeep},
    {9, "Depth", "Y", "0", "22.5", kKeep, kKeep, 0, 90},
    {10, "Gr", "N", "M", "22", kKeep, 1, kKeep, kKeep},
    {11, "Cover", "N", "0", "27", kKeep, kKeep, kKeep, 90},
    {12, "Qdesign", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {13, "Vdesign", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {14, "Qmax1", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {15, "Vmax1", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {16, "Line#", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {17, "Base line", "Y", nullptr, nullptr, 46, kKeep, kKeep, kKeep},
    {18, "GR.line", "Y", nullptr, nullptr, 2, kKeep, kKeep, kKeep},
    {19, "Axline", "Y", nullptr, nullptr, 50, kKeep, kKeep, kKeep},
    {20, "project line", "Y", nullptr, nullptr, 4, kKeep, kKeep, kKeep},
    {21, nullptr, nullptr, "0", nullptr, kKeep, kKeep, kKeep, kKeep},
    {22, "Lateral info", nullptr, nullptr, nullptr, kKeep, kKeep, kKeep, kKeep},
    {25, nullptr, nullptr, nullptr, "-7", kKeep, -4, 50, kKeep},
};

template <int N>
void SetText(FixedText<N>& field, const char* text) {
  if (text != nullptr) field = text;
}

void SetNumber(float& field, float value) {
  if (!std::isnan(value)) field = value;
}

// Column lists: rows 1..13 of the six lists; 0 marks a place the defaults leave alone.
constexpr std::int16_t kColumnDefaults[13][5] = {
    {1, 1, 1, 1, 1},      {2, 2, 2, 2, 37},      {37, 8, 31, 40, 41},  {38, 6, 32, 37, 43},
    {39, 10, 34, 38, 31}, {40, 15, 35, 41, 107}, {7, 17, 30, 42, 108}, {5, 20, 17, 39, 109},
    {9, 24, 18, 32, 0},   {54, 27, 27, 31, 0},   {0, 31, 28, 43, 0},   {0, 32, 19, 44, 0},
    {0, 0, 29, 0, 0},
};

// Overlays the defaults on the lists given. Row 0 and the custom places are not touched.
void ApplyDefaultColumnLists(std::array<ColumnList, kColumnListCount>& lists) {
  for (int n = 1; n <= 13; ++n) {
    // The table counts from 0 and the lists from 1. For n = 9 the entry is 9, 24, 18, 32, 0: t1 to
    // t4 are set and t5 keeps its value.
    const auto& places = kColumnDefaults[n - 1];
    ColumnList& row = lists[n];
    if (places[0] != 0) row.t1 = places[0];
    if (places[1] != 0) row.t2 = places[1];
    if (places[2] != 0) row.t3 = places[2];
    if (places[3] != 0) row.t4 = places[3];
    if (places[4] != 0) row.t5 = places[4];
  }
}

// The form every row 0..25 takes when the defaults are written, then the key plan row 27.
void NormaliseDefaultRows(std::array<StyleRow, kStyleRowCount>& rows) {
  for (int r = 0; r <= 25; ++r) {
    StyleRow& row = rows[r];
    // These are rows 12 to 16, for which the default table gives only names.
    if (r > 11 && r < 17) {
      row.hSpace = "M0";
      row.alignment = 1;
    }
    row.vSpace = 0.2f;
    row.textHeight = "0.2";
    row.style = "ROMANS";
    // This must follow the style assignment above, which also hits row 0 on the first pass; row 0
    // ends with "5" and the others with "ROMANS".
    rows[0].style = "5";
    // Written as a negation so that NaN is replaced too, along with zero and negative colours. Row
    // 17 keeps its 46, while row 21, if it has no colour yet, gets 3.
    if (!(row.colour > 0)) row.colour = 3;
    row.visible = row.visible.Upper();
  }
  // Row 27 lies outside the loop, so the text height "16" and divide length 50 set by
  // ApplyDefaultSettings stay.
  StyleRow& keyPlan = rows[27];
  keyPlan.colour = 100;
  keyPlan.hSpace = "72";
  keyPlan.rowLocate = "30";
  keyPlan.visible = "1";
}

SettingsImage DefaultImage(const SettingsTables& settings) {
  SettingsImage image;
  for (int r = 0; r < kStyleRowCount; ++r) image.WriteStyleRow(r, settings.styleRows[r]);
  // Slots between the two tables are set to zeros, so the image has no undefined stretch.
  for (int slot = kFirstStyleSlot + kStyleRowCount; slot < kFirstColumnListSlot; ++slot) {
    image.SetSlot(slot, SlotBytes{});
  }
  for (int r = 0; r < kColumnListCount; ++r) image.WriteColumnList(r, settings.columnLists[r]);
  return image;
}

// A layer named and coloured by the colour of each visible row 1..20, and every row's style.
void PrepareDrawing(const SettingsTables& settings, SettingsDrawing& drawing) {
  for (int r = 1; r <= 20; ++r) {
    const StyleRow& row = settings.styleRows[r];
    if (row.visible.Text() == "Y") {
      // A refusal by the drawing ends the whole preparation, and later rows get neither layer nor
      // style. Rows that share a colour ask for the same layer again.
      if (!drawing.AddColouredLayer(support::NumberText(row.colour),
                                    support::ClampToInt32(row.colour))) {
        return;
      }
    }
    // The style is added for hidden rows too; a blank style name is skipped.
    const std::string style = row.style.Trimmed();
    if (!style.empty() && !drawing.AddTextStyle(style, style)) return;
  }
}

}  // namespace

// The steps build on one another: base values, then the default table, then the column lists and
// the normalisation. Fields that none of them sets keep what the caller passed in.
void ApplyDefaultSettings(SettingsTables& settings) {
  auto& rows = settings.styleRows;
  rows[0].colour = 8;
  rows[0].style = "5";
  rows[0].divideLength = 120;
  rows[0].alignment = 50;
  for (int r = 1; r <= 8; ++r) {
    rows[r].colour = 3;
    // Only a starting value: the normalisation replaces it with "ROMANS".
    rows[r].style = " ";
    rows[r].visible = "Y";
    rows[r].alignment = 0;
  }
  // Runs after the base values so that it can override them: the alignment of row 1 goes from 0 to
  // 1, while row 2 stays at 0.
  for (const StyleDefault& d : kStyleDefaults) {
    StyleRow& row = rows[d.row];
    SetText(row.name, d.name);
    SetText(row.visible, d.visible);
    SetText(row.hSpace, d.hSpace);
    SetText(row.rowLocate, d.rowLocate);
    SetNumber(row.colour, d.colour);
    SetNumber(row.alignment, d.alignment);
    SetNumber(row.divideLength, d.divideLength);
    SetNumber(row.rotation, d.rotation);
  }
  rows[27].textHeight = "16";
  rows[27].divideLength = 50;
  // The normalisation stops at row 25, so this 0 is not turned into colour 3.
  rows[26].colour = 0;
  settings.sheetLayoutType = 1;
  ApplyDefaultColumnLists(settings.columnLists);
  NormaliseDefaultRows(rows);
}

SettingsImage DefaultSettingsImage() {
  // Starting from fresh tables keeps the caller's current settings out of the image.
  SettingsTables defaults;
  ApplyDefaultSettings(defaults);
  return DefaultImage(defaults);
}

SettingsLoadResult LoadSettings(SettingsTables& settings, std::string& settingsPath,
                                const ProgramFolders& folders, SettingsDrawing* drawing) {
  // The caller's path is filled in for later use. It names the user folder's file, which
  // LocateSettingsFile treats as the standard one, so an installed copy can still be found.
  if (settingsPath.empty()) settingsPath = PathText(folders.userFolder / kSettingsFileName);
  const ProgramFileLocation location = LocateSettingsFile(settingsPath, folders);

  SettingsLoadResult result;
  if (!location.readFrom.empty()) {
    // Rows 0..26: row 27 and the column lists are read by their own users.
    constexpr int kRowsRead = 27;
    // Row r lies in slot kFirstStyleSlot + r, so the last slot needed is that of row 26.
    SettingsFileRead read = ReadSettingsFile(location.readFrom, kFirstStyleSlot + kRowsRead - 1);
    result.path = location.readFrom;
    if (read.image) {
      // Decoding goes into a copy, so a file without any row name leaves the caller's tables
      // unchanged until the defaults are applied. Row 27, the column lists and the sheet layout
      // keep their present values.
      SettingsTables fromFile = settings;
      bool named = false;
      for (int r = 0; r < kRowsRead; ++r) {
        fromFile.styleRows[r] = read.image->ReadStyleRow(r);
        named = named || !fromFile.styleRows[r].name.IsBlank();
      }
      if (named) {
        settings = fromFile;
        result.outcome = SettingsLoadOutcome::Read;
        return result;
      }
      // A file of zero bytes or blanks has the right size but no table format in it.
      read.message = "The file " + PathText(location.readFrom) +
                     " is not a DUVRA settings file or is damaged.";
    }
    // A file we cannot use stays as it is; the defaults serve until the user saves.
    ApplyDefaultSettings(settings);
    result.outcome = SettingsLoadOutcome::DefaultsUnsaved;
    result.message = read.message + " The default table format is used.";
  } else {
    ApplyDefaultSettings(settings);
    result.path = location.writeTo;
    // Only this branch writes, as there is no file to overwrite. If writing fails, the defaults
    // are still in use and the message tells why they were not saved.
    result.message = WriteSettingsFile(location.writeTo, DefaultImage(settings));
    result.outcome = result.message.empty() ? SettingsLoadOutcome::DefaultsWritten
                                            : SettingsLoadOutcome::DefaultsUnsaved;
  }
  // Reached only with the defaults in use, since a successful read has returned above; the drawing
  // may be null.
  if (drawing != nullptr) PrepareDrawing(settings, *drawing);
  return result;
}

}  // namespace duvra::model
