#pragma once
// Solve on the loaded network: the old error marks erased, then links, data check, the design of
// every line and, for a network from Excel data, its branch and lateral tables.

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::acad {

// Designs (or, with `simulate`, keeps the given inverts and checks) the loaded network. Logs
// "Solve", and "Cancel" when Esc ends it.
command::Outcome SolveDrawing(AcadContext& context, bool simulate);

// The engine steps of Solve, in order; the first that does not run to its end ends it (the design
// itself only when cancelled).
command::Outcome SolveSteps(engine::EngineContext& engine, bool excelMode);

}  // namespace duvra::acad
