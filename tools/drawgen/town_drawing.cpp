#include "drawgen/town_drawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <string>
#include <utility>

#include "acad/connect.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "cad/tables.h"
#include "support/geometry.h"

namespace duvra::drawgen {
namespace {

// splitmix64: fully specified, so a seed gives the same town with every compiler and library
// (the standard distributions are not portable).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
  }
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  bool Coin() { return (Next() >> 63) != 0; }
  template <class T>
  void Shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[Below(i)]);
  }

 private:
  std::uint64_t state_;
};

// Plan coordinates of the town's south-west street corner: a local survey grid.
constexpr double kOriginX = 5000.0;
constexpr double kOriginY = 5000.0;
constexpr double kOutfallReach = 40.0;  // outfall sewers run this far south of the last street
constexpr double kZoneMargin = 15.0;    // zone outline beyond the outermost manholes
constexpr double kSpotOffset = 5.0;     // spot levels on two corners of each crossing
constexpr double kBaseGround = 100.0;   // ground level at the outfalls
constexpr double kGroundFall = 0.01;    // terrain falls 10 m per km toward the nearest outfall

struct Edge {
  int a = 0, b = 0;  // node indices
};

constexpr double kHeadGap = 1.5;  // a head manhole this far short of the crossing it faces

struct StreetGrid {
  int columns = 0, rows = 0;
  std::vector<double> columnX, rowY;  // street axes
  std::vector<cad::Point3> nodes;     // manhole positions, z = 0 (no ground level yet)
  std::vector<Edge> edges;            // every street segment between two crossings

  int Node(int column, int row) const { return row * columns + column; }
};

std::int64_t EdgeCount(int columns, int rows) {
  return std::int64_t(columns - 1) * rows + std::int64_t(columns) * (rows - 1);
}

// Nearly square grid with room for `streetLines` street segments when a spanning tree of it
// takes about three fifths of them.
std::pair<int, int> GridSize(std::int64_t streetLines) {
  const double nodes = static_cast<double>(streetLines) / 1.6;
  int columns = std::max(3, static_cast<int>(std::ceil(std::sqrt(nodes * 1.25))));
  int rows = std::max(3, static_cast<int>(std::ceil(nodes / columns)));
  while (EdgeCount(columns, rows) < streetLines) (columns <= rows ? columns : rows) += 1;
  return {columns, rows};
}

StreetGrid LayOutStreets(std::int64_t streetLines, Random& random) {
  StreetGrid grid;
  std::tie(grid.columns, grid.rows) = GridSize(streetLines);
  // Blocks of 35 to 55 m, as an old town grows.
  double x = kOriginX;
  for (int c = 0; c < grid.columns; ++c, x += random.Uniform(35.0, 55.0)) grid.columnX.push_back(x);
  double y = kOriginY;
  for (int r = 0; r < grid.rows; ++r, y += random.Uniform(35.0, 50.0)) grid.rowY.push_back(y);
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      grid.nodes.push_back({grid.columnX[c] + random.Uniform(-2.0, 2.0),
                            grid.rowY[r] + random.Uniform(-2.0, 2.0), 0.0});
    }
  }
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      if (c + 1 < grid.columns) grid.edges.push_back({grid.Node(c, r), grid.Node(c + 1, r)});
      if (r + 1 < grid.rows) grid.edges.push_back({grid.Node(c, r), grid.Node(c, r + 1)});
    }
  }
  return grid;
}

