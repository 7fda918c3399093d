/*
 * Loads each table into the grid, supplies cell texts from the column catalogue on demand, and
 * keeps the edit box and the pipe sketch on the current cell. A loader picks the catalogue codes
 * and passes them to Fill, which sizes the grid, writes the headings and gives the codes to
 * WriteValues; after that the grid gets its texts through CellText and ReadValue. While loading_
 * is set, cell moves made by the code itself do not commit the edit box. The edit position, the
 * box text and the old text describe one cell together, so a load resets them along with the grid.
 */
#include "tables/grid_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "catalogue/column_values.h"
#include "command/feedback.h"
#include "support/encoding.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "tables/field_chars.h"
#include "tables/table_definitions.h"
#include "ui/service.h"

namespace duvra::tables {

GridEditor::GridEditor(acad::AcadContext& context, const model::ProgramFolders* folders)
    : context_(context), columnItems_(catalogue::MakeColumnItems()) {
  catalogue::FillColumnHeadings(columnItems_, context_.criteria);
  if (folders != nullptr) {
    const auto location = model::LocateSettingsFile(context_.panel.settingsPath, *folders);
    if (!location.readFrom.empty()) {
      const model::SettingsFileRead read = model::ReadSettingsFile(
          location.readFrom, model::kFirstColumnListSlot + model::kColumnListCount - 1);
      if (read.image) {
        for (const std::string& repair : model::ReadColumnLists(*read.image, location.readFrom,
                                                                context_.settings.columnLists)) {
          context_.feedback.LogText(repair);
        }
      }
    }
  }
  // Filling a table and restoring a position also move the current cell; without the loading_ test
  // such a move would commit box text that does not belong to the cell.
  grid_.onEnterCell = [this] {
    if (!loading_) EnterCell();
  };
  viewer_.onZoom = [this] { Click(); };
  viewer_.onClick = [this] { Click(); };
  undoList_.resize(1);
}

// Here columnItems_ is indexed by grid column, because Fill stores each column's signed code in
// the number field at that position. ReadValue indexes the same vector by catalogue column, so the
// number, value and headings of one item can belong to different columns.
int GridEditor::ColumnCode(std::int32_t c) const {
  if (c < 0 || c >= static_cast<std::int32_t>(columnItems_.size())) return 0;
  return columnItems_[static_cast<std::size_t>(c)].number;
}

bool GridEditor::ButtonVisible(GridButton button) const {
  return !hidden_[static_cast<std::size_t>(button)];
}

bool GridEditor::MenuEnabled(MenuEntry entry) const {
  if (disabled_[static_cast<std::size_t>(entry)]) return false;
  if (entry == MenuEntry::Undo) return undoEnabled_;
  // Rows are records: in the line tables a row change would shift every later commit onto
  // another line, so rows are added and removed only in the diameter and lateral tables.
  if (entry == MenuEntry::InsertRow || entry == MenuEntry::RemoveRow) {
    return kind_ == TableKind::Diameter || kind_ == TableKind::Lateral;
  }
  return true;
}

// Flags are only set here, so the buttons hidden by one load add to those hidden before.
void GridEditor::HideButtons(std::initializer_list<GridButton> buttons) {
  for (GridButton button : buttons) hidden_[static_cast<std::size_t>(button)] = true;
}

void GridEditor::ControlsChanged() {
  if (onControlsChanged) onControlsChanged();
}

bool GridEditor::LineTable() const {
  return kind_ == TableKind::Line || kind_ == TableKind::Output || kind_ == TableKind::Asbuilt;
}

void GridEditor::Note(const std::string& note) {
  if (loggedNotes_.insert(note).second) context_.feedback.LogText(note);
}

// --- Filling ---------------------------------------------------------------------------------

std::u32string_view GridEditor::ReadValue(int code, std::int32_t record) {
  // The sign plays no part in finding the column: codes 12 and -12 read the same item.
  const int column = std::abs(code);
  if (column >= static_cast<int>(columnItems_.size())) return {};
  catalogue::ColumnItem& item = columnItems_[static_cast<std::size_t>(column)];
  // Emptied first, so that a column given no value reads as empty and not as the record read
  // before it.
  item.value = "";
  engine::EngineContext engine = context_.Engine();
  catalogue::GetColumnValue(engine, context_.settings, column, record, columnItems_);
  // The item keeps its text trimmed on the left; the cell's is trimmed on both sides. Both are
  // taken from the field's characters: a table file formats every cell.
  const std::u32string_view chars = item.value.Chars();
  // For "  12.5 " first is 2 and end is 6: the item is rewritten to start at "12.5", and the
  // caller gets 6 - 2 = 4 characters.
  std::size_t first = 0;
  while (first < chars.size() && support::IsBlankChar(chars[first])) ++first;
  const std::size_t end = TextEnd(chars, first);
  if (first > 0) {
    // The remaining characters are a view into the item's own text, so they are copied out before
    // Assign overwrites that text.
    std::array<char32_t, decltype(item.value)::kWidth> left;  // only the moved part is read
    const std::u32string_view rest = chars.substr(first);
    std::copy(rest.begin(), rest.end(), left.begin());
    item.value.Assign(std::u32string_view(left.data(), rest.size()));
  }
  return item.value.Chars().substr(0, end - first);
}

std::string GridEditor::Value(int code, std::int32_t record) {
  return support::EncodeUtf8(ReadValue(code, record));
}

void GridEditor::AppendCellText(std::int32_t row, std::int32_t col, std::string& out) {
  // Rows 0 and 1 hold the headings, so grid row r shows record r - 1: row 2 is record 1, and row 7
  // is numbered 6.
  if (row < kFirstDataRow) return;
  if (col == 0) {
    out += support::NumberText(static_cast<long long>(row - 1));
    return;
  }
  // Codes start at index 0 for grid column 1. A negative column becomes a huge unsigned value and
  // is turned away by the same range test.
  const auto column = static_cast<std::size_t>(col - 1);
  if (column >= codes_.size()) return;
  support::AppendUtf8Text(out, ReadValue(codes_[column], row - 1));
}

std::string GridEditor::CellText(std::int32_t row, std::int32_t col) {
  std::string text;
  AppendCellText(row, col, text);
  return text;
}

// The values are formatted when a cell is read (a window shows a few rows of a table of many
// thousands); the progress bar steps through the columns as the table is laid out. The small
// tables without progress hold their texts from the start.
void GridEditor::WriteValues(const std::vector<int>& codes, bool progress) {
  // Stored before the source is set, because the source outlives this call and reads codes_, not
  // the parameter.
  codes_ = codes;
  grid_.SetSource([this](std::int32_t row, std::int32_t col) { return CellText(row, col); });
  if (!progress) {
    grid_.KeepAllTexts();
    return;
  }
  const auto n = static_cast<std::int32_t>(codes.size());
  for (std::int32_t c = 1; c <= n; ++c) {
    // Halves go to the even number: with 8 columns the first step is 12.5 and shows 12, the third
    // is 37.5 and shows 38.
    context_.feedback.SetProgress(
        static_cast<int>(support::RoundHalfEven(100.0 * c / static_cast<double>(n))));
  }
  context_.feedback.SetProgress(0);
}

void GridEditor::Fill(const Filling& filling) {
  loading_ = true;
  grid_.BeginUpdate();
  kind_ = filling.kind;
  box_.text.clear();
  editOldText_.clear();
  const auto n = static_cast<std::int32_t>(filling.codes.size());
  // Two rows more than there are records, for the two heading lines.
  grid_.SetRows(filling.records + 2);
  grid_.SetCols(n + 1);
  grid_.ClearTexts();
  for (std::int32_t c = 1; c <= n; ++c) {
    columnItems_[static_cast<std::size_t>(c)].number =
        static_cast<std::int16_t>(filling.codes[static_cast<std::size_t>(c - 1)]);
  }
  if (filling.progress) context_.feedback.SetProgress(0);
  // The headings come from the catalogue item that the code names, not from the item at grid
  // position c. A code beyond the catalogue leaves its heading blank.
  for (std::int32_t c = 1; c <= n; ++c) {
    const int column = std::abs(filling.codes[static_cast<std::size_t>(c - 1)]);
    if (column < static_cast<int>(columnItems_.size())) {
      const catalogue::ColumnItem& item = columnItems_[static_cast<std::size_t>(column)];
      grid_.SetText(0, c, item.heading1.Text());
      grid_.SetText(1, c, item.heading2.Text());
    }
  }
  WriteValues(filling.codes, filling.progress);
  undoDepth_ = 10;
  ResetUndoList();
  grid_.EndUpdate();
  // Cleared only after EndUpdate, so that cell events raised while the grid settles are still
  // ignored.
  loading_ = false;
  ControlsChanged();
}

void GridEditor::LoadSewerTable() {
  HideButtons({GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5,
               GridButton::MainTable, GridButton::Custom});
  const std::vector<int> codes = SewerColumns(context_.criteria);
  LoadUnderOpenBox([&] {
    // Row and column 0 name no data cell: nothing is under edit until Click picks a cell.
    editRow_ = editCol_ = 0;
    Fill({TableKind::Line, codes, context_.network.lineCount, true});
  });
}

void GridEditor::LoadReportTable(GridButton table) {
  const std::vector<int> codes = ReportColumns(table, context_.settings);
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 0;
    Fill({TableKind::Line, codes, context_.network.lineCount, true});
  });
}

