#include "netedit/net_definition.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/block.h"
#include "cad/document.h"
#include "cad/tables.h"
#include "netedit/plan_cells.h"
#include "support/large_tables.h"
#include "support/near_heap.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr std::string_view kNodeSetName = "TEST_SSET2";
constexpr double kNodeHalfWindow = 0.5;
constexpr float kFirstReachMinSlope = 0.002f;
constexpr float kRerouteMinSlope = 0.003f;
constexpr std::int32_t kMaxPathFallMargin = 4;

void Reverse(cad::Line& line) { line.SetPoints(line.EndPoint(), line.StartPoint()); }

// Puts the line's end on the node; true when it moved. An end already there to the bit is left
// alone: the drawing is the same either way, and the undo step keeps no copy of a line that did
// not change.
bool SnapEnd(cad::Line& line, const cad::Point3& node) {
  const cad::Point3 end = line.EndPoint();
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  if (same(end.x, node.x) && same(end.y, node.y) && same(end.z, node.z)) return false;
  line.SetEndPoint(node);
  return true;
}

// The lines of a node that the walk acts on, found in a table of the run's line ends instead of
// by a crossing selection of the node's window. Of the lines such a selection gives (those of the
// sewer layer in model space, shown, whose box the plan index holds, crossing the window), the
// walk acts only on those with an end at the node, and acting on one line changes no other: the
// lines of the selection with an end at the node, in its order (database order), lead the walk to
// the same result. An end moves only onto a node; the ends moved are kept apart and searched too.
//
// The table holds each end's line and its number under a hash of every cell of one unit within
// reach of the end (one to four), with a tag of the cell, filled in two passes. A node is then
// searched in its own cell alone: one bucket, whose entries of other cells the tags pass over
// without reading their lines, so that what a search reads can be asked for ahead exactly.
// Searches made in the walk's order jump across the table, and a table this small stays in the
// cache far longer than the ends themselves would.
class NodeLines {
 public:
  struct Found {
    cad::Line* line;
    std::int32_t number;  // in the run
  };
  NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run);
  // False when the run's ends lie too far out for the cells: the nodes are then searched in the
  // drawing.
  bool Usable() const { return usable_; }
  // The lines with an end at the node that a selection of its window would give, in its order.
  void Find(const cad::Point3& node, std::vector<Found>& lines);
  // An end of line `number` was put on `node`.
  void Moved(cad::Line& line, std::int32_t number, const cad::Point3& node);

 private:
  // An end is held in the cells within plan_cells::kReach of it: a node's own cell is one of them
  // for every end at the node, whatever the rounding. Ends not plan_cells::Small are not held.
  // A cell's bucket, and a tag that tells it from the other cells of its bucket but for a chance
  // of one in four billion (the walk then reads a line it passes over).
  struct Place {
    std::uint32_t bucket;
    std::uint32_t cellTag;
  };
  struct End {
    support::NearPointer<cad::Line> line;
    std::uint32_t cellTag;
    std::int32_t number;
  };
  static bool Finite(const cad::Point3& p) { return plan_cells::Finite(p); }
  static std::int64_t CellOf(double v) { return plan_cells::CellOf<1>(v); }
  Place PlaceOf(std::int64_t cx, std::int64_t cy) const;
  // Calls visit(place) for each cell within reach of the end; for none when the end is not
  // finite (it coincides with nothing). usable_ goes false for an end too far out.
  template <class Visit>
  void ForEachCellNear(const cad::Point3& end, Visit visit);
  // The place of the node's cell; false when no end held can be at the node.
  bool NodePlace(const cad::Point3& node, Place& place) const;
  // Selected by a crossing window of the sewer layer: the selection's own tests of a line.
  bool Selectable(const cad::Line& line) const;

  const cad::DbObject& modelSpace_;  // lines (not attributes): their owner is their space
  const cad::Layer* sewerLayer_;
  bool usable_ = true;
  std::uint64_t mask_ = 0;
  support::LargeVector<std::uint32_t> starts_;  // bucket b: ends_[starts_[b], starts_[b + 1])
  support::LargeVector<End> ends_;
  std::unordered_map<std::uint32_t, std::vector<End>> moved_;  // by bucket
};

