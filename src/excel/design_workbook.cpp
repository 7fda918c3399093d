#include "excel/design_workbook.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "acad/criteria_fields.h"
#include "catalogue/column_item.h"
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

// The catalogue column behind each column of "sewer" (0: the lateral level, headed "Color").
constexpr std::array<int, kSewerColumns> kSewerCodes = {1, 2, 37, 38, 40, 41, 42, 31, 32, 3,  5,
                                                        7, 9, 54, 58, 59, 88, 0,  68, 69, 70, 71};
constexpr int kColourColumn = 18;

void WriteHeadings(Worksheet& sheet, std::span<const int> codes, const ProjectCriteria& criteria) {
  std::vector<catalogue::ColumnItem> items = catalogue::MakeColumnItems();
  catalogue::FillColumnHeadings(items, criteria);
  for (std::size_t c = 0; c < codes.size(); ++c) {
    const int column = static_cast<int>(c) + 1;
    if (codes[c] == 0) {
      sheet.SetText(1, column, "Color");
      continue;
    }
    const catalogue::ColumnItem& item = items[static_cast<std::size_t>(codes[c])];
    sheet.SetText(1, column, FullWidth(item.heading1));
    sheet.SetText(2, column, FullWidth(item.heading2));
  }
}

}  // namespace

std::vector<std::string> DesignSheetNames() { return {kSewerSheet, kDiameterSheet, kProjectSheet}; }

void WriteSewerSheet(Worksheet& sheet, const model::NetworkTables& network,
                     const ProjectCriteria& criteria, command::ProgressMeter* progress) {
  sheet.Clear();
  WriteHeadings(sheet, kSewerCodes, criteria);
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    const int row = i + kFirstTableRow - 1;
    sheet.SetText(row, 1, FullWidth(line.fromManhole));
    sheet.SetText(row, 2, FullWidth(line.toManhole));
    Number(sheet, row, 3, line.groundUp);
    Number(sheet, row, 4, line.groundDown);
    Number(sheet, row, 5, line.length);
    Number(sheet, row, 6, line.invertUp);
    Number(sheet, row, 7, line.invertDown);
    Number(sheet, row, 8, line.diameter);
    Number(sheet, row, 9, line.slope);
    Number(sheet, row, 10, line.area1);
    Number(sheet, row, 11, line.pop1);
    Number(sheet, row, 12, line.area2);
    Number(sheet, row, 13, line.pop2);
    Number(sheet, row, 14, line.qAdd);
    Number(sheet, row, 15, line.minCover);
    sheet.SetText(row, 16, FullWidth(line.status));
    sheet.SetText(row, 17, FullWidth(line.lateralName));
    sheet.SetNumber(row, kColourColumn, line.lateralNumber);
    Number(sheet, row, 19, line.x1);
    Number(sheet, row, 20, line.y1);
    Number(sheet, row, 21, line.x2);
    Number(sheet, row, 22, line.y2);
    if (progress != nullptr) progress->Show(i, network.lineCount);
  }
}

