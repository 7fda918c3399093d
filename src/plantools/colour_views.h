#pragma once
// Color Reset: the sewer layer's lines back to the colours of their network records. C: the
// loaded lines of 400 mm and more marked as main lines (colour 7). Color Zone: every sewer line
// in the colour of its catchment zone.

#include <cstdint>
#include <optional>
#include <string_view>

#include "acad/acad_context.h"
#include "cad/value.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

inline constexpr int kLinkedLineColor = 21;
inline constexpr float kMainDiameter = 400.0f;

// The colour Color Reset gives a line from its MAA record, or nullopt to leave it: 21 for a line
// with a main upstream line (item 3 above 0) and for a line without the record; otherwise the
// colour number in item 7 when that is a colour (1 to 255).
std::optional<int> ResetColour(const cad::XData& maa);

// The colour of zone z: that of the largest N of 1 to 9 dividing z (1..7 for N 1..7, 141 for 8,
// 151 for 9).
int ZoneColour(std::int64_t zone);

Outcome ResetLineColours(acad::AcadContext& context, std::string_view sewerLayer);
Outcome MarkMainLines(acad::AcadContext& context);
Outcome ColourZones(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
