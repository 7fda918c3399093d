#include "acad/solve_drawing.h"

#include <cstdint>
#include <string>
#include <vector>

#include "acad/criteria_fields.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "engine/branch_table.h"
#include "engine/data_check.h"
#include "engine/lateral_table.h"
#include "engine/line_links.h"
#include "engine/solve.h"

namespace duvra::acad {

using command::Outcome;

namespace {

// True when no line of the designed network carries any flow.
bool CarriesNoFlow(const engine::EngineContext& engine) {
  const engine::LineResultTable& results = engine.state.results;
  for (std::int32_t line = 1; line <= engine.network.lineCount; ++line) {
    if (static_cast<std::size_t>(line) < results.size() &&
        results[static_cast<std::size_t>(line)].qDesign > 0.0f)
      return false;
  }
  return engine.network.lineCount > 0;
}

// A design stopped while the criteria hold values their rule refuses (a drawing or a workbook
// written before the rule): those values are the likely cause, and the message names them.
void TellCriteriaFaults(AcadContext& context) {
  const std::vector<std::string> faults = criteria::StoredFaults(context.criteria);
  if (faults.empty()) return;
  std::string message = "Solve stopped. The project criteria hold values the design cannot use:";
  for (const std::string& fault : faults) message += "\n" + fault + ".";
  message += context.panel.excelMode != 0
                 ? "\nWrite the values wanted in the workbook's sheet \"project\", save it and "
                   "Get Excel again."
                 : "\nType the values wanted on the project form (Project) and Solve again.";
  context.feedback.LogText(message);
  context.feedback.ShowMessage(message);
}

}  // namespace

Outcome SolveDrawing(AcadContext& context, bool simulate) {
  model::PanelState& panel = context.panel;
  panel.solveMode = simulate ? "S" : "D";
  context.feedback.LogText("Solve");
  EraseErrorMarks(context.session, context.feedback, panel.excelMode != 0);
  engine::EngineContext engine = context.Engine();
  const Outcome outcome = SolveSteps(engine, panel.excelMode != 0);
  if (outcome == Outcome::Cancelled) context.feedback.LogText("Cancel");
  if (outcome != Outcome::Done) TellCriteriaFaults(context);
  // Every pipe would be sized for nothing, silently: a design the engineer must not trust.
  if (outcome == Outcome::Done && CarriesNoFlow(engine)) {
    context.feedback.LogText(std::string(kNoDesignFlow));
    context.feedback.ShowMessage(kNoDesignFlow);
  }
  return outcome;
}

Outcome SolveSteps(engine::EngineContext& engine, bool excelMode) {
  engine.state.BeginCommand();
  if (const auto linked = engine::BuildLineLinks(engine); linked != Outcome::Done) return linked;
  int dataChecked = 0;
  const bool linksBuilt = true;
  if (const auto checked = engine::CheckNetworkData(engine, dataChecked, linksBuilt);
      checked != Outcome::Done) {
    return checked;
  }
  const Outcome solved = engine::SolveNetwork(engine);
  if (solved == Outcome::Cancelled) return solved;
  if (excelMode) {
    if (const auto branches = engine::BuildBranchTable(engine); branches != Outcome::Done)
      return branches;
    if (const auto laterals = engine::BuildLateralTable(engine); laterals != Outcome::Done)
      return laterals;
  }
  return solved;
}

}  // namespace duvra::acad
