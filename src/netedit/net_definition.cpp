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
#include "cad/prefetch.h"
#include "support/large_tables.h"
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
// The table holds each end's line under a hash of its cell of one unit, four bytes a bucket and
// eight an end, filled in two passes: searches made in the walk's order jump across it, and a table
// this small stays in the cache far longer than the ends themselves would.
class NodeLines {
 public:
  NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run);
  // False when the run's ends lie too far out for the cells: the nodes are then searched in the
  // drawing.
  bool Usable() const { return usable_; }
  // The lines with an end at the node that a selection of its window would give, in its order.
  void Find(const cad::Point3& node, std::vector<cad::Line*>& lines);
  // An end of the line was put on `node`.
  void Moved(cad::Line& line, const cad::Point3& node);
  // Asks for what searching the node will read: the first stage asks for the bucket of its cell,
  // the second (the bucket arrived) for the bucket's ends, the third for their lines.
  void Prefetch(const cad::Point3& node, int stage) const;

 private:
  // Ends at or beyond this size in plan are not placed in cells; those held lie below it, where a
  // double's spacing is under 0.001.
  static constexpr double kLargestCoordinate = 1e12;
  // Cells searched reach this far around a node: wider than coincidence, whatever the rounding.
  static constexpr double kReach = 0.15;
  static constexpr std::uint32_t kNoBucket = 0xFFFFFFFFu;
  static bool Finite(const cad::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
  static std::int64_t CellOf(double v) { return static_cast<std::int64_t>(std::floor(v)); }
  std::uint32_t BucketOf(std::int64_t cx, std::int64_t cy) const;
  // The bucket of the point's end, kNoBucket for a point that coincides with nothing; usable_
  // goes false for a point too far out.
  std::uint32_t BucketOfEnd(const cad::Point3& p);
  // Selected by a crossing window of the sewer layer: the selection's own tests of a line.
  bool Selectable(const cad::Line& line) const;
  // Calls visit(bucket) once for each bucket of the cells within reach of the node.
  template <class Visit>
  void ForEachBucketNear(const cad::Point3& node, Visit visit) const;

  const cad::DbObject& modelSpace_;  // lines (not attributes): their owner is their space
  const cad::Layer* sewerLayer_;
  bool usable_ = true;
  std::uint64_t mask_ = 0;
  support::LargeVector<std::uint32_t> starts_;  // bucket b: ends_[starts_[b], starts_[b + 1])
  support::LargeVector<cad::Line*> ends_;
  std::unordered_map<std::uint32_t, std::vector<cad::Line*>> moved_;  // by bucket
  std::vector<cad::Line*> near_;
};

NodeLines::NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run)
    : modelSpace_(document.ModelSpace()), sewerLayer_(document.Layers().Find(sewerLayer)) {
  const auto n = static_cast<std::size_t>(run.n);
  std::uint64_t buckets = 16;
  while (buckets < n) buckets *= 2;  // about as many as the nodes
  mask_ = buckets - 1;
  // Each end's bucket, so that the second pass reads no line again.
  std::vector<std::uint32_t> bucketOf(2 * n, kNoBucket);
  starts_.assign(buckets + 1, 0);
  for (std::size_t k = 1; k <= n; ++k) {
    const cad::Line* line = run.lines[k];
    if (line == nullptr || line->IsErased()) continue;
    bucketOf[2 * k - 2] = BucketOfEnd(line->StartPoint());
    bucketOf[2 * k - 1] = BucketOfEnd(line->EndPoint());
    for (const std::uint32_t b : {bucketOf[2 * k - 2], bucketOf[2 * k - 1]})
      if (b != kNoBucket) ++starts_[b + 1];
  }
  if (!usable_) return;
  for (std::size_t b = 1; b <= buckets; ++b) starts_[b] += starts_[b - 1];
  ends_.resize(starts_[buckets]);
  // Each bucket's cursor moves from its start to the next one's: shifted back, they are the starts.
  for (std::size_t i = 0; i < bucketOf.size(); ++i)
    if (bucketOf[i] != kNoBucket) ends_[starts_[bucketOf[i]]++] = run.lines[i / 2 + 1];
  for (std::size_t b = buckets; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;
}

std::uint32_t NodeLines::BucketOf(std::int64_t cx, std::int64_t cy) const {
  std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                    (static_cast<std::uint64_t>(cy) + 0x632BE59BD9B4E019ull);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h & mask_);
}

std::uint32_t NodeLines::BucketOfEnd(const cad::Point3& p) {
  if (!Finite(p)) return kNoBucket;
  if (std::abs(p.x) >= kLargestCoordinate || std::abs(p.y) >= kLargestCoordinate) {
    usable_ = false;
    return kNoBucket;
  }
  return BucketOf(CellOf(p.x), CellOf(p.y));
}

