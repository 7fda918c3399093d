#include "tables/grid_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "acad/diameter_circles.h"
#include "acad/log_text.h"
#include "acad/sewer_records.h"
#include "catalogue/column_values.h"
#include "command/feedback.h"
#include "support/disk_file.h"
#include "support/encoding.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "tables/depth_report.h"
#include "tables/text_report.h"
#include "ui/service.h"

namespace duvra::tables {

namespace {

constexpr int kColumnWidthTwips = 1200;  // every value column
constexpr std::int32_t kFirstDataRow = Grid::kFixedRows;

// Codes 37 and 38: ground levels at the upstream and downstream end of a line.
constexpr int kGroundUp = 37;
constexpr int kGroundDown = 38;

bool SlotTaken(float value) {
  const double v = std::fabs(static_cast<double>(value));
  return (v > 0 && v < 72) || (v > 106 && v < 120);
}

// A cell of the comma-separated file: as it is, or quoted when it holds a comma, a quote or a
// line break, so that a reader sees one field.
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

GridEditor::GridEditor(acad::AcadContext& context, const model::ProgramFolders* folders)
    : context_(context), columnItems_(catalogue::MakeColumnItems()) {
  catalogue::FillColumnHeadings(columnItems_, context_.criteria);
  if (folders != nullptr) {
    const auto location = model::LocateSettingsFile(context_.panel.settingsPath, *folders);
    if (!location.readFrom.empty()) {
      const model::SettingsFileRead read = model::ReadSettingsFile(
          location.readFrom, model::kFirstColumnListSlot + model::kColumnListCount - 1);
      if (read.image) {
        for (int row = 0; row < model::kColumnListCount; ++row) {
          context_.settings.columnLists[static_cast<std::size_t>(row)] =
              read.image->ReadColumnList(row);
        }
      }
    }
  }
  grid_.onEnterCell = [this] {
    if (!loading_) EnterCell();
  };
  viewer_.onZoom = [this] { Click(); };
  viewer_.onClick = [this] { Click(); };
  undoList_.resize(1);
}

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
    return kind_ == TableKind::diameter || kind_ == TableKind::lateral;
  }
  return true;
}

void GridEditor::HideButtons(std::initializer_list<GridButton> buttons) {
  for (GridButton button : buttons) hidden_[static_cast<std::size_t>(button)] = true;
}

void GridEditor::ControlsChanged() {
  if (onControlsChanged) onControlsChanged();
}

bool GridEditor::LineTable() const {
  return kind_ == TableKind::line || kind_ == TableKind::output || kind_ == TableKind::asbuilt;
}

void GridEditor::Note(const std::string& note) {
  if (loggedNotes_.insert(note).second) acad::LogText(context_.ui, note);
}

// --- Filling ---------------------------------------------------------------------------------

std::string GridEditor::Value(int code, std::int32_t record) {
  const int column = std::abs(code);
  if (column >= static_cast<int>(columnItems_.size())) return {};
  catalogue::ColumnItem& item = columnItems_[static_cast<std::size_t>(column)];
  item.value = "";
  engine::EngineContext engine = context_.Engine();
  catalogue::GetColumnValue(engine, context_.settings, column, record, columnItems_);
  // The item keeps its text trimmed on the left; the cell's is trimmed on both sides. Both are
  // taken from the field's characters: a table file formats every cell.
  const std::u32string_view chars = item.value.Chars();
  std::size_t first = 0;
  while (first < chars.size() && support::IsBlankChar(chars[first])) ++first;
  std::size_t end = chars.size();
  while (end > first && support::IsBlankChar(chars[end - 1])) --end;
  std::string text = support::EncodeUtf8(chars.substr(first, end - first));
  if (first > 0) {
    std::array<char32_t, decltype(item.value)::kWidth> left{};
    const std::u32string_view rest = chars.substr(first);
    std::copy(rest.begin(), rest.end(), left.begin());
    item.value.Assign(std::u32string_view(left.data(), rest.size()));
  }
  return text;
}

std::string GridEditor::CellText(std::int32_t row, std::int32_t col) {
  if (row < kFirstDataRow) return {};
  if (col == 0) return support::NumberText(static_cast<long long>(row - 1));
  const auto column = static_cast<std::size_t>(col - 1);
  if (column >= codes_.size()) return {};
  return Value(codes_[column], row - 1);
}

