/*
 * Turns boundary lines into closed regions and shares their areas and densities among the sewer
 * lines, in three passes that must run in order. The first pass numbers the pipes with marker
 * texts and puts an Areablock holding the area into each sub-area; the second reads density and
 * population texts into those blocks; the third averages the blocks of each area zone and gives
 * each pipe its share. The passes hand results on through the drawing itself (markers, block
 * attributes) and through the command object, which remembers the lines and the kind of text
 * behind each block. Regions and exploded segments are work entities, erased as each pass ends.
 */
#include "site/catchment_zones.h"

#include "acad/check_messages.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/error.h"
#include "cad/region_builder.h"
#include "command/guard.h"
#include "site/area_block.h"
#include "site/pipe_marker.h"
#include "site/zone_outline.h"
#include "site/work_names.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::site {

namespace {

using namespace region;

// Work layers of the command.
constexpr std::string_view kRegionLayer = "REGION";
constexpr std::string_view kSubAreaRegions = "T-REGION";
constexpr std::string_view kAreaRegions = "A-REGION";
constexpr std::string_view kAreaOutlines = "AREA-PLine";
constexpr std::string_view kDensityOutlines = "Den-Pline";
constexpr std::string_view kLeaders = "DEN-TXT";
constexpr std::string_view kErrorLayer = "ERROR";

// Selection sets, by the names other commands know them under.
constexpr std::string_view kRegionSet = "TEST_SSET5";

// Boundary join check: same line within 0.1, joined end within 0.5 (x and y apart, strict).
constexpr double kSameLine = 0.1;
constexpr double kJoined = 0.5;
// Colours the command uses as flags and marks.
constexpr int kZoneHasPipe = 50;
constexpr int kCountedMarker = 130;

bool Near(const cad::Point3& a, const cad::Point3& b, double within) {
  return std::abs(a.x - b.x) < within && std::abs(a.y - b.y) < within;
}

std::string Upper(std::string_view text) { return support::UpperText(text); }

std::string Text(std::int64_t value) { return std::to_string(value); }

double RoundToTwoDecimals(double value) { return support::RoundToHundredths(value); }

// The values one zone of pass 2 reads from its texts, per stage.
struct StageDensity {
  // A density as the text gave it, or a population turned into one per 10000 units of the zone's
  // area, so that both kinds can be averaged alike later.
  double value = 0.0;
  int kind = 0;  // 0 none, 1 density, 2 population
  bool sawDensity = false, sawPopulation = false;
};

// What one area zone shares among its lines.
struct ZoneTotals {
  // The densityArea sums hold density times area for each sub-area; divided by the area sums they
  // give the means below.
  double area1 = 0.0, densityArea1 = 0.0, area2 = 0.0, densityArea2 = 0.0;
  double density1 = 0.0, density2 = 0.0;  // area-weighted means
  std::int32_t pipeLength = 0;            // sum of the markers' rounded lengths
  // Per stage, what items 6 and 7 receive: true a density, false a population.
  std::array<bool, 2> writesDensity = {false, false};
};

// Kinds of the density texts that set a sub-area's densities, per stage.
using StageKinds = std::array<int, 2>;

// One object serves one run. What pass 1 and pass 2 gather in sewerLines_ and blockKinds_ is used
// in pass 3, so the object must live through all three passes.
class RegionCommand {
 public:
  RegionCommand(acad::AcadContext& context, const std::string& sewerLayer)
      : context_(context), ui_(context.ui), feedback_(context.feedback), progress_(feedback_),
        session_(context.session), doc_(*context.session.acadDoc), model_(doc_.ModelSpace()),
        sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  // --- Start and passes
  void Start();
  void ClearEarlierResults();
  void AddLayers();
  void SwitchLayersOn();
  bool RunPass(int pass);
  bool MakePipeMarkers();
  void ClearLinesNoZoneReached();
  cad::SelectionSet& SelectBoundaryLines(int pass);
  void EraseRegions();
  void CheckMarkerCrossings(const std::vector<cad::Line*>& boundary);
  void CheckBoundaryJoins(const std::vector<cad::Line*>& boundary);
  void EndPass();
  // Fits the view to the drawing's extents as the document's ZoomExtents does. With
  // `planUnchanged` (nothing since the last fit has been added, erased or moved in plan) the
  // extents of the last fit serve again instead of a walk over every entity.
  void ZoomExtents(bool planUnchanged);

  // --- Regions and zones
  void BuildZones(int pass, const std::vector<cad::Line*>& boundary);
  ZoneOutline OutlineOf(cad::Region& region);
  void ZoneStep(int pass, int zoneIndex, cad::Region& region, const ZoneOutline& outline);
  void DrawOutline(int pass, const ZoneOutline& outline);
  bool DensityZoneWork(int zoneIndex, std::int32_t zoneArea, const cad::SelectionSet& texts,
                       const cad::SelectionSet& blocks);
  bool AreaZoneWork(int zoneIndex, cad::Region& region, const cad::SelectionSet& texts,
                    const cad::SelectionSet& blocks);
  void AssignMarkerLine(int zoneIndex, const cad::Text& marker, const cad::XData& markerRecord,
                        const ZoneTotals& totals);
  void WarnAboutKinds(int zoneIndex, int stage, const StageDensity& density,
                      std::int16_t populationType);
  std::array<bool, 2> AreaZoneKinds(int zoneIndex, const cad::SelectionSet& blocks);