NodeLines::NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run)
    : modelSpace_(document.ModelSpace()), sewerLayer_(document.Layers().Find(sewerLayer)) {
  const auto n = static_cast<std::size_t>(run.n);
  std::uint64_t buckets = 16;
  while (buckets < n) buckets *= 2;  // about as many as the nodes
  mask_ = buckets - 1;
  // The places of each end's cells in the order of the ends, and how many each end has, so that
  // the second pass reads no line again.
  std::vector<Place> places;
  places.reserve(4 * n);
  std::vector<std::uint8_t> placesOfEnd(2 * n, 0);
  std::vector<std::int32_t> numbers(n + 1, 0);
  starts_.assign(buckets + 1, 0);
  for (std::size_t k = 1; k <= n; ++k) {
    const cad::Line* line = run.lines[k];
    if (line == nullptr || line->IsErased()) continue;
    numbers[k] = run.NumberOf(*line);
    for (std::size_t side = 0; side < 2; ++side) {
      ForEachCellNear(side == 0 ? line->StartPoint() : line->EndPoint(), [&](Place place) {
        places.push_back(place);
        ++starts_[place.bucket + 1];
        ++placesOfEnd[2 * k - 2 + side];
      });
    }
  }
  if (!usable_) return;
  for (std::size_t b = 1; b <= buckets; ++b) starts_[b] += starts_[b - 1];
  ends_.resize(starts_[buckets]);
  // Each bucket's cursor moves from its start to the next one's: shifted back, they are the starts.
  std::size_t next = 0;
  for (std::size_t i = 0; i < placesOfEnd.size(); ++i) {
    for (std::uint8_t c = 0; c < placesOfEnd[i]; ++c) {
      const Place place = places[next++];
      const std::size_t k = i / 2 + 1;
      ends_[starts_[place.bucket]++] = {support::NearPointer(run.lines[k]), place.cellTag,
                                        numbers[k]};
    }
  }
  for (std::size_t b = buckets; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;
}

NodeLines::Place NodeLines::PlaceOf(std::int64_t cx, std::int64_t cy) const {
  const std::uint64_t h = plan_cells::Mix(cx, cy);
  // The buckets are at most 2^32, chosen by the low bits; the tag is the high half.
  return {static_cast<std::uint32_t>(h & mask_), static_cast<std::uint32_t>(h >> 32)};
}

template <class Visit>
void NodeLines::ForEachCellNear(const cad::Point3& end, Visit visit) {
  if (!Finite(end)) return;
  if (!plan_cells::Small(end)) {
    usable_ = false;
    return;
  }
  using plan_cells::kReach;
  for (std::int64_t cx = CellOf(end.x - kReach); cx <= CellOf(end.x + kReach); ++cx)
    for (std::int64_t cy = CellOf(end.y - kReach); cy <= CellOf(end.y + kReach); ++cy)
      visit(PlaceOf(cx, cy));
}

bool NodeLines::NodePlace(const cad::Point3& node, Place& place) const {
  if (plan_cells::FarFromAll(node)) return false;
  place = PlaceOf(CellOf(node.x), CellOf(node.y));
  return true;
}

bool NodeLines::Selectable(const cad::Line& line) const {
  if (line.IsErased() || sewerLayer_ == nullptr || &line.LayerObject() != sewerLayer_ ||
      !sewerLayer_->IsShown() || line.Owner() != &modelSpace_) {
    return false;
  }
  // The plan index holds no box that is not finite.
  return Finite(line.StartPoint()) && Finite(line.EndPoint());
}

void NodeLines::Find(const cad::Point3& node, std::vector<Found>& lines) {
  lines.clear();
  Place place{};
  if (!NodePlace(node, place)) return;
  // A line without an end at the node would be passed over: the cell holds the ends near it.
  const auto take = [&](const End& end) {
    if (end.cellTag != place.cellTag) return;
    cad::Line* line = end.line;
    if (Selectable(*line) &&
        (Coincide(line->StartPoint(), node) || Coincide(line->EndPoint(), node)))
      lines.push_back({line, end.number});
  };
  for (std::uint32_t i = starts_[place.bucket]; i < starts_[place.bucket + 1]; ++i) take(ends_[i]);
  if (!moved_.empty()) {
    if (const auto moved = moved_.find(place.bucket); moved != moved_.end())
      for (const End& end : moved->second) take(end);
  }
  // In database order, each line once (both its ends may be at the node).
  std::sort(lines.begin(), lines.end(), [](const Found& a, const Found& b) {
    return a.line->Sequence() != b.line->Sequence() ? a.line->Sequence() < b.line->Sequence()
                                                    : a.line < b.line;
  });
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const Found& a, const Found& b) { return a.line == b.line; }),
              lines.end());
}

