#pragma once
// Writing workbooks as .xlsx files. Both ways of saving build the package in memory (a sheet's part
// packed as its rows are written, so that only its packed bytes are held) and replace
// the file through support::ReplacingFile: a temporary file beside the target renamed over it only
// when the whole file was written, so a failure leaves the old file as it was; a symbolic link
// stays a link and the file keeps its permissions; a folder or FIFO at the path is refused, and so
// is a read-only file unless `askReadOnly` says to replace it. The error names the file.
//
// Texts keep every blank. Numbers are written with enough digits that a value that came from a
// 32-bit float reads back as that float. An empty text is written as an empty cell. A text longer
// than 32767 characters or a number that is not finite is refused (InvalidArgument), as the
// spreadsheet applications cannot hold them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/workbook.h"
#include "support/disk_file.h"

namespace duvra::sheet {

// Told now and then, while a save runs, the share of its work done (0..1); answers true to stop
// it, which then ends in Error Stopped with the file left as it was. It is asked at least every
// thousand rows of a sheet and every few hundred kilobytes packed.
using SaveProgress = std::function<bool(double done)>;

// A sheet to write whose rows are made as they are written, so that a large table is never held
// whole as cells: the writer asks for rows 0, 1, ... RowCount() - 1 in turn, each once.
class SheetRows {
 public:
  virtual ~SheetRows() = default;
  virtual const std::string& Name() const = 0;
  virtual std::size_t RowCount() const = 0;
  // The smallest range that holds every cell of the rows (the sheet's dimension); nullopt when
  // they hold none.
  virtual std::optional<CellRange> Range() const = 0;
  // Row `index`: rows come in ascending numbers, their cells in ascending columns. It stays valid
  // until the next call.
  virtual const Worksheet::Row& RowAt(std::size_t index) = 0;
};

// The rows of a sheet held in memory.
class HeldRows final : public SheetRows {
 public:
  explicit HeldRows(const Worksheet& sheet) : sheet_(sheet) {}
  const std::string& Name() const override { return sheet_.Name(); }
  std::size_t RowCount() const override { return sheet_.Rows().size(); }
  std::optional<CellRange> Range() const override { return sheet_.UsedRange(); }
  const Worksheet::Row& RowAt(std::size_t index) override { return sheet_.Rows()[index]; }

 private:
  const Worksheet& sheet_;
};

// Writes the whole workbook as a new file (an existing file there is replaced): every sheet in
// order, the active sheet shown on opening.
void SaveWorkbook(const Workbook& workbook, const std::string& path,
                  const support::ReadOnlyQuestion& askReadOnly = {},
                  const SaveProgress& progress = {});

// Writes the sheets named in `sheetNames` (taken from `workbook`) into the workbook file at `path`:
// a sheet of the same name (case ignored) is replaced whole, cells and formatting; a sheet the file
// lacks is added after its other sheets. Every other sheet and part of the file stays as it is,
// byte for byte. When no file exists at `path`, a new workbook of just these sheets is written.
// Error MissingSheet when `workbook` lacks one of the names; the reader's errors for a file that
// is no readable workbook.
// `activeSheet`, when it names one of these sheets, becomes the tab shown on opening (and the only
// selected one); otherwise the file keeps its active tab.
void UpdateWorkbook(const std::string& path, const Workbook& workbook,
                    const std::vector<std::string>& sheetNames, std::string_view activeSheet = {},
                    const support::ReadOnlyQuestion& askReadOnly = {},
                    const SaveProgress& progress = {});
// The same with sheets made row by row as they are written (each named once).
void UpdateWorkbook(const std::string& path, const std::vector<SheetRows*>& sheets,
                    std::string_view activeSheet = {},
                    const support::ReadOnlyQuestion& askReadOnly = {},
                    const SaveProgress& progress = {});

}  // namespace duvra::sheet
