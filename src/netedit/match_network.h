#pragma once
// Match: links every sewer line to the line leaving its end point (downstream) and to the lines
// arriving at its start point (upstream), by coinciding end points, and writes the links into
// items 1 to 6 of the line's "MAA" record.

#include <cstdint>
#include <string>

#include "acad/acad_context.h"
#include "netedit/netedit_common.h"

namespace duvra::netedit {

// Runs the command on the session's drawing; `sewerLayer` is the panel's sewer layer. Fills
// `lineObjects` with the lines by number.
Outcome MatchNetwork(acad::AcadContext& context, const std::string& sewerLayer);

inline constexpr std::string_view kEditError = "Edit Error";
inline constexpr std::string_view kMoreBranches = command::marks::kMoreBranches.text;

}  // namespace duvra::netedit