void GridEditor::LoadUnderOpenBox(const std::function<void()>& load) {
  const bool open = box_.visible;
  // Taken before the load, which resets both members.
  const std::int32_t row = editRow_;
  const std::int32_t col = editCol_;
  // What was typed into the box belongs to the table it was typed in.
  if (open) EnterCell();
  load();
  if (!open) return;
  // With 5 records the grid has 7 rows, so rows 2 to 6 can keep the box; a box that stood on row 9
  // is closed.
  if (row < kFirstDataRow || row >= grid_.Rows() || col < 1 || col >= grid_.Cols()) {
    HideBox();
    return;
  }
  // The box does not hold this cell's text yet, so the move must not commit it; Click then loads
  // the box from the new table.
  loading_ = true;
  grid_.SetCurrent(row, col);
  loading_ = false;
  Click();
}

void GridEditor::LoadDiameterTable() {
  HideButtons({GridButton::T1, GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5,
               GridButton::MainTable, GridButton::Custom});
  const std::vector<int> codes = DiameterColumns(context_.panel.systemType);
  HideBox();
  editRow_ = editCol_ = 2;
  // The clamp turns a negative count into a table of headings only and caps a large one at
  // kMaxDiameterCount.
  Fill({TableKind::Diameter, codes,
        std::clamp(context_.network.diameterCount, 0, model::NetworkTables::kMaxDiameterCount),
        false});
  // Read after Fill, which empties the box text and sets the source the cell is read from.
  box_.text = grid_.Text(2, 2);
  editOldText_ = box_.text;
  loading_ = true;
  // Row 0 is a heading row, for which Click places no box, so the table opens without one.
  grid_.SetRow(0);
  loading_ = false;
}