// The values are formatted when a cell is read (a window shows a few rows of a table of many
// thousands); the progress bar steps through the columns as the table is laid out. The small
// tables without progress hold their texts from the start.
void GridEditor::WriteValues(const std::vector<int>& codes, bool progress) {
  codes_ = codes;
  grid_.SetSource([this](std::int32_t row, std::int32_t col) { return CellText(row, col); });
  if (!progress) {
    grid_.KeepAllTexts();
    return;
  }
  const auto n = static_cast<std::int32_t>(codes.size());
  for (std::int32_t c = 1; c <= n; ++c) {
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
  grid_.SetRows(filling.records + 2);
  grid_.SetCols(n + 1);
  grid_.ClearTexts();
  for (std::int32_t c = 1; c <= n; ++c) {
    columnItems_[static_cast<std::size_t>(c)].number =
        static_cast<std::int16_t>(filling.codes[static_cast<std::size_t>(c - 1)]);
  }
  if (filling.progress) context_.feedback.SetProgress(0);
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
  loading_ = false;
  ControlsChanged();
}

void GridEditor::mnusewer() {
  HideButtons({GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5,
               GridButton::MainTable, GridButton::Custom});
  std::vector<int> codes = {1, 2, 37, 38, 40, 54, 3};
  if (context_.criteria.population1Type != 3) codes.push_back(5);
  codes.push_back(7);
  if (context_.criteria.population2Type != 3) codes.push_back(9);
  codes.insert(codes.end(), {31, 32, 58, 41, 59});
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 0;
    Fill({TableKind::line, codes, context_.network.lineCount, true});
  });
}

namespace {

// The code a slot of a column list gives the button's table, or none when the table leaves
// the slot out. T4 holds its codes as floats, the others as whole numbers; the custom table
// shows no code above 58 in the low range.
std::optional<int> ReportCode(GridButton table, const model::ColumnList& slot) {
  if (table == GridButton::T4) {
    if (!SlotTaken(slot.t4)) return std::nullopt;
    return static_cast<int>(support::RoundHalfEven(static_cast<double>(slot.t4)));
  }
  int code = 0;
  int high = 71;
  switch (table) {
    case GridButton::T1: code = slot.t1; break;
    case GridButton::T2: code = slot.t2; break;
    case GridButton::T3: code = slot.t3; break;
    case GridButton::T5: code = slot.t5; break;
    case GridButton::Custom:
      code = slot.custom;
      high = 58;
      break;
    default: return std::nullopt;
  }
  const int column = std::abs(code);
  if ((column >= 1 && column <= high) || (column >= 107 && column <= 119)) return code;
  return std::nullopt;
}

}  // namespace

void GridEditor::LoadReportTable(GridButton table) {
  std::vector<int> codes;
  for (int slot = 1; slot < model::kColumnListCount; ++slot) {
    const std::optional<int> code =
        ReportCode(table, context_.settings.columnLists[static_cast<std::size_t>(slot)]);
    if (!code) continue;
    // A slot left out before a taken one shows an empty column.
    codes.resize(static_cast<std::size_t>(slot), 0);
    codes.back() = *code;
  }
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 0;
    Fill({TableKind::line, codes, context_.network.lineCount, true});
  });
}

void GridEditor::LoadUnderOpenBox(const std::function<void()>& load) {
  const bool open = box_.visible;
  const std::int32_t row = editRow_;
  const std::int32_t col = editCol_;
  // What was typed into the box belongs to the table it was typed in.
  if (open) EnterCell();
  load();
  if (!open) return;
  if (row < kFirstDataRow || row >= grid_.Rows() || col < 1 || col >= grid_.Cols()) {
    HideBox();
    return;
  }
  loading_ = true;
  grid_.SetCurrent(row, col);
  loading_ = false;
  Click();
}

void GridEditor::mnudia() {
  HideButtons({GridButton::T1, GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5,
               GridButton::MainTable, GridButton::Custom});
  std::vector<int> codes;
  switch (context_.panel.systemType) {
    case 0: codes = {60, 61, 62, 63, 64, 65, 66, 67, 101, 102}; break;
    case 1: codes = {60, 62, 63, 64, 65, 66, 67, 101, 102}; break;
    case 2: codes = {60, 62, 64, 65, 66, 67, 101, 102}; break;
    default: break;
  }
  HideBox();
  editRow_ = editCol_ = 2;
  Fill({TableKind::diameter, codes,
        std::clamp(context_.network.diameterCount, 0, model::NetworkTables::kMaxDiameterCount),
        false});
  box_.text = grid_.Text(2, 2);
  editOldText_ = box_.text;
  loading_ = true;
  grid_.SetRow(0);
  loading_ = false;
}

void GridEditor::mnulatral() {
  HideButtons({GridButton::Custom});
  std::vector<int> codes;
  for (int code = 88; code <= 99; ++code) codes.push_back(code);
  HideBox();
  editRow_ = editCol_ = 1;
  Fill({TableKind::lateral, codes, std::max(context_.engine.branchCount, 0), false});
  grid_.SetText(0, 0, " No.");
  box_.text = grid_.Text(1, 1);
  editOldText_ = box_.text;
  loading_ = true;
  grid_.SetRow(0);
  loading_ = false;
}

