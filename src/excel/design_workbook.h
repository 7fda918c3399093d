#pragma once
// The design workbook: the sheets "sewer", "diameter" and "project" that carry the main line
// table, the diameter table and the project criteria between the program and a .xlsx file.
// The writer builds the three sheets cell for cell; the reader turns them back into tables that
// the caller commits only when all three sheets were read.

#include <cstdint>
#include <string>
#include <vector>

#include "model/network.h"
#include "model/project_criteria.h"
#include "sheet/workbook.h"

namespace duvra::excel {

inline constexpr const char* kSewerSheet = "sewer";
inline constexpr const char* kDiameterSheet = "diameter";
inline constexpr const char* kProjectSheet = "project";

inline constexpr int kSewerColumns = 22;
inline constexpr int kDiameterColumns = 8;
// Sheet row of table row 1 in "sewer" and "diameter" (rows 1 and 2 hold the headings).
inline constexpr int kFirstTableRow = 3;

// The three sheet names in the order the writer makes them.
std::vector<std::string> DesignSheetNames();

// Fills `sheet` (cleared first) with the headings and the lines 1..lineCount.
void WriteSewerSheet(sheet::Worksheet& sheet, const model::NetworkTables& network,
                     const model::ProjectCriteria& criteria);
// Fills `sheet` (cleared first) with the headings and the diameter rows 1..diameterCount.
void WriteDiameterSheet(sheet::Worksheet& sheet, const model::NetworkTables& network,
                        const model::ProjectCriteria& criteria);
// Fills `sheet` (cleared first) with the labels and values of the project criteria.
void WriteProjectSheet(sheet::Worksheet& sheet, const model::ProjectCriteria& criteria);

// A workbook of the three sheets, "project" the active one.
sheet::Workbook BuildDesignWorkbook(const model::NetworkTables& network,
                                    const model::ProjectCriteria& criteria);

}  // namespace duvra::excel