void GridEditor::LoadLateralTable() {
  HideButtons({GridButton::Custom});
  const std::vector<int> codes = LateralColumns();
  HideBox();
  editRow_ = editCol_ = 1;
  Fill({TableKind::Lateral, codes, std::max(context_.engine.branchCount, 0), false});
  // Written after Fill, whose ClearTexts would remove it.
  grid_.SetText(0, 0, " No.");
  box_.text = grid_.Text(1, 1);
  editOldText_ = box_.text;
  loading_ = true;
  grid_.SetRow(0);
  loading_ = false;
}

void GridEditor::LoadAsbuilt() {
  const std::vector<int> codes = AsbuiltColumns();
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 0;
    Fill({TableKind::Asbuilt, codes, context_.network.lineCount, true});
  });
  viewer_.Resize(true);
}

void GridEditor::LoadOutputTable() {
  disabled_[static_cast<std::size_t>(MenuEntry::Copy)] = true;
  disabled_[static_cast<std::size_t>(MenuEntry::Cut)] = true;
  context_.feedback.LogText("Output");
  const std::vector<int> codes = OutputColumns();
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 1;
    Fill({TableKind::Output, codes, context_.network.lineCount, true});
    box_.text = grid_.Text(1, 1);
    editOldText_ = box_.text;
  });
  // Comes last because the file is written from the grid's cells, headings included.
  WriteOutputFiles();
}

// --- The cell under edit ------------------------------------------------------------------------

void GridEditor::PlaceBox() {
  // Set before the callback, so that a handler looking at the box finds it visible.
  box_.visible = true;
  if (onPlaceEditBox) onPlaceEditBox();
}

void GridEditor::HideBox() {
  box_.visible = false;
  if (onHideEditBox) onHideEditBox();
}

void GridEditor::Click() {
  if (grid_.Row() > 0) {
    editRow_ = grid_.Row();
    editCol_ = grid_.Col();
    editTopRow_ = grid_.TopRow();
    editLeftCol_ = grid_.LeftCol();
    // The old text and the box text start out equal, so a difference between them means the box
    // was changed. The trimmed text also goes back into the grid, so that cell and box agree.
    editOldText_ = support::TrimText(grid_.Text(editRow_, editCol_));
    box_.text = editOldText_;
    box_.caret = support::CharCount(box_.text);
    grid_.SetText(editRow_, editCol_, box_.text);
    PlaceBox();
  }
  viewer_.Refresh();
  if (!DrawSketch() && grid_.Row() > 0) PlaceBox();
}

