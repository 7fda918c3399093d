#include "excel/design_workbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "acad/criteria_fields.h"
#include "catalogue/column_item.h"
#include "command/cancel.h"
#include "excel/workbook_columns.h"
#include "sheet/cell_text.h"
#include "support/numbers.h"
#include "support/single_decimal.h"

namespace duvra::excel {

namespace {

using model::CriteriaNumber;
using model::ProjectCriteria;
using sheet::Worksheet;

// A fixed-width field at its full width: a character never assigned counts as a blank.
template <int N>
std::string FullWidth(const support::FixedText<N>& field) {
  std::string text = field.Text();
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

// A record's 32-bit value as the number it stands for, without the float's binary tail.
void Number(Worksheet& sheet, int row, int column, float value) {
  sheet.SetNumber(row, column, support::SingleAsDecimal(value));
}

// A criterion in the kind it holds: a text read from a workbook goes back as that text.
void Criterion(Worksheet& sheet, int row, int column, const CriteriaNumber& value) {
  if (const std::string* text = value.Text())
    sheet.SetText(row, column, *text);
  else if (value)
    sheet.SetNumber(row, column, *value);
}

using catalogue::ColumnItem;

// The headings of the catalogue's columns as the project names them.
std::vector<ColumnItem> CatalogueHeadings(const ProjectCriteria& criteria) {
  std::vector<ColumnItem> items = catalogue::MakeColumnItems();
  catalogue::FillColumnHeadings(items, criteria);
  return items;
}

// Both heading rows of a sheet's columns: a column of no catalogue code has its own heading in row
// 1. The rows are written in order and each left to right, every cell after those before it: the
// sheet then appends them without sorting its cells.
template <class Column>
void WriteHeadings(Worksheet& sheet, std::span<const Column> columns,
                   const std::vector<ColumnItem>& items) {
  for (int row = 1; row <= 2; ++row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto code = static_cast<std::size_t>(columns[c].code);
      if (code != 0) {
        sheet.SetText(row, ColumnOfEntry(c),
                      FullWidth(row == 1 ? items[code].heading1 : items[code].heading2));
      } else if constexpr (requires { columns[c].heading; }) {
        if (row == 1) sheet.SetText(row, ColumnOfEntry(c), std::string(columns[c].heading));
      }
    }
  }
}

}  // namespace

double SingleDecimals::Of(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  Entry& entry = entries_[(bits * 0x9E3779B9u) >> (32 - kIndexBits)];
  if (!entry.filled || entry.bits != bits) {
    entry.decimal = support::SingleAsDecimal(value);
    entry.bits = bits;
    entry.filled = true;
  }
  return entry.decimal;
}

namespace {

// A line's field as its cell holds it: a text at its full width, a number as the number it stands
// for.
sheet::CellValue SewerCell(const SewerColumn& column, const model::SewerLine& line,
                           SingleDecimals& decimals) {
  return WithSewerField(column, line, [&decimals](const auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, float>)
      return sheet::CellValue::Number(decimals.Of(field));
    else if constexpr (std::is_same_v<Field, std::int16_t>)
      return sheet::CellValue::Number(field);
    else
      return sheet::CellValue::Text(FullWidth(field));
  });
}

}  // namespace

std::vector<std::string> DesignSheetNames() { return {kSewerSheet, kDiameterSheet, kProjectSheet}; }

SewerSheetRows::SewerSheetRows(const model::NetworkTables& network, const ProjectCriteria& criteria)
    : network_(network), name_(kSewerSheet), headings_(kSewerSheet) {
  WriteHeadings(headings_, SewerColumns(), CatalogueHeadings(criteria));
}

std::size_t SewerSheetRows::RowCount() const {
  return headings_.Rows().size() + static_cast<std::size_t>(std::max(network_.lineCount, 0));
}

