#pragma once

// Sizing of one line: slope floor, diameter from the table, infiltration, flows and velocities.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_context.h"

namespace duvra::engine {

enum class SizeOutcome {
  Sized,       // the line has a diameter (possibly still over capacity; that is reported)
  Stopped,     // the line could not be sized further (abortFlag "esc"); nothing reported
  NoDiameter,  // no diameter could be chosen: "H/D calculation error", status "Error"
};

// What the sizing does with the pipe a line already has: `Search` chooses one from the table;
// `KeepCarrying` keeps a diameter that carries the design flow below its row's H/D limit (as a
// given diameter is kept) and is not smaller than the lines entering its start manhole, and
// chooses from the table only for a pipe that does not, with the slope as it stands.
enum class PipeChoice { Search, KeepCarrying };

// Sizes the line. `inflowRule` keeps the diameter from falling below the lines entering the start
// manhole (the line design always uses it). A NoDiameter outcome also sets state.sizingError.
SizeOutcome SizeLine(EngineContext& ctx, int32_t line, bool inflowRule = true,
                     PipeChoice choice = PipeChoice::Search);

// The filling a line's pipe of `diameter` may run at, as the sizing accepts a pipe: its diameter
// row's H/D limit, or a full pipe under the SDGS system.
float FillingLimit(EngineContext& ctx, float diameter);
// True when the line's own pipe carries the flow at `ratio` (of its full capacity) below that
// limit, as the sizing keeps a given diameter. Never under the Water system, which keeps none.
bool PipeCarries(EngineContext& ctx, const model::SewerLine& line, std::optional<double> ratio);

// Infiltration by length of pipe takes the end rate for a line whose end invert lies below the
// ground-water level. The end is judged as the design lays it, to the centimetre (half to even):
// a level read back from a drawing (start invert less slope x length) is judged as it was laid.
bool EndBelowGroundWater(float endInvert, const model::ProjectCriteria& criteria);

// While it lives, the line's infiltration rate is judged on the end invert the line is laid at
// now, whatever end its slope rules try while it is designed again: laying the same end then
// gives the same flows.
class RateJudgedAtLaidEnd {
 public:
  RateJudgedAtLaidEnd(EngineContext& ctx, int32_t line);
  ~RateJudgedAtLaidEnd();
  RateJudgedAtLaidEnd(const RateJudgedAtLaidEnd&) = delete;
  RateJudgedAtLaidEnd& operator=(const RateJudgedAtLaidEnd&) = delete;

 private:
  EngineState& state_;
};

// Infiltration by length of pipe takes its rate from the line's end invert, which the sizing
// reads before the branch design lays the line: once the levels are laid, these bring each line's
// infiltration up to date with its own end invert and the lines ending in its start manhole, and
// its design flows and velocities with it. The diameter and slope stay as sized.
// One line; true when its infiltration changed.
bool SettleInfiltration(EngineContext& ctx, int32_t line);
// Every line, each after the lines ending in its start manhole.
void SettleNetworkInfiltration(EngineContext& ctx);
// Every line once, each after the lines ending in its start manhole (lines on a loop of links in
// the order met).
std::vector<int32_t> UpstreamFirstOrder(EngineContext& ctx);
// The lines ending in the line's start manhole: its main upstream line and that line's side lines
// (0 where there is none).
std::array<int32_t, 3> LinesEnteringStart(EngineContext& ctx, int32_t line);

// Text of a number in a message, as the system concatenates numbers into texts.
std::string MessageNumber(float value);
std::string MessageNumber(double value);

}  // namespace duvra::engine
