#include "excel/import_sheet.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "acad/design_records.h"
#include "acad/records.h"
#include "catalogue/column_item.h"
#include "cad/entity.h"
#include "cad/transaction.h"
#include "engine/branch_table.h"
#include "engine/line_links.h"
#include "engine/sheet_layout.h"
#include "excel/design_workbook.h"
#include "excel/get_excel.h"
#include "excel/lateral_naming.h"
#include "excel/workbook_columns.h"
#include "sheet/error.h"
#include "sheet/xlsx_reader.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "ui/log_text.h"

namespace duvra::excel {

namespace {

using command::Outcome;
using sheet::CellKind;
using sheet::CellValue;

// Retry/Cancel rounds offered for one failing step before the command gives up.
constexpr int kRetryRounds = 3;

bool IsNameSlot(int slot) { return slot == kSlotFrom || slot == kSlotTo; }

// The sheet column of a slot, or nullopt when it lies outside the sheet's grid.
std::optional<int> SheetColumn(const ImportSlot& slot) {
  const double column = support::RoundHalfEven(slot.column);
  if (!(column >= 1.0 && column <= sheet::kMaxColumns)) return std::nullopt;
  return static_cast<int>(column);
}

bool InGridRow(std::int64_t row) { return row >= 1 && row <= sheet::kMaxRows; }

// A cell's value as text, numbers as the general number text.
std::string CellText(const CellValue& value) {
  switch (value.Kind()) {
    case CellKind::Empty: return {};
    case CellKind::Text: return value.AsText();
    case CellKind::Number:
      return support::NumberText(value.AsNumber(), {.leadingBlank = false, .leadingZero = true});
    case CellKind::Boolean: return value.AsBoolean() ? "True" : "False";
  }
  return {};
}

// A name is kept to 20 characters; no more than this of a long text is read.
constexpr int kNameTextLimit = 1024;
std::string CellName(const CellValue& value) {
  if (value.Kind() == CellKind::Text) {
    std::string_view text = value.AsText();
    text.remove_prefix(std::min(text.find_first_not_of(std::string_view(" \0", 2)), text.size()));
    return support::TrimText(support::LeadingChars(text, kNameTextLimit));
  }
  return support::TrimText(CellText(value));
}

template <int N>
std::string FieldText(const support::FixedText<N>& field) {
  return support::FitText(field.TrimmedRight(), N);
}

// --- The workbook -------------------------------------------------------------------------------

bool MeansNotOpen(sheet::ErrorKind kind) {
  return kind == sheet::ErrorKind::FileAccess || kind == sheet::ErrorKind::NotAWorkbook ||
         kind == sheet::ErrorKind::Encrypted;
}

// Asks Retry/Cancel about `failure`; false when the user cancels or the rounds are used up
// (then said once more, logged and left as "Error" in the status).
bool OfferRetry(ui::Service& ui, command::Feedback& feedback, const std::string& failure,
                int& round) {
  if (round >= kRetryRounds) {
    feedback.ShowMessage(failure + "\nNothing was changed.");
    feedback.LogText(failure);
    feedback.SetStatusText("Error");
    return false;
  }
  ++round;
  if (ui.message(failure, ui::MessageButtons::RetryCancel) == ui::MessageAnswer::Retry) return true;
  feedback.LogText("Cancel");
  return false;
}

enum class SheetOpen { Open, NotOpen, GivenUp };

SheetOpen OpenSheet(ui::Service& ui, command::Feedback& feedback, const ImportRequest& request,
                    sheet::Workbook& workbook, const sheet::Worksheet*& sheet) {
  if (request.workbookPath.empty()) return SheetOpen::NotOpen;
  for (int round = 0;;) {
    try {
      workbook = sheet::LoadWorkbook(request.workbookPath);
      if (workbook.SheetCount() == 0) return SheetOpen::NotOpen;
      sheet = request.sheetName.empty() ? &workbook.ActiveSheet()
                                        : &workbook.SheetNamed(request.sheetName);
      return SheetOpen::Open;
    } catch (const sheet::Error& error) {
      if (MeansNotOpen(error.Kind())) return SheetOpen::NotOpen;
      if (!OfferRetry(ui, feedback, error.what(), round)) return SheetOpen::GivenUp;
    } catch (const std::exception& error) {
      if (!OfferRetry(ui, feedback, error.what(), round)) return SheetOpen::GivenUp;
    }
  }
}

// --- The sheet's headings
// ------------------------------------------------------------------------------

std::string HeadingKey(std::string_view text) {
  return support::UpperText(support::TrimText(text));
}

// Whether a row above `startRow` holds, in `column`, one of `headings`.
bool HeadedBy(const sheet::Worksheet& sheet, int column, std::int32_t startRow,
              const std::vector<std::string>& headings) {
  for (std::int32_t row = 1; row < startRow; ++row) {
    const std::string key = HeadingKey(CellText(sheet.Value(row, column)));
    if (!key.empty() && std::find(headings.begin(), headings.end(), key) != headings.end())
      return true;
  }
  return false;
}

// The new network in tables of its own, prepared for design; the session's tables change only
// when it is complete. Its faults are told without marks: the drawing's lines are not its lines.
void Import(session::Session& session, command::Feedback& commandFeedback, const SheetRows& rows,
            const ImportColumnMap& map) {
  command::UnmarkedFeedback feedback(commandFeedback);
  const std::int32_t count = rows.count;
  model::NetworkTables network;
  network.diameterTable = session.network.diameterTable;
  network.diameterAuxTable = session.network.diameterAuxTable;
  network.diameterCount = session.network.diameterCount;
  network.ResizeSewerLines(count + 11);
  network.lineCount = count;
  engine::EngineState state = session.engine;
  state.ResetLineTables(count + 10);
  state.branches.clear();
  state.sheetSpans.clear();
  state.branchCount = 0;
  state.sheetCount = 0;
  state.solveState = 0;
  model::PanelState panel = session.panel;
  panel.excelMode = -1;  // linked by manhole names
  model::ProjectCriteria criteria = session.criteria;

  feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback.ReportProgress(i, count);
    CopyRow(rows, i, map, network.sewerLines[static_cast<std::size_t>(i)]);
  }
  feedback.SetProgress(0);
  for (std::int32_t i = 1; i <= count; ++i) {
    model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    line.minCover = ImportedMinCover(line);
  }
  engine::EngineContext context{network, state, criteria, panel, session.settings, feedback};
  setlatralbylen(context);
  engine::BuildLineLinks(context);
  engine::BuildBranchTable(context);
  engine::LayOutProfileSheets(context, 0);
  feedback.SetProgress(0);

