#include "profile/render/station_layout.h"

namespace duvra::profile::render {
namespace {
// The selection box's colour: near black.
constexpr int kSelectionBoxColour = 250;
}  // namespace

float LayOutBandStations(const model::NetworkTables& network, engine::EngineState& engine,
                         const StationLayoutInput& input, Plotter* plotter) {
  auto linkAt = [&](std::int32_t i) -> const engine::LineLink* {
    if (i < 0 || static_cast<std::size_t>(i) >= engine.links.size()) return nullptr;
    return &engine.links[static_cast<std::size_t>(i)];
  };
  auto branchAt = [&](std::int32_t b) -> const engine::BranchRow* {
    if (b < 1 || static_cast<std::size_t>(b) >= engine.branches.size()) return nullptr;
    return &engine.branches[static_cast<std::size_t>(b)];
  };
  auto validLine = [&](std::int32_t line) {
    return line >= 1 && line <= network.lineCount &&
           static_cast<std::size_t>(line) < network.sewerLines.size() &&
           static_cast<std::size_t>(line) < engine.results.size();
  };

  int direction = 1;
  if (const engine::LineLink* first = linkAt(input.upperPosition)) {
    if (validLine(first->profileLine)) {
      const engine::LineLink* firstLink = linkAt(first->profileLine);
      const engine::BranchRow* branch = firstLink ? branchAt(firstLink->branchNo) : nullptr;
      if (branch != nullptr && branch->bandStartFlag == 2) direction = 2;
    }
  }
  const float start = direction == 2 ? 83.4f : 8.4f;
  const float sign = direction == 2 ? -1.0f : 1.0f;
  float station = start;
  for (std::int32_t k = input.upperPosition; k >= input.lowerPosition && k >= 1; --k) {
    const engine::LineLink* position = linkAt(k);
    if (position == nullptr) continue;
    const std::int32_t line = position->profileLine;
    if (!validLine(line)) continue;
    const float next =
        station + sign * network.sewerLines[static_cast<std::size_t>(line)].length / 10.0f;
    engine.results[static_cast<std::size_t>(line)].plotX = station;
    if (plotter != nullptr && input.plotMode == plot_mode::kScreen && input.selLow <= k &&
        k <= input.selHigh) {
      const std::int16_t depth = static_cast<std::int16_t>(4 * input.tableStep + 16);
      plotter->ViewBox(input.plotMode, {station, input.bandBaseY + 4.0},
                       {next, input.bandBaseY - depth}, kSelectionBoxColour);
    }
    station = next;
    const engine::LineLink* link = linkAt(line);
    const engine::BranchRow* branch = link ? branchAt(link->branchNo) : nullptr;
    if (branch != nullptr && branch->lastLine == line) station += sign * 5.0f;
  }
  return start;
}

}  // namespace duvra::profile::render
