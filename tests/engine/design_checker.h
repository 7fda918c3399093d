#pragma once

// An independent check of a designed network, with its own arithmetic: it reads the line records,
// the flows the design carried and the diameter table, finds the network's shape from the line
// ends, and reports every pipe that breaks a rule an engineer relies on. It calls nothing of the
// engine.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "model/network.h"

namespace duvra::testing {

// Densities per hectare of the zone a line lies in, stage 1 and stage 2.
struct ZoneDensities {
  double first = 0.0, second = 0.0;
};

struct DesignCheckInputs {
  const model::NetworkTables* network = nullptr;
  const std::vector<engine::LineResult>* results = nullptr;  // by line number
  int populationType1 = 1, populationType2 = 1;  // 1: the record holds a density, 2: a population
  double minVelocity = 0.0;                      // m/s
  double minHD = 0.0;  // filling below which the velocity rule does not apply
  // The zone's densities of a line (by number), when the caller knows them from the drawing.
  std::function<std::optional<ZoneDensities>(int)> zoneOf;
  // What the design said; a message naming a line excuses that line's capacity and velocity.
  std::vector<std::string> messages;
};

// One text per fault found, naming the line; empty when the design keeps every rule.
std::vector<std::string> CheckDesign(const DesignCheckInputs& inputs);

}  // namespace duvra::testing
