#pragma once
// The region command of the drawing: regions from boundary lines, and their explosion back
// into lines.
//
// The lines form a planar graph: their ends, merged within the document's tolerance, are the
// nodes (the first coordinate met is kept), the lines are the edges (a line drawn twice counts
// once, a line without length is dropped). Lines are not split where they cross or where one
// ends on another. Every bounded face of that graph becomes a region; lines that close no
// area (dangling lines, bridges between closed areas) are ignored, and a closed area lying
// inside another is not cut out of it.

#include <vector>

#include "cad/block.h"
#include "cad/entity.h"

namespace duvra::cad {

// Adds one region per bounded face to `space`, ordered by the smallest curve index on the
// face's boundary (then by area); when there are two faces or more, one more region follows,
// flagged IsOuter(), whose loops are the outer boundaries of every connected part, so its area
// is the largest. Each loop runs counter-clockwise and starts with the edge of the smallest
// curve index. The regions take the active layer. Curves must be lines (InvalidInput
// otherwise); when they enclose no area nothing is added and InvalidInput is raised.
std::vector<Region*> AddRegion(Block& space, const std::vector<Entity*>& curves);

// One line per loop edge, loop by loop in the region's order, in the region's space with its
// layer and colour; the region stays. End points are the region's stored vertices exactly,
// so shared corners give equal coordinates.
std::vector<Line*> ExplodeRegion(Region& region);

}  // namespace duvra::cad
