#pragma once

// An independent check of a designed network, with its own arithmetic: it reads the line records,
// the flows the design carried, the diameter table and the criteria, finds the network's shape
// from the line ends, works out every line's catchment and flows itself, and reports every pipe
// that breaks a rule an engineer relies on. It calls nothing of the engine.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_state.h"
#include "model/network.h"
#include "model/project_criteria.h"

namespace duvra::testing {

// A catchment zone as drawn: its outline and, per stage, what its texts give: a density in
// persons per hectare ("D1=", "D2=") or the persons of the whole zone ("P1=", "P2=").
struct DrawnZone {
  std::vector<std::pair<double, double>> outline;  // plan corners in order, m
  double value1 = 0.0, value2 = 0.0;
  bool persons1 = false, persons2 = false;  // the value counts the zone's persons
};

// A line's own catchment as its author meant it: areas in hectares and persons, both stages.
struct Catchment {
  double area1 = 0.0, area2 = 0.0, persons1 = 0.0, persons2 = 0.0;
};

struct DesignCheckInputs {
  const model::NetworkTables* network = nullptr;
  const engine::LineResultTable* results = nullptr;  // by line number
  const model::ProjectCriteria* criteria = nullptr;  // what the design was made with
  // Where the lines' own catchments come from: the drawn zones, each shared among the lines whose
  // midpoints lie in it by their lengths; or, for networks built as tables, the author's
  // description of each line (by number). Without either, the records' own values stand.
  std::vector<DrawnZone> zones;
  std::function<std::optional<Catchment>(int)> catchmentOf;
  // What the design said; a message naming a line excuses that line's capacity and velocity.
  std::vector<std::string> messages;
};

// One text per fault found, naming the line; empty when the design keeps every rule.
std::vector<std::string> CheckDesign(const DesignCheckInputs& inputs);

}  // namespace duvra::testing
