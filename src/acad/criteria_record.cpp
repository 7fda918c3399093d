#include "acad/criteria_record.h"

#include <array>
#include <string>
#include <vector>

#include "acad/records.h"
#include "support/numbers.h"

namespace duvra::acad {

namespace {

using cad::xdata::kAppName;
using cad::xdata::kReal;
using cad::xdata::kText;

// One slot of the default record: an item the record sets, or one it leaves to the slots.
struct Slot {
  bool set = false;
  std::int16_t code = kReal;
  cad::Value value;
};

Slot Real(double v) { return {true, kReal, cad::Value(v)}; }
Slot Txt(const char* v) { return {true, kText, cad::Value(v)}; }
const Slot kKeep{};

void WriteWithSlots(cad::Entity& marker, std::array<Slot, 13>& slots, const char* application,
                    const std::array<Slot, 12>& items) {
  slots[0] = {true, kAppName, cad::Value(application)};
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].set) slots[k + 1] = items[k];
  }
  cad::XData record;
  for (const Slot& slot : slots) record.Append(slot.code, slot.value);
  marker.SetXData(record);
}

model::CriteriaNumber Number(const cad::XData& record, std::size_t k) { return record.Number(k); }

void ReadCriteria(const cad::XData& r, model::ProjectCriteria& c) {
  RequireItems(r, 12, "Criteria");
  c.lpcd1 = Number(r, 1);
  c.lpcd2 = Number(r, 2);
  c.connect1 = Number(r, 3);
  c.connect2 = Number(r, 4);
  c.groundWaterLevel = Number(r, 5);
  c.loadFactor = Number(r, 6);
  c.minCover = Number(r, 7);
  c.minVelocity = Number(r, 8);
  c.minHD = Number(r, 9);
  c.mhHeadloss = Number(r, 10);
  c.nVariable = r.Text(11);
  c.maxPeakFactor = Number(r, 12);
  if (model::Num(c.loadFactor) <= 0.0) c.loadFactor = 1.0;
  if (model::Num(c.maxPeakFactor) < 1.0) c.maxPeakFactor = 5.0;
}

void ReadRunoff(const cad::XData& r, model::ProjectCriteria& c) {
  RequireItems(r, 12, "Runoff");
  c.returnPeriod = Number(r, 1);
  c.minConcTime = Number(r, 2);
  c.stormA1 = Number(r, 3);
  c.stormB1 = Number(r, 4);
  c.stormC1 = Number(r, 5);
  c.midConcTime = Number(r, 6);
  c.stormA2 = Number(r, 7);
  c.stormB2 = Number(r, 8);
  c.stormC2 = Number(r, 9);
  c.runoffC = Number(r, 10);
  c.inletTime = Number(r, 11);
  c.areaCoef = Number(r, 12);
}

void ReadInfiltration(const cad::XData& r, model::ProjectCriteria& c) {
  RequireItems(r, 11, "Infiltration");
  c.infiltrationType = ItemInt16(r, 1);
  c.infiltrationEnd = Number(r, 2);
  c.infiltrationFirst = Number(r, 3);
  c.infiltCurveArea1 = Number(r, 4);
  c.infiltCurveValue1 = Number(r, 5);
  c.infiltCurveArea2 = Number(r, 6);
  c.infiltCurveValue2 = Number(r, 7);
  c.inflowFirst = Number(r, 8);
  c.inflowEnd = Number(r, 9);
  c.inflowType = Number(r, 10);
  c.qmax1Option = ItemInt16(r, 11);
  if (model::Num(c.inflowType) < 1.0) {
    c.inflowType = 1.0;
    c.inflowFirst = 0.0;
    c.inflowEnd = 0.0;
  }
}