  bool IsPipeMarker(const cad::Entity& entity) const {
    return entity.ObjectName() == "AcDbText" && Upper(entity.Layer()) == Upper(sewerLayer_);
  }

  // The members are built in this order: progress_ takes feedback_, and model_ is asked from doc_,
  // so neither may move above the member it needs.
  acad::AcadContext& context_;
  ui::Service& ui_;
  acad::DrawingFeedback& feedback_;
  command::ProgressMeter progress_;
  acad::DrawingSession& session_;
  cad::Document& doc_;
  cad::Block& model_;
  std::string sewerLayer_;
  // Filled by MakePipeMarkers in pass 1 and walked by ClearLinesNoZoneReached at the end of pass
  // 3.
  std::vector<cad::Line*> sewerLines_;
  // The lines that an area zone gave their share in pass 3.
  std::set<const cad::Line*> linesInAZone_;
  // What kind of text gave each Areablock its densities in pass 2, by the block's handle.
  std::map<cad::HandleId, StageKinds> blockKinds_;
  // Empty until the first fit, which therefore measures the drawing whatever the caller says about
  // the plan.
  std::optional<cad::Box2> extents_;
};

Outcome RegionCommand::Run() {
  return command::Guard(feedback_, [&]() -> Outcome {
    Start();
    // A pass that answers false ends the run at once, as the later ones build on what it should
    // have left in the drawing.
    for (int pass = 1; pass <= 3; ++pass)
      if (!RunPass(pass)) return Outcome::Stopped;
    feedback_.LogText("Region...");
    return Outcome::Done;
  });
}

void RegionCommand::Start() {
  ui_.acquireKeyboard();
  doc_.Activate();
  feedback_.LogText("Active Document =" + doc_.Name());
  ZoomExtents(false);
  acad::EraseErrorMarks(session_, feedback_, context_.panel.excelMode != 0);
  ClearEarlierResults();
  AddLayers();
  SwitchLayersOn();
  // Defined before any work, so that a drawing without it does not stop the first run midway.
  DefineAreaBlock(doc_);
}

// Empties the result layers by layer name, so whatever stands on them goes, whoever drew it.
// Areablocks are also sought by block name, because they change layer during a run and may have
// been moved to another one.
void RegionCommand::ClearEarlierResults() {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kLineSet);
  for (std::string_view layer :
       {kAreaOutlines, kSubAreaRegions, work::kTempLayer, kAreaRegions, kErrorLayer,
        work::kTempLayer, kLeaders, kDensityOutlines, kAreaBlockLayer})
    set.SelectAll(cad::Filter{{8, std::string(layer)}});
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, std::string(kAreaBlock)}});
  progress_.Reset();
  feedback_.LogText("Region\r\nSet Area And Population to sewer");
  feedback_.SetProgressText("");
  feedback_.SetStatusText("Clear Region Layers");
  const std::int64_t count = static_cast<std::int64_t>(set.Count());
  std::int64_t erased = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    command::PollCancel(feedback_);
    progress_.Show(k, count);
    cad::Entity& entity = set.Item(static_cast<std::size_t>(k));
    // An entity that is already gone is skipped, so the count in the log covers only what was
    // erased here.
    if (entity.IsErased()) continue;
    entity.Erase();
    ++erased;
  }
  set.Delete();
  feedback_.LogText(Text(erased) + " entities of an earlier Region erased");
}

void RegionCommand::AddLayers() {
  struct LayerColour {
    std::string_view name;
    int colour;  // 0: left as it is
  };
  constexpr std::array kLayers = {
      LayerColour{kRegionLayer, 0},    LayerColour{work::kTempLayer, 0},
      LayerColour{kSubAreaRegions, 0}, LayerColour{kAreaOutlines, 60},
      LayerColour{kAreaRegions, 0},    LayerColour{kLeaders, 0},
      LayerColour{kErrorLayer, 0},     LayerColour{kDensityOutlines, 5},
      LayerColour{"density", 0},       LayerColour{kAreaDensityLayer, 0},
      LayerColour{kAreaBlockLayer, 4}};
  // A colour other than 0 is set again on each run, so a colour the user chose for one of those
  // layers does not last.
  for (const LayerColour& entry : kLayers) {
    cad::Layer& layer = doc_.Layers().Add(entry.name);
    if (entry.colour != 0) layer.SetColor(entry.colour);
  }
}

void RegionCommand::SwitchLayersOn() {
  constexpr std::array kShown = {
      kAreaOutlines, kLeaders,         kDensityOutlines, kAreaLayer, std::string_view("SEWER"),
      kDensityLayer, kAreaDensityLayer};
  for (cad::Layer& layer : doc_.Layers()) {
    // Both names are compared in capitals, and a listed layer that the drawing lacks is simply not
    // met.
    const std::string name = Upper(layer.Name());
    for (std::string_view shown : kShown)
      if (name == Upper(shown)) layer.SetLayerOn(true);
  }
}

// --- One pass ------------------------------------------------------------------------------------

