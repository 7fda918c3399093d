/*
 * Spreads the areas and mean densities of drawn zones over the sewer lines inside them. Set-up
 * clears the traces of an earlier run, puts a marker text on every numbered line and resets the
 * lines' values. DoZone then takes the outlines one at a time: it sums the area blocks inside, or
 * adds a block, and passes the totals on to the lines. Markers link the two stages, since their
 * records carry the line number and the rounded length. Set-up must therefore finish before the
 * first zone is handled.
 */
#include "site/set_area.h"

#include <cmath>
#include <optional>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "command/guard.h"
#include "site/area_block.h"
#include "site/pipe_marker.h"
#include "site/polyline_zone.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "site/work_names.h"

namespace duvra::site {

namespace {

using namespace set_area;

// CheckOverlaps selects points by this layer, so a point moved off it is not reported again for a
// later zone.
constexpr std::string_view kVertexPointLayer = "area-pline";

constexpr std::string_view kDensitySet = "TEST_den1";

// Given to a marker once its length is in a zone's sum, so the drawing shows which lines were
// counted.
constexpr int kCountedMarker = 130;

// What one zone shares among its lines.
struct ZoneTotals {
  // densityArea1 and densityArea2 are the numerators of the area-weighted means: blocks of 100 and
  // 300 with densities 20 and 40 give (2000 + 12000) / 400 = 35.
  double area1 = 0.0, area2 = 0.0, densityArea1 = 0.0, densityArea2 = 0.0;
  double mean1 = 0.0, mean2 = 0.0;
  // A mean whose area sum was 0 is taken as 0.
  bool meanUndefined = false;
  // Sum of the rounded lengths on the zone's markers. It is filled only in the copy that
  // ShareAmongLines makes, and stays 0 in DoZone's totals.
  double markerLength = 0.0;
};

// Anything but a light polyline is cast to a heavy one, so the type must be settled beforehand;
// DoZone calls this only after ReadPolylineZone has accepted the outline.
double PolylineArea(const cad::Entity& outline) {
  if (outline.Type() == cad::EntityType::LwPolyline)
    return static_cast<const cad::LwPolyline&>(outline).Area();
  return static_cast<const cad::Polyline&>(outline).Area();
}

class SetAreaCommand {
 public:
  // Dereferences the session's document, so a drawing must be open before the object is made. The
  // object keeps references into the context and must not outlive it.
  SetAreaCommand(acad::AcadContext& context, const std::string& sewerLayer)
      : context_(context), feedback_(context.feedback), progress_(feedback_),
        session_(context.session), doc_(*context.session.acadDoc), model_(doc_.ModelSpace()),
        sewerLayer_(sewerLayer) {}

  Outcome Run();
  Outcome ReportFailure(const std::exception& failure);

 private:
  bool SetUp();
  // The number of entities erased.
  std::int64_t EraseOnLayer(std::string_view type, std::string_view layer);
  std::vector<cad::Entity*> SelectZones();
  void AddVertexPoints(const std::vector<cad::Entity*>& zones);
  bool MarkAndResetLines();

  void DoZone(int number, const cad::Entity& outline);
  void CheckOverlaps(const PolylineZone& zone);
  cad::Insert* SumBlocks(const PolylineZone& zone, ZoneTotals& totals);
  void ReadDensityTexts(const PolylineZone& zone, double& density1, double& density2);
  cad::Insert& AddMissingBlock(int number, const PolylineZone& zone, double zoneArea,
                               ZoneTotals& totals);
  void ShareAmongLines(int number, const PolylineZone& zone, const ZoneTotals& totals);
  void ShareToMarkerLine(const cad::Text& marker, const cad::XData& record,
                         const ZoneTotals& totals);

  std::vector<cad::Point3> Polygon(const PolylineZone& zone) const { return zone.vertices; }

