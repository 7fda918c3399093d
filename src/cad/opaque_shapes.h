#pragma once
// What the drawing window shows of entities kept as read from other programs' files: the plan
// outlines of ELLIPSE, SPLINE and HATCH boundaries, and the plain text of MTEXT with its place.
// The same outlines give these entities their extents.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/entity.h"
#include "cad/geometry.h"

namespace duvra::cad {

using PlanPath = std::vector<Point3>;  // a polyline in world coordinates (z kept, drawn in plan)

// Outlines of an ELLIPSE (or elliptical arc), a SPLINE (the curve of its control points, else the
// polyline through its fit points) or the boundary paths of a HATCH; empty for other kinds.
std::vector<PlanPath> OpaqueOutlines(const OpaqueEntity& entity);

struct MTextShape {
  Point3 insertion;
  double height = 1.0;
  double width = 0.0;     // reference width for wrapping; 0: no wrapping
  double rotation = 0.0;  // radians
  int attachment = 1;     // 1 top left ... 9 bottom right
  std::string text;       // plain text; "\n" between paragraphs
};

// The place and plain text of an MTEXT; nullopt for other kinds.
std::optional<MTextShape> MTextOf(const OpaqueEntity& entity);

// MTEXT contents without their formatting codes: \P becomes a line break, stacked fractions
// "a/b", braces and font, colour and height changes go.
std::string PlainMText(std::string_view raw);

// Plan extents of what the window shows of the entity (empty when it shows nothing); the text
// of an MTEXT is measured by the same rule as TEXT (0.8 of the height per character).
Box2 OpaqueExtents(const OpaqueEntity& entity);

// The extents an entity has in the window and the spatial index: its plan extents, or for an
// entity kept as read the extents of what the window shows of it.
Box2 ShownExtents(const Entity& entity);

// The distance between the baselines of two lines of an MTEXT of the given height.
inline double MTextLineSpacing(double height) { return height * 5.0 / 3.0; }

}  // namespace duvra::cad
