#pragma once

// Part-full hydraulics of a circular pipe by Manning's formula: the diameter row of a diameter,
// flow, depth and velocity ratios, the velocity of a line at a flow, and the wetted-angle solve.
// The constants are the system's own (3.14159 for pi, 6.28318 for two pi).

#include <cstdint>
#include <optional>

#include "engine/engine_context.h"

namespace duvra::engine {

inline constexpr double kPi = 3.14159;
inline constexpr double kTwoPi = 6.28318;

// First row 1..diameterCount whose diameter equals or exceeds `diameter`; 0 when none does.
int32_t FindDiameterRow(const model::NetworkTables& network, float diameter);

// arctan(x / sqrt(1 - x^2)) as a 32-bit float; defined for -1 < x < 1.
float ComputeArcSine(double x);
// Filling ratio H/D at the flow ratio x (0 <= x < 1).
float ComputeDepthRatio(double x);
// Velocity ratio v/Vfull at the filling ratio h (0 <= h <= 1).
float ComputeVelocityRatio(double h);
// Variable-n factor of the velocity at filling y (P(1) = 1, about 0.78 near y = 0.3).
double VariableNFactor(double y);

// True when the variable-n option is on: the one reading of the 'n' variable, which the project
// form and the workbook judge by too.
using model::VariableNOn;

// Leading number of the status text after the first occurrence of `letter` (any case); from the
// start of the text when `fromStartWhenMissing` and the letter is absent; otherwise 0.
double StatusNumberAfter(const model::SewerLine& line, char32_t letter,
                         bool fromStartWhenMissing = false);
// Working Manning n of a line: its "N" number when within 0.01..0.04, else the n of its diameter
// row (0 when the diameter has no row). Stored in state.manningN and returned.
float SetWorkingManningN(EngineContext& ctx, int32_t line);

// Ratio of q (l/s) to the line's full capacity at its design slope and diameter (capacity cut down
// to whole hundredths). 0 for q = 0, 0.001 for a slope <= 0, no value when the diameter has no
// row or the capacity is not positive. Sets state.manningN.
std::optional<double> ComputeFlowRatio(EngineContext& ctx, double q, int32_t line);
// The same, giving also the row of the line's diameter where the ratio looked it up (-1 where the
// flow or the slope decided without it).
std::optional<double> ComputeFlowRatio(EngineContext& ctx, double q, int32_t line,
                                       int32_t& diameterRow);

// Velocity and filling ratio of a line at the flow q; writes `velocity` and `fillRatio` only when
// the pipe is part full (0 < q < capacity). A pressure line ("F") instead gets its friction slope
// and full-section vDesign from its design flow; the caller's flow is never changed. An existing
// line ("E") runs at its existing slope.
void ComputeLineHydraulics(EngineContext& ctx, double q, float& velocity, int32_t line, float slope,
                           float diameter, float& fillRatio);

// A gravity pipe at a working slope (> 0), diameter and Manning n (0 taken as 0.013): its full
// capacity and full velocity, found once, and the part-full flow at any rate. Every velocity and
// filling ratio of a part-full line comes from here.
class PartFullPipe {
 public:
  PartFullPipe(double slope, float diameter, float n);
  float ManningN() const { return n_; }
  // Velocity and filling ratio at q (l/s); written only when the pipe is part full
  // (0 < q < capacity).
  void At(const model::ProjectCriteria& criteria, double q, float& velocity,
          float& fillRatio) const;

 private:
  float n_ = 0.0f;
  double capacity_ = 0.0;
  double fullVelocity_ = 0.0;
};

// What ComputeLineHydraulics gives at several flows of one line whose slope, diameter, status
// and criteria stay as they are in between: the line's n and full capacity are found once.
class LineVelocities {
 public:
  // `diameterRow` is FindDiameterRow of `diameter` where the caller has it, -1 otherwise.
  LineVelocities(EngineContext& ctx, int32_t line, float slope, float diameter,
                 int32_t diameterRow = -1);
  // As ComputeLineHydraulics(ctx, q, velocity, line, slope, diameter, fillRatio).
  void At(double q, float& velocity, float& fillRatio);

 private:
  EngineContext& ctx_;
  int32_t line_;
  float slope_;
  float diameter_;
  // Set for a line that is neither existing nor a pressure line, with a slope; the others go
  // through ComputeLineHydraulics at every flow.
  std::optional<PartFullPipe> pipe_;
};

// Wetted central angle of a pipe of radius r (m) carrying qs (m3/s) at slope S with Manning n, by
// Newton's method from pi: at most 40 steps; no value when the derivative vanishes or the angle
// leaves (0, 2 pi].
std::optional<double> SolveWettedAngle(double radius, double slope, double manningN, double qs);
// Filling ratio of a wetted angle: (1 - cos(theta / 2)) / 2.
double FillRatioOfAngle(double theta);

// Full-pipe factor K * D^(8/3) with K = pi / (4^(5/3) n), D in metres; Qfull = 1000 sqrt(S) * it.
double ManningFullFactor(double diameterMm, double manningN);

}  // namespace duvra::engine