bool RegionCommand::RunPass(int pass) {
  // The markers are made once, before any zone is searched; pass 3 finds the pipes of a zone only
  // through them.
  if (pass == 1 && !MakePipeMarkers()) return false;
  feedback_.SetProgressText("");
  cad::SelectionSet& boundarySet = SelectBoundaryLines(pass);
  // The lines are copied out at once, because EndPass and AssignMarkerLine add selection sets
  // under the same name as this one; from here on the pass works from the vector alone.
  std::vector<cad::Line*> boundary;
  for (cad::Entity* entity : boundarySet)
    if (entity->Type() == cad::EntityType::Line)
      boundary.push_back(static_cast<cad::Line*>(entity));
  command::PollCancel(feedback_);
  // Regions left from before would stand among the new ones, so they go before BuildZones makes
  // its own.
  EraseRegions();
  if (pass == 3) CheckMarkerCrossings(boundary);
  // Measured afresh, since entities may have been erased or error marks added since the last fit.
  ZoomExtents(false);
  if (pass == 1) CheckBoundaryJoins(boundary);
  // With fewer than two lines no zone is built, yet the pass still ends in order; in pass 3 all
  // sewer lines then count as not reached and lose their shared values.
  if (boundary.size() >= 2) BuildZones(pass, boundary);
  // Only once every zone is done: Esc before keeps the lines not yet reached as they were.
  if (pass == 3) ClearLinesNoZoneReached();
  EndPass();
  return true;
}

// Replaces all texts on the sewer layer with fresh markers, one for each selected sewer line, and
// collects those lines. False stops the run: when no selection of lines comes back, or when a line
// carries no MAA data to number it from.
bool RegionCommand::MakePipeMarkers() {
  feedback_.SetStatusText("Set Pipe No.");
  feedback_.LogText("Set Pipe Number ");
  cad::SelectionSet& old = acad::AddSelectionSet(doc_, work::kTextSet);
  // Any text on the sewer layer counts as an old marker, so other notes kept on that layer are
  // erased as well.
  old.SelectAll(acad::TypeOnLayer("TEXT", sewerLayer_));
  progress_.Reset();
  std::int64_t erased = 0;
  for (cad::Entity* text : old) {
    if (!text->IsErased()) {
      text->Erase();
      ++erased;
    }
    command::PollCancel(feedback_);
  }
  old.Delete();
  LogSewerTextsErased(feedback_, erased);

  cad::SelectionSet* lines = acad::SelectSewerLines(session_, feedback_, sewerLayer_);
  if (lines == nullptr) return false;
  sewerLines_.clear();
  const auto count = static_cast<std::int64_t>(lines->Count());
  std::int64_t c = 0;
  acad::BulkLoad markers(doc_);  // nothing searches the plan by place until they are all made
  for (cad::Entity* entity : *lines) {
    ++c;
    progress_.Show(c, count);
    auto& line = static_cast<cad::Line&>(*entity);
    sewerLines_.push_back(&line);
    const cad::XData maa = line.GetXData(acad::names::kMaa);
    command::PollCancel(feedback_);
    // The marker is built from this data, so a line without it ends the command with a message;
    // the markers of the lines before it have been made by then.
    if (!maa.Present()) {
      feedback_.ShowMessage(acad::kEditErrorMessage);
      return false;
    }
    AddNumberedPipeMarker(model_, line, maa, sewerLayer_);
  }
  return true;
}

// Lines that no area zone reaches must not keep the values or the zone of an earlier run.
void RegionCommand::ClearLinesNoZoneReached() {
  for (cad::Line* line : sewerLines_) {
    // The pointers date from pass 1, so a line erased since then is left alone.
    if (!line->IsErased() && linesInAZone_.count(line) == 0) ClearSharedAreaValues(*line);
  }
}

// Pass 1 takes area, density and shared lines together, which cuts the plan into the smallest
// pieces, the sub-areas. Pass 2 leaves out the area lines and pass 3 the density lines, so their
// larger zones are made up of whole sub-areas, each with its Areablock.
cad::SelectionSet& RegionCommand::SelectBoundaryLines(int pass) {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kLineSet);
  if (pass == 1 || pass == 3) set.SelectAll(acad::TypeOnLayer("LINE", kAreaLayer));
  if (pass == 1 || pass == 2) set.SelectAll(acad::TypeOnLayer("LINE", kDensityLayer));
  set.SelectAll(acad::TypeOnLayer("LINE", kAreaDensityLayer));
  return set;
}

void RegionCommand::EraseRegions() {
  cad::SelectionSet& regions = acad::AddSelectionSet(doc_, kRegionSet);
  // The filter names only the type, so regions on any layer are erased, not just those of this
  // command.
  regions.SelectAll(cad::Filter{{0, "REGION"}});
  for (cad::Entity* region : regions) {
    command::PollCancel(feedback_);
    if (!region->IsErased()) region->Erase();
  }
}

// Runs a fence along each boundary line and marks the place where it cuts through a pipe marker,
// since a marker on the boundary does not lie clearly in one zone.
void RegionCommand::CheckMarkerCrossings(const std::vector<cad::Line*>& boundary) {
  progress_.Reset();
  feedback_.LogText("Check Area & Pop Line");
  feedback_.SetStatusText("Check Area&Pop Line");
  const cad::Filter markers = acad::TypeOnLayer("TEXT", sewerLayer_);
  const auto count = static_cast<std::int64_t>(boundary.size());
  for (std::int64_t k = 1; k <= count; ++k) {
    const cad::Line& line = *boundary[static_cast<std::size_t>(k - 1)];
    command::PollCancel(feedback_);
    progress_.Show(k, count);
    cad::SelectionSet& crossed = acad::AddSelectionSet(doc_, work::kPointSet);
    crossed.SelectByPolygon(cad::SelectMode::kFence, {line.StartPoint(), line.EndPoint()}, markers);
    for (cad::Entity* text : crossed) {
      command::PollCancel(feedback_);
      feedback_.MarkErrorAt(static_cast<cad::Text&>(*text).InsertionPoint(),
                            command::marks::kMarkerCrossing);
      // One mark for each boundary line is enough, so the first marker met ends the search.
      break;
    }
    crossed.Delete();
  }
}

