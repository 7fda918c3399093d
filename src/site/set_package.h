#pragma once
// Set Package: gives every sewer line inside a package outline the outline's package name.
//
// A package is a polyline on layer "Package" with a label text "PACK=<name>" inside it. Every
// run first gives every line of the sewer layer a fresh PACKAGE record (no package), then
// writes each outline's name into the lines whose midpoints lie inside it. An outline without
// any text gets a prompt text "Pack=*" for the engineer to complete; a line whose package is
// still named "*" (a prompt that was never completed) gets error mark 210 at its start point.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "site/catchment_zones.h"

namespace duvra::site {

// Runs the command on the session's drawing; `sewerLayer` is the panel's sewer layer. Esc ends
// it between outlines and between lines.
Outcome AssignPackages(acad::AcadContext& context, const std::string& sewerLayer);

namespace set_package {
inline constexpr std::string_view kPackageLayer = "Package";
inline constexpr std::string_view kLabelHead = "PACK=";
inline constexpr std::string_view kPromptText = "Pack=*";
inline constexpr std::string_view kMarkerText = "Pack";
inline constexpr std::string_view kStatusHead = "Set Package data  ";
inline constexpr int kLabelColour = 110;
// The package name of an uncompleted prompt (its lines get the unfinished-package mark).
inline constexpr std::string_view kUnfinishedName = "*";
}  // namespace set_package

}  // namespace duvra::site
