/*
 * Common ground for the commands that write labels into the plan. CheckAnnotationInput comes first
 * in such a command and settles what the later code takes for granted: an open drawing, a loaded
 * network, arrays long enough and a live entity for each line. The rest helps with the steps that
 * follow, from choosing the document and clearing old labels to turning, inserting and wording the
 * new ones. Refusals are shown as messages, whereas failures in the drawing are thrown to the
 * caller.
 */
#include "annotate/plan_labels.h"

#include "acad/block_attributes.h"
#include "acad/records.h"
#include "cad/error.h"
#include "cad/packed_xdata.h"
#include "engine/quick_solve.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::annotate {

namespace {

constexpr support::NumberTextStyle kShortStyle{.leadingBlank = false, .leadingZero = true};
// A line's "SEWER" record holds its data once it reaches the status item (as Edit writes it).
constexpr std::size_t kStatusItem = acad::layouts::SewerItem(&model::SewerLine::status);

bool Refuse(acad::AcadContext& context, std::string_view missing) {
  context.feedback.ShowMessage(missing);
  return false;
}

}  // namespace

// The tests run from the general to the particular and stop at the first failure, so the user sees
// one message. Later tests rely on earlier ones: the loop reads the line entities only after their
// array has proved long enough.
bool CheckAnnotationInput(acad::AcadContext& context, Needs needs, bool sewerRecords) {
  const acad::DrawingSession& session = context.session;
  if (!session.connected || !session.DrawingOpen()) return Refuse(context, acad::kNeedDrawing);
  const std::int32_t count = context.network.lineCount;
  if (count <= 0) return Refuse(context, "No network is loaded. Run Get Data first.");
  if (context.panel.excelMode != 0 ||
      session.lineObjects.size() <= static_cast<std::size_t>(count)) {
    return Refuse(context,
                  "The loaded network has no lines in the drawing. Run Get Data on the drawing "
                  "first.");
  }
  if (needs == Needs::SolvedLines &&
      (context.engine.solveState != 2 ||
       context.engine.results.size() <= static_cast<std::size_t>(count) ||
       context.engine.links.size() <= static_cast<std::size_t>(count))) {
    return Refuse(context, std::string(engine::NotSolvedMessage(context.network)));
  }
  for (std::int32_t i = 1; i <= count; ++i) {
    const cad::Line* line = session.LineObject(i);
    if (line == nullptr) {
      return Refuse(context, "Line " + std::to_string(i) +
                                 " is no longer in the drawing. Run Get Data again.");
    }
    // Item indexes start at 0, so a record holds the status item only if its count is greater than
    // that index.
    if (sewerRecords && cad::PackedXData::ItemCount(line->PackedXDataRecords(),
                                                    acad::names::kSewer) <= kStatusItem) {
      return Refuse(context, "Line " + std::to_string(i) +
                                 " has no SEWER data in the drawing. Run Edit and Get Data again.");
    }
  }
  return true;
}

cad::Document& ActivateLineDocument(acad::AcadContext& context) {
  cad::Line* first = context.session.LineObject(1);
  if (first == nullptr) cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
  cad::Document& document = first->Document();
  // Tested before the session is changed, so a failure thrown here leaves the session's document
  // as it was.
  document.CheckOpen();
  context.session.acadDoc = &document;
  document.Activate();
  return document;
}

double LabelDegrees(const cad::Point3& s, const cad::Point3& e) {
  double d = support::SegmentAngle(s.x, s.y, e.x, e.y).degrees;
  // Turns labels of lines that run leftwards: 200 becomes 20 and 135 becomes -45, while exactly 90
  // stays.
  if (d > 90.0 && d < 360.0) d -= 180.0;
  // Turns steep labels back so they read upwards like a vertical one: 92 became -88 above and now
  // becomes -268, the same direction as 92. Results below -180 are therefore normal.
  if (d > -90.0 && d < -85.0) d -= 180.0;
  return d;
}

std::string ShortText(double value) { return support::NumberText(value, kShortStyle); }
std::string ShortText(float value) { return support::NumberText(value, kShortStyle); }

std::string HundredthsText(double x) {
  // Halves go to the even hundredth: 0.125 gives 12.5, then 12, and shows 0.12, while 0.375 gives
  // 38 and shows 0.38.
  return ShortText(support::RoundHalfEven(x * 100.0) / 100.0);
}

cad::Insert& InsertBlock(cad::Block& space, const cad::Point3& at, std::string_view name,
                         double rotation, const std::function<void(cad::Document&)>& define) {
  try {
    return space.InsertBlock(at, name, 1.0, 1.0, 1.0, rotation);
  } catch (const cad::Error& failure) {
    // Only a missing definition with a way to make it leads to a second try, which lies outside
    // the try block so that its failure reaches the caller.
    if (failure.Kind() != cad::ErrorKind::BlockNotDefined || !define) throw;
  }
  define(space.Document());
  return space.InsertBlock(at, name, 1.0, 1.0, 1.0, rotation);
}

std::optional<std::int64_t> EraseMembers(command::Feedback& feedback,
                                         const cad::SelectionSet& set) {
  // Copied so that erasing cannot disturb the walk through the set.
  const std::vector<cad::Entity*> members(set.begin(), set.end());
  const auto total = static_cast<std::int64_t>(members.size());
  std::int64_t k = 0;
  feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (cad::Entity* entity : members) {
    feedback.ReportProgress(++k, total);
    if (!entity->IsErased()) entity->Erase();
    // Esc is tested after each erasure, so at least one member is gone by then. An empty set
    // returns 0, not the empty result that means Esc.
    if (feedback.CancelKeyPressed()) return std::nullopt;
  }
  return total;
}

// Finds a tag's key by the address of its string, not its text, so the strings must stay in place
// while the cache lives. The search starts after the last hit and wraps round, which makes blocks
// with the same attribute order hit at once: with four entries and next_ at 4, the first place
// tried is 0.
std::string_view TagKeys::Of(const cad::Attribute& attribute) {
  const std::string& tag = attribute.TagString();
  const std::size_t count = known_.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = next_ + k < count ? next_ + k : next_ + k - count;
    if (known_[at].first == &tag) {
      next_ = at + 1;
      return known_[at].second;
    }
  }
  // The new entry goes to position `count`, so the next search starts just past it.
  next_ = count + 1;
  return known_.emplace_back(&tag, acad::TagKey(tag)).second;
}

}  // namespace duvra::annotate
