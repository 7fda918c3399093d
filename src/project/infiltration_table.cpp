/*
 * Keeps the B and C coefficients as editable texts and moves them between the boxes, the criteria
 * and Infiltration.txt. ShowCoefficients fills the rows from the criteria and StoreCoefficients
 * parses them back. SaveData writes the rows without touching the criteria, while
 * LoadInfiltrationFile goes from the file straight to the criteria without touching the rows. The
 * flag showsDensityCurve_ marks rows that hold densities; SaveData and StoreCoefficients test it
 * first, so densities are not taken for coefficients.
 */
#include "project/infiltration_table.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "support/disk_file.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::project {

// Row i here, in the two text tables below and in the criteria's B and C arrays is the same area
// class, so a change of order must be made in all of them.
const std::array<std::string_view, kInfiltrationRows> kAreaCaptions = {
    " 0-2",    "2-3",     "3-4",     "4-5",      "5-6",       "6-10",    "10-20",
    "20-40",   "40-50",   "50-60",   "60-70",    "70-100",    "100-150", "150-200",
    "200-300", "300-400", "400-500", "500-1000", "1000-5000", ">5000"};
const std::array<std::string_view, kInfiltrationRows> kDefaultBTexts = {
    "1.25", ".4", ".7",  ".5",   ".7",   ".5",   ".58",  ".5",   ".45",  ".4",
    ".25",  ".2", ".12", ".246", ".137", ".157", ".123", ".087", ".087", "0.087"};
const std::array<std::string_view, kInfiltrationRows> kDefaultCTexts = {
    "0",    ".9", "1.2", "1",   "1",    "2.2",  "2.4",  "3",    "5",     "7.5",
    "16.5", "20", "28",  "9.1", "30.9", "24.9", "38.5", "57.9", "57.79", "57.79"};

namespace {

constexpr support::NumberTextStyle kBoxStyle{.leadingBlank = false, .leadingZero = true};

std::string BoxText(float value, float builtIn, std::string_view builtInText) {
  // The exact comparison keeps the built-in spelling of an unchanged value: ".4" stays ".4", while
  // kBoxStyle asks for a leading zero.
  if (value == builtIn) return std::string(builtInText);
  return support::NumberText(value, kBoxStyle);
}

using Table = std::array<std::array<float, 2>, kInfiltrationRows>;

// Twenty lines of two numbers are a few hundred bytes.
constexpr std::size_t kMaxInfiltrationFileBytes = std::size_t{64} << 10;

// Twenty lines of two leading numbers; nullopt when the text is not that.
std::optional<Table> ParseFile(const std::string& text) {
  Table values{};
  std::istringstream lines(text);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    // The file's lines end in CR LF and getline removes just the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that are empty or hold only blanks do not count as rows.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    // A twenty-first line with content refuses the file before values[row] could be written out of
    // range.
    if (row == kInfiltrationRows) return std::nullopt;
    // Numbers are separated by blanks, which the leading-number reading would skip over.
    std::istringstream fields(line);
    std::string field;
    int count = 0;
    while (fields >> field) {
      const std::optional<double> number = support::ParseNumber(field);
      // The test for a third number must come before the store below, which would index past the
      // two columns.
      if (!number || count == 2) return std::nullopt;
      // The table holds 32-bit floats; B (per hectare) cannot be negative. C may be.
      const std::optional<float> value = support::ToFloat(*number);
      if (!value || (count == 0 && *value < 0)) return std::nullopt;
      values[row][count++] = *value;
    }
    if (count != 2) return std::nullopt;
    ++row;
  }
  if (row != kInfiltrationRows) return std::nullopt;
  return values;
}

// Writes the table whole or not at all. Returns an empty text, or why the file could not be
// written.
std::string WriteWhole(const std::filesystem::path& path, const std::string& bytes,
                       const support::ReadOnlyQuestion& askReadOnly) {
  std::error_code error;
  // Passing the error code keeps a failure here from throwing. It is not looked at: whether the
  // file can be written is decided by ReplaceFile.
  std::filesystem::create_directories(path.parent_path(), error);
  try {
    support::ReplaceFile(path.string(), bytes, askReadOnly);
  } catch (const support::ReplaceFileError& failure) {
    return "The file " + path.string() + " cannot be written: " + failure.Reason() + ".";
  }
  return {};
}

}  // namespace

std::string InfiltrationFileText(const std::array<InfiltrationRow, kInfiltrationRows>& rows) {
  std::string text;
  for (const InfiltrationRow& row : rows) {
    // Saving takes the leading number of a box and refuses none; StoreCoefficients is where a box
    // that is no number is reported.
    text += support::PrintNumber(support::Val(row.b));
    text += support::PrintNumber(support::Val(row.c));
    text += "\r\n";
  }
  return text;
}