  session.network.sewerLines = std::move(network.sewerLines);
  session.network.lineCount = count;
  session.engine = std::move(state);
  session.panel.excelMode = -1;
  // The lines come from a sheet: no drawing line belongs to them.
  session.drawing.lineObjects.clear();
  ComputeLoadedDesign(session, feedback);
}

// --- Synchronisation
// -------------------------------------------------------------------------------

bool Near(double a, double b) { return std::fabs(a - b) < kSyncTolerance; }

// A line's value as the synchronisation writes it into a record: reals as doubles, names without
// their trailing blanks at their full width, everything else as the record layout writes it.
cad::Value SyncedValue(const model::SewerLine& line,
                       const acad::layout::Member<model::SewerLine>& member,
                       acad::layout::Kind kind) {
  return std::visit(
      [&](auto pointer) -> cad::Value {
        using Pointer = decltype(pointer);
        if constexpr (!std::is_same_v<Pointer, std::monostate>) {
          using T = std::remove_cvref_t<decltype(line.*pointer)>;
          if constexpr (acad::layout::IsFixedText<T>::value) {
            return cad::Value(FieldText(line.*pointer));
          } else if constexpr (std::is_same_v<T, float>) {
            return cad::Value(static_cast<double>(line.*pointer));
          }
        }
        return acad::layout::ValueOf(line, member, kind);
      },
      member);
}

// The items the design writes back (the same as Set Data's), at their positions in the record.
template <std::size_t N>
void PutSyncedValues(const acad::layout::Patch<model::SewerLine, N>& patch,
                     const model::SewerLine& line, cad::XData& record) {
  for (const auto& target : patch.targets)
    record.values[target.position] = SyncedValue(line, target.member, target.kind);
}

struct PendingWrite {
  cad::Line* entity;
  cad::XData data;
};

// The records of the lines whose drawing line still lies where the record says, rewritten from
// the records. Lines without a drawing line are counted.
std::vector<PendingWrite> SyncWrites(session::Session& session, command::Feedback& feedback,
                                     const model::SewerLineTable& lines, std::int32_t count,
                                     std::int32_t& withoutEntity) {
  std::vector<PendingWrite> writes;
  feedback.BeginProgress();
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback.ReportProgress(i, count);
    cad::Line* entity = session.drawing.LineObject(i);
    if (entity == nullptr) {
      ++withoutEntity;
      continue;
    }
    const model::SewerLine& line = lines[static_cast<std::size_t>(i)];
    const cad::Point3 start = entity->StartPoint();
    const cad::Point3 end = entity->EndPoint();
    if (!(Near(start.x, line.x1) && Near(start.y, line.y1) && Near(end.x, line.x2) &&
          Near(end.y, line.y2))) {
      continue;
    }
    cad::XData sewer = entity->GetXData(acad::names::kSewer);
    if (sewer.Present() && sewer.Size() > acad::kDesignSewerPatch.highest) {
      PutSyncedValues(acad::kDesignSewerPatch, line, sewer);
      writes.push_back({entity, std::move(sewer)});
    }
    cad::XData asbuilt = entity->GetXData(acad::names::kAsbuiltRead);
    if (asbuilt.Present() && asbuilt.Size() > acad::kDesignAsbuiltPatch.highest) {
      PutSyncedValues(acad::kDesignAsbuiltPatch, line, asbuilt);
      writes.push_back({entity, std::move(asbuilt)});
    }
  }
  return writes;
}