  acad::AcadContext& context_;
  acad::DrawingFeedback& feedback_;
  command::ProgressMeter progress_;
  acad::DrawingSession& session_;
  // Has to stay declared before model_, whose initialiser calls it: members are initialised in the
  // order of declaration.
  cad::Document& doc_;
  cad::Block& model_;
  std::string sewerLayer_;
  // Where a failure's mark goes: the label point of the zone in hand.
  std::optional<cad::Point3> failurePoint_;
  cad::SelectionSet* lineWindow_ = nullptr;
};

Outcome SetAreaCommand::Run() {
  return command::Guard(
      feedback_,
      [this] {
        if (!SetUp()) return Outcome(Outcome::Stopped);
        const std::vector<cad::Entity*> zones = SelectZones();
        // The number counts skipped outlines too, so it gives the outline's place in the order of
        // SelectZones, both in the log and in the zone tag of a new block.
        int number = 0;
        for (cad::Entity* outline : zones) DoZone(++number, *outline);
        feedback_.LogText("Set Area...");
        progress_.ResetBar();
        return Outcome(Outcome::Done);
      },
      [this](const std::exception& failure) { return ReportFailure(failure); });
}

// The failure's text, and a mark at the zone in hand (or a line in the log without one).
Outcome SetAreaCommand::ReportFailure(const std::exception& failure) {
  feedback_.ShowMessage(acad::FailureText(failure));
  if (failurePoint_)
    feedback_.MarkErrorAt(failurePoint_, command::marks::kSetAreaFailed);
  else
    feedback_.LogText(kFailed);
  progress_.ResetBar();
  return Outcome::Stopped;
}

// --- Set-up --------------------------------------------------------------------------------------

bool SetAreaCommand::SetUp() {
  feedback_.LogText("Set Area");
  acad::EraseErrorMarks(session_, feedback_, context_.panel.excelMode != 0);
  // Vertex points and leader lines of the previous run.
  EraseOnLayer("POINT", kZoneLayer);
  EraseOnLayer("LINE", kZoneLayer);
  // The points of all outlines must exist before the first zone is checked, because an overlap may
  // come from an outline that is handled later.
  AddVertexPoints(SelectZones());
  progress_.ResetBar();
  // This has to come before MarkAndResetLines, which puts the new markers on the same layer; in
  // the other order they would be erased as well.
  LogSewerTextsErased(feedback_, EraseOnLayer("TEXT", sewerLayer_));
  if (!MarkAndResetLines()) return false;
  // Both layers are needed by the zones: CheckOverlaps moves reported points to the first, and
  // AddMissingBlock puts its block on the second.
  doc_.Layers().Add(work::kTempLayerLowerCase);
  doc_.Layers().Add(kAreaBlockLayer).SetColor(kAreaBlockLayerColour);
  return true;
}

std::int64_t SetAreaCommand::EraseOnLayer(std::string_view type, std::string_view layer) {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kPointSet);
  set.SelectAll(acad::TypeOnLayer(type, layer));
  // The count is read before Erase, so the result does not depend on what the set reports once its
  // entities are gone. Erase removes the entities, Delete the set itself.
  const auto erased = static_cast<std::int64_t>(set.Count());
  set.Erase();
  set.Delete();
  return erased;
}

// Zones in a fixed order: light then heavy polylines on "SubArea", heavy then light ones on
// "Area-pline".
std::vector<cad::Entity*> SetAreaCommand::SelectZones() {
  // The selections add up in one set, and their order decides the zone numbers. It also decides
  // which values a line keeps when its marker lies inside two outlines: the zone handled later
  // overwrites the earlier one.
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kZoneSet);
  set.SelectAll(acad::TypeOnLayer("LWPOLYLINE", kSubAreaLayer));
  set.SelectAll(acad::TypeOnLayer("POLYLINE", kSubAreaLayer));
  set.SelectAll(acad::TypeOnLayer("POLYLINE", kZoneLayer));
  set.SelectAll(acad::TypeOnLayer("LWPOLYLINE", kZoneLayer));
  return set.Items();
}

void SetAreaCommand::AddVertexPoints(const std::vector<cad::Entity*>& zones) {
  for (const cad::Entity* outline : zones) {
    const std::optional<PolylineZone> zone = ReadPolylineZone(*outline);
    if (!zone) continue;
    for (const cad::Point3& vertex : zone->vertices)
      model_.AddPoint(vertex).SetLayer(kVertexPointLayer);
  }
}

// A marker on every line, and its areas and densities back to 0, so that a line outside every
// zone is left without values of an earlier run. A line without its number is marked and left
// without a marker; the run goes on.
bool SetAreaCommand::MarkAndResetLines() {
  cad::SelectionSet* lines = acad::SelectSewerLines(session_, feedback_, sewerLayer_);
  if (lines == nullptr) return false;
  const auto count = static_cast<std::int64_t>(lines->Count());
  std::int64_t done = 0;
  acad::BulkLoad markers(doc_);  // nothing searches the plan by place until they are all made
  for (cad::Entity* entity : *lines) {
    progress_.Show(done++, count);
    auto& line = static_cast<cad::Line&>(*entity);
    const cad::XData maa = line.GetXData(acad::names::kMaa);
    // A record with exactly kLineNumberItem items ends just before the number, hence "<=" and not
    // "<".
    if (maa.Size() <= kLineNumberItem) {
      feedback_.MarkErrorAt(Midpoint(line), command::marks::kEditError);
    } else {
      AddNumberedPipeMarker(model_, line, maa, sewerLayer_);
    }
    // Runs for lines without a number as well, so that they do not keep old areas either.
    ClearSharedAreaValues(line);
  }
  return true;
}

