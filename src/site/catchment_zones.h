#pragma once
// Region: gives every sewer line the catchment areas and the densities or populations of the
// zones drawn around it.
//
// The zone outlines are LINEs on three boundary layers: "AREA" bounds area zones, "DENSITY"
// density zones, "AREA-DENSITY" both. Three passes turn the closed outlines into regions:
// pass 1 over all three layers gives the sub-areas, each with an Areablock holding its area;
// pass 2 gives the density zones, whose "D1="/"D2=" (density) or "P1="/"P2=" (population)
// texts set the densities of their Areablocks; pass 3 gives the area zones, whose Areablocks
// give the zone's areas and mean densities, shared among its sewer lines by length into SEWER
// items 4 to 7, with the zone index in MAA item 10. Lines are found through their pipe
// markers, 0.01 high texts at their midpoints made anew by every run.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "command/error_marks.h"
#include "command/outcome.h"

namespace duvra::site {

using command::Outcome;

// Runs the command on the session's drawing; `sewerLayer` is the panel's sewer layer.
Outcome BuildCatchmentZones(acad::AcadContext& context, const std::string& sewerLayer);

namespace region {
// Boundary layers.
inline constexpr std::string_view kAreaLayer = "AREA";
inline constexpr std::string_view kDensityLayer = "DENSITY";
inline constexpr std::string_view kAreaDensityLayer = "AREA-DENSITY";
// The block of one sub-area and its tags (compared trimmed and upper-cased).
inline constexpr std::string_view kAreaBlock = "Areablock";
inline constexpr std::string_view kTagZone = "ZONE";
inline constexpr std::string_view kTagArea1 = "AREA1";
inline constexpr std::string_view kTagArea2 = "AREA2";
inline constexpr std::string_view kTagDen1Sub = "DEN1S";
inline constexpr std::string_view kTagDen2Sub = "DEN2S";
inline constexpr std::string_view kTagDen1 = "DEN1";
inline constexpr std::string_view kTagDen2 = "DEN2";
// The record of a pipe marker.
inline constexpr std::string_view kMarkerRecord = "TSEWER";

inline constexpr std::string_view kEditError = command::marks::kEditError.text;
inline constexpr std::string_view kMarkerCrossing = command::marks::kMarkerCrossing.text;
inline constexpr std::string_view kNoPipeInZone = command::marks::kNoPipeInZone.text;
inline constexpr std::string_view kOpenBoundary = command::marks::kOpenBoundary.text;
inline constexpr std::string_view kBoundaryCrossing = command::marks::kBoundaryCrossing.text;
inline constexpr std::string_view kNoDensity = command::marks::kNoDensity.text;
using acad::kNeedDrawing;
}  // namespace region

}  // namespace duvra::site
