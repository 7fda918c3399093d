// The table editor's editing: commits of edited cells into the records, the keys of the edit
// box, the commit as the window closes, the undo list and the Edit menu, the Function frame, and
// the search and statistics of the current column.
#include "tables/grid_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "catalogue/column_values.h"
#include "support/numbers.h"
#include "tables/table_definitions.h"
#include "ui/service.h"

namespace duvra::tables {

namespace {

using column::GroundDown;
using column::GroundUp;

}  // namespace

// --- Editing ---------------------------------------------------------------------------------

void GridEditor::CommitCell(std::int32_t row, std::int32_t col, const std::string& text) {
  // The heading rows and the number column hold no record.
  if (row < kFirstDataRow || row >= grid_.Rows() || col < 1 || col >= grid_.Cols()) return;
  const int code = std::abs(ColumnCode(col));
  if (code >= static_cast<int>(columnItems_.size())) return;
  columnItems_[static_cast<std::size_t>(code)].value = text;
  engine::EngineContext engine = context_.Engine();
  // The lines of a closed drawing are gone, whatever a command left in the list.
  const cad::Document* drawing = context_.session.acadDoc;
  const auto& lines = context_.session.lineObjects;
  if (drawing != nullptr && drawing->IsClosed())
    entities_.clear();
  else
    entities_.assign(lines.begin(), lines.end());
  catalogue::ColumnEdit edit =
      catalogue::SetColumnValue(engine, context_.settings, entities_, code, row - 1, columnItems_);
  if (!edit.refusal.empty()) {
    Refuse(row, col, text, std::move(edit.refusal));
    return;
  }
  // A number typed with more after it ("250mm") is stored as its number: the cell shows what was
  // stored, not what was typed.
  if (edit.stored && catalogue::IsDesignNumber(code) &&
      support::CheckNumberText(text).fault == support::NumberTextFault::TrailingText) {
    ShowStored(row, col);
  }
  for (const std::string& note : edit.notes) Note(note);
  if (code == GroundUp || code == GroundDown) RefreshGroundNeighbours(row, code);
}

void GridEditor::ShowStored(std::int32_t row, std::int32_t col) {
  const std::string stored = CellText(row, col);
  grid_.SetText(row, col, stored);
  if (row == editRow_ && col == editCol_) {
    box_.text = stored;
    box_.caret = support::CharCount(stored);
  }
}

void GridEditor::Refuse(std::int32_t row, std::int32_t col, const std::string& text,
                        std::string why) {
  // The text may be the box's own, which takes the kept value below.
  std::string typed = support::TrimText(text);
  const std::string kept = CellText(row, col);
  grid_.SetText(row, col, kept);
  if (row == editRow_ && col == editCol_) {
    box_.text = kept;
    box_.caret = support::CharCount(kept);
    editOldText_ = kept;
  }
  std::string column = support::TrimText(grid_.Text(0, col));
  const std::string unit = support::TrimText(grid_.Text(1, col));
  if (!unit.empty()) column += " " + unit;
  refusals_.push_back({column + " of " + RowName(row), std::move(typed), std::move(why),
                       kept.empty() ? std::string("its value") : kept});
}

std::string GridEditor::RowName(std::int32_t row) const {
  const std::int32_t record = row - 1;
  if (kind_ == TableKind::Diameter) return "diameter row " + std::to_string(record);
  std::string name = "line " + std::to_string(record);
  const auto& lines = context_.network.sewerLines;
  if (LineTable() && record >= 1 && record < static_cast<std::int32_t>(lines.size())) {
    const model::SewerLine& line = lines[static_cast<std::size_t>(record)];
    name += " (" + line.fromManhole.Trimmed() + " - " + line.toManhole.Trimmed() + ")";
  }
  return name;
}

bool GridEditor::TellRefusals() {
  if (refusals_.empty()) return false;
  constexpr std::size_t kListed = 5;
  std::string message;
  for (std::size_t k = 0; k < refusals_.size() && k < kListed; ++k) {
    const Refusal& r = refusals_[k];
    message += "\"" + r.text + "\" " + r.why + ": " + r.cell + " keeps " + r.kept + ".\n";
  }
  if (refusals_.size() > kListed)
    message +=
        "... and " + std::to_string(refusals_.size() - kListed) + " more cells like these.\n";
  message += refusals_.size() == 1 ? "Type a number into the cell to change it."
                                   : "Type numbers into the cells to change them.";
  refusals_.clear();
  context_.feedback.ShowMessage(message);
  return true;
}

// A ground level belongs to every line meeting at the manhole: the lines whose levels the
// setter moved with this one show their stored values again.
void GridEditor::RefreshGroundNeighbours(std::int32_t row, int code) {
  if (!LineTable()) return;
  const std::int32_t line = row - 1;
  const auto& links = context_.engine.links;
  auto link = [&](std::int32_t k) -> const engine::LineLink* {
    if (k < 1 || k >= static_cast<std::int32_t>(links.size())) return nullptr;
    return &links[static_cast<std::size_t>(k)];
  };
  std::vector<std::int32_t> lines;
  if (const engine::LineLink* own = link(line)) {
    if (code == GroundUp) {
      if (const engine::LineLink* up = link(own->mainUpLine)) {
        lines = {own->mainUpLine, up->sideLine1, up->sideLine2};
      }
    } else {
      lines = {own->downLine};
    }
  }
  for (std::int32_t c = 1; c < grid_.Cols(); ++c) {
    const int shown = std::abs(ColumnCode(c));
    if (shown != GroundUp && shown != GroundDown) continue;
    for (std::int32_t k : lines) {
      if (k < 1 || k + 1 >= grid_.Rows() || k > context_.network.lineCount) continue;
      grid_.SetText(k + 1, c, Value(shown, k));
    }
  }
}

void GridEditor::EnterCell() {
  // Only a changed text is stored: visiting a cell leaves its record as it is.
  if (box_.text != editOldText_) {
    CommitCell(editRow_, editCol_, box_.text);
    editOldText_ = box_.text;
  }
  if (box_.visible) grid_.SetText(editRow_, editCol_, box_.text);
  TellRefusals();
}

bool GridEditor::KeyDown(int keyCode, int shift) {
  const std::int32_t row = grid_.Row();
  const std::int32_t col = grid_.Col();
  const int length = support::CharCount(box_.text);
  std::int32_t toRow = row;
  std::int32_t toCol = col;
  switch (keyCode) {
    case kKeyLeft:
      if (col > 1 && (box_.caret == 0 || shift == kShiftCtrl)) toCol = col - 1;
      break;
    case kKeyRight:
      if (col < grid_.Cols() - 1 && (box_.caret >= length || shift == kShiftCtrl)) toCol = col + 1;
      break;
    case kKeyUp:
      if (row > 2) toRow = row - 1;
      break;
    case kKeyDown:
      if (row < grid_.Rows() - 1) toRow = row + 1;
      break;
    default: return false;
  }
  if (toRow == row && toCol == col) return false;
  grid_.SetText(editRow_, editCol_, box_.text);
  grid_.SetCurrent(toRow, toCol);
  Click();
  if (keyCode == kKeyUp) box_.caret = support::CharCount(box_.text);
  return true;
}

void GridEditor::KeyPress(int& keyAscii) {
  if (keyAscii == 27) {
    if (box_.text != editOldText_) {
      box_.text = editOldText_;
      box_.caret = support::CharCount(box_.text);
    }
    return;
  }
  if (keyAscii == 13) {
    const Grid::Range range = grid_.Selection();
    for (std::int32_t c = range.left; c <= range.right; ++c) {
      for (std::int32_t r = range.top; r <= range.bottom; ++r) {
        const bool changed = grid_.Text(r, c) != box_.text;
        grid_.SetText(r, c, box_.text);
        if (changed || (r == editRow_ && c == editCol_ && box_.text != editOldText_)) {
          CommitCell(r, c, box_.text);
        }
      }
    }
    editOldText_ = box_.text;
    keyAscii = 0;
    // A refused text keeps the current cell, to be typed again.
    const bool refused = !refusals_.empty();
    if (!refused && range.left == range.right && range.left != grid_.Cols() - 1) {
      grid_.SetCol(grid_.Col() + 1);
    }
    Click();
    TellRefusals();
    return;
  }
  if (keyAscii == '-') {
    const int code = std::abs(ColumnCode(editCol_));
    if (code != 1 && code != 2 && !box_.text.empty()) keyAscii = 0;
  }
}

void GridEditor::Scroll() {
  auto visible = [&](std::int32_t row, std::int32_t col) {
    return !isCellVisible || isCellVisible(row, col);
  };
  Click();
  const std::int32_t row = grid_.Row();
  const std::int32_t col = grid_.Col();
  if (!visible(row, col)) {
    HideBox();
    return;
  }
  if (editTopRow_ == grid_.TopRow() + 1 && row != grid_.Rows() - 1) {
    if (visible(row + 1, col)) {
      Click();
    } else {
      HideBox();
    }
  } else if (editTopRow_ == grid_.TopRow() + 1) {
  } else if (editLeftCol_ == grid_.LeftCol() + 1 && col != grid_.Cols() - 1) {
    if (visible(row, col + 1)) {
      Click();
    } else {
      HideBox();
    }
  } else if (editLeftCol_ == grid_.LeftCol() + 1) {
    HideBox();
  } else {
    Click();
  }
}

void GridEditor::CommitOnClose() {
  EnterCell();
  if (kind_ != TableKind::Diameter && kind_ != TableKind::Lateral) return;
  bool changed = false;
  if (kind_ == TableKind::Diameter) {
    const std::int32_t count = std::min(grid_.Rows() - 2, model::NetworkTables::kMaxDiameterCount);
    changed = count != context_.network.diameterCount;
    context_.network.diameterCount = count;
  }
  // A cell is stored only when its text is not what its record shows: the grid shows values to
  // fewer decimals than the records keep, and an unedited cell must not round its record.
  for (std::int32_t i = kFirstDataRow; i < grid_.Rows(); ++i) {
    for (std::int32_t j = 1; j < grid_.Cols(); ++j) {
      const std::string text = grid_.Text(i, j);
      if (support::TrimText(text) == Value(ColumnCode(j), i - 1)) continue;
      CommitCell(i, j, text);
      changed = true;
    }
  }
  TellRefusals();
  if (kind_ == TableKind::Diameter && changed) WriteDiameterTable();
}

// The diameter records follow a row inserted into or removed from the grid, so that every other
// row keeps its full values and is stored again only when its cells are edited.
void GridEditor::ShiftDiameterRecords(std::int32_t gridRow, bool insert) {
  if (kind_ != TableKind::Diameter) return;
  const auto at = static_cast<std::size_t>(gridRow - 1);
  auto& rows = context_.network.diameterTable;
  auto& aux = context_.network.diameterAuxTable;
  if (at < 1 || at >= rows.size()) return;
  if (insert) {
    std::shift_right(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end(), 1);
    std::shift_right(aux.begin() + static_cast<std::ptrdiff_t>(at), aux.end(), 1);
  } else {
    std::shift_left(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end(), 1);
    std::shift_left(aux.begin() + static_cast<std::ptrdiff_t>(at), aux.end(), 1);
  }
  const std::size_t emptied = insert ? at : rows.size() - 1;
  rows[emptied] = model::DiameterRow{};
  aux[emptied] = model::DiameterAuxRow{};
}

// --- Undo and the Edit menu ---------------------------------------------------------------------

std::string GridEditor::SnapshotText() const {
  std::string text;
  for (std::int32_t r = 1; r < grid_.Rows(); ++r) {
    for (std::int32_t c = 1; c < grid_.Cols(); ++c) {
      text += grid_.Text(r, c);
      text += '\t';
    }
    text += '\r';
  }
  return text;
}

void GridEditor::MakeUndoBuffer(const std::string& actionName) {
  if (undoList_.empty()) undoList_.resize(1);
  UndoEntry entry{SnapshotText(),
                  grid_.Rows(),
                  grid_.Cols(),
                  actionName.empty() ? std::string("Last Action") : actionName,
                  context_.network.diameterTable,
                  context_.network.diameterAuxTable};
  const UndoEntry& last = undoList_.back();
  if (last.snapshotText == entry.snapshotText && last.snapshotRows == entry.snapshotRows &&
      last.snapshotCols == entry.snapshotCols) {
    return;
  }
  if (static_cast<int>(undoList_.size()) >= undoDepth_) undoList_.erase(undoList_.begin());
  undoList_.push_back(std::move(entry));
  ShowUndoState();
}

void GridEditor::ResetUndoList() { undoList_.assign(1, UndoEntry{}); }

void GridEditor::ShowUndoState() {
  const auto last = static_cast<std::int32_t>(undoList_.size()) - 1;
  undoEnabled_ = last > 1;
  undoCaption_ = last < 2 ? "Undo: Not possible" : "Undo: " + undoList_.back().actionName;
  ControlsChanged();
}

std::vector<std::vector<std::string>> GridEditor::Texts(const Grid::Range& range) const {
  std::vector<std::vector<std::string>> texts;
  for (std::int32_t r = range.top; r <= range.bottom; ++r) {
    auto& row = texts.emplace_back();
    for (std::int32_t c = range.left; c <= range.right; ++c) row.push_back(grid_.Text(r, c));
  }
  return texts;
}

// In the line tables a cell is stored only by its own commit; the Edit menu's changes are
// committed here, cell by cell, so that what the grid shows is what the records hold.
void GridEditor::CommitChangedCells(const std::vector<std::vector<std::string>>& before,
                                    const Grid::Range& range) {
  if (!LineTable()) return;
  for (std::int32_t r = range.top; r <= range.bottom; ++r) {
    const auto& row = before[static_cast<std::size_t>(r - range.top)];
    for (std::int32_t c = range.left; c <= range.right; ++c) {
      const std::string& now = grid_.Text(r, c);
      if (now != row[static_cast<std::size_t>(c - range.left)]) CommitCell(r, c, now);
    }
  }
}

void GridEditor::UndoLastAction() {
  const auto last = static_cast<std::int32_t>(undoList_.size()) - 1;
  // Only a list with a snapshot before the last one can go back (a stale caption after a
  // reset offers nothing).
  if (last < 2) return;
  HideBox();
  const std::int32_t row = grid_.Row();
  const std::int32_t col = grid_.Col();
  const std::int32_t top = grid_.TopRow();
  const UndoEntry& entry = undoList_[static_cast<std::size_t>(last - 1)];
  const bool sameShape = entry.snapshotRows == grid_.Rows() && entry.snapshotCols == grid_.Cols();
  const Grid::Range all{0, 0, grid_.Rows() - 1, grid_.Cols() - 1};
  const auto before = Texts(all);
  loading_ = true;
  grid_.BeginUpdate();
  grid_.SetRows(entry.snapshotRows);
  grid_.SetCols(entry.snapshotCols);
  grid_.SetCurrent(1, 1);
  grid_.SetRowSel(grid_.Rows() - 1);
  grid_.SetColSel(grid_.Cols() - 1);
  grid_.SetClip(entry.snapshotText);
  undoList_.pop_back();
  grid_.SetCurrent(row, grid_.Col());
  grid_.SetCurrent(grid_.Row(), col);
  grid_.SetTopRow(top);
  grid_.EndUpdate();
  loading_ = false;
  if (kind_ == TableKind::Diameter) {
    context_.network.diameterTable = entry.diameterRows;
    context_.network.diameterAuxTable = entry.diameterAuxRows;
  }
  if (sameShape) CommitChangedCells(before, all);
  ShowUndoState();
  Click();
  TellRefusals();
}

std::string GridEditor::Copy() const {
  std::string text = grid_.Clip();
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

std::string GridEditor::Cut() {
  std::string text = Copy();
  EmptySelection("Cut");
  return text;
}

void GridEditor::Delete() { EmptySelection("Delete"); }

void GridEditor::EmptySelection(const std::string& actionName) {
  const Grid::Range range = grid_.Selection();
  const auto before = Texts(range);
  for (std::int32_t r = range.top; r <= range.bottom; ++r) {
    for (std::int32_t c = range.left; c <= range.right; ++c) grid_.SetText(r, c, {});
  }
  CommitChangedCells(before, range);
  MakeUndoBuffer(actionName);
  box_.text = grid_.Text(grid_.Row(), grid_.Col());
  editOldText_ = box_.text;
}

void GridEditor::Paste(const std::string& clipboardText) {
  std::string text;
  for (std::size_t i = 0; i < clipboardText.size(); ++i) {
    const char c = clipboardText[i];
    if (c == '\r' && i + 1 < clipboardText.size() && clipboardText[i + 1] == '\n') continue;
    text += c == '\n' ? '\r' : c;
  }
  // A block copied from a sheet ends with a line break; it is not an empty row.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (!clipboardText.empty()) {
    const Grid::Range range = grid_.Selection();
    const auto before = Texts(range);
    grid_.SetClip(text);
    CommitChangedCells(before, range);
    MakeUndoBuffer("Paste");
  }
  box_.text = grid_.Text(grid_.Row(), grid_.Col());
  editOldText_ = box_.text;
  TellRefusals();
}

void GridEditor::RenumberRows() {
  for (std::int32_t r = kFirstDataRow; r < grid_.Rows(); ++r) {
    grid_.SetText(r, 0, support::NumberText(static_cast<long long>(r - 1)));
  }
}

void GridEditor::InsertRow() {
  if (!MenuEnabled(MenuEntry::InsertRow)) return;
  if (kind_ == TableKind::Diameter && grid_.Rows() - 2 >= model::NetworkTables::kMaxDiameterCount) {
    context_.feedback.ShowMessage("The diameter table holds at most 20 rows.");
    return;
  }
  if (grid_.Row() == grid_.Rows() - 1) {
    grid_.AddRow();
  } else {
    loading_ = true;
    const std::int32_t inserted = grid_.Row();
    if (grid_.InsertRow(inserted)) ShiftDiameterRecords(inserted, true);
    loading_ = false;
    MakeUndoBuffer("Insert Row");
    CommitOnClose();
  }
  RenumberRows();
  // The box is emptied and put away, so that nothing of it reaches a cell.
  box_.text.clear();
  editOldText_.clear();
  HideBox();
}

void GridEditor::RemoveRow() {
  if (!MenuEnabled(MenuEntry::RemoveRow)) return;
  if (grid_.Rows() > 2 && grid_.Row() >= kFirstDataRow) {
    loading_ = true;
    const std::int32_t removed = grid_.Row();
    if (grid_.RemoveRow(removed)) ShiftDiameterRecords(removed, false);
    loading_ = false;
    if (editRow_ >= grid_.Rows()) editRow_ = grid_.Rows() - 1;
    MakeUndoBuffer("Remove Row");
  }
  box_.text = grid_.Text(grid_.Row(), grid_.Col());
  editOldText_ = box_.text;
}

void GridEditor::OpenFunctionFrame() {
  HideBox();
  frame_ = FunctionFrame{};
  frame_.operands.emplace_back();
  for (std::int32_t c = 2; c < grid_.Cols(); ++c) frame_.operands.push_back(grid_.Text(0, c));
  frame_.operand = 0;
  for (std::int32_t c = 1; c < grid_.Cols(); ++c) frame_.targets.push_back(grid_.Text(0, c));
  PickFunctionColumn(grid_.Col() - 1);
  frame_.operators = {" =", " +", " --", " *", " /", " ^"};
  frame_.op = 0;
  frame_.visible = true;
  MakeUndoBuffer("Function");
  ControlsChanged();
}

void GridEditor::CloseFunctionFrame() {
  frame_.visible = false;
  ControlsChanged();
}

void GridEditor::PickFunctionColumn(int index) {
  frame_.target = index;
  const std::int32_t remembered = grid_.Col();
  grid_.SetCol(index + 1);
  grid_.SetRow(1);
  grid_.SetRowSel(grid_.Rows() - 1);
  const std::int32_t rowSel = grid_.RowSel();
  grid_.SetCol(remembered);
  grid_.SetRowSel(rowSel);
  grid_.SetColSel(index + 1);
}

// --- The Function frame's Ok ----------------------------------------------------------------

namespace {

// The new text of a target cell, or none when the cell keeps its text (an unknown operator, a
// calculation without a finite result).
std::optional<std::string> FunctionResult(const std::string& op, const std::string& cell,
                                          const std::string& operand) {
  if (op == "=") return operand;
  const double a = support::Val(cell);
  const double b = support::Val(operand);
  double result = 0.0;
  if (op == "+") {
    result = a + b;
  } else if (op == "--" || op == "-") {
    result = a - b;
  } else if (op == "*") {
    result = a * b;
  } else if (op == "/") {
    if (b == 0.0) return std::nullopt;
    result = a / b;
  } else if (op == "^") {
    result = std::pow(a, b);
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(result)) return std::nullopt;
  return support::NumberText(result, {.leadingBlank = false, .leadingZero = true});
}

}  // namespace

void GridEditor::ApplyFunction(const FunctionChoice& choice) {
  // A target typed into the list names no value column: there is nothing to compute into (the
  // number column holds the records' running numbers).
  const std::int32_t target = choice.target + 1;
  if (choice.target < 0 || target >= grid_.Cols()) return;
  const std::string op = support::TrimLeftText(choice.op);
  const std::int32_t operandCol = choice.operand >= 1 ? choice.operand + 1 : -1;
  for (std::int32_t i = kFirstDataRow; i < grid_.Rows(); ++i) {
    const std::string operand = operandCol >= 1 && operandCol < grid_.Cols()
                                    ? grid_.Text(i, operandCol)
                                    : choice.operandText;
    const std::string old = grid_.Text(i, target);
    const std::optional<std::string> result = FunctionResult(op, old, operand);
    // Only a changed cell is stored, so a value the grid shows shortened keeps its record.
    if (!result || *result == old) continue;
    grid_.SetText(i, target, *result);
    CommitCell(i, target, *result);
  }
  if (grid_.Rows() > kFirstDataRow) {
    editRow_ = kFirstDataRow;
    editCol_ = target;
    box_.text = grid_.Text(editRow_, editCol_);
    editOldText_ = box_.text;
    if (box_.visible) grid_.SetText(editRow_, editCol_, box_.text);
  }
  TellRefusals();
}

// --- Search and statistics ---------------------------------------------------------------------

// The first row from `from` on whose cell in the current column matches the search text: equal
// texts (case and outer blanks aside), or else, for a number, a numeric cell within 0.1 of it.
// -1 without a hit.
std::int32_t GridEditor::Search(const std::string& searchText, std::int32_t from) const {
  const std::int32_t col = grid_.Col();
  const std::string key = support::UpperText(support::TrimText(searchText));
  for (std::int32_t r = std::max(from, 0); r < grid_.Rows(); ++r) {
    if (support::UpperText(support::TrimText(grid_.Text(r, col))) == key) return r;
  }
  // A text that is no number finds no value: it would read as 0 and land on any empty cell.
  const std::optional<double> number = support::ParseNumber(searchText);
  if (!number) return -1;
  for (std::int32_t r = std::max(from, kFirstDataRow); r < grid_.Rows(); ++r) {
    const std::optional<double> value = support::ParseNumber(grid_.Text(r, col));
    if (value && std::fabs(*value - *number) < 0.1) return r;
  }
  return -1;
}

void GridEditor::GoTo(std::int32_t row) {
  grid_.SetRow(row);
  Click();
}

bool GridEditor::Find(const std::string& searchText) {
  const std::int32_t row = Search(searchText, 0);
  if (row < 0) {
    const std::string heading = support::TrimRightText(grid_.Text(0, grid_.Col()));
    context_.feedback.ShowMessage(searchText + "  in Col=" + heading + " Not Found");
    return false;
  }
  GoTo(row);
  return true;
}

bool GridEditor::Next(const std::string& searchText) {
  const std::int32_t row = Search(searchText, grid_.Row() + 1);
  if (row < 0) {
    context_.feedback.ShowMessage("Not Found");
    return false;
  }
  GoTo(row);
  return true;
}

GridEditor::ColumnStatistics GridEditor::Statistics() const {
  ColumnStatistics statistics;
  const std::int32_t col = grid_.Col();
  for (std::int32_t r = kFirstDataRow; r < grid_.Rows(); ++r) {
    // A cell without a number counts as 0.
    const double v = support::Val(grid_.Text(r, col));
    statistics.sum += v;
    const auto single = static_cast<float>(v);
    if (!statistics.max || single > *statistics.max) statistics.max = single;
    if (!statistics.min || single < *statistics.min) statistics.min = single;
  }
  statistics.rows = std::max(grid_.Rows() - kFirstDataRow, 0);
  return statistics;
}

std::string GridEditor::Info() {
  const ColumnStatistics s = Statistics();
  auto number = [](const std::optional<float>& v) { return v ? support::Str(*v) : std::string(); };
  const std::string message = "Rows=" + support::Str(s.rows) + "\nSum=" + support::Str(s.sum) +
                              "\nMax=" + number(s.max) + "\nMin=" + number(s.min);
  context_.feedback.ShowMessage(message);
  return message;
}

}  // namespace duvra::tables
