/*
 * Gives diameter rows access by position, replaces the line tables with fresh ones and sorts the
 * diameter table. Resizing also zeroes the matching count, so a loader has to set the count after
 * the resize, not before.
 */
#include "model/network.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace duvra::model {

namespace {

template <typename Row>
auto& FieldOf(Row& row, int position) {
  switch (position) {
    case 0: return row.diameter;
    case 1: return row.minSlope;
    case 2: return row.maxVelocity;
    case 3: return row.manningN;
    case 4: return row.maxHD;
    case 5: return row.baseDepth;
    case 6: return row.costFactor;
    case 7: return row.pipeConsCost;
    case 8: return row.pipePrice;
    case 9: return row.mhConsCost;
    default: break;
  }
  // Negative positions and those from 28 up end here; the rest map past the named fields, so
  // position 12 is depthTotals[2].
  if (position < DiameterRow::kFirstDepthTotal || position >= DiameterRow::kFieldCount) {
    throw std::out_of_range("diameter row position " + std::to_string(position));
  }
  return row.depthTotals[static_cast<std::size_t>(position - DiameterRow::kFirstDepthTotal)];
}

}  // namespace

float& DiameterRow::Field(int position) { return FieldOf(*this, position); }
float DiameterRow::Field(int position) const { return FieldOf(*this, position); }

void NetworkTables::ResizeSewerLines(std::int32_t elements) {
  // A fresh vector, not resize(): records of an earlier load must not survive in spare elements.
  SewerLineTable(static_cast<std::size_t>(std::max(elements, 1))).swap(sewerLines);
  lineCount = 0;
}

void NetworkTables::ResizeOtherSewerLines(std::int32_t elements) {
  // At least one element is kept, so the unused element 0 exists even when zero or a negative
  // number is asked for.
  SewerLineTable(static_cast<std::size_t>(std::max(elements, 1))).swap(otherSewerLines);
  otherLineCount = 0;
}

void OrderDiameterRows(NetworkTables& tables) {
  auto& rows = tables.diameterTable;
  // The clamp keeps a bad count inside the 21-row array.
  const int count = std::clamp(tables.diameterCount, 0, NetworkTables::kMaxDiameterCount);
  for (int i = 1; i <= count; ++i) {
    for (int j = i + 1; j <= count; ++j) {
      if (rows[i].diameter > rows[j].diameter) {
        rows[0] = rows[i];
        rows[i] = rows[j];
        rows[j] = rows[0];
      }
    }
  }
  // After an exchange row 0 still holds a copy of a real row, so its diameter is cleared.
  rows[0].diameter = 0.0f;
}

}  // namespace duvra::model