std::optional<sheet::CellRange> SewerSheetRows::Range() const {
  std::optional<sheet::CellRange> range = headings_.UsedRange();
  if (network_.lineCount <= 0) return range;
  // Every line fills every column.
  const sheet::CellRange lines{kFirstTableRow, ColumnOfEntry(0),
                               network_.lineCount + kFirstTableRow - 1,
                               ColumnOfEntry(SewerColumns().size() - 1)};
  if (!range) return lines;
  return sheet::CellRange{
      std::min(range->firstRow, lines.firstRow), std::min(range->firstColumn, lines.firstColumn),
      std::max(range->lastRow, lines.lastRow), std::max(range->lastColumn, lines.lastColumn)};
}

const sheet::Worksheet::Row& SewerSheetRows::RowAt(std::size_t index) {
  const std::vector<sheet::Worksheet::Row>& headings = headings_.Rows();
  if (index < headings.size()) return headings[index];
  const std::size_t i = index - headings.size() + 1;
  const model::SewerLine& line = network_.sewerLines[i];
  const std::span<const SewerColumn> columns = SewerColumns();
  row_.number = static_cast<int>(i) + kFirstTableRow - 1;
  row_.cells.resize(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    row_.cells[c] =
        sheet::Worksheet::Cell{ColumnOfEntry(c), SewerCell(columns[c], line, decimals_)};
  return row_;
}

void WriteSewerSheet(Worksheet& sheet, const model::NetworkTables& network,
                     const ProjectCriteria& criteria) {
  sheet.Clear();
  SewerSheetRows rows(network, criteria);
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const Worksheet::Row& row = rows.RowAt(r);
    for (const Worksheet::Cell& cell : row.cells) {
      sheet::CellValue value = cell.value;
      sheet.Append(row.number, cell.column, std::move(value));
    }
  }
}

void WriteDiameterSheet(Worksheet& sheet, const model::NetworkTables& network,
                        const ProjectCriteria& criteria, command::Feedback* feedback) {
  std::optional<command::ProgressMeter> progress;
  if (feedback != nullptr) progress.emplace(*feedback, command::ProgressMeter::Panel::Hidden);
  sheet.Clear();
  const std::span<const DiameterColumn> columns = DiameterColumns();
  WriteHeadings(sheet, columns, CatalogueHeadings(criteria));
  const std::int32_t count =
      std::min<std::int32_t>(network.diameterCount, model::NetworkTables::kMaxDiameterCount);
  for (std::int32_t j = 1; j <= count; ++j) {
    const model::DiameterRow& d = network.diameterTable[static_cast<std::size_t>(j)];
    const int row = j + kFirstTableRow - 1;
    for (std::size_t c = 0; c < columns.size(); ++c)
      Number(sheet, row, ColumnOfEntry(c), d.*columns[c].field);
    if (progress) progress->Show(j, count);
  }
}

namespace {

// True when the cell is written and read with the criteria as they are: a cell of a curve or a
// non-curve mode only while its row's mode is that.
bool OnSheet(const acad::criteria::SheetCell& cell, const ProjectCriteria& c) {
  return cell.mode == nullptr || (c.*cell.mode == acad::criteria::kCurveMode) == cell.curve;
}

// A criterion's cell written in the kind its member holds.
struct WriteCell {
  Worksheet& sheet;
  const acad::criteria::SheetCell& cell;
  const ProjectCriteria& c;
  void operator()(std::string ProjectCriteria::*member) const {
    sheet.SetText(cell.row, cell.column, c.*member);
  }
  void operator()(CriteriaNumber ProjectCriteria::*member) const {
    Criterion(sheet, cell.row, cell.column, c.*member);
  }
  void operator()(std::int16_t ProjectCriteria::*member) const {
    sheet.SetNumber(cell.row, cell.column, c.*member);
  }
  template <class Other>
  void operator()(Other) const {}  // no other kind has a cell
};

}  // namespace

