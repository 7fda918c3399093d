#pragma once
// The design workbook: the sheets "sewer", "diameter" and "project" that carry the main line
// table, the diameter table and the project criteria between the program and a .xlsx file.
// The writer builds the three sheets cell for cell; the reader turns them back into tables that
// the caller commits only when all three sheets were read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "excel/workbook_columns.h"
#include "model/network.h"
#include "model/project_criteria.h"
#include "sheet/workbook.h"
#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel {

inline constexpr const char* kSewerSheet = "sewer";
inline constexpr const char* kDiameterSheet = "diameter";
inline constexpr const char* kProjectSheet = "project";

// Sheet row of table row 1 in "sewer" and "diameter" (rows 1 and 2 hold the headings).
inline constexpr int kFirstTableRow = 3;

// The three sheet names in the order the writer makes them.
std::vector<std::string> DesignSheetNames();

// support::SingleAsDecimal of the values converted lately, by the value's bits: a line table's
// columns repeat their values (levels, diameters, the ends two lines share).
class SingleDecimals {
 public:
  SingleDecimals() : entries_(std::size_t{1} << kIndexBits) {}
  double Of(float value);

 private:
  static constexpr int kIndexBits = 12;
  struct Entry {
    std::uint32_t bits = 0;
    bool filled = false;
    double decimal = 0.0;
  };
  std::vector<Entry> entries_;
};

// The rows of the sheet "sewer", the headings and the lines 1..lineCount, each made as it is asked
// for: a workbook's save writes them without the whole table being held as cells.
class SewerSheetRows final : public sheet::SheetRows {
 public:
  // `network` is read as the rows are asked for.
  SewerSheetRows(const model::NetworkTables& network, const model::ProjectCriteria& criteria);
  const std::string& Name() const override { return name_; }
  std::size_t RowCount() const override;
  std::optional<sheet::CellRange> Range() const override;
  const sheet::Worksheet::Row& RowAt(std::size_t index) override;

 private:
  const model::NetworkTables& network_;
  std::string name_;
  sheet::Worksheet headings_;
  sheet::Worksheet::Row row_;  // the line row given last
  SingleDecimals decimals_;
};

// Fills `sheet` (cleared first) with the headings and the lines 1..lineCount.
void WriteSewerSheet(sheet::Worksheet& sheet, const model::NetworkTables& network,
                     const model::ProjectCriteria& criteria);
// Fills `sheet` (cleared first) with the headings and the diameter rows 1..diameterCount, with
// the share of the rows written on the bar of `feedback` when given.
void WriteDiameterSheet(sheet::Worksheet& sheet, const model::NetworkTables& network,
                        const model::ProjectCriteria& criteria,
                        command::Feedback* feedback = nullptr);
// Fills `sheet` (cleared first) with the labels and values of the project criteria.
void WriteProjectSheet(sheet::Worksheet& sheet, const model::ProjectCriteria& criteria);

// A workbook of the three sheets, "project" the active one.
sheet::Workbook BuildDesignWorkbook(const model::NetworkTables& network,
                                    const model::ProjectCriteria& criteria);

// --- Reading ---------------------------------------------------------------------------------