void GridEditor::LoadAsbuilt() {
  std::vector<int> codes;
  for (int code = 112; code <= 122; ++code) codes.push_back(code);
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 0;
    Fill({TableKind::asbuilt, codes, context_.network.lineCount, true});
  });
  viewer_.Resize(true);
}

void GridEditor::mnuout() {
  disabled_[static_cast<std::size_t>(MenuEntry::Copy)] = true;
  disabled_[static_cast<std::size_t>(MenuEntry::Cut)] = true;
  acad::LogText(context_.ui, "Output");
  std::vector<int> codes;
  for (int code = 1; code <= 59; ++code) codes.push_back(code);
  for (int code = 103; code <= 110; ++code) codes.push_back(code);
  for (int code = 68; code <= 71; ++code) codes.push_back(code);
  LoadUnderOpenBox([&] {
    editRow_ = editCol_ = 1;
    Fill({TableKind::output, codes, context_.network.lineCount, true});
    box_.text = grid_.Text(1, 1);
    editOldText_ = box_.text;
  });
  // The files are written as a command: the windows repaint at each move of the progress bar
  // while their input waits.
  const ui::CommandScope scope(context_.ui);
  // One place for both files: the depth report goes beside the table file, under its name.
  const std::optional<std::filesystem::path> csv =
      ReportPath(context_.session.acadDoc, "csv", "Save the output table", context_.ui);
  if (!csv) {
    acad::LogText(context_.ui, "The output table file and the depth report were not written.");
  } else if (WriteOutputFile(csv->string())) {
    WriteDepthReport(context_, std::filesystem::path(*csv).replace_extension(".out"));
  }
  context_.feedback.SetProgress(0);
}

std::string GridEditor::OutputFileName() const {
  const cad::Document* document = context_.session.acadDoc;
  if (document == nullptr || document->IsClosed() || document->Path().empty()) return {};
  return (std::filesystem::path(document->Path()) / ReportFileName(document->Name(), "csv"))
      .string();
}

bool GridEditor::WriteOutputFile(const std::string& path) {
  bool written = true;
  try {
    support::ReplacingFile file(path);
    // Written row by row: the file's text is never held whole, and cells no window showed are
    // formatted only here.
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk;
    command::ProgressMeter progress(context_.feedback, command::ProgressMeter::Panel::Hidden);
    const std::int32_t rows = grid_.Rows();
    for (std::int32_t r = 0; r < rows; ++r) {
      progress.Show(r, rows);
      for (std::int32_t c = 1; c < grid_.Cols(); ++c) {
        AppendCsvField(chunk, grid_.Text(r, c));
        chunk += ',';
      }
      chunk += "\r\n";
      if (chunk.size() >= kChunk || r + 1 == rows) {
        file.Write(support::Utf8ToWindows1252(chunk));
        chunk.clear();
      }
    }
    file.Commit();
  } catch (const support::ReplaceFileError&) {
    written = false;
  }
  context_.feedback.SetProgress(0);
  if (!written) {
    const std::string message = "The output table file " + path +
                                " could not be written; the depth report was not written.";
    acad::LogText(context_.ui, message);
    context_.ui.message(message);
  }
  return written;
}

// --- Tables into the drawing -----------------------------------------------------------------

bool GridEditor::mnusetdia() {
  return acad::mnusetdia(context_.session, context_.network, context_.ui);
}

void GridEditor::mnusetsewer() {
  acad::mnusetsewer(context_.session, context_.network, context_.ui);
}

// --- The cell under edit ------------------------------------------------------------------------

