#include "excel/design_workbook.h"

#include <array>
#include <span>

#include "catalogue/column_item.h"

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

void Number(Worksheet& sheet, int row, int column, float value) {
  sheet.SetNumber(row, column, static_cast<double>(value));
}

void Criterion(Worksheet& sheet, int row, int column, const CriteriaNumber& value) {
  if (value) sheet.SetNumber(row, column, *value);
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
                     const ProjectCriteria& criteria) {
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
  }
}

void WriteDiameterSheet(Worksheet& sheet, const model::NetworkTables& network,
                        const ProjectCriteria& criteria) {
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
