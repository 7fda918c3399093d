#pragma once
// The criteria record on the project marker text (a TEXT "DUVRA" on layer "DUVRA"): six
// applications "Criteria", "Runoff", "Infiltration", "Population", "Title" and "Sheetindex".
// Here: the defaults a newly prepared drawing gets, and the reader of the load.

#include <cstdint>
#include <optional>

#include "cad/entity.h"
#include "model/project_criteria.h"

namespace duvra::acad {

// Writes the default "Criteria", "Runoff", "Infiltration", "Population" and "Title" records, 12
// items each. They are built in one set of slots that is not cleared between records, so items a
// record does not set carry the previous record's code and value (items 7 to 12 of
// "Infiltration", "Population" and "Title" are those of "Runoff").
void WriteDefaultCriteriaRecords(cad::Entity& marker);

// What the load reads besides the criteria: the "Dia Select :" choice (Title item 10).
struct CriteriaReadResult {
  std::optional<std::int32_t> diaSelect;
};

// Reads the records the marker carries into the criteria, in the order Criteria, Runoff,
// Infiltration, Population, Sheetindex, Title; a missing record leaves its values unchanged.
// Corrections: loadFactor <= 0 becomes 1, maxPeakFactor < 1 becomes 5, inflowType < 1 becomes 1
// with both inflow values 0. A record with fewer items than are read raises the drawing's
// SubscriptOutOfRange; the criteria are then partly read (callers read into a copy).
CriteriaReadResult ReadCriteriaRecords(const cad::Entity& marker, model::ProjectCriteria& criteria);

}  // namespace duvra::acad