// --- One zone ------------------------------------------------------------------------------------

void SetAreaCommand::DoZone(int number, const cad::Entity& outline) {
  const std::optional<PolylineZone> zone = ReadPolylineZone(outline);
  if (!zone || !zone->CanSelectInside()) {
    feedback_.LogText("Zone " + std::to_string(number) + ": fewer than three vertices, skipped");
    return;
  }
  // Set only once the outline has proved usable, and cleared at the end of the zone. A failure
  // during set-up therefore has no point and goes to the log.
  failurePoint_ = zone->labelPoint;
  // Window and crossing selections in AutoCAD depend on what the view shows, so the zoom has to
  // come before the selections of blocks, texts and lines below.
  ZoomToZone(doc_, *zone);
  CheckOverlaps(*zone);

  // The same rounded value serves the comparison below and a newly added block, so a new block
  // differs from its outline by exactly 0.
  const double zoneArea = support::RoundHalfEven(PolylineArea(outline));
  ZoneTotals totals;
  cad::Insert* lastBlock = SumBlocks(*zone, totals);
  if (lastBlock == nullptr) lastBlock = &AddMissingBlock(number, *zone, zoneArea, totals);

  const cad::Point3 blockPoint = lastBlock->InsertionPoint();
  // Each of the two area sums is compared with the whole outline on its own: blocks with area1 of
  // 300 and 700 fit an outline of 1000, whatever their area2 holds.
  if (std::abs(totals.area1 - zoneArea) > kAreaTolerance)
    feedback_.MarkErrorAt(blockPoint, command::marks::kArea1Differs);
  if (std::abs(totals.area2 - zoneArea) > kAreaTolerance)
    feedback_.MarkErrorAt(blockPoint, command::marks::kArea2Differs);
  // A mean1 of 0 alone raises no mark as long as both area sums are non-zero. A zone whose block
  // was just added has mean2 at 0, so it gets this mark besides the one for the new block.
  if (totals.mean2 == 0.0 || totals.meanUndefined)
    feedback_.MarkErrorAt(zone->labelPoint, command::marks::kNoDensity);

  ShareAmongLines(number, *zone, totals);
  failurePoint_.reset();
}

// A vertex of another outline inside this one marks an overlap, once: the point goes aside.
void SetAreaCommand::CheckOverlaps(const PolylineZone& zone) {
  cad::SelectionSet& points = acad::AddSelectionSet(doc_, work::kPointSet);
  points.SelectByPolygon(cad::SelectMode::kWindowPolygon, Polygon(zone),
                         acad::TypeOnLayer("POINT", kVertexPointLayer));
  for (cad::Entity* entity : points) {
    auto& point = static_cast<cad::PointEntity&>(*entity);
    feedback_.MarkErrorAt(point.Coordinates(), command::marks::kPolylineOverlap);
    point.SetLayer(work::kTempLayerLowerCase);
  }
}