void WriteProjectSheet(Worksheet& sheet, const ProjectCriteria& c) {
  sheet.Clear();
  for (const acad::criteria::Criterion& criterion : acad::criteria::kCriteria) {
    const acad::criteria::SheetCell& cell = criterion.sheet;
    if (cell.row == 0) continue;
    if (cell.label != nullptr) sheet.SetText(cell.row, 1, cell.label);
    if (OnSheet(cell, c)) std::visit(WriteCell{sheet, cell, c}, criterion.item.member);
  }
}

sheet::Workbook BuildDesignWorkbook(const model::NetworkTables& network,
                                    const ProjectCriteria& criteria) {
  sheet::Workbook workbook;
  WriteSewerSheet(workbook.AddSheet(kSewerSheet), network, criteria);
  WriteDiameterSheet(workbook.AddSheet(kDiameterSheet), network, criteria);
  WriteProjectSheet(workbook.AddSheet(kProjectSheet), criteria);
  workbook.SetActiveSheet(kProjectSheet);
  return workbook;
}

}  // namespace duvra::excel

// --- Reading -------------------------------------------------------------------------------------

namespace duvra::excel {

namespace {

using sheet::CellKind;
using sheet::CellValue;
using Kind = DesignReadError::Kind;

std::string Where(const Worksheet& sheet, int row, int column) {
  return "sheet \"" + sheet.Name() + "\", cell " + sheet::CellReference(row, column);
}

// A cell's value as text; a number in its shortest form that reads back as the same number.
std::string CellText(const CellValue& value) {
  switch (value.Kind()) {
    case CellKind::Empty: return {};
    case CellKind::Text: return value.AsText();
    case CellKind::Number: return sheet::NumberForXml(value.AsNumber());
    case CellKind::Boolean: return value.AsBoolean() ? "True" : "False";
  }
  return {};
}

template <int N>
void ReadText(support::FixedText<N>& field, const CellValue& value) {
  // Cut to N, padded with blanks; only the characters kept are read of a long text.
  if (value.Kind() == CellKind::Text)
    field.Assign(support::LeadingChars(value.AsText(), N));
  else
    field.Assign(CellText(value));
}

// The whole cell `value` at (row, column) as a number: empty gives 0, a text that is not one
// number is a failure.
double StrictNumber(const Worksheet& sheet, int row, int column, const CellValue& value) {
  switch (value.Kind()) {
    case CellKind::Empty: return 0.0;
    case CellKind::Number: return value.AsNumber();
    case CellKind::Boolean: return value.AsBoolean() ? -1.0 : 0.0;
    case CellKind::Text:
      if (const auto number = support::ParseNumber(value.AsText())) return *number;
      break;
  }
  throw DesignReadError(Kind::BadCell, Where(sheet, row, column) + " holds \"" +
                                           CellText(value).substr(0, 40) +
                                           "\", which is not a number");
}

// The number for a 32-bit field; one beyond the float range is refused, not stored as inf.
float FloatIn(const Worksheet& sheet, int row, int column, double number) {
  if (const auto value = support::ToFloat(number)) return *value;
  throw DesignReadError(Kind::BadCell, FloatRangeRefusal(sheet, row, column));
}

// Where a cell of a table row is, for a message.
std::string LineOfRow(const Worksheet& sheet, int row) {
  const int entry = row - kFirstTableRow + 1;
  return (sheet.Name() == kDiameterSheet ? "row " : "line ") + std::to_string(entry);
}

// A number cell `value` at (row, column) read by its kind; one that cannot be read is gathered
// in `unread` (and read as 0: the read is refused at its end). The line is named only for a cell
// that is refused.
float CellNumber(const Worksheet& sheet, int row, int column, const CellValue& value,
                 ColumnCell cell, UnreadNumbers& unread) {
  const bool whole = cell == ColumnCell::WholeNumber;
  if (!NumberCellFault(value, whole).empty()) {
    unread.Check(sheet, row, column, LineOfRow(sheet, row), whole);
    return 0.0f;
  }
  if (whole) return FloatIn(sheet, row, column, StrictNumber(sheet, row, column, value));
  return FloatIn(sheet, row, column, LeadingCellNumber(value));
}

std::int16_t Integer(const Worksheet& sheet, int row, int column, const CellValue& value) {
  // An empty text is no number (a number place read from it would be 0 without a word).
  if (value.Kind() == CellKind::Text && support::TrimText(value.AsText()).empty()) {
    throw DesignReadError(
        Kind::BadCell, Where(sheet, row, column) + " holds an empty text, which is not a number");
  }
  const double number = StrictNumber(sheet, row, column, value);
  if (const auto rounded = support::RoundToInt16(number)) return *rounded;
  throw DesignReadError(Kind::BadCell, Where(sheet, row, column) + " holds " + CellText(value) +
                                           ", which is outside -32768..32767");
}

// A criterion takes the cell as it is: a number stays a number, a text stays that text, an empty
// cell leaves the criterion unset.
CriteriaNumber AsIs(const Worksheet& sheet, int row, int column) {
  const CellValue value = sheet.Value(row, column);
  switch (value.Kind()) {
    case CellKind::Empty: return std::nullopt;
    case CellKind::Number: return value.AsNumber();
    case CellKind::Boolean: return value.AsBoolean() ? -1.0 : 0.0;
    case CellKind::Text:
      if (value.AsText().empty()) return std::nullopt;
      return CriteriaNumber::FromText(value.AsText());
  }
  return std::nullopt;
}

// A criterion's cell read in the kind its member holds.
struct ReadCell {
  const Worksheet& sheet;
  const acad::criteria::Criterion& criterion;
  ProjectCriteria& c;
  void operator()(std::string ProjectCriteria::*member) const {
    c.*member = CellText(sheet.Value(criterion.sheet.row, criterion.sheet.column));
  }
  void operator()(CriteriaNumber ProjectCriteria::*member) const {
    c.*member = AsIs(sheet, criterion.sheet.row, criterion.sheet.column);
  }
  void operator()(std::int16_t ProjectCriteria::*member) const {
    const int row = criterion.sheet.row;
    const int column = criterion.sheet.column;
    c.*member = Integer(sheet, row, column, sheet.Value(row, column));
  }
  template <class Other>
  void operator()(Other) const {}  // no other kind has a cell
};

const Worksheet& NeededSheet(const sheet::Workbook& workbook, const char* name) {
  const Worksheet* sheet = workbook.FindSheet(name);
  if (sheet == nullptr)
    throw DesignReadError(Kind::Missing, std::string("the workbook has no sheet \"") + name + "\"");
  return *sheet;
}

bool IsEndMark(const CellValue& value) {
  return value.Kind() == CellKind::Text && value.AsText() == "END";
}

// Row `row` ends a table: "END" in column 1, or columns 1..`columns` all empty.
bool EndsTable(const Worksheet& sheet, int row, int columns) {
  if (IsEndMark(sheet.Value(row, 1))) return true;
  for (int column = 1; column <= columns; ++column) {
    if (!sheet.Value(row, column).IsBlank()) return false;
  }
  return true;
}

// A line's field from its cell `value` at (row, column), as strictly as the column's cell kind
// reads.
void ReadSewerCell(const Worksheet& sheet, int row, int column, const CellValue& value,
                   const SewerColumn& cell, model::SewerLine& line, UnreadNumbers& unread) {
  WithSewerField(cell, line, [&](auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, float>) {
      field = CellNumber(sheet, row, column, value, cell.cell, unread);
    } else if constexpr (std::is_same_v<Field, std::int16_t>) {
      field = Integer(sheet, row, column, value);
    } else {
      ReadText(field, value);
    }
  });
}

void ReadLine(const Worksheet& sheet, int row, model::SewerLine& line, UnreadNumbers& unread) {
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int column = ColumnOfEntry(c);
    ReadSewerCell(sheet, row, column, sheet.Value(row, column), columns[c], line, unread);
  }
}

