#pragma once

// Line links: turns the line table into a network. For every line: the line below it, the main
// line above it, the other lines ending in the same manhole and, for drawing data, the lines of
// the outside-package table that join it. Networks from Excel data link by manhole names, drawn
// networks by coinciding end points.

#include "engine/engine_context.h"

namespace duvra::engine {

// Two plan points coincide when they lie within 0.1 of each other in x and in y (a square
// window, strictly less, on 32-bit differences).
bool PointsCoincide(float xa, float ya, float xb, float yb);

// Rebuilds the links of lines 1..lineCount. Failed: four lines into one manhole (status "Error");
// Cancelled: Esc during end-point linking (status "Ready"). A line never links to itself.
Outcome BuildLineLinks(EngineContext& ctx);

}  // namespace duvra::engine
