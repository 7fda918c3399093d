#pragma once
// Data Reset: after a confirmation, every sewer line flat (Z 0 at both ends), its SEWER record
// cleared but the upstream manhole name and its MAA record cleared.
// Update DWG: every sewer line re-created lateral by lateral, in descending order of the lateral
// names and each lateral from its downstream end up, then Match numbers and links them again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

inline constexpr std::string_view kAreYouSure = " Are You Sure ?";

Outcome ResetNetworkData(acad::AcadContext& context, std::string_view sewerLayer);

// The rebuild order of Update DWG from the lines' links: `down[r]` and `mainUp[r]` are MAA items
// 2 and 3 of line r, `names[r]` its lateral name (entries 0 unused, links 0 = none, every link
// within 0..n). Entry p - 1 of the result is the line placed at position p. A lateral starts at
// a line whose downstream line is 0 or does not continue it (its main upstream line is another);
// the laterals follow in descending order of their names (compared as texts, character by
// character), equal names by line number, each from its start up its main upstream links.
struct RebuildOrder {
  std::vector<std::int32_t> lines;
  // Empty when every line is placed exactly once; otherwise why the order cannot be made.
  std::string fault;
};
RebuildOrder LateralRebuildOrder(const std::vector<std::int32_t>& down,
                                 const std::vector<std::int32_t>& mainUp,
                                 const std::vector<std::string>& names);

Outcome UpdateDrawing(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