void ReadDiameterRow(const Worksheet& sheet, int row, model::DiameterRow& d,
                     UnreadNumbers& unread) {
  const std::span<const DiameterColumn> columns = DiameterColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int column = ColumnOfEntry(c);
    d.*columns[c].field =
        CellNumber(sheet, row, column, sheet.Value(row, column), columns[c].cell, unread);
  }
}

// A criterion's value put back as it was before its cell was read.
struct PutBack {
  const ProjectCriteria& before;
  ProjectCriteria& c;
  template <class T>
  void operator()(T ProjectCriteria::*member) const {
    c.*member = before.*member;
  }
  void operator()(std::monostate) const {}
};

// The cells are read row by row, left to right: a row's mode comes before the cells it selects.
// A cell whose value the criterion refuses (the rule of the project form: a text without a
// leading number, a decimal comma, a value outside the rule) leaves the criterion as it was and
// is named in `faults` with the value kept.
void ReadProject(const Worksheet& sheet, ProjectCriteria& c, std::string& faults) {
  std::vector<const acad::criteria::Criterion*> cells;
  for (const acad::criteria::Criterion& criterion : acad::criteria::kCriteria) {
    if (criterion.sheet.row != 0) cells.push_back(&criterion);
  }
  std::sort(cells.begin(), cells.end(), [](const auto* a, const auto* b) {
    return std::pair(a->sheet.row, a->sheet.column) < std::pair(b->sheet.row, b->sheet.column);
  });
  const ProjectCriteria before = c;
  for (const acad::criteria::Criterion* criterion : cells) {
    if (!OnSheet(criterion->sheet, c)) continue;
    std::visit(ReadCell{sheet, *criterion, c}, criterion->item.member);
    const std::string fault = acad::criteria::StoredFault(*criterion, c);
    if (fault.empty()) continue;
    const std::string given = acad::criteria::StoredText(*criterion, c);
    std::visit(PutBack{before, c}, criterion->item.member);
    faults += "\ncell " + sheet::CellReference(criterion->sheet.row, criterion->sheet.column) +
              ": " +
              acad::criteria::RefusalText(*criterion, acad::criteria::CriterionName(*criterion),
                                          given, fault, c);
  }
  if (!faults.empty()) {
    faults = "The sheet \"" + sheet.Name() +
             "\" holds criteria the design cannot use; each keeps the value it had:" + faults +
             "\nWrite the values wanted in those cells, save the workbook and Get Excel again.";
  }
}

