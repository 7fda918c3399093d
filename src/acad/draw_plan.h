#pragma once
// Draw Plan: writes the network held in the tables into the drawing as plan lines on the sewer
// layer, each with its "SEWER", "ASBILT" and "MAA" records, replacing the layer's earlier lines.
// It is how a network from Excel data gets into a drawing.
//
// It runs only after a successful connection (the session's last ConnectAcad ran to its end) and
// with a network loaded from Excel data;
// otherwise it says so and leaves the drawing alone. The new lines are drawn first and the old
// ones erased after them; a failure while drawing takes the new lines away again, so the old
// plan is never lost.

#include <string>

#include "acad/acad_context.h"
#include "command/outcome.h"
#include "cad/geometry.h"

namespace duvra::acad {

struct DrawPlanRequest {
  std::string sewerLayer = "sewer";  // the "Sewer Layer:" list's text
  bool networkFromExcel = false;     // the tables were filled by Get Excel or an Excel import
};

// Done, or Stopped with the message shown (the refusal or the failure).
command::Outcome DrawPlan(AcadContext& context, const DrawPlanRequest& request);

// The check made before anything connects or writes: false, with the refusal shown, when the
// tables hold no network loaded from Excel data.
bool DrawPlanHasNetwork(command::Feedback& feedback, const model::NetworkTables& network,
                        const DrawPlanRequest& request);

// The window the plan is zoomed to: from the start points of records 1..lineCount, grown by 5000
// where a start point moves a corner (end points do not count).
struct PlanWindow {
  cad::Point3 lowerLeft;
  cad::Point3 upperRight;
};
PlanWindow PlanZoomWindow(const model::NetworkTables& network);

// Number of record i among the drawn lines: lines are drawn from the last record to the first,
// so record i takes position lineCount - i + 1 in the layer's order (0 for no line).
std::int32_t DrawnPosition(std::int32_t record, std::int32_t lineCount);

}  // namespace duvra::acad
