#pragma once
// " C INV": every sewer line in the colour of its upstream invert's 5 m band above a base, with a
// legend in the log. "Asbuilt- dia": every sewer line coloured by its as-built diameter against
// its design diameter. "Command39": after asking, every loaded line gets a fresh ASBILT record
// holding its design values.

#include <string_view>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

// The band colour of an upstream invert v over the base b: 21 up to b, then 151, 6, 5, 4, 3, 2
// for each 5 m up to b + 30 (a value on a boundary in the lower band), 1 above.
int InvertBandColour(double invert, double base);

// Colours of the as-built comparison, as its legend gives them: 21 where the design diameter is
// larger than a non-zero as-built one, 151 where it is smaller, 6 without an as-built diameter
// (none recorded or 0), 1 otherwise (equal diameters, a negative as-built value, no design
// record).
struct DiameterPair {
  std::optional<double> design;   // "SEWER" item 9
  std::optional<double> asbuilt;  // "ASBILT" item 9
};
int AsbuiltDiameterColour(const DiameterPair& diameters);

Outcome ColourInvertBands(acad::AcadContext& context, std::string_view sewerLayer,
                          std::string_view invertBase);
Outcome CompareAsbuiltDiameters(acad::AcadContext& context, std::string_view sewerLayer);
Outcome CopyDesignToAsbuilt(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