double Distance2d(const cad::Point3& p, const cad::Point3& q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

// A sewer between two crossings; `headGap` leaves the head end short of its crossing.
struct Sewer {
  int from = 0, to = 0;  // `to` is the crossing it is connected at when gapped
  bool headGap = false;
};

// Every manhole has one line leaving it, so the sewers of the street grid form a tree rooted at
// the outfalls: the shortest routes along the streets (lengths jittered, so that the routes
// wander as real ones do). Streets off the tree get a sewer too, connected at the crossing
// nearer the outfall along the tree and ending at a head manhole just short of the other one.
std::vector<Sewer> ChooseSewers(const StreetGrid& grid, const std::vector<int>& outfallNodes,
                                std::int64_t streetLines, Random& random) {
  const std::size_t nodeCount = grid.nodes.size();
  std::vector<std::vector<std::pair<int, double>>> streets(nodeCount);
  for (const Edge& e : grid.edges) {
    const double length = Distance2d(grid.nodes[e.a], grid.nodes[e.b]) * random.Uniform(1.0, 1.6);
    streets[e.a].push_back({e.b, length});
    streets[e.b].push_back({e.a, length});
  }
  std::vector<double> route(nodeCount, INFINITY);
  std::vector<int> next(nodeCount, -1);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  for (int node : outfallNodes) {
    route[node] = 0;
    queue.push({0.0, node});
  }
  while (!queue.empty()) {
    const auto [distance, node] = queue.top();
    queue.pop();
    if (distance > route[node]) continue;
    for (const auto& [other, length] : streets[node]) {
      if (distance + length < route[other]) {
        route[other] = distance + length;
        next[other] = node;
        queue.push({route[other], other});
      }
    }
  }
  std::vector<Sewer> chosen, spare;
  for (const Edge& e : grid.edges) {
    if (next[e.a] == e.b) {
      chosen.push_back({e.a, e.b, false});
    } else if (next[e.b] == e.a) {
      chosen.push_back({e.b, e.a, false});
    } else {
      spare.push_back(route[e.a] > route[e.b] ? Sewer{e.a, e.b, true} : Sewer{e.b, e.a, true});
    }
  }
  // The grid is sized so that its tree never needs more lines than asked.
  if (static_cast<std::int64_t>(chosen.size()) > streetLines) {
    throw std::logic_error("street grid too large for the number of lines");
  }
  random.Shuffle(spare);
  for (const Sewer& sewer : spare) {
    if (static_cast<std::int64_t>(chosen.size()) >= streetLines) break;
    chosen.push_back(sewer);
  }
  random.Shuffle(chosen);  // the order in which the lines were drawn
  return chosen;
}

// A hill (positive height) or hollow of the relief, metres.
struct Bump {
  double x = 0, y = 0, height = 0, width = 0;
};

// Hills and hollows of 2 to 6 m, 80 to 200 m across, spread over the town's extent.
std::vector<Bump> ChooseRelief(const StreetGrid& grid, Random& random) {
  std::vector<Bump> bumps;
  const int count = 2 + (grid.columns * grid.rows) / 40;
  for (int k = 0; k < count; ++k) {
    const double sign = k % 2 == 0 ? 1.0 : -1.0;
    bumps.push_back({random.Uniform(grid.columnX.front(), grid.columnX.back()),
                     random.Uniform(grid.rowY.front(), grid.rowY.back()),
                     sign * random.Uniform(2.0, 6.0), random.Uniform(80.0, 200.0)});
  }
  return bumps;
}

// The surveyed terrain: rising away from the nearest outfall, with a gentle swell and the relief.
double GroundAt(double x, double y, const std::vector<cad::Point3>& outfalls,
                const std::vector<Bump>& relief) {
  double nearest = INFINITY;
  for (const cad::Point3& o : outfalls) nearest = std::min(nearest, Distance2d({x, y, 0}, o));
  double z = kBaseGround + kGroundFall * nearest + 0.4 * std::sin(x / 90.0) * std::cos(y / 70.0);
  for (const Bump& b : relief) {
    const double dx = x - b.x, dy = y - b.y;
    z += b.height * std::exp(-(dx * dx + dy * dy) / (b.width * b.width));
  }
  return z;
}

std::string PowerOfTenAbove(std::int64_t n) {
  std::int64_t p = 10;
  while (p <= n) p *= 10;
  return std::to_string(p);
}

void AddSpotLevel(cad::Block& space, double x, double y, double level) {
  cad::Text& text = space.AddText(support::FormatFixed(level, 2), {x, y, 0.0}, 1.0);
  text.SetLayer(kElevationLayer);
}

void AddLine(cad::Block& space, const cad::Point3& from, const cad::Point3& to, const char* layer) {
  space.AddLine(from, to).SetLayer(layer);
}

void Validate(const TownOptions& options) {
  if (options.lineCount < kMinLines || options.lineCount > kMaxLines) {
    throw std::invalid_argument("the number of lines must be between 100 and 100000");
  }
  if (options.outfallCount < 1 || options.outfallCount > 16 ||
      options.outfallCount * 4 > options.lineCount) {
    throw std::invalid_argument("the number of outfalls must be between 1 and 16");
  }
  if (options.zoneCount < 1 || options.zoneCount > 16) {
    throw std::invalid_argument("the number of zones must be between 1 and 16");
  }
}

}  // namespace

