#pragma once
// Reading .xlsx workbooks (Office Open XML spreadsheets) into the workbook model: every worksheet
// in tab order with its name, the active tab, and each cell's value. Texts keep every blank;
// formula cells give their last computed value (empty when the file holds none); dates give their
// serial number. Chart and dialog sheets come as sheets without cells, so that the tab order and
// the active tab stay as the file has them.

#include <functional>
#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace duvra::sheet {

// Told now and then, while a workbook is read, the share of the reading done (0..1); answers true
// to stop it, which then ends in Error Stopped. It is asked at least every megabyte unpacked and
// every thousand rows read.
using ReadProgress = std::function<bool(double done)>;

// Takes the rows of one sheet as they are read, so that a large sheet need not be kept whole: that
// sheet of the workbook read stays without cells.
class RowConsumer {
 public:
  virtual ~RowConsumer() = default;
  // Asked for each sheet in tab order: true takes the rows of this one (a chart sheet has none).
  virtual bool Wants(const std::string& sheetName) = 0;
  // The next row of the sheet, as Worksheet::Rows would give it: rows ascending, each with its
  // cells ascending by column, none empty.
  virtual void Take(const Worksheet::Row& row) = 0;
  // The file does not give the sheet's cells in order: the rows taken so far are void, and every
  // row comes again from the first, in order, once the whole sheet has been read.
  virtual void Unordered() = 0;
};

// Reads the file. Errors (kinds in sheet/error.h) name the file and, where it applies, the part,
// the sheet and the cell.
Workbook LoadWorkbook(const std::string& path, const ReadProgress& progress = {},
                      RowConsumer* consumer = nullptr);

// Reads the bytes of a file; `fileName` names it in messages.
Workbook ReadWorkbook(std::string bytes, const std::string& fileName = "workbook",
                      const ReadProgress& progress = {}, RowConsumer* consumer = nullptr);

}  // namespace duvra::sheet
