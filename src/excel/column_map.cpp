/*
 * Converts the import window's column map to and from its text file, carrying each slot's tick in
 * the sign of its column number. Loading starts from the defaults taken from the workbook's column
 * table and lays the file's lines over them by position. Saving formats the slots in the same
 * order, so line order alone ties a number to its slot.
 */
#include "excel/column_map.h"

#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <system_error>

#include "excel/workbook_columns.h"
#include "support/disk_file.h"
#include "support/numbers.h"

namespace duvra::excel {

namespace {

// The number at the start of a line and whether it carries a minus sign ("-0" unticks too).
struct SlotNumber {
  double value = 0.0;
  bool negative = false;
};

SlotNumber ReadSlotNumber(std::string_view line) {
  const support::LeadingNumber read = support::ReadLeadingNumber(line);
  SlotNumber number{read.value, read.value < 0.0};
  // Zero never compares below 0.0, so the sign of a "-0" has to be taken from the text itself.
  if (read.hasDigits && read.value == 0.0) {
    const std::size_t first = line.find_first_not_of(" \t");
    number.negative = first != std::string_view::npos && line[first] == '-';
  }
  return number;
}

}  // namespace

ImportColumnMap ImportColumnMap::Default() {
  ImportColumnMap map;
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int slot = columns[c].importSlot;
    // A column without a slot must be skipped, as the slot number indexes the array below.
    if (slot == kNoSlot) continue;
    map.items[static_cast<std::size_t>(slot)] = {static_cast<double>(ColumnOfEntry(c)),
                                                 slot <= kSlotSlope};
  }
  return map;
}

std::string ColumnBoxText(double column) { return support::NumberText(column); }

std::string FormatColumnMapFile(const ImportColumnMap& map) {
  std::string text;
  for (const ImportSlot& slot : map.items) {
    // The sign is free to carry the tick only while columns are not negative: column 10 is written
    // " 10" when ticked and "-10" when not.
    const double value = slot.ticked ? slot.column : -slot.column;
    // An unticked column 0 keeps its sign, so that it reads back unticked.
    const bool negative = value < 0.0 || (!slot.ticked && value == 0.0);
    std::string line = (negative ? "-" : " ") + support::NumberText(std::fabs(value)) + " ";
    support::PadToNextPrintZone(line);
    text += line;
    text += "\r\n";
  }
  return text;
}

void ParseColumnMapFile(std::string_view text, ImportColumnMap& map) {
  std::size_t at = 0;
  // A blank line still uses up a slot, setting it to column 0 and ticked; a final line end adds no
  // further slot.
  for (int n = 0; n < kSlotCount && at < text.size(); ++n) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a closing line feed this passes the end of the text, which ends the loop.
    at = end + 1;
    const SlotNumber number = ReadSlotNumber(line);
    ImportSlot& slot = map.items[static_cast<std::size_t>(n)];
    slot.column = std::fabs(number.value);
    slot.ticked = !number.negative;
  }
}

// A column map is a few hundred bytes.
constexpr std::size_t kMaxColumnMapFileBytes = std::size_t{64} << 10;

ImportColumnMap LoadColumnMap(const model::ProgramFolders& folders) {
  ImportColumnMap map = ImportColumnMap::Default();
  const model::ProgramFileLocation location = model::LocateProgramFile(kColumnMapFileName, folders);
  if (location.readFrom.empty()) return map;
  try {
    // The whole file is read before parsing begins, so a ReadFileError leaves the defaults
    // untouched.
    ParseColumnMapFile(support::ReadRegularFile(location.readFrom.string(), "a column map",
                                                kMaxColumnMapFileBytes),
                       map);
  } catch (const support::ReadFileError&) {
    // As a missing file: the defaults serve (a folder or FIFO there is never waited on).
  }
  return map;
}

std::string SaveColumnMap(const ImportColumnMap& map, const model::ProgramFolders& folders,
                          const support::ReadOnlyQuestion& askReadOnly) {
  const std::filesystem::path path = model::LocateProgramFile(kColumnMapFileName, folders).writeTo;
  // The error code only keeps this call from throwing; the caller gets a reason from a failed
  // replacement alone.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  try {
    support::ReplaceFile(path.string(), FormatColumnMapFile(map), askReadOnly);
  } catch (const support::ReplaceFileError& failure) {
    return "Cannot write " + path.string() + ": " + failure.Reason() + ".";
  }
  return {};
}

}  // namespace duvra::excel