// Writes every record in one undo group: all of them, or (after a failure the user does not
// retry) none.
bool WriteAll(session::Session& session, ui::Service& ui, command::Feedback& feedback,
              std::vector<PendingWrite>& writes) {
  if (writes.empty()) return true;
  for (int round = 0;;) {
    try {
      if (session.drawing.acadDoc == nullptr) {
        for (PendingWrite& write : writes) write.entity->SetXData(write.data);
        return true;
      }
      cad::Transaction undoGroup(*session.drawing.acadDoc);
      for (PendingWrite& write : writes) write.entity->SetXData(write.data);
      undoGroup.Commit();
      return true;
    } catch (const std::exception& error) {
      if (!OfferRetry(ui, feedback,
                      std::string("The drawing refused a line's record: ") + error.what(), round)) {
        return false;
      }
    }
  }
}

// Reads the sheet's rows with the row reached shown as the percentage moves on: a long sheet
// does not redraw the panel per row.
SheetRows ReadShowingProgress(const sheet::Worksheet& sheet, const ImportColumnMap& map,
                              std::string_view startRow, command::Feedback& feedback) {
  feedback.BeginProgress({command::ProgressPanel::Hidden});
  return ReadSheetRows(sheet, map, startRow, [&feedback](std::int32_t row, std::int32_t last) {
    const std::int32_t done = std::clamp(row, 0, std::max(last, 0));
    // The panel names the row the bar has moved on at.
    if (command::PercentOf(done, last, command::PercentRounding::Down) !=
        feedback.ProgressShown()) {
      feedback.SetProgressText("Import Xls row:" + std::to_string(row));
    }
    feedback.ReportProgress(done, last);
  });
}

// Brings the loaded lines up to date from the rows they match and rewrites their records in the
// drawing; false, with nothing changed, when the drawing could not be written.
bool Synchronize(session::Session& session, ui::Service& ui, command::Feedback& feedback,
                 const SheetRows& rows, const ImportColumnMap& map, ImportChoice choice,
                 ImportRun& run) {
  const std::int32_t count = session.network.lineCount;
  model::SewerLineTable lines = session.network.sewerLines;
  const std::vector<std::int32_t> matched = MatchRows(lines, count, rows, choice);
  feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback.ReportProgress(i, count);
    if (const std::int32_t j = matched[static_cast<std::size_t>(i)]; j > 0)
      CopyRow(rows, j, map, lines[static_cast<std::size_t>(i)]);
  }
  feedback.SetProgress(0);
  std::int32_t withoutEntity = 0;
  std::vector<PendingWrite> writes = SyncWrites(session, feedback, lines, count, withoutEntity);
  if (!WriteAll(session, ui, feedback, writes)) {
    feedback.ClearProgress();
    return false;
  }
  session.network.sewerLines = std::move(lines);
  // The lines now hold the sheet's values: solved only when they carry a design that computes.
  session.engine.solveState = 0;
  ComputeLoadedDesign(session, feedback);
  run.linesSkipped = withoutEntity;
  for (std::size_t k = 0; k < writes.size(); ++k) {
    if (k == 0 || writes[k].entity != writes[k - 1].entity) ++run.linesWritten;
  }
  if (withoutEntity > 0) {
    feedback.LogText(std::to_string(withoutEntity) +
                     " lines have no drawing line; their records were not written.");
  }
  return true;
}

}  // namespace

