/*
 * Places a band's lines along the sheet. WalkBand turns positions into lines and lengths into
 * stations, handing each line to a visitor; LayOutBandStations uses it to write plotX and box the
 * selection, while BandRowEnd runs the same walk with an empty visitor to find where the row ends.
 * SheetFrameWidth takes the widest of those ends, so frame and layout share one arithmetic. The
 * link table is read in two ways: by position for profileLine and by line number for branchNo.
 */
#include "profile/render/station_layout.h"

#include <algorithm>

namespace duvra::profile::render {
namespace {
// The selection box's colour: near black.
constexpr int kSelectionBoxColour = 250;
// The gap after a branch's last line, and after a band's last line.
constexpr float kBranchGap = 5.0f;
// The frame of a band of 700 m: 8.4 to the first station, 70 of pipe, the gap, 0.6 to spare.
constexpr double kLeastSheetFrameWidth = 84.0;
constexpr double kFrameMargin = 0.6;

struct BandWalk {
  float start = 0.0f;
  float sign = 1.0f;
  float end = 0.0f;  // the station after the band's last line (before any gap after it)
};

// Walks a band's lines from its upper to its lower position, calling visit(position, line,
// station, next station) for each, with the branch gap after a branch's last line.
template <class Visit>
BandWalk WalkBand(const model::NetworkTables& network, const engine::EngineState& engine,
                  std::int32_t upper, std::int32_t lower, Visit&& visit) {
  auto linkAt = [&](std::int32_t i) -> const engine::LineLink* {
    if (i < 0 || static_cast<std::size_t>(i) >= engine.links.size()) return nullptr;
    return &engine.links[static_cast<std::size_t>(i)];
  };
  auto branchAt = [&](std::int32_t b) -> const engine::BranchRow* {
    if (b < 1 || static_cast<std::size_t>(b) >= engine.branches.size()) return nullptr;
    return &engine.branches[static_cast<std::size_t>(b)];
  };
  // A line needs an entry in both tables, since the visitor in LayOutBandStations writes
  // engine.results at this index without a check of its own.
  auto validLine = [&](std::int32_t line) {
    return line >= 1 && line <= network.lineCount &&
           static_cast<std::size_t>(line) < network.sewerLines.size() &&
           static_cast<std::size_t>(line) < engine.results.size();
  };

  // The first position alone decides the direction of the whole band; a failed lookup on the way
  // from position to line to branch leaves it rightward.
  int direction = 1;
  if (const engine::LineLink* first = linkAt(upper)) {
    if (validLine(first->profileLine)) {
      const engine::LineLink* firstLink = linkAt(first->profileLine);
      const engine::BranchRow* branch = firstLink ? branchAt(firstLink->branchNo) : nullptr;
      if (branch != nullptr && branch->bandStartFlag == 2) direction = 2;
    }
  }
  BandWalk walk;
  walk.start = direction == 2 ? 83.4f : 8.4f;
  walk.sign = direction == 2 ? -1.0f : 1.0f;
  float station = walk.start;
  walk.end = station;
  for (std::int32_t k = upper; k >= lower && k >= 1; --k) {
    const engine::LineLink* position = linkAt(k);
    if (position == nullptr) continue;
    const std::int32_t line = position->profileLine;
    if (!validLine(line)) continue;
    const float next =
        station + walk.sign * network.sewerLines[static_cast<std::size_t>(line)].length / 10.0f;
    visit(k, line, station, next);
    station = walk.end = next;
    const engine::LineLink* link = linkAt(line);
    const engine::BranchRow* branch = link ? branchAt(link->branchNo) : nullptr;
    // The gap moves the next line's start but not walk.end. Lines of 50 m and 30 m run from 8.4 to
    // 13.4 and, if the first ends its branch, from 18.4 to 21.4.
    if (branch != nullptr && branch->lastLine == line) station += walk.sign * kBranchGap;
  }
  return walk;
}

}  // namespace

float LayOutBandStations(const model::NetworkTables& network, engine::EngineState& engine,
                         const StationLayoutInput& input, Plotter* plotter) {
  const BandWalk walk =
      WalkBand(network, engine, input.upperPosition, input.lowerPosition,
               [&](std::int32_t k, std::int32_t line, float station, float next) {
                 engine.results[static_cast<std::size_t>(line)].plotX = station;
                 if (plotter != nullptr && input.plotMode == PlotMode::Screen &&
                     input.selLow <= k && k <= input.selHigh) {
                   // With tableStep -1 the depth is 4 * -1 + 16 = 12, so the box reaches from 4
                   // above the band base to 12 below it.
                   const std::int16_t depth = static_cast<std::int16_t>(4 * input.tableStep + 16);
                   plotter->ViewBox(input.plotMode, {station, input.bandBaseY + 4.0},
                                    {next, input.bandBaseY - depth}, kSelectionBoxColour);
                 }
               });
  return walk.start;
}

double BandRowEnd(const model::NetworkTables& network, const engine::EngineState& engine,
                  std::int32_t upperPosition, std::int32_t lowerPosition) {
  const BandWalk walk = WalkBand(network, engine, upperPosition, lowerPosition,
                                 [](std::int32_t, std::int32_t, float, float) {});
  // A leftward walk has its rightmost point at its first station; walk.end would give the left
  // edge.
  if (walk.sign < 0) return walk.start;
  return walk.end + kBranchGap;
}

double SheetFrameWidth(const model::NetworkTables& network, const engine::EngineState& engine) {
  double width = kLeastSheetFrameWidth;
  for (const engine::SheetSpan& sheet : engine.sheetSpans) {
    // The span's last position goes in as the upper one because WalkBand counts down. A first
    // position of 0 or less leaves the band out.
    if (sheet.bandAFirst > 0) {
      width = std::max(
          width, BandRowEnd(network, engine, sheet.bandALast, sheet.bandAFirst) + kFrameMargin);
    }
    if (sheet.bandBFirst > 0) {
      width = std::max(
          width, BandRowEnd(network, engine, sheet.bandBLast, sheet.bandBFirst) + kFrameMargin);
    }
  }
  return width;
}

}  // namespace duvra::profile::render