// Snaps the ends of boundary lines that nearly meet, moves duplicates aside, and marks
// crossings (13) and line ends that no other boundary line reaches (12).
void RegionCommand::CheckBoundaryJoins(const std::vector<cad::Line*>& boundary) {
  progress_.Reset();
  feedback_.LogText("Check Area & Density Line");
  feedback_.SetStatusText("Check Area & Density Line");
  const auto count = static_cast<std::int64_t>(boundary.size());
  for (std::int64_t k = 1; k <= count; ++k) {
    cad::Line& line = *boundary[static_cast<std::size_t>(k - 1)];
    command::PollCancel(feedback_);
    progress_.Show(k, count);
    // Copies of the ends as they are now, with any snapping done by earlier lines already in them.
    // Other lines are moved to these points, while this line stays put.
    const cad::Point3 s = line.StartPoint(), e = line.EndPoint();
    doc_.ZoomWindow(s, e);
    doc_.ZoomScaled(0.5, 1);
    cad::SelectionSet& candidates = acad::AddSelectionSet(doc_, work::kPointSet);
    for (std::string_view layer :
         {std::string_view("AREA-DENSITY"), std::string_view("area"), std::string_view("Density")})
      candidates.SelectByPolygon(cad::SelectMode::kFence, {s, e}, acad::TypeOnLayer("line", layer));
    bool startJoined = false, endJoined = false, coincidentSeen = false;
    // The fence also meets the line itself, which is why a coincident line is expected once. With
    // two copies, the first one met keeps its layer and the second goes to the work layer.
    for (cad::Entity* entity : candidates) {
      command::PollCancel(feedback_);
      auto& other = static_cast<cad::Line&>(*entity);
      const cad::Point3 p = other.StartPoint(), q = other.EndPoint();
      if ((Near(p, s, kSameLine) && Near(q, e, kSameLine)) ||
          (Near(p, e, kSameLine) && Near(q, s, kSameLine))) {
        // The line itself and its copies join nothing; later copies go aside.
        if (coincidentSeen) other.SetLayer(work::kTempLayerLowerCase);
        coincidentSeen = true;
      } else if (Near(p, s, kJoined)) {
        other.SetStartPoint(s);
        startJoined = true;
      } else if (Near(q, s, kJoined)) {
        other.SetEndPoint(s);
        startJoined = true;
      } else if (Near(p, e, kJoined)) {
        other.SetStartPoint(e);
        endJoined = true;
      } else if (Near(q, e, kJoined)) {
        other.SetEndPoint(e);
        endJoined = true;
      } else {
        // The lines touch in the fence but share no end, so they cross or one runs into the
        // other's middle. A place is passed on only when there is exactly one intersection.
        const std::vector<cad::Point3> crossing = line.IntersectWith(other, 0);
        feedback_.MarkErrorAt(crossing.size() == 1 ? std::optional(crossing[0]) : std::nullopt,
                              command::marks::kBoundaryCrossing);
      }
    }
    // A copy moved aside is the open line's twin, not a line of its own.
    const bool movedAside = Upper(line.Layer()) == Upper(work::kTempLayerLowerCase);
    // Both ends must be joined. The mark stands at the start point even when it is the other end
    // that is open, and lines no longer than 0.1 are let off.
    if (!movedAside && line.Length() > kSameLine && (!startJoined || !endJoined))
      feedback_.MarkErrorAt(s, command::marks::kOpenBoundary);
    candidates.Delete();
  }
}

// Erases what the pass needed only while it ran: the exploded segments and the regions, all of
// which were put on these layers for this purpose. Outlines, leaders and Areablocks lie on other
// layers and stay for the next pass and the user.
void RegionCommand::EndPass() {
  cad::SelectionSet& workSet = acad::AddSelectionSet(doc_, work::kLineSet);
  for (std::string_view layer : {work::kTempLayer, kAreaRegions, kSubAreaRegions})
    workSet.SelectAll(cad::Filter{{8, std::string(layer)}});
  const auto count = static_cast<std::int64_t>(workSet.Count());
  std::int64_t k = 0;
  for (cad::Entity* entity : workSet) {
    ++k;
    if (!entity->IsErased()) entity->Erase();
    command::PollCancel(feedback_);
    progress_.Show(k, count);
  }
  progress_.Reset();
  feedback_.SetProgressText("");
  feedback_.SetStatusText("");
  command::PollCancel(feedback_);
}

void RegionCommand::ZoomExtents(bool planUnchanged) {
  if (!planUnchanged || !extents_) {
    // The space the user is working in decides which extents are taken: model space, also when it
    // is entered through a layout, or else paper space.
    const bool model = doc_.ActiveSpace() == 1 || doc_.MSpace();
    extents_ = doc_.Extents(model ? doc_.ModelSpace() : doc_.PaperSpace());
  }
  doc_.ZoomWindow({extents_->minX, extents_->minY, 0.0}, {extents_->maxX, extents_->maxY, 0.0});
}

// --- Regions and zones ---------------------------------------------------------------------------

