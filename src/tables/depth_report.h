#pragma once
// The depth report: per diameter of the table, up to the largest one in use, the length of new
// pipe in each of eight depth bands below the diameter's base depth with the mean depth of each
// band, the length of existing lines and the total, written beside the drawing as "<name>.out"
// and echoed to the log. Its sums stay in the diameter rows' depth totals.

#include <filesystem>

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::tables {

// Does nothing for a network from Excel data. The file is asked for when the drawing has no
// folder; a line of zero length is measured in no band (it is logged) but counted in its total.
command::Outcome WriteDepthReport(acad::AcadContext& context);
// The same into the file `path`.
command::Outcome WriteDepthReport(acad::AcadContext& context, const std::filesystem::path& path);

}  // namespace duvra::tables
