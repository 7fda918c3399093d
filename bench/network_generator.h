#pragma once

// Generated sewer networks for benchmarks: a random tree of lines with plan coordinates, manhole
// and lateral names, ground levels, catchments, a diameter table, the line links and accumulated
// totals, numbered so that every line comes after the lines above it (the outfall line is last).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"

namespace duvra::bench {

// Feedback that answers every message with its default button; the messages are kept for callers
// that check what a run said, or only counted (`keepMessages` false) where a benchmark measures
// the command: the program hands each message to the user and keeps none.
class SilentFeedback : public engine::Feedback {
 public:
  engine::MessageAnswer ShowMessage(std::string_view text, engine::MessageButtons) override {
    ++messageCount;
    if (keepMessages) messages.emplace_back(text);
    return engine::MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view) override {}
  void MarkError(engine::ErrorMarkAt, int, std::string_view) override {}
  bool CancelKeyPressed() override { return false; }

  bool keepMessages = true;
  int64_t messageCount = 0;
  std::vector<std::string> messages;
};

// What the generator meant each line to drain, kept apart from the records it wrote: areas in
// hectares and persons of both stages.
struct GeneratedCatchment {
  double area1 = 0.0, area2 = 0.0, persons1 = 0.0, persons2 = 0.0;
};

struct GeneratedNetwork {
  model::NetworkTables network;
  std::vector<GeneratedCatchment> catchments;  // by line number
  engine::EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings{.sheetLayoutType = 1};
  SilentFeedback feedback;
  engine::EngineContext ctx{network, state, criteria, panel, settings, feedback};

  GeneratedNetwork() = default;
  GeneratedNetwork(const GeneratedNetwork&) = delete;
  GeneratedNetwork& operator=(const GeneratedNetwork&) = delete;
};

// How the lines hang together: a random tree; one line after another; or a trunk with a one-line
// lateral ending at the start of every trunk line but the top one or two.
enum class NetworkLayout { Tree, Chain, Comb };

// What kind of town the network drains.
struct NetworkShape {
  // Ground with hills and hollows (a few metres over some hundreds of metres) on top of a rise
  // away from the outfall; otherwise the ground only rises, gently.
  bool relief = false;
  // Branches leave anywhere along the tree, with lines of 15 to 90 m; otherwise mostly long
  // laterals of 40 to 60 m lines.
  bool irregular = false;
  double heading = 0.0;  // direction the network spreads in from its outfall, radians from east
  NetworkLayout layout = NetworkLayout::Tree;
};

// Zone densities per hectare of the generated lines, stage 1 and stage 2, by plan position.
double GeneratedDensity1(double x, double y);
double GeneratedDensity2(double x, double y);

// Fills `out` with a network of `lineCount` lines laid out as `shape.layout` asks (at most three
// lines into one manhole). The same seed and shape give the same network.
void GenerateNetwork(int32_t lineCount, uint32_t seed, GeneratedNetwork& out,
                     const NetworkShape& shape = {});

}  // namespace duvra::bench
