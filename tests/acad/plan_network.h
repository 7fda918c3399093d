/*
 * Fills a bench's network tables and engine links by hand, so that a test has a linked network to
 * start from without running a load.
 */
#pragma once
// A small network as an Excel load leaves it: three lines in a chain 1 -> 2 -> 3, linked.

#include "acad_test_bench.h"

namespace duvra::acad::testing {

inline void FillChainNetwork(Bench& b) {
  b.network.ResizeSewerLines(4);
  b.network.lineCount = 3;
  for (int i = 1; i <= 3; ++i) {
    model::SewerLine& l = b.network.sewerLines[static_cast<std::size_t>(i)];
    const float x = 1000.0f + 50.0f * static_cast<float>(i - 1);
    l.x1 = x;
    l.y1 = 2000.0f;
    l.x2 = x + 30.0f;
    l.y2 = 2040.0f;
    l.length = 50.0f;
    l.groundUp = 100.0f - static_cast<float>(i);
    l.groundDown = 99.5f - static_cast<float>(i);
    l.fromManhole = "MH" + std::to_string(i);
    l.toManhole = "MH" + std::to_string(i + 1);
    l.lateralName = "MAIN";
    l.status = i == 2 ? "E" : "";
    l.qAdd = 0.25f * static_cast<float>(i);
    l.area1 = 1.5f;
    l.area2 = 2.5f;
    l.pop1 = 120.0f;
    l.pop2 = 140.0f;
    l.diameter = 200.0f + 50.0f * static_cast<float>(i);
    l.slope = 0.005f;
    l.minCover = 1.1f;
    l.sewerItem12 = 0.0f;
    l.diaOption = static_cast<std::int16_t>(i + 1);
    l.invertUp = 97.0f - static_cast<float>(i);
    l.invertDown = static_cast<float>(static_cast<double>(l.invertUp) -
                                      static_cast<double>(l.length) * l.slope);
    l.lateralNumber = static_cast<std::int16_t>(i);
  }
  b.engine.ResetLineTables(3);
  b.engine.links[1].downLine = 2;
  b.engine.links[2].downLine = 3;
  b.engine.links[2].mainUpLine = 1;
  b.engine.links[3].mainUpLine = 2;
  b.panel.excelMode = -1;
}

}  // namespace duvra::acad::testing
