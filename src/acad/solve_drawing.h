#pragma once
// Solve on the loaded network: the old error marks erased, then links, data check, the design of
// every line and, for a network from Excel data, its branch and lateral tables.

#include <string_view>

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::acad {

// Said after a Solve in which no line carries any flow.
inline constexpr std::string_view kNoDesignFlow =
    "The network carries no design flow: every pipe was sized for zero flow. Set LPCD1 and LPCD2 "
    "on the Basic Criteria page of the Project form, then Solve again.";

// Designs (or, with `simulate`, keeps the given inverts and checks) the loaded network. Logs
// "Solve", and "Cancel" when Esc ends it.
command::Outcome SolveDrawing(AcadContext& context, bool simulate);

// The engine steps of Solve, in order; the first that does not run to its end ends it (the design
// itself only when cancelled).
command::Outcome SolveSteps(engine::EngineContext& engine, bool excelMode);

}  // namespace duvra::acad
