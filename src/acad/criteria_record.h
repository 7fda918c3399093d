#pragma once
// The criteria record on the project marker text (a TEXT "DUVRA" on layer "DUVRA"): six
// applications "Criteria", "Runoff", "Infiltration", "Population", "Title" and "Sheetindex".
// Here: the defaults a newly prepared drawing gets, the full record built from the criteria, and
// the readers of the load and of the Project command.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cad/entity.h"
#include "model/project_criteria.h"

namespace duvra::acad {

// Writes the default "Criteria", "Runoff", "Infiltration", "Population" and "Title" records, 12
// items each. They are built in one set of slots that is not cleared between records, so items a
// record does not set carry the previous record's code and value (items 7 to 12 of
// "Infiltration", "Population" and "Title" are those of "Runoff").
void WriteDefaultCriteriaRecords(cad::Entity& marker);

// The six records of the marker from the criteria and the panel's "Dia Select :" and "System :"
// choices (Title items 10 and 11). An unset number is written as 0; the 16-bit mode items and the
// sheet singles as reals; Title item 7 is minQd as text with its leading blank.
std::array<cad::XData, 6> BuildCriteriaRecords(const model::ProjectCriteria& criteria,
                                               std::int32_t diaSelect, std::int32_t systemType);

// Title item 11 as the "System :" choice: the nearest whole number (halves to even), or 0 when
// that is not one of the list's entries 0 to 3.
std::int32_t SystemTypeFromItem(double item);

// What the readers take besides the criteria: the panel's choices (Title items 10 and 11).
struct CriteriaReadResult {
  std::optional<std::int32_t> diaSelect;
  std::optional<std::int32_t> systemType;  // the Project command's reading only
};

// Which reading: the load's, or the Project command's, which also corrects the peak factors
// (0 or less becomes 1) and takes the "System :" choice from Title item 11 (SystemTypeFromItem).
enum class CriteriaReading { Load, ProjectCommand };

// Reads the records the marker carries into the criteria, in the order Criteria, Runoff,
// Infiltration, Population, Sheetindex, Title; a missing record leaves its values unchanged.
// Corrections: loadFactor <= 0 becomes 1, maxPeakFactor < 1 becomes 5, inflowType < 1 becomes 1
// with both inflow values 0. A record with fewer items than are read raises the drawing's
// SubscriptOutOfRange; the criteria are then partly read (callers read into a copy).
CriteriaReadResult ReadCriteriaRecords(const cad::Entity& marker, model::ProjectCriteria& criteria,
                                       CriteriaReading reading = CriteriaReading::Load);

}  // namespace duvra::acad
