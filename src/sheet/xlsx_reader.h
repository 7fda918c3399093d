#pragma once
// Reading .xlsx workbooks (Office Open XML spreadsheets) into the workbook model: every worksheet
// in tab order with its name, the active tab, and each cell's value. Texts keep every blank;
// formula cells give their last computed value (empty when the file holds none); dates give their
// serial number. Chart and dialog sheets come as sheets without cells, so that the tab order and
// the active tab stay as the file has them.

#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace duvra::sheet {

// Reads the file. Errors (kinds in sheet/error.h) name the file and, where it applies, the part,
// the sheet and the cell.
Workbook LoadWorkbook(const std::string& path);

// Reads the bytes of a file; `fileName` names it in messages.
Workbook ReadWorkbook(std::string bytes, const std::string& fileName = "workbook");

}  // namespace duvra::sheet
