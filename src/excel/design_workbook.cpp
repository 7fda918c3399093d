#include "excel/design_workbook.h"

#include <span>
#include <type_traits>

#include "catalogue/column_item.h"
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

void WriteHeading(Worksheet& sheet, int column, const ColumnItem& item) {
  sheet.SetText(1, column, FullWidth(item.heading1));
  sheet.SetText(2, column, FullWidth(item.heading2));
}

void WriteSewerHeadings(Worksheet& sheet, const ProjectCriteria& criteria) {
  const std::vector<ColumnItem> items = CatalogueHeadings(criteria);
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].code == 0)
      sheet.SetText(1, ColumnOfEntry(c), std::string(columns[c].heading));
    else
      WriteHeading(sheet, ColumnOfEntry(c), items[static_cast<std::size_t>(columns[c].code)]);
  }
}

// A line's field in its cell: a text at its full width, a number as the number it stands for.
void WriteSewerCell(Worksheet& sheet, int row, int column, const SewerColumn& cell,
                    const model::SewerLine& line) {
  WithSewerField(cell, line, [&](const auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, float>)
      Number(sheet, row, column, field);
    else if constexpr (std::is_same_v<Field, std::int16_t>)
      sheet.SetNumber(row, column, field);
    else
      sheet.SetText(row, column, FullWidth(field));
  });
}

}  // namespace

std::vector<std::string> DesignSheetNames() { return {kSewerSheet, kDiameterSheet, kProjectSheet}; }

void WriteSewerSheet(Worksheet& sheet, const model::NetworkTables& network,
                     const ProjectCriteria& criteria, command::ProgressMeter* progress) {
  sheet.Clear();
  WriteSewerHeadings(sheet, criteria);
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    const int row = i + kFirstTableRow - 1;
    for (std::size_t c = 0; c < columns.size(); ++c)
      WriteSewerCell(sheet, row, ColumnOfEntry(c), columns[c], line);
    if (progress != nullptr) progress->Show(i, network.lineCount);
  }
}

void WriteDiameterSheet(Worksheet& sheet, const model::NetworkTables& network,
                        const ProjectCriteria& criteria, command::ProgressMeter* progress) {
  sheet.Clear();
  const std::vector<ColumnItem> items = CatalogueHeadings(criteria);
  const std::span<const DiameterColumn> columns = DiameterColumns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    WriteHeading(sheet, ColumnOfEntry(c), items[static_cast<std::size_t>(columns[c].code)]);
  const std::int32_t count =
      std::min<std::int32_t>(network.diameterCount, model::NetworkTables::kMaxDiameterCount);
  for (std::int32_t j = 1; j <= count; ++j) {
    const model::DiameterRow& d = network.diameterTable[static_cast<std::size_t>(j)];
    const int row = j + kFirstTableRow - 1;
    for (std::size_t c = 0; c < columns.size(); ++c)
      Number(sheet, row, ColumnOfEntry(c), d.*columns[c].field);
    if (progress != nullptr) progress->Show(j, count);
  }
}