void RegionCommand::BuildZones(int pass, const std::vector<cad::Line*>& boundary) {
  // Only the first pass joins boundary ends after its fit.
  ZoomExtents(pass != 1);
  std::vector<cad::Entity*> curves;
  const auto count = static_cast<std::int64_t>(boundary.size());
  for (std::int64_t k = 0; k < count; ++k) {
    cad::Line& line = *boundary[static_cast<std::size_t>(k)];
    progress_.Show(k, count);
    command::PollCancel(feedback_);
    cad::Point3 s = line.StartPoint(), e = line.EndPoint();
    // A region needs closed curves in one plane. Ends at different heights would not meet although
    // they do in plan, so the lines are laid flat; this change stays in the drawing.
    if (s.z != 0.0) line.SetStartPoint({s.x, s.y, 0.0});
    if (e.z != 0.0) line.SetEndPoint({e.x, e.y, 0.0});
    curves.push_back(&line);
  }
  // Levels set to 0 move nothing in plan.
  ZoomExtents(true);
  const std::vector<cad::Region*> regions = cad::AddRegion(model_, curves);
  const std::string passText = "Analiz Regions dataPass " + Text(pass);
  feedback_.LogText(passText + "\r\n" + Text(static_cast<std::int64_t>(regions.size())) +
                    " Regions");
  // The region with the largest area is taken as the outline around all others and gets no zone.
  // Areas of 500, 12000 and 700 make the second one the outer region.
  int outer = -1;
  double largest = 0.0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    // The layer is what lets EndPass find the region again.
    regions[i]->SetLayer(pass == 3 ? kAreaRegions : kSubAreaRegions);
    if (regions[i]->Area() > largest) {
      largest = regions[i]->Area();
      outer = static_cast<int>(i);
    }
  }
  // A lone region has nothing inside it to enclose, so it is itself the zone.
  if (regions.size() == 1) outer = -1;

  progress_.Reset();
  feedback_.SetStatusText(passText);
  const auto total = static_cast<std::int64_t>(regions.size());
  // Zones are numbered from 0 by their place in the list, and the outer region leaves a gap: with
  // four regions and outer 1 the zones are 0, 2 and 3. These numbers reach the Areablocks and the
  // lines, while the status text counts from 1.
  for (int zone = 0; zone < static_cast<int>(total); ++zone) {
    command::PollCancel(feedback_);
    progress_.Show(zone, total);
    feedback_.SetStatusText(Text(zone + 1) + " from " + Text(total));
    if (zone != outer) {
      cad::Region& region = *regions[static_cast<std::size_t>(zone)];
      const ZoneOutline outline = OutlineOf(region);
      ZoneStep(pass, zone, region, outline);
    }
    command::PollCancel(feedback_);
  }
}

// Explodes the region into loose lines, has WalkOutline order them into a closed walk, and brings
// the outline into view for the search that ZoneStep makes next.
ZoneOutline RegionCommand::OutlineOf(cad::Region& region) {
  std::vector<OutlineSegment> segments;
  for (cad::Line* segment : cad::ExplodeRegion(region)) {
    command::PollCancel(feedback_);
    // Every segment is visited by the walk's last turn; they go with the pass's work.
    segment->SetLayer(work::kTempLayer);
    segments.push_back({segment->StartPoint(), segment->EndPoint()});
  }
  ZoneOutline outline = WalkOutline(segments);
  // Without bounds there is nothing to fit, and the view stays as it was.
  if (!outline.bounds.IsEmpty()) {
    doc_.ZoomWindow({outline.bounds.maxX, outline.bounds.maxY, 0.0},
                    {outline.bounds.minX, outline.bounds.minY, 0.0});
    doc_.ZoomScaled(0.9, 1);
  }
  return outline;
}

// Does the work of one zone: finds the texts and blocks inside its outline, hands them to the work
// of the pass, then draws a leader from the leftmost corner to a label point, where pass 1 inserts
// the Areablock and where this zone's error marks go.
void RegionCommand::ZoneStep(int pass, int zoneIndex, cad::Region& region,
                             const ZoneOutline& outline) {
  const std::vector<cad::Point3> polygon = outline.Points();
  cad::SelectionSet& texts = acad::AddSelectionSet(doc_, work::kTextSet);
  // Null in pass 1, when this step has yet to insert the blocks; only passes 2 and 3 may
  // dereference it.
  cad::SelectionSet* blocks = pass >= 2 ? &acad::AddSelectionSet(doc_, work::kBlockSet) : nullptr;
  // The pipe markers, then the density texts, and the Areablocks: one search of the zone.
  const cad::Filter markers = acad::TypeOnLayer("TEXT", sewerLayer_);
  const cad::Filter densities = acad::TypeOnLayer("TEXT", "Density");
  const cad::Filter areaBlocks{{0, "INSERT"}, {2, std::string(kAreaBlock)}};
  // Markers and density texts share one set, so each pass must sort out its own kind:
  // DensityZoneWork by layer, AreaZoneWork by IsPipeMarker.
  std::vector<std::pair<cad::SelectionSet*, const cad::Filter*>> sets = {{&texts, &markers},
                                                                         {&texts, &densities}};
  if (blocks != nullptr) sets.emplace_back(blocks, &areaBlocks);
  cad::SelectionSet::SelectByPolygon(cad::SelectMode::kWindowPolygon, polygon, sets);
  if (pass >= 2) DrawOutline(pass, outline);
  // A whole number that may come out as 0, which DensityZoneWork has to allow for before it
  // divides.
  const std::int32_t zoneArea = support::ClampToInt32(region.Area());
  bool markNoDensity = false, markNoPipe = false;
  if (pass == 3) markNoPipe = !AreaZoneWork(zoneIndex, region, texts, *blocks);
  if (pass == 2) markNoDensity = !DensityZoneWork(zoneIndex, zoneArea, texts, *blocks);
  texts.Delete();

  // The label stands a quarter of the way from the leftmost corner towards the middle of it
  // and its two neighbours.
  const PlanVertex left = outline.leftmost;
  // A missing neighbour is replaced by the corner itself. Should both be missing, the added 0.1
  // still puts the label 0.025 away from the corner, so the leader has a length.
  const PlanVertex next = outline.leftmostNext.value_or(left);
  const PlanVertex prev = outline.leftmostPrev.value_or(left);
  cad::Point3 label{(left.x + next.x + prev.x) / 3 + 0.1, (left.y + next.y + prev.y) / 3 + 0.1,
                    0.0};
  // Each turn halves the way to the corner. With the corner at (0, 0) and neighbours (12, 6) and
  // (6, -12), the middle is (6.1, -1.9), and the label ends at (1.525, -0.475).
  for (int i = 0; i < 2; ++i) label = {(label.x + left.x) / 2, (label.y + left.y) / 2, 0.0};
  cad::Line& leader = model_.AddLine({left.x, left.y, 0.0}, label);
  leader.SetLayer(kLeaders);

  if (pass == 1) {
    cad::Insert& block = InsertAreaBlock(doc_, label);
    command::PollCancel(feedback_);
    // Both stages start from the same area; pass 3 reads the two values back separately, so they
    // may differ by then only if something changed the block's texts.
    SetAreaBlockValue(block, kTagArea1, Text(zoneArea));
    SetAreaBlockValue(block, kTagArea2, Text(zoneArea));
  }
  if (markNoPipe) feedback_.MarkErrorAt(label, command::marks::kNoPipeInZone);
  if (markNoDensity) feedback_.MarkErrorAt(label, command::marks::kNoDensity);
}