// The sketch of the current row's pipe, read from the row's cells as the as-built table lays
// them out; false when a cell is not a number (nothing more is drawn).
bool GridEditor::DrawSketch() {
  const std::int32_t row = grid_.Row();
  auto number = [&](std::int32_t col) { return support::ParseNumber(grid_.Text(row, col)); };
  const auto inv1 = number(6);
  const auto length = number(5);
  const auto inv2 = number(7);
  const auto gr1 = number(3);
  const auto gr2 = number(4);
  const auto diameter = number(8);
  // Tested before the first plot call, so a row with a missing number draws nothing at all.
  if (!inv1 || !length || !inv2 || !gr1 || !gr2 || !diameter) return false;
  // One unit of level is 10 units of the sketch, and the whole part of the first invert lies at y
  // = 500. Inverts 12.3 and 12.1 give 503 and 501; ground at 15 over the first gives 503 + 27 =
  // 530. Dividing the diameter by 100 keeps this scale for a diameter in thousandths of the level
  // unit: 200 adds 2.
  const double wholeInvert = support::Fix(*inv1);
  const float yI1 = static_cast<float>(500.0 - 10.0 * (wholeInvert - *inv1));
  const float yI2 = static_cast<float>(yI1 - 10.0 * (*inv1 - *inv2));
  sketchValue1 = yI1 + 10.0 * (*gr1 - *inv1);
  sketchValue2 = yI2 + 10.0 * (*gr2 - *inv2);
  sketchValue3 = yI1 + *diameter / 100.0;
  sketchValue4 = yI2 + *diameter / 100.0;
  const float w = static_cast<float>(std::hypot(*length, *length));
  // Sets how far the sketch reaches down: inverts 12 and 10.5 differ by 15 sketch units, so n is
  // 45 and the verticals end at yb = 435. The limit is tested before the conversion to an integer.
  const double drop = 3.0 * std::fabs(support::Fix(static_cast<double>(yI1) - yI2));
  if (drop > 32767.0) return false;
  const auto n = static_cast<std::int32_t>(drop);
  const float yb = static_cast<float>(480 - n);

  std::string lty = "10";
  std::string sty;
  auto line = [&](double x1, double y1, double x2, double y2, int colour) {
    viewer_.LINEplot(x1, y1, x2, y2, 1, colour, lty);
  };
  auto text = [&](double x, double y, int colour, double size, double angle, std::string txt) {
    viewer_.txtplot(x, y, colour, size, angle, sty, txt, 1, 10);
  };
  auto level = [](double value) {
    return support::Str(support::RoundHalfEven(value * 100.0) / 100.0);
  };
  // Level lines every 20 units, which is 2 units of level. With a whole invert of 12, i = -60
  // draws y = 560 and labels it 18, matching the scale used for the pipe.
  for (std::int32_t i = -60; i <= n; i += 20) {
    line(10, 500 - i, 2.0 * w + 50, 500 - i, 5);
    text(10, 507 - i, 3, 0.5, 0, support::NumberText(wholeInvert - i / 10.0));
    if (i + 20 > 32767) return false;  // the level count's limit
  }
  line(30, 600, 30, yb, 4);
  line(w + 30.0, 600, w + 30.0, yb, 4);
  // The two lines in colour 6 are the bottom and the top of the pipe; the one in colour 2 is the
  // ground.
  line(30, yI1, w + 30.0, yI2, 6);
  line(30, sketchValue1, w + 30.0, sketchValue2, 2);
  line(30, sketchValue3, w + 30.0, sketchValue4, 6);
  text(24, 570, 3, 0.5, 90, grid_.Text(row, 1));
  text(w + 24.0, 570, 3, 0.5, 90, grid_.Text(row, 2));
  text(w / 2.0 + 24.0, 600, 1, 0.8, 0, support::NumberText(static_cast<long long>(row)));
  text(w / 2.0 + 24.0, 570, 3, 0.5, 0, "D=" + grid_.Text(row, 8));
  text(w / 2.0 + 24.0, 580, 3, 0.5, 0, "L=" + grid_.Text(row, 5));
  text(w / 2.0 + 24.0, 560, 3, 0.5, 0, "S=" + grid_.Text(row, 9));
  // At the foot of each vertical the invert stands on the line and the ground level 6 units to its
  // left.
  text(30, yb, 3, 0.5, 90, level(*inv1));
  text(w + 30.0, yb, 3, 0.5, 90, level(*inv2));
  text(24, yb, 3, 0.5, 90, level(*gr1));
  text(w + 24.0, yb, 3, 0.5, 90, level(*gr2));
  return true;
}

}  // namespace duvra::tables
