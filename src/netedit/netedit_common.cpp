#include "netedit/netedit_common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/error.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::netedit {

bool SameLayer(std::string_view a, std::string_view b) {
  return support::UpperText(a) == support::UpperText(b);
}

namespace {

// The cell of `value` on 65,536 steps from `low` to `high`; 0 when not finite or no span.
std::uint64_t GridStep(double value, double low, double high) {
  if (!(high > low) || !std::isfinite(value)) return 0;
  const double scaled = (value - low) / (high - low) * 65535.0;
  return static_cast<std::uint64_t>(std::clamp(scaled, 0.0, 65535.0));
}

// The 16 bits of v on the even bits of the result.
std::uint64_t SpreadBits(std::uint64_t v) {
  v = (v | (v << 8)) & 0x00FF00FFull;
  v = (v | (v << 4)) & 0x0F0F0F0Full;
  v = (v | (v << 2)) & 0x33333333ull;
  return (v | (v << 1)) & 0x55555555ull;
}

// Sorts on bits 32 to 63, stably: four passes of a byte each, in time linear in the count where
// a comparison sort grows faster and reads the list many more times.
void SortByUpperHalf(std::vector<std::uint64_t>& values) {
  std::vector<std::uint64_t> other(values.size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<std::size_t, 257> start{};
    for (const std::uint64_t v : values) ++start[((v >> shift) & 0xFF) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const std::uint64_t v : values) other[start[(v >> shift) & 0xFF]++] = v;
    values.swap(other);
  }
}

}  // namespace

void EntityNumbers::Reset(std::size_t expected) {
  first_ = 0;
  // Room for the run's lines among as many other entities again and more, made between them.
  span_ = 4 * expected + 4096;
  support::LargeVector<std::int32_t>().swap(bySequence_);
  bySequence_.reserve(expected + 1);
  others_.Clear();
}

void EntityNumbers::Add(const cad::Entity* entity, std::int32_t number) {
  const std::uint64_t sequence = entity->Sequence();
  if (bySequence_.empty() && others_.Size() == 0) first_ = sequence;
  if (sequence >= first_ && sequence - first_ < span_) {
    const auto at = static_cast<std::size_t>(sequence - first_);
    if (at >= bySequence_.size()) bySequence_.resize(at + 1, 0);
    if (bySequence_[at] == 0) bySequence_[at] = number;
    return;
  }
  others_.Insert(entity, static_cast<std::uint32_t>(number));
}

std::vector<std::uint32_t> PlanOrder(const std::vector<cad::Point3>& points) {
  cad::Box2 bounds;
  for (const cad::Point3& p : points)
    if (std::isfinite(p.x) && std::isfinite(p.y)) bounds.Include(p);
  // Each point's curve position above its own position: sorted on the upper half, a stable sort
  // leaves equal positions in position order.
  std::vector<std::uint64_t> keyed(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const cad::Point3& p = points[k];
    const std::uint64_t curve = SpreadBits(GridStep(p.x, bounds.minX, bounds.maxX)) |
                                (SpreadBits(GridStep(p.y, bounds.minY, bounds.maxY)) << 1);
    keyed[k] = curve << 32 | k;
  }
  SortByUpperHalf(keyed);
  std::vector<std::uint32_t> order(points.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = static_cast<std::uint32_t>(keyed[k]);
  return order;
}

FailurePath::Next FailurePath::Handle(const std::exception& failure, int attempt) {
  ui::Service& ui = context_.ui;
  if (const auto* error = dynamic_cast<const cad::Error*>(&failure)) {
    switch (error->Kind()) {
      case cad::ErrorKind::TypeMismatch:
      case cad::ErrorKind::GenericFailure:
        return Next::Skip;  // a missing record: the step's own rule decides what follows
      case cad::ErrorKind::Overflow:
        context_.feedback.ShowMessage(error->Description());
        context_.feedback.ShowMessage(kOverflowMessage);
        return Next::End;
      case cad::ErrorKind::NoDocument: context_.feedback.LogText(kDocumentNotActive); break;
      default: break;
    }
  }
  context_.feedback.ShowMessage(acad::FailureText(failure));
  const bool mayRetry = attempt < kMaxAttempts;
  // Retry is a question; the last attempt only says it.
  const ui::MessageAnswer answer = mayRetry
                                       ? ui.message(kMatchError, ui::MessageButtons::RetryCancel)
                                       : context_.feedback.ShowMessage(kMatchError);
  context_.feedback.LogText(kMatchError);
  if (mayRetry && answer == ui::MessageAnswer::Retry) return Next::Retry;
  context_.feedback.SetStatusText("Error");
  return Next::End;
}

ScratchSet::~ScratchSet() {
  if (set_ == nullptr || set_->IsDeleted() || document_.IsClosed()) return;
  try {
    set_->Delete();
  } catch (const cad::Error&) {
    // the drawing went away with it
  }
}

cad::SelectionSet& ScratchSet::Fresh() {
  if (set_ == nullptr || set_->IsDeleted()) {
    set_ = &acad::AddSelectionSet(document_, name_);
  } else {
    set_->Clear();
  }
  return *set_;
}

namespace {

constexpr std::string_view kStateDictionary = "mhname";
constexpr std::string_view kStateKey = "duvratag";

// The state record (made when missing): item 0 the state, item 1 the count, both texts.
cad::XRecord& ManholeStateRecord(acad::DrawingSession& session) {
  acad::OpenXRecord(session, kStateDictionary, kStateKey);
  cad::DbObject& object =
      session.acadDoc->Dictionaries().Item(kStateDictionary).GetObject(kStateKey);
  auto* record = dynamic_cast<cad::XRecord*>(&object);
  if (record == nullptr) cad::Raise(cad::ErrorKind::TypeMismatch, "Type mismatch");
  return *record;
}

}  // namespace

void RecordManholeNamingState(acad::DrawingSession& session, std::string_view state,
                              std::int64_t count) {
  ManholeStateRecord(session).SetXRecordData(
      {2, 2}, {cad::Value(std::string(state)),
               cad::Value(support::NumberText(static_cast<long long>(count)))});
}

std::optional<std::string> ManholeNamingState(acad::DrawingSession& session) {
  const cad::XRecordData state = ManholeStateRecord(session).GetXRecordData();
  if (!state.Present()) return std::nullopt;
  return state.Text(0);
}

}  // namespace duvra::netedit