// --- Rows ----------------------------------------------------------------------------------------

std::size_t OfferedSheetIndex(const sheet::Workbook& workbook) {
  for (std::size_t k = 0; k < workbook.SheetCount(); ++k) {
    if (HeadingKey(workbook.Sheet(k).Name()) == HeadingKey(kSewerSheet)) return k;
  }
  return workbook.ActiveIndex();
}

std::string SewerHeadingRefusal(const sheet::Worksheet& sheet, const ImportColumnMap& map,
                                std::string_view startRow, const model::ProjectCriteria& criteria) {
  std::vector<catalogue::ColumnItem> items = catalogue::MakeColumnItems();
  catalogue::FillColumnHeadings(items, criteria);
  const std::int32_t start = support::ClampToInt32(support::RoundHalfEven(support::Val(startRow)));
  const std::int32_t lastHeadingRow =
      std::min<std::int32_t>(start, sheet.UsedRange() ? sheet.UsedRange()->lastRow + 1 : 1);
  for (const int name : {kSlotFrom, kSlotTo}) {
    const ImportSlot& slot = map.items[static_cast<std::size_t>(name)];
    if (name != kSlotFrom && !slot.ticked) continue;
    // Headed as the "sewer" sheet heads the column that holds the slot's field.
    const int code = SewerColumnOfSlot(name).code;
    const catalogue::ColumnItem& item = items[static_cast<std::size_t>(code)];
    const std::string caption = HeadingKey(kSlotCaptions[static_cast<std::size_t>(name)]);
    const std::vector<std::string> headings = {caption, HeadingKey(item.heading1.Text()),
                                               HeadingKey(item.heading2.Text())};
    const std::optional<int> column = SheetColumn(slot);
    if (column && HeadedBy(sheet, *column, lastHeadingRow, headings)) continue;
    return "The sheet \"" + sheet.Name() + "\" is not a sewer sheet: column " +
           ColumnBoxText(slot.column) + " has no heading \"" +
           support::TrimText(kSlotCaptions[static_cast<std::size_t>(name)]) + "\" above row " +
           std::string(support::TrimText(startRow)) +
           ". Nothing was changed; choose the sewer sheet or set the column map.";
  }
  return {};
}

const std::string& SheetRows::Name(int slot, std::int32_t j) const {
  static const std::string kEmpty;
  const auto& list = names[static_cast<std::size_t>(slot)];
  return j >= 0 && static_cast<std::size_t>(j) < list.size() ? list[static_cast<std::size_t>(j)]
                                                             : kEmpty;
}

double SheetRows::Number(int slot, std::int32_t j) const {
  const auto& list = numbers[static_cast<std::size_t>(slot)];
  return j >= 0 && static_cast<std::size_t>(j) < list.size() ? list[static_cast<std::size_t>(j)]
                                                             : 0.0;
}

ImportColumnMap WithChoiceTicks(ImportColumnMap map, ImportChoice choice) {
  auto tick = [&map](std::initializer_list<int> ticked) {
    for (int slot : ticked) map.items[static_cast<std::size_t>(slot)].ticked = true;
  };
  switch (choice) {
    case ImportChoice::ManholeFrom: tick({kSlotFrom}); break;
    case ImportChoice::ManholeFromAndTo: tick({kSlotFrom, kSlotTo}); break;
    case ImportChoice::X1Y1: tick({kSlotX1, kSlotY1}); break;
    case ImportChoice::X1Y1X2Y2: tick({kSlotX1, kSlotY1, kSlotX2, kSlotY2}); break;
    case ImportChoice::Import: break;
  }
  return map;
}

