#pragma once
// Set Sheet: divides the plan into drawing sheets (inserts of "sheetBlock"), draws each sheet's
// frame and reference grid, writes the sheet in which each sewer line starts into item 8 of its
// MAA record and keeps the sheet settings on the project marker's "Sheetindex" record.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

// The letters of grid column c (0 "A", 25 "Z", 26 "AA", 52 "BA", 676 "ZA", 701 "ZZ", 702 "AAA").
std::string GridColumnLetters(double c);

// The name of generated sheet j in row i when there are `rows` rows of sheets: "*A1", "*12-3".
std::string GeneratedSheetName(int i, int j, double rows);

// The log line after Set Sheet made its one default sheet from an empty Sheet Index page (every
// setting 0) at the generated origin: what was drawn and how to get sheets of one's own.
std::string EmptySheetIndexNote(float originX, float originY);

// Divides the plan into sheets. A drawing without sheets whose settings are all 0 gets the one
// default sheet "*A1" of 600 by 400 at the network's lower left, and the note above in the log.
Outcome SetSheet(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
