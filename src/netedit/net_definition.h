#pragma once
// The last phases of Edit: orienting every line toward an outfall from the outfall lines the end
// blocks gave (net definition), then marking every line that no outfall reaches.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/entity.h"
#include "netedit/netedit_common.h"

namespace duvra::netedit {

// What the walk keeps of one line, read and written together: the walk reaches the lines in an
// order that jumps across their numbers.
struct LineWalk {
  float pathLength = 0.0f;      // length to the outfall
  float lineFallMargin = 0.0f;  // length x (slope - minimum slope)
  // Whole numbers, at most 4; kept in 32 bits so that no drawing overflows them.
  std::int32_t pathFallMargin = 0;
  bool reached = false;  // outfall line or reached from one
};

// Run tables of one Edit, indexed by line number 0..n (entry 0 unused).
struct NetRun {
  std::int32_t n = 0;
  std::vector<cad::Line*> lines;       // the line of each number
  EntityNumbers numberOf;              // and back
  std::vector<std::int32_t> netQueue;  // outfall lines, then as reached
  std::vector<LineWalk> walk;

  void Resize(std::int32_t count);
  // Number of a line of this run; 0 when it is none of them.
  std::int32_t NumberOf(const cad::Entity& line) const;
  LineWalk& Walk(std::int32_t number) { return walk[static_cast<std::size_t>(number)]; }
  const LineWalk& Walk(std::int32_t number) const { return walk[static_cast<std::size_t>(number)]; }
  bool Reached(std::int32_t number) const { return Walk(number).reached; }
  // Queues an outfall or newly reached line.
  void Reach(std::int32_t number);
};

// Walks the network breadth-first from the outfall lines, reversing lines drawn away from a
// node, snapping arriving ends onto the node and re-routing lines reached again where the new
// route is shorter and keeps more fall. Without outfall lines it says
// "Endpoint/sewer line Not found" and the command ends.
Outcome DefineNet(acad::AcadContext& context, const std::string& sewerLayer, NetRun& run,
                  FailurePath& failures);

// Error mark 1 at the end of every line that no outfall reaches.
void CheckNetConnection(acad::AcadContext& context, const NetRun& run);

// pathFallMargin of a line: the receiving line's margin plus the line's own, rounded (halves to
// even) and lowered to 4 when above.
std::int32_t NextPathFallMargin(std::int32_t receiving, float lineMargin);

inline constexpr std::string_view kNoOutfall = "Endpoint/sewer line Not found";
inline constexpr std::string_view kNetConnectionError = command::marks::kNetConnection.text;

}  // namespace duvra::netedit
