#include "netedit/lateral_order.h"

#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/making_on_layer.h"
#include "cad/packed_xdata.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"
#include "netedit/lateral_ranking.h"
#include "netedit/match_network.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr std::size_t kLateralNameItem = acad::layouts::SewerItem(&model::SewerLine::lateralName);
constexpr std::string_view kTextLayer = "latral";
// Lines made again, or texts written, between two Esc polls: a few microseconds each, so that a
// stretch stays near a millisecond while the poll costs nothing that shows.
constexpr std::size_t kItemsPerPoll = 256;

// Whether the Esc poll falls on the `done`-th item (counted from 0): every kItemsPerPoll items,
// not at the first, so that a network of a few lines is polled where it always was.
bool PollDue(std::size_t done) { return done > 0 && done % kItemsPerPoll == 0; }

class LateralOrder {
 public:
  explicit LateralOrder(LateralRun& run) : run_(run), ui_(run.ui) {}

  // Esc while the names are logged puts the laterals back, named, as Esc while they are made
  // again does.
  Outcome SortByHeadNames();
  void RenameByOutfall();
  void RenameFlat();
  Outcome Recreate();
  Outcome WriteTexts();

 private:
  // Calls `visit` for the last line of lateral b and every main upstream line above it.
  template <typename Visit>
  void UpFromLast(std::int32_t b, Visit visit) {
    LateralRun::Walk walk(run_);
    for (std::int32_t m = run_.LateralRow(b).last; m != 0; m = run_.MainUp(m)) {
      walk.Step(m);
      visit(m);
    }
  }
  cad::Line& Recreated(cad::Line& old, std::int32_t m);
  struct Moved {
    cad::Line* old;
    cad::Line* copy;
    cad::Layer* layer;
    std::int32_t number;  // in the run
  };
  // The laterals left as they were: the new lines go, the old ones come back to their layers, and
  // every line of a lateral, moved or `notMoved`, takes its name on its old line.
  void PutBack(const std::vector<Moved>& moved, std::span<const std::int32_t> notMoved);
  // Esc before the laterals stand made again: the Esc convention, then PutBack.
  Outcome CancelRebuild(const std::vector<Moved>& moved, std::span<const std::int32_t> notMoved);
  void EraseOldTexts();
  // The lateral name of every loaded line as a text beside it; false when Esc stopped it.
  bool WriteNewTexts();
  // The lines of the laterals, lateral by lateral in the table's order, each lateral's from its
  // head down or, building up, from its last line up.
  std::vector<std::int32_t> BuildOrder() const;

  LateralRun& run_;
  ui::Service& ui_;
  // One list of each record for every line made again, which keeps its memory.
  cad::XData maa_;
  cad::XData sewer_;
};

Outcome LateralOrder::SortByHeadNames() {
  command::Feedback& feedback = run_.context.feedback;
  feedback.SetStatusText("Set lateral ");
  run_.orderings->headNameOrder(run_.laterals, run_.names);
  // A line of the log costs the window more than a line made again costs the drawing.
  for (std::int32_t i = 1; i <= run_.branchCount; ++i) {
    if (PollDue(static_cast<std::size_t>(i - 1)) && feedback.CancelKeyPressed())
      return CancelRebuild({}, BuildOrder());
    feedback.LogText(run_.Name(run_.LateralRow(i).head));
  }
  return Outcome::Done;
}

void LateralOrder::RenameByOutfall() {
  for (std::int32_t k = 1; k <= run_.n; ++k) {
    if (run_.Down(k) != 0) continue;
    const std::string outfallName = run_.Name(k);
    std::int32_t counter = 0;
    for (std::int32_t b = 1; b <= run_.branchCount; ++b) {
      if (!run_.Name(run_.LateralRow(b).last).starts_with(outfallName)) continue;
      ++counter;
      const std::string name = outfallName + "-" + support::NumberText(counter);
      UpFromLast(b, [&](std::int32_t m) { run_.Name(m) = name; });
    }
  }
}

void LateralOrder::RenameFlat() {
  if (run_.branchCount == 0) return;
  std::string previous = run_.Name(run_.LateralRow(run_.branchCount).head);
  std::int32_t counter = 1;
  for (std::int32_t b = run_.branchCount; b >= 1; --b) {
    const std::int32_t last = run_.LateralRow(b).last;
    if (run_.Name(last) != previous) {
      ++counter;
      previous = run_.Name(last);
    }
    const std::string name = "L" + support::NumberText(counter);
    UpFromLast(b, [&](std::int32_t m) {
      run_.Name(m) = name;
      if (run_.remade[static_cast<std::size_t>(m)] != 0) return;  // named as it is made again
      cad::Line& line = run_.LineAt(m);
      cad::XData sewer = line.GetXData(acad::names::kSewer);
      acad::RequireItems(sewer, kLateralNameItem, "SEWER");
      sewer.values[kLateralNameItem] = cad::Value(name);
      line.SetXData(std::move(sewer));
    });
  }
}

