/*
 * Moves the criteria between the model and the XData records of the marker, driven by kCriteria.
 * Item 0 of a record is its application name, so the criteria start at item 1. Writing the full
 * records appends items in table order, while reading fetches them by position, so the table must
 * list a record's items in ascending order without gaps. BuildCriteriaRecords returns its records
 * unattached, whereas WriteDefaultCriteriaRecords sets them on the marker.
 */
#include "acad/criteria_record.h"

#include <algorithm>
#include <array>
#include <string>

#include "acad/criteria_fields.h"
#include "acad/records.h"
#include "support/numbers.h"

namespace duvra::acad {

namespace {

using cad::xdata::kAppName;
using criteria::kCriteria;
using criteria::Record;

// Record::None has no name in kApplications and must not be passed.
std::string_view Application(Record record) {
  return criteria::kApplications[static_cast<std::size_t>(record)];
}

cad::XData NewRecord(Record record) {
  cad::XData data;
  data.Append(kAppName, cad::Value(std::string(Application(record))));
  return data;
}

// The default records are built in one set of slots that is not cleared between records.
struct Slot {
  std::int16_t code = cad::xdata::kReal;
  cad::Value value;
};

// A slot this record does not set keeps the code and value of the record before. Infiltration item
// 10, the inflow type, thus starts with Runoff's 0.5, which CorrectInflow turns into 1 on reading.
void WriteDefaults(cad::Entity& marker, std::array<Slot, 13>& slots, Record record) {
  slots[0] = {kAppName, cad::Value(std::string(Application(record)))};
  for (const criteria::Criterion& c : kCriteria) {
    if (c.record != record || !c.initial.set) continue;
    const cad::Value value =
        c.initial.text != nullptr ? cad::Value(c.initial.text) : cad::Value(c.initial.number);
    slots[c.item.position] = {layout::CodeOf(c.item.kind), value};
  }
  cad::XData data;
  for (const Slot& slot : slots) data.Append(slot.code, slot.value);
  marker.SetXData(data);
}

// The items of the record that hold criteria, read in item order after checking that the record
// holds items 0..highestItem.
void ReadRecord(const cad::XData& data, Record record, model::ProjectCriteria& into,
                std::size_t highestItem) {
  // Checked before the first assignment, so a record that is too short changes nothing itself,
  // though records read earlier are already stored.
  RequireItems(data, highestItem, Application(record));
  for (const criteria::Criterion& c : kCriteria) {
    if (c.record == record) layout::Assign(into, c.item.member, c.item.kind, data, c.item.position);
  }
}

// A criterion added to the table at a higher position raises this number, and records written
// before then fail RequireItems.
std::size_t HighestItem(Record record) {
  std::size_t highest = 0;
  for (const criteria::Criterion& c : kCriteria) {
    if (c.record == record) highest = std::max(highest, c.item.position);
  }
  return highest;
}

void ReadRecord(const cad::XData& data, Record record, model::ProjectCriteria& into) {
  ReadRecord(data, record, into, HighestItem(record));
}

void CorrectCriteria(model::ProjectCriteria& c) {
  if (model::Num(c.loadFactor) <= 0.0) c.loadFactor = 1.0;
  if (model::Num(c.maxPeakFactor) < 1.0) c.maxPeakFactor = 5.0;
}

void CorrectInflow(model::ProjectCriteria& c) {
  if (model::Num(c.inflowType) < 1.0) {
    c.inflowType = 1.0;
    c.inflowFirst = 0.0;
    c.inflowEnd = 0.0;
  }
}

CriteriaReadResult ReadTitle(const cad::XData& r, model::ProjectCriteria& c,
                             CriteriaReading reading) {
  const bool project = reading == CriteriaReading::ProjectCommand;
  // The load asks for one item less, so a Title record ending at item 10 can still be loaded.
  ReadRecord(r, Record::Title, c, project ? criteria::kSystemTypeItem : criteria::kDiaSelectItem);
  // titleRow5 belongs to no record in the table, so ReadRecord passes it over and it is filled
  // here from the item of minQd.
  c.titleRow5 = r.Text(criteria::CriterionOf(&model::ProjectCriteria::minQd).item.position);
  CriteriaReadResult result;
  result.diaSelect = support::ClampToInt32(r.Number(criteria::kDiaSelectItem));
  if (project) {
    if (model::Num(c.peakFactor1) <= 0.0) c.peakFactor1 = 1.0;
    if (model::Num(c.peakFactor2) <= 0.0) c.peakFactor2 = 1.0;
    // CorrectCriteria does the same, but runs only when the marker has a Criteria record.
    if (model::Num(c.maxPeakFactor) < 1.0) c.maxPeakFactor = 5.0;
    result.systemType = SystemTypeFromItem(r.Number(criteria::kSystemTypeItem));
  }
  return result;
}

}  // namespace

void WriteDefaultCriteriaRecords(cad::Entity& marker) {
  std::array<Slot, 13> slots{};
  // Criteria comes first because it sets items 1 to 12, which leaves no slot unfilled for the
  // later records.
  for (Record record : {Record::Criteria, Record::Runoff, Record::Infiltration, Record::Population,
                        Record::Title}) {
    WriteDefaults(marker, slots, record);
  }
}

std::array<cad::XData, 6> BuildCriteriaRecords(const model::ProjectCriteria& c,
                                               std::int32_t diaSelect, std::int32_t systemType) {
  std::array<cad::XData, 6> records;
  for (std::size_t k = 0; k < records.size(); ++k) records[k] = NewRecord(static_cast<Record>(k));
  for (const criteria::Criterion& criterion : kCriteria) {
    if (criterion.record == Record::None) continue;
    const layout::Item<model::ProjectCriteria>& item = criterion.item;
    records[static_cast<std::size_t>(criterion.record)].Append(
        layout::CodeOf(item.kind), layout::ValueOf(c, item.member, item.kind));
  }
  cad::XData& title = records[static_cast<std::size_t>(Record::Title)];
  // The table's Title criteria end at item 9, so these two land at items 10 and 11, where
  // ReadTitle looks for them.
  title.Append(cad::xdata::kReal, cad::Value(static_cast<double>(diaSelect)));
  title.Append(cad::xdata::kReal, cad::Value(static_cast<double>(systemType)));
  return records;
}

std::int32_t SystemTypeFromItem(double item) {
  const double system = support::RoundHalfEven(item);
  // The range is tested before the cast, so a huge value or a NaN gives 0. A stored 2.5 rounds to
  // 2; 3.5 rounds to 4, which is off the list and gives 0.
  return system >= 0 && system <= 3 ? static_cast<std::int32_t>(system) : 0;
}

CriteriaReadResult ReadCriteriaRecords(const cad::Entity& marker, model::ProjectCriteria& criteria,
                                       CriteriaReading reading) {
  const auto record = [&marker](Record which) { return marker.GetXData(Application(which)); };
  CriteriaReadResult result;
  if (auto r = record(Record::Criteria); r.Present()) {
    ReadRecord(r, Record::Criteria, criteria);
    CorrectCriteria(criteria);
  }
  if (auto r = record(Record::Runoff); r.Present()) ReadRecord(r, Record::Runoff, criteria);
  if (auto r = record(Record::Infiltration); r.Present()) {
    ReadRecord(r, Record::Infiltration, criteria);
    CorrectInflow(criteria);
  }
  if (auto r = record(Record::Population); r.Present()) ReadRecord(r, Record::Population, criteria);
  if (auto r = record(Record::SheetIndex); r.Present()) ReadRecord(r, Record::SheetIndex, criteria);
  // Without a Title record both panel choices stay unset.
  if (auto r = record(Record::Title); r.Present()) result = ReadTitle(r, criteria, reading);
  return result;
}

}  // namespace duvra::acad
