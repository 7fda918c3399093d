#include "excel/get_excel.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine/quick_solve.h"
#include "excel/design_workbook.h"
#include "excel/set_excel.h"
#include "excel/workbook_columns.h"
#include "sheet/error.h"
#include "sheet/xlsx_reader.h"
#include "support/numbers.h"
#include "ui/log_text.h"
#include "ui/service_feedback.h"

namespace duvra::excel {

namespace {

using command::Outcome;

class LoggedRead final : public DesignReadProgress {
 public:
  LoggedRead(ui::Service& ui) : ui_(ui), feedback_(ui) {}
  void SewerFound() override { ui::LogText(ui_, "Get Excel"); }
  void LinesCounted(std::int32_t lines) override {
    ui::LogText(ui_, "Get sewer");
    ui::LogText(ui_, std::to_string(lines) + " Line");
  }
  void LineRow(int row, int endRow) override {
    Show(static_cast<int>(support::RoundHalfEven(100.0 * row / endRow)));
  }
  void DiameterStarted() override {
    Show(0);
    ui::LogText(ui_, "Get Diameter");
  }
  void DiameterRow(int read) override { Show(5 * read); }
  void ProjectStarted() override {
    Show(0);
    ui::LogText(ui_, "Get Project");
  }

 private:
  // The bar is set only when its value changes: a long line table is read row by row.
  void Show(int percent) {
    if (percent == shown_) return;
    shown_ = percent;
    feedback_.SetProgress(percent);
  }

  ui::Service& ui_;
  ui::ServiceFeedback feedback_;
  int shown_ = -1;
};

// The tables read become the session's: the line tables replaced, the diameter rows read
// overwritten (their base depth, cost factor and sums kept), the criteria of the sheet set.
void Commit(session::Session& session, DesignTables&& tables) {
  model::NetworkTables& network = session.network;
  network.sewerLines = std::move(tables.lines);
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

Outcome NotLoaded(ui::Service& ui, const std::string& reason) {
  ui::LogText(ui, kOpenWorkbookAgain);
  ui::LogText(ui, reason);
  return Outcome::StoppedBecause(reason);
}

}  // namespace

Outcome GetExcel(session::Session& session, ui::Service& ui, const session::CommandInput&,
                 session::CommandReply&) {
  const std::optional<std::string> path = ui.openFileName(
      ui::FileRequest{"Get Excel", "Workbook|*.xlsx", DefaultWorkbookName(session)});
  if (!path || path->empty()) return Outcome::Stopped;

  sheet::Workbook workbook;
  try {
    workbook = sheet::LoadWorkbook(*path);
  } catch (const std::exception& error) {
    return NotLoaded(ui, error.what());
  }

  LoggedRead progress(ui);
  DesignTables tables;
  try {
    tables = ReadDesignWorkbook(workbook, session.criteria, progress);
  } catch (const DesignReadError& error) {
    ui::ServiceFeedback(ui).SetProgress(0);
    if (error.kind() == DesignReadError::Kind::missing) return NotLoaded(ui, error.what());
    ui.message(error.what());
    return Outcome::StoppedBecause(error.what());
  }
  Commit(session, std::move(tables));
  session.lastWorkbook = *path;
  ui::ServiceFeedback(ui).SetProgress(0);
  ui::LogText(ui, "Get Excel...");
  ComputeLoadedDesign(session, ui);
  return Outcome::Done;
}

void ComputeLoadedDesign(session::Session& session, ui::Service& ui) {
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
  ui::ServiceFeedback(ui).SetProgress(0);
}

}  // namespace duvra::excel