void WriteProjectSheet(Worksheet& sheet, const ProjectCriteria& c) {
  sheet.Clear();
  const auto label = [&sheet](int row, const char* text) { sheet.SetText(row, 1, text); };
  label(2, "Project Name:");
  sheet.SetText(2, 2, c.projectName);
  label(3, "Designer:");
  sheet.SetText(3, 2, c.designerName);
  label(4, "Date");
  sheet.SetText(4, 2, c.projectDate);
  sheet.SetText(5, 2, c.titleLine4);

  const struct {
    int row;
    const char* label;
    const CriteriaNumber& value;
  } criteria[] = {
      {6, "LPCD1", c.lpcd1},
      {7, "LPCD2", c.lpcd2},
      {8, "Connect1:", c.connect1},
      {9, "Connect2:", c.connect2},
      {10, "Ground Water Level:", c.groundWaterLevel},
      {11, "Inflow:", c.excelInflow},
      {12, "Mincover:", c.minCover},
      {13, "Min velocity:", c.minVelocity},
      {14, "Min H/D:", c.minHD},
      {15, "Mh HeadLoss:", c.mhHeadloss},
      {25, "Return period :", c.returnPeriod},
      {26, "min  Con.Time:", c.minConcTime},
      {27, "A1 coef. :", c.stormA1},
      {28, "B1 coef. :", c.stormB1},
      {29, "C1 coef. :", c.stormC1},
      {30, "Intermediate  Con.Time:", c.midConcTime},
      {31, "A2 coef. :", c.stormA2},
      {32, "B2 coef. :", c.stormB2},
      {33, "C2 coef. :", c.stormC2},
      {34, "C Valu :", c.runoffC},
      {35, "Inlet Time:", c.inletTime},
      {36, "Area coef. :", c.areaCoef},
  };
  for (const auto& entry : criteria) {
    label(entry.row, entry.label);
    Criterion(sheet, entry.row, 2, entry.value);
  }

  label(16, "n variable:");
  sheet.SetText(16, 2, c.nVariable);

  const auto curve = [&sheet](int row, const CriteriaNumber& a, const CriteriaNumber& b,
                              const CriteriaNumber& d, const CriteriaNumber& e) {
    Criterion(sheet, row, 3, a);
    Criterion(sheet, row, 4, b);
    Criterion(sheet, row, 5, d);
    Criterion(sheet, row, 6, e);
  };
  label(18, "Population1 :");
  sheet.SetNumber(18, 2, c.population1Type);
  if (c.population1Type == 3)
    curve(18, c.pop1CurveArea1, c.pop1CurveDensity1, c.pop1CurveArea2, c.pop1CurveDensity2);
  label(19, "Population2 :");
  sheet.SetNumber(19, 2, c.population2Type);
  if (c.population2Type == 3)
    curve(19, c.pop2CurveArea1, c.pop2CurveDensity1, c.pop2CurveArea2, c.pop2CurveDensity2);
  label(22, "Infiltration :");
  sheet.SetNumber(22, 2, c.infiltrationType);
  if (c.infiltrationType == 3) {
    curve(22, c.infiltCurveArea1, c.infiltCurveValue1, c.infiltCurveArea2, c.infiltCurveValue2);
  } else {
    Criterion(sheet, 22, 3, c.infiltrationEnd);
    Criterion(sheet, 22, 4, c.infiltrationFirst);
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
  return FloatIn(sheet, row, column, LeadingCellNumber(sheet.Value(row, column)));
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

// A line's field from its cell, as strictly as the column's cell kind reads.
void ReadSewerCell(const Worksheet& sheet, int row, int column, const SewerColumn& cell,
                   model::SewerLine& line) {
  WithSewerField(cell, line, [&](auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, float>) {
      field = cell.cell == ColumnCell::wholeNumber ? Single(sheet, row, column)
                                                   : LeadingNumber(sheet, row, column);
    } else if constexpr (std::is_same_v<Field, std::int16_t>) {
      field = Integer(sheet, row, column);
    } else {
      ReadText(field, sheet.Value(row, column));
    }
  });
}

void ReadLine(const Worksheet& sheet, int row, model::SewerLine& line) {
  const std::span<const SewerColumn> columns = SewerColumns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    ReadSewerCell(sheet, row, ColumnOfEntry(c), columns[c], line);
}

void ReadDiameterRow(const Worksheet& sheet, int row, model::DiameterRow& d) {
  const std::span<const DiameterColumn> columns = DiameterColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int column = ColumnOfEntry(c);
    d.*columns[c].field = columns[c].cell == ColumnCell::wholeNumber
                              ? Single(sheet, row, column)
                              : LeadingNumber(sheet, row, column);
  }
}

void ReadProject(const Worksheet& sheet, ProjectCriteria& c) {
  const auto text = [&sheet](int row) { return CellText(sheet.Value(row, 2)); };
  c.projectName = text(2);
  c.designerName = text(3);
  c.projectDate = text(4);
  c.titleLine4 = text(5);
  CriteriaNumber* const upper[] = {
      &c.lpcd1,       &c.lpcd2,    &c.connect1,    &c.connect2, &c.groundWaterLevel,
      &c.excelInflow, &c.minCover, &c.minVelocity, &c.minHD,    &c.mhHeadloss};
  int row = 6;
  for (CriteriaNumber* criterion : upper) *criterion = AsIs(sheet, row++, 2);
  c.nVariable = text(16);
  const auto curve = [&sheet](int r, CriteriaNumber& a, CriteriaNumber& b, CriteriaNumber& d,
                              CriteriaNumber& e) {
    a = AsIs(sheet, r, 3);
    b = AsIs(sheet, r, 4);
    d = AsIs(sheet, r, 5);
    e = AsIs(sheet, r, 6);
  };
  c.population1Type = Integer(sheet, 18, 2);
  if (c.population1Type == 3)
    curve(18, c.pop1CurveArea1, c.pop1CurveDensity1, c.pop1CurveArea2, c.pop1CurveDensity2);
  c.population2Type = Integer(sheet, 19, 2);
  if (c.population2Type == 3)
    curve(19, c.pop2CurveArea1, c.pop2CurveDensity1, c.pop2CurveArea2, c.pop2CurveDensity2);
  c.infiltrationType = Integer(sheet, 22, 2);
  if (c.infiltrationType == 3) {
    curve(22, c.infiltCurveArea1, c.infiltCurveValue1, c.infiltCurveArea2, c.infiltCurveValue2);
  } else {
    c.infiltrationEnd = AsIs(sheet, 22, 3);
    c.infiltrationFirst = AsIs(sheet, 22, 4);
  }
  CriteriaNumber* const storm[] = {&c.returnPeriod, &c.minConcTime, &c.stormA1,   &c.stormB1,
                                   &c.stormC1,      &c.midConcTime, &c.stormA2,   &c.stormB2,
                                   &c.stormC2,      &c.runoffC,     &c.inletTime, &c.areaCoef};
  row = 25;
  for (CriteriaNumber* criterion : storm) *criterion = AsIs(sheet, row++, 2);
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
  // A row ends the table when all its columns but the last are empty.
  const int diameterEndColumns = static_cast<int>(DiameterColumns().size()) - 1;
  for (int row = kFirstTableRow;; ++row) {
    progress.DiameterRow(row - kFirstTableRow);
    if (EndsTable(diameter, row, diameterEndColumns)) break;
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
