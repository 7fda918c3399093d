#pragma once
// Set Area: shares the areas and densities of zone polylines among the sewer lines inside them.
//
// A zone is a polyline on layer "SubArea" or "Area-pline". Its Areablocks give the areas of its
// parts and their densities; the zone's area-weighted mean densities go back into the blocks,
// and the areas are shared among the zone's lines by their lengths into SEWER items 4 to 7.
// Lines are found through pipe markers at their midpoints, made anew by every run and left in
// the drawing. A zone without a block gets one holding the zone's own area. Checks leave
// numbered error marks.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "site/catchment_zones.h"

namespace duvra::site {

// Runs the command on the session's drawing; `sewerLayer` is the panel's sewer layer. It does
// not poll Esc.
Outcome AssignAreasFromPolylines(acad::AcadContext& context, const std::string& sewerLayer);

namespace set_area {
inline constexpr std::string_view kSubAreaLayer = "SubArea";
inline constexpr std::string_view kZoneLayer = "Area-pline";
using region::kDensityLayer;

inline constexpr std::string_view kOverlap = command::marks::kPolylineOverlap.text;
inline constexpr std::string_view kNewBlock = command::marks::kNewAreaBlock.text;
inline constexpr std::string_view kArea1Differs = command::marks::kArea1Differs.text;
inline constexpr std::string_view kArea2Differs = command::marks::kArea2Differs.text;
inline constexpr std::string_view kFailed = command::marks::kSetAreaFailed.text;

// Block areas may differ from the zone's area by this much without a mark.
inline constexpr double kAreaTolerance = 100.0;
}  // namespace set_area

}  // namespace duvra::site
