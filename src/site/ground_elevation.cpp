#include "site/ground_elevation.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/document.h"
#include "command/guard.h"
#include "cad/entity.h"
#include "cad/selection.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::site {

namespace elevation {

int QuadrantOf(double dx, double dy) {
  if (dx >= 0.0 && dy >= 0.0) return 1;
  if (dx < 0.0 && dy > 0.0) return 2;
  if (dx < 0.0 && dy < 0.0) return 3;
  if (dx > 0.0 && dy < 0.0) return 4;
  return 0;
}

void CandidateTable::Offer(double x, double y, double elevation, double distance) {
  const int quadrant = QuadrantOf(x - point_.x, y - point_.y);
  if (quadrant == 0) return;
  auto& slots = slots_[static_cast<std::size_t>(quadrant - 1)];
  const Slot candidate{x, y, elevation, true};
  for (Slot& slot : slots) {
    if (!slot.occupied) {
      slot = candidate;
      return;
    }
  }
  // A full quadrant: the first farther slot gives way, not the farthest; the last slot keeps
  // what it holds.
  for (std::size_t k = 0; k + 1 < slots.size(); ++k) {
    if (cad::PlanDistance(point_, {slots[k].x, slots[k].y, 0.0}) > distance) {
      slots[k] = candidate;
      return;
    }
  }
}

CandidateTable::Estimate CandidateTable::Evaluate() const {
  double weightSum = 0.0;
  double weightedSum = 0.0;
  int contributing = 0;
  double singleElevation = 0.0;
  double singleDistance = 0.0;
  // Quadrants 1, 3, 4, 2: the order of the sums decides the last bits of the mean.
  for (const int quadrant : {1, 3, 4, 2}) {
    for (const Slot& slot : slots_[static_cast<std::size_t>(quadrant - 1)]) {
      if (!slot.occupied || !(slot.elevation > 0.0)) continue;
      const double distance = cad::PlanDistance(point_, {slot.x, slot.y, 0.0});
      if (!(distance > 0.0)) continue;
      const double weight = 1.0 / (distance * distance);
      weightSum += weight;
      weightedSum += slot.elevation * weight;
      ++contributing;
      singleElevation = slot.elevation;
      singleDistance = distance;
    }
  }
  if (contributing >= 2) {
    return {Estimate::Kind::Interpolated, support::RoundToHundredths(weightedSum / weightSum)};
  }
  if (contributing == 1 && singleDistance < kSingleTextDistance) {
    return {Estimate::Kind::SingleText, singleElevation};
  }
  return {};
}

const CandidateTable::Slot& CandidateTable::At(int quadrant, int slot) const {
  return slots_.at(static_cast<std::size_t>(quadrant - 1)).at(static_cast<std::size_t>(slot - 1));
}

std::optional<double> GroundSlope(const cad::Point3& start, const cad::Point3& end) {
  const double length = cad::PlanDistance(start, end);
  if (!(length > 0.0)) return std::nullopt;
  return (start.z - end.z) / length;
}

}  // namespace elevation

namespace {

using namespace elevation;

constexpr std::string_view kLabelSet = "temp";
constexpr std::string_view kWindowSet = "TEST2";

// The command shows the drawing through its application too.
bool RequireDrawingAndApplication(acad::AcadContext& context) {
  if (context.session.acadApp != nullptr) return acad::RequireDrawing(context);
  context.feedback.ShowMessage(kNeedDrawing);
  return false;
}

// The progress bar of one phase: 100 x items done / items in all, shown when it moves.
class PhaseProgress {
 public:
  explicit PhaseProgress(command::Feedback& feedback) : meter_(feedback) {}
  void Reset() {
    done_ = 0;
    meter_.Reset();
  }
  void Show(std::size_t done, std::size_t total) {
    meter_.Show(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  }
  // Counts one more item and shows it.
  void Step(std::size_t total) { Show(++done_, total); }

 private:
  command::ProgressMeter meter_;
  std::size_t done_ = 0;
};

command::Outcome Cancel(command::Feedback& feedback) {
  command::LeaveReady(feedback);
  feedback.LogText("Cancel");
  return command::Outcome::Cancelled;
}

bool IsLine(const cad::Entity& entity) { return entity.Type() == cad::EntityType::Line; }
bool IsInsert(const cad::Entity& entity) { return entity.Type() == cad::EntityType::Insert; }

// A manhole's point: the start of the line leaving it, or the insertion point of an end block.
cad::Point3 ManholePoint(const cad::Entity& entity) {
  if (IsLine(entity)) return static_cast<const cad::Line&>(entity).StartPoint();
  return static_cast<const cad::Insert&>(entity).InsertionPoint();
}

void WriteManholePoint(cad::Entity& entity, const cad::Point3& point) {
  if (IsLine(entity)) {
    static_cast<cad::Line&>(entity).SetStartPoint(point);
  } else {
    static_cast<cad::Insert&>(entity).SetInsertionPoint(point);
  }
}

bool IsManhole(const cad::Entity& entity) {
  return !entity.IsErased() && (IsLine(entity) || IsInsert(entity));
}

std::string CountText(std::size_t count) { return std::to_string(count); }

// The window set of one search after another: emptied per search rather than made anew, so that
// a large drawing leaves no set per point behind; deleted when the searches are done, as each
// search's own set was.
class WindowSet {
 public:
  explicit WindowSet(cad::Document& document) : document_(document) {}
  cad::SelectionSet& Empty() {
    if (set_ == nullptr || set_->IsDeleted()) {
      set_ = &acad::AddSelectionSet(document_, kWindowSet);
    } else {
      set_->Clear();
    }
    return *set_;
  }
  void Delete() {
    if (set_ != nullptr && !set_->IsDeleted()) set_->Delete();
    set_ = nullptr;
  }