template <class Visit>
void NodeLines::ForEachBucketNear(const cad::Point3& node, Visit visit) const {
  // An end held lies below kLargestCoordinate: none is within reach of a node twice as far out.
  if (!Finite(node) || std::abs(node.x) >= 2 * kLargestCoordinate ||
      std::abs(node.y) >= 2 * kLargestCoordinate)
    return;
  std::uint32_t seen[4];
  std::size_t count = 0;
  for (std::int64_t cx = CellOf(node.x - kReach); cx <= CellOf(node.x + kReach); ++cx) {
    for (std::int64_t cy = CellOf(node.y - kReach); cy <= CellOf(node.y + kReach); ++cy) {
      const std::uint32_t b = BucketOf(cx, cy);
      if (std::find(seen, seen + count, b) != seen + count) continue;
      seen[count++] = b;
      visit(b);
    }
  }
}

bool NodeLines::Selectable(const cad::Line& line) const {
  if (line.IsErased() || sewerLayer_ == nullptr || &line.LayerObject() != sewerLayer_ ||
      !sewerLayer_->IsShown() || line.Owner() != &modelSpace_) {
    return false;
  }
  // The plan index holds no box that is not finite.
  return Finite(line.StartPoint()) && Finite(line.EndPoint());
}

void NodeLines::Find(const cad::Point3& node, std::vector<cad::Line*>& lines) {
  near_.clear();
  ForEachBucketNear(node, [&](std::uint32_t b) {
    near_.insert(near_.end(), ends_.begin() + starts_[b], ends_.begin() + starts_[b + 1]);
    if (moved_.empty()) return;
    if (const auto moved = moved_.find(b); moved != moved_.end())
      near_.insert(near_.end(), moved->second.begin(), moved->second.end());
  });
  // A line without an end at the node would be passed over (the buckets hold other cells too).
  lines.clear();
  for (cad::Line* line : near_) {
    if (Selectable(*line) &&
        (Coincide(line->StartPoint(), node) || Coincide(line->EndPoint(), node)))
      lines.push_back(line);
  }
  // In database order, each line once (both its ends may be at the node).
  std::sort(lines.begin(), lines.end(), [](const cad::Line* a, const cad::Line* b) {
    return a->Sequence() != b->Sequence() ? a->Sequence() < b->Sequence() : a < b;
  });
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void NodeLines::Moved(cad::Line& line, const cad::Point3& node) {
  if (!usable_) return;
  const std::uint32_t b = BucketOfEnd(node);
  if (b != kNoBucket) moved_[b].push_back(&line);
}

void NodeLines::Prefetch(const cad::Point3& node, int stage) const {
  if (!Finite(node) || std::abs(node.x) >= kLargestCoordinate ||
      std::abs(node.y) >= kLargestCoordinate)
    return;
  const std::uint32_t b = BucketOf(CellOf(node.x), CellOf(node.y));
  if (stage == 0) {
    __builtin_prefetch(&starts_[b]);
  } else if (stage == 1) {
    if (starts_[b] < ends_.size()) __builtin_prefetch(&ends_[starts_[b]]);
  } else {
    for (std::uint32_t i = starts_[b]; i < starts_[b + 1]; ++i) cad::PrefetchObject(*ends_[i]);
  }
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

  // False on Esc.
  bool Meet(cad::Line& candidate, ProgressMeter& progress);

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

bool NodeVisit::Meet(cad::Line& candidate, ProgressMeter& progress) {
  progress.Show(queueIndex_, run_.n);
  const std::int32_t m = run_.NumberOf(candidate);
  if (m == 0) return true;  // a line without a number in this run is passed over
  cad::Point3 a = candidate.StartPoint();
  cad::Point3 b = candidate.EndPoint();
  const auto reached = [&] { return run_.lineReached[static_cast<std::size_t>(m)] != 0; };
  if (Coincide(a, node_) && m != receiving_ && !reached()) {
    Reverse(candidate);  // drawn leaving the node: it drains into it instead
    a = candidate.StartPoint();
    b = candidate.EndPoint();
  }
  if (!Coincide(b, node_) && !Coincide(a, node_)) return true;
  if (m == receiving_) return true;
  if (!reached()) {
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
  const auto at = [](std::int32_t k) { return static_cast<std::size_t>(k); };
  run_.Reach(m);
  if (SnapEnd(line, node_)) nodeLines_.Moved(line, node_);
  const double length = line.Length();
  run_.pathLength[at(m)] = static_cast<float>(length + run_.pathLength[at(receiving_)]);
  const float slope = FallToward(a, b, length);
  run_.lineFallMargin[at(m)] = static_cast<float>(length * (slope - kFirstReachMinSlope));
  run_.pathFallMargin[at(m)] =
      NextPathFallMargin(run_.pathFallMargin[at(receiving_)], run_.lineFallMargin[at(m)]);
}

void NodeVisit::RerouteTest(cad::Line& line, std::int32_t m, const cad::Point3& a,
                            const cad::Point3& b) {
  const auto at = [](std::int32_t k) { return static_cast<std::size_t>(k); };
  const double length = line.Length();
  const bool endAtNode = Coincide(b, node_);
  const float slope = endAtNode ? FallToward(a, b, length) : FallToward(b, a, length);
  const float t = static_cast<float>(length * (slope - kRerouteMinSlope));
  const float via = static_cast<float>(run_.pathFallMargin[at(receiving_)]) + t;
  const bool shorterWithMoreFall =
      run_.pathLength[at(m)] > length + run_.pathLength[at(receiving_)] &&
      via > static_cast<float>(run_.pathFallMargin[at(m)]);
  const bool fallFound = run_.pathFallMargin[at(m)] < 0 && via > 0.0f;
  if (!shorterWithMoreFall && !fallFound) return;
  run_.lineFallMargin[at(m)] = t;
  if (!endAtNode) Reverse(line);
  if (SnapEnd(line, node_)) nodeLines_.Moved(line, node_);
  run_.pathFallMargin[at(m)] = NextPathFallMargin(run_.pathFallMargin[at(receiving_)], t);
  run_.pathLength[at(m)] = static_cast<float>(line.Length() + run_.pathLength[at(receiving_)]);
}

// The walk jumps across the drawing from node to node, but its queue says which nodes come next:
// at node k, the line of node k + 16 is asked for, and the buckets, ends and lines a search of the
// nodes k + 12, k + 8 and k + 4 reads, each stage reading what the stage before asked for.
void PrefetchNodesAhead(const NetRun& run, const NodeLines& nodeLines, std::size_t k) {
  const std::size_t queued = run.netQueue.size();
  const auto lineAt = [&](std::size_t i) {
    return run.lines[static_cast<std::size_t>(run.netQueue[i])];
  };
  if (k + 24 < queued)
    __builtin_prefetch(&run.lines[static_cast<std::size_t>(run.netQueue[k + 24])]);
  if (k + 16 < queued) cad::PrefetchObject(*lineAt(k + 16));
  for (const auto& [ahead, stage] : {std::pair{12, 0}, std::pair{8, 1}, std::pair{4, 2}}) {
    if (k + ahead >= queued) continue;
    const cad::Line& line = *lineAt(k + ahead);
    if (!line.IsErased()) nodeLines.Prefetch(line.StartPoint(), stage);
  }
}

}  // namespace

void NetRun::Resize(std::int32_t count) {
  n = count;
  const auto size = static_cast<std::size_t>(count) + 1;
  lines.assign(size, nullptr);
  numberOf.Reset(size);
  lineReached.assign(size, 0);
  netQueue.assign(1, 0);  // entry 0 unused: the queue counts from 1
  netQueue.reserve(size);
  pathLength.assign(size, 0.0f);
  lineFallMargin.assign(size, 0.0f);
  pathFallMargin.assign(size, 0);
}

std::int32_t NetRun::NumberOf(const cad::Entity& line) const { return numberOf.Find(&line); }

void NetRun::Reach(std::int32_t number) {
  netQueue.push_back(number);
  lineReached[static_cast<std::size_t>(number)] = 1;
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
  std::vector<cad::Line*> candidates;  // of each node in turn
  for (std::size_t k = 1; k < run.netQueue.size(); ++k) {
    const bool selected = failures.Run([&] {
      candidates.clear();
      const cad::Point3 node = run.lines[static_cast<std::size_t>(run.netQueue[k])]->StartPoint();
      if (nodeLines.Usable()) {
        // The named set is made (an older one of its name deleted) as the selections made it.
        if (k == 1) scratch.Fresh();
        PrefetchNodesAhead(run, nodeLines, k);
        nodeLines.Find(node, candidates);
        return;
      }
      cad::SelectionSet& set = scratch.Fresh();
      set.Select(cad::SelectMode::kCrossing,
                 {node.x - kNodeHalfWindow, node.y - kNodeHalfWindow, node.z},
                 {node.x + kNodeHalfWindow, node.y + kNodeHalfWindow, node.z}, filter);
      for (cad::Entity* entity : set) candidates.push_back(static_cast<cad::Line*>(entity));
    });
    if (!selected) return Outcome::Stopped;
    NodeVisit visit(context, run, nodeLines, static_cast<std::int32_t>(k));
    for (cad::Line* candidate : candidates) {
      bool goOn = true;
      if (!failures.Run([&] { goOn = visit.Meet(*candidate, progress); })) return Outcome::Stopped;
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
    if (run.lineReached[static_cast<std::size_t>(k)] != 0 || line == nullptr || line->IsErased()) {
      continue;
    }
    context.feedback.MarkErrorAt(line->EndPoint(), command::marks::kNetConnection);
  }
}

}  // namespace duvra::netedit