// The line table of a whole sheet "sewer".
void ReadLines(const Worksheet& sewer, DesignReadProgress& progress, DesignTables& tables,
               UnreadNumbers& unread) {
  // The first row at or below the table's first row that ends it; the used range bounds the
  // search, the row below the last used one being empty.
  const int lastUsed = sewer.UsedRange() ? sewer.UsedRange()->lastRow : 0;
  int end = kFirstTableRow;
  while (end <= lastUsed && !EndsTable(sewer, end, 4)) ++end;
  tables.endRow = end;
  tables.lineCount = end - kFirstTableRow;
  progress.LinesCounted(tables.lineCount);
  tables.lines.assign(static_cast<std::size_t>(end) + 1, model::SewerLine{});
  for (int row = kFirstTableRow; row < end; ++row) {
    progress.LineRow(row, end);
    model::SewerLine& line = tables.lines[static_cast<std::size_t>(row - kFirstTableRow + 1)];
    ReadLine(sewer, row, line, unread);
  }
  progress.LineRow(end, end);
}

// The characters a text field of N takes from a cell, as ReadText assigns them, less the trailing
// blanks the field's padding gives back: a blank is a byte of its own in UTF-8, never part of a
// longer sequence, so the characters before it decode the same with or without it.
template <int N>
void AppendFieldText(std::string& record, const CellValue& value) {
  static_assert(4 * N <= 255, "a field's characters take at most four bytes each");
  std::string other;
  std::string_view text;
  if (value.Kind() == CellKind::Text) {
    text = support::LeadingChars(value.AsText(), N);
  } else {
    other = CellText(value);
    text = support::LeadingChars(other, N);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  record.push_back(static_cast<char>(text.size()));
  record.append(text);
}

template <class Number>
void AppendNumber(std::string& record, Number value) {
  char bytes[sizeof(Number)];
  std::memcpy(bytes, &value, sizeof(Number));
  record.append(bytes, sizeof(Number));
}

// One line's fields from the record at the front of `rest`, which is then moved past it.
void ReadStagedLine(std::string_view& rest, model::SewerLine& line) {
  for (const SewerColumn& column : SewerColumns()) {
    WithSewerField(column, line, [&](auto& field) {
      using Field = std::remove_cvref_t<decltype(field)>;
      if constexpr (std::is_arithmetic_v<Field>) {
        std::memcpy(&field, rest.data(), sizeof(Field));
        rest.remove_prefix(sizeof(Field));
      } else {
        const auto length = static_cast<unsigned char>(rest.front());
        field.Assign(rest.substr(1, length));
        rest.remove_prefix(1 + std::size_t{length});
      }
    });
  }
}

// The cells of one row of a sheet, as Worksheet::Value gives them, for a reader that goes left
// to right: each is found after the one before, not looked up afresh.
class CellsOfRow {
 public:
  CellsOfRow(const Worksheet& sheet, int row) {
    const std::vector<Worksheet::Row>& rows = sheet.Rows();
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), row,
                         [](const Worksheet::Row& x, int number) { return x.number < number; });
    if (found != rows.end() && found->number == row) cells_ = found->cells;
  }
  // The value at `column`, a column right of the one asked before.
  const CellValue& At(int column) {
    while (!cells_.empty() && cells_.front().column < column) cells_ = cells_.subspan(1);
    if (!cells_.empty() && cells_.front().column == column) return cells_.front().value;
    return empty_;
  }

 private:
  std::span<const Worksheet::Cell> cells_;
  CellValue empty_;
};

}  // namespace

