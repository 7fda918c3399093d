/*
 * Writes the text of one catalogue column, for the record at a given index, into the caller's
 * items array. GetColumnValue checks the request and blanks the entry and its partner, then a
 * temporary reader picks the table by column number: lines, diameter rows, style rows or branches.
 * Line columns are looked up among stored fields, then geometry, then design results, and that
 * last group also needs the result and link rows. An early return leaves the blank text, whereas a
 * quantity without a value prints as zero. Reading touches shared state, since column 33 stores
 * its n in the context and velocities work on the live line.
 */
#include <cmath>
#include <optional>
#include <string_view>

#include "catalogue/column_values.h"
#include "engine/cost.h"
#include "engine/depth_bands.h"
#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::catalogue {

namespace {

using engine::LineLink;
using engine::LineResult;
using model::SewerLine;
using support::FixedText;

// A quantity that may have no value (a step that could not be worked out); it shows as zero.
using Quantity = std::optional<double>;

// A missing value is formatted as 0.0, so in the table it cannot be told from a true zero. A
// method that wants a blank cell has to return before it calls Put.
std::string Fixed(Quantity value, int decimals) {
  return support::FormatFixed(value.value_or(0.0), decimals);
}

// The table size is cast to the signed type of the index, so a negative index fails the first test
// instead of wrapping round to a huge unsigned number.
template <typename Table>
bool InTable(const Table& table, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(table.size());
}

// Lives for one request and owns nothing: the context, the settings and the items array must
// outlast it. What index_ points at depends on the column asked for, so each Read...Column method
// checks it against its own table.
class ColumnReader {
 public:
  ColumnReader(engine::EngineContext& ctx, const model::SettingsTables& settings,
               std::span<ColumnItem> items, std::int32_t index)
      : ctx_(ctx), settings_(settings), items_(items), index_(index) {}

  // The four ranges do not overlap, so the order of the tests does not matter. Numbers 72..78
  // match none of them and write nothing.
  void Read(int code) {
    if (IsLineColumn(code)) {
      ReadLineColumn(code);
    } else if ((code >= 60 && code <= 67) || code == 101 || code == 102) {
      ReadDiameterColumn(code);
    } else if (code >= 79 && code <= 87) {
      ReadStyleColumn(code);
    } else if (code >= 88 && code <= 99) {
      ReadBranchColumn(code);
    }
  }

 private:
  static bool IsLineColumn(int code) {
    return (code >= 1 && code <= 59) || (code >= 68 && code <= 71) || code == 100 ||
           (code >= 103 && code <= 122);
  }

  // --- Output -----------------------------------------------------------------------------
  void Put(int code, std::string_view text) { items_[static_cast<std::size_t>(code)].value = text; }
  // The subscript is not checked here. GetColumnValue has compared the requested column and its
  // partner with the array size, so a reading may write to those two entries and no others. The
  // template parameter lets fields of different capacities share one method.
  template <int M>
  void PutField(int code, const FixedText<M>& field) {
    items_[static_cast<std::size_t>(code)].value.Assign(field);
  }

  // --- Records ----------------------------------------------------------------------------
  bool HasLine(std::int64_t i) const { return InTable(ctx_.network.sewerLines, i); }
  // Lines, results and links are separate tables with sizes of their own, so a valid line number
  // proves nothing about the other two. The At accessors do no range check; call the matching Has
  // test first.
  bool HasResult(std::int64_t i) const { return InTable(ctx_.state.results, i); }
  bool HasLink(std::int64_t i) const { return InTable(ctx_.state.links, i); }
  SewerLine& LineAt(std::int32_t i) { return ctx_.network.sewerLines[static_cast<std::size_t>(i)]; }
  LineResult& ResultAt(std::int32_t i) { return ctx_.state.results[static_cast<std::size_t>(i)]; }
  const LineLink& LinkAt(std::int32_t i) const {
    return ctx_.state.links[static_cast<std::size_t>(i)];
  }