// A new line in place of the old one with everything the old one carried: every record, colour,
// linetype and the other file properties; on the sewer layer. It takes the records that name it
// (see LateralNaming::WriteRecords): the old line keeps its own, as it goes.
cad::Line& LateralOrder::Recreated(cad::Line& old, std::int32_t m) {
  cad::Line& line = run_.document.ModelSpace().AddLine(old.StartPoint(), old.EndPoint());
  line.CopyXDataFrom(old);
  run_.WriteNamedRecords(line, m, run_.Name(m), maa_, sewer_);
  line.SetLayer(run_.sewerLayer);
  line.SetColor(old.Color());
  line.SetFileProps(std::as_const(old).FileProps());
  return line;
}

// A lateral's lines are those its number was given along, which lie together in the run's list of
// them, from the head down: the walk is not taken again.
std::vector<std::int32_t> LateralOrder::BuildOrder() const {
  std::vector<std::int32_t> order;
  order.reserve(run_.lateralLines.size());
  const bool downward = run_.context.panel.upToDown == 0;
  for (std::int32_t b = 1; b <= run_.branchCount; ++b) {
    const auto lines = run_.LinesOfLateral(run_.LateralOf(run_.LateralRow(b).head));
    if (downward) {
      order.insert(order.end(), lines.begin(), lines.end());
    } else {
      order.insert(order.end(), lines.rbegin(), lines.rend());
    }
  }
  return order;
}

void LateralOrder::PutBack(const std::vector<Moved>& moved,
                           std::span<const std::int32_t> notMoved) {
  // The old lines take the names the new ones were given; a flat renaming reaches them too.
  const bool flat = run_.option.latname == LatnameOption::Flat;
  const auto name = [&](cad::Line& line, std::int32_t m) {
    run_.WriteNamedRecords(line, m, flat ? run_.Name(m) : run_.RecordName(m), maa_, sewer_);
  };
  for (const Moved& line : moved) {
    line.copy->Erase();
    line.old->SetLayer(line.layer->Name());
    name(*line.old, line.number);
  }
  for (const std::int32_t m : notMoved) name(run_.LineAt(m), m);
  // The colours and names written before the stop stay; undo takes the whole command back.
  acad::LogText(
      ui_,
      "The laterals were not rebuilt: the lines keep the colours and lateral names set so far; "
      "Edit > Undo in the drawing window takes the whole command back");
}

Outcome LateralOrder::CancelRebuild(const std::vector<Moved>& moved,
                                    std::span<const std::int32_t> notMoved) {
  command::LeaveReady(run_.context.feedback);
  run_.context.feedback.LogText("Cancel");
  PutBack(moved, notMoved);
  return Outcome::Cancelled;
}

// The old lines wait on layer "temp" while Match numbers the new ones, so that a Match that does
// not finish leaves the drawing as it was: the new lines go and the old ones come back. Esc is
// polled while the lines are made again, and puts them back the same way.
Outcome LateralOrder::Recreate() {
  std::vector<Moved> moved;
  const std::vector<std::int32_t> order = BuildOrder();
  moved.reserve(order.size());
  command::Feedback& feedback = run_.context.feedback;
  // Made on the sewer layer from the start, where it is there already, rather than moved there.
  std::optional<cad::MakingOnLayer> onSewerLayer;
  if (cad::Layer* layer = run_.document.Layers().Find(run_.sewerLayer))
    onSewerLayer.emplace(run_.document, *layer);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The bar stays where the naming left it, as it always has; the poll lets it repaint.
    if (PollDue(i) && feedback.CancelKeyPressed()) {
      onSewerLayer.reset();
      return CancelRebuild(moved, std::span<const std::int32_t>(order).subspan(i));
    }
    const std::int32_t m = order[i];
    cad::Line& old = run_.LineAt(m);
    cad::Line& copy = Recreated(old, m);
    moved.push_back({&old, &copy, &old.LayerObject(), m});
    old.SetLayer(layers::kDuplicates);
  }
  onSewerLayer.reset();
  if (const Outcome matched = MatchNetwork(run_.context, run_.sewerLayer);
      matched != Outcome::Done) {
    PutBack(moved, {});
    // Esc in Match left the panel ready, as Esc does everywhere; a failure leaves "Error".
    if (matched == Outcome::Cancelled) return Outcome::Cancelled;
    feedback.SetStatusText("Error");
    return Outcome::Stopped;
  }
  run_.rebuilt = true;
  // Only the lines this run replaced go; whatever else lies on "temp" stays.
  for (const Moved& line : moved) line.old->Erase();
  return Outcome::Done;
}

