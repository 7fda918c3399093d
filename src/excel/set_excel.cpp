#include "excel/set_excel.h"

#include <exception>
#include <filesystem>

#include "cad/document.h"
#include "command/cancel.h"
#include "command/feedback.h"
#include "engine/branch_table.h"
#include "engine/line_links.h"
#include "excel/design_workbook.h"
#include "sheet/error.h"
#include "sheet/xlsx_writer.h"
#include "ui/log_text.h"

namespace duvra::excel {

namespace {

using command::Outcome;

// Links and branches rebuilt from the line records as they stand, so that the names and levels
// the linking rewrites are what the workbook shows. Its fault reports reach the log and message
// boxes but draw no marks, and a pass that ends early does not stop the export.
void RebuildTopology(session::Session& session, command::Feedback& feedback) {
  command::UnmarkedFeedback unmarked(feedback);
  engine::EngineContext context = session.Engine(unmarked);
  engine::EnsureLineTables(context);
  const engine::LineLink cleared = context.Link(0);
  for (std::int32_t i = 1; i <= context.LineCount(); ++i) {
    context.Link(i) = cleared;
    context.Link(i).mainUpLine = 0;
  }
  engine::BuildLineLinks(context);
  engine::BuildBranchTable(context);
}

std::string WithWorkbookExtension(std::string path) {
  if (std::filesystem::path(path).extension().empty()) path += ".xlsx";
  return path;
}

// The three sheets made and saved into the file at `path`, the bar following the diameter rows and
// then the save, in which the lines' rows are made as they are written; Esc ends it
// (command::Cancelled, or sheet::Error Stopped from within the save) with the file as it was.
void WriteWorkbook(session::Session& session, ui::Service& ui, command::Feedback& feedback,
                   const std::string& path) {
  sheet::Workbook workbook;
  feedback.LogText("sewer");
  SewerSheetRows sewer(session.network, session.criteria);
  feedback.LogText("diameter");
  sheet::HeldRows diameter(workbook.AddSheet(kDiameterSheet));
  WriteDiameterSheet(workbook.SheetNamed(kDiameterSheet), session.network, session.criteria,
                     &feedback);
  feedback.LogText("project");
  sheet::HeldRows project(workbook.AddSheet(kProjectSheet));
  WriteProjectSheet(workbook.SheetNamed(kProjectSheet), session.criteria);
  command::ProgressMeter saveProgress(feedback, command::ProgressMeter::Panel::Hidden);
  sheet::UpdateWorkbook(path, {&sewer, &diameter, &project}, kProjectSheet,
                        ui::AskBeforeReplacingReadOnly(ui), [&](double done) {
                          saveProgress.Show(static_cast<std::int64_t>(done * 1000), 1000);
                          return feedback.CancelKeyPressed();
                        });
}

}  // namespace

std::string DefaultWorkbookName(const session::Session& session) {
  if (!session.lastWorkbook.empty()) return session.lastWorkbook;
  const cad::Document* document = session.drawing.acadDoc;
  if (document == nullptr || document->IsClosed() || document->Name().empty()) return {};
  return session::BesideDrawing(
      session, std::filesystem::path(document->Name()).replace_extension(".xlsx").string());
}

Outcome SetExcel(session::Session& session, ui::Service& ui, command::Feedback& feedback) {
  feedback.LogText("Save Excel");
  RebuildTopology(session, feedback);

  const std::optional<std::string> chosen = ui.saveFileName(
      ui::FileRequest{"Set Excel", "Workbook|*.xlsx", DefaultWorkbookName(session)});
  if (!chosen || chosen->empty()) return Outcome::Stopped;
  const std::string path = WithWorkbookExtension(*chosen);

  try {
    WriteWorkbook(session, ui, feedback, path);
  } catch (const command::Cancelled&) {
    command::LeaveReady(feedback);
    return Outcome::Cancelled;
  } catch (const std::exception& error) {
    if (const auto* stop = dynamic_cast<const sheet::Error*>(&error);
        stop != nullptr && stop->Kind() == sheet::ErrorKind::Stopped) {
      command::LeaveReady(feedback);
      return Outcome::Cancelled;
    }
    feedback.SetProgress(0);
    // The workbook errors name the file.
    feedback.ShowMessage(std::string("The workbook was not written: ") + error.what());
    feedback.LogText("Workbook not written");
    return Outcome::StoppedBecause(error.what());
  }
  session.lastWorkbook = path;
  feedback.LogText("  ");
  feedback.SetProgress(0);
  feedback.LogText("Save Excel...");
  return Outcome::Done;
}

}  // namespace duvra::excel
