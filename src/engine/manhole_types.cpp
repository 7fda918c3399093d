/*
 * Gives each line's start manhole a type code from its depth, the line's diameter and the drop of
 * the lines entering it. ClassifyManholes reads these facts from the line table and the links, so
 * both must be up to date when it runs. ManholeTypeCode then tries its rules from top to bottom,
 * which makes their order part of the result.
 */
#include "engine/manhole_types.h"

#include <optional>

#include "engine/branch_table.h"

namespace duvra::engine {
namespace {

struct DepthLimits {
  float shallow;
  std::optional<float> deep;
};

// Depth limits of the diameter classes; diameters that name no class have none.
std::optional<DepthLimits> LimitsFor(float d) {
  if (d <= 250.0f) return DepthLimits{3.65f, 6.15f};
  if (d == 300.0f) return DepthLimits{3.75f, 6.25f};
  // Without a deep limit both band tests in ManholeTypeCode fail, which keeps T3, T4 and T9 away
  // from 350.
  if (d == 350.0f) return DepthLimits{3.75f, std::nullopt};
  if (d == 400.0f) return DepthLimits{3.85f, 6.35f};
  if (d == 500.0f) return DepthLimits{3.95f, 6.45f};
  if (d == 600.0f) return DepthLimits{4.05f, 6.55f};
  if (d == 700.0f) return DepthLimits{4.1f, 6.65f};
  if (d == 800.0f) return DepthLimits{4.2f, 6.75f};
  return std::nullopt;
}

// Classes that have a deep band (all but 350) and those that take the side-inlet types (250
// exactly, not the smaller pipes).
bool HasDeepBand(float d) { return d <= 250.0f || (d != 350.0f && LimitsFor(d).has_value()); }
bool TakesSideInletTypes(float d) { return d == 250.0f || (d > 250.0f && HasDeepBand(d)); }

}  // namespace

std::string ManholeTypeCode(const ManholeFacts& f) {
  const float diameter = f.diameter;
  const float d = f.startDepth;
  const float drop = f.drop;
  const std::optional<DepthLimits> limits = LimitsFor(diameter);
  // The shallow limit belongs to this band, the deep one to neither: 250 at 3.65 m is in the
  // middle, at 6.15 m exactly no depth rule holds.
  const bool inMiddleBand = limits && limits->deep && d >= limits->shallow && d < *limits->deep;
  const bool belowDeep = limits && limits->deep && d > *limits->deep;

  // Every rule that holds overwrites the code so far: the last one decides.
  std::string code = " ";
  if (limits && d < limits->shallow) code = "T2";
  if (HasDeepBand(diameter) && inMiddleBand) code = "T3";
  if (TakesSideInletTypes(diameter) && inMiddleBand && f.sideInlet) code = "T4";
  if (diameter < 600.0f && drop >= 1.2f && f.dropDiameter < 600.0f) code = "T6";
  if (TakesSideInletTypes(diameter) && belowDeep && f.sideInlet) code = "T9";
  if (diameter < 600.0f && drop > 0.6f && drop < 1.2f) code = "T5";
  // Repeating T6 after T9 lets the drop win below 500. At 7 m deep, with a side inlet and a 1.5 m
  // drop from a 300 pipe, a 300 line ends as T6 but a 500 line as T9.
  if (diameter < 500.0f && drop >= 1.2f && f.dropDiameter < 600.0f) code = "T6";
  if (drop > 0.65f && f.dropDiameter > 500.0f) code = "T7";
  if (diameter > 800.0f) code = "T13";
  // A 1000 line with a 1 m drop from its main inflow passes through T7 and T13 to T10; at 2.5 m it
  // stays T13.
  if (diameter > 800.0f && drop > 0.6f && drop < 2.5f && f.dropDiameter > 800.0f) code = "T10";
  return code;
}

void ClassifyManholes(EngineContext& ctx) {
  EnsureLineTables(ctx);
  const int32_t n = ctx.LineCount();
  for (int32_t i = 1; i <= n; ++i) {
    model::SewerLine& line = ctx.Line(i);
    ManholeFacts facts;
    facts.diameter = line.diameter;
    facts.startDepth = line.groundUp - line.invertUp;
    const int32_t up = ctx.Link(i).mainUpLine;
    if (up >= 1 && up <= n) {
      const LineLink& upLink = ctx.Link(up);
      facts.drop = ctx.Line(up).invertDown - line.invertUp;
      facts.dropDiameter = line.diameter;
      facts.sideInlet = upLink.sideLine1 != 0;
      for (int32_t side : {upLink.sideLine1, upLink.sideLine2}) {
        if (side < 1 || side > n) continue;
        const float sideDrop = ctx.Line(side).invertDown - line.invertUp;
        // Strictly greater, so on equal drops the main line's diameter stands.
        if (sideDrop > facts.drop) {
          facts.drop = sideDrop;
          facts.dropDiameter = ctx.Line(side).diameter;
        }
      }
    }
    ctx.Link(i).dropIn = facts.drop;
    line.manholeType = ManholeTypeCode(facts);
  }
}

}  // namespace duvra::engine
