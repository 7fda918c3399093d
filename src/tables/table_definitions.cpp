#include "tables/table_definitions.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "support/numbers.h"

namespace duvra::tables {

namespace {

using namespace column;

// Columns first..last of the catalogue, in order.
struct ColumnRange {
  int first;
  int last;
};

std::vector<int> Columns(std::initializer_list<ColumnRange> ranges) {
  std::vector<int> codes;
  for (const ColumnRange range : ranges) {
    for (int code = range.first; code <= range.last; ++code) codes.push_back(code);
  }
  return codes;
}

// A population input mode of 3 counts no population.
constexpr int kNoPopulation = 3;

// A diameter-table column and the last system type (0 to 2) that shows it.
struct DiameterColumn {
  int code;
  int lastSystem;
};
constexpr DiameterColumn kDiameterColumns[] = {
    {DiameterSize, 2},        {DiameterMinSlope, 0},
    {DiameterMaxVelocity, 2}, {DiameterMaxDepthRatio, 1},
    {DiameterManning, 2},     {PipePrice, 2},
    {PipeConstruction, 2},    {ManholeConstruction, 2},
    {BaseDepth, 2},           {CostFactor, 2},
};

bool SlotTaken(float value) {
  const double v = std::fabs(static_cast<double>(value));
  return (v > 0 && v < 72) || (v > 106 && v < 120);
}

// The code a slot of a column list gives the button's table, or none when the table leaves
// the slot out. T4 holds its codes as floats, the others as whole numbers; the custom table
// shows no code above 58 in the low range.
std::optional<int> ReportCode(GridButton table, const model::ColumnList& slot) {
  if (table == GridButton::T4) {
    if (!SlotTaken(slot.t4)) return std::nullopt;
    return static_cast<int>(support::RoundHalfEven(static_cast<double>(slot.t4)));
  }
  int code = 0;
  int high = 71;
  switch (table) {
    case GridButton::T1: code = slot.t1; break;
    case GridButton::T2: code = slot.t2; break;
    case GridButton::T3: code = slot.t3; break;
    case GridButton::T5: code = slot.t5; break;
    case GridButton::Custom:
      code = slot.custom;
      high = 58;
      break;
    default: return std::nullopt;
  }
  const int column = std::abs(code);
  if ((column >= 1 && column <= high) || (column >= 107 && column <= 119)) return code;
  return std::nullopt;
}

}  // namespace

std::vector<int> SewerColumns(const model::ProjectCriteria& criteria) {
  std::vector<int> codes = {ManholeFrom, ManholeTo, GroundUp, GroundDown,
                            Length,      AddedFlow, Area1Sub};
  if (criteria.population1Type != kNoPopulation) codes.push_back(Population1Sub);
  codes.push_back(Area2Sub);
  if (criteria.population2Type != kNoPopulation) codes.push_back(Population2Sub);
  codes.insert(codes.end(), {Diameter, Slope, MinCover, InvertUp, Status});
  return codes;
}

std::vector<int> DiameterColumns(int systemType) {
  std::vector<int> codes;
  if (systemType < 0 || systemType > 2) return codes;
  for (const DiameterColumn& c : kDiameterColumns) {
    if (systemType <= c.lastSystem) codes.push_back(c.code);
  }
  return codes;
}

std::vector<int> LateralColumns() { return Columns({{LateralNumber, LateralDiameter}}); }

std::vector<int> OutputColumns() {
  return Columns({{ManholeFrom, Status}, {PipeCost, SheetName}, {X1, Y2}});
}

std::vector<int> AsbuiltColumns() { return Columns({{AsbuiltManholeFrom, AsbuiltMaterial}}); }

std::vector<int> ReportColumns(GridButton table, const model::SettingsTables& settings) {
  std::vector<int> codes;
  for (int slot = 1; slot < model::kColumnListCount; ++slot) {
    const std::optional<int> code =
        ReportCode(table, settings.columnLists[static_cast<std::size_t>(slot)]);
    if (!code) continue;
    // A slot left out before a taken one shows an empty column.
    codes.resize(static_cast<std::size_t>(slot), 0);
    codes.back() = *code;
  }
  return codes;
}

}  // namespace duvra::tables
