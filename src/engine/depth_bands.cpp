/*
 * Splits a line by depth, taken as ground less invert at each end and as changing evenly between
 * them. The split runs from the deepest band upward, and a running sum of the lengths already
 * given out lets the last band reached take the rest.
 */
#include "engine/depth_bands.h"

#include <utility>

#include "engine/hydraulics.h"
#include "support/numbers.h"

namespace duvra::engine {

DepthBands SplitLengthByDepthBand(const EngineContext& ctx, int32_t line) {
  const model::SewerLine& record = ctx.network.sewerLines[static_cast<size_t>(line)];
  const int32_t row = FindDiameterRow(ctx.network, record.diameter);
  const double base = row > 0 ? ctx.network.diameterTable[static_cast<size_t>(row)].baseDepth : 0.0;
  const double length = record.length;

  DepthBands bands;
  float shallow = record.groundUp - record.invertUp;
  float deep = record.groundDown - record.invertDown;
  if (shallow > deep) std::swap(shallow, deep);
  bands.minDepth = shallow;
  bands.maxDepth = deep;
  if (length == 0.0) return bands;  // no gradient: nothing can be measured
  bands.measured = true;

  // With equal end depths this is 0, but no level then lies between them, so the division below is
  // never reached.
  const double gradient = (static_cast<double>(deep) - shallow) / length;
  double current = deep;
  double deeperSum = 0.0;
  for (int k = 7; k >= 1; --k) {
    const double level = base + (k - 1);
    double& band = bands.lengths[static_cast<size_t>(k)];
    if (shallow <= level && current > level) {
      band = support::RoundToHundredths((current - level) / gradient);
      current = level;
    } else if (shallow > level) {
      // The shallow end lies in this band, so it takes the rest and the higher ones get 0. With
      // base 1, depths 1.5 to 3.5 and length 100, bands 3, 2 and 1 get 25, 50 and 25.
      band = length - deeperSum;
    }
    deeperSum += band;
  }
  if (shallow <= base) bands.lengths[0] = length - deeperSum;
  return bands;
}

}  // namespace duvra::engine