void ReadPopulation(const cad::XData& r, model::ProjectCriteria& c) {
  RequireItems(r, 10, "Population");
  c.population2Type = ItemInt16(r, 1);
  c.pop2CurveArea1 = Number(r, 2);
  c.pop2CurveDensity1 = Number(r, 3);
  c.pop2CurveArea2 = Number(r, 4);
  c.pop2CurveDensity2 = Number(r, 5);
  c.population1Type = ItemInt16(r, 6);
  c.pop1CurveArea1 = Number(r, 7);
  c.pop1CurveDensity1 = Number(r, 8);
  c.pop1CurveArea2 = Number(r, 9);
  c.pop1CurveDensity2 = Number(r, 10);
}

void ReadSheetIndex(const cad::XData& r, model::ProjectCriteria& c) {
  RequireItems(r, 7, "Sheetindex");
  c.sheetOriginX = ItemFloat(r, 1);
  c.sheetOriginY = ItemFloat(r, 2);
  c.sheetLength = ItemFloat(r, 3);
  c.sheetHeight = ItemFloat(r, 4);
  c.gridSpace = ItemFloat(r, 5);
  c.sheetRows = ItemFloat(r, 6);
  c.sheetCols = ItemFloat(r, 7);
}

CriteriaReadResult ReadTitle(const cad::XData& r, model::ProjectCriteria& c,
                             CriteriaReading reading) {
  const bool project = reading == CriteriaReading::ProjectCommand;
  RequireItems(r, project ? 11 : 10, "Title");
  c.projectName = r.Text(1);
  c.designerName = r.Text(2);
  c.projectDate = r.Text(3);
  c.titleLine4 = r.Text(4);
  c.titleLine5 = r.Text(5);
  c.firstSheetNumber = r.Text(6);
  c.titleRow5 = r.Text(7);
  c.minQd = support::Val(c.titleRow5);
  c.peakFactor1 = Number(r, 8);
  c.peakFactor2 = Number(r, 9);
  CriteriaReadResult result;
  result.diaSelect = support::ClampToInt32(r.Number(10));
  if (project) {
    if (model::Num(c.peakFactor1) <= 0.0) c.peakFactor1 = 1.0;
    if (model::Num(c.peakFactor2) <= 0.0) c.peakFactor2 = 1.0;
    if (model::Num(c.maxPeakFactor) < 1.0) c.maxPeakFactor = 5.0;
    result.systemType = SystemTypeFromItem(r.Number(11));
  }
  return result;
}

cad::XData Record(std::string_view application) {
  cad::XData record;
  record.Append(kAppName, cad::Value(std::string(application)));
  return record;
}

void AddReal(cad::XData& record, const model::CriteriaNumber& value) {
  record.Append(kReal, cad::Value(model::Num(value)));
}
void AddReal(cad::XData& record, double value) { record.Append(kReal, cad::Value(value)); }
void AddText(cad::XData& record, const std::string& value) {
  record.Append(kText, cad::Value(value));
}

}  // namespace

void WriteDefaultCriteriaRecords(cad::Entity& marker) {
  std::array<Slot, 13> slots{};
  WriteWithSlots(marker, slots, "Criteria",
                 {Real(0), Real(0), Real(100), Real(100), Real(0), Real(0), Real(0), Real(0),
                  Real(1), Real(0), Txt("N"), Real(5)});
  WriteWithSlots(marker, slots, "Runoff",
                 {Real(0), Real(0), Real(0), Real(0), Real(0), Real(180), Real(0), Real(0), Real(0),
                  Real(0.5), Real(4), Real(1)});
  WriteWithSlots(marker, slots, "Infiltration",
                 {Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), kKeep, kKeep, kKeep, kKeep,
                  kKeep, kKeep});
  WriteWithSlots(marker, slots, "Population",
                 {Real(1), Real(0), Real(0), Real(0), Real(0), Real(1), kKeep, kKeep, kKeep, kKeep,
                  kKeep, kKeep});
  WriteWithSlots(marker, slots, "Title",
                 {Txt(""), Txt(""), Txt(""), Txt(""), Txt(""), Txt(""), kKeep, kKeep, kKeep, kKeep,
                  kKeep, kKeep});
}

