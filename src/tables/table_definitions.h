#pragma once
// The tables of the table editor, each a list of named catalogue columns: SEWER, the diameter
// table by system type, the lateral table, Output, the as-built table, and the report tables the
// column lists give (T1 to T5 and ">"). A table's column list is read here and nowhere else.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/project_criteria.h"
#include "model/settings.h"

namespace duvra::tables {

enum class TableKind : std::int16_t {
  None = 0,
  Line = 1,  // SEWER and the report tables
  Diameter = 2,
  Output = 3,
  Lateral = 4,
  Asbuilt = 5,
};

// The editor's buttons, in their order along its top.
enum class GridButton {
  Edit,       // "EDIT"
  SetExcel,   // "Set EXCEL"
  Info,       // "Info"
  MainTable,  // "<"
  T1,
  T2,
  T3,
  T4,
  T5,
  Custom,     // ">"
  Configure,  // "--"
  Find,
  Next,
  Asbuilt,
};
inline constexpr int kGridButtonCount = 14;

// The catalogue columns the tables name (their headings in the column catalogue).
namespace column {
enum Code : int {
  ManholeFrom = 1,
  ManholeTo = 2,
  Area1Sub = 3,
  Population1Sub = 5,
  Area2Sub = 7,
  Population2Sub = 9,
  Diameter = 31,
  Slope = 32,
  GroundUp = 37,
  GroundDown = 38,
  Length = 40,
  InvertUp = 41,
  AddedFlow = 54,
  MinCover = 58,
  Status = 59,
  DiameterSize = 60,
  DiameterMinSlope = 61,
  DiameterMaxVelocity = 62,
  DiameterMaxDepthRatio = 63,
  DiameterManning = 64,
  PipePrice = 65,
  PipeConstruction = 66,
  ManholeConstruction = 67,
  X1 = 68,
  Y2 = 71,
  LateralNumber = 88,
  LateralDiameter = 99,
  BaseDepth = 101,
  CostFactor = 102,
  PipeCost = 103,
  SheetName = 110,
  AsbuiltManholeFrom = 112,
  AsbuiltMaterial = 122,
};
}  // namespace column

// The SEWER table; the population columns only where the project counts a population.
std::vector<int> SewerColumns(const model::ProjectCriteria& criteria);
// The diameter table of system type 0, 1 or 2 (none for another).
std::vector<int> DiameterColumns(int systemType);
std::vector<int> LateralColumns();
std::vector<int> OutputColumns();
std::vector<int> AsbuiltColumns();
// A report table (T1 to T5 or ">", the custom list): one column per slot of the column lists that
// the table takes, a slot left out before a taken one shown as an empty column (code 0).
std::vector<int> ReportColumns(GridButton table, const model::SettingsTables& settings);

}  // namespace duvra::tables
