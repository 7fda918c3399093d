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
#include "netedit/point_grid.h"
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

// The lines of a node that the walk acts on, found from a table of the run's line ends instead of
// a crossing selection of the node's window per node. Of the lines such a selection gives (those
// of the sewer layer in model space, shown, whose box is in the plan index, crossing the window),
// the walk acts only on those with an end at the node: any other is passed over, and acting on
// one line changes no other. So the lines of the run with an end at the node, taken as the
// selection would take them and in its order (database order), lead the walk to the same result.
// An end moves only onto a node: the ends moved are kept apart, by cell, and searched as well.
class NodeLines {
 public:
  NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run);
  // False when the run's ends lie too far out for the table: the nodes are then searched in the
  // drawing.
  bool Usable() const { return ends_.Usable(); }
  // The lines with an end at the node that a selection of its window would give, in its order.
  void Find(const cad::Point3& node, std::vector<cad::Line*>& lines);
  // An end of line `number` was put on `node`.
  void Moved(std::int32_t number, const cad::Point3& node);

 private:
  struct Cell {
    std::int64_t x, y;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& c) const {
      return std::hash<std::int64_t>{}(c.x * 0x9E3779B97F4A7C15ll ^ c.y);
    }
  };
  // Cells of half a unit, searched 0.15 around a node: wider than coincidence reaches.
  static std::int64_t CellOf(double v) { return static_cast<std::int64_t>(std::floor(v * 2.0)); }
  static constexpr double kMovedReach = 0.15;
  // Selected by a crossing window of the sewer layer: the selection's own tests of a line.
  bool Selectable(const cad::Line& line) const;

  const NetRun& run_;
  const cad::DbObject& modelSpace_;  // lines (not attributes): their owner is their space
  const cad::Layer* sewerLayer_;
  PointGrid ends_;  // point 2k - 1 the start of line k, point 2k its end
  std::unordered_map<Cell, std::vector<std::int32_t>, CellHash> moved_;
  std::vector<std::int32_t> near_;
};

NodeLines::NodeLines(cad::Document& document, const std::string& sewerLayer, const NetRun& run)
    : run_(run), modelSpace_(document.ModelSpace()),
      sewerLayer_(document.Layers().Find(sewerLayer)) {
  const auto lineOf = [&](std::int32_t point) {
    return run.lines[static_cast<std::size_t>((point + 1) / 2)];
  };
  ends_.Build(
      2 * static_cast<std::size_t>(run.n) + 1,
      [&](std::int32_t point) {
        const cad::Line& line = *lineOf(point);
        return point % 2 == 1 ? line.StartPoint() : line.EndPoint();
      },
      [&](std::int32_t point) {
        const cad::Line* line = lineOf(point);
        return line != nullptr && !line->IsErased();
      });
}

bool NodeLines::Selectable(const cad::Line& line) const {
  if (line.IsErased() || sewerLayer_ == nullptr || &line.LayerObject() != sewerLayer_ ||
      !sewerLayer_->IsShown() || line.Owner() != &modelSpace_) {
    return false;
  }
  // The plan index holds no box that is not finite.
  const cad::Point3 a = line.StartPoint(), b = line.EndPoint();
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

void NodeLines::Find(const cad::Point3& node, std::vector<cad::Line*>& lines) {
  lines.clear();
  ends_.Near(node, near_);
  for (std::int32_t& point : near_) point = (point + 1) / 2;
  if (!moved_.empty() && std::isfinite(node.x) && std::isfinite(node.y)) {
    for (std::int64_t x = CellOf(node.x - kMovedReach); x <= CellOf(node.x + kMovedReach); ++x) {
      for (std::int64_t y = CellOf(node.y - kMovedReach); y <= CellOf(node.y + kMovedReach); ++y) {
        const auto cell = moved_.find({x, y});
        if (cell != moved_.end())
          near_.insert(near_.end(), cell->second.begin(), cell->second.end());
      }
    }
  }
  for (const std::int32_t number : near_) {
    cad::Line* line = run_.lines[static_cast<std::size_t>(number)];
    if (Selectable(*line)) lines.push_back(line);
  }
  // In database order, each line once (both its ends may be at the node).
  std::sort(lines.begin(), lines.end(), [](const cad::Line* a, const cad::Line* b) {
    return a->Sequence() != b->Sequence() ? a->Sequence() < b->Sequence() : a < b;
  });
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void NodeLines::Moved(std::int32_t number, const cad::Point3& node) {
  if (!Usable()) return;
  moved_[{CellOf(node.x), CellOf(node.y)}].push_back(number);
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
  if (SnapEnd(line, node_)) nodeLines_.Moved(m, node_);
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
  if (SnapEnd(line, node_)) nodeLines_.Moved(m, node_);
  run_.pathFallMargin[at(m)] = NextPathFallMargin(run_.pathFallMargin[at(receiving_)], t);
  run_.pathLength[at(m)] = static_cast<float>(line.Length() + run_.pathLength[at(receiving_)]);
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