SheetRows ReadSheetRows(const sheet::Worksheet& sheet, const ImportColumnMap& map,
                        std::string_view startRow, const RowProgress& progress) {
  SheetRows rows;
  const std::optional<sheet::CellRange> used = sheet.UsedRange();
  // The last used row, not the number of rows of the used range (which may start below row 1).
  const std::int32_t lastRow = used ? used->lastRow : 0;
  for (auto& list : rows.names) list.assign(1, std::string());
  for (auto& list : rows.numbers) list.assign(1, 0.0);

  const double start = support::RoundHalfEven(support::Val(startRow) - 1.0);
  if (!(start >= 0.0 && start < lastRow)) {
    if (progress) progress(support::ClampToInt32(start), lastRow);
    return rows;
  }
  const std::optional<int> fromColumn = SheetColumn(map.items[kSlotFrom]);
  std::array<std::optional<int>, kSlotCount> columns;
  for (int k = 0; k < kSlotCount; ++k) {
    const ImportSlot& slot = map.items[static_cast<std::size_t>(k)];
    if (slot.ticked) columns[static_cast<std::size_t>(k)] = SheetColumn(slot);
  }
  UnreadNumbers unread;
  auto blankFrom = [&](std::int64_t row) {
    return !InGridRow(row) || sheet.Value(static_cast<int>(row), *fromColumn).IsBlank();
  };
  for (std::int64_t r = static_cast<std::int64_t>(start);;) {
    if (progress) progress(static_cast<std::int32_t>(r), lastRow);
    ++r;
    if (r > lastRow) break;
    const CellValue mark = sheet.Value(static_cast<int>(r), kEndMarkColumn);
    if (mark.Kind() == CellKind::Text && mark.AsText() == "END") break;
    if (!fromColumn) break;
    const bool blank = blankFrom(r);
    if (blank && blankFrom(r + 1)) break;
    if (blank) continue;
    ++rows.count;
    for (int k = 0; k < kSlotCount; ++k) {
      const auto& column = columns[static_cast<std::size_t>(k)];
      if (!map.items[static_cast<std::size_t>(k)].ticked) continue;
      const CellValue value = column ? sheet.Value(static_cast<int>(r), *column) : CellValue();
      if (IsNameSlot(k)) {
        rows.names[static_cast<std::size_t>(k)].resize(static_cast<std::size_t>(rows.count) + 1);
        rows.names[static_cast<std::size_t>(k)].back() = CellName(value);
      } else {
        const double number = LeadingCellNumber(value);
        if (column)
          unread.Check(sheet, static_cast<int>(r), *column, "line " + std::to_string(rows.count),
                       false);
        rows.numbers[static_cast<std::size_t>(k)].resize(static_cast<std::size_t>(rows.count) + 1);
        rows.numbers[static_cast<std::size_t>(k)].back() = number;
        if (rows.outOfRange.empty() && !support::ToFloat(number)) {
          rows.outOfRange = FloatRangeRefusal(sheet, static_cast<int>(r), *column);
        }
      }
    }
  }
  if (!unread.Empty()) {
    rows.unreadNumbers = unread.Message(
        "Nothing was imported. Write numbers with \".\" as the decimal point in those cells, "
        "save the workbook and import again.");
  }
  return rows;
}

void CopyRow(const SheetRows& rows, std::int32_t j, const ImportColumnMap& map,
             model::SewerLine& line) {
  for (const SewerColumn& column : SewerColumns()) {
    const int slot = column.importSlot;
    if (slot == kNoSlot || !map.items[static_cast<std::size_t>(slot)].ticked) continue;
    WithSewerField(column, line, [&](auto& field) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, float>) {
        // ImportOrSyncronize refuses a sheet with a number beyond the float range before copying.
        field = support::ToFloat(rows.Number(slot, j)).value_or(0);
      } else if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(field)>, std::int16_t>) {
        field = rows.Name(slot, j);
      }
    });
  }
}

float ImportedMinCover(const model::SewerLine& line) {
  // A sheet without inverts has no design to keep: the project's minimum cover applies.
  if (line.invertUp == 0.0f && line.invertDown == 0.0f) return 0.0f;
  const float pipe = line.diameter / 1000.0f;
  const float up = line.groundUp - line.invertUp - pipe;
  const float down = line.groundDown - line.invertDown - pipe;
  // Ground and invert of one end: the end with less cover, so that the design keeps the
  // imported depth at both ends.
  // To the millimetre: the levels' float differences must not shave the cover the sheet had.
  const float cover = static_cast<float>(support::RoundToDecimals(std::min(up, down), 3));
  return cover > 0.0f ? cover : 0.0f;
}