  // --- Hydraulics at a flow ---------------------------------------------------------------
  // Velocity of the line at q; 0 when the pipe is not part full at q.
  // On a pressure line the routine also sets the line's friction slope and full-section design
  // velocity; a reading puts back what the design holds.
  double VelocityAt(double q) {
    // Starts at zero, so a routine that leaves the velocity unset gives a reading of 0. The fill
    // ratio is needed for the call and then dropped.
    float velocity = 0.0f;
    float fillRatio = 0.0f;
    SewerLine& line = LineAt(index_);
    LineResult& result = ResultAt(index_);
    // Both values must be saved before the call, because the routine works on the live line and
    // result row. Without the restore below, merely showing a velocity could change the stored
    // design.
    const float slope = line.slope;
    const float designVelocity = result.vDesign;
    engine::ComputeLineHydraulics(ctx_, q, velocity, index_, line.slope, line.diameter, fillRatio);
    line.slope = slope;
    result.vDesign = designVelocity;
    return velocity;
  }

  // H/D of the line at q; no value when the flow ratio is 1 or more (a full or surcharged pipe).
  Quantity DepthRatioAt(double q) {
    // A ratio that could not be worked out counts as 0 and still goes through the depth formula.
    // The negated range test below also turns NaN away, which a direct test for "below 0 or at
    // least 1" would let pass.
    const double ratio = engine::ComputeFlowRatio(ctx_, q, index_).value_or(0.0);
    if (!(ratio >= 0.0 && ratio < 1.0)) return std::nullopt;
    return engine::ComputeDepthRatio(ratio);
  }

  // --- Flows of the two horizons ------------------------------------------------------------
  double Criterion(const model::CriteriaNumber& value) const { return model::Num(value); }

  // Peak factor of a horizon with the population `population` (> 0): 5 / (P C / 10^5)^0.167 to
  // two decimals, capped by the project's limit (5 when below 1, as the design takes it),
  // replaced by a fixed factor above 1.
  double PeakFactor(double population, double connect, double fixedFactor) const {
    double factor = 0.0;
    // The connected percentage is applied first and the result is counted in thousands: 50000
    // people at 80 % give a base of 40, and 5 / 40^0.167 rounds to 2.70.
    const double base = population * connect / 100.0 / 1000.0;
    // A base of zero or less keeps the factor at 0, which avoids dividing by a zero power.
    // MinimumFlow1 then gets no value from Divide unless a fixed factor applies.
    if (base > 0.0) {
      const double computed = 5.0 / std::pow(base, 0.167);
      if (std::isfinite(computed)) factor = computed;
    }
    factor = support::RoundHalfEven(100.0 * factor) / 100.0;
    const double limit = engine::PeakFactorLimit(ctx_.criteria);
    if (factor > limit) factor = limit;
    // This comes after the cap, so a fixed factor may exceed the project's limit. A setting of 1
    // or less leaves the computed factor in force.
    if (fixedFactor > 1.0) factor = fixedFactor;
    return factor;
  }
  double Population1() { return ResultAt(index_).pop1Total; }
  double Population2() { return ResultAt(index_).pop2Total; }
  double PeakFactor1() {
    return PeakFactor(Population1(), Criterion(ctx_.criteria.connect1),
                      Criterion(ctx_.criteria.peakFactor1));
  }
  double PeakFactor2() {
    return PeakFactor(Population2(), Criterion(ctx_.criteria.connect2),
                      Criterion(ctx_.criteria.peakFactor2));
  }
  static Quantity Divide(double numerator, double denominator) {
    // Returning no value keeps an infinity or NaN from a zero denominator out of the table; the
    // cell then shows zero.
    if (denominator == 0.0) return std::nullopt;
    return numerator / denominator;
  }
  // Minimum flow of horizon 1 (population above 0).
  Quantity MinimumFlow1() {
    // Daily use per head is spread over the 86400 seconds of a day, then cut to the connected
    // percentage. With 86400 people, 200 per head and 50 % connected the average is 100; the
    // computed peak factor is 2.67, so the minimum flow is about 37.45.
    const double average = Population1() * Criterion(ctx_.criteria.lpcd1) / 86400.0 *
                           Criterion(ctx_.criteria.connect1) / 100.0;
    return Divide(average, PeakFactor1());
  }