 private:
  cad::Document& document_;
  cad::SelectionSet* set_ = nullptr;
};

// ------------------------------------------------------------------------------------------
// Elv-set

class ElevationRun {
 public:
  ElevationRun(acad::AcadContext& context, double halfWidth)
      : context_(context), ui_(context.ui), document_(*context.session.acadDoc),
        modelSpace_(*context.session.modelSpace), halfWidth_(halfWidth),
        progress_(context.feedback), window_(document_) {}

  command::Outcome Run(const std::string& sewerLayer);

 private:
  command::Outcome ClearLabels();
  command::Outcome SetElevations(cad::SelectionSet& manholes);
  // Searches an elevation for the manhole; false on Esc.
  bool SearchElevation(cad::Entity& manhole, cad::Point3 point);
  void WriteLabels(cad::SelectionSet& manholes);
  cad::Text& AddLabel(const std::string& text, const cad::Point3& at);
  // The view fitted to the drawing's extents, as ZoomExtents fits it. The second fit takes the
  // extents of the first with the labels added since (levels move nothing in plan) instead of a
  // walk over every entity, unless something was erased in between or the first fit met an
  // empty drawing (or one whose extents equal its limits, which look alike).
  void ZoomExtents();

  acad::AcadContext& context_;
  ui::Service& ui_;
  cad::Document& document_;
  cad::Block& modelSpace_;
  double halfWidth_;
  PhaseProgress progress_;
  WindowSet window_;
  std::size_t zeroPoints_ = 0;
  std::size_t foundPoints_ = 0;
  std::optional<cad::Box2> extents_;  // of the last fit, with the labels added since
  bool labelsAdded_ = false;
};

command::Outcome ElevationRun::Run(const std::string& sewerLayer) {
  acad::DrawingSession& session = context_.session;
  document_.Activate();
  context_.feedback.LogText("Active Document =" + document_.Name());
  session.acadApp->SetVisible(true);
  ui_.acquireKeyboard();
  acad::EraseErrorMarks(session, context_.feedback, context_.panel.excelMode != 0);
  context_.feedback.LogText(
      "Ground Elevation Set to `Gelv` layer from  code in `elevation` layer with "
      "interpolation");
  ZoomExtents();

  if (const command::Outcome cleared = ClearLabels(); cleared != command::Outcome::Done) {
    return cleared;
  }
  cad::SelectionSet* manholes = acad::SelectSewerLines(session, context_.feedback, sewerLayer);
  if (manholes == nullptr) return command::Outcome::Stopped;
  manholes->SelectAll({{0, "INSERT"}, {2, std::string(kEndBlock)}});

  if (const command::Outcome set = SetElevations(*manholes); set != command::Outcome::Done) {
    return set;
  }
  WriteLabels(*manholes);

  command::ShowProgress(context_.feedback, 0);
  context_.feedback.SetStatusText("");
  context_.feedback.ShowMessage("Total =" + CountText(manholes->Count()) + "\nGelv0 =" +
                                CountText(zeroPoints_) + "\nFind Gelv =" + CountText(foundPoints_));
  manholes->Delete();
  context_.feedback.LogText("Elv set...");
  return command::Outcome::Done;
}

command::Outcome ElevationRun::ClearLabels() {
  cad::SelectionSet& labels = acad::AddSelectionSet(document_, kLabelSet);
  labels.SelectAll(acad::TypeOnLayer("TEXT", kLabelLayer));
  progress_.Reset();
  context_.feedback.SetStatusText("Clear GELV Layer [Esc=Cancel]");
  const std::size_t total = labels.Count();
  for (cad::Entity* label : labels) {
    if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
    if (!label->IsErased()) {
      label->Erase();
      extents_.reset();
    }
    progress_.Step(total);
  }
  return command::Outcome::Done;
}

command::Outcome ElevationRun::SetElevations(cad::SelectionSet& manholes) {
  progress_.Reset();
  context_.feedback.SetStatusText("Set GELV [Esc=Cancel]");
  const std::size_t total = manholes.Count();
  for (cad::Entity* manhole : manholes) {
    if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
    progress_.Step(total);
    if (!IsManhole(*manhole)) continue;
    const cad::Point3 point = ManholePoint(*manhole);
    if (point.z != 0.0) continue;
    ++zeroPoints_;
    if (!SearchElevation(*manhole, point)) return Cancel(context_.feedback);
  }
  window_.Delete();
  return command::Outcome::Done;
}

bool ElevationRun::SearchElevation(cad::Entity& manhole, cad::Point3 point) {
  const cad::Point3 corner1{point.x - halfWidth_, point.y - halfWidth_, 0.0};
  const cad::Point3 corner2{point.x + halfWidth_, point.y + halfWidth_, 0.0};
  // The view follows the search; a window of one point would only zoom out further at every
  // point. The drawing window was brought up once at the start, not at every point.
  if (halfWidth_ != 0.0) {
    context_.session.acadApp->ZoomWindow(corner1, corner2);
    context_.session.acadApp->ZoomScaled(0.5, 1);
  }

  cad::SelectionSet& codes = window_.Empty();
  codes.Select(cad::SelectMode::kCrossing, corner1, corner2, acad::TypeOnLayer("TEXT", kCodeLayer));
  CandidateTable candidates(point);
  bool direct = false;
  for (cad::Entity* entity : codes) {
    if (context_.feedback.CancelKeyPressed()) return false;
    if (entity->IsErased() || entity->Type() != cad::EntityType::Text) continue;
    const auto& code = static_cast<const cad::Text&>(*entity);
    const cad::Point3 at = code.InsertionPoint();
    const double value = support::Val(code.TextString());
    const double distance = cad::PlanDistance(point, at);
    if (distance < kDirectDistance) {
      point.z = value;
      direct = true;
      break;
    }
    candidates.Offer(at.x, at.y, value, distance);
  }

  if (direct) {
    ++foundPoints_;
    WriteManholePoint(manhole, point);
  } else if (codes.Count() > 0) {
    const CandidateTable::Estimate estimate = candidates.Evaluate();
    if (estimate.kind != CandidateTable::Estimate::Kind::None) {
      point.z = estimate.z;
      ++foundPoints_;
      if (estimate.kind == CandidateTable::Estimate::Kind::SingleText) {
        AddLabel(support::NumberText(point.z, {.leadingZero = true}), point);
      }
      WriteManholePoint(manhole, point);
    }
  }
  return true;
}

void ElevationRun::WriteLabels(cad::SelectionSet& manholes) {
  ZoomExtents();
  progress_.Reset();
  context_.feedback.SetStatusText("SEt Glv Text");
  const std::size_t total = manholes.Count();
  acad::BulkLoad labels(document_);  // nothing searches the plan by place until they are all made
  for (std::size_t k = 0; k < total; ++k) {
    progress_.Show(k, total);
    cad::Entity& manhole = manholes.Item(k);
    if (!IsManhole(manhole)) continue;
    const cad::Point3 point = ManholePoint(manhole);
    AddLabel(support::FormatFixed(point.z, 2), point).SetColor(cad::kColorByLayer);
  }
}

cad::Text& ElevationRun::AddLabel(const std::string& text, const cad::Point3& at) {
  cad::Text& label = modelSpace_.AddText(text, at, kLabelHeight);
  label.SetLayer(kLabelLayer);
  labelsAdded_ = true;
  // As the document's extents take it in: shown unless its layer is frozen, and finite.
  if (extents_ && !label.LayerObject().Freeze()) {
    const cad::Box2 box = label.PlanExtents();
    if (box.IsFinite()) extents_->Include(box);
  }
  return label;
}

void ElevationRun::ZoomExtents() {
  cad::Application& application = *context_.session.acadApp;
  cad::Document& active = application.ActiveDocument();
  const bool model = active.ActiveSpace() == 1 || active.MSpace();
  // The labels go into model space: only its extents are kept up to date with them.
  if (!model || &active != &document_ || &modelSpace_ != &document_.ModelSpace()) {
    extents_.reset();
    application.ZoomExtents();
    return;
  }
  if (!extents_ || (labelsAdded_ && *extents_ == document_.Limits()))
    extents_ = document_.Extents(document_.ModelSpace());
  labelsAdded_ = false;
  application.ZoomWindow({extents_->minX, extents_->minY, 0.0},
                         {extents_->maxX, extents_->maxY, 0.0});
}

// ------------------------------------------------------------------------------------------
// Gelv

class GelvRun {
 public:
  explicit GelvRun(acad::AcadContext& context)
      : context_(context), ui_(context.ui), document_(*context.session.acadDoc),
        progress_(context.feedback), window_(document_) {}

