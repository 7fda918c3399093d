#pragma once
// Depth-Velocity: every sewer line and a flow arrow at its middle in the colour of its design
// velocity, and a manhole mark at its start in the colour of the depth of its upstream end.

#include <string_view>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

// Velocity classes (m/s): below 0.3 colour 1, to 0.6 colour 2, to 1 colour 3, to 1.5 colour 4,
// to 2 colour 5, to 3 colour 6, from 3 on colour 7; each class holds its lower limit.
int VelocityClassColour(float velocity);
// Depth classes (m): below 2 colour 1 (0 and negative depths too), then one colour a metre up
// to 7 from 7 m on.
int DepthClassColour(float depth);

Outcome ShowDepthAndVelocity(acad::AcadContext& context, std::string_view sewerLayer);

}  // namespace duvra::plantools