  // --- Line columns -----------------------------------------------------------------------
  // An index that names no line writes nothing; the quantities worked out from the design
  // results also need the line's result and link rows.
  void ReadLineColumn(int code) {
    if (!HasLine(index_)) return;
    SewerLine& line = LineAt(index_);
    // Each helper returns false for a number it does not handle, which passes the column on to the
    // next one. Stored fields and geometry come before the row checks, so they can be shown for a
    // line that has no results yet.
    if (ReadLineField(code, line) || ReadLineGeometry(code, line)) return;
    if (!HasResult(index_) || !HasLink(index_)) return;
    if (!ReadResultField(code)) ReadComputed(code, line);
  }

  // Quantities worked out from the line's own record and its links.
  bool ReadLineGeometry(int code, SewerLine& line) {
    switch (code) {
      case 33: Put(code, Fixed(ManningN(line), 3)); return true;
      case 39: {
        const float rise = line.groundUp - line.groundDown;
        // Positive when the ground falls downstream: 12.50 to 12.00 over 50 m gives 0.0100. A zero
        // length gives no value rather than a division by zero.
        Put(code, Fixed(line.length == 0.0f ? Quantity{} : Quantity{rise / line.length}, 4));
        return true;
      }
      case 43: Put(code, Fixed(line.groundUp - line.invertUp, 2)); return true;
      case 44: Put(code, Fixed(line.groundDown - line.invertDown, 2)); return true;
      case 45: Put(code, Fixed(DropToDownstreamLine(line), 2)); return true;
      case 107: Put(code, EnteringLines()); return true;
      case 108: Put(code, Fixed(LargestDropIn(line), 2)); return true;
      default: return false;
    }
  }

  bool ReadLineField(int code, SewerLine& line) {
    switch (code) {
      case 1: PutField(code, line.fromManhole); return true;
      case 2: PutField(code, line.toManhole); return true;
      case 3: Put(code, Fixed(line.area1, 3)); return true;
      case 5: Put(code, Fixed(line.pop1, 0)); return true;
      case 7: Put(code, Fixed(line.area2, 3)); return true;
      case 9: Put(code, Fixed(line.pop2, 0)); return true;
      case 31: Put(code, Fixed(line.diameter, 0)); return true;
      // Shown to a tenth of a per mille; the stored slope keeps joining the line's inverts.
      case 32:
        // A slope of 0.00456 becomes 45.6, rounds to 46 and is shown as 0.0046. The rounded number
        // goes to the text alone, and line.slope is left as it was.
        Put(code, Fixed(static_cast<float>(support::RoundHalfEven(double{line.slope} * 10000.0) /
                                           10000.0),
                        4));
        return true;
      case 37: Put(code, Fixed(line.groundUp, 2)); return true;
      case 38: Put(code, Fixed(line.groundDown, 2)); return true;
      case 40: Put(code, Fixed(line.length, 2)); return true;
      case 41: Put(code, Fixed(line.invertUp, 2)); return true;
      case 42: Put(code, Fixed(line.invertDown, 2)); return true;
      case 54: Put(code, Fixed(line.qAdd, 2)); return true;
      case 58: Put(code, Fixed(line.minCover, 2)); return true;
      case 59: PutField(code, line.status); return true;
      case 68: Put(code, Fixed(line.x1, 3)); return true;
      case 69: Put(code, Fixed(line.y1, 3)); return true;
      case 70: Put(code, Fixed(line.x2, 3)); return true;
      case 71: Put(code, Fixed(line.y2, 3)); return true;
      case 100: PutField(code, line.manholeType); return true;
      case 106: PutField(code, line.lateralName); return true;
      // The same field as column 100, so a change to the manhole type shows up in both columns.
      case 109: PutField(code, line.manholeType); return true;
      case 110: PutField(code, line.sheetName); return true;
      case 111: Put(code, std::to_string(line.packageNumber)); return true;
      case 112: PutField(code, line.asbuiltFrom); return true;
      case 113: PutField(code, line.asbuiltTo); return true;
      // The as-built numbers go through NumberText, with no count of decimals set here, unlike the
      // design values above.
      case 114: Put(code, support::NumberText(line.asbuiltGround1)); return true;
      case 115: Put(code, support::NumberText(line.asbuiltGround2)); return true;
      case 116: Put(code, support::NumberText(line.asbuiltLength)); return true;
      case 117: Put(code, support::NumberText(line.asbuiltInvert1)); return true;
      case 118: Put(code, support::NumberText(line.asbuiltInvert2)); return true;
      case 119: Put(code, support::NumberText(line.asbuiltDiameter)); return true;
      case 120: Put(code, support::NumberText(line.asbuiltSlope)); return true;
      case 121: PutField(code, line.asbuiltLateral); return true;
      case 122: PutField(code, line.asbuiltMaterial); return true;
      default: return false;
    }
  }

