#pragma once
// The in-memory sewer network: line records, the diameter table and its auxiliary table, and their
// counts. Tables are 1-based: element 0 holds no line; row 0 of the diameter table is the exchange
// row of the loaders and always reads as diameter 0.

#include <array>
#include <cstdint>
#include <vector>

#include "support/fixed_text.h"
#include "support/large_tables.h"

namespace duvra::model {

using support::FixedText;

// One sewer line, a pipe from its upstream manhole (start point) to its downstream manhole.
// Field order and storage follow the record layout (32-bit floats, 16-bit integers, fixed texts).
struct SewerLine {
  FixedText<10> sheetName;         // drawing sheet the line lies on
  FixedText<10> manholeType;       // type code of the start manhole ("T2".."T13", " ")
  FixedText<40> lateralName;       // lateral (branch) name
  FixedText<1> reverseMark;        // compared with "R" by the profile renderer
  FixedText<7> status;             // flag letters and codes (E S D L P F, T<n>, N<n>), any case
  FixedText<20> fromManhole;       // upstream manhole name
  FixedText<20> toManhole;         // downstream manhole name
  float area2 = 0.0f;              // ha, horizon 2
  float area1 = 0.0f;              // ha, horizon 1
  float qAdd = 0.0f;               // l/s added at the line
  float length = 0.0f;             // m, plan length
  float diameter = 0.0f;           // mm
  float sewerItem12 = 0.0f;        // m/m, slope of an existing line
  float slope = 0.0f;              // m/m, design slope
  std::int16_t lateralNumber = 0;  // lateral level (1 main line)
  float pop1 = 0.0f;               // persons or persons/ha, horizon 1
  float pop2 = 0.0f;               // persons or persons/ha, horizon 2
  float groundUp = 0.0f;           // m
  float groundDown = 0.0f;         // m
  float invertUp = 0.0f;           // m
  float invertDown = 0.0f;         // m
  float extraLevel = 0.0f;         // m, level at the end along existing lines
  std::int16_t packageNumber = 0;  // construction package, 0 without one
  float minCover = 0.0f;           // m
  float concTime = 0.0f;           // min, time of concentration at the end
  std::int16_t diaOption = 0;      // diameter choice 1..10
  float x1 = 0.0f;                 // start point X
  float x2 = 0.0f;                 // end point X
  float y1 = 0.0f;                 // start point Y
  float y2 = 0.0f;                 // end point Y
  float asbuiltDiameter = 0.0f;    // mm
  float asbuiltSlope = 0.0f;       // m/m
  float asbuiltInvert1 = 0.0f;     // m
  float asbuiltInvert2 = 0.0f;     // m
  float asbuiltGround1 = 0.0f;     // m
  float asbuiltGround2 = 0.0f;     // m
  float asbuiltLength = 0.0f;      // m
  FixedText<8> asbuiltFrom;
  FixedText<8> asbuiltTo;
  FixedText<8> asbuiltLateral;
  FixedText<8> asbuiltMaterial;

  bool operator==(const SewerLine&) const = default;
};

// The line records of a network, 1-based; a large network's fills many megabytes.
using SewerLineTable = support::LargeVector<SewerLine>;

// One row of the diameter table: 28 floats, addressable by name or by position 0..27.
struct DiameterRow {
  static constexpr int kFieldCount = 28;
  static constexpr int kFirstDepthTotal = 10;

  float diameter = 0.0f;      // 0: mm
  float minSlope = 0.0f;      // 1: m/m
  float maxVelocity = 0.0f;   // 2: m/s
  float manningN = 0.0f;      // 3
  float maxHD = 0.0f;         // 4: maximum filling ratio
  float baseDepth = 0.0f;     // 5: m
  float costFactor = 0.0f;    // 6: 1..5
  float pipeConsCost = 0.0f;  // 7: per m
  float pipePrice = 0.0f;     // 8: per m
  float mhConsCost = 0.0f;    // 9: per m of manhole depth
  // Positions 10..27: working sums of the depth report; depthTotals[k] is position 10 + k.
  std::array<float, 18> depthTotals{};

  // Position 0..27; other positions are a programming error (checked, throws std::out_of_range).
  float& Field(int position);
  float Field(int position) const;

  bool operator==(const DiameterRow&) const = default;
};

// Auxiliary row of the diameter table: 21 floats that nothing assigns (they stay 0).
struct DiameterAuxRow {
  std::array<float, 21> values{};
  bool operator==(const DiameterAuxRow&) const = default;
};

// The network tables and their counts. Counts and indices are 32-bit: a network is not limited
// to 32,767 lines.
struct NetworkTables {
  static constexpr int kDiameterRows = 21;      // rows 0..20
  static constexpr int kMaxDiameterCount = 20;  // rows 1..20 in use at most

  SewerLineTable sewerLines;       // 1..lineCount in use, element 0 unused
  SewerLineTable otherSewerLines;  // 1..otherLineCount: lines outside the chosen package
  std::array<DiameterRow, kDiameterRows> diameterTable{};
  std::array<DiameterAuxRow, kDiameterRows> diameterAuxTable{};
  std::int32_t lineCount = 0;
  std::int32_t otherLineCount = 0;
  std::int32_t diameterCount = 0;

  // Fresh tables of `elements` records each (element 0 included), all zero and NUL; the
  // matching count becomes 0.
  void ResizeSewerLines(std::int32_t elements);
  void ResizeOtherSewerLines(std::int32_t elements);
};

// Orders rows 1..diameterCount by ascending diameter with the loaders' exchange sort through
// row 0, then sets row 0's diameter to 0 (row 0 keeps the other values of the last exchange).
void OrderDiameterRows(NetworkTables& tables);

}  // namespace duvra::model
