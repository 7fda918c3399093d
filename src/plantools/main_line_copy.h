#pragma once
// Main: copies the main lines of a solved network (colour 7) onto layer "SEWER-Main", each copy's
// SEWER record taking in the areas and populations of the branch lines that enter its start
// manhole, so that the main line can be designed alone.

#include <cstdint>
#include <span>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

inline constexpr std::string_view kMainLayer = "SEWER-Main";
inline constexpr int kMainColor = 7;
inline constexpr std::string_view kMainMessage =
    "Make SEWER-Main Layer for Use  after make press Start And Select Sewer-main in Sewer Layer "
    "textbox ";

// SEWER items 4 to 7 of a main line: Area1, Area2, P1, P2.
struct LineLoads {
  double area1 = 0.0;
  double area2 = 0.0;
  double p1 = 0.0;
  double p2 = 0.0;
};

// What the design left for one line entering the start manhole of a main line.
struct EnteringLine {
  double area1Total = 0.0;
  double area2Total = 0.0;
  double pop1Total = 0.0;
  double pop2Total = 0.0;
};

// The loads of a main line with its entering branch lines folded in (main lines among the
// entering lines are left out by the caller). By the population types of the two horizons:
// 1 (densities) gives the density of the whole, (P x A + sum of populations) / (A + sum of
// areas), left as it is when that divisor is 0; 2 (populations) adds the populations; 3 and 4
// leave P alone. The areas are always added.
LineLoads FoldEnteringLines(LineLoads loads, std::span<const EnteringLine> entering,
                            std::int16_t population1Type, std::int16_t population2Type);

// The command on the session's solved network. In Excel mode it does nothing.
Outcome CopyMainLines(acad::AcadContext& context);

}  // namespace duvra::plantools
