#pragma once
// The getters of the catalogue's rows: each writes the value text of its column for one index
// (a line, a diameter row, a table-format row or a branch) and writes nothing when the index
// names no record the column reads. The field getters are templates over the field; the
// quantities worked out from several records are member functions of their own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/column_item.h"
#include "engine/engine_context.h"
#include "model/settings.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::catalogue {

// Which line of a branch a branch column shows.
enum class BranchEnd { First, Last };

class ColumnReader {
 public:
  using Line = model::SewerLine;
  using Result = engine::LineResult;
  // A quantity that may have no value (a step that could not be worked out); it shows as zero.
  using Quantity = std::optional<double>;

  ColumnReader(engine::EngineContext& ctx, const model::SettingsTables& settings,
               std::span<ColumnItem> items, std::int32_t index)
      : ctx_(ctx), settings_(settings), items_(items), index_(index) {}

  // --- Fields of the indexed line --------------------------------------------------------
  template <auto Field>
  void LineText(int code) {
    if (const Line* line = IndexedLine()) PutField(code, line->*Field);
  }
  template <auto Field, int Decimals>
  void LineFixed(int code) {
    if (const Line* line = IndexedLine()) Put(code, Fixed(line->*Field, Decimals));
  }
  // The number in its shortest form (the as-built numbers).
  template <auto Field>
  void LineNumber(int code) {
    if (const Line* line = IndexedLine()) Put(code, support::NumberText(line->*Field));
  }
  void PackageNumber(int code);
  void ShownSlope(int code);

  // --- Quantities of the line's own record and its links ------------------------------------
  void ManningColumn(int code);
  void GroundSlope(int code);
  void DepthUp(int code);
  void DepthDown(int code);
  void DropToDownstream(int code);
  void EnteringLines(int code);
  void LargestDrop(int code);

  // --- Design results of the line (they need its result and link rows) ---------------------
  template <auto Field, int Decimals>
  void ResultFixed(int code) {
    if (DesignedLine()) Put(code, Fixed(ResultAt(index_).*Field, Decimals));
  }
  void StormFlow(int code);            // 12 and 13
  void Horizon1Peak(int code);         // 14 and 16
  void Horizon1MinimumFlow(int code);  // 55
  void MaxDepthRatio1(int code);       // 19
  void AvgDepthRatio2(int code);       // 22
  void Horizon2Peak(int code);         // 23 and 25
  void Horizon2Flows(int code);        // 56 and 57
  void DesignDepthRatio(int code);
  void DesignFlowRatio(int code);
  void FullFlow(int code);  // 34 and 35
  void SelfCleansingSlope(int code);
  void PipeCost(int code);
  void ManholeCost(int code);
  void DrawingNumber(int code);
  // Columns 46..53: the length in depth band code - 46.
  void DepthBandLength(int code);

  // --- Diameter, table-format and branch rows -----------------------------------------------
  // `listedOnly`: only rows 1..diameterCount show (the others up to row 20 too).
  template <auto Field, int Decimals, bool ListedOnly>
  void DiameterFixed(int code) {
    if (const model::DiameterRow* row = IndexedDiameterRow(ListedOnly))
      Put(code, Fixed(row->*Field, Decimals));
  }
  template <auto Field>
  void StyleText(int code) {
    if (const model::StyleRow* row = IndexedStyleRow()) PutField(code, row->*Field);
  }
  template <auto Field>
  void StyleNumber(int code) {
    if (const model::StyleRow* row = IndexedStyleRow()) Put(code, support::NumberText(row->*Field));
  }
  template <auto Field, int Decimals>
  void StyleFixed(int code) {
    if (const model::StyleRow* row = IndexedStyleRow()) Put(code, Fixed(row->*Field, Decimals));
  }
  template <auto Field, BranchEnd End>
  void BranchText(int code) {
    if (const Line* line = BranchLine(End)) PutField(code, line->*Field);
  }
  template <auto Field, int Decimals, BranchEnd End>
  void BranchFixed(int code) {
    if (const Line* line = BranchLine(End)) Put(code, Fixed(line->*Field, Decimals));
  }
  template <auto Field, int Decimals, BranchEnd End>
  void BranchResultFixed(int code) {
    if (const Result* result = BranchResult(End)) Put(code, Fixed(result->*Field, Decimals));
  }

 private:
  static std::string Fixed(Quantity value, int decimals) {
    return support::FormatFixed(value.value_or(0.0), decimals);
  }
  void Put(int code, std::string_view text) { items_[static_cast<std::size_t>(code)].value = text; }
  template <int M>
  void PutField(int code, const support::FixedText<M>& field) {
    items_[static_cast<std::size_t>(code)].value.Assign(field);
  }

  template <typename Table>
  static bool InTable(const Table& table, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(table.size());
  }
  bool HasLine(std::int64_t i) const { return InTable(ctx_.network.sewerLines, i); }
  bool HasResult(std::int64_t i) const { return InTable(ctx_.state.results, i); }
  bool HasLink(std::int64_t i) const { return InTable(ctx_.state.links, i); }
  Line& LineAt(std::int32_t i) { return ctx_.network.sewerLines[static_cast<std::size_t>(i)]; }
  Result& ResultAt(std::int32_t i) { return ctx_.state.results[static_cast<std::size_t>(i)]; }
  const engine::LineLink& LinkAt(std::int32_t i) const {
    return ctx_.state.links[static_cast<std::size_t>(i)];
  }

  // The indexed record, null when there is none.
  Line* IndexedLine() { return HasLine(index_) ? &LineAt(index_) : nullptr; }
  // The indexed line with its result and link rows, which the design quantities need.
  Line* DesignedLine() {
    return HasLine(index_) && HasResult(index_) && HasLink(index_) ? &LineAt(index_) : nullptr;
  }
  const model::DiameterRow* IndexedDiameterRow(bool listedOnly) const;
  const model::StyleRow* IndexedStyleRow() const;
  // The number of the branch's first or last line, when the branch and the line exist.
  std::optional<std::int32_t> BranchLineNumber(BranchEnd end) const;
  const Line* BranchLine(BranchEnd end);
  const Result* BranchResult(BranchEnd end);

  double VelocityAt(double q);
  Quantity DepthRatioAt(double q);
  double Criterion(const model::CriteriaNumber& value) const { return model::Num(value); }
  double PeakFactor(double population, double connect, double fixedFactor) const;
  double Population1() { return ResultAt(index_).pop1Total; }
  double Population2() { return ResultAt(index_).pop2Total; }
  double PeakFactor1();
  double PeakFactor2();
  static Quantity Divide(double numerator, double denominator);
  Quantity MinimumFlow1();
  double Inflow2(const Result& result);
  Quantity DepthRatioAtDesignFlow(const Result& result);
  Quantity DropBelow(const Line& line);
  Quantity LargestDropInto(const Line& line);
  Quantity BandLength(int band);
  long long SheetDrawing(const Result& result) const;
  std::string InletCount() const;
  float ManningN(const Line& line);

  engine::EngineContext& ctx_;
  const model::SettingsTables& settings_;
  std::span<ColumnItem> items_;
  std::int32_t index_;
};

}  // namespace duvra::catalogue