// Draws the zone as a polyline that outlasts the pass: wide for the density zones of pass 2,
// narrow for the area zones of pass 3, so that the two can be told apart where they overlap.
void RegionCommand::DrawOutline(int pass, const ZoneOutline& outline) {
  cad::Polyline& polyline = model_.AddPolyline(outline.vertices);
  const double width = pass == 2 ? 1.2 : 0.3;
  for (std::size_t k = 0; k < polyline.NumberOfVertices(); ++k) polyline.SetWidth(k, width, width);
  polyline.SetLayer(pass == 2 ? "DEN-Pline" : "AREA-Pline");
  polyline.SetColor(cad::kColorByLayer);
}

// Reads the zone's density and population texts into the densities of its Areablocks; false
// when a stage has no text.
bool RegionCommand::DensityZoneWork(int zoneIndex, std::int32_t zoneArea,
                                    const cad::SelectionSet& texts,
                                    const cad::SelectionSet& blocks) {
  std::array<StageDensity, 2> stages;
  const auto count = static_cast<std::int64_t>(texts.Count());
  std::int64_t k = 0;
  for (cad::Entity* entity : texts) {
    progress_.Show(++k, count);
    command::PollCancel(feedback_);
    // The set holds pipe markers as well, which are passed over here. The layer name is turned to
    // capitals before the comparison, so kDensityLayer itself has to be in capitals.
    if (entity->ObjectName() != "AcDbText" || Upper(entity->Layer()) != kDensityLayer) continue;
    const std::string text(static_cast<cad::Text&>(*entity).TextString());
    const std::string head = Upper(text.substr(0, 2));
    // A text is a two-character head, one separator and a number: "D1=120" gives head D1 and value
    // 120. With fewer than four characters there is no number and the value is 0, though the text
    // still counts as present.
    const double value = text.size() >= 4 ? support::Val(std::string_view(text).substr(3)) : 0.0;
    const bool density = head == "D1" || head == "D2";
    const bool population = head == "P1" || head == "P2";
    if (!density && !population) continue;
    // The second character picks the stage. When a zone holds several texts for one stage, the
    // last one read sets value and kind.
    StageDensity& stage = stages[head[1] == '1' ? 0 : 1];
    if (density) {
      stage.value = value;
      stage.kind = 1;
      // A population cannot be spread over no area. The kind is left as it was, so with no density
      // text beside it the stage counts as having none and the zone is marked.
      stage.sawDensity = true;
    } else if (zoneArea == 0) {
      feedback_.LogText("Zone DEN-" + Text(zoneIndex) + ": area 0, population text " + text +
                        " not used");
      stage.sawPopulation = true;
    } else {
      // A population of 300 in a zone of 20000 gives 300 / 20000 * 10000 = 150.
      stage.value = value / zoneArea * 10000;
      stage.kind = 2;
      stage.sawPopulation = true;
    }
  }
  WarnAboutKinds(zoneIndex, 1, stages[0], context_.criteria.population1Type);
  WarnAboutKinds(zoneIndex, 2, stages[1], context_.criteria.population2Type);

  for (cad::Entity* entity : blocks) {
    auto& block = static_cast<cad::Insert&>(*entity);
    SetAreaBlockValue(block, kTagZone, "DEN-" + Text(zoneIndex));
    SetAreaBlockValue(block, kTagDen1Sub, AreaBlockNumber(RoundToTwoDecimals(stages[0].value)));
    SetAreaBlockValue(block, kTagDen2Sub, AreaBlockNumber(RoundToTwoDecimals(stages[1].value)));
    // The block leaves its own layer only for the time being; AreaZoneWork puts it back when it
    // stamps the zone number in pass 3.
    block.SetLayer(kLeaders);
    // The block itself stores only the number, so the kind of text behind it is kept here for
    // AreaZoneKinds.
    blockKinds_[block.Handle()] = {stages[0].kind, stages[1].kind};
  }
  for ([[maybe_unused]] cad::Entity* entity : texts) command::PollCancel(feedback_);
  return stages[0].kind != 0 && stages[1].kind != 0;
}

