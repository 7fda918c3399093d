/*
 * Edits the column choice of six report tabs against shared settings held in memory and, on
 * demand, writes them to the settings file. The constructor fills the catalogue from the column
 * headings, loads the stored lists and shows the first tab. Edits change only the shown text
 * entries; SaveList turns these back into codes and ShowList builds them again from memory. A tab
 * change therefore saves before it shows, and Apply saves before it writes the file. Row 0 of the
 * column lists holds the divider flag and the lines per page, rows 1 to 20 the column slots.
 */
#include "tables/output_config.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "catalogue/column_item.h"
#include "support/numbers.h"

namespace duvra::tables {

namespace {

// What a list shows and what it saves are the same codes, so that nothing shown is dropped
// silently when the list is saved.
bool Storable(double code) { return (code > 0 && code < 72) || (code >= 106 && code <= 120); }

// The default columns of each tab ("Custom" has none).
const std::vector<std::vector<int>>& Defaults() {
  // The outer index is the tab number, so the order must stay that of TabNames(). No list may be
  // longer than kOutputListMax.
  static const std::vector<std::vector<int>> defaults = {
      {1, 2, 37, 38, 39, 40, 7, 5, 9, 54},
      {1, 2, 8, 6, 10, 15, 17, 20, 24, 27, 31, 32},
      {1, 2, 31, 32, 34, 35, 30, 17, 18, 27, 28, 19, 29},
      {106, 1, 2, 40, 37, 38, 41, 42, 39, 32, 31, 43, 44},
      {106, 1, 37, 41, 43, 31, 107, 108, 109, 110},
      {},
  };
  return defaults;
}

// The slot of a tab (0..5) in one column-list row, as a number.
double SlotValue(const model::ColumnList& row, int tab) {
  switch (tab) {
    case 0: return row.t1;
    case 1: return row.t2;
    case 2: return row.t3;
    case 3: return row.t4;
    case 4: return row.t5;
    default: return row.custom;
  }
}

// Table4 keeps its codes as float, fraction included; the other tabs round to a whole 16-bit
// number, halves to the even neighbour, so 2.5 is stored as 2.
void SetSlot(model::ColumnList& row, int tab, double code) {
  if (tab == 3) {
    row.t4 = static_cast<float>(code);
    return;
  }
  const std::int16_t value = support::ClampToInt16(support::RoundHalfEven(code));
  switch (tab) {
    case 0: row.t1 = value; break;
    case 1: row.t2 = value; break;
    case 2: row.t3 = value; break;
    case 4: row.t5 = value; break;
    default: row.custom = value; break;
  }
}

}  // namespace

// The position in this list is the tab number used by SelectTab, so its length must match
// kOutputTabCount.
const std::vector<std::string>& OutputConfig::TabNames() {
  static const std::vector<std::string> names = {"Table1", "Table2", "Table3",
                                                 "Table4", "Table5", "Custom"};
  return names;
}

OutputConfig::OutputConfig(model::SettingsTables& settings, const model::ProjectCriteria& criteria,
                           model::ProgramFolders folders, command::Feedback& feedback,
                           std::string settingsPath)
    : settings_(settings), feedback_(feedback), folders_(std::move(folders)),
      settingsPath_(std::move(settingsPath)) {
  std::vector<catalogue::ColumnItem> items = catalogue::MakeColumnItems();
  catalogue::FillColumnHeadings(items, criteria);
  heading1_.resize(items.size());
  heading2_.resize(items.size());
  for (std::size_t code = 0; code < items.size(); ++code) {
    heading1_[code] = items[code].heading1.Text();
    heading2_[code] = items[code].heading2.Text();
    // A NUL inside a heading would cut the text short wherever it is read as a C string; a blank
    // keeps the width.
    for (std::string* text : {&heading1_[code], &heading2_[code]}) {
      for (char& c : *text) {
        if (c == '\0') c = ' ';
      }
    }
  }
  // Headings are indexed by code without a check, so the item list must reach at least code 111,
  // the last one offered below.
  auto offer = [this](int from, int to) {
    for (int code = from; code <= to; ++code) {
      catalogue_.push_back(std::to_string(code) + " - " +
                           heading1_[static_cast<std::size_t>(code)] + " " +
                           heading2_[static_cast<std::size_t>(code)]);
    }
  };
  offer(1, 59);
  offer(68, 71);
  offer(106, 111);

  const model::ProgramFileLocation location = model::LocateSettingsFile(settingsPath_, folders_);
  if (!location.readFrom.empty()) {
    // The slot number passed is that of the last column list. With no file, or no image read from
    // it, the lists already in memory stay as they are.
    const model::SettingsFileRead read = model::ReadSettingsFile(
        location.readFrom, model::kFirstColumnListSlot + model::kColumnListCount - 1);
    if (read.image) {
      for (const std::string& repair :
           model::ReadColumnLists(*read.image, location.readFrom, settings_.columnLists)) {
        feedback_.LogText(repair);
      }
    }
  }
  linesPerPageText = std::to_string(settings_.columnLists[0].t2);
  divider = settings_.columnLists[0].t1 == 1;
  ShowList();
}

// Works for both entry forms, "37 - ..." from the catalogue and "37-..." from ShowList: each gives
// 37. An entry without a "-" is read whole.
double OutputConfig::EntryCode(const std::string& entry) {
  return support::Val(std::string_view(entry).substr(0, entry.find('-')));
}

void OutputConfig::SelectTab(int tab) {
  if (tab < 0 || tab >= kOutputTabCount) return;
  // Must run while tab_ still names the tab being left, because SaveList writes into that tab's
  // field.
  SaveList();
  tab_ = tab;
  ShowList();
}

void OutputConfig::ShowList() {
  list_.clear();
  tableIndex = -1;
  for (int slot = 1; slot <= kOutputListMax; ++slot) {
    // The sign is dropped, so a stored -37 is shown as 37 and goes back as 37 at the next save.
    const double code =
        std::fabs(SlotValue(settings_.columnLists[static_cast<std::size_t>(slot)], tab_));
    if (!Storable(code)) continue;
    // The heading is looked up by the rounded code, while Table4 prints the unrounded number: 37.5
    // appears as 37.5 under the headings of code 38.
    const std::size_t whole = static_cast<std::size_t>(support::RoundHalfEven(code));
    const std::string number =
        tab_ == 3 ? support::NumberText(static_cast<float>(code)) : std::to_string(whole);
    // Storable codes may lie beyond the catalogue's last item; these take the last item's
    // headings.
    const std::size_t heading = std::min(whole, heading1_.size() - 1);
    list_.push_back(number + "-" + heading1_[heading] + heading2_[heading]);
  }
}

void OutputConfig::SaveList() {
  for (int i = 0; i < kOutputListMax; ++i) {
    model::ColumnList& row = settings_.columnLists[static_cast<std::size_t>(i + 1)];
    // Each slot is zeroed first, so slots past the end of the list become empty, and an entry with
    // a code that is not storable leaves a 0 that ShowList skips.
    SetSlot(row, tab_, 0);
    if (i < static_cast<int>(list_.size())) {
      const double code = EntryCode(list_[static_cast<std::size_t>(i)]);
      if (Storable(code)) SetSlot(row, tab_, code);
    }
  }
}

bool OutputConfig::Add() {
  // Having nothing selected is no error: false is kept for a full list alone. The same column may
  // be added twice.
  if (catalogueIndex < 0 || catalogueIndex >= static_cast<int>(catalogue_.size())) return true;
  if (static_cast<int>(list_.size()) >= kOutputListMax) return false;
  list_.push_back(catalogue_[static_cast<std::size_t>(catalogueIndex)]);
  return true;
}

void OutputConfig::Remove() {
  const int p = tableIndex;
  if (p < 0 || p >= static_cast<int>(list_.size())) return;
  list_.erase(list_.begin() + p);
  // The selection stays at the same position, now the following entry. Removing the last of three
  // entries (p = 2) moves it to 1, and removing the only entry gives -1.
  tableIndex = p < static_cast<int>(list_.size()) ? p : static_cast<int>(list_.size()) - 1;
}

void OutputConfig::Up() {
  if (tableIndex <= 0 || tableIndex >= static_cast<int>(list_.size())) return;
  std::swap(list_[static_cast<std::size_t>(tableIndex)],
            list_[static_cast<std::size_t>(tableIndex - 1)]);
  --tableIndex;
}

void OutputConfig::Down() {
  if (tableIndex < 0 || tableIndex + 1 >= static_cast<int>(list_.size())) return;
  std::swap(list_[static_cast<std::size_t>(tableIndex)],
            list_[static_cast<std::size_t>(tableIndex + 1)]);
  ++tableIndex;
}

// Writes to memory and shows the list from there, so edits of the shown list that were not saved
// are dropped. Code k goes to row k + 1, as row 0 is the head row.
void OutputConfig::Default() {
  const std::vector<int>& codes = Defaults()[static_cast<std::size_t>(tab_)];
  for (std::size_t k = 0; k < codes.size(); ++k) {
    SetSlot(settings_.columnLists[k + 1], tab_, codes[k]);
  }
  ShowList();
}

bool OutputConfig::Apply(ui::Service& ui) {
  if (ui.message(" Are You Sure ?", ui::MessageButtons::YesNo, ui::DefaultButton::Second) !=
      ui::MessageAnswer::Yes) {
    return false;
  }
  // From here on memory is changed, and it stays changed even when the file cannot be written and
  // the result is false.
  SaveList();
  model::ColumnList& head = settings_.columnLists[0];
  head.t1 = divider ? 1 : 0;
  const double lines = support::Val(linesPerPageText);
  // A value of 10 or less leaves the stored number untouched, without a message.
  if (lines > 10) {
    const double rounded = support::RoundHalfEven(lines);
    head.t2 = support::ClampToInt16(rounded);
    // True only when the clamp cut the number: 40000 becomes 32767, which is reported and put back
    // into the box.
    if (rounded > head.t2) {
      feedback_.ShowMessage("Line per Page is at most " + std::to_string(head.t2) + ".");
      linesPerPageText = std::to_string(head.t2);
    }
  }

  // A settings file that cannot be read is not overwritten; a missing one is made with the
  // default table format first.
  const model::ProgramFileLocation location = model::LocateSettingsFile(settingsPath_, folders_);
  if (!location.readFrom.empty()) {
    const model::SettingsFileRead read = model::ReadSettingsFile(location.readFrom, 0);
    if (!read.image) {
      feedback_.ShowMessage(read.message);
      return false;
    }
  }
  const auto& lists = settings_.columnLists;
  const std::string failure = model::SaveSettingsSlots(
      settingsPath_, folders_,
      [&lists](model::SettingsImage& image) {
        // An image too short to reach the last style row is replaced by the default one. This must
        // come before the column lists are written, or it would wipe them.
        if (image.SlotCount() < model::kFirstStyleSlot + model::kStyleRowCount - 1) {
          image = model::DefaultSettingsImage();
        }
        for (int row = 0; row < model::kColumnListCount; ++row) {
          image.WriteColumnList(row, lists[static_cast<std::size_t>(row)]);
        }
      },
      ui::AskBeforeReplacingReadOnly(ui));
  if (!failure.empty()) {
    feedback_.ShowMessage(failure);
    return false;
  }
  return true;
}

}  // namespace duvra::tables
