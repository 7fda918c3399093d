#include "site/set_package.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/document.h"
#include "command/guard.h"
#include "site/package_record.h"
#include "site/pipe_marker.h"
#include "site/polyline_zone.h"
#include "support/fixed_text.h"
#include "site/work_names.h"

namespace duvra::site {

namespace {

using namespace set_package;

constexpr std::string_view kPromptLayer = "package";

constexpr double kPromptHeight = 1.0;

std::string Upper(std::string_view text) { return support::UpperText(text); }

class SetPackageCommand {
 public:
  SetPackageCommand(acad::AcadContext& context, const std::string& sewerLayer)
      : ui_(context.ui), feedback_(context.feedback),
        progress_(feedback_, command::ProgressMeter::Panel::Hidden), doc_(*context.session.acadDoc),
        model_(doc_.ModelSpace()), sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  // The number of texts erased.
  std::int64_t EraseSewerTexts(bool showProgress);
  void ResetAndMarkLines();
  std::vector<cad::Entity*> SelectOutlines();
  void DoOutline(const cad::Entity& outline);
  std::string PackageName(const PolylineZone& zone);
  void NameLines(const PolylineZone& zone, const std::string& name);
  void NameMarkerLine(cad::Text& marker, const std::string& name);
  void EraseWorkEntities();
  void MarkUnfinishedPackages();

  bool IsOnSewerLayer(const cad::Entity& entity) const {
    return entity.ObjectName() == "AcDbText" && Upper(entity.Layer()) == Upper(sewerLayer_);
  }

  ui::Service& ui_;
  acad::DrawingFeedback& feedback_;
  command::ProgressMeter progress_;
  cad::Document& doc_;
  cad::Block& model_;
  std::string sewerLayer_;
  // Each marker's own line: only that line takes the package the marker finds.
  std::unordered_map<const cad::Entity*, cad::Line*> markerLines_;
  // The lines of the sewer layer, in selection order, for the closing check.
  std::vector<cad::Line*> sewerLines_;
  cad::SelectionSet* lineWindow_ = nullptr;
};

Outcome SetPackageCommand::Run() {
  return command::Guard(
      feedback_,
      [&] {
        ui_.acquireKeyboard();
        LogSewerTextsErased(feedback_, EraseSewerTexts(true));
        ResetAndMarkLines();
        doc_.Layers().Add(work::kTempLayer);
        for (const cad::Entity* outline : SelectOutlines()) DoOutline(*outline);
        EraseWorkEntities();
        MarkUnfinishedPackages();
        feedback_.LogText("Set Package...");
        progress_.ResetBar();
        return Outcome(Outcome::Done);
      },
      [&](const std::exception& failure) {
        feedback_.ShowMessage(command::FailureText(failure));
        feedback_.LogText("Error");
        progress_.ResetBar();
        return Outcome::StoppedBecause(command::FailureText(failure));
      });
}

std::int64_t SetPackageCommand::EraseSewerTexts(bool showProgress) {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kLineSet);
  set.SelectAll(acad::TypeOnLayer("TEXT", sewerLayer_));
  const auto count = static_cast<std::int64_t>(set.Count());
  std::int64_t done = 0;
  std::int64_t erased = 0;
  for (cad::Entity* text : set) {
    if (!text->IsErased()) {
      text->Erase();
      ++erased;
    }
    if (showProgress) progress_.Show(++done, count);
  }
  set.Delete();
  return erased;
}

// Lines of layer "EDIT" are left out: they take no package.
void SetPackageCommand::ResetAndMarkLines() {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kLineSet);
  set.SelectAll(acad::TypeOnLayer("LINE", sewerLayer_));
  const auto count = static_cast<std::int64_t>(set.Count());
  std::int64_t done = 0;
  for (cad::Entity* entity : set) {
    auto& line = static_cast<cad::Line&>(*entity);
    line.SetXData(FreshPackageRecord());
    cad::Text& marker = AddPipeMarker(model_, line, kMarkerText, sewerLayer_);
    markerLines_[&marker] = &line;
    sewerLines_.push_back(&line);
    progress_.Show(++done, count);
  }
  set.Delete();
}

// Light and heavy polylines on the package layer, in drawing order.
std::vector<cad::Entity*> SetPackageCommand::SelectOutlines() {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kZoneSet);
  set.SelectAll(acad::TypeOnLayer("LWPOLYLINE", kPackageLayer));
  set.SelectAll(acad::TypeOnLayer("POLYLINE", kPackageLayer));
  std::vector<cad::Entity*> outlines = set.Items();
  std::stable_sort(
      outlines.begin(), outlines.end(),
      [](const cad::Entity* a, const cad::Entity* b) { return a->Sequence() < b->Sequence(); });
  return outlines;
}

