/*
 * Turns a set of lines into regions and a region back into lines. Line ends are first merged into
 * numbered nodes, and the lines become distinct edges between them. Edges that close no area are
 * marked next, which must come before the tracing of closed walks, as that skips them. The sign of
 * a walk's area then tells a bounded face from an outline: faces become one region apiece, and two
 * or more faces add an outer region made of the outlines. Node and edge numbers are positions in
 * shared vectors, so those vectors must not be reordered between the steps.
 */
#include "cad/region_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "cad/document.h"
#include "cad/error.h"

namespace duvra::cad {

namespace {

// Stands for a node not yet visited, a search root without a parent edge, or a half-edge that
// belongs to no walk.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct Edge {
  std::size_t from = 0, to = 0;
  std::size_t curveIndex = 0;  // smallest index of the curves that gave this edge
  bool bridge = false;
};

// One closed walk: node sequence and, per step, the edge's curve index.
struct Walk {
  // Step i leaves nodes[i] along the edge of curveIndexes[i] and arrives at nodes[i + 1]; the last
  // step returns to nodes[0], which is not repeated.
  std::vector<std::size_t> nodes;
  std::vector<std::size_t> curveIndexes;
  double signedArea = 0.0;
  std::size_t smallestIndex = 0;
};

// Curve ends merged within the tolerance on a hash grid, so merging stays linear.
class NodeTable {
 public:
  // Coordinates are divided by the tolerance to find their cell, so zero or less is replaced by a
  // tiny positive value.
  explicit NodeTable(double eps) : eps_(eps > 0.0 ? eps : 1e-12) {}

  // Cells are one tolerance wide, so a point within the tolerance lies in the same cell or one of
  // its eight neighbours. The first match wins, not the nearest, and a node keeps the position of
  // its first point, so results depend on the order of the calls: with tolerance 1, x = 0, 0.8,
  // 1.6 gives two nodes, as 0.8 joins 0 and 1.6 is too far from 0.
  std::size_t NodeOf(const Point3& p) {
    const auto [cx, cy] = CellOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto found = cells_.find(Key(cx + dx, cy + dy));
        if (found == cells_.end()) continue;
        for (std::size_t node : found->second)
          if (PlanDistance(points_[node], p) <= eps_) return node;
      }
    points_.push_back(p);
    cells_[Key(cx, cy)].push_back(points_.size() - 1);
    return points_.size() - 1;
  }
  const std::vector<Point3>& Points() const { return points_; }

 private:
  // Converting a double outside the integer's range is undefined. The limit also leaves room for
  // the neighbour offsets of NodeOf.
  static std::int64_t Clamp(double v) {
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(std::floor(v), -kLimit, kLimit));
  }
  std::pair<std::int64_t, std::int64_t> CellOf(const Point3& p) const {
    return {Clamp(p.x / eps_), Clamp(p.y / eps_)};
  }
  // Different cells may share a key. Their nodes then share a list, which does no harm because
  // NodeOf compares real distances.
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(y);
  }
  double eps_;
  std::vector<Point3> points_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// Both directions of an edge give one key: nodes 7 and 3 pack as 3 in the high half and 7 in the
// low. Keys stay unique while node numbers fit 32 bits.
std::uint64_t PairKey(std::size_t a, std::size_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) ^ static_cast<std::uint64_t>(b);
}

// Edges of the lines: zero-length ones dropped, a line drawn twice kept once.
std::vector<Edge> CollectEdges(const std::vector<Entity*>& curves, NodeTable& nodes) {
  std::vector<Edge> edges;
  std::unordered_map<std::uint64_t, std::size_t> byEnds;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const Entity* curve = curves[i];
    if (curve == nullptr || curve->Type() != EntityType::Line)
      Raise(ErrorKind::InvalidInput, "A region is made from lines only");
    const auto& line = static_cast<const Line&>(*curve);
    const std::size_t a = nodes.NodeOf(line.StartPoint());
    const std::size_t b = nodes.NodeOf(line.EndPoint());
    if (a == b) continue;
    // Curves are taken in rising order and emplace keeps an existing entry, so the edge retains
    // the smallest index among its duplicates.
    const auto [it, added] = byEnds.emplace(PairKey(a, b), edges.size());
    if (added) edges.push_back({a, b, i, false});
  }
  return edges;
}

