#include "excel/get_excel.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "command/cancel.h"
#include "engine/quick_solve.h"
#include "excel/design_workbook.h"
#include "excel/set_excel.h"
#include "excel/workbook_columns.h"
#include "sheet/error.h"
#include "sheet/xlsx_reader.h"

namespace duvra::excel {

namespace {

using command::Outcome;

class LoggedRead final : public DesignReadProgress {
 public:
  // The bar follows the rows read, set only when its value changes: a long line table is read
  // row by row.
  explicit LoggedRead(command::Feedback& feedback) : feedback_(feedback) {
    feedback_.BeginProgress({command::ProgressPanel::Hidden, command::PercentRounding::Nearest});
  }
  void SewerFound() override { feedback_.LogText("Get Excel"); }
  void LinesCounted(std::int32_t lines) override {
    feedback_.LogText("Get sewer");
    feedback_.LogText(std::to_string(lines) + " Line");
  }
  // Esc is polled every thousand rows (command::Cancelled): nothing read is kept.
  void LineRow(int row, int endRow) override {
    if ((row - kFirstTableRow) % 1024 == 0) command::PollCancel(feedback_);
    feedback_.ReportProgress(row, endRow);
  }
  void DiameterStarted() override {
    feedback_.ReportProgress(0, 1);
    feedback_.LogText("Get Diameter");
  }
  void DiameterRow(int read) override { feedback_.ReportProgress(5 * read, 100); }
  void ProjectStarted() override {
    feedback_.ReportProgress(0, 1);
    feedback_.LogText("Get Project");
  }

 private:
  command::Feedback& feedback_;
};

// The tables read become the session's: the line tables replaced, the diameter rows read
// overwritten (their base depth, cost factor and sums kept), the criteria of the sheet set.
void Commit(session::Session& session, DesignTables&& tables) {
  model::NetworkTables& network = session.network;
  PutLinesInPlace(tables, network.sewerLines);
  network.lineCount = tables.lineCount;
  const auto rows = static_cast<std::size_t>(tables.endRow) + 1;
  session.engine.results.assign(rows, engine::LineResult{});
  session.engine.links.assign(rows + 2, engine::LineLink{});
  // A new network is not designed yet.
  session.engine.solveState = 0;
  for (std::int32_t j = 1; j <= tables.diameterCount; ++j) {
    const model::DiameterRow& read = tables.diameterRows[static_cast<std::size_t>(j)];
    model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(j)];
    for (const DiameterColumn& column : DiameterColumns()) row.*column.field = read.*column.field;
  }
  network.diameterCount = tables.diameterCount;
  session.criteria = std::move(tables.criteria);
  for (int k = 1; k <= 3; ++k) session.criteria.factorRow1[static_cast<std::size_t>(k)] = 1.0;
  // The lines come from the workbook: no drawing entity belongs to them.
  session.drawing.lineObjects.clear();
  session.panel.excelMode = -1;
  if (session.panel.diaSelect == 0) session.panel.diaSelect = 3;
}

// How far a down invert may lie from the one its start invert and slope give (m).
constexpr float kJoinTolerance = 0.0005f;

// Says nothing and is never cancelled.
class QuietFeedback final : public command::Feedback {
 public:
  command::MessageAnswer ShowMessage(std::string_view, command::MessageButtons) override {
    return command::MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view) override {}
  void MarkError(command::ErrorMarkAt, int, std::string_view) override {}
  bool CancelKeyPressed() override { return false; }
};

// The workbook unpacked and parsed, the bar following the reading; Esc stops it (sheet::Error
// Stopped) before anything of it is taken.
// The lines of the sheet "sewer" go to `sewerRows` as they are read, not into the workbook.
sheet::Workbook OpenWorkbook(const std::string& path, command::Feedback& feedback,
                             SewerRowsRead& sewerRows) {
  command::ProgressMeter progress(feedback, command::ProgressMeter::Panel::Hidden);
  return sheet::LoadWorkbook(
      path,
      [&](double done) {
        progress.Show(static_cast<std::int64_t>(done * 1000), 1000);
        return feedback.CancelKeyPressed();
      },
      &sewerRows);
}

Outcome NotLoaded(command::Feedback& feedback, const std::string& reason) {
  feedback.LogText(kOpenWorkbookAgain);
  feedback.LogText(reason);
  return Outcome::StoppedBecause(reason);
}

}  // namespace

Outcome GetExcel(session::Session& session, ui::Service& ui, command::Feedback& feedback) {
  const std::optional<std::string> path = ui.openFileName(
      ui::FileRequest{"Get Excel", "Workbook|*.xlsx", DefaultWorkbookName(session)});
  if (!path || path->empty()) return Outcome::Stopped;

  sheet::Workbook workbook;
  SewerRowsRead sewerRows;
  try {
    workbook = OpenWorkbook(*path, feedback, sewerRows);
  } catch (const sheet::Error& error) {
    if (error.Kind() == sheet::ErrorKind::Stopped) {
      command::LeaveReady(feedback);
      return Outcome::Cancelled;
    }
    feedback.SetProgress(0);
    return NotLoaded(feedback, error.what());
  } catch (const std::exception& error) {
    feedback.SetProgress(0);
    return NotLoaded(feedback, error.what());
  }

  LoggedRead progress(feedback);
  DesignTables tables;
  try {
    tables = ReadDesignWorkbook(workbook, session.criteria, progress, &sewerRows);
  } catch (const command::Cancelled&) {
    command::LeaveReady(feedback);
    return Outcome::Cancelled;
  } catch (const DesignReadError& error) {
    feedback.SetProgress(0);
    if (error.GetKind() == DesignReadError::Kind::Missing) return NotLoaded(feedback, error.what());
    feedback.ShowMessage(error.what());
    return Outcome::StoppedBecause(error.what());
  }
  // The cells are read: their memory goes back before the tables are committed and the design
  // computed.
  workbook = sheet::Workbook{};
  const std::string criteriaFaults = std::move(tables.criteriaFaults);
  Commit(session, std::move(tables));
  session.lastWorkbook = *path;
  feedback.SetProgress(0);
  feedback.LogText("Get Excel...");
  if (!criteriaFaults.empty()) feedback.ShowMessage(criteriaFaults);
  ComputeLoadedDesign(session, feedback);
  return Outcome::Done;
}

void ComputeLoadedDesign(session::Session& session, command::Feedback& feedback) {
  if (!engine::HoldsDesign(session.network)) return;
  // The load was asked for, not a design: a sheet whose design does not compute is loaded
  // unsolved without the check's messages, and Qsolve says what is wrong when it is pressed.
  QuietFeedback quiet;
  engine::EngineContext context = session.Engine(quiet);
  model::NetworkTables& network = session.network;
  std::vector<float> loadedInvertDown;
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    loadedInvertDown.push_back(network.sewerLines[static_cast<std::size_t>(i)].invertDown);
  }
  engine::QuickSolve(context);
  // The quick solve derives each down invert from the slope again; a sheet's level that joins
  // its slope to the half millimetre is kept as the sheet gives it.
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    float& invertDown = network.sewerLines[static_cast<std::size_t>(i)].invertDown;
    const float loaded = loadedInvertDown[static_cast<std::size_t>(i - 1)];
    if (std::fabs(invertDown - loaded) <= kJoinTolerance) invertDown = loaded;
  }
  feedback.SetProgress(0);
}

}  // namespace duvra::excel
