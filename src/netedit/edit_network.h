#pragma once
// Edit: turns the lines drawn on the sewer layer into lines that can be linked and designed.
// Texts on the sewer layer and very short lines go, short lines and crossings are marked, exact
// duplicates are moved aside, new lines are numbered and get their "SEWER" and "MAA" records,
// the end blocks name the outfalls, and every line is oriented toward an outfall.

#include <string>

#include "acad/acad_context.h"
#include "netedit/netedit_common.h"

namespace duvra::netedit {

// Runs the whole command on the session's drawing. `sewerLayer` is the panel's sewer layer.
// Fills `lineObjects` with the lines by number; on success lastStep becomes 5.
Outcome EditNetwork(acad::AcadContext& context, const std::string& sewerLayer);

// The records Edit gives a new line of number k: "SEWER" up to its status item, with "*k" as the
// upstream manhole, every other text "0" and every number 0; "MAA" with its own number k.
cad::XData NewSewerRecord(std::int32_t k);
cad::XData NewMaaRecord(std::int32_t k);

inline constexpr std::string_view kShortLineMessage = command::marks::kShortLine.text;
inline constexpr std::string_view kIntersectionMessage = command::marks::kIntersection.text;
inline constexpr std::string_view kEndpointMessage = command::marks::kEndpoint.text;
inline constexpr std::string_view kNothingSelected = "Nothing Selected";

}  // namespace duvra::netedit
