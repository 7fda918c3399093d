#include "panel/package_scan.h"

#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "support/numbers.h"

#include <algorithm>
#include <exception>

namespace duvra::panel {

PackageScanResult ScanPackages(acad::AcadContext& context, const std::string& sewerLayer) {
  PackageScanResult scan;
  ui::Service& ui = context.ui;
  ui.acquireKeyboard();
  if (context.session.acadApp != nullptr) context.session.acadApp->ZoomExtents();
  cad::SelectionSet* lines = acad::SelectSewerLines(context.session, ui, sewerLayer);
  if (lines == nullptr) return scan;
  ui.progress().setProgressValue(0);
  ui.progress().setProgressText("0");
  ui.status().setStatus(kScanStatus);

  const std::size_t count = lines->Count();
  std::size_t counter = 0;
  for (cad::Entity* line : *lines) {
    if (ui.cancelKeyPressed()) {
      command::LeaveReady(context.feedback);
      scan.outcome = command::Outcome::Cancelled;
      return scan;
    }
    ++counter;
    const cad::XData package = line->GetXData(acad::names::kPackage);
    if (!package.Present() || package.Size() < 2) {
      ui.message("Sewer line " + std::to_string(counter) +
                 " has no package record. Run Set Package first.");
      return scan;
    }
    std::string name;
    try {
      name = package.Text(1);
    } catch (const std::exception& failure) {
      ui.message(acad::FailureText(failure));
      return scan;
    }
    ui.progress().setProgressValue(static_cast<int>(support::Fix(100.0 * counter / count)));
    if (std::find(scan.names.begin(), scan.names.end(), name) == scan.names.end())
      scan.names.push_back(name);
  }
  ui.progress().setProgressValue(0);
  scan.outcome = command::Outcome::Done;
  return scan;
}

}  // namespace duvra::panel
