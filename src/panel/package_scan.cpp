/*
 * Walks the selected sewer lines once and collects their distinct package names in the order they
 * are first met. The result starts out as Stopped and becomes Done only after the last line, so an
 * early return needs to set an outcome only for a cancel, and it still carries the names gathered
 * until then.
 */
#include "panel/package_scan.h"

#include "acad/drawing_helpers.h"
#include "acad/records.h"

#include <algorithm>
#include <exception>

namespace duvra::panel {

PackageScanResult ScanPackages(acad::AcadContext& context, const std::string& sewerLayer) {
  PackageScanResult scan;
  ui::Service& ui = context.ui;
  ui.acquireKeyboard();
  if (context.session.acadApp != nullptr) context.session.acadApp->ZoomExtents();
  cad::SelectionSet* lines = acad::SelectSewerLines(context.session, context.feedback, sewerLayer);
  if (lines == nullptr) return scan;
  context.feedback.SetProgress(0);
  context.feedback.SetProgressText("0");
  context.feedback.SetStatusText(kScanStatus);

  const auto count = static_cast<std::int64_t>(lines->Count());
  std::int64_t counter = 0;
  context.feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (cad::Entity* line : *lines) {
    if (context.feedback.CancelKeyPressed()) {
      command::LeaveReady(context.feedback);
      scan.outcome = command::Outcome::Cancelled;
      return scan;
    }
    ++counter;
    const cad::XData package = line->GetXData(acad::names::kPackage);
    // Two values are required because the name is read from index 1 below.
    if (!package.Present() || package.Size() < 2) {
      context.feedback.ShowMessage("Sewer line " + std::to_string(counter) +
                                   " has no package record. Run Set Package first.");
      return scan;
    }
    std::string name;
    try {
      name = package.Text(1);
    } catch (const std::exception& failure) {
      context.feedback.ShowMessage(acad::FailureText(failure));
      return scan;
    }
    context.feedback.ReportProgress(counter, count);
    // The list already holds "All", so a package of that name adds no second entry.
    if (std::find(scan.names.begin(), scan.names.end(), name) == scan.names.end())
      scan.names.push_back(name);
  }
  context.feedback.SetProgress(0);
  scan.outcome = command::Outcome::Done;
  return scan;
}

}  // namespace duvra::panel
