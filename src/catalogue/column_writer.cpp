/*
 * Stores one edited catalogue text in the record behind its column and, where the drawing holds
 * the quantity too, in the line's entity. A setter resolves its index to a record, reads the text
 * as words, as a leading number or as a whole number, and marks the edit stored. A later step that
 * fails does not undo a store made before it. Ground levels also spread to the neighbouring lines
 * at the same manhole, found through the links and confirmed by position. The writer only refers
 * to the context, settings and text, so these must outlive it; TakeEdit comes last because it
 * moves the notes out.
 */
#include "catalogue/column_writer.h"

#include "cad/entity.h"
#include "cad/error.h"

namespace duvra::catalogue {

namespace {

// A neighbour's end is moved with this line's end only when it lies this close in plan: the
// links may be stale after edits or a package load, and then name some other line.
constexpr double kSameManholeDistance = 0.1;

// Applications of the line records in the drawing.
std::string_view Application(LineRecord record) {
  // The drawing's records are read and written under exactly these names, so the spelling "asbilt"
  // must stay. None would also give "SEWER", but the setters in the header skip the drawing update
  // for it.
  return record == LineRecord::Asbuilt ? "asbilt" : "SEWER";
}

}  // namespace

// --- The edited text --------------------------------------------------------------------------

std::optional<double> ColumnWriter::WholeNumber() {
  const std::optional<double> number = support::ParseNumber(Text());
  if (!number) Note("\"" + value_.Trimmed() + "\" is not a number; nothing was changed.");
  return number;
}

// The text is parsed before either store, so a refused text leaves both the field and the drawing
// as they were. The record keeps the number rounded to 32 bits, while the drawing receives it as a
// double.
void ColumnWriter::StoreAsbuiltNumber(float& field, std::size_t item) {
  const std::optional<double> number = WholeNumber();
  if (!number) return;
  field = static_cast<float>(*number);
  edit_.stored = true;
  UpdateXData(LineRecord::Asbuilt, item, cad::Value(LeadingNumber()));
}

// --- Records --------------------------------------------------------------------------------

ColumnWriter::Line* ColumnWriter::IndexedLine() {
  if (HasLine(index_)) return &LineAt(index_);
  Note("There is no " + LineName(index_) + "; nothing was changed.");
  return nullptr;
}

// Results are a table of their own, so a valid line index does not prove that a result row exists.
engine::LineResult* ColumnWriter::IndexedResult() {
  if (InTable(ctx_.state.results, index_))
    return &ctx_.state.results[static_cast<std::size_t>(index_)];
  Note("There are no results for " + LineName(index_) + "; nothing was changed.");
  return nullptr;
}

model::DiameterRow* ColumnWriter::IndexedDiameterRow() {
  if (InTable(ctx_.network.diameterTable, index_))
    return &ctx_.network.diameterTable[static_cast<std::size_t>(index_)];
  Note("There is no diameter row " + std::to_string(index_) + "; nothing was changed.");
  return nullptr;
}

model::StyleRow* ColumnWriter::IndexedStyleRow() {
  if (InTable(settings_.styleRows, index_))
    return &settings_.styleRows[static_cast<std::size_t>(index_)];
  Note("There is no table-format row " + std::to_string(index_) + "; nothing was changed.");
  return nullptr;
}

std::optional<std::int32_t> ColumnWriter::BranchLineNumber(bool last, bool withResult) {
  if (!InTable(ctx_.state.branches, index_)) {
    Note("There is no branch " + std::to_string(index_) + "; nothing was changed.");
    return std::nullopt;
  }
  // The branch row holds line numbers, not lines, so the number is checked again before a caller
  // indexes with it. BranchLength writes to the results at that number and therefore asks for the
  // result row as well.
  const engine::BranchRow& branch = ctx_.state.branches[static_cast<std::size_t>(index_)];
  const std::int32_t line = last ? branch.lastLine : branch.firstLine;
  if (!HasLine(line) || (withResult && !InTable(ctx_.state.results, line))) {
    Note("Branch " + std::to_string(index_) + " names no line; nothing was changed.");
    return std::nullopt;
  }
  return line;
}

// --- Drawing --------------------------------------------------------------------------------

cad::Line* ColumnWriter::LineEntity(std::int32_t line) const {
  // Gives null without a note for a missing, erased or non-line entity; the caller decides whether
  // that is worth telling.
  if (!InTable(objects_, line)) return nullptr;
  cad::Entity* entity = objects_[static_cast<std::size_t>(line)];
  if (entity == nullptr || entity->IsErased()) return nullptr;
  return dynamic_cast<cad::Line*>(entity);
}

// Replaces item `item` of the record on the line's entity with `value`, keeping the codes and
// every other item.
void ColumnWriter::UpdateXData(LineRecord record, std::size_t item, const cad::Value& value) {
  const std::string_view application = Application(record);
  cad::Line* entity = LineEntity(index_);
  if (entity == nullptr) {
    Note(LineName(index_) + " has no drawing entity; the drawing was not updated.");
    return;
  }
  try {
    // The record is read whole, changed at one zero-based position and written back whole. A
    // record with 5 items accepts items 0 to 4; item 5 is noted and nothing is added.
    cad::XData data = entity->GetXData(application);
    if (!data.Present() || item >= data.Size()) {
      Note(LineName(index_) + " has no " + std::string(application) + " item " +
           std::to_string(item) + "; the drawing was not updated.");
      return;
    }
    data.values[item] = value;
    entity->SetXData(data);
  } catch (const cad::Error& error) {
    Note(LineName(index_) + ": the drawing was not updated (" + error.Description() + ").");
  }
}

// Plan position of a line's start or end: its entity's, else the record's coordinates.
ColumnWriter::PlanPoint ColumnWriter::StartOf(std::int32_t line) {
  // The fallback reads the record without a bounds check, so callers must have established that
  // the line exists.
  if (const cad::Line* entity = LineEntity(line)) {
    const cad::Point3 p = entity->StartPoint();
    return {p.x, p.y};
  }
  return {LineAt(line).x1, LineAt(line).y1};
}

ColumnWriter::PlanPoint ColumnWriter::EndOf(std::int32_t line) {
  if (const cad::Line* entity = LineEntity(line)) {
    const cad::Point3 p = entity->EndPoint();
    return {p.x, p.y};
  }
  return {LineAt(line).x2, LineAt(line).y2};
}

bool ColumnWriter::SameManhole(PlanPoint a, PlanPoint b) {
  // Both heights are passed as 0, so a difference in level never separates two ends. Ends 0.05
  // apart in plan are one manhole, ends 0.25 apart are not.
  return cad::PlanDistance({a.x, a.y, 0.0}, {b.x, b.y, 0.0}) <= kSameManholeDistance;
}

// Sets the z of the line's start (or end) point to the ground level; returns the new point.
std::optional<cad::Point3> ColumnWriter::SetEndZ(std::int32_t line, bool start, double ground) {
  cad::Line* entity = LineEntity(line);
  if (entity == nullptr) {
    Note(LineName(line) + " has no drawing entity; the drawing was not updated.");
    return std::nullopt;
  }
  try {
    // Only z changes here; x and y stay as drawn. An empty result tells the caller to leave the
    // neighbours' entities alone, since there is no point to move them to.
    cad::Point3 p = start ? entity->StartPoint() : entity->EndPoint();
    p.z = ground;
    if (start) {
      entity->SetStartPoint(p);
    } else {
      entity->SetEndPoint(p);
    }
    return p;
  } catch (const cad::Error& error) {
    Note(LineName(line) + ": the drawing was not updated (" + error.Description() + ").");
    return std::nullopt;
  }
}

// The whole point is copied, so a neighbour's end lying slightly off is also drawn exactly onto
// the edited end in plan. A neighbour without an entity is passed over quietly; its record already
// has the new level.
void ColumnWriter::MoveEntityEnd(std::int32_t line, bool start, const cad::Point3& point) {
  cad::Line* entity = LineEntity(line);
  if (entity == nullptr) return;
  try {
    if (start) {
      entity->SetStartPoint(point);
    } else {
      entity->SetEndPoint(point);
    }
  } catch (const cad::Error& error) {
    Note(LineName(line) + ": the drawing was not updated (" + error.Description() + ").");
  }
}

// --- Line columns with more than one store ----------------------------------------------------

// Ground level at the upstream manhole: this line's start and the ends of the lines that end
// there (the main upstream line and its side lines).
void ColumnWriter::GroundUp() {
  // The line's own level is stored even when its entity cannot be changed or no links exist; only
  // the spreading to neighbours depends on those.
  Line* line = IndexedLine();
  if (line == nullptr) return;
  const double ground = LeadingNumber();
  const std::optional<cad::Point3> start = SetEndZ(index_, true, ground);
  line->groundUp = static_cast<float>(ground);
  edit_.stored = true;
  if (!InTable(ctx_.state.links, index_)) return;
  const std::int32_t up = ctx_.state.links[static_cast<std::size_t>(index_)].mainUpLine;
  if (up < 1 || !InTable(ctx_.state.links, up)) return;
  const engine::LineLink& upLink = ctx_.state.links[static_cast<std::size_t>(up)];
  const PlanPoint here = StartOf(index_);
  for (const std::int32_t k : {up, upLink.sideLine1, upLink.sideLine2}) {
    if (k < 1 || !HasLine(k)) continue;
    if (!SameManhole(EndOf(k), here)) {
      Note(LineName(k) + " does not end at the start of " + LineName(index_) +
           "; its ground level was not changed.");
      continue;
    }
    LineAt(k).groundDown = static_cast<float>(ground);
    if (start) MoveEntityEnd(k, false, *start);
  }
}

// Ground level at the downstream manhole: this line's end and the start of the line below.
void ColumnWriter::GroundDown() {
  Line* line = IndexedLine();
  if (line == nullptr) return;
  const double ground = LeadingNumber();
  line->groundDown = static_cast<float>(ground);
  edit_.stored = true;
  const std::optional<cad::Point3> end = SetEndZ(index_, false, ground);
  if (!InTable(ctx_.state.links, index_)) return;
  // Only one line can follow downstream, so a single check replaces the loop of GroundUp, and a
  // mismatch ends the method.
  const std::int32_t down = ctx_.state.links[static_cast<std::size_t>(index_)].downLine;
  if (down < 1 || !HasLine(down)) return;
  if (!SameManhole(StartOf(down), EndOf(index_))) {
    Note(LineName(down) + " does not start at the end of " + LineName(index_) +
         "; its ground level was not changed.");
    return;
  }
  LineAt(down).groundUp = static_cast<float>(ground);
  if (end) MoveEntityEnd(down, true, *end);
}

void ColumnWriter::PackageNumber() {
  Line* line = IndexedLine();
  if (line == nullptr) return;
  const std::optional<double> number = WholeNumber();
  if (!number) return;
  // A number that does not fit 16 bits is not refused: 40000 is clamped to 32767, and the note
  // quotes the value actually stored.
  const std::optional<std::int16_t> package = support::RoundToInt16(*number);
  line->packageNumber = package ? *package : support::ClampToInt16(*number);
  if (!package) {
    Note("The package number " + value_.Trimmed() + " is out of range; " +
         std::to_string(line->packageNumber) + " was stored.");
  }
  edit_.stored = true;
}

// --- Table-format and branch columns ----------------------------------------------------------

void ColumnWriter::StyleVisible() {
  model::StyleRow* row = IndexedStyleRow();
  if (row == nullptr) return;
  // Stored in capitals whatever was typed, so "yes" becomes "YES".
  row->visible = support::UpperText(Text());
  edit_.stored = true;
}

void ColumnWriter::BranchFrom() {
  // The name belongs to the branch's first line, so that line's record changes, not the branch
  // row. The drawing is not touched.
  if (const auto line = BranchLineNumber(false, false)) StoreText(LineAt(*line).fromManhole);
}

void ColumnWriter::BranchTo() {
  if (const auto line = BranchLineNumber(true, false)) StoreText(LineAt(*line).toManhole);
}

void ColumnWriter::BranchLength() {
  // The column edits the first line's distance to the branch end, hence the demand for a result
  // row.
  if (const auto line = BranchLineNumber(false, true))
    StoreNumber(ctx_.state.results[static_cast<std::size_t>(*line)].distToBranchEnd);
}

}  // namespace duvra::catalogue
