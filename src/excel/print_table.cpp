/*
 * Lays a displayed table out as a one-sheet workbook and saves it where the user chooses.
 * PrintTableWorkbook only builds the sheet in memory, fetching cell texts through the table's
 * callback, while PrintTableToWorkbook settles the path and then builds and saves in one guarded
 * step. The file name and the replace question come before any building, so cancelling at either
 * leaves the disk untouched.
 */
#include "excel/print_table.h"

#include <exception>
#include <filesystem>

#include "command/guard.h"
#include "sheet/error.h"
#include "sheet/xlsx_writer.h"
#include "support/numbers.h"

namespace duvra::excel {

namespace {

using model::CriteriaNumber;

// A label directly followed by the value in its ordinary text form (a text criterion as it is);
// nothing for an empty value.
std::string Labelled(const std::string& label, const CriteriaNumber& value) {
  if (const std::string* text = value.Text()) return label + *text;
  // An unset criterion keeps its bare label, for example "Mincover=" with nothing after it.
  return value ? label + support::NumberText(*value) : label;
}

}  // namespace

sheet::Workbook PrintTableWorkbook(const PrintedTable& table,
                                   const model::ProjectCriteria& criteria,
                                   const std::string& sheetName) {
  sheet::Workbook workbook;
  sheet::Worksheet& sheet = workbook.AddSheet(sheetName.empty() ? "Sheet1" : sheetName);
  sheet.SetText(1, 1, "Title=" + criteria.projectName);
  sheet.SetText(1, 4, "Title=" + criteria.designerName);
  sheet.SetText(1, 7, "Title=" + criteria.projectDate);
  sheet.SetText(1, 10, Labelled("Loadfactor=", criteria.loadFactor));
  for (int i = 0; i <= 11; ++i) {
    sheet.SetText(2, i + 1, table.labels[static_cast<std::size_t>(i)]);
    sheet.SetText(3, i + 1, table.labels[static_cast<std::size_t>(i + 10)]);
  }
  sheet.SetText(4, 1, Labelled("Mincover=", criteria.minCover));
  sheet.SetText(4, 2, Labelled("MinVel=", criteria.minVelocity));
  sheet.SetText(4, 3, Labelled("MinH/D=", criteria.minHD));
  // Grid column 1 lands in sheet column 1 because grid column 0 is left out, so only the rows need
  // a shift: a grid of 3 columns fills sheet columns 1 and 2.
  for (int row = 0; row < table.rowCount; ++row) {
    for (int column = 1; column < table.columnCount; ++column)
      sheet.SetText(row + 5, column, table.cell(row, column) + " ");
  }
  return workbook;
}

command::Outcome PrintTableToWorkbook(ui::Service& ui, command::Feedback& feedback,
                                      const model::ProjectCriteria& criteria,
                                      const PrintedTable& table, const std::string& sheetName) {
  const std::optional<std::string> chosen =
      ui.saveFileName(ui::FileRequest{"Print to workbook (.xlsx)", "Workbook|*.xlsx", {}});
  if (!chosen || chosen->empty()) return command::Outcome::Stopped;
  std::string path = *chosen;
  // Added before the existence test, so that the question names the file really written: "net"
  // becomes "net.xlsx", while "net.old" has an extension and stays.
  if (std::filesystem::path(path).extension().empty()) path += ".xlsx";
  // With an error code, a path that cannot be examined counts as not existing instead of throwing
  // outside the guard.
  std::error_code error;
  if (std::filesystem::exists(path, error) &&
      ui.message(path + " exists. Replace it?", ui::MessageButtons::YesNo) !=
          ui::MessageAnswer::Yes) {
    return command::Outcome::Stopped;
  }
  return command::Guard(feedback,
                        [&] {
                          // The workbook is built inside the guard too, since a sheet name the
                          // format refuses throws there.
                          sheet::SaveWorkbook(PrintTableWorkbook(table, criteria, sheetName), path,
                                              ui::AskBeforeReplacingReadOnly(ui));
                          return command::Outcome(command::Outcome::Done);
                        },
                        {.messageHead = "The table was not printed: "});
}

}  // namespace duvra::excel
