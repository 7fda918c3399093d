#pragma once
// What the plan tools share: how a command ended, the drawing it needs, the mark of a line that
// lacks its records, and the zoom to the drawing's extents.

#include <optional>
#include <string_view>

#include "acad/acad_context.h"
#include "cad/entity.h"
#include "command/error_marks.h"
#include "command/feedback.h"
#include "command/outcome.h"

namespace duvra::plantools {

using command::Outcome;
using command::ProgressMeter;

using acad::kNeedDrawing;
using acad::RequireDrawing;

// Zooms the drawing to its extents (through the application when there is one).
void ZoomToExtents(acad::AcadContext& context);

// A line that lacks the records a command reads: marked at its start point ("Edit Error") and
// left as it is; the command goes on with the next line.
void MarkLineWithoutRecords(acad::AcadContext& context, const cad::Line& line);

// The sewer lines of the drawing ("ss4"), live lines only, in selection order; nullopt when the
// selection failed (its description has been shown).
std::optional<std::vector<cad::Line*>> SewerLines(acad::AcadContext& context,
                                                  std::string_view sewerLayer);

}  // namespace duvra::plantools
