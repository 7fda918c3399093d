#include "netedit/net_definition.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr std::string_view kNodeSetName = "TEST_SSET2";
constexpr double kNodeHalfWindow = 0.5;
constexpr float kFirstReachMinSlope = 0.002f;
constexpr float kRerouteMinSlope = 0.003f;
constexpr std::int32_t kMaxPathFallMargin = 4;

void Reverse(cad::Line& line) { line.SetPoints(line.EndPoint(), line.StartPoint()); }

// Puts the line's end on the node. An end already there to the bit is left alone: the drawing is
// the same either way, and the undo step keeps no copy of a line that did not change.
void SnapEnd(cad::Line& line, const cad::Point3& node) {
  const cad::Point3 end = line.EndPoint();
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  if (same(end.x, node.x) && same(end.y, node.y) && same(end.z, node.z)) return;
  line.SetEndPoint(node);
}

// Fall of z per unit length toward the node (zero-length lines have none).
float FallToward(const cad::Point3& from, const cad::Point3& to, double length) {
  if (length <= 0.0) return 0.0f;
  return static_cast<float>((from.z - to.z) / length);
}

// One node of the walk: the start point of a reached line and the lines that meet it.
class NodeVisit {
 public:
  NodeVisit(acad::AcadContext& context, NetRun& run, std::int32_t queueIndex)
      : context_(context), run_(run), queueIndex_(queueIndex),
        receiving_(run.netQueue[static_cast<std::size_t>(queueIndex)]),
        node_(run.lines[static_cast<std::size_t>(receiving_)]->StartPoint()) {}

  // False on Esc.
  bool Meet(cad::Line& candidate, ProgressMeter& progress);

 private:
  void FirstReach(cad::Line& line, std::int32_t m, const cad::Point3& a, const cad::Point3& b);
  void RerouteTest(cad::Line& line, std::int32_t m, const cad::Point3& a, const cad::Point3& b);

  acad::AcadContext& context_;
  NetRun& run_;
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
  SnapEnd(line, node_);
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
  SnapEnd(line, node_);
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
  // The queue grows while it is walked; every line enters it once, so the walk ends.
  std::vector<cad::Line*> candidates;  // of each node in turn
  for (std::size_t k = 1; k < run.netQueue.size(); ++k) {
    const bool selected = failures.Run([&] {
      candidates.clear();
      const cad::Point3 node = run.lines[static_cast<std::size_t>(run.netQueue[k])]->StartPoint();
      cad::SelectionSet& set = scratch.Fresh();
      set.Select(cad::SelectMode::kCrossing,
                 {node.x - kNodeHalfWindow, node.y - kNodeHalfWindow, node.z},
                 {node.x + kNodeHalfWindow, node.y + kNodeHalfWindow, node.z}, filter);
      for (cad::Entity* entity : set) candidates.push_back(static_cast<cad::Line*>(entity));
    });
    if (!selected) return Outcome::Stopped;
    NodeVisit visit(context, run, static_cast<std::int32_t>(k));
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
