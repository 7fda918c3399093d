#pragma once

// Generated sewer networks for benchmarks: a random tree of lines with plan coordinates, manhole
// and lateral names, ground levels, catchments, a diameter table, the line links and accumulated
// totals, numbered so that every line comes after the lines above it (the outfall line is last).

#include <cstdint>

#include "engine/engine_context.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"

namespace duvra::bench {

// Services that answer every message with its default button and record nothing.
class SilentServices : public engine::EngineServices {
 public:
  engine::MessageAnswer ShowMessage(std::string_view, engine::MessageButtons) override {
    return engine::MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view) override {}
  void MarkError(engine::ErrorMarkAt, int, std::string_view) override {}
  bool CancelKeyPressed() override { return false; }
};

struct GeneratedNetwork {
  model::NetworkTables network;
  engine::EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  SilentServices services;
  engine::EngineContext ctx{network, state, criteria, panel, services, {}};

  GeneratedNetwork() = default;
  GeneratedNetwork(const GeneratedNetwork&) = delete;
  GeneratedNetwork& operator=(const GeneratedNetwork&) = delete;
};

// Fills `out` with a tree of `lineCount` lines (at most three lines into one manhole). The same
// seed gives the same network.
void GenerateNetwork(int32_t lineCount, uint32_t seed, GeneratedNetwork& out);

}  // namespace duvra::bench
