/*
 * Writes one edited table cell back into the program's data and, for some columns, into the
 * drawing. The column code picks the field, the index picks the record, and the text comes from
 * the item that stands at the code's position. A short-lived writer offers the code to five groups
 * of columns in turn, and the group that claims it checks the index against its own table before
 * it stores. A line edit may also update data attached to the line's entity, and a ground level
 * spreads to the lines that meet at the same manhole. The outcome is returned as a stored flag and
 * a list of notes, so a refused or partly done edit is reported as text.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>

#include "cad/entity.h"
#include "cad/error.h"
#include "cad/geometry.h"
#include "catalogue/column_values.h"
#include "support/numbers.h"

namespace duvra::catalogue {

namespace {

using engine::LineResult;
using model::SewerLine;
using support::FixedText;

// Applications of the line records in the drawing.
constexpr std::string_view kSewerApp = "SEWER";
// Passed unchanged as the key to GetXData. With another spelling no record would be found, and the
// as-built columns would change the line record but leave only a note for the drawing.
constexpr std::string_view kAsbuiltApp = "asbilt";

// A neighbour's end is moved with this line's end only when it lies this close in plan: the
// links may be stale after edits or a package load, and then name some other line.
constexpr double kSameManholeDistance = 0.1;

// The index is taken as a signed 64-bit number, so a negative one is refused before the cast to an
// unsigned subscript. A table of 5 rows accepts 0 to 4. Row 0 passes here; the code that follows
// links asks for 1 or more separately.
template <typename Table>
bool InTable(const Table& table, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(table.size());
}

// Common form for a position read from an entity and one read from a line record, so that the two
// can be compared.
struct PlanPoint {
  double x = 0.0;
  double y = 0.0;
};

// Serves a single edit. It keeps references to the context, the settings and the edited text, so
// all three must outlive it, and its writes go straight into the caller's tables.
class ColumnWriter {
 public:
  ColumnWriter(engine::EngineContext& ctx, model::SettingsTables& settings, LineObjects objects,
               std::int32_t index, const FixedText<25>& value)
      : ctx_(ctx), settings_(settings), objects_(objects), index_(index), value_(value) {}

  // The group writers return true when the code is theirs, even if the edit was refused, and the
  // || chain then stops. True therefore does not mean that anything was stored; that is told by
  // the stored flag. The result is moved out of the member, so a writer should not be used for a
  // second edit.
  ColumnEdit Write(int code) {
    // Each writer claims its own columns; the rest (computed or read-only) change nothing.
    (void)(WriteLineField(code) || WriteResultField(code) || WriteDiameterField(code) ||
           WriteStyleField(code) || WriteBranchField(code));
    return std::move(edit_);
  }

 private:
  // --- The edited text ----------------------------------------------------------------------
  std::string Text() const { return value_.Text(); }
  // Reads the text without reporting a failure, so columns that use it always store some number.
  // Columns that must refuse bad text go through WholeNumber instead.
  double LeadingNumber() const { return support::Val(Text()); }
  float LeadingFloat() const { return static_cast<float>(LeadingNumber()); }
  // "Whole" refers to the text, not to an integer: the result is a double and may have a fraction.
  // When it is empty a note has already been added, so the caller only has to return.
  std::optional<double> WholeNumber() {
    const std::optional<double> number = support::ParseNumber(Text());
    if (!number) Note("\"" + value_.Trimmed() + "\" is not a number; nothing was changed.");
    return number;
  }
  // Templated on the width because the target fields need not be as wide as the 25-character edit.
  template <int N>
  void StoreText(FixedText<N>& field) {
    field.Assign(value_);
    edit_.stored = true;
  }
  void StoreNumber(float& field) {
    field = LeadingFloat();
    edit_.stored = true;
  }

  void Note(std::string text) { edit_.notes.push_back(std::move(text)); }
  std::string LineName(std::int32_t line) const { return "line " + std::to_string(line); }

  // --- Records ----------------------------------------------------------------------------
  bool HasLine(std::int64_t i) const { return InTable(ctx_.network.sewerLines, i); }
  SewerLine& LineAt(std::int32_t i) { return ctx_.network.sewerLines[static_cast<std::size_t>(i)]; }
  SewerLine* IndexedLine() {
    if (HasLine(index_)) return &LineAt(index_);
    Note("There is no " + LineName(index_) + "; nothing was changed.");
    return nullptr;
  }

  // --- Drawing ----------------------------------------------------------------------------
  cad::Line* LineEntity(std::int32_t line) const {
    if (!InTable(objects_, line)) return nullptr;
    cad::Entity* entity = objects_[static_cast<std::size_t>(line)];
    if (entity == nullptr || entity->IsErased()) return nullptr;
    return dynamic_cast<cad::Line*>(entity);
  }

  // Replaces item k of the application's record on the line's entity with `value`, keeping
  // the codes and every other item.
  void UpdateXData(std::string_view application, std::size_t item, const cad::Value& value) {
    cad::Line* entity = LineEntity(index_);
    if (entity == nullptr) {
      Note(LineName(index_) + " has no drawing entity; the drawing was not updated.");
      return;
    }
    try {
      // This is a local copy, so the changed item reaches the entity only through SetXData. Items
      // are replaced and never appended: with 10 items, item 9 can be written, while item 10 leads
      // to the note.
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
  void UpdateXDataText(std::string_view application, std::size_t item) {
    UpdateXData(application, item, cad::Value(Text()));
  }
  // The drawing gets the number as a double, while the record field holds it as a float. An edit
  // of 0.1 is thus stored a little less exactly in the record than in the drawing.
  void UpdateXDataNumber(std::string_view application, std::size_t item) {
    UpdateXData(application, item, cad::Value(LeadingNumber()));
  }

  // Plan position of a line's start or end: its entity's, else the record's coordinates.
  PlanPoint StartOf(std::int32_t line) {
    if (const cad::Line* entity = LineEntity(line)) {
      const cad::Point3 p = entity->StartPoint();
      return {p.x, p.y};
    }
    return {LineAt(line).x1, LineAt(line).y1};
  }
  PlanPoint EndOf(std::int32_t line) {
    if (const cad::Line* entity = LineEntity(line)) {
      const cad::Point3 p = entity->EndPoint();
      return {p.x, p.y};
    }
    return {LineAt(line).x2, LineAt(line).y2};
  }
  // Heights are left out because a neighbour's end still has its old z when it is tested. A
  // distance of exactly the limit counts as the same manhole.
  static bool SameManhole(PlanPoint a, PlanPoint b) {
    return cad::PlanDistance({a.x, a.y, 0.0}, {b.x, b.y, 0.0}) <= kSameManholeDistance;
  }

  // Sets the z of the line's start (or end) point to the ground level; returns the new point.
  std::optional<cad::Point3> SetEndZ(std::int32_t line, bool start, double ground) {
    cad::Line* entity = LineEntity(line);
    if (entity == nullptr) {
      Note(LineName(line) + " has no drawing entity; the drawing was not updated.");
      return std::nullopt;
    }
    try {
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

  // Takes over the whole point, x and y included, so ends that were slightly apart now coincide. A
  // neighbour without an entity is passed over without a note; its record has already received the
  // level.
  void MoveEntityEnd(std::int32_t line, bool start, const cad::Point3& point) {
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

  // Ground level at the upstream manhole: this line's start and the ends of the lines that end
  // there (the main upstream line and its side lines).
  void WriteGroundUp(SewerLine& line) {
    const double ground = LeadingNumber();
    // A failure here does not stop the edit: the records of this line and its neighbours still
    // take the level, and only the neighbours' entities stay where they are.
    const std::optional<cad::Point3> start = SetEndZ(index_, true, ground);
    line.groundUp = static_cast<float>(ground);
    edit_.stored = true;
    if (!InTable(ctx_.state.links, index_)) return;
    const std::int32_t up = ctx_.state.links[static_cast<std::size_t>(index_)].mainUpLine;
    // The side lines are read from the main upstream line's link row, not from this line's own, so
    // that row must exist before going on.
    if (up < 1 || !InTable(ctx_.state.links, up)) return;
    const engine::LineLink& upLink = ctx_.state.links[static_cast<std::size_t>(up)];
    const PlanPoint here = StartOf(index_);
    // For a start at (10, 20) and a neighbour ending at (10.05, 20), the distance of 0.05 is
    // within 0.1: its record takes the level and its entity's end moves to (10, 20) at the new
    // height. One ending at (10.5, 20) is left alone with a note. Link values below 1 name no
    // neighbour.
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
  void WriteGroundDown(SewerLine& line) {
    const double ground = LeadingNumber();
    line.groundDown = static_cast<float>(ground);
    edit_.stored = true;
    const std::optional<cad::Point3> end = SetEndZ(index_, false, ground);
    if (!InTable(ctx_.state.links, index_)) return;
    const std::int32_t down = ctx_.state.links[static_cast<std::size_t>(index_)].downLine;
    if (down < 1 || !HasLine(down)) return;
    // Mirrors the upstream case with one neighbour: the start of the line below is compared with
    // this line's end. If the link is stale, this line keeps its new level and the other line is
    // untouched.
    if (!SameManhole(StartOf(down), EndOf(index_))) {
      Note(LineName(down) + " does not start at the end of " + LineName(index_) +
           "; its ground level was not changed.");
      return;
    }
    LineAt(down).groundUp = static_cast<float>(ground);
    if (end) MoveEntityEnd(down, true, *end);
  }

  // An as-built number: the whole text must be a number; the drawing then gets it too.
  void WriteAsbuiltNumber(float& field, std::size_t item) {
    const std::optional<double> number = WholeNumber();
    if (!number) return;
    field = static_cast<float>(*number);
    edit_.stored = true;
    UpdateXDataNumber(kAsbuiltApp, item);
  }

  void WritePackageNumber(SewerLine& line) {
    const std::optional<double> number = WholeNumber();
    if (!number) return;
    const std::optional<std::int16_t> package = support::RoundToInt16(*number);
    // A number that no 16-bit integer can hold, such as 40000, is clamped instead of refused. The
    // note is built after the assignment because it quotes the number actually stored.
    line.packageNumber = package ? *package : support::ClampToInt16(*number);
    if (!package) {
      Note("The package number " + value_.Trimmed() + " is out of range; " +
           std::to_string(line.packageNumber) + " was stored.");
    }
    edit_.stored = true;
  }

  // --- Columns ------------------------------------------------------------------------------
  bool WriteLineField(int code) {
    // This list decides which codes belong to the line, ahead of the switch. A new column needs an
    // entry in both places: a case without an entry is never reached, and an entry without a case
    // is claimed but does nothing.
    static constexpr int kLineColumns[] = {1,   2,   3,   5,   7,   9,   31,  32,  37,  38,  40,
                                           41,  54,  58,  59,  68,  69,  70,  71,  100, 106, 111,
                                           112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122};
    if (std::find(std::begin(kLineColumns), std::end(kLineColumns), code) ==
        std::end(kLineColumns)) {
      return false;
    }
    SewerLine* found = IndexedLine();
    // The code is still claimed although the line is missing; IndexedLine has already added the
    // note.
    if (found == nullptr) return true;
    SewerLine& line = *found;
    switch (code) {
      // The number given to the UpdateXData calls is the item's position in the application's
      // record, not the column code. Column 3 goes to item 4, for example, and column 7 to item 5.
      case 1:
        StoreText(line.fromManhole);
        UpdateXDataText(kSewerApp, 1);
        break;
      case 2:
        StoreText(line.toManhole);
        UpdateXDataText(kSewerApp, 2);
        break;
      case 3:
        StoreNumber(line.area1);
        UpdateXDataNumber(kSewerApp, 4);
        break;
      case 5:
        StoreNumber(line.pop1);
        UpdateXDataNumber(kSewerApp, 6);
        break;
      case 7:
        StoreNumber(line.area2);
        UpdateXDataNumber(kSewerApp, 5);
        break;
      case 9:
        StoreNumber(line.pop2);
        UpdateXDataNumber(kSewerApp, 7);
        break;
      case 31:
        StoreNumber(line.diameter);
        UpdateXDataNumber(kSewerApp, 9);
        break;
      case 32:
        StoreNumber(line.slope);
        UpdateXDataNumber(kSewerApp, 10);
        break;
      case 37: WriteGroundUp(line); break;
      case 38: WriteGroundDown(line); break;
      case 40: StoreNumber(line.length); break;
      case 41:
        StoreNumber(line.invertUp);
        UpdateXDataNumber(kSewerApp, 14);
        break;
      case 54:
        StoreNumber(line.qAdd);
        UpdateXDataNumber(kSewerApp, 3);
        break;
      case 58:
        StoreNumber(line.minCover);
        UpdateXDataNumber(kSewerApp, 11);
        break;
      case 59:
        StoreText(line.status);
        UpdateXDataText(kSewerApp, 15);
        break;
      // The four coordinates change the record only. StartOf and EndOf prefer the entity's points,
      // so for them these values count just for lines that have no entity.
      case 68: StoreNumber(line.x1); break;
      case 69: StoreNumber(line.y1); break;
      case 70: StoreNumber(line.x2); break;
      case 71: StoreNumber(line.y2); break;
      case 100: StoreText(line.manholeType); break;
      case 106:
        StoreText(line.lateralName);
        UpdateXDataText(kSewerApp, 8);
        break;
      case 111: WritePackageNumber(line); break;
      case 112:
        StoreText(line.asbuiltFrom);
        UpdateXDataText(kAsbuiltApp, 1);
        break;
      case 113:
        StoreText(line.asbuiltTo);
        UpdateXDataText(kAsbuiltApp, 2);
        break;
      // The item numbers do not follow the column order: column 117 goes to item 14 and column 118
      // to item 13.
      case 114: WriteAsbuiltNumber(line.asbuiltGround1, 11); break;
      case 115: WriteAsbuiltNumber(line.asbuiltGround2, 12); break;
      case 116: WriteAsbuiltNumber(line.asbuiltLength, 7); break;
      case 117: WriteAsbuiltNumber(line.asbuiltInvert1, 14); break;
      case 118: WriteAsbuiltNumber(line.asbuiltInvert2, 13); break;
      case 119: WriteAsbuiltNumber(line.asbuiltDiameter, 9); break;
      case 120: WriteAsbuiltNumber(line.asbuiltSlope, 10); break;
      case 121:
        StoreText(line.asbuiltLateral);
        UpdateXDataText(kAsbuiltApp, 8);
        break;
      case 122:
        // The order of these two calls has no effect on the result, since both take the edited
        // text and neither reads what the other wrote.
        UpdateXDataText(kAsbuiltApp, 15);
        StoreText(line.asbuiltMaterial);
        break;
      default: break;
    }
    return true;
  }

  bool WriteResultField(int code) {
    // The switch only selects a member, so the range check and the store are written once for all
    // columns. Each selected field must be a float. Code 27 with index 3, for example, ends as a
    // store into results[3].qDesign.
    float LineResult::*field = nullptr;
    switch (code) {
      case 4: field = &LineResult::area1Total; break;
      case 6: field = &LineResult::pop1Total; break;
      case 8: field = &LineResult::area2Total; break;
      case 10: field = &LineResult::pop2Total; break;
      case 11: field = &LineResult::qStorm; break;
      case 15: field = &LineResult::qInfil1; break;
      case 17: field = &LineResult::qMax1; break;
      case 18: field = &LineResult::vMax1; break;
      case 20: field = &LineResult::qAvg2; break;
      case 21: field = &LineResult::vAvg2; break;
      case 24: field = &LineResult::qInfil2; break;
      case 26: field = &LineResult::qAddTotal; break;
      case 27: field = &LineResult::qDesign; break;
      case 28: field = &LineResult::vDesign; break;
      default: return false;
    }
    if (!InTable(ctx_.state.results, index_)) {
      Note("There are no results for " + LineName(index_) + "; nothing was changed.");
      return true;
    }
    StoreNumber(ctx_.state.results[static_cast<std::size_t>(index_)].*field);
    return true;
  }

  // Works like the result columns, but here the index is a row of the diameter table. Any row that
  // exists can be edited.
  bool WriteDiameterField(int code) {
    float model::DiameterRow::*field = nullptr;
    switch (code) {
      case 60: field = &model::DiameterRow::diameter; break;
      case 61: field = &model::DiameterRow::minSlope; break;
      case 62: field = &model::DiameterRow::maxVelocity; break;
      case 63: field = &model::DiameterRow::maxHD; break;
      case 64: field = &model::DiameterRow::manningN; break;
      case 65: field = &model::DiameterRow::pipePrice; break;
      case 66: field = &model::DiameterRow::pipeConsCost; break;
      case 67: field = &model::DiameterRow::mhConsCost; break;
      case 101: field = &model::DiameterRow::baseDepth; break;
      case 102: field = &model::DiameterRow::costFactor; break;
      default: return false;
    }
    if (!InTable(ctx_.network.diameterTable, index_)) {
      Note("There is no diameter row " + std::to_string(index_) + "; nothing was changed.");
      return true;
    }
    StoreNumber(ctx_.network.diameterTable[static_cast<std::size_t>(index_)].*field);
    return true;
  }

  bool WriteStyleField(int code) {
    // These codes form an unbroken range, so two comparisons claim them. A new code outside 79 to
    // 87 would also need this test widened.
    if (code < 79 || code > 87) return false;
    if (!InTable(settings_.styleRows, index_)) {
      Note("There is no table-format row " + std::to_string(index_) + "; nothing was changed.");
      return true;
    }
    model::StyleRow& row = settings_.styleRows[static_cast<std::size_t>(index_)];
    switch (code) {
      case 79: StoreText(row.name); break;
      case 80:
        // The text is changed to upper case on the way in, so it does not pass through StoreText
        // and the stored flag has to be set here.
        row.visible = support::UpperText(Text());
        edit_.stored = true;
        break;
      case 81: StoreText(row.style); break;
      case 82: StoreNumber(row.colour); break;
      case 83: StoreText(row.rowLocate); break;
      case 84: StoreText(row.hSpace); break;
      case 85: StoreNumber(row.alignment); break;  // shown as "Text V-Space"
      case 86: StoreNumber(row.divideLength); break;
      case 87: StoreNumber(row.rotation); break;
      default: break;
    }
    return true;
  }

  bool WriteBranchField(int code) {
    if (code != 89 && code != 90 && code != 91) return false;
    if (!InTable(ctx_.state.branches, index_)) {
      Note("There is no branch " + std::to_string(index_) + "; nothing was changed.");
      return true;
    }
    const engine::BranchRow& branch = ctx_.state.branches[static_cast<std::size_t>(index_)];
    const std::int32_t line = code == 90 ? branch.lastLine : branch.firstLine;
    // The result row is required only for code 91, so the manhole names can be edited while there
    // are no results.
    if (!HasLine(line) || (code == 91 && !InTable(ctx_.state.results, line))) {
      Note("Branch " + std::to_string(index_) + " names no line; nothing was changed.");
      return true;
    }
    switch (code) {
      case 89: StoreText(LineAt(line).fromManhole); break;
      case 90: StoreText(LineAt(line).toManhole); break;
      case 91:
        StoreNumber(ctx_.state.results[static_cast<std::size_t>(line)].distToBranchEnd);
        break;
      default: break;
    }
    return true;
  }

  engine::EngineContext& ctx_;
  model::SettingsTables& settings_;
  LineObjects objects_;
  std::int32_t index_;
  const FixedText<25>& value_;
  // The stored flag and the notes are independent: a line without an entity can have its field
  // stored and still return a note about the drawing.
  ColumnEdit edit_;
};

}  // namespace

// A code outside the items returns a default edit before any writer is made. The index is not
// checked here, because the table it refers to depends on the code.
ColumnEdit SetColumnValue(engine::EngineContext& ctx, model::SettingsTables& settings,
                          LineObjects lineObjects, int code, std::int32_t index,
                          std::span<const ColumnItem> items) {
  if (code < 0 || static_cast<std::size_t>(code) >= items.size()) return {};
  const FixedText<25>& value = items[static_cast<std::size_t>(code)].value;
  return ColumnWriter(ctx, settings, lineObjects, index, value).Write(code);
}

}  // namespace duvra::catalogue
