#pragma once

// The options the pinned Solve networks are generated with, shared by the tests that design them
// again: status flags on every fifth line and one set of storm coefficients.

#include <cstddef>
#include <cstdint>

#include "model/network.h"
#include "model/project_criteria.h"

namespace duvra::engine::testing {

// Every fifth line carries one of eight status flags in turn; the existing ("D") lines among them
// are 300 mm.
inline void FlagEveryFifthLine(model::NetworkTables& network, int32_t lineCount) {
  static const char* const kStatus[] = {"E", "S", "D", "N0.014", "I5/20", "s", "L", "n.011"};
  for (int32_t i = 1; i <= lineCount; ++i) {
    if (i % 5 != 2) continue;
    model::SewerLine& line = network.sewerLines[static_cast<size_t>(i)];
    line.status = kStatus[(i / 5) % 8];
    if ((i / 5) % 8 == 2) line.diameter = 300.0f;
  }
}

// Storm runoff on, with other storm coefficients after a middle time of concentration of 60 min.
inline void TurnStormRunoffOn(model::ProjectCriteria& c) {
  c.stormA1 = 1200.0;
  c.stormB1 = 0.7;
  c.stormC1 = 10.0;
  c.midConcTime = 60.0;
  c.stormA2 = 900.0;
  c.stormB2 = 0.65;
  c.stormC2 = 5.0;
  c.runoffC = 0.3;
  c.inletTime = 10.0;
  c.minConcTime = 5.0;
  c.areaCoef = 1.0;
}

}  // namespace duvra::engine::testing
