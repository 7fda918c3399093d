#pragma once
// The "OK" of the import window: reads the rows of a workbook's sheet through the column map and
// either builds a new network from them (import) or brings the loaded network up to date from
// them and writes the lines' records back into the drawing (synchronisation).
//
// In place of a running spreadsheet's active sheet the window names a workbook file and one of
// its sheets; the file is read afresh at every "OK", so changes saved since are seen. The sheet
// is only read.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/feedback.h"
#include "command/outcome.h"
#include "excel/column_map.h"
#include "model/network.h"
#include "session/session.h"
#include "sheet/workbook.h"
#include "ui/service.h"

namespace duvra::excel {

// The option buttons of the window, by their index.
enum class ImportChoice : int {
  ManholeFrom = 0,       // "Manhole From"
  ManholeFromAndTo = 1,  // "Manhole From and To"
  X1Y1 = 2,              // "X1,Y1"
  X1Y1X2Y2 = 3,          // "X1,Y1- X2-Y2"
  Import = 4,            // "I M P O R T"
};

inline constexpr const char* kSheetNotOpen = "Active Excel Sheet not open";
inline constexpr const char* kImportDone = "Import & Syncronize...";
// The column whose "END" ends the reading, whatever the map says.
inline constexpr int kEndMarkColumn = 7;
// Sheet rows and coordinates closer than this (strictly) match a line's end.
inline constexpr double kSyncTolerance = 1.0;

struct ImportRequest {
  ImportChoice choice = ImportChoice::Import;
  ImportColumnMap map = ImportColumnMap::Default();
  std::string startRow = "3";  // the start row box as typed
  std::string workbookPath;    // empty: none chosen
  std::string sheetName;       // empty: the workbook's active sheet
};

// The map with the slots the choice matches on ticked as well (the window shows them ticked).
ImportColumnMap WithChoiceTicks(ImportColumnMap map, ImportChoice choice);

// The rows taken from a sheet: entry j (1..count) of each ticked slot. An entry never filled
// (slot not ticked, or its column outside the sheet) reads as an empty text or 0.
struct SheetRows {
  std::int32_t count = 0;
  std::array<std::vector<std::string>, 2> names;        // slots 0 and 1, blanks trimmed
  std::array<std::vector<double>, kSlotCount> numbers;  // slots 2..16
  // The first cell whose number lies beyond the range of the 32-bit fields, said as a message;
  // empty when there is none.
  std::string outOfRange;
  // The number cells whose text reads as no number (see NumberCellFault), every one named in one
  // message; empty when there is none.
  std::string unreadNumbers;

  const std::string& Name(int slot, std::int32_t j) const;
  double Number(int slot, std::int32_t j) const;
};

// Reading progress: the row examined last and the last used row of the sheet.
using RowProgress = std::function<void(std::int32_t row, std::int32_t lastRow)>;

// Reads rows from the start row on: a row whose From cell is empty is skipped; the reading ends
// before a row holding exactly "END" in column 7, after the sheet's last used row, at two empty
// From cells one under the other, or at once when the start row or the From column lies outside
// the sheet.
SheetRows ReadSheetRows(const sheet::Worksheet& sheet, const ImportColumnMap& map,
                        std::string_view startRow, const RowProgress& progress = {});

// Copies entry j of every ticked slot into its field of `line` (names cut or padded to 20
// characters, numbers as 32-bit floats); the other fields stay as they are.
void CopyRow(const SheetRows& rows, std::int32_t j, const ImportColumnMap& map,
             model::SewerLine& line);

// The minimum cover of an imported line: ground less invert less the pipe, both levels taken at
// one end, the end where the cover is less (the design keeps at least this cover at both
// ends, so an imported design stays as deep as it was). 0 (the project's minimum cover) when
// the line has no inverts or the cover would not be positive.
float ImportedMinCover(const model::SewerLine& line);

// For each line 1..lineCount, the first row (1..rows.count) that matches it under the choice,
// 0 when none does.
std::vector<std::int32_t> MatchRows(const model::SewerLineTable& lines, std::int32_t lineCount,
                                    const SheetRows& rows, ImportChoice choice);

// The sheet the window offers first: the workbook's "sewer" sheet (name in any case) when it has
// one, otherwise its active sheet.
std::size_t OfferedSheetIndex(const sheet::Workbook& workbook);

// Empty when the sheet is headed as a sewer sheet: in a row above the start row, the column of
// the From slot (and of the To slot when it is ticked) carries a heading that names that field,
// as the design workbook's "sewer" sheet heads it or as the map's box is captioned ("From",
// "Manhole", "To"; blanks and case aside). Otherwise the refusal to show, naming the sheet.
std::string SewerHeadingRefusal(const sheet::Worksheet& sheet, const ImportColumnMap& map,
                                std::string_view startRow, const model::ProjectCriteria& criteria);

// How "OK" ended: Done closes the window. `imported`: a new network replaced the session's.
struct ImportRun {
  command::Outcome outcome = command::Outcome::Stopped;
  bool closeWindow = false;
  bool imported = false;
  std::int32_t linesWritten = 0;  // synchronisation: records rewritten in the drawing
  std::int32_t linesSkipped = 0;  // synchronisation: lines without a drawing line
};

// The "OK" command. No workbook chosen, or a file that is no readable workbook: the message
// "Active Excel Sheet not open", nothing changed, the window stays open. A sheet not headed as a
// sewer sheet: its refusal is shown and logged, nothing changed, the window stays open. Other
// failures of the read (the sheet gone, a damaged part) and of the drawing offer Retry/Cancel up to
// three times; Cancel, or a failure that persists, changes nothing. The import replaces the
// session's network only once the whole sheet was read and the network prepared, and then sets
// `excelMode`. Retry/Cancel is asked through `ui`, everything else said through `feedback`.
ImportRun ImportOrSyncronize(session::Session& session, ui::Service& ui,
                             command::Feedback& feedback, const ImportRequest& request);

}  // namespace duvra::excel
