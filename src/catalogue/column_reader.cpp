/*
 * Works out the text of the columns that need more than a copy of a stored field. A column method
 * first fetches its line and writes nothing when there is none; the design columns go through
 * DesignedLine for this. It then calls helpers that return a quantity, possibly without a value,
 * and hands the formatted text to Put. Methods that serve a pair of columns ignore the number they
 * are given and write both entries. Two helpers touch shared state: ManningN stores the working n,
 * and VelocityAt restores what the hydraulics routine may change.
 */
#include "catalogue/column_reader.h"

#include <algorithm>
#include <cmath>

#include "engine/cost.h"
#include "engine/depth_bands.h"
#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"

namespace duvra::catalogue {

// --- Records ----------------------------------------------------------------------------------

const model::DiameterRow* ColumnReader::IndexedDiameterRow(bool listedOnly) const {
  // Both limits are inclusive. With listedOnly the row must also be in use; without it, rows up to
  // the table's full capacity can be read.
  if (index_ < 0 || index_ > model::NetworkTables::kMaxDiameterCount) return nullptr;
  if (listedOnly && index_ > ctx_.network.diameterCount) return nullptr;
  return &ctx_.network.diameterTable[static_cast<std::size_t>(index_)];
}

const model::StyleRow* ColumnReader::IndexedStyleRow() const {
  if (!InTable(settings_.styleRows, index_)) return nullptr;
  return &settings_.styleRows[static_cast<std::size_t>(index_)];
}

// Checks the branch index and then the line number stored in the branch, so a caller that gets a
// value may pass it straight to LineAt.
std::optional<std::int32_t> ColumnReader::BranchLineNumber(BranchEnd end) const {
  if (!InTable(ctx_.state.branches, index_)) return std::nullopt;
  const engine::BranchRow& branch = ctx_.state.branches[static_cast<std::size_t>(index_)];
  const std::int32_t line = end == BranchEnd::First ? branch.firstLine : branch.lastLine;
  if (!HasLine(line)) return std::nullopt;
  return line;
}

const ColumnReader::Line* ColumnReader::BranchLine(BranchEnd end) {
  const std::optional<std::int32_t> line = BranchLineNumber(end);
  return line ? &LineAt(*line) : nullptr;
}

// The result table is checked separately, so this can be null for a branch whose line record
// exists.
const ColumnReader::Result* ColumnReader::BranchResult(BranchEnd end) {
  const std::optional<std::int32_t> line = BranchLineNumber(end);
  return line && HasResult(*line) ? &ResultAt(*line) : nullptr;
}

// --- Fields of the line -----------------------------------------------------------------------

void ColumnReader::PackageNumber(int code) {
  if (const Line* line = IndexedLine()) Put(code, std::to_string(line->packageNumber));
}

// Shown to a tenth of a per mille; the stored slope keeps joining the line's inverts.
void ColumnReader::ShownSlope(int code) {
  const Line* line = IndexedLine();
  if (line == nullptr) return;
  // The rounding is done in double and then narrowed: 0.00126 becomes 12.6, then 13, and is shown
  // as 0.0013.
  Put(code,
      Fixed(static_cast<float>(support::RoundHalfEven(double{line->slope} * 10000.0) / 10000.0),
            4));
}

// --- Quantities of the line's own record and its links ----------------------------------------

void ColumnReader::ManningColumn(int code) {
  if (const Line* line = IndexedLine()) Put(code, Fixed(ManningN(*line), 3));
}

void ColumnReader::GroundSlope(int code) {
  const Line* line = IndexedLine();
  if (line == nullptr) return;
  const float rise = line->groundUp - line->groundDown;
  // Ground falling from 20.60 to 20.00 over 40 m gives 0.0150; rising ground gives a negative
  // slope. A zero length yields no value.
  Put(code, Fixed(line->length == 0.0f ? Quantity{} : Quantity{rise / line->length}, 4));
}

void ColumnReader::DepthUp(int code) {
  if (const Line* line = IndexedLine()) Put(code, Fixed(line->groundUp - line->invertUp, 2));
}

void ColumnReader::DepthDown(int code) {
  if (const Line* line = IndexedLine()) Put(code, Fixed(line->groundDown - line->invertDown, 2));
}

void ColumnReader::DropToDownstream(int code) {
  if (const Line* line = IndexedLine()) Put(code, Fixed(DropBelow(*line), 2));
}

void ColumnReader::EnteringLines(int code) {
  if (IndexedLine()) Put(code, InletCount());
}

void ColumnReader::LargestDrop(int code) {
  if (const Line* line = IndexedLine()) Put(code, Fixed(LargestDropInto(*line), 2));
}

// The line's "N" number when it lies in 0.01..0.04, else the n of its diameter row; it becomes
// the working n.
float ColumnReader::ManningN(const Line& line) {
  // Narrowing to float first makes the limits inclusive for entries of exactly 0.01 and 0.04. NaN
  // passes both comparisons, hence the separate test.
  auto n = static_cast<float>(engine::StatusNumberAfter(line, U'N', true));
  if (n < 0.01f || n > 0.04f || std::isnan(n)) {
    const std::int32_t row = engine::FindDiameterRow(ctx_.network, line.diameter);
    n = ctx_.network.diameterTable[static_cast<std::size_t>(row)].manningN;
  }
  ctx_.state.manningN = n;
  return n;
}

ColumnReader::Quantity ColumnReader::DropBelow(const Line& line) {
  if (!HasLink(index_)) return std::nullopt;
  const std::int32_t down = LinkAt(index_).downLine;
  // Numbers below 1 mean that no line follows, which is a drop of 0. A number that names no line
  // record gives no value instead.
  if (down < 1) return 0.0;
  if (!HasLine(down)) return std::nullopt;
  return line.invertDown - LineAt(down).invertUp;
}

std::string ColumnReader::InletCount() const {
  if (!HasLink(index_)) return {};
  const std::int32_t up = LinkAt(index_).mainUpLine;
  // "0" says that nothing enters, while an empty text says that the link rows needed for the count
  // are missing.
  if (up < 1) return "0";
  if (!HasLink(up)) return {};
  const engine::LineLink& upLink = LinkAt(up);
  if (!(upLink.sideLine1 > 0)) return "1";
  return upLink.sideLine2 > 0 ? "3" : "2";
}

ColumnReader::Quantity ColumnReader::LargestDropInto(const Line& line) {
  if (!HasLink(index_)) return std::nullopt;
  const std::int32_t up = LinkAt(index_).mainUpLine;
  if (up < 1) return 0.0;
  if (!HasLine(up) || !HasLink(up)) return std::nullopt;
  // The main line sets the starting value, so the largest drop may be negative. Side lines, held
  // in the main line's link row, can only raise it, and one without a record is skipped.
  float drop = LineAt(up).invertDown - line.invertUp;
  for (const std::int32_t side : {LinkAt(up).sideLine1, LinkAt(up).sideLine2}) {
    if (side > 0 && HasLine(side)) drop = std::max(drop, LineAt(side).invertDown - line.invertUp);
  }
  return drop;
}

// --- Hydraulics at a flow ---------------------------------------------------------------------

// On a pressure line the routine also sets the line's friction slope and full-section design
// velocity; a reading puts back what the design holds.
double ColumnReader::VelocityAt(double q) {
  float velocity = 0.0f;
  float fillRatio = 0.0f;
  Line& line = LineAt(index_);
  Result& result = ResultAt(index_);
  // Take the copies before the call: the routine is handed the live slope and reaches the result
  // row through the context.
  const float slope = line.slope;
  const float designVelocity = result.vDesign;
  engine::ComputeLineHydraulics(ctx_, q, velocity, index_, line.slope, line.diameter, fillRatio);
  line.slope = slope;
  result.vDesign = designVelocity;
  return velocity;
}

// No value when the flow ratio is 1 or more (a full or surcharged pipe).
ColumnReader::Quantity ColumnReader::DepthRatioAt(double q) {
  // A failed ratio is treated as 0, not as a missing depth. The negated test also rejects NaN.
  const double ratio = engine::ComputeFlowRatio(ctx_, q, index_).value_or(0.0);
  if (!(ratio >= 0.0 && ratio < 1.0)) return std::nullopt;
  return engine::ComputeDepthRatio(ratio);
}

// H/D at the design flow; a full or surcharged pipe falls back on the wetted angle of the flow.
ColumnReader::Quantity ColumnReader::DepthRatioAtDesignFlow(const Result& result) {
  double nRatio = 0.0;
  const double theta =
      engine::SolvePartialFlowDepth(ctx_, result.qDesign, nRatio, index_).value_or(0.0);
  // Depth over diameter from the angle at the pipe's centre: pi gives a half-full 0.5, and a
  // missing angle, taken as 0, gives 0.
  const double fromAngle = (1.0 - std::cos(theta / 2.0)) / 2.0;
  return DepthRatioAt(result.qDesign).value_or(fromAngle);
}

// --- Flows of the two horizons ----------------------------------------------------------------

// Peak factor of a horizon with the population `population` (> 0): 5 / (P C / 10^5)^0.167 to
// two decimals, capped by the project's limit (5 when below 1, as the design takes it),
// replaced by a fixed factor above 1.
double ColumnReader::PeakFactor(double population, double connect, double fixedFactor) const {
  double factor = 0.0;
  // 100000 people at 100 % give a base of 100, and 5 / 100^0.167 rounds to 2.32. A base of zero or
  // less skips the power and leaves the factor at 0.
  const double base = population * connect / 100.0 / 1000.0;
  if (base > 0.0) {
    const double computed = 5.0 / std::pow(base, 0.167);
    if (std::isfinite(computed)) factor = computed;
  }
  factor = support::RoundHalfEven(100.0 * factor) / 100.0;
  const double limit = engine::PeakFactorLimit(ctx_.criteria);
  if (factor > limit) factor = limit;
  // Applied last on purpose of order: a fixed factor above 1 overrides the cap as well as the
  // formula.
  if (fixedFactor > 1.0) factor = fixedFactor;
  return factor;
}

double ColumnReader::PeakFactor1() {
  return PeakFactor(Population1(), Criterion(ctx_.criteria.connect1),
                    Criterion(ctx_.criteria.peakFactor1));
}

double ColumnReader::PeakFactor2() {
  return PeakFactor(Population2(), Criterion(ctx_.criteria.connect2),
                    Criterion(ctx_.criteria.peakFactor2));
}

ColumnReader::Quantity ColumnReader::Divide(double numerator, double denominator) {
  if (denominator == 0.0) return std::nullopt;
  return numerator / denominator;
}

ColumnReader::Quantity ColumnReader::MinimumFlow1() {
  // Daily use per head becomes a flow per second, reduced to the connected percentage. Dividing by
  // the peak factor then gives the minimum, or no value when that factor is 0.
  const double average = Population1() * Criterion(ctx_.criteria.lpcd1) / 86400.0 *
                         Criterion(ctx_.criteria.connect1) / 100.0;
  return Divide(average, PeakFactor1());
}

double ColumnReader::Inflow2(const Result& result) {
  const double inflowEnd = Criterion(ctx_.criteria.inflowEnd);
  const double type = Criterion(ctx_.criteria.inflowType);
  // Type 1 scales with area, type 2 with average flow, type 3 with population and type 4 with peak
  // flow. Dividing by 86.4 turns thousands per day into units per second, so an area of 43.2 with
  // a figure of 2 gives 1.000.
  if (type == 1.0) return result.area2Total * inflowEnd / 86.4;
  if (type == 2.0) return result.qAvg2 * inflowEnd / 100.0;
  if (type == 3.0) return result.pop2Total * inflowEnd / 86400.0;
  if (type == 4.0) {
    if (!(Population2() > 0.0)) return 0.0;
    return result.qAvg2 * PeakFactor2() * inflowEnd / 100.0;
  }
  return 0.0;
}

// --- Design results of the line ---------------------------------------------------------------

void ColumnReader::StormFlow(int) {
  const Line* line = DesignedLine();
  if (line == nullptr) return;
  const Result& result = ResultAt(index_);
  // Leaves both columns unwritten when there is no storm flow; the negated test also stops NaN.
  if (!(result.qStorm > 0.0f)) return;
  Put(12, Fixed(VelocityAt(result.qStorm), 2));
  Put(13, Fixed(line->concTime, 2));
}

void ColumnReader::Horizon1Peak(int) {
  if (!DesignedLine()) return;
  // Both columns get a written zero here, unlike StormFlow, which writes nothing when its flow is
  // absent.
  if (!(Population1() > 0.0)) {
    Put(14, Fixed(0.0, 2));
    Put(16, Fixed(0.0, 2));
    return;
  }
  Put(14, Fixed(PeakFactor1(), 2));
  Put(16, Fixed(VelocityAt(MinimumFlow1().value_or(0.0)), 2));
}

void ColumnReader::Horizon1MinimumFlow(int code) {
  if (DesignedLine()) Put(code, Fixed(Population1() > 0.0 ? MinimumFlow1() : Quantity{}, 2));
}

void ColumnReader::MaxDepthRatio1(int code) {
  if (!DesignedLine()) return;
  const Result& result = ResultAt(index_);
  if (result.qMax1 > 0.0f) Put(code, Fixed(DepthRatioAt(result.qMax1), 2));
}

void ColumnReader::AvgDepthRatio2(int code) {
  if (!DesignedLine()) return;
  const Result& result = ResultAt(index_);
  if (result.qAvg2 > 0.0f) Put(code, Fixed(DepthRatioAt(result.qAvg2), 2));
}

void ColumnReader::Horizon2Peak(int) {
  if (!DesignedLine()) return;
  // Only the peak factor depends on there being a population; Inflow2 makes that test itself for
  // the one type that needs it.
  Put(23, Fixed(Population2() > 0.0 ? PeakFactor2() : 0.0, 2));
  Put(25, Fixed(Inflow2(ResultAt(index_)), 3));
}

void ColumnReader::Horizon2Flows(int) {
  if (!DesignedLine()) return;
  // Without population only column 57 is written.
  if (!(Population2() > 0.0)) {
    Put(57, Fixed(0.0, 2));
    return;
  }
  const Result& result = ResultAt(index_);
  Put(56, Fixed(Divide(result.qAvg2, PeakFactor2()), 2));
  Put(57, Fixed(result.qAvg2 * PeakFactor2(), 2));
}

void ColumnReader::DesignDepthRatio(int code) {
  if (!DesignedLine()) return;
  const Result& result = ResultAt(index_);
  if (result.qDesign > 0.0f) Put(code, Fixed(DepthRatioAtDesignFlow(result), 2));
}

void ColumnReader::DesignFlowRatio(int code) {
  if (!DesignedLine()) return;
  // Shown as it comes, so a surcharged pipe can read 1 or more here although DepthRatioAt gives no
  // value for it.
  Put(code, Fixed(engine::ComputeFlowRatio(ctx_, ResultAt(index_).qDesign, index_), 2));
}

void ColumnReader::FullFlow(int) {
  const Line* line = DesignedLine();
  if (line == nullptr) return;
  const Result& result = ResultAt(index_);
  if (!(result.qDesign > 0.0f)) return;
  const double ratio = engine::ComputeFlowRatio(ctx_, result.qDesign, index_).value_or(0.0);
  // Flow divided by its ratio to the full flow gives the full flow: 45 at 0.9 is 50 l/s. The
  // velocity divides that, in m3/s, by the pipe's area in m2, which is why the diameter is first
  // taken from mm to m.
  const Quantity full = Divide(result.qDesign, ratio);
  const double area = std::pow(double{line->diameter} / 1000.0, 2) / 4.0 * engine::kPi;
  Put(34, Fixed(full, 2));
  Put(35, Fixed(Divide(full.value_or(0.0) / 1000.0, area), 2));
}

void ColumnReader::SelfCleansingSlope(int code) {
  if (DesignedLine()) Put(code, Fixed(engine::ComputeSelfCleansingSlope(ctx_, index_), 4));
}

void ColumnReader::PipeCost(int code) {
  if (!DesignedLine()) return;
  Put(code,
      Fixed(static_cast<double>(engine::ComputeLineCost(ctx_, index_, engine::CostKind::Pipe)), 0));
}

void ColumnReader::ManholeCost(int code) {
  if (!DesignedLine()) return;
  Put(code,
      Fixed(static_cast<double>(engine::ComputeLineCost(ctx_, index_, engine::CostKind::Manholes)),
            0));
}

void ColumnReader::DrawingNumber(int code) {
  if (DesignedLine()) Put(code, support::Str(SheetDrawing(ResultAt(index_))));
}

// The number of the drawing that holds the line's profile sheet; two sheets share a drawing at
// the half scale.
long long ColumnReader::SheetDrawing(const Result& result) const {
  // Rounded before use as a subscript; an index outside the table falls back on sheet 0.
  const double span = support::RoundHalfEven(double{result.sheetSpanIndex});
  const auto& spans = ctx_.state.sheetSpans;
  const double sheet = InTable(spans, static_cast<std::int64_t>(span))
                           ? spans[static_cast<std::size_t>(span)].sheetNo
                           : 0;
  if (ctx_.state.sheetScale != 0.5) return static_cast<long long>(sheet);
  // Sheets 5 and 6 become 4 and 5 after rounding, and the integer division puts both on 2.
  // Dividing before the cast would split the pair.
  return static_cast<long long>(support::RoundHalfEven(sheet - 0.51)) / 2;
}

void ColumnReader::DepthBandLength(int code) {
  // Band 0 belongs to column 46, so this method fits columns 46..53 and no others: the band is
  // used as a subscript without a further check.
  if (DesignedLine()) Put(code, Fixed(BandLength(code - 46), 2));
}

ColumnReader::Quantity ColumnReader::BandLength(int band) {
  // The lengths mean something only after a solve, and only when the split reports that it
  // measured the line; otherwise there is no value.
  if (ctx_.state.solveState <= 0) return std::nullopt;
  const engine::DepthBands bands = engine::SplitLengthByDepthBand(ctx_, index_);
  if (!bands.measured) return std::nullopt;
  return bands.lengths[static_cast<std::size_t>(band)];
}

}  // namespace duvra::catalogue