// Sums the zone's blocks into the totals and gives every block the zone's mean densities; the
// last block in selection order, or none.
cad::Insert* SetAreaCommand::SumBlocks(const PolylineZone& zone, ZoneTotals& totals) {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kBlockSet);
  set.SelectByPolygon(cad::SelectMode::kWindowPolygon, Polygon(zone),
                      cad::Filter{{0, "INSERT"}, {2, std::string(region::kAreaBlock)}});
  std::vector<cad::Insert*> blocks;
  for (cad::Entity* entity : set) blocks.push_back(static_cast<cad::Insert*>(entity));
  if (blocks.empty()) return nullptr;

  // Two passes are needed: the means are known only after the last block is summed, and every
  // block receives them.
  for (cad::Insert* block : blocks) {
    const AreaBlockValues values = ReadAreaBlock(*block);
    double density1 = values.density1Sub, density2 = values.density2Sub;
    // The zone's density texts speak for its only block.
    if (blocks.size() == 1) ReadDensityTexts(zone, density1, density2);
    totals.area1 += values.area1;
    totals.densityArea1 += density1 * values.area1;
    totals.area2 += values.area2;
    totals.densityArea2 += density2 * values.area2;
    // A density taken from a text is written into the block here, so the block carries it from now
    // on.
    SetAreaBlockValue(*block, region::kTagDen1Sub, AreaBlockNumber(density1));
    SetAreaBlockValue(*block, region::kTagDen2Sub, AreaBlockNumber(density2));
  }
  // Blocks whose areas sum to 0 give no mean; it is taken as 0 and the zone marked.
  if (totals.area1 != 0.0)
    totals.mean1 = totals.densityArea1 / totals.area1;
  else
    totals.meanUndefined = true;
  if (totals.area2 != 0.0)
    totals.mean2 = totals.densityArea2 / totals.area2;
  else
    totals.meanUndefined = true;

  // Rounding affects only the text in the blocks. Areas 200 and 100 with densities 30 and 40 give
  // 10000 / 300, shown as 33.33, while the lines receive the unrounded mean.
  const std::string mean1 = AreaBlockNumber(support::RoundToHundredths(totals.mean1));
  const std::string mean2 = AreaBlockNumber(support::RoundToHundredths(totals.mean2));
  for (cad::Insert* block : blocks) {
    SetAreaBlockValue(*block, region::kTagDen1, mean1);
    SetAreaBlockValue(*block, region::kTagDen2, mean2);
  }
  return blocks.back();
}

// "D1=..." and "D2=..." texts inside the zone; the last of each wins.
void SetAreaCommand::ReadDensityTexts(const PolylineZone& zone, double& density1,
                                      double& density2) {
  // Both densities come in with the block's own values and keep them unless a matching text is
  // found.
  cad::SelectionSet& texts = acad::AddSelectionSet(doc_, kDensitySet);
  texts.SelectByPolygon(cad::SelectMode::kWindowPolygon, Polygon(zone),
                        acad::TypeOnLayer("TEXT", kDensityLayer));
  for (const cad::Entity* entity : texts) {
    const std::string text(static_cast<const cad::Text&>(*entity).TextString());
    const std::string head = support::UpperText(text.substr(0, 2));
    // "d1=35" has the head "D1" and the value 35, read from the fourth character on; the third
    // character is not checked. A bare "D1=" counts as 0 and still replaces the block's density.
    // The size test also keeps substr from throwing on texts shorter than three characters.
    const double value = text.size() >= 4 ? support::Val(std::string_view(text).substr(3)) : 0.0;
    if (head == "D1")
      density1 = value;
    else if (head == "D2")
      density2 = value;
  }
}

// A zone without a block gets one holding its own area and no densities: its means are 0.
cad::Insert& SetAreaCommand::AddMissingBlock(int number, const PolylineZone& zone, double zoneArea,
                                             ZoneTotals& totals) {
  // The leader line goes on the zone layer, where the next run's set-up erases it. Blocks are not
  // erased there, so a later run can find this one again in SumBlocks.
  model_.AddLine(zone.LastVertex(), zone.labelPoint).SetLayer(kZoneLayer);
  cad::Insert& block = InsertAreaBlock(doc_, zone.labelPoint);
  block.SetLayer(kAreaBlockLayer);
  block.SetColor(cad::kColorByLayer);
  const std::string area = AreaBlockNumber(zoneArea);
  SetAreaBlockValue(block, region::kTagZone, "*" + std::to_string(number));
  SetAreaBlockValue(block, region::kTagArea1, area);
  SetAreaBlockValue(block, region::kTagArea2, area);
  SetAreaBlockValue(block, region::kTagDen1Sub, "0");
  SetAreaBlockValue(block, region::kTagDen2Sub, "0");
  // SumBlocks returned before it touched the totals, so the areas are filled in here. The means
  // stay at 0 and meanUndefined stays false.
  totals.area1 = zoneArea;
  totals.area2 = zoneArea;
  feedback_.MarkErrorAt(zone.labelPoint, command::marks::kNewAreaBlock);
  return block;
}

// --- The zone's lines ----------------------------------------------------------------------------

