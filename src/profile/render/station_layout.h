#pragma once
// The station layout of one band without drawing it: every line's station (the sheet x of its
// upstream end) into its result record, and on the screen a box around each selected line.

#include <cstdint>

#include "engine/engine_state.h"
#include "model/network.h"
#include "profile/render/primitives.h"

namespace duvra::profile::render {

struct StationLayoutInput {
  std::int32_t upperPosition = 0;  // laid out first
  std::int32_t lowerPosition = 0;
  std::int32_t selHigh = 0;
  std::int32_t selLow = 0;
  PlotMode plotMode = PlotMode::Screen;
  std::int16_t tableStep = -1;
  float bandBaseY = 0.0f;
};

// Stations run from 8.4 rightward by length / 10 per line, 5 more after a branch's last line; a
// band whose first branch starts on the right (band start flag 2) runs leftward from 83.4, as the
// sheet pass draws it. Returns the band's first station. Positions or lines outside the tables
// are passed over.
float LayOutBandStations(const model::NetworkTables& network, engine::EngineState& engine,
                         const StationLayoutInput& input, Plotter* plotter = nullptr);

// The sheet x where a band's row of profiles ends on the right: after its last line and the gap
// of 5 that follows a band's last line; for a band drawn leftward, its start 83.4.
double BandRowEnd(const model::NetworkTables& network, const engine::EngineState& engine,
                  std::int32_t upperPosition, std::int32_t lowerPosition);

// The width of the sheet frame: 0.6 past the right end of the widest band of the sheet layout,
// and never less than 84, the frame of a band of 700 m.
double SheetFrameWidth(const model::NetworkTables& network, const engine::EngineState& engine);

}  // namespace duvra::profile::render
