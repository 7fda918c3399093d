#pragma once
// Get Mh: the manhole-name text standing at the start of every sewer line becomes the line's
// upstream manhole name (SEWER item 1); the naming state then records that the names were read
// back from texts, so that naming the manholes anew asks first.

#include <string_view>

#include "acad/acad_context.h"
#include "cad/geometry.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

inline constexpr std::string_view kNameTextLayer = "MH-TEXT";
inline constexpr int kNameTextColor = 120;
inline constexpr int kNoNameMarkNumber = 120;
inline constexpr std::string_view kNoNameMessage = "text not found";

// A text names the manhole at a line's start when its insertion point lies less than 0.4 from
// the start in x and less than 0.4 in y, each axis tested apart.
bool NamesLineStart(const cad::Point3& insertion, const cad::Point3& start);

Outcome GetManholeNames(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