void SetAreaCommand::ShareAmongLines(int number, const PolylineZone& zone,
                                     const ZoneTotals& totals) {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kTextSet);
  set.SelectByPolygon(cad::SelectMode::kWindowPolygon, Polygon(zone),
                      acad::TypeOnLayer("TEXT", sewerLayer_));
  // The markers are collected first and shared out afterwards, because each line's share divides
  // by the complete sum of lengths.
  std::vector<std::pair<const cad::Text*, cad::XData>> markers;
  ZoneTotals shared = totals;
  for (cad::Entity* entity : set) {
    cad::XData record = entity->GetXData(region::kMarkerRecord);
    // Passes over texts of the sewer layer that carry no marker record, or one too short to hold
    // the length.
    if (record.Size() <= kMarkerLengthItem) continue;
    shared.markerLength += record.Number(kMarkerLengthItem);
    entity->SetColor(kCountedMarker);
    markers.emplace_back(static_cast<const cad::Text*>(entity), std::move(record));
  }
  if (markers.empty()) return;
  // Lengths are stored rounded, so a zone with nothing but lines of 0.5 or less sums to 0.
  // ShareToMarkerLine divides by this sum and would write infinite or undefined areas.
  if (shared.markerLength <= 0.0) {
    feedback_.LogText("Zone " + std::to_string(number) + ": pipe length 0, areas not shared");
    return;
  }
  progress_.ResetBar();
  const auto count = static_cast<std::int64_t>(markers.size());
  std::int64_t done = 0;
  for (const auto& [marker, record] : markers) {
    progress_.Show(++done, count);
    ShareToMarkerLine(*marker, record, shared);
  }
}

// Only the marker's own line takes the values: a neighbour within reach of the marker keeps
// its own.
void SetAreaCommand::ShareToMarkerLine(const cad::Text& marker, const cad::XData& record,
                                       const ZoneTotals& totals) {
  const cad::Point3 p = marker.InsertionPoint();
  // One set for every marker, emptied per use, so a large drawing leaves no set per line behind.
  if (lineWindow_ == nullptr || lineWindow_->IsDeleted())
    lineWindow_ = &acad::AddSelectionSet(doc_, work::kLineSet);
  cad::SelectionSet& window = *lineWindow_;
  // Selections add to what a set already holds, so without this the lines near earlier markers
  // would be gone through again.
  window.Clear();
  // The marker sits at its line's midpoint, so a small square around it is enough to cross that
  // line. Neighbours may cross it too, which is why the number is compared below.
  window.Select(cad::SelectMode::kCrossing, {p.x - kPipeMarkerReach, p.y - kPipeMarkerReach, p.z},
                {p.x + kPipeMarkerReach, p.y + kPipeMarkerReach, p.z},
                acad::TypeOnLayer("LINE", sewerLayer_));
  const double number = record.Number(kMarkerLineNumberItem);
  for (cad::Entity* entity : window) {
    const cad::XData maa = entity->GetXData(acad::names::kMaa);
    // An exact comparison of doubles works here because the marker's number was copied from this
    // same item. The size test must stand first, as it guards the read.
    if (maa.Size() <= kLineNumberItem || maa.Number(kLineNumberItem) != number) continue;
    auto& line = static_cast<cad::Line&>(*entity);
    cad::XData sewer = line.GetXData(acad::names::kSewer);
    // The line keeps its zeros and is marked. Its length stays in the zone's sum, so its share is
    // not spread over the other lines.
    if (sewer.Size() <= kLastSharedAreaItem) {
      feedback_.MarkErrorAt(p, 50, region::kEditError);
      return;
    }
    const double length = line.Length();
    using acad::layouts::SewerItem;
    // With a zone area of 20000, a marker sum of 400 and a line of length 100 this gives 100 *
    // 20000 / 400 / 10000 = 0.5. The line's length is unrounded while the sum adds rounded ones,
    // so the shares match the zone's area only within that rounding.
    sewer.values[SewerItem(&model::SewerLine::area1)] =
        length * totals.area1 / totals.markerLength / 10000;
    sewer.values[SewerItem(&model::SewerLine::area2)] =
        length * totals.area2 / totals.markerLength / 10000;
    // Densities are not divided by length: each line takes the zone's whole mean.
    sewer.values[SewerItem(&model::SewerLine::pop1)] = totals.mean1;
    sewer.values[SewerItem(&model::SewerLine::pop2)] = totals.mean2;
    line.SetXData(sewer);
    // Ends at the first line with the marker's number; a second one with the same number in the
    // window is not written.
    return;
  }
}

}  // namespace

Outcome AssignAreasFromPolylines(acad::AcadContext& context, const std::string& sewerLayer) {
  // Checked before the command object is made, since its constructor already uses the document.
  if (!acad::RequireDrawing(context)) return Outcome::Stopped;
  return SetAreaCommand(context, sewerLayer).Run();
}

}  // namespace duvra::site
