#pragma once

// Engine-wide state: the per-line result and topology tables, the branch and sheet tables and the
// few working values that the design steps hand to each other. Tables are indexed like the network
// (element 0 belongs to no line). Indices and counts are 32-bit so that a network is not limited to
// 32,767 lines.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/over_capacity.h"
#include "support/large_tables.h"

namespace duvra::engine {

// Design results of one line: seventeen 32-bit floats in record order.
struct LineResult {
  float area1Total = 0.0f;       // ha, the line and everything upstream, horizon 1
  float area2Total = 0.0f;       // ha, horizon 2
  float qAddTotal = 0.0f;        // l/s
  float qInfil2 = 0.0f;          // l/s
  float qInfil1 = 0.0f;          // l/s
  float pop1Total = 0.0f;        // persons
  float pop2Total = 0.0f;        // persons
  float qMax1 = 0.0f;            // peak flow of horizon 1, l/s
  float qStorm = 0.0f;           // storm runoff, l/s
  float qDesign = 0.0f;          // design flow, l/s
  float qAvg2 = 0.0f;            // average flow of horizon 2, l/s
  float vAvg2 = 0.0f;            // m/s at qAvg2
  float vDesign = 0.0f;          // m/s at qDesign (full-section velocity for a pressure line)
  float vMax1 = 0.0f;            // m/s at qMax1
  float sheetSpanIndex = 0.0f;   // SheetSpan row of the line's profile sheet (whole number)
  float plotX = 0.0f;            // profile station, written by the renderer
  float distToBranchEnd = 0.0f;  // m from the line's start to the end of its branch
};

// Topology of one line. profileLine is indexed by profile position, not by line.
struct LineLink {
  int32_t downLine = 0;   // the line that receives this line's flow; 0 at an outfall
  int32_t sideLine1 = 0;  // other lines ending in the same manhole; 0 when absent
  int32_t sideLine2 = 0;
  float dropIn = 0.0f;  // designed mark during a solve; afterwards the drop into the start manhole
  int32_t mainUpLine = 0;       // the incoming line that continues into this one; 0 at a head
  int32_t branchNo = 0;         // BranchTable row of the line's branch
  int32_t importedUpLine1 = 0;  // lines of the outside-package table ending at this line's start
  int32_t importedUpLine2 = 0;
  int32_t importedUpLine3 = 0;
  int32_t importedDownLine = 0;  // outside-package line starting at this line's end
  int32_t profileLine = 0;       // the line drawn at profile position (this element's index)
};

// The mark in `dropIn` of a line the branch design has designed (its start invert also marks the
// side lines beside its main upstream line); the data check clears it. Every writer and reader of
// the mark uses this value.
constexpr float kDesignedMark = 1.0f;

// A power x^y (y > 0) kept with the base it was found for, so that it is taken again only for
// another base. It starts as 0^y, which is 0.
struct KeptPower {
  double base = 0.0;
  double power = 0.0;
};

// The powers a Solve takes of each line over and over with the same bases, as it sizes the line
// again and again: those of its two peak factors (horizons 1 and 2) and of its size estimate.
struct LinePowers {
  KeptPower peakFactor1;
  KeptPower peakFactor2;
  KeptPower sizeEstimate;
};

// One row of the branch table (rows 1..branchCount; row 0 and the two rows after the last stay
// empty because the sheet layout looks two rows ahead). Unwritten cells read 0.
struct BranchRow {
  int32_t firstLine = 0;      // head (upstream) line
  int32_t lastLine = 0;       // downstream line of the branch
  int32_t firstPosition = 0;  // profile position of the last line; 0 while not placed
  int32_t sheetIndex = 0;     // SheetSpan row current when the branch was placed
  int32_t bandStartFlag = 0;  // 1 after a layout; the designer may set 2 (wider left margin)
  int32_t tableOffset = 0;    // raised and lowered by the designer's keys
};
using BranchTable = std::vector<BranchRow>;

// One profile sheet: the positions of its one or two bands and the number shown for it.
struct SheetSpan {
  int32_t bandAFirst = 0;
  int32_t bandALast = 0;
  int32_t bandBFirst = 0;
  int32_t bandBLast = 0;
  int32_t sheetNo = 0;
};

// The per-line tables: a large network's are mapped, and a fresh table is left as the system
// gives it (all zero) rather than written with zeros.
using LineResultTable = support::LargeVector<LineResult>;
using LineLinkTable = support::LargeVector<LineLink>;

struct EngineState {
  LineResultTable results;            // 0..lineCount
  LineLinkTable links;                // 0..max(lineCount, profile positions)
  BranchTable branches;               // 0..branchCount + 2
  std::vector<SheetSpan> sheetSpans;  // sheets 0..sheetCount - 1

  int32_t branchCount = 0;
  int32_t sheetCount = 0;

  // By line, grown as a line's powers are first taken; kept across commands, as a power is only
  // used again for the very base it was found for.
  std::vector<LinePowers> linePowers;

  // Working Manning n of the line being computed; each hydraulic step sets it before use.
  float manningN = 0.0f;
  // "esc" when a line could not be sized, "err" once the sizing has met that leftover; cleared
  // at the start of every command that designs (so a stale value never cuts a later run short).
  std::string abortFlag;
  // A line could not be sized in the current command ("Error" in the status panel); later line
  // designs of the same command then change nothing.
  bool sizingError = false;
  // The lines met over capacity in the current command, reported once when it ends.
  OverCapacityLines overCapacity;
  // A line designed again after it was laid takes its infiltration rate from the end it was laid
  // at, not from the ends its slope rules try on the way (0: no line; see RateJudgedAtLaidEnd).
  int32_t rateJudgedLine = 0;
  float rateJudgedLevel = 0.0f;

  // 2 after a complete solve, 1 after a cost optimisation stopped by Esc, 0 before; the column
  // catalogue recomputes depth bands only while it is above 0.
  int16_t solveState = 0;
  std::string optimizeCost = "No";  // "Yes" runs the cost optimisation of the solve
  double branchCostPerMetre = 0.0;  // of the branch designed last
  double sheetScale = 0.0;          // set by the sheet layout; 0 before the first layout
  std::string sheetNumber;          // number of the sheet being filled (text)

  // Sizes the per-line tables for lineCount lines, all zero (profile positions share links); the
  // network they belong to is not solved.
  void ResetLineTables(int32_t lineCount);
  // The kept powers of a line, the table grown to hold it.
  LinePowers& PowersOf(int32_t line) {
    const size_t index = static_cast<size_t>(line);
    if (index >= linePowers.size()) linePowers.resize(index + 1);
    return linePowers[index];
  }
  // Start of every design command: no leftover "esc" from an earlier run.
  void BeginCommand() {
    abortFlag.clear();
    sizingError = false;
  }
};

}  // namespace duvra::engine
