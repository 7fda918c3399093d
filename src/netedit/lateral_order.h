#pragma once
// The lateral build's second half: the lateral table in order of the names, the flat renamings,
// the lines re-created lateral by lateral, and a lateral-name text beside every line.

#include "cad/geometry.h"

namespace duvra::netedit {

// Where the lateral-name text of a line from s to e stands and how it is turned: about 4 units
// below the middle of a roughly horizontal line and 5 units right of a roughly vertical one,
// reading left to right or upwards whichever way the line was drawn.
struct LateralTextPlace {
  cad::Point3 point;
  double rotation = 0.0;  // radians
};
LateralTextPlace LateralTextPlacement(const cad::Point3& s, const cad::Point3& e);

}  // namespace duvra::netedit