// Why a workbook could not be read. `missing`: the file, a sheet, or room in the diameter table
// is missing (the user opens the right workbook and tries again); `badCell`: a cell holds what
// its field cannot take.
class DesignReadError : public std::runtime_error {
 public:
  enum class Kind { Missing, BadCell };
  DesignReadError(Kind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

// Lines of the sheet "sewer" held compactly between their read and their commit, a few hundred
// bytes less each than a line record: each number as its field stores it and each text as the
// characters its field takes (trailing blanks left to the field's padding), one line after the
// other in pieces of the heap. The records made from them are those the cells give directly.
class StagedLines {
 public:
  // The line of `row` of `sheet`; throws DesignReadError for a cell its field cannot take, and
  // then holds nothing of that row.
  void Add(const sheet::Worksheet& sheet, int row);
  std::size_t Count() const { return count_; }
  // The number cells of the lines added that could not be read (their fields hold 0).
  const UnreadNumbers& Unread() const { return unread_; }
  // Lines 1..Count() of `lines` made from those held, which are given back piece by piece.
  void MoveInto(model::SewerLineTable& lines);

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  std::vector<std::string> pieces_;
  std::string record_;        // the line being added
  model::SewerLine scratch_;  // the numbers of the line being added, as read
  std::size_t count_ = 0;
  UnreadNumbers unread_;
};

// The tables read from a design workbook, not yet committed.
struct DesignTables {
  // Elements 0..endRow, lines 1..lineCount filled: from a sheet read whole. A sheet streamed to
  // SewerRowsRead holds its lines in `staged` instead; PutLinesInPlace makes the table of either.
  model::SewerLineTable lines;
  StagedLines staged;
  std::int32_t lineCount = 0;
  std::int32_t endRow = 0;  // the sheet row that ends the line table (R)
  // Rows 1..diameterCount of the diameter table, the eight fields of the sheet filled.
  std::vector<model::DiameterRow> diameterRows;  // elements 0..diameterCount
  std::int32_t diameterCount = 0;
  // The criteria before the read with the values of the sheet "project" over them.
  model::ProjectCriteria criteria;
  // The criteria cells whose values the criteria's rule refuses, said as one message with the
  // values kept (each such criterion keeps its value from before the read); empty when none.
  std::string criteriaFaults;
};

// Steps of the read that the caller reports (log lines) as they happen.
class DesignReadProgress {
 public:
  virtual ~DesignReadProgress() = default;
  virtual void SewerFound() {}                          // the sheet "sewer" is there
  virtual void LinesCounted(std::int32_t /*lines*/) {}  // the end of the line table found
  // Before row `row` of "sewer" is read, up to the row `endRow` that ends the table.
  virtual void LineRow(int /*row*/, int /*endRow*/) {}
  virtual void DiameterStarted() {}
  // Before the next row of "diameter", `read` rows having been read.
  virtual void DiameterRow(int /*read*/) {}
  virtual void ProjectStarted() {}
};

// The lines of the sheet "sewer" read from its rows as the workbook's reader gives them, so that
// the sheet is not kept as cells: given to the workbook's read, then to ReadDesignWorkbook, the
// answers and failures are those of the sheet read whole.
class SewerRowsRead final : public sheet::RowConsumer {
 public:
  bool Wants(const std::string& sheetName) override;
  void Take(const sheet::Worksheet::Row& row) override;
  void Unordered() override;

  // True when the workbook's sheet "sewer" came here and not into the workbook.
  bool Streamed() const { return claimed_; }

 private:
  friend DesignTables ReadDesignWorkbook(const sheet::Workbook&, const model::ProjectCriteria&,
                                         DesignReadProgress&, SewerRowsRead*);
  void EndAt(int row);

  bool claimed_ = false;
  std::string sheetName_;                 // as the workbook names it
  std::optional<sheet::Worksheet> row_;   // the row being read, named as the sheet
  StagedLines lines_;                     // lines 1..nextRow_ - kFirstTableRow until a failure
  int nextRow_ = kFirstTableRow;          // the row after the last one given, from row 3 on
  std::optional<int> end_;                // the row that ends the line table, once found
  std::optional<DesignReadError> error_;  // the first cell that could not be read
  int errorRow_ = 0;
};

// Reads the three sheets. `criteria` are the criteria as they stand (the sheet does not carry
// them all). `sewerRows`, when it was given the workbook's read, holds the lines of "sewer".
// Throws DesignReadError; nothing outside the result is changed.
DesignTables ReadDesignWorkbook(const sheet::Workbook& workbook,
                                const model::ProjectCriteria& criteria,
                                DesignReadProgress& progress, SewerRowsRead* sewerRows = nullptr);

// The line table read (elements 0..endRow) put in place of `lines`. The old table's memory is
// given back before the new one is written, so that a large network's two tables are not held
// at once; nothing is given back when the new table cannot be had (std::bad_alloc).
void PutLinesInPlace(DesignTables& tables, model::SewerLineTable& lines);

}  // namespace duvra::excel