  command::Outcome Run(const std::string& sewerLayer);

 private:
  enum class End { Start, Finish };
  command::Outcome StartPass(cad::SelectionSet& lines);
  command::Outcome EndPass(cad::SelectionSet& lines);
  command::Outcome CheckGround(cad::SelectionSet& lines);
  void ZoomToLine(const cad::Line& line);
  // Applies the labels matching the line's end; false on Esc (start end only polls).
  bool ApplyLabels(cad::Line& line, End end);
  void Mark(const cad::Point3& at, const command::ErrorMark& mark) {
    context_.feedback.MarkErrorAt(at, mark);
  }

  acad::AcadContext& context_;
  ui::Service& ui_;
  cad::Document& document_;
  PhaseProgress progress_;
  WindowSet window_;
};

command::Outcome GelvRun::Run(const std::string& sewerLayer) {
  acad::DrawingSession& session = context_.session;
  document_.Activate();
  context_.feedback.LogText("Active Document =" + document_.Name());
  ui_.acquireKeyboard();
  session.acadApp->ZoomExtents();
  acad::EraseErrorMarks(session, context_.feedback, context_.panel.excelMode != 0);
  cad::SelectionSet* lines = acad::SelectSewerLines(session, context_.feedback, sewerLayer);
  if (lines == nullptr) return command::Outcome::Stopped;
  progress_.Reset();
  context_.feedback.SetStatusText("Set GELV [Esc=Cancel]");
  context_.feedback.LogText(
      "Set Ground elevation From Gelv Text \r\nGelv Text is a text in `Gelv` Layer that "
      "inserted end of each sewer Line ");

  if (const command::Outcome started = StartPass(*lines); started != command::Outcome::Done) {
    return started;
  }
  lines->Delete();
  lines = acad::SelectSewerLines(session, context_.feedback, sewerLayer);
  if (lines == nullptr) return command::Outcome::Stopped;
  progress_.Reset();
  context_.feedback.SetStatusText("Set GELV [Esc=Cancel]");
  if (const command::Outcome ended = EndPass(*lines); ended != command::Outcome::Done) {
    return ended;
  }
  if (const command::Outcome checked = CheckGround(*lines); checked != command::Outcome::Done) {
    return checked;
  }
  command::ShowProgress(context_.feedback, 0);
  context_.feedback.SetProgressText("");
  context_.feedback.SetStatusText("");
  context_.feedback.LogText("Gelv...");
  return command::Outcome::Done;
}

command::Outcome GelvRun::StartPass(cad::SelectionSet& lines) {
  const std::size_t total = lines.Count();
  for (cad::Entity* entity : lines) {
    progress_.Step(total);
    if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
    if (entity->IsErased() || !IsLine(*entity)) continue;
    auto& line = static_cast<cad::Line&>(*entity);
    ZoomToLine(line);
    if (!ApplyLabels(line, End::Start)) return Cancel(context_.feedback);
  }
  window_.Delete();
  return command::Outcome::Done;
}

command::Outcome GelvRun::EndPass(cad::SelectionSet& lines) {
  const std::size_t total = lines.Count();
  for (cad::Entity* entity : lines) {
    progress_.Step(total);
    if (entity->IsErased() || !IsLine(*entity)) {
      if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
      continue;
    }
    auto& line = static_cast<cad::Line&>(*entity);
    ZoomToLine(line);
    if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
    ApplyLabels(line, End::Finish);
  }
  window_.Delete();
  return command::Outcome::Done;
}

void GelvRun::ZoomToLine(const cad::Line& line) {
  const cad::Point3 start = line.StartPoint();
  const cad::Point3 end = line.EndPoint();
  // A line without plan extent would only zoom out further.
  if (start.x == end.x && start.y == end.y) return;
  context_.session.acadApp->ZoomWindow(start, end);
  context_.session.acadApp->ZoomScaled(0.4, 1);
}

bool GelvRun::ApplyLabels(cad::Line& line, End end) {
  const bool atStart = end == End::Start;
  cad::Point3 point = atStart ? line.StartPoint() : line.EndPoint();
  // The start loses its old elevation: a start without a label is caught by the check.
  if (atStart) point.z = 0.0;
  const double window = atStart ? kStartWindow : kEndWindow;
  const double tolerance = atStart ? kStartTolerance : kEndTolerance;

  cad::SelectionSet& labels = window_.Empty();
  labels.Select(cad::SelectMode::kCrossing, {point.x - window, point.y - window, 0.0},
                {point.x + window, point.y + window, 0.0}, acad::TypeOnLayer("TEXT", kLabelLayer));
  // Every matching label is applied in turn: the last one decides. The line takes its end's
  // elevation once, before the labels take their colour (on Esc, what the labels met so far
  // gave).
  std::vector<cad::Text*> matching;
  bool cancelled = false;
  for (cad::Entity* entity : labels) {
    if (atStart && context_.feedback.CancelKeyPressed()) {
      cancelled = true;
      break;
    }
    if (entity->IsErased() || entity->Type() != cad::EntityType::Text) continue;
    auto& label = static_cast<cad::Text&>(*entity);
    const cad::Point3 at = label.InsertionPoint();
    if (std::abs(at.x - point.x) >= tolerance || std::abs(at.y - point.y) >= tolerance) continue;
    point.z = support::Val(label.TextString());
    matching.push_back(&label);
  }
  if (atStart) {
    line.SetStartPoint(point);
  } else if (!matching.empty()) {
    line.SetEndPoint(point);
  }
  for (cad::Text* label : matching) label->SetColor(kUsedLabelColour);
  return !cancelled;
}

command::Outcome GelvRun::CheckGround(cad::SelectionSet& lines) {
  progress_.Reset();
  context_.feedback.SetStatusText("Check GELV");
  const std::size_t total = lines.Count();
  for (cad::Entity* entity : lines) {
    progress_.Step(total);
    if (context_.feedback.CancelKeyPressed()) return Cancel(context_.feedback);
    if (entity->IsErased() || !IsLine(*entity)) continue;
    const auto& line = static_cast<const cad::Line&>(*entity);
    const cad::Point3 start = line.StartPoint();
    const cad::Point3 end = line.EndPoint();
    if (end.z == 0.0) Mark(end, command::marks::kNoGroundElevation);
    if (start.z == 0.0) Mark(start, command::marks::kNoGroundElevation);
    const std::optional<double> slope = GroundSlope(start, end);
    if (!slope) {
      // No plan length, no slope: say so and go on with the next line.
      Mark(start, command::marks::kZeroLength);
      continue;
    }
    if (*slope > -0.5 && *slope < -0.1) Mark(start, command::marks::kRisingGround);
    if (std::abs(*slope) >= 0.5) Mark(start, command::marks::kSteepGround);
  }
  return command::Outcome::Done;
}

// Runs a command body; a drawing failure shows its description and ends the command where it
// stands.
template <typename Body>
command::Outcome Guarded(acad::AcadContext& context, Body body) {
  if (!RequireDrawingAndApplication(context)) return command::Outcome::Stopped;
  return command::Guard(context.feedback, body);
}

}  // namespace

command::Outcome InterpolateGroundElevations(acad::AcadContext& context,
                                             const std::string& sewerLayer,
                                             std::string_view valueText) {
  return Guarded(context, [&] {
    ElevationRun run(context, support::Val(valueText));
    return run.Run(sewerLayer);
  });
}

command::Outcome ApplyGelvTexts(acad::AcadContext& context, const std::string& sewerLayer) {
  return Guarded(context, [&] {
    GelvRun run(context);
    return run.Run(sewerLayer);
  });
}

}  // namespace duvra::site