std::vector<std::int32_t> MatchRows(const model::SewerLineTable& lines, std::int32_t lineCount,
                                    const SheetRows& rows, ImportChoice choice) {
  std::vector<std::int32_t> matched(static_cast<std::size_t>(std::max(lineCount, 0)) + 1, 0);
  if (choice == ImportChoice::Import) return matched;
  const bool byNames =
      choice == ImportChoice::ManholeFrom || choice == ImportChoice::ManholeFromAndTo;
  if (byNames) {
    const bool withTo = choice == ImportChoice::ManholeFromAndTo;
    // The first row of each From name (and To name), in sheet order.
    std::unordered_map<std::string, std::int32_t> first;
    first.reserve(static_cast<std::size_t>(rows.count));
    for (std::int32_t j = 1; j <= rows.count; ++j) {
      std::string key = rows.Name(kSlotFrom, j);
      if (withTo) key += '\n' + rows.Name(kSlotTo, j);
      first.emplace(std::move(key), j);
    }
    for (std::int32_t i = 1; i <= lineCount; ++i) {
      const model::SewerLine& line = lines[static_cast<std::size_t>(i)];
      std::string key = line.fromManhole.Trimmed();
      if (withTo) key += '\n' + line.toManhole.Trimmed();
      if (const auto found = first.find(key); found != first.end())
        matched[static_cast<std::size_t>(i)] = found->second;
    }
    return matched;
  }
  // Coordinates: rows bucketed by the whole units of X1 and Y1; a line looks in the buckets
  // around its start and takes the first row (in sheet order) within the tolerance.
  const bool bothEnds = choice == ImportChoice::X1Y1X2Y2;
  auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v)); };
  auto key = [](std::int64_t cx, std::int64_t cy) {
    return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(cy);
  };
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> buckets;
  for (std::int32_t j = 1; j <= rows.count; ++j) {
    const double x = rows.Number(kSlotX1, j);
    const double y = rows.Number(kSlotY1, j);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15)
      continue;
    buckets[key(cell(x), cell(y))].push_back(j);
  }
  for (std::int32_t i = 1; i <= lineCount; ++i) {
    const model::SewerLine& line = lines[static_cast<std::size_t>(i)];
    const double x1 = line.x1;
    const double y1 = line.y1;
    if (!std::isfinite(x1) || !std::isfinite(y1) || std::fabs(x1) > 1e15 || std::fabs(y1) > 1e15)
      continue;
    std::int32_t best = 0;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = buckets.find(key(cell(x1) + dx, cell(y1) + dy));
        if (found == buckets.end()) continue;
        for (std::int32_t j : found->second) {
          if (best != 0 && j >= best) break;
          if (!Near(x1, rows.Number(kSlotX1, j)) || !Near(y1, rows.Number(kSlotY1, j))) continue;
          if (bothEnds && (!Near(line.x2, rows.Number(kSlotX2, j)) ||
                           !Near(line.y2, rows.Number(kSlotY2, j)))) {
            continue;
          }
          best = j;
          break;
        }
      }
    }
    matched[static_cast<std::size_t>(i)] = best;
  }
  return matched;
}

ImportRun ImportOrSyncronize(session::Session& session, ui::Service& ui,
                             command::Feedback& feedback, const ImportRequest& request) {
  ImportRun run;
  sheet::Workbook workbook;
  const sheet::Worksheet* sheet = nullptr;
  switch (OpenSheet(ui, feedback, request, workbook, sheet)) {
    case SheetOpen::NotOpen: feedback.ShowMessage(kSheetNotOpen); return run;
    case SheetOpen::GivenUp: return run;
    case SheetOpen::Open: break;
  }
  // Nothing is replaced by the rows of a sheet that is not a sewer sheet.
  if (const std::string refusal = SewerHeadingRefusal(
          *sheet, WithChoiceTicks(request.map, request.choice), request.startRow, session.criteria);
      !refusal.empty()) {
    feedback.ShowMessage(refusal);
    feedback.LogText(refusal);
    return run;
  }
  feedback.LogText("Import Xls");
  const ImportColumnMap map = WithChoiceTicks(request.map, request.choice);
  const SheetRows rows = ReadShowingProgress(*sheet, map, request.startRow, feedback);
  if (!rows.outOfRange.empty() || !rows.unreadNumbers.empty()) {
    std::string refusal = rows.unreadNumbers;
    if (!rows.outOfRange.empty())
      refusal = rows.outOfRange + (refusal.empty() ? "" : "\n") + refusal;
    feedback.ClearProgress();
    feedback.LogText(refusal);
    feedback.ShowMessage(refusal);
    return run;
  }

  if (request.choice == ImportChoice::Import) {
    Import(session, feedback, rows, map);
    run.imported = true;
  } else if (!Synchronize(session, ui, feedback, rows, map, request.choice, run)) {
    return run;
  }
  session.lastWorkbook = request.workbookPath;
  feedback.SetProgress(0);
  feedback.SetProgressText(kImportDone);
  feedback.LogText(kImportDone);
  run.outcome = Outcome::Done;
  run.closeWindow = true;
  return run;
}

}  // namespace duvra::excel