  bool ReadResultField(int code) {
    const LineResult& result = ResultAt(index_);
    switch (code) {
      case 4: Put(code, Fixed(result.area1Total, 3)); return true;
      case 6: Put(code, Fixed(result.pop1Total, 0)); return true;
      case 8: Put(code, Fixed(result.area2Total, 3)); return true;
      case 10: Put(code, Fixed(result.pop2Total, 0)); return true;
      case 11: Put(code, Fixed(result.qStorm, 2)); return true;
      case 15: Put(code, Fixed(result.qInfil1, 3)); return true;
      case 17: Put(code, Fixed(result.qMax1, 2)); return true;
      case 18: Put(code, Fixed(result.vMax1, 2)); return true;
      case 20: Put(code, Fixed(result.qAvg2, 2)); return true;
      case 21: Put(code, Fixed(result.vAvg2, 2)); return true;
      case 24: Put(code, Fixed(result.qInfil2, 3)); return true;
      case 26: Put(code, Fixed(result.qAddTotal, 2)); return true;
      case 27: Put(code, Fixed(result.qDesign, 2)); return true;
      case 28: Put(code, Fixed(result.vDesign, 2)); return true;
      default: return false;
    }
  }

  void ReadComputed(int code, SewerLine& line) {
    LineResult& result = ResultAt(index_);
    switch (code) {
      case 12:
      case 13:
        // Columns 12 and 13 are written together whichever one was asked for. Without a storm flow
        // both keep the blank text set by GetColumnValue.
        if (!(result.qStorm > 0.0f)) return;
        Put(12, Fixed(VelocityAt(result.qStorm), 2));
        Put(13, Fixed(line.concTime, 2));
        return;
      case 14:
      case 16:
        // A line without population gets explicit zeros in both columns, not blanks, and the peak
        // factor and velocity are not worked out.
        if (!(Population1() > 0.0)) {
          Put(14, Fixed(0.0, 2));
          Put(16, Fixed(0.0, 2));
          return;
        }
        Put(14, Fixed(PeakFactor1(), 2));
        Put(16, Fixed(VelocityAt(MinimumFlow1().value_or(0.0)), 2));
        return;
      case 19:
        if (!(result.qMax1 > 0.0f)) return;
        Put(code, Fixed(DepthRatioAt(result.qMax1), 2));
        return;
      case 22:
        if (!(result.qAvg2 > 0.0f)) return;
        Put(code, Fixed(DepthRatioAt(result.qAvg2), 2));
        return;
      case 23:
      case 25:
        // The population test guards the peak factor alone. The inflow is worked out either way,
        // because it may depend on area or average flow instead of population.
        Put(23, Fixed(Population2() > 0.0 ? PeakFactor2() : 0.0, 2));
        Put(25, Fixed(Inflow2(result), 3));
        return;
      case 29:
        if (!(result.qDesign > 0.0f)) return;
        Put(code, Fixed(DesignDepthRatio(result), 2));
        return;
      case 30: Put(code, Fixed(engine::ComputeFlowRatio(ctx_, result.qDesign, index_), 2)); return;
      case 34:
      case 35: {
        if (!(result.qDesign > 0.0f)) return;
        const double ratio = engine::ComputeFlowRatio(ctx_, result.qDesign, index_).value_or(0.0);
        // The full-pipe flow is recovered from the flow ratio: a design flow of 30 at a ratio of
        // 0.6 gives 50 l/s. In a 300 mm pipe, with an area of 0.0707 m2, that is 0.71 m/s. A ratio
        // of 0 gives no value, and both columns show zero.
        const Quantity full = Divide(result.qDesign, ratio);
        const double area = std::pow(double{line.diameter} / 1000.0, 2) / 4.0 * engine::kPi;
        Put(34, Fixed(full, 2));
        Put(35, Fixed(Divide(full.value_or(0.0) / 1000.0, area), 2));
        return;
      }
      case 36: Put(code, Fixed(engine::ComputeSelfCleansingSlope(ctx_, index_), 4)); return;
      case 55: Put(code, Fixed(Population1() > 0.0 ? MinimumFlow1() : Quantity{}, 2)); return;
      case 56:
      case 57:
        // With no population column 57 shows zero, while column 56 keeps its blank text.
        if (!(Population2() > 0.0)) {
          Put(57, Fixed(0.0, 2));
          return;
        }
        // One factor serves both ways: an average flow of 20 with a peak factor of 2.5 gives a
        // minimum of 8.00 and a peak of 50.00.
        Put(56, Fixed(Divide(result.qAvg2, PeakFactor2()), 2));
        Put(57, Fixed(result.qAvg2 * PeakFactor2(), 2));
        return;
      case 103:
        Put(code, Fixed(static_cast<double>(
                            engine::ComputeLineCost(ctx_, index_, engine::CostKind::Pipe)),
                        0));
        return;
      case 104:
        Put(code, Fixed(static_cast<double>(
                            engine::ComputeLineCost(ctx_, index_, engine::CostKind::Manholes)),
                        0));
        return;
      case 105: Put(code, support::Str(DrawingNumber(result))); return;
      default:
        // Columns 46..53 map to bands 0..7. The range test matters because the band becomes a
        // subscript in DepthBand.
        if (code >= 46 && code <= 53) Put(code, Fixed(DepthBand(code - 46), 2));
        return;
    }
  }

