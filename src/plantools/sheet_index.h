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

// The message of Set Sheet on a drawing without sheets when every sheet setting is 0.
inline constexpr std::string_view kFillSheetIndexPage =
    "The Sheet Index page of the Project form is empty (all 0): Set Sheet has no sheet size and "
    "no number of sheets. Press Project and fill in on the Sheet Index page the Base Point, "
    "Sheet Length, Sheet Height, Rows (sheets side by side), Cols (rows of sheets, stacked "
    "downward) and Grid Space (0: no grid), close the form, then press Set Sheet again.";

// Divides the plan into sheets. A drawing without sheets whose settings are all 0 gets none: the
// message above says what to fill in.
Outcome SetSheet(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
