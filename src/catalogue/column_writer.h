#pragma once
// The setters of the catalogue's rows: each stores the edited text into the field its column
// shows for one index, and, where the drawing holds the quantity too, into the line's extended
// data or end points. A step that cannot be done is skipped with a note.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cad/geometry.h"
#include "cad/value.h"
#include "catalogue/column_values.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::cad {
class Line;
}  // namespace duvra::cad

namespace duvra::catalogue {

// The extended-data record of a line that holds a column's quantity too.
enum class LineRecord { None, Sewer, Asbuilt };

class ColumnWriter {
 public:
  using Line = model::SewerLine;

  ColumnWriter(engine::EngineContext& ctx, model::SettingsTables& settings, LineObjects objects,
               std::int32_t index, const support::FixedText<25>& value)
      : ctx_(ctx), settings_(settings), objects_(objects), index_(index), value_(value) {}

  ColumnEdit TakeEdit() { return std::move(edit_); }

  // --- Fields of the indexed line; item `Item` of record `Record` takes the value too ------
  template <auto Field, LineRecord Record = LineRecord::None, std::size_t Item = 0>
  void LineText() {
    Line* line = IndexedLine();
    if (line == nullptr) return;
    StoreText(line->*Field);
    if constexpr (Record != LineRecord::None) UpdateXData(Record, Item, cad::Value(Text()));
  }
  // The leading number of the text, as a 32-bit float.
  template <auto Field, LineRecord Record = LineRecord::None, std::size_t Item = 0>
  void LineNumber() {
    Line* line = IndexedLine();
    if (line == nullptr) return;
    StoreNumber(line->*Field);
    if constexpr (Record != LineRecord::None)
      UpdateXData(Record, Item, cad::Value(LeadingNumber()));
  }
  // An as-built number: the whole text must be a number; the drawing then gets it too.
  template <auto Field, std::size_t Item>
  void AsbuiltNumber() {
    if (Line* line = IndexedLine()) StoreAsbuiltNumber(line->*Field, Item);
  }
  void GroundUp();
  void GroundDown();
  void PackageNumber();

  // --- Other records ------------------------------------------------------------------------
  template <auto Field>
  void ResultNumber() {
    if (engine::LineResult* result = IndexedResult()) StoreNumber(result->*Field);
  }
  template <auto Field>
  void DiameterNumber() {
    if (model::DiameterRow* row = IndexedDiameterRow()) StoreNumber(row->*Field);
  }
  template <auto Field>
  void StyleText() {
    if (model::StyleRow* row = IndexedStyleRow()) StoreText(row->*Field);
  }
  template <auto Field>
  void StyleNumber() {
    if (model::StyleRow* row = IndexedStyleRow()) StoreNumber(row->*Field);
  }
  void StyleVisible();
  void BranchFrom();
  void BranchTo();
  void BranchLength();

 private:
  // --- The edited text ------------------------------------------------------------------------
  std::string Text() const { return value_.Text(); }
  double LeadingNumber() const { return support::Val(Text()); }
  std::optional<double> WholeNumber();
  template <int N>
  void StoreText(support::FixedText<N>& field) {
    field.Assign(value_);
    edit_.stored = true;
  }
  void StoreNumber(float& field) {
    field = static_cast<float>(LeadingNumber());
    edit_.stored = true;
  }
  void StoreAsbuiltNumber(float& field, std::size_t item);
  void Note(std::string text) { edit_.notes.push_back(std::move(text)); }
  static std::string LineName(std::int32_t line) { return "line " + std::to_string(line); }

  // --- Records ----------------------------------------------------------------------------
  template <typename Table>
  static bool InTable(const Table& table, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(table.size());
  }
  bool HasLine(std::int64_t i) const { return InTable(ctx_.network.sewerLines, i); }
  Line& LineAt(std::int32_t i) { return ctx_.network.sewerLines[static_cast<std::size_t>(i)]; }
  // The indexed record, or null with a note.
  Line* IndexedLine();
  engine::LineResult* IndexedResult();
  model::DiameterRow* IndexedDiameterRow();
  model::StyleRow* IndexedStyleRow();
  // The number of the indexed branch's first or last line, which has a result row when
  // `withResult`; nothing, with a note, when there is no such line.
  std::optional<std::int32_t> BranchLineNumber(bool last, bool withResult);

  // --- Drawing ----------------------------------------------------------------------------
  cad::Line* LineEntity(std::int32_t line) const;
  void UpdateXData(LineRecord record, std::size_t item, const cad::Value& value);
  struct PlanPoint {
    double x = 0.0;
    double y = 0.0;
  };
  PlanPoint StartOf(std::int32_t line);
  PlanPoint EndOf(std::int32_t line);
  static bool SameManhole(PlanPoint a, PlanPoint b);
  std::optional<cad::Point3> SetEndZ(std::int32_t line, bool start, double ground);
  void MoveEntityEnd(std::int32_t line, bool start, const cad::Point3& point);

  engine::EngineContext& ctx_;
  model::SettingsTables& settings_;
  LineObjects objects_;
  std::int32_t index_;
  const support::FixedText<25>& value_;
  ColumnEdit edit_;
};

}  // namespace duvra::catalogue