  double Inflow2(const LineResult& result) {
    const double inflowEnd = Criterion(ctx_.criteria.inflowEnd);
    const double type = Criterion(ctx_.criteria.inflowType);
    // The type sets what the inflow figure is multiplied by: area, average flow as a percentage,
    // population, or peak flow as a percentage. With an average of 20, a figure of 10 and a peak
    // factor of 2.5, type 2 gives 2.000 and type 4 gives 5.000. Other types give no inflow.
    if (type == 1.0) return result.area2Total * inflowEnd / 86.4;
    if (type == 2.0) return result.qAvg2 * inflowEnd / 100.0;
    if (type == 3.0) return result.pop2Total * inflowEnd / 86400.0;
    if (type == 4.0) {
      if (!(Population2() > 0.0)) return 0.0;
      return result.qAvg2 * PeakFactor2() * inflowEnd / 100.0;
    }
    return 0.0;
  }

  // H/D at the design flow; a full or surcharged pipe falls back on the wetted angle of the flow.
  Quantity DesignDepthRatio(const LineResult& result) {
    double nRatio = 0.0;
    const double theta =
        engine::SolvePartialFlowDepth(ctx_, result.qDesign, nRatio, index_).value_or(0.0);
    // Turns the wetted angle into depth over diameter: an angle of pi gives 0.5, a full turn gives
    // 1. The angle is solved on every call, even when DepthRatioAt has a value and the fallback is
    // not used.
    const double fromAngle = (1.0 - std::cos(theta / 2.0)) / 2.0;
    return DepthRatioAt(result.qDesign).value_or(fromAngle);
  }

  // The line's "N" number when it lies in 0.01..0.04, else the n of its diameter row.
  float ManningN(const SewerLine& line) {
    // The number is narrowed to float before it meets the float limits, so an entry of exactly
    // 0.01 or 0.04 is accepted. NaN needs its own test because it fails both comparisons.
    auto n = static_cast<float>(engine::StatusNumberAfter(line, U'N', true));
    if (n < 0.01f || n > 0.04f || std::isnan(n)) {
      const std::int32_t row = engine::FindDiameterRow(ctx_.network, line.diameter);
      n = ctx_.network.diameterTable[static_cast<std::size_t>(row)].manningN;
    }
    // The chosen n also becomes the working n of the shared state, so showing column 33 changes
    // what later users of that state see.
    ctx_.state.manningN = n;
    return n;
  }