void NodeLines::Moved(cad::Line& line, std::int32_t number, const cad::Point3& node) {
  if (!usable_) return;
  ForEachCellNear(node, [&](Place place) {
    moved_[place.bucket].push_back({support::NearPointer(&line), place.cellTag, number});
  });
}

// Fall of z per unit length toward the node (zero-length lines have none).
float FallToward(const cad::Point3& from, const cad::Point3& to, double length) {
  if (length <= 0.0) return 0.0f;
  return static_cast<float>((from.z - to.z) / length);
}

// One node of the walk: the start point of a reached line and the lines that meet it.
class NodeVisit {
 public:
  NodeVisit(acad::AcadContext& context, NetRun& run, NodeLines& nodeLines, std::int32_t queueIndex)
      : context_(context), run_(run), nodeLines_(nodeLines), queueIndex_(queueIndex),
        receiving_(run.netQueue[static_cast<std::size_t>(queueIndex)]),
        node_(run.lines[static_cast<std::size_t>(receiving_)]->StartPoint()) {}

  // Meets line number m (0: a line of no number in this run); false on Esc.
  bool Meet(cad::Line& candidate, std::int32_t m, ProgressMeter& progress);

 private:
  void FirstReach(cad::Line& line, std::int32_t m, const cad::Point3& a, const cad::Point3& b);
  void RerouteTest(cad::Line& line, std::int32_t m, const cad::Point3& a, const cad::Point3& b);

  acad::AcadContext& context_;
  NetRun& run_;
  NodeLines& nodeLines_;
  std::int32_t queueIndex_;
  std::int32_t receiving_;
  cad::Point3 node_;
};

bool NodeVisit::Meet(cad::Line& candidate, std::int32_t m, ProgressMeter& progress) {
  progress.Show(queueIndex_, run_.n);
  if (m == 0) return true;  // a line without a number in this run is passed over
  cad::Point3 a = candidate.StartPoint();
  cad::Point3 b = candidate.EndPoint();
  if (Coincide(a, node_) && m != receiving_ && !run_.Reached(m)) {
    Reverse(candidate);  // drawn leaving the node: it drains into it instead
    a = candidate.StartPoint();
    b = candidate.EndPoint();
  }
  if (!Coincide(b, node_) && !Coincide(a, node_)) return true;
  if (m == receiving_) return true;
  if (!run_.Reached(m)) {
    FirstReach(candidate, m, a, b);
    return true;
  }
  if (context_.feedback.CancelKeyPressed()) {
    command::LeaveReady(context_.feedback);
    context_.feedback.LogText("Cancel");
    return false;
  }
  RerouteTest(candidate, m, a, b);
  return true;
}

void NodeVisit::FirstReach(cad::Line& line, std::int32_t m, const cad::Point3& a,
                           const cad::Point3& b) {
  run_.Reach(m);
  if (SnapEnd(line, node_)) nodeLines_.Moved(line, m, node_);
  LineWalk& walk = run_.Walk(m);
  const LineWalk& receiving = run_.Walk(receiving_);
  const double length = line.Length();
  walk.pathLength = static_cast<float>(length + receiving.pathLength);
  const float slope = FallToward(a, b, length);
  walk.lineFallMargin = static_cast<float>(length * (slope - kFirstReachMinSlope));
  walk.pathFallMargin = NextPathFallMargin(receiving.pathFallMargin, walk.lineFallMargin);
}

void NodeVisit::RerouteTest(cad::Line& line, std::int32_t m, const cad::Point3& a,
                            const cad::Point3& b) {
  LineWalk& walk = run_.Walk(m);
  const LineWalk& receiving = run_.Walk(receiving_);
  const double length = line.Length();
  const bool endAtNode = Coincide(b, node_);
  const float slope = endAtNode ? FallToward(a, b, length) : FallToward(b, a, length);
  const float t = static_cast<float>(length * (slope - kRerouteMinSlope));
  const float via = static_cast<float>(receiving.pathFallMargin) + t;
  const bool shorterWithMoreFall = walk.pathLength > length + receiving.pathLength &&
                                   via > static_cast<float>(walk.pathFallMargin);
  const bool fallFound = walk.pathFallMargin < 0 && via > 0.0f;
  if (!shorterWithMoreFall && !fallFound) return;
  walk.lineFallMargin = t;
  if (!endAtNode) Reverse(line);
  if (SnapEnd(line, node_)) nodeLines_.Moved(line, m, node_);
  walk.pathFallMargin = NextPathFallMargin(receiving.pathFallMargin, t);
  walk.pathLength = static_cast<float>(line.Length() + receiving.pathLength);
}

}  // namespace