InfiltrationTable::InfiltrationTable() { SetDefaults(); }

void InfiltrationTable::SetDefaults() {
  // The rows hold coefficients again, so saving and storing are allowed from here on.
  showsDensityCurve_ = false;
  for (int i = 0; i < kInfiltrationRows; ++i) {
    rows_[i] = {std::string(kAreaCaptions[i]), std::string(kDefaultBTexts[i]),
                std::string(kDefaultCTexts[i]), true};
  }
}

void InfiltrationTable::ShowCoefficients(const model::ProjectCriteria& criteria) {
  // A density curve replaces captions and B texts, so the captions, the visibility and the flag
  // are reset before the boxes are filled.
  SetDefaults();
  for (int i = 0; i < kInfiltrationRows; ++i) {
    rows_[i].b =
        BoxText(criteria.infiltrationB[i], model::kBuiltInInfiltrationB[i], kDefaultBTexts[i]);
    rows_[i].c =
        BoxText(criteria.infiltrationC[i], model::kBuiltInInfiltrationC[i], kDefaultCTexts[i]);
  }
}

bool InfiltrationTable::SaveData(ui::Service& ui, command::Feedback& feedback,
                                 const model::ProgramFolders& folders) const {
  if (showsDensityCurve_) {
    feedback.ShowMessage(
        "The table shows a density curve, not infiltration coefficients. Infiltration.txt was not "
        "written.");
    return false;
  }
  const model::ProgramFileLocation location =
      model::LocateProgramFile(kInfiltrationFileName, folders);
  // The location has separate paths for writing and reading; LoadInfiltrationFile uses the other
  // one.
  const std::string failure =
      WriteWhole(location.writeTo, InfiltrationFileText(rows_), ui::AskBeforeReplacingReadOnly(ui));
  if (!failure.empty()) {
    feedback.ShowMessage(failure);
    return false;
  }
  feedback.ShowMessage("Save data to Infiltration.txt ok...");
  return true;
}

bool InfiltrationTable::StoreCoefficients(model::ProjectCriteria& criteria,
                                          command::Feedback& feedback) const {
  // Densities are no coefficients: the infiltration table stays as it was.
  if (showsDensityCurve_) return true;
  // The values are gathered in local arrays first, so a bad box in the last row still leaves the
  // criteria's coefficients whole.
  std::array<float, kInfiltrationRows> b{};
  std::array<float, kInfiltrationRows> c{};
  for (int i = 0; i < kInfiltrationRows; ++i) {
    const std::optional<double> bValue = support::ParseNumber(rows_[i].b);
    const std::optional<double> cValue = support::ParseNumber(rows_[i].c);
    // When both boxes of a row are bad the message names B.
    if (!bValue || !cValue) {
      feedback.ShowMessage("The " + std::string(bValue ? "C" : "B") + " value of the area " +
                           support::TrimText(rows_[i].areaCaption) + " is not a number (\"" +
                           (bValue ? rows_[i].c : rows_[i].b) +
                           "\"). The infiltration table was not stored.");
      return false;
    }
    b[i] = static_cast<float>(*bValue);
    c[i] = static_cast<float>(*cValue);
  }
  criteria.infiltrationB = b;
  criteria.infiltrationC = c;
  return true;
}

std::string LoadInfiltrationFile(model::ProjectCriteria& criteria,
                                 const model::ProgramFolders& folders) {
  const model::ProgramFileLocation location =
      model::LocateProgramFile(kInfiltrationFileName, folders);
  // No file is the normal case before a first save, so it gives no message and leaves the criteria
  // alone.
  if (location.readFrom.empty()) return {};
  std::optional<Table> values;
  try {
    values = ParseFile(support::ReadRegularFile(location.readFrom.string(), "an infiltration table",
                                                kMaxInfiltrationFileBytes));
  } catch (const support::ReadFileError& failure) {
    return "The infiltration table " + location.readFrom.string() + ": " + failure.Reason() +
           "; the built-in table is used.";
  }
  if (!values) {
    return "The infiltration table " + location.readFrom.string() +
           " is not twenty lines of two numbers (B not below 0); the built-in table is used.";
  }
  // Reached with a complete table only, so the criteria do not end up with a mix of file and
  // earlier values.
  for (int i = 0; i < kInfiltrationRows; ++i) {
    criteria.infiltrationB[i] = (*values)[i][0];
    criteria.infiltrationC[i] = (*values)[i][1];
  }
  return {};
}

}  // namespace duvra::project