void LateralOrder::EraseOldTexts() {
  cad::SelectionSet& texts = acad::AddSelectionSet(run_.document, "TEST_SS1");
  texts.SelectAll(acad::TypeOnLayer("TEXT", kLateralLayer));
  texts.Erase();
  texts.Delete();
}

// The old texts go and the new ones are written as one: Esc while they are written takes the new
// ones back and brings the old ones back, so that the drawing never holds part of the names. A
// failure keeps what was written, as everywhere in the build.
Outcome LateralOrder::WriteTexts() {
  command::Feedback& feedback = run_.context.feedback;
  cad::Transaction texts(run_.document);
  bool written = false;
  try {
    EraseOldTexts();
    written = WriteNewTexts();
  } catch (...) {
    texts.Commit();
    throw;
  }
  if (written) {
    texts.Commit();
    return Outcome::Done;
  }
  texts.Rollback();
  command::LeaveReady(feedback);
  feedback.LogText("Cancel");
  acad::LogText(ui_,
                "The lateral texts were not written: the laterals are rebuilt and named, their "
                "old texts stay; Edit > Undo in the drawing window takes the whole command back");
  return Outcome::Cancelled;
}

bool LateralOrder::WriteNewTexts() {
  command::Feedback& feedback = run_.context.feedback;
  feedback.SetStatusText("Set Latname Text");
  const std::vector<cad::Line*>& lines = run_.context.session.lineObjects;
  const auto n = static_cast<std::int64_t>(lines.size()) - 1;
  cad::Block& space = run_.document.ModelSpace();
  feedback.BeginProgress({command::ProgressPanel::Hidden});
  cad::XData sewer;  // one list for all the lines, which keeps its memory
  std::optional<cad::MakingOnLayer> onTextLayer;  // as the lines on theirs
  if (cad::Layer* layer = run_.document.Layers().Find(kTextLayer))
    onTextLayer.emplace(run_.document, *layer);
  for (std::int64_t k = 1; k <= n; ++k) {
    feedback.ReportProgress(k, n);
    if (PollDue(static_cast<std::size_t>(k - 1)) && feedback.CancelKeyPressed()) return false;
    const cad::Line* line = lines[static_cast<std::size_t>(k)];
    if (line == nullptr) continue;
    cad::PackedXData::CopyRecordStart(line->PackedXDataRecords(), acad::names::kSewer,
                                      kLateralNameItem + 1, sewer);
    const std::string name =
        sewer.Size() > kLateralNameItem ? sewer.Text(kLateralNameItem) : std::string();
    const LateralTextPlace place = LateralTextPlacement(line->StartPoint(), line->EndPoint());
    cad::Text& text = space.AddText(name, place.point, 1.0);
    text.SetLayer(kTextLayer);
    text.SetRotation(place.rotation);
  }
  return true;
}

}  // namespace

LateralTextPlace LateralTextPlacement(const cad::Point3& s, const cad::Point3& e) {
  const support::SegmentAngleResult angle = support::SegmentAngle(s.x, s.y, e.x, e.y);
  const double r = angle.radians;
  double d = angle.degrees;
  if (d > 90 && d < 360) d -= 180;
  if (d > -90 && d < -85) d -= 180;
  // The constants are those the placement has always used (not pi or pi/2).
  const double a = (r > -1.48 && r <= 1.571) ? r + 3.14 : r;
  const double mx = (s.x + e.x) / 2;
  const double my = (s.y + e.y) / 2;
  return {{mx - 5 * std::sin(a), my + 4 * std::cos(a), 0.0}, 3.14159 * d / 180};
}

Outcome OrderAndRecreateLaterals(LateralRun& run) {
  // Nothing here searches the plan index by place: Match finds ends in cells of its own.
  acad::BulkLoad bulk(run.document);
  run.WriteColours();  // the new lines take the old ones' colours
  LateralOrder order(run);
  if (const Outcome sorted = order.SortByHeadNames(); sorted != Outcome::Done) return sorted;
  if (run.option.latname == LatnameOption::ByOutfall) order.RenameByOutfall();
  if (run.option.latname == LatnameOption::Flat) order.RenameFlat();
  if (const Outcome rebuilt = order.Recreate(); rebuilt != Outcome::Done) return rebuilt;
  if (const Outcome written = order.WriteTexts(); written != Outcome::Done) return written;
  command::ShowProgress(run.context.feedback, 0);
  run.context.feedback.LogText("Set Lateral ...");
  return Outcome::Done;
}

}  // namespace duvra::netedit