void WriteDiameterSheet(Worksheet& sheet, const model::NetworkTables& network,
                        const ProjectCriteria& criteria, command::ProgressMeter* progress) {
  static constexpr std::array<int, kDiameterColumns> kCodes = {60, 61, 62, 63, 64, 65, 66, 67};
  sheet.Clear();
  WriteHeadings(sheet, kCodes, criteria);
  const std::int32_t count =
      std::min<std::int32_t>(network.diameterCount, model::NetworkTables::kMaxDiameterCount);
  for (std::int32_t j = 1; j <= count; ++j) {
    const model::DiameterRow& d = network.diameterTable[static_cast<std::size_t>(j)];
    const int row = j + kFirstTableRow - 1;
    Number(sheet, row, 1, d.diameter);
    Number(sheet, row, 2, d.minSlope);
    Number(sheet, row, 3, d.maxVelocity);
    Number(sheet, row, 4, d.maxHD);
    Number(sheet, row, 5, d.manningN);
    Number(sheet, row, 6, d.pipePrice);
    Number(sheet, row, 7, d.pipeConsCost);
    Number(sheet, row, 8, d.mhConsCost);
    if (progress != nullptr) progress->Show(j, count);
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

// No number is written with more characters than this; the rest of a longer text is not read.
constexpr int kNumberTextLimit = 1024;

// The leading number of the cell's text; 0 for an empty cell or a text without one.
double LeadingValue(const CellValue& value) {
  if (value.Kind() == CellKind::Number) return value.AsNumber();
  if (value.Kind() == CellKind::Text)
    return support::Val(support::LeadingChars(value.AsText(), kNumberTextLimit));
  return support::Val(CellText(value));
}

// The whole cell as a number: empty gives 0, a text that is no number is a failure.
double StrictNumber(const Worksheet& sheet, int row, int column) {
  const CellValue value = sheet.Value(row, column);
  switch (value.Kind()) {
    case CellKind::Empty: return 0.0;
    case CellKind::Number: return value.AsNumber();
    case CellKind::Boolean: return value.AsBoolean() ? -1.0 : 0.0;
    case CellKind::Text:
      if (value.AsText().empty()) return 0.0;
      if (const auto number = support::ParseNumber(value.AsText())) return *number;
      break;
  }
  throw DesignReadError(Kind::badCell, Where(sheet, row, column) + " holds \"" +
                                           CellText(value).substr(0, 40) +
                                           "\", which is not a number");
}

// The number for a 32-bit field; one beyond the float range is refused, not stored as inf.
float FloatIn(const Worksheet& sheet, int row, int column, double number) {
  if (const auto value = support::ToFloat(number)) return *value;
  throw DesignReadError(Kind::badCell, Where(sheet, row, column) + " holds " +
                                           CellText(sheet.Value(row, column)).substr(0, 40) +
                                           ", a number beyond the range this program stores (about "
                                           "-3.4E+38 to 3.4E+38)");
}

float Single(const Worksheet& sheet, int row, int column) {
  return FloatIn(sheet, row, column, StrictNumber(sheet, row, column));
}

float LeadingNumber(const Worksheet& sheet, int row, int column) {
  return FloatIn(sheet, row, column, LeadingValue(sheet.Value(row, column)));
}

std::int16_t Integer(const Worksheet& sheet, int row, int column) {
  const double number = StrictNumber(sheet, row, column);
  if (const auto value = support::RoundToInt16(number)) return *value;
  throw DesignReadError(Kind::badCell, Where(sheet, row, column) + " holds " +
                                           CellText(sheet.Value(row, column)) +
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
  const acad::criteria::SheetCell& cell;
  ProjectCriteria& c;
  void operator()(std::string ProjectCriteria::*member) const {
    c.*member = CellText(sheet.Value(cell.row, cell.column));
  }
  void operator()(CriteriaNumber ProjectCriteria::*member) const {
    c.*member = AsIs(sheet, cell.row, cell.column);
  }
  void operator()(std::int16_t ProjectCriteria::*member) const {
    c.*member = Integer(sheet, cell.row, cell.column);
  }
  template <class Other>
  void operator()(Other) const {}  // no other kind has a cell
};

const Worksheet& NeededSheet(const sheet::Workbook& workbook, const char* name) {
  const Worksheet* sheet = workbook.FindSheet(name);
  if (sheet == nullptr)
    throw DesignReadError(Kind::missing, std::string("the workbook has no sheet \"") + name + "\"");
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

void ReadLine(const Worksheet& sheet, int row, model::SewerLine& line) {
  const auto lead = [&sheet, row](int column) { return LeadingNumber(sheet, row, column); };
  ReadText(line.fromManhole, sheet.Value(row, 1));
  ReadText(line.toManhole, sheet.Value(row, 2));
  line.groundUp = lead(3);
  line.groundDown = lead(4);
  line.length = lead(5);
  line.invertUp = lead(6);
  line.invertDown = lead(7);
  line.diameter = lead(8);
  line.slope = lead(9);
  line.area1 = lead(10);
  line.pop1 = lead(11);
  line.area2 = lead(12);
  line.pop2 = lead(13);
  line.qAdd = lead(14);
  line.minCover = lead(15);
  ReadText(line.status, sheet.Value(row, 16));
  ReadText(line.lateralName, sheet.Value(row, 17));
  line.lateralNumber = Integer(sheet, row, kColourColumn);
  line.x1 = Single(sheet, row, 19);
  line.y1 = Single(sheet, row, 20);
  line.x2 = Single(sheet, row, 21);
  line.y2 = Single(sheet, row, 22);
}

void ReadDiameterRow(const Worksheet& sheet, int row, model::DiameterRow& d) {
  const auto lead = [&sheet, row](int column) { return LeadingNumber(sheet, row, column); };
  d.diameter = Single(sheet, row, 1);
  d.minSlope = lead(2);
  d.maxVelocity = lead(3);
  d.maxHD = lead(4);
  d.manningN = lead(5);
  d.pipePrice = lead(6);
  d.pipeConsCost = lead(7);
  d.mhConsCost = lead(8);
}

// The cells are read row by row, left to right: a row's mode comes before the cells it selects.
void ReadProject(const Worksheet& sheet, ProjectCriteria& c) {
  std::vector<const acad::criteria::Criterion*> cells;
  for (const acad::criteria::Criterion& criterion : acad::criteria::kCriteria) {
    if (criterion.sheet.row != 0) cells.push_back(&criterion);
  }
  std::sort(cells.begin(), cells.end(), [](const auto* a, const auto* b) {
    return std::pair(a->sheet.row, a->sheet.column) < std::pair(b->sheet.row, b->sheet.column);
  });
  for (const acad::criteria::Criterion* criterion : cells) {
    if (OnSheet(criterion->sheet, c)) {
      std::visit(ReadCell{sheet, criterion->sheet, c}, criterion->item.member);
    }
  }
}

}  // namespace

DesignTables ReadDesignWorkbook(const sheet::Workbook& workbook, const ProjectCriteria& criteria,
                                DesignReadProgress& progress) {
  DesignTables tables;
  const Worksheet& sewer = NeededSheet(workbook, kSewerSheet);
  progress.SewerFound();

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
    ReadLine(sewer, row, line);
  }
  progress.LineRow(end, end);

  const Worksheet& diameter = NeededSheet(workbook, kDiameterSheet);
  progress.DiameterStarted();
  tables.diameterRows.assign(1, model::DiameterRow{});
  for (int row = kFirstTableRow;; ++row) {
    progress.DiameterRow(row - kFirstTableRow);
    if (EndsTable(diameter, row, kDiameterColumns - 1)) break;
    if (row - kFirstTableRow + 1 > model::NetworkTables::kMaxDiameterCount) {
      throw DesignReadError(Kind::missing,
                            "the sheet \"diameter\" holds more than 20 rows before its end");
    }
    ReadDiameterRow(diameter, row, tables.diameterRows.emplace_back());
  }
  tables.diameterCount = static_cast<std::int32_t>(tables.diameterRows.size()) - 1;

  const Worksheet& project = NeededSheet(workbook, kProjectSheet);
  progress.ProjectStarted();
  tables.criteria = criteria;
  ReadProject(project, tables.criteria);
  return tables;
}

}  // namespace duvra::excel