void StagedLines::Add(const Worksheet& sheet, int row) {
  record_.clear();
  CellsOfRow cells(sheet, row);
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int column = ColumnOfEntry(c);
    const CellValue& value = cells.At(column);
    WithSewerField(columns[c], scratch_, [&](auto& field) {
      using Field = std::remove_cvref_t<decltype(field)>;
      if constexpr (std::is_arithmetic_v<Field>) {
        ReadSewerCell(sheet, row, column, value, columns[c], scratch_, unread_);
        AppendNumber(record_, field);
      } else {
        AppendFieldText<Field::kWidth>(record_, value);
      }
    });
  }
  if (pieces_.empty() || pieces_.back().size() + record_.size() > kPieceBytes) {
    pieces_.emplace_back().reserve(kPieceBytes);
  }
  pieces_.back().append(record_);
  ++count_;
}

void StagedLines::MoveInto(model::SewerLineTable& lines) {
  std::size_t i = 1;
  for (std::string& piece : pieces_) {
    for (std::string_view rest = piece; !rest.empty();) ReadStagedLine(rest, lines.at(i++));
    std::string().swap(piece);
  }
  pieces_.clear();
  count_ = 0;
}

bool SewerRowsRead::Wants(const std::string& sheetName) {
  if (claimed_ || !sheet::SameSheetName(sheetName, kSewerSheet)) return false;
  claimed_ = true;
  sheetName_ = sheetName;
  row_.emplace(sheetName);
  return true;
}

