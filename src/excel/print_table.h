#pragma once
// Print table to a workbook: the table a grid shows, under a short header of the project title,
// the main design criteria and the captions of the table window's header labels, into a new
// .xlsx file the user names. Every grid cell becomes a text followed by one blank.

#include <array>
#include <functional>
#include <string>

#include "command/feedback.h"
#include "command/outcome.h"
#include "model/project_criteria.h"
#include "sheet/workbook.h"
#include "ui/service.h"

namespace duvra::excel {

// What a print copies: `rowCount` by `columnCount` grid cells (rows and columns from 0; column 0,
// the running number, is left out) and the captions of the header labels 0..21.
struct PrintedTable {
  std::function<std::string(int row, int column)> cell;
  int rowCount = 0;
  int columnCount = 0;
  std::array<std::string, 22> labels;
};

// The sheet of the print: rows 1 to 4 the header, grid row g in sheet row 5 + g. The sheet takes
// `sheetName`, or "Sheet1" when it is empty. Error sheet::Error (InvalidArgument) for a name the
// format does not allow, CellOutOfRange for a grid beyond the sheet's rows or columns.
sheet::Workbook PrintTableWorkbook(const PrintedTable& table,
                                   const model::ProjectCriteria& criteria,
                                   const std::string& sheetName = {});

// Asks for the file (an existing one is replaced only when the user agrees) and writes the print
// into it. Stopped when the user cancels or the file cannot be written (said in a message box
// through `feedback`).
command::Outcome PrintTableToWorkbook(ui::Service& ui, command::Feedback& feedback,
                                      const model::ProjectCriteria& criteria,
                                      const PrintedTable& table, const std::string& sheetName = {});

}  // namespace duvra::excel
