/*
 * Edits the table format one row at a time and moves it between the session, the boxes and the
 * settings file. Select copies a row into the boxes as text; Apply turns the texts back into the
 * row's fields, writes that row into the file in use and redraws. The ticks for "Middle" and
 * visibility go into the row in memory at once, while box texts wait for Apply. The session's
 * style rows are the shared state that the commands read and change, and Changed tells the window
 * to show the result.
 */
#include "profile/output/table_format.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "catalogue/settings_drawing.h"
#include "model/table_format_file.h"
#include "profile/designer/designer.h"
#include "profile/output/profile_blocks.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::output {

namespace {

constexpr std::size_t kFieldWidth = 7;
using model::kTableFormatRows;

// `value` rounded to `digits` significant digits.
double RoundToSignificant(double value, int digits) {
  // The logarithm of zero is not finite, so zero is returned before it is taken.
  if (value == 0.0) return 0.0;
  // The power of ten of the first digit fixes the decimals: 17.123456 to 5 digits has exponent 1,
  // hence 3 decimals and 17.123. The number of decimals turns negative when the rounding falls
  // left of the point.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  return support::RoundToDecimals(value, digits - 1 - exponent);
}

// A number typed into a box as the 32-bit value stored; one that no 32-bit value holds gives 0.
float StoredNumber(const std::string& text) {
  const double value = support::Val(text);
  // 1e39 is finite as a double but not as a float, so both values are tested below.
  const auto stored = static_cast<float>(value);
  return std::isfinite(value) && std::isfinite(stored) ? stored : 0.0f;
}

// A text as typed, for a field: blank-padded or cut by the field itself.
template <int N>
void StoreTyped(support::FixedText<N>& field, const std::string& text) {
  field = text;
}

// The text of a field as the box shows it (NULs of a never-written field as nothing).
template <int N>
std::string ShownText(const support::FixedText<N>& field) {
  return support::TrimRightText(field.Text());
}

bool IsFile(const std::filesystem::path& path) {
  // With an error_code the query does not throw; a path that cannot be examined counts as no file.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Tries 15 significant digits first and drops one at a time until the text, sign or blank
// included, has at most 7 characters. 3.14159265 ends with 5 digits as " 3.1416". A value that is
// not finite is written as zero.
std::string FieldNumberText(double value) {
  if (!std::isfinite(value)) value = 0.0;
  for (int digits = 15; digits >= 1; --digits) {
    std::string text =
        support::NumberText(RoundToSignificant(value, digits), {.leadingBlank = true});
    if (text.size() <= kFieldWidth) return text;
  }
  // Too large for its plain text in the field: the exponent form with the digits that fit.
  for (int digits = 15; digits >= 1; --digits) {
    const double rounded = RoundToSignificant(value, digits);
    // The exponent is taken after rounding: 9960000 to two digits is 10000000, which must become 1
    // with exponent 7, not 10 with exponent 6.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    const double mantissa = std::fabs(rounded) / support::PowerOfTen(exponent);
    const std::string exponentDigits = std::to_string(std::abs(exponent));
    std::string text = (value < 0 ? "-" : " ") + support::NumberText(mantissa) + "E" +
                       (exponent < 0 ? "-" : "+") + (exponentDigits.size() < 2 ? "0" : "") +
                       exponentDigits;
    if (text.size() <= kFieldWidth) return text;
  }
  return " 0";
}

// Halves go to the even number, so 2.5 gives 2 and 0.5 gives 0, which then becomes 3. Infinity
// gives 3 as well, not 255.
float FitColour(double value) {
  if (!std::isfinite(value)) return 3.0f;
  const double whole = support::RoundHalfEven(value);
  if (!(whole > 0.0)) return 3.0f;
  return whole > 255.0 ? 255.0f : static_cast<float>(whole);
}

void PutTableFormat(model::SettingsTables& settings, model::SettingsImage& image) {
  for (int r = 0; r < kTableFormatRows; ++r) {
    model::StyleRow& row = settings.styleRows[static_cast<std::size_t>(r)];
    // Written as a negated comparison so that a NaN is replaced too.
    if (!(row.colour > 0.0f)) row.colour = 3.0f;
    row.visible = row.visible.Upper();
    image.WriteStyleRow(r, row);
  }
  // Row 26 goes out as it is, without the colour and flag corrections. Row 27 is not written here;
  // Save adds it where the file has none.
  image.WriteStyleRow(26, settings.styleRows[26]);
  for (int r = 0; r < model::kColumnListCount; ++r) {
    image.WriteColumnList(r, settings.columnLists[static_cast<std::size_t>(r)]);
  }
}

// A caption's place is its box index. Select, FillBoxes and Apply address the boxes by these
// numbers, so a change of order must be made in all of them.
const std::array<const char*, TableFormatEditor::kBoxCount> TableFormatEditor::kBoxLabels = {
    "Select Box Color",
    "Color :",
    "Style :",
    "Row Locate:",
    "H-Space: (M=Middle)",
    "V-Space :",
    "Divide-Line (length)",
    "Rotation :",
    "Text height :"};

TableFormatEditor::TableFormatEditor(session::Session& session, designer::Designer& designer,
                                     ui::Service& ui, command::Feedback& feedback,
                                     model::ProgramFolders folders)
    : session_(session), designer_(designer), ui_(ui), feedback_(feedback),
      folders_(std::move(folders)) {
  rowList_.emplace_back("Viewbox");
  // The names are copied once, so the session's rows must be loaded before the editor is made.
  // With "Viewbox" in front and four entries behind, a list index is also the index of its style
  // row.
  for (int r = 1; r <= 20; ++r) rowList_.push_back(Row(r).name.Trimmed());
  for (const char* extra : {"Text Info", "Lateral Info", "Table Line", "Other"}) {
    rowList_.emplace_back(extra);
  }
  ShowPreviews();
}

void TableFormatEditor::Changed() {
  if (changed) changed();
}

int TableFormatEditor::ViewBoxColour() const {
  return support::ClampToInt32(session_.settings.styleRows[0].colour);
}

int TableFormatEditor::SelectBoxColour() const {
  // Row 0 has no text style; its style field holds the colour number of the select box as text.
  return support::ClampToInt32(support::Val(session_.settings.styleRows[0].style.Text()));
}

void TableFormatEditor::ShowPreviews() {
  // A copy taken at Select and Apply, so the preview does not follow a colour while it is being
  // typed.
  rowColour_ = support::ClampToInt32(Row(selected_).colour);
}

void TableFormatEditor::Toggle(bool keyPlanPanelShown) {
  if (shown_) {
    shown_ = false;
  } else if (!keyPlanPanelShown) {
    // Set before Select, whose call of Changed already makes the window show the panel. The
    // key-plan panel blocks opening only, not hiding.
    shown_ = true;
    Select(0);
  }
  Changed();
}

void TableFormatEditor::SetBoxText(int box, const std::string& text) {
  // An index outside the boxes is ignored. Only the text is kept here: the row is untouched until
  // Apply, and the caller has to update the window.
  if (box < 0 || box >= kBoxCount) return;
  std::string& current = boxes_[static_cast<std::size_t>(box)];
  if (current == text) return;
  current = text;
}

void TableFormatEditor::Select(int k) {
  // An entry outside the list selects "Viewbox".
  if (k < 0 || k >= kRowListCount) k = 0;
  designer_.state.profileType = 2;
  selected_ = k;
  const model::StyleRow& row = Row(k);
  if (k == 0) {
    SetBoxText(1, support::NumberText(row.colour));
    SetBoxText(0, ShownText(row.style));
    boxControls_[0] = {true, true};
    boxControls_[1] = {true, true};
    // The hidden boxes keep the texts of the row shown before; Apply does not read them while row
    // 0 is selected.
    for (int i = 2; i < kBoxCount; ++i) boxControls_[static_cast<std::size_t>(i)].shown = false;
    middleControl_.shown = false;
  } else {
    // selected_ must already be k, because SetVisible stores the flag in the selected row. Any
    // flag other than Y, a blank one included, becomes N in memory.
    SetVisible(support::UpperText(row.visible.Text()) == "Y");
    middleControl_.enabled = true;
    boxControls_[0].shown = false;
    // The colour stays editable when the row is not visible; boxes 2 to 8 are enabled only for a
    // visible row.
    boxControls_[1] = {true, true};
    for (int i = 2; i < kBoxCount; ++i) {
      boxControls_[static_cast<std::size_t>(i)] = {true, visible_};
    }
    middleControl_.enabled = visible_;
    middleControl_.shown = k <= kLastTextRow;
    FillBoxes(k);
  }
  ShowPreviews();
  Changed();
}

void TableFormatEditor::FillBoxes(int k) {
  const model::StyleRow& row = Row(k);
  SetBoxText(1, support::NumberText(row.colour));
  SetBoxText(2, ShownText(row.style));
  // The field is text, so it goes through a number to appear in plain form, without the field's
  // padding.
  SetBoxText(3, support::NumberText(support::Val(row.rowLocate.Text())));
  // Kept as text because the field can hold the letter M in place of a number.
  SetBoxText(4, ShownText(row.hSpace));
  SetBoxText(5, support::NumberText(row.vSpace));
  SetBoxText(6, support::NumberText(row.divideLength));
  SetBoxText(7, support::NumberText(row.rotation));
  SetBoxText(8, ShownText(row.textHeight));
  middle_ = support::RoundHalfEven(static_cast<double>(row.alignment)) == 1.0;
}

void TableFormatEditor::SetMiddle(bool ticked) {
  middle_ = ticked;
  // Changes memory only; the file follows at Apply, Save or Close. "Viewbox" has no alignment to
  // set, so row 0 is left alone.
  if (selected_ > 0) Row(selected_).alignment = ticked ? 1.0f : 0.0f;
  Changed();
}

void TableFormatEditor::SetVisible(bool on) {
  visible_ = on;
  middleControl_.enabled = on;
  for (int i = 2; i < kBoxCount; ++i) boxControls_[static_cast<std::size_t>(i)].enabled = on;
  if (selected_ > 0) Row(selected_).visible = on ? "Y" : "N";
  Changed();
}

void TableFormatEditor::PickViewBox() { Select(0); }

// Reads the file in use, lets `change` alter the image and writes it back whole, so that records
// not touched keep what the file held. Without a readable file the image starts empty and the
// loops fill it from memory.
bool TableFormatEditor::WriteInUse(const std::function<void(model::SettingsImage&)>& change) {
  const model::ProgramFileLocation location =
      model::LocateSettingsFile(session_.panel.settingsPath, folders_);
  model::SettingsImage image;
  if (!location.readFrom.empty()) {
    if (model::SettingsFileRead read = model::ReadSettingsFile(location.readFrom, 0); read.image) {
      image = std::move(*read.image);
    }
  }
  // A file that lacks records gets them from memory, so that it is never left half a format.
  const int held = image.SlotCount();
  for (int r = 0; r < model::kStyleRowCount; ++r) {
    if (r + model::kFirstStyleSlot > held) image.WriteStyleRow(r, Row(r));
  }
  for (int r = 0; r < model::kColumnListCount; ++r) {
    if (r + model::kFirstColumnListSlot > held) {
      image.WriteColumnList(r, session_.settings.columnLists[static_cast<std::size_t>(r)]);
    }
  }
  // Runs after the filling, so that its values replace those just taken from memory.
  change(image);
  const std::string message =
      model::WriteSettingsFile(location.writeTo, image, ui::AskBeforeReplacingReadOnly(ui_));
  if (message.empty()) return true;
  feedback_.ShowMessage(message);
  return false;
}

void TableFormatEditor::Apply() {
  model::StyleRow& row = Row(selected_);
  if (selected_ == 0) {
    // Goes through the field format because SelectBoxColour reads this text back as a number.
    row.style = FieldNumberText(support::Val(boxes_[0]));
    row.colour = FitColour(support::Val(boxes_[1]));
  } else {
    row.colour = FitColour(support::Val(boxes_[1]));
    StoreTyped(row.style, boxes_[2]);
    row.rowLocate = FieldNumberText(support::Val(boxes_[3]));
    StoreTyped(row.hSpace, boxes_[4]);
    row.vSpace = StoredNumber(boxes_[5]);
    row.divideLength = StoredNumber(boxes_[6]);
    row.rotation = StoredNumber(boxes_[7]);
    row.textHeight = FieldNumberText(support::Val(boxes_[8]));
    row.alignment = middle_ ? 1.0f : 0.0f;
    row.visible = visible_ ? "Y" : "N";
  }
  const int k = selected_;
  const model::StyleRow stored = row;
  // Writes this row alone; changes to other rows stay in memory until Save or Close. If the write
  // fails, the message has been shown, the new values remain in memory and the redraw still uses
  // them.
  WriteInUse([&](model::SettingsImage& image) { image.WriteStyleRow(k, stored); });
  ShowPreviews();
  designer_.Redraw();
  Changed();
}

void TableFormatEditor::Load() {
  const std::optional<std::string> name =
      ui_.openFileName({"Open", "DUVRA File (*.cfg)|*.cfg", session_.panel.settingsPath});
  if (!name || name->empty()) return;
  const std::string message = model::ReadTableFormat(*name, session_.settings.styleRows);
  if (!message.empty()) {
    feedback_.ShowMessage(message);
    return;
  }
  // The path changes only after a successful read, so a refused file does not become the one in
  // use.
  session_.panel.settingsPath = *name;
  // The boxes still hold texts from before the load; selecting refills them from the new rows.
  Select(0);
  designer_.ZoomToSelection();
  Changed();
}

void TableFormatEditor::Save() {
  const std::optional<std::string> name =
      ui_.saveFileName({"Save As", "Duv File (*.cfg)|*.cfg", session_.panel.settingsPath});
  if (!name || name->empty()) return;
  const std::filesystem::path path(*name);
  // "No" is the default answer, so pressing Enter does not overwrite the file.
  if (IsFile(path) && ui_.message(" Overwrite ?", ui::MessageButtons::YesNo,
                                  ui::DefaultButton::Second) != ui::MessageAnswer::Yes) {
    return;  // the file in use stays the one it was
  }
  model::SettingsImage image;
  // An existing file is read first, so that its records outside the table format survive the save.
  if (IsFile(path)) {
    if (model::SettingsFileRead read = model::ReadSettingsFile(path, 0); read.image) {
      image = std::move(*read.image);
    }
  }
  // Tested before PutTableFormat, which may enlarge the image. When the file already has row 27,
  // its own record is kept.
  const bool keyPlanHeld = image.SlotCount() >= 27 + model::kFirstStyleSlot;
  PutTableFormat(session_.settings, image);
  // A new file gets the designer's own record too, so that it is a whole format.
  if (!keyPlanHeld) image.WriteStyleRow(27, Row(27));
  const std::string message =
      model::WriteSettingsFile(path, image, ui::AskBeforeReplacingReadOnly(ui_));
  if (!message.empty()) {
    feedback_.ShowMessage(message);
    return;
  }
  // From here on Apply and Close write into the file just saved.
  session_.panel.settingsPath = *name;
  Changed();
}

void TableFormatEditor::Close() {
  shown_ = false;
  // Unlike hiding through Toggle, this writes the whole format. The editor stays closed even if
  // the write fails.
  WriteInUse([&](model::SettingsImage& image) { PutTableFormat(session_.settings, image); });
  Changed();
}

void TableFormatEditor::SetDefault() {
  // Declared outside the block because LoadSettings receives a pointer to it; without an open
  // drawing it stays empty and null is passed.
  std::optional<catalogue::CadSettingsDrawing> drawing;
  if (cad::Document* document = session_.drawing.acadDoc;
      document != nullptr && !document->IsClosed()) {
    drawing.emplace(*document);
  }
  const model::SettingsLoadResult result = model::LoadSettings(
      session_.settings, session_.panel.settingsPath, folders_, drawing ? &*drawing : nullptr);
  // A message does not end the command: the boxes and the view are refreshed from whatever the
  // rows now hold.
  if (!result.message.empty()) feedback_.ShowMessage(result.message);
  Select(0);
  designer_.ZoomToSelection();
  Changed();
}

void TableFormatEditor::SetBlock() {
  // The blocks are made from the rows in memory, so changes not yet in the file count too.
  SetProfileBlocks(session_, designer_, feedback_);
  Changed();
}

void TableFormatEditor::DelBlock() {
  DeleteProfileBlocks(session_, designer_, feedback_);
  Changed();
}

}  // namespace duvra::profile::output