void GridEditor::PlaceBox() {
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
  if (!inv1 || !length || !inv2 || !gr1 || !gr2 || !diameter) return false;
  const double F = support::Fix(*inv1);
  const float yI1 = static_cast<float>(500.0 - 10.0 * (F - *inv1));
  const float yI2 = static_cast<float>(yI1 - 10.0 * (*inv1 - *inv2));
  sketchValue1 = yI1 + 10.0 * (*gr1 - *inv1);
  sketchValue2 = yI2 + 10.0 * (*gr2 - *inv2);
  sketchValue3 = yI1 + *diameter / 100.0;
  sketchValue4 = yI2 + *diameter / 100.0;
  const float w = static_cast<float>(std::hypot(*length, *length));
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
  for (std::int32_t i = -60; i <= n; i += 20) {
    line(10, 500 - i, 2.0 * w + 50, 500 - i, 5);
    text(10, 507 - i, 3, 0.5, 0, support::NumberText(F - i / 10.0));
    if (i + 20 > 32767) return false;  // the level count's limit
  }
  line(30, 600, 30, yb, 4);
  line(w + 30.0, 600, w + 30.0, yb, 4);
  line(30, yI1, w + 30.0, yI2, 6);
  line(30, sketchValue1, w + 30.0, sketchValue2, 2);
  line(30, sketchValue3, w + 30.0, sketchValue4, 6);
  text(24, 570, 3, 0.5, 90, grid_.Text(row, 1));
  text(w + 24.0, 570, 3, 0.5, 90, grid_.Text(row, 2));
  text(w / 2.0 + 24.0, 600, 1, 0.8, 0, support::NumberText(static_cast<long long>(row)));
  text(w / 2.0 + 24.0, 570, 3, 0.5, 0, "D=" + grid_.Text(row, 8));
  text(w / 2.0 + 24.0, 580, 3, 0.5, 0, "L=" + grid_.Text(row, 5));
  text(w / 2.0 + 24.0, 560, 3, 0.5, 0, "S=" + grid_.Text(row, 9));
  text(30, yb, 3, 0.5, 90, level(*inv1));
  text(w + 30.0, yb, 3, 0.5, 90, level(*inv2));
  text(24, yb, 3, 0.5, 90, level(*gr1));
  text(w + 24.0, yb, 3, 0.5, 90, level(*gr2));
  return true;
}

// --- Editing ---------------------------------------------------------------------------------

void GridEditor::CommitCell(std::int32_t row, std::int32_t col, const std::string& text) {
  // The heading rows and the number column hold no record.
  if (row < kFirstDataRow || row >= grid_.Rows() || col < 1 || col >= grid_.Cols()) return;
  const int code = std::abs(ColumnCode(col));
  if (code >= static_cast<int>(columnItems_.size())) return;
  columnItems_[static_cast<std::size_t>(code)].value = text;
  engine::EngineContext engine = context_.Engine();
  const auto& lines = context_.session.lineObjects;
  entities_.assign(lines.begin(), lines.end());
  const catalogue::ColumnEdit edit =
      catalogue::SetColumnValue(engine, context_.settings, entities_, code, row - 1, columnItems_);
  for (const std::string& note : edit.notes) Note(note);
  if (code == kGroundUp || code == kGroundDown) RefreshGroundNeighbours(row, code);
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
    if (code == kGroundUp) {
      if (const engine::LineLink* up = link(own->mainUpLine)) {
        lines = {own->mainUpLine, up->sideLine1, up->sideLine2};
      }
    } else {
      lines = {own->downLine};
    }
  }
  for (std::int32_t c = 1; c < grid_.Cols(); ++c) {
    const int shown = std::abs(ColumnCode(c));
    if (shown != kGroundUp && shown != kGroundDown) continue;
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
    if (range.left == range.right && range.left != grid_.Cols() - 1) {
      grid_.SetCol(grid_.Col() + 1);
    }
    Click();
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

void GridEditor::frm7upDATE() {
  EnterCell();
  if (kind_ != TableKind::diameter && kind_ != TableKind::lateral) return;
  bool changed = false;
  if (kind_ == TableKind::diameter) {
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
  if (kind_ == TableKind::diameter && changed) mnusetdia();
}

// The diameter records follow a row inserted into or removed from the grid, so that every other
// row keeps its full values and is stored again only when its cells are edited.
void GridEditor::ShiftDiameterRecords(std::int32_t gridRow, bool insert) {
  if (kind_ != TableKind::diameter) return;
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
  if (kind_ == TableKind::diameter) {
    context_.network.diameterTable = entry.diameterRows;
    context_.network.diameterAuxTable = entry.diameterAuxRows;
  }
  if (sameShape) CommitChangedCells(before, all);
  ShowUndoState();
  Click();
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
}

void GridEditor::RenumberRows() {
  for (std::int32_t r = kFirstDataRow; r < grid_.Rows(); ++r) {
    grid_.SetText(r, 0, support::NumberText(static_cast<long long>(r - 1)));
  }
}

void GridEditor::InsertRow() {
  if (!MenuEnabled(MenuEntry::InsertRow)) return;
  if (kind_ == TableKind::diameter && grid_.Rows() - 2 >= model::NetworkTables::kMaxDiameterCount) {
    context_.ui.message("The diameter table holds at most 20 rows.");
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
    frm7upDATE();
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
    context_.ui.message(searchText + "  in Col=" + heading + " Not Found");
    return false;
  }
  GoTo(row);
  return true;
}

bool GridEditor::Next(const std::string& searchText) {
  const std::int32_t row = Search(searchText, grid_.Row() + 1);
  if (row < 0) {
    context_.ui.message("Not Found");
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
  context_.ui.message(message);
  return message;
}

}  // namespace duvra::tables