// Bridges (dangling lines included) close no area: found by an iterative depth-first search.
void MarkBridges(std::vector<Edge>& edges, const std::vector<std::vector<std::size_t>>& incident,
                 std::size_t nodeCount) {
  // `order` is the visit number of a node; `low` is the smallest visit number found reachable from
  // its subtree without the edge that led into it.
  std::vector<std::size_t> order(nodeCount, kNone), low(nodeCount, 0);
  std::size_t counter = 0;
  struct Frame {
    std::size_t node, parentEdge, next;
  };
  std::vector<Frame> stack;
  for (std::size_t root = 0; root < nodeCount; ++root) {
    if (order[root] != kNone) continue;
    order[root] = low[root] = counter++;
    stack.push_back({root, kNone, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < incident[frame.node].size()) {
        const std::size_t e = incident[frame.node][frame.next++];
        // Going back along the arrival edge would make it look like part of a cycle, and no bridge
        // would ever be found.
        if (e == frame.parentEdge) continue;
        const std::size_t other = edges[e].from == frame.node ? edges[e].to : edges[e].from;
        if (order[other] == kNone) {
          order[other] = low[other] = counter++;
          // This may move the stack's memory, so `frame` must not be used afterwards.
          stack.push_back({other, e, 0});
        } else {
          low[frame.node] = std::min(low[frame.node], order[other]);
        }
        continue;
      }
      const Frame done = frame;
      stack.pop_back();
      if (!stack.empty()) {
        const std::size_t parent = stack.back().node;
        low[parent] = std::min(low[parent], low[done.node]);
        // Nothing below the edge reaches the parent or beyond by another way. For a triangle 0-1-2
        // with a tail 2-3 visited in that order, low[3] = 3 exceeds order[2] = 2, so the tail is a
        // bridge; low[2] = 0 does not exceed order[1] = 1.
        if (low[done.node] > order[parent]) edges[done.parentEdge].bridge = true;
      }
    }
  }
}

// Shoelace formula: the unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1; walked the
// other way it gives -1.
double SignedArea(const std::vector<std::size_t>& loop, const std::vector<Point3>& points) {
  double twice = 0.0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Point3& p = points[loop[i]];
    const Point3& q = points[loop[(i + 1) % loop.size()]];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2.0;
}

// Every closed walk of the graph without its bridges, each face on the left of its walk:
// bounded faces come out counter-clockwise, the outside of each connected part clockwise.
std::vector<Walk> TraceWalks(const std::vector<Edge>& edges, const std::vector<Point3>& points) {
  // Half-edge h: edge h / 2, from its start when h is even.
  auto tail = [&](std::size_t h) { return h % 2 == 0 ? edges[h / 2].from : edges[h / 2].to; };
  auto head = [&](std::size_t h) { return h % 2 == 0 ? edges[h / 2].to : edges[h / 2].from; };
  std::vector<std::vector<std::size_t>> outgoing(points.size());
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (edges[e].bridge) continue;
    outgoing[edges[e].from].push_back(2 * e);
    outgoing[edges[e].to].push_back(2 * e + 1);
  }
  // Rank of a half-edge among those leaving its tail, by angle. Bridge halves keep kNone, which
  // keeps them from starting a walk.
  std::vector<std::size_t> position(2 * edges.size(), kNone);
  for (std::size_t n = 0; n < points.size(); ++n) {
    auto& out = outgoing[n];
    auto angle = [&](std::size_t h) {
      const Point3& a = points[tail(h)];
      const Point3& b = points[head(h)];
      return std::atan2(b.y - a.y, b.x - a.x);
    };
    std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
      const double aa = angle(a), ab = angle(b);
      return aa != ab ? aa < ab : a < b;
    });
    for (std::size_t i = 0; i < out.size(); ++i) position[out[i]] = i;
  }
  // After arriving at a node, leave by the edge clockwise-next to the one arrived along.
  auto next = [&](std::size_t h) {
    // The twin leaves the node just reached, so its rank is known there. With exits at 0, 90 and
    // 180 degrees, arriving eastward has its twin at 180, rank 2, and leaves by rank 1, at 90: the
    // sharpest left turn. Adding the size first keeps rank 0 from wrapping below zero.
    const std::size_t twin = h ^ 1U;
    const auto& out = outgoing[head(h)];
    return out[(position[twin] + out.size() - 1) % out.size()];
  };

  std::vector<Walk> walks;
  std::vector<bool> used(2 * edges.size(), false);
  for (std::size_t start = 0; start < 2 * edges.size(); ++start) {
    if (used[start] || position[start] == kNone) continue;
    Walk walk;
    walk.smallestIndex = std::numeric_limits<std::size_t>::max();
    // Distinct half-edges have distinct successors, so the walk can only close at `start`. It may
    // pass a node twice where loops touch at a point.
    for (std::size_t h = start; !used[h]; h = next(h)) {
      used[h] = true;
      walk.nodes.push_back(tail(h));
      walk.curveIndexes.push_back(edges[h / 2].curveIndex);
      walk.smallestIndex = std::min(walk.smallestIndex, edges[h / 2].curveIndex);
    }
    walk.signedArea = SignedArea(walk.nodes, points);
    walks.push_back(std::move(walk));
  }
  return walks;
}