  Quantity DropToDownstreamLine(const SewerLine& line) {
    if (!HasLink(index_)) return std::nullopt;
    const std::int32_t down = LinkAt(index_).downLine;
    // A link below 1 means that no line follows, and the drop is 0. Otherwise an end invert of
    // 10.00 above a next invert of 9.85 gives 0.15; the result is negative when the next line
    // starts higher.
    if (down < 1) return 0.0;
    if (!HasLine(down)) return std::nullopt;
    return line.invertDown - LineAt(down).invertUp;
  }

  Quantity DepthBand(int band) {
    // Without a solved state, or when the split could not be measured, there is no value and the
    // band shows zero. The whole split is computed again for each band column.
    if (ctx_.state.solveState <= 0) return std::nullopt;
    const engine::DepthBands bands = engine::SplitLengthByDepthBand(ctx_, index_);
    if (!bands.measured) return std::nullopt;
    return bands.lengths[static_cast<std::size_t>(band)];
  }

  // The number of the drawing that holds the line's profile sheet; two sheets share a drawing
  // at the half scale.
  long long DrawingNumber(const LineResult& result) const {
    // The span index is rounded to a whole number before it is used as a subscript. An index
    // outside the table gives sheet 0.
    const double span = support::RoundHalfEven(double{result.sheetSpanIndex});
    const auto& spans = ctx_.state.sheetSpans;
    const double sheet = InTable(spans, static_cast<std::int64_t>(span))
                             ? spans[static_cast<std::size_t>(span)].sheetNo
                             : 0;
    if (ctx_.state.sheetScale != 0.5) return static_cast<long long>(sheet);
    // At the half scale sheets 1 and 2 round to 0 and 1, and both halve to 0; sheets 3 and 4 round
    // to 2 and 3, and both halve to 1. The division must stay an integer one, after the cast, for
    // the pairs to meet.
    return static_cast<long long>(support::RoundHalfEven(sheet - 0.51)) / 2;
  }

  std::string EnteringLines() const {
    if (!HasLink(index_)) return {};
    // The side lines are kept in the link row of the main upstream line, not in this line's own
    // row, so two lookups are needed.
    const std::int32_t up = LinkAt(index_).mainUpLine;
    if (up < 1) return "0";
    if (!HasLink(up)) return {};
    const LineLink& upLink = LinkAt(up);
    // The second side line is looked at only when the first is set, so the count runs 0, 1, 2, 3
    // with the main line included.
    if (!(upLink.sideLine1 > 0)) return "1";
    return upLink.sideLine2 > 0 ? "3" : "2";
  }

  Quantity LargestDropIn(const SewerLine& line) {
    if (!HasLink(index_)) return std::nullopt;
    const std::int32_t up = LinkAt(index_).mainUpLine;
    if (up < 1) return 0.0;
    if (!HasLine(up) || !HasLink(up)) return std::nullopt;
    // Starting from the main line instead of 0 lets the result be negative when every entering
    // line lies lower. Entering inverts of 10.20 and 10.50 against a start at 10.10 give drops of
    // 0.10 and 0.40, and 0.40 is shown.
    float drop = LineAt(up).invertDown - line.invertUp;
    for (const std::int32_t side : {LinkAt(up).sideLine1, LinkAt(up).sideLine2}) {
      if (side > 0 && HasLine(side)) drop = std::max(drop, LineAt(side).invertDown - line.invertUp);
    }
    return drop;
  }

  // --- Diameter, style and branch columns ---------------------------------------------------
  void ReadDiameterColumn(int code) {
    if (index_ < 0 || index_ > model::NetworkTables::kMaxDiameterCount) return;
    // Columns 60..67 stop at the rows in use, while 101 and 102 can be read up to the table's full
    // capacity. Both limits are inclusive.
    if (code <= 67 && index_ > ctx_.network.diameterCount) return;
    const model::DiameterRow& row = ctx_.network.diameterTable[static_cast<std::size_t>(index_)];
    switch (code) {
      case 60: Put(code, Fixed(row.diameter, 0)); return;
      case 61: Put(code, Fixed(row.minSlope, 4)); return;
      case 62: Put(code, Fixed(row.maxVelocity, 1)); return;
      case 63: Put(code, Fixed(row.maxHD, 2)); return;
      case 64: Put(code, Fixed(row.manningN, 3)); return;
      case 65: Put(code, Fixed(row.pipePrice, 0)); return;
      case 66: Put(code, Fixed(row.pipeConsCost, 0)); return;
      case 67: Put(code, Fixed(row.mhConsCost, 0)); return;
      case 101: Put(code, Fixed(row.baseDepth, 2)); return;
      case 102: Put(code, Fixed(row.costFactor, 2)); return;
      default: return;
    }
  }