std::array<cad::XData, 6> BuildCriteriaRecords(const model::ProjectCriteria& c,
                                               std::int32_t diaSelect, std::int32_t systemType) {
  std::array<cad::XData, 6> records;
  cad::XData& criteria = records[0] = Record(kCriteriaApplications[0]);
  for (const auto* item : {&c.lpcd1, &c.lpcd2, &c.connect1, &c.connect2, &c.groundWaterLevel,
                           &c.loadFactor, &c.minCover, &c.minVelocity, &c.minHD, &c.mhHeadloss}) {
    AddReal(criteria, *item);
  }
  AddText(criteria, c.nVariable);
  AddReal(criteria, c.maxPeakFactor);

  cad::XData& runoff = records[1] = Record(kCriteriaApplications[1]);
  for (const auto* item :
       {&c.returnPeriod, &c.minConcTime, &c.stormA1, &c.stormB1, &c.stormC1, &c.midConcTime,
        &c.stormA2, &c.stormB2, &c.stormC2, &c.runoffC, &c.inletTime, &c.areaCoef}) {
    AddReal(runoff, *item);
  }

  cad::XData& infiltration = records[2] = Record(kCriteriaApplications[2]);
  AddReal(infiltration, c.infiltrationType);
  for (const auto* item :
       {&c.infiltrationEnd, &c.infiltrationFirst, &c.infiltCurveArea1, &c.infiltCurveValue1,
        &c.infiltCurveArea2, &c.infiltCurveValue2, &c.inflowFirst, &c.inflowEnd, &c.inflowType}) {
    AddReal(infiltration, *item);
  }
  AddReal(infiltration, c.qmax1Option);

  cad::XData& population = records[3] = Record(kCriteriaApplications[3]);
  AddReal(population, c.population2Type);
  for (const auto* item :
       {&c.pop2CurveArea1, &c.pop2CurveDensity1, &c.pop2CurveArea2, &c.pop2CurveDensity2}) {
    AddReal(population, *item);
  }
  AddReal(population, c.population1Type);
  for (const auto* item :
       {&c.pop1CurveArea1, &c.pop1CurveDensity1, &c.pop1CurveArea2, &c.pop1CurveDensity2}) {
    AddReal(population, *item);
  }

  cad::XData& title = records[4] = Record(kCriteriaApplications[4]);
  for (const auto* item : {&c.projectName, &c.designerName, &c.projectDate, &c.titleLine4,
                           &c.titleLine5, &c.firstSheetNumber}) {
    AddText(title, *item);
  }
  AddText(title, support::Str(model::Num(c.minQd)));
  AddReal(title, c.peakFactor1);
  AddReal(title, c.peakFactor2);
  AddReal(title, diaSelect);
  AddReal(title, systemType);

  cad::XData& sheet = records[5] = Record(kCriteriaApplications[5]);
  for (float item : {c.sheetOriginX, c.sheetOriginY, c.sheetLength, c.sheetHeight, c.gridSpace,
                     c.sheetRows, c.sheetCols}) {
    sheet.Append(kReal, cad::Value(item));
  }
  return records;
}

std::int32_t SystemTypeFromItem(double item) {
  const double system = support::RoundHalfEven(item);
  return system >= 0 && system <= 3 ? static_cast<std::int32_t>(system) : 0;
}

CriteriaReadResult ReadCriteriaRecords(const cad::Entity& marker, model::ProjectCriteria& criteria,
                                       CriteriaReading reading) {
  CriteriaReadResult result;
  if (auto r = marker.GetXData("Criteria"); r.Present()) ReadCriteria(r, criteria);
  if (auto r = marker.GetXData("Runoff"); r.Present()) ReadRunoff(r, criteria);
  if (auto r = marker.GetXData("Infiltration"); r.Present()) ReadInfiltration(r, criteria);
  if (auto r = marker.GetXData("Population"); r.Present()) ReadPopulation(r, criteria);
  if (auto r = marker.GetXData("Sheetindex"); r.Present()) ReadSheetIndex(r, criteria);
  if (auto r = marker.GetXData("Title"); r.Present()) result = ReadTitle(r, criteria, reading);
  return result;
}

}  // namespace duvra::acad