double ZoneDensity1(int zone) { return 80.0 + 40.0 * (zone % 5); }
double ZoneDensity2(int zone) { return 1.5 * ZoneDensity1(zone); }

TownSummary DrawTown(cad::Document& document, const TownOptions& options) {
  Validate(options);
  Random random(options.seed);
  const std::int64_t streetLines = options.lineCount - options.outfallCount;
  StreetGrid grid = LayOutStreets(streetLines, random);
  if (grid.columns < options.outfallCount || grid.columns < 2 * options.zoneCount) {
    throw std::invalid_argument("too many outfalls or zones for the size of the town");
  }
  for (const char* layer : {kSewerLayer, kElevationLayer, kZoneLayer, kDensityLayer}) {
    document.Layers().Add(layer);
  }
  // The outfall marks are the program's own "Endblock": the drawing holds the program's standard
  // blocks, as one started from a prepared drawing does.
  acad::DefineStandardBlocks(document);
  cad::Block& space = document.ModelSpace();
  document.BeginBulkLoad();

  // Outfalls: trunk sewers leaving the south street toward the river, spread along it.
  std::vector<int> outfallNodes;
  std::vector<cad::Point3> outfallPoints;
  for (int k = 0; k < options.outfallCount; ++k) {
    const int column = static_cast<int>((k + 0.5) * grid.columns / options.outfallCount);
    const int node = grid.Node(column, 0);
    outfallNodes.push_back(node);
    outfallPoints.push_back({grid.nodes[node].x, grid.nodes[node].y - kOutfallReach, 0.0});
  }

  const std::vector<Sewer> sewers = ChooseSewers(grid, outfallNodes, streetLines, random);

  TownSummary summary;
  summary.columns = grid.columns;
  summary.rows = grid.rows;

  // Street sewers, each drawn from whichever end the hand started at.
  for (const Sewer& sewer : sewers) {
    cad::Point3 from = grid.nodes[sewer.from];
    const cad::Point3 to = grid.nodes[sewer.to];
    if (sewer.headGap) {
      const double t = kHeadGap / Distance2d(from, to);
      from = {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), 0.0};
    }
    if (random.Coin()) {
      AddLine(space, from, to, kSewerLayer);
    } else {
      AddLine(space, to, from, kSewerLayer);
    }
  }
  const std::string nameStride = PowerOfTenAbove(options.lineCount + options.outfallCount);
  for (int k = 0; k < options.outfallCount; ++k) {
    const cad::Point3& street = grid.nodes[outfallNodes[k]];
    const cad::Point3& outfall = outfallPoints[k];
    if (random.Coin()) {
      AddLine(space, street, outfall, kSewerLayer);
    } else {
      AddLine(space, outfall, street, kSewerLayer);
    }
    cad::Insert& block = space.InsertBlock(outfall, kOutfallBlock, 1, 1, 1, 0);
    // Outfall k names its manholes from k times a power of ten above the manhole count.
    for (cad::Attribute* attribute : block.GetAttributes()) {
      attribute->SetTextString(std::to_string(k + 1) + nameStride.substr(1));
    }
  }
  summary.lines = static_cast<std::int64_t>(sewers.size()) + options.outfallCount;
  // Drawn last from the seed, so that a town without relief stays the town it always was.
  const std::vector<Bump> relief =
      options.relief ? ChooseRelief(grid, random) : std::vector<Bump>{};
  summary.outfalls = options.outfallCount;

  // Spot levels at two opposite corners of every crossing and beside every outfall, so that
  // every manhole has surveyed levels close by on both sides.
  summary.lowestGround = INFINITY;
  summary.highestGround = -INFINITY;
  auto spots = [&](const cad::Point3& p) {
    for (double sign : {1.0, -1.0}) {
      const double x = p.x + sign * kSpotOffset, y = p.y + sign * kSpotOffset;
      const double level = GroundAt(x, y, outfallPoints, relief);
      AddSpotLevel(space, x, y, level);
      summary.lowestGround = std::min(summary.lowestGround, level);
      summary.highestGround = std::max(summary.highestGround, level);
      ++summary.elevationTexts;
    }
  };
  for (const cad::Point3& node : grid.nodes) spots(node);
  for (const cad::Point3& outfall : outfallPoints) spots(outfall);

  // Catchment zones: strips of whole street columns. The dividers run through the blocks, well
  // away from the middle of any sewer, and meet the outline at its corners' own segment ends.
  const double west = grid.columnX.front() - kZoneMargin;
  const double east = grid.columnX.back() + kZoneMargin;
  const double south = grid.rowY.front() - kOutfallReach - kZoneMargin;
  const double north = grid.rowY.back() + kZoneMargin;
  std::vector<double> cuts{west};
  std::vector<int> firstColumn{0};
  for (int z = 1; z < options.zoneCount; ++z) {
    const int column = z * grid.columns / options.zoneCount;
    cuts.push_back(grid.columnX[column - 1] +
                   0.3 * (grid.columnX[column] - grid.columnX[column - 1]));
    firstColumn.push_back(column);
  }
  cuts.push_back(east);
  firstColumn.push_back(grid.columns);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    AddLine(space, {cuts[i], south, 0}, {cuts[i + 1], south, 0}, kZoneLayer);
    AddLine(space, {cuts[i + 1], north, 0}, {cuts[i], north, 0}, kZoneLayer);
  }
  for (double x : cuts) AddLine(space, {x, south, 0}, {x, north, 0}, kZoneLayer);

  // Density texts in a block near the middle of each zone, clear of the streets.
  for (int z = 0; z < options.zoneCount; ++z) {
    const int column = (firstColumn[z] + firstColumn[z + 1] - 1) / 2;
    const int row = std::max(0, grid.rows / 2 - 1);
    const double x = grid.columnX[column] + 6.0;
    const double y = (grid.rowY[row] + grid.rowY[std::min(row + 1, grid.rows - 1)]) / 2.0;
    const double hectares = (cuts[z + 1] - cuts[z]) * (north - south) / 10000.0;
    const auto text = [&](const char* stage, double density) {
      return options.populationTexts
                 ? std::string("P") + stage + "=" + support::FormatFixed(density * hectares, 0)
                 : std::string("D") + stage + "=" + support::FormatFixed(density, 0);
    };
    space.AddText(text("1", ZoneDensity1(z)), {x, y + 3.0, 0}, 2.0).SetLayer(kDensityLayer);
    space.AddText(text("2", ZoneDensity2(z)), {x, y - 3.0, 0}, 2.0).SetLayer(kDensityLayer);
  }
  summary.zones = options.zoneCount;

  document.EndBulkLoad();
  return summary;
}

}  // namespace duvra::drawgen