  void ReadStyleColumn(int code) {
    // A row outside the format table leaves the cell blank.
    if (!InTable(settings_.styleRows, index_)) return;
    const model::StyleRow& row = settings_.styleRows[static_cast<std::size_t>(index_)];
    switch (code) {
      case 79: PutField(code, row.name); return;
      case 80: PutField(code, row.visible); return;
      case 81: PutField(code, row.style); return;
      case 82: Put(code, support::NumberText(row.colour)); return;
      case 83: PutField(code, row.rowLocate); return;
      case 84: PutField(code, row.hSpace); return;
      case 85: Put(code, Fixed(row.alignment, 2)); return;
      case 86: Put(code, Fixed(row.divideLength, 2)); return;
      case 87: Put(code, Fixed(row.rotation, 0)); return;
      default: return;
    }
  }

  void ReadBranchColumn(int code) {
    if (!InTable(ctx_.state.branches, index_)) return;
    const engine::BranchRow& branch = ctx_.state.branches[static_cast<std::size_t>(index_)];
    // These five columns describe the upstream end of the branch and read its first line; the
    // others read its last line. A new branch column falls to the last line unless it is added
    // here.
    const bool firstLine = code == 88 || code == 89 || code == 91 || code == 92 || code == 93;
    const std::int32_t lineNumber = firstLine ? branch.firstLine : branch.lastLine;
    if (!HasLine(lineNumber)) return;
    const SewerLine& line = LineAt(lineNumber);
    switch (code) {
      case 88: PutField(code, line.lateralName); return;
      case 89: PutField(code, line.fromManhole); return;
      case 90: PutField(code, line.toManhole); return;
      case 92: Put(code, Fixed(line.groundUp, 2)); return;
      case 93: Put(code, Fixed(line.invertUp, 2)); return;
      case 94: Put(code, Fixed(line.groundDown, 2)); return;
      case 95: Put(code, Fixed(line.invertDown, 2)); return;
      case 99: Put(code, Fixed(line.diameter, 0)); return;
      default: break;
    }
    // Columns 91 and 96..98 get this far. The check comes after the first switch so that the plain
    // line fields can be shown without a result row.
    if (!HasResult(lineNumber)) return;
    const LineResult& result = ResultAt(lineNumber);
    switch (code) {
      case 91: Put(code, Fixed(result.distToBranchEnd, 0)); return;
      case 96: Put(code, Fixed(result.area2Total, 3)); return;
      case 97: Put(code, Fixed(result.pop2Total, 2)); return;
      case 98: Put(code, Fixed(result.qDesign, 2)); return;
      default: return;
    }
  }

  engine::EngineContext& ctx_;
  const model::SettingsTables& settings_;
  std::span<ColumnItem> items_;
  std::int32_t index_;
};

}  // namespace

void GetColumnValue(engine::EngineContext& ctx, const model::SettingsTables& settings, int code,
                    std::int32_t index, std::span<ColumnItem> items) {
  // The column test comes first, so the cast to an unsigned type cannot meet a negative number.
  if (!IsCatalogueColumn(code) || static_cast<std::size_t>(code) >= items.size()) return;
  const int partner = ColumnPartner(code);
  // Both sizes are checked before anything is written, so an array that cannot hold the pair is
  // left untouched. For example, column 12 with 13 entries is refused because its partner is 13.
  if (partner != 0 && static_cast<std::size_t>(partner) >= items.size()) return;
  items[static_cast<std::size_t>(code)].value = "";
  if (partner != 0) items[static_cast<std::size_t>(partner)].value = "";
  // Tested after the blanking, so a negative index clears the old text instead of leaving the
  // previous record's value in the table.
  if (index < 0) return;
  ColumnReader(ctx, settings, items, index).Read(code);
}

}  // namespace duvra::catalogue