// The same table the whole sheet gives: the lines of the rows from the first table row up to the
// first row that holds "END" in column 1 or nothing in columns 1 to 4 (a row not given is empty).
void SewerRowsRead::Take(const Worksheet::Row& row) {
  if (end_ || row.number < kFirstTableRow) return;
  if (row.number > nextRow_) {
    EndAt(nextRow_);
    return;
  }
  row_->HoldRow(row);
  if (EndsTable(*row_, row.number, 4)) {
    EndAt(row.number);
    return;
  }
  if (!error_) {
    try {
      lines_.Add(*row_, row.number);
    } catch (const DesignReadError& error) {
      error_ = error;
      errorRow_ = row.number;
    }
  }
  ++nextRow_;
}

void SewerRowsRead::EndAt(int row) {
  end_ = row;
  row_.reset();
}

void SewerRowsRead::Unordered() {
  row_.emplace(sheetName_);
  lines_ = StagedLines();
  nextRow_ = kFirstTableRow;
  end_.reset();
  error_.reset();
  errorRow_ = 0;
}

DesignTables ReadDesignWorkbook(const sheet::Workbook& workbook, const ProjectCriteria& criteria,
                                DesignReadProgress& progress, SewerRowsRead* sewerRows) {
  DesignTables tables;
  UnreadNumbers unread;
  const Worksheet& sewer = NeededSheet(workbook, kSewerSheet);
  progress.SewerFound();
  if (sewerRows != nullptr && sewerRows->Streamed()) {
    const int end = sewerRows->end_.value_or(sewerRows->nextRow_);
    tables.endRow = end;
    tables.lineCount = end - kFirstTableRow;
    progress.LinesCounted(tables.lineCount);
    for (int row = kFirstTableRow; row < end; ++row) {
      progress.LineRow(row, end);
      if (sewerRows->error_ && row == sewerRows->errorRow_) throw *sewerRows->error_;
    }
    progress.LineRow(end, end);
    unread = sewerRows->lines_.Unread();
    tables.staged = std::move(sewerRows->lines_);
  } else {
    ReadLines(sewer, progress, tables, unread);
  }

  const Worksheet& diameter = NeededSheet(workbook, kDiameterSheet);
  progress.DiameterStarted();
  tables.diameterRows.assign(1, model::DiameterRow{});
  // A row ends the table when all its columns but the last are empty.
  const int diameterEndColumns = static_cast<int>(DiameterColumns().size()) - 1;
  for (int row = kFirstTableRow;; ++row) {
    progress.DiameterRow(row - kFirstTableRow);
    if (EndsTable(diameter, row, diameterEndColumns)) break;
    if (row - kFirstTableRow + 1 > model::NetworkTables::kMaxDiameterCount) {
      throw DesignReadError(Kind::Missing,
                            "the sheet \"diameter\" holds more than 20 rows before its end");
    }
    ReadDiameterRow(diameter, row, tables.diameterRows.emplace_back(), unread);
  }
  if (!unread.Empty()) {
    throw DesignReadError(Kind::BadCell,
                          unread.Message("Nothing of the workbook was taken. Write numbers with "
                                         "\".\" as the decimal point in those cells, save the "
                                         "workbook and Get Excel again."));
  }
  tables.diameterCount = static_cast<std::int32_t>(tables.diameterRows.size()) - 1;

  const Worksheet& project = NeededSheet(workbook, kProjectSheet);
  progress.ProjectStarted();
  tables.criteria = criteria;
  ReadProject(project, tables.criteria, tables.criteriaFaults);
  return tables;
}

void PutLinesInPlace(DesignTables& tables, model::SewerLineTable& lines) {
  if (!tables.lines.empty()) {
    lines = std::move(tables.lines);
    return;
  }
  model::SewerLineTable fresh;
  const auto size = static_cast<std::size_t>(std::max(tables.endRow, 0)) + 1;
  // Taken while the old table is held, and not yet written: a table mapped fresh is already zero.
  fresh.reserve(size);
  fresh.resize(size);
  model::SewerLineTable().swap(lines);
  tables.staged.MoveInto(fresh);
  lines = std::move(fresh);
}

}  // namespace duvra::excel