// The walk turned counter-clockwise and started at its edge of the smallest curve index.
std::vector<Point3> LoopOf(Walk walk, const std::vector<Point3>& points) {
  if (walk.signedArea < 0.0) {
    // Reversed, the step from node i runs to node i - 1 along the edge of step i - 1.
    std::vector<std::size_t> nodes, indexes;
    const std::size_t n = walk.nodes.size();
    for (std::size_t k = 0; k < n; ++k) {
      // For n = 4 the nodes come out as 0, 3, 2, 1 and the steps as 3, 2, 1, 0.
      const std::size_t i = (n - k) % n;
      nodes.push_back(walk.nodes[i]);
      indexes.push_back(walk.curveIndexes[(i + n - 1) % n]);
    }
    walk.nodes = std::move(nodes);
    walk.curveIndexes = std::move(indexes);
  }
  const auto first = static_cast<std::size_t>(
      std::min_element(walk.curveIndexes.begin(), walk.curveIndexes.end()) -
      walk.curveIndexes.begin());
  std::vector<Point3> loop;
  loop.reserve(walk.nodes.size());
  for (std::size_t k = 0; k < walk.nodes.size(); ++k)
    loop.push_back(points[walk.nodes[(first + k) % walk.nodes.size()]]);
  return loop;
}

}  // namespace

std::vector<Region*> AddRegion(Block& space, const std::vector<Entity*>& curves) {
  NodeTable nodes(space.Document().Options().epsilon);
  std::vector<Edge> edges = CollectEdges(curves, nodes);
  const std::vector<Point3>& points = nodes.Points();
  // Sized only now, since CollectEdges is what creates the nodes.
  std::vector<std::vector<std::size_t>> incident(points.size());
  for (std::size_t e = 0; e < edges.size(); ++e) {
    incident[edges[e].from].push_back(e);
    incident[edges[e].to].push_back(e);
  }
  MarkBridges(edges, incident, points.size());

  std::vector<Walk> faces, outsides;
  for (Walk& walk : TraceWalks(edges, points)) {
    if (walk.signedArea > 0.0)
      faces.push_back(std::move(walk));
    else if (walk.signedArea < 0.0)
      outsides.push_back(std::move(walk));
  }
  // Raised before the block has been touched, as are the errors of CollectEdges.
  if (faces.empty()) Raise(ErrorKind::InvalidInput, "The curves enclose no area");
  // A curve can border two faces, so both may have the same smallest index; the smaller area then
  // goes first.
  std::sort(faces.begin(), faces.end(), [](const Walk& a, const Walk& b) {
    return a.smallestIndex != b.smallestIndex ? a.smallestIndex < b.smallestIndex
                                              : a.signedArea < b.signedArea;
  });
  std::sort(outsides.begin(), outsides.end(),
            [](const Walk& a, const Walk& b) { return a.smallestIndex < b.smallestIndex; });

  std::vector<Region*> regions;
  for (const Walk& face : faces)
    regions.push_back(&space.AddRegionFromLoops({LoopOf(face, points)}));
  // A single face has the same outline as the outside, so an outer region would only repeat it.
  // Two squares sharing a side give three regions, the outer one last. A square lying apart inside
  // another is not cut out of it: both become whole regions, and the outer one gets two loops.
  if (faces.size() >= 2) {
    std::vector<std::vector<Point3>> loops;
    for (const Walk& outside : outsides) loops.push_back(LoopOf(outside, points));
    Region& outer = space.AddRegionFromLoops(std::move(loops));
    outer.SetOuter(true);
    regions.push_back(&outer);
  }
  return regions;
}

// A loop of n points gives n lines, the last one back to its first point. The region is not erased
// here, and a side shared by two regions comes out once for each region exploded.
std::vector<Line*> ExplodeRegion(Region& region) {
  Block& space = region.OwnerBlock();
  const std::string layer = region.Layer();
  const int color = region.Color();
  std::vector<Line*> lines;
  for (const auto& loop : region.Loops()) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      Line& line = space.AddLine(loop[i], loop[(i + 1) % loop.size()]);
      line.SetLayer(layer);
      line.SetColor(color);
      lines.push_back(&line);
    }
  }
  return lines;
}

}  // namespace duvra::cad