void SetPackageCommand::DoOutline(const cad::Entity& outline) {
  const std::optional<PolylineZone> zone = ReadPolylineZone(outline);
  if (!zone || !zone->CanSelectInside()) {
    feedback_.LogText("Package outline with fewer than three vertices skipped");
    return;
  }
  ZoomToZone(doc_, *zone);
  command::PollCancel(feedback_);
  feedback_.SetProgressText(std::to_string(std::max(progress_.Shown(), 0)));
  const std::string name = PackageName(*zone);
  progress_.ResetBar();
  feedback_.SetStatusText(std::string(kStatusHead) + name);
  NameLines(*zone, name);
}

// The name of the first label inside the outline. An outline without a label names no package
// ("0"); one without any text on the package layer also gets a prompt text.
std::string SetPackageCommand::PackageName(const PolylineZone& zone) {
  cad::SelectionSet& texts = acad::AddSelectionSet(doc_, work::kTextSet);
  texts.SelectByPolygon(cad::SelectMode::kWindowPolygon, zone.vertices,
                        acad::TypeOnLayer("TEXT", kPackageLayer));
  if (texts.Count() == 0) {
    model_.AddText(kPromptText, zone.labelPoint, kPromptHeight).SetLayer(kPromptLayer);
    return std::string(package::kNoPackage);
  }
  for (cad::Entity* entity : texts) {
    if (entity->ObjectName() != "AcDbText" || Upper(entity->Layer()) != Upper(kPackageLayer))
      continue;
    const std::string text(static_cast<const cad::Text&>(*entity).TextString());
    if (Upper(text.substr(0, kLabelHead.size())) != kLabelHead) continue;
    entity->SetColor(kLabelColour);
    return text.substr(text.find('=') + 1);
  }
  return std::string(package::kNoPackage);
}

void SetPackageCommand::NameLines(const PolylineZone& zone, const std::string& name) {
  cad::SelectionSet& texts = acad::AddSelectionSet(doc_, work::kTextSet);
  texts.SelectByPolygon(cad::SelectMode::kWindowPolygon, zone.vertices,
                        acad::TypeOnLayer("TEXT", sewerLayer_));
  const auto count = static_cast<std::int64_t>(texts.Count());
  std::int64_t done = 0;
  for (cad::Entity* entity : texts) {
    ++done;
    if (!IsOnSewerLayer(*entity)) continue;
    progress_.Show(done, count);
    NameMarkerLine(static_cast<cad::Text&>(*entity), name);
  }
}

// The marker's own line, found in the square around the marker, takes the name; a neighbour
// within reach of the marker keeps its own package.
void SetPackageCommand::NameMarkerLine(cad::Text& marker, const std::string& name) {
  marker.SetTextString(name);
  const auto own = markerLines_.find(&marker);
  const cad::Point3 p = marker.InsertionPoint();
  // One set for every marker, emptied per use, so a large drawing leaves no set per line behind.
  if (lineWindow_ == nullptr || lineWindow_->IsDeleted())
    lineWindow_ = &acad::AddSelectionSet(doc_, work::kLineSet);
  cad::SelectionSet& window = *lineWindow_;
  window.Clear();
  window.Select(cad::SelectMode::kCrossing, {p.x - kPipeMarkerReach, p.y - kPipeMarkerReach, p.z},
                {p.x + kPipeMarkerReach, p.y + kPipeMarkerReach, p.z},
                acad::TypeOnLayer("LINE", sewerLayer_));
  for (cad::Entity* entity : window) {
    if (own != markerLines_.end() && entity == own->second) {
      cad::XData record = entity->GetXData(package::kRecord);
      if (record.Present()) {
        SetPackageName(record, name);
        entity->SetXData(record);
      }
    }
    command::PollCancel(feedback_);
  }
}

// The markers and the work lines go; the package names stay in the records.
void SetPackageCommand::EraseWorkEntities() {
  cad::SelectionSet& set = acad::AddSelectionSet(doc_, work::kLineSet);
  set.SelectAll(acad::TypeOnLayer("LINE", work::kTempLayerLowerCase));
  set.Erase();
  set.Delete();
  EraseSewerTexts(false);
}

// An outline whose prompt text was left as it stood names its lines "*": they get a mark each,
// so that the engineer finds the outlines that still need a label.
void SetPackageCommand::MarkUnfinishedPackages() {
  for (const cad::Line* line : sewerLines_) {
    if (PackageNameOf(*line) != kUnfinishedName) continue;
    feedback_.MarkErrorAt(line->StartPoint(), command::marks::kUnfinishedPackage);
  }
}

}  // namespace

Outcome AssignPackages(acad::AcadContext& context, const std::string& sewerLayer) {
  if (!acad::RequireDrawing(context)) return Outcome::Stopped;
  return SetPackageCommand(context, sewerLayer).Run();
}

}  // namespace duvra::site
