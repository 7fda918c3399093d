#pragma once
// Get Data: loads a prepared drawing into the tables: the diameter table from the diameter
// circles, the criteria from the project marker text, the values of IN-OUT input blocks into
// their lines' SEWER records, and every sewer line (or those of one package) into line records.
//
// The load is all or nothing: the tables, criteria, project point and line entities change only
// when the whole drawing has been read. Esc or a failure keeps the previous ones (and says so in
// the log); what was written into the drawing (IN-OUT values, error marks) stays.

#include <cstdint>
#include <optional>
#include <string>

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::acad {

struct GetDataRequest {
  std::string sewerLayer = "sewer";  // the "Sewer Layer:" list's text
  std::string packageEntry = "All";  // the package list's current entry
};

// Done: the panel enables SEWER, Latral and Qsolve, and Solve and Text Window for a load of all
// lines (it disables those two after a package load). Cancelled and Stopped change no button.

struct GetDataResult {
  command::Outcome outcome = command::Outcome::Stopped;
  bool packageMode = false;  // one package loaded: links and branches are built, Solve disabled
  std::int32_t lineCountOnLayer = 0;  // N, the lines of the sewer layer
  // The "Dia Select :" entry index + 1 read from the marker text (panel.diaSelect holds it too);
  // the panel selects that entry.
  std::optional<std::int32_t> diaSelect;
};

GetDataResult GetData(AcadContext& context, const GetDataRequest& request);

}  // namespace duvra::acad