void RegionCommand::WarnAboutKinds(int zoneIndex, int stage, const StageDensity& density,
                                   std::int16_t populationType) {
  const std::string zone = "Zone DEN-" + Text(zoneIndex) + " stage " + Text(stage) + ": ";
  // Only the log hears of a mixture; the last text read has already decided the value.
  if (density.sawDensity && density.sawPopulation) {
    feedback_.LogText(zone + "density and population texts mixed");
    return;
  }
  // A project without a population type yet (0) or with a density curve reads either kind.
  if (density.kind == 1 && (populationType == 2 || populationType == 4))
    feedback_.LogText(zone + "density text, but the project takes populations");
  if (density.kind == 2 && populationType == 1)
    feedback_.LogText(zone + "population text, but the project takes densities");
}

// Mean densities from the zone's Areablocks, pipe lengths from its markers, then each marker's
// line gets its share; false when no pipe marker lies in the zone.
bool RegionCommand::AreaZoneWork(int zoneIndex, cad::Region& region, const cad::SelectionSet& texts,
                                 const cad::SelectionSet& blocks) {
  ZoneTotals totals;
  auto stampZone = [&](cad::Insert& block) {
    // A block without a Zone attribute is left on its layer and in its colour.
    if (!SetAreaBlockValue(block, kTagZone, Text(zoneIndex))) return;
    block.SetLayer(kAreaBlockLayer);
    block.SetColor(cad::kColorByLayer);
  };
  for (cad::Entity* entity : blocks) {
    auto& block = static_cast<cad::Insert&>(*entity);
    stampZone(block);
    const AreaBlockValues values = ReadAreaBlock(block);
    // Sums the density of each sub-area weighted by its area, as a plain mean would let a tiny
    // sub-area count as much as a large one.
    totals.area1 += values.area1;
    totals.densityArea1 += values.density1Sub * values.area1;
    totals.area2 += values.area2;
    totals.densityArea2 += values.density2Sub * values.area2;
  }
  // Sub-areas of 2000 at density 100 and 6000 at 200 give 1400000 / 8000 = 175. Without any area
  // the mean stays 0 and nothing is divided by 0.
  if (totals.area1 > 0) totals.density1 = totals.densityArea1 / totals.area1;
  if (totals.area2 > 0) totals.density2 = totals.densityArea2 / totals.area2;
  totals.writesDensity = AreaZoneKinds(zoneIndex, blocks);
  for (cad::Entity* entity : blocks) {
    auto& block = static_cast<cad::Insert&>(*entity);
    stampZone(block);
    SetAreaBlockValue(block, kTagDen1, AreaBlockNumber(RoundToTwoDecimals(totals.density1)));
    SetAreaBlockValue(block, kTagDen2, AreaBlockNumber(RoundToTwoDecimals(totals.density2)));
  }

  bool pipeFound = false;
  const auto count = static_cast<std::int64_t>(texts.Count());
  std::int64_t k = 0;
  // A first walk only adds up the lengths, because each line's share is divided by the complete
  // sum; the lines are written in a second walk.
  for (cad::Entity* entity : texts) {
    progress_.Show(++k, count);
    if (IsPipeMarker(*entity)) {
      pipeFound = true;
      region.SetColor(kZoneHasPipe);
      const cad::XData record = entity->GetXData(kMarkerRecord);
      // A marker without its record still shows that the zone has a pipe, but adds no length and
      // later gets no share.
      if (record.Present()) {
        totals.pipeLength += support::ClampToInt32(record.Number(kMarkerLengthItem));
        entity->SetColor(kCountedMarker);
      }
    }
    command::PollCancel(feedback_);
  }
  // Dividing by this sum would fail, so no line is written. True is still returned, as a pipe was
  // found and the zone needs no mark for lacking one; its lines are cleared when the pass ends.
  if (totals.pipeLength == 0 && pipeFound) {
    feedback_.LogText("Zone " + Text(zoneIndex) + ": pipe length 0, areas not shared");
    return pipeFound;
  }
  k = 0;
  for (cad::Entity* entity : texts) {
    ++k;
    if (!IsPipeMarker(*entity)) continue;
    const auto& marker = static_cast<const cad::Text&>(*entity);
    const cad::XData record = marker.GetXData(kMarkerRecord);
    progress_.Show(k, count);
    if (record.Present()) AssignMarkerLine(zoneIndex, marker, record, totals);
  }
  return pipeFound;
}

