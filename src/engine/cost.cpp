/*
 * Prices one line in place from its laid levels, its diameter row and the project's cost factors.
 * The trench length is split into depth bands and priced by escalating rates, with an addition for
 * the part lying in ground water. Each manhole is costed from its depth and water, then raised by
 * depth class. Pipe and manhole sums make up construction; the pipe's purchase price joins them
 * for the total. Diameter, inverts and slope must therefore be set before a cost is asked for.
 */
#include "engine/cost.h"

#include <cmath>

#include "engine/depth_bands.h"
#include "engine/hydraulics.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

using model::Num;

constexpr double kCostLimit = 9999999999.0;

// Power of the escalation factor per band: bands 1..5 their own number, 6 and 7 one less.
constexpr int kBandPower[8] = {0, 1, 2, 3, 4, 5, 5, 6};

double PipeConstruction(const DepthBands& bands, const model::DiameterRow& row) {
  const double base = row.baseDepth;
  const double factor = row.costFactor;
  const double unitCost = row.pipeConsCost;
  double cost = 0.0;
  double bound = bands.maxDepth;
  // Runs from the deepest band up, because bound carries the lower limit of the stretch being
  // priced: maxDepth first, then the top of the last band that had length.
  for (int k = 7; k >= 1; --k) {
    const double length = bands.lengths[static_cast<size_t>(k)];
    if (!(length > 0.0)) continue;
    const double top = base + k - 1;
    const double meanBelowTop =
        bands.minDepth > top ? (bands.minDepth + bound) / 2.0 - top : (bound + top) / 2.0 - top;
    // With base 1.5, factor 1.1 and depths from 1.0 to 3.0, band 2 begins at 2.5. Its mean lies
    // 0.25 below that, giving 1.025 here, and the band power multiplies it by 1.21.
    const double escalation = meanBelowTop * (factor - 1.0) + 1.0;
    cost += unitCost * length * escalation * std::pow(factor, kBandPower[k]);
    bound = top;
  }
  if (bands.lengths[0] > 0.0 && bound <= base) cost += unitCost * bands.lengths[0];
  return cost;
}

// Mean submerged depth of the trench when the ground water reaches it; none otherwise.
std::optional<double> SubmergedDepth(const model::SewerLine& l, double water) {
  if (l.invertDown < water && water < l.groundDown) {
    if (l.invertUp < water) return water - (static_cast<double>(l.invertUp) + l.invertDown) / 2.0;
    if (water < l.groundUp && l.invertUp > water) {
      if (l.slope == 0.0f || l.length == 0.0f) return std::nullopt;
      const double wedge = water - l.invertDown;
      // Only the lower end is wet: wedge / slope is the wet length and wedge / 2 its mean depth,
      // spread here over the whole line because the caller multiplies by full length. A wedge of 1
      // at slope 0.01 on length 200 gives 0.25.
      return (wedge * wedge / l.slope / l.length) / 2.0;
    }
    return std::nullopt;
  }
  if (water >= l.groundDown) {
    return (static_cast<double>(l.groundUp) + l.groundDown) / 2.0 -
           (static_cast<double>(l.invertUp) + l.invertDown) / 2.0;
  }
  return std::nullopt;
}

}  // namespace

// Tests run from deep to shallow, so a depth of exactly 3.0 falls in the class above 2.0. For c
// 1000, d 3.5, k2 1.2 and k3 1.3 the result is 1000 + 2340 = 3340.
double ManholeDepthClassCost(double c, double d, double k1, double k2, double k3) {
  if (d > 5.0) return c + c * 1.2 * (1.0 + (d - 5.0)) * 1.2 * 1.2 * 1.2;
  if (d > 4.0) return c + c * 1.2 * (1.0 + (d - 4.0)) * 1.2 * 1.2;
  if (d > 3.0) return c + c * k3 * (1.0 + (d - 3.0)) * k2;
  if (d > 2.0) return c + c * k2 * (1.0 + (d - 2.0)) * k1;
  if (d >= 1.5) return c + c * k1 * (1.0 + (d - 1.5));
  return c;
}

int64_t ComputeLineCost(EngineContext& ctx, int32_t line, CostKind kind) {
  const model::SewerLine& l = ctx.Line(line);
  const int32_t rowIndex = FindDiameterRow(ctx.network, l.diameter);
  if (rowIndex == 0) {
    ctx.feedback.LogText("Line " + std::to_string(line) + ": no diameter row for its cost");
    return 0;
  }
  const model::DiameterRow& row = ctx.Row(rowIndex);
  const model::ProjectCriteria& cr = ctx.criteria;
  const double water = Num(cr.groundWaterLevel);
  const double k1 = Num(cr.factorRow1[1]);
  const double k2 = Num(cr.factorRow1[2]);
  const double k3 = Num(cr.factorRow1[3]);
  const double pipeWaterFactor = Num(cr.factorRow1[6]);
  const double manholeWaterFactor = Num(cr.factorRow2[6]);
  const double mc = row.mhConsCost;

  const DepthBands bands = SplitLengthByDepthBand(ctx, line);
  double pipe = PipeConstruction(bands, row);
  if (std::optional<double> submerged = SubmergedDepth(l, water)) {
    pipe += *submerged * (pipeWaterFactor - 1.0) * row.pipeConsCost * l.length;
  }

  // Start manhole; the ground level caps the water level that counts.
  double depth = static_cast<double>(l.groundUp) - l.invertUp + 0.3;
  const double waterAtStart = l.groundUp > water ? water : l.groundUp;
  double manhole = mc * depth;
  if (l.invertUp < waterAtStart) manhole += (water - l.invertUp) * (manholeWaterFactor - 1.0) * mc;
  double manholes = ManholeDepthClassCost(manhole, depth, k1, k2, k3);

  // Elsewhere the end manhole is the start manhole of the line below and is priced there, so a sum
  // over lines counts it once.
  if (ctx.Link(line).downLine == 0) {  // an outfall line also carries its end manhole
    depth = static_cast<double>(l.groundDown) - l.invertDown + 0.3;
    manhole = mc * depth;
    if (l.invertDown < water) manhole += (water - l.invertDown) * (manholeWaterFactor - 1.0) * mc;
    manholes += ManholeDepthClassCost(manhole, depth, k1, k2, k3);
  }

  const double construction = manholes + pipe;
  // Checked before the kind is chosen, so an excessive manhole cost also makes a pipe-only request
  // return 0.
  if (construction > kCostLimit) {
    ctx.feedback.ShowMessage("Cost Error");
    return 0;
  }
  const double supply = static_cast<float>(row.pipePrice * l.length);
  double value = supply + construction;
  if (kind == CostKind::Pipe) value = supply + pipe;
  if (kind == CostKind::Manholes) value = manholes;
  // NaN passes the limit test above, and converting a non-finite value to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  return static_cast<int64_t>(support::RoundHalfEven(value));
}

int64_t ComputeLineCost(EngineContext& ctx, int32_t line, double kind) {
  if (kind == 1.0) return ComputeLineCost(ctx, line, CostKind::Pipe);
  if (kind == 2.0) return ComputeLineCost(ctx, line, CostKind::Manholes);
  return ComputeLineCost(ctx, line, CostKind::Total);
}

}  // namespace duvra::engine