void NetRun::Resize(std::int32_t count) {
  n = count;
  const auto size = static_cast<std::size_t>(count) + 1;
  lines.assign(size, nullptr);
  numberOf.Reset(size);
  netQueue.assign(1, 0);  // entry 0 unused: the queue counts from 1
  netQueue.reserve(size);
  walk.assign(size, LineWalk{});
}

std::int32_t NetRun::NumberOf(const cad::Entity& line) const { return numberOf.Find(&line); }

void NetRun::Reach(std::int32_t number) {
  netQueue.push_back(number);
  Walk(number).reached = true;
}

std::int32_t NextPathFallMargin(std::int32_t receiving, float lineMargin) {
  const float sum = static_cast<float>(receiving) + lineMargin;
  const std::int32_t rounded =
      support::ClampToInt32(support::RoundHalfEven(static_cast<double>(sum)));
  return std::min(rounded, kMaxPathFallMargin);
}

Outcome DefineNet(acad::AcadContext& context, const std::string& sewerLayer, NetRun& run,
                  FailurePath& failures) {
  if (run.netQueue.size() <= 1) {
    context.feedback.ShowMessage(kNoOutfall);
    context.feedback.LogText(kNoOutfall);
    return Outcome::Stopped;
  }
  ProgressMeter progress(context.feedback);
  progress.Reset();
  context.feedback.SetStatusText("Net Define");
  context.feedback.LogText("Net Define");
  progress.Reset();

  cad::Document& document = *context.session.acadDoc;
  const cad::Filter filter = acad::TypeOnLayer("LINE", sewerLayer);
  ScratchSet scratch(document, kNodeSetName);
  NodeLines nodeLines(document, sewerLayer, run);
  // The queue grows while it is walked; every line enters it once, so the walk ends.
  std::vector<NodeLines::Found> candidates;  // of each node in turn
  for (std::size_t k = 1; k < run.netQueue.size(); ++k) {
    const bool selected = failures.Run([&] {
      candidates.clear();
      const cad::Point3 node = run.lines[static_cast<std::size_t>(run.netQueue[k])]->StartPoint();
      if (nodeLines.Usable()) {
        // The named set is made (an older one of its name deleted) as the selections made it.
        if (k == 1) scratch.Fresh();
        nodeLines.Find(node, candidates);
        return;
      }
      cad::SelectionSet& set = scratch.Fresh();
      set.Select(cad::SelectMode::kCrossing,
                 {node.x - kNodeHalfWindow, node.y - kNodeHalfWindow, node.z},
                 {node.x + kNodeHalfWindow, node.y + kNodeHalfWindow, node.z}, filter);
      for (cad::Entity* entity : set)
        candidates.push_back({static_cast<cad::Line*>(entity), run.NumberOf(*entity)});
    });
    if (!selected) return Outcome::Stopped;
    NodeVisit visit(context, run, nodeLines, static_cast<std::int32_t>(k));
    for (const NodeLines::Found& candidate : candidates) {
      bool goOn = true;
      if (!failures.Run([&] { goOn = visit.Meet(*candidate.line, candidate.number, progress); }))
        return Outcome::Stopped;
      if (!goOn) return Outcome::Cancelled;
    }
  }
  return Outcome::Done;
}

void CheckNetConnection(acad::AcadContext& context, const NetRun& run) {
  command::ShowProgress(context.feedback, 0);
  context.feedback.SetStatusText("Check Sewer");
  context.feedback.SetProgressText("");
  for (std::int32_t k = 1; k <= run.n; ++k) {
    const cad::Line* line = run.lines[static_cast<std::size_t>(k)];
    if (run.Reached(k) || line == nullptr || line->IsErased()) {
      continue;
    }
    context.feedback.MarkErrorAt(line->EndPoint(), command::marks::kNetConnection);
  }
}

}  // namespace duvra::netedit