// Per stage, whether the zone's lines receive a density: when the texts that gave its sub-areas
// their densities were density texts. Sub-areas whose texts differ in kind are named in the log;
// the kind of the larger share of the zone's area then decides.
std::array<bool, 2> RegionCommand::AreaZoneKinds(int zoneIndex, const cad::SelectionSet& blocks) {
  std::array<double, 2> densityArea = {0.0, 0.0}, populationArea = {0.0, 0.0};
  for (cad::Entity* entity : blocks) {
    const auto found = blockKinds_.find(entity->Handle());
    // A block that no density zone reached in pass 2 has no kind and counts for neither side.
    if (found == blockKinds_.end()) continue;
    const AreaBlockValues values = ReadAreaBlock(static_cast<cad::Insert&>(*entity));
    const std::array<double, 2> areas = {values.area1, values.area2};
    for (int stage = 0; stage < 2; ++stage) {
      if (found->second[stage] == 1) densityArea[stage] += areas[stage];
      if (found->second[stage] == 2) populationArea[stage] += areas[stage];
    }
  }
  std::array<bool, 2> writesDensity{};
  for (int stage = 0; stage < 2; ++stage) {
    if (densityArea[stage] > 0 && populationArea[stage] > 0)
      feedback_.LogText("Zone " + Text(zoneIndex) + " stage " + Text(stage + 1) +
                        ": sub-areas with density and with population texts");
    // With 3000 under density texts and 5000 under population texts the zone writes populations. A
    // tie, or no known kind at all, gives false as well.
    writesDensity[stage] = densityArea[stage] > populationArea[stage];
  }
  return writesDensity;
}

// The marker's own line (the one whose number the marker carries) in a small window around
// it gets its share of the zone's areas and its densities or populations.
void RegionCommand::AssignMarkerLine(int zoneIndex, const cad::Text& marker,
                                     const cad::XData& markerRecord, const ZoneTotals& totals) {
  const cad::Point3 p = marker.InsertionPoint();
  cad::SelectionSet& window = acad::AddSelectionSet(doc_, work::kLineSet);
  window.Select(cad::SelectMode::kCrossing, {p.x + kPipeMarkerReach, p.y + kPipeMarkerReach, p.z},
                {p.x - kPipeMarkerReach, p.y - kPipeMarkerReach, p.z},
                acad::TypeOnLayer("Line", sewerLayer_));
  // Several lines may pass through the window, so the number in the marker's record tells which
  // one it belongs to; being near is not enough.
  const double number = markerRecord.Number(kMarkerLineNumberItem);
  cad::Line* own = nullptr;
  for (cad::Entity* entity : window) {
    const cad::XData maa = entity->GetXData(acad::names::kMaa);
    // The size is checked first, as a line may carry too few items, or none, to hold a number.
    if (maa.Size() > kLineNumberItem && maa.Number(kLineNumberItem) == number) {
      own = static_cast<cad::Line*>(entity);
      break;
    }
  }
  // With no matching line nearby nothing is shared out; instead the area from the marker's own
  // record, divided by 10000, is written at the marker for the user to see.
  if (own == nullptr) {
    model_.AddText("A=" + support::Str(markerRecord.Number(kMarkerAreaItem) / 10000), p, 0.5);
    window.Delete();
    return;
  }
  // Esc before the line is touched, so that a stopped run leaves no line half written.
  command::PollCancel(feedback_);
  // Keeps ClearLinesNoZoneReached from wiping this line at the end of the pass.
  linesInAZone_.insert(own);
  cad::XData sewer = own->GetXData(acad::names::kSewer);
  if (sewer.Present()) {
    acad::RequireItems(sewer, kLastSharedAreaItem, "SEWER");
    // Old shares are zeroed and stored before the zone number is changed, so values of an earlier
    // zone never stand beside the new number.
    for (const std::size_t k : kSharedAreaItems) sewer.values[k] = 0.0;
    own->SetXData(sewer);
  }
  cad::XData maa = own->GetXData(acad::names::kMaa);
  acad::RequireItems(maa, kZoneItem, "MAA");
  maa.values[kZoneItem] = std::to_string(zoneIndex);
  own->SetXData(maa);
  // Without SEWER data there is nowhere to put the shares. The zone number has been stored all the
  // same, and the mark shows where the line needs editing.
  if (!sewer.Present()) {
    feedback_.MarkErrorAt(p, command::marks::kEditError);
  } else {
    const double length = own->Length();
    // A line of 40 in a zone with 100 of pipe and an area of 20000 gets 40 * (20000 / 100) / 10000
    // = 0.8. The sum holds whole-number lengths while this length is exact, so the shares add up
    // to the zone's area only nearly.
    const double area1 = length * (totals.area1 / totals.pipeLength) / 10000;
    const double area2 = length * (totals.area2 / totals.pipeLength) / 10000;
    using acad::layouts::SewerItem;
    // The population items hold what the zone's texts gave: a density stays a density, a
    // population text gives each line its share of the population.
    sewer.values[SewerItem(&model::SewerLine::area1)] = area1;
    sewer.values[SewerItem(&model::SewerLine::area2)] = area2;
    // With area1 at 0.8 and a mean of 150, a zone of density texts stores 150 and one of
    // population texts stores 0.8 * 150 = 120.
    sewer.values[SewerItem(&model::SewerLine::pop1)] =
        totals.writesDensity[0] ? totals.density1 : area1 * totals.density1;
    sewer.values[SewerItem(&model::SewerLine::pop2)] =
        totals.writesDensity[1] ? totals.density2 : area2 * totals.density2;
    own->SetXData(sewer);
  }
  window.Delete();
}

}  // namespace

Outcome BuildCatchmentZones(acad::AcadContext& context, const std::string& sewerLayer) {
  // Has to come first, since building a RegionCommand already dereferences the session's document.
  if (!acad::RequireDrawing(context)) return Outcome::Stopped;
  return RegionCommand(context, sewerLayer).Run();
}

}  // namespace duvra::site
