#include "network_generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace duvra::bench {

namespace {

struct Node {
  int32_t down = -1;         // generated index of the receiving line, -1 at the outfall
  std::vector<int32_t> ups;  // lines ending at this line's start, main line first
  int32_t lateral = 0;
};

void SetCriteria(model::ProjectCriteria& c) {
  c.lpcd1 = 120.0;
  c.lpcd2 = 150.0;
  c.connect1 = 80.0;
  c.connect2 = 100.0;
  c.loadFactor = 1.0;
  c.maxPeakFactor = 4.0;
  c.peakFactor1 = 1.0;
  c.peakFactor2 = 1.0;
  c.minCover = 1.2;
  c.minVelocity = 0.6;
  c.minHD = 0.3;
  c.mhHeadloss = 0.03;
  c.nVariable =
      std::string(1, 'N');  // move-assigned: GCC 12 warns falsely on literal assignment at -O2
  c.infiltrationType = 1;
  c.infiltrationFirst = 10.0;
  c.infiltrationEnd = 20.0;
  c.inflowType = 1.0;
  c.inflowFirst = 5.0;
  c.inflowEnd = 10.0;
  c.qmax1Option = 0;
  c.population1Type = 1;
  c.population2Type = 1;
  for (size_t k = 1; k <= 6; ++k) {
    c.factorRow1[k] = 1.0;
    c.factorRow2[k] = 1.0;
  }
}

void SetDiameterTable(model::NetworkTables& network) {
  const float diameters[] = {200, 250, 300, 350,  400,  500,  600,
                             700, 800, 900, 1000, 1200, 1400, 1600};
  int32_t row = 0;
  for (float d : diameters) {
    model::DiameterRow& r = network.diameterTable[static_cast<size_t>(++row)];
    r.diameter = d;
    r.minSlope = static_cast<float>(0.6 / d);  // 0.003 at 200 mm
    r.maxVelocity = 3.0f;
    r.manningN = 0.013f;
    r.maxHD = d < 400 ? 0.6f : 0.75f;
    r.baseDepth = 1.5f;
    r.costFactor = 1.2f;
    r.pipeConsCost = d * 0.5f;
    r.pipePrice = d * 0.3f;
    r.mhConsCost = 400.0f;
  }
  network.diameterCount = row;
}

// Prefix and number ("MH12"); built by appending, which keeps GCC's -Wrestrict quiet at -O2.
std::string Name(const char* prefix, int32_t number) {
  std::string name(prefix);
  name.append(std::to_string(number));
  return name;
}

// Hills and hollows: a few bumps of 2 to 6 m, some hundreds of metres across, placed by the seed.
class Relief {
 public:
  Relief(std::mt19937& random, bool on) {
    if (!on) return;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 8; ++k) {
      const double sign = k % 2 == 0 ? 1.0 : -1.0;
      bumps_.push_back({(unit(random) - 0.5) * 1200.0, (unit(random) - 0.5) * 1200.0,
                        sign * (2.0 + 4.0 * unit(random)), 120.0 + 200.0 * unit(random)});
    }
  }
  double At(double x, double y) const {
    double z = 0.0;
    for (const Bump& b : bumps_) {
      const double dx = x - b.x, dy = y - b.y;
      z += b.height * std::exp(-(dx * dx + dy * dy) / (b.width * b.width));
    }
    return z;
  }

 private:
  struct Bump {
    double x, y, height, width;
  };
  std::vector<Bump> bumps_;
};

// Tree by generation order: line 0 is the outfall; each later line ends at the start of an
// earlier line that still has room (at most three lines end in one manhole).
std::vector<Node> TreeNodes(int32_t lineCount, std::mt19937& random, const NetworkShape& shape) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Node> nodes(static_cast<size_t>(lineCount));
  std::vector<int32_t> open = {0};
  int32_t lateralCount = 1;
  for (int32_t g = 1; g < lineCount; ++g) {
    // Mostly continue the newest open line (long laterals), sometimes branch off anywhere; an
    // irregular tree branches anywhere as often as it goes on.
    const double goOn = shape.irregular ? 0.35 : 0.8;
    const size_t pick =
        unit(random) < goOn ? open.size() - 1 : static_cast<size_t>(unit(random) * open.size());
    const int32_t down = open[pick];
    Node& receiver = nodes[static_cast<size_t>(down)];
    nodes[static_cast<size_t>(g)].down = down;
    nodes[static_cast<size_t>(g)].lateral =
        receiver.ups.empty() ? receiver.lateral : lateralCount++;
    receiver.ups.push_back(g);
    if (receiver.ups.size() == 3) {
      open[pick] = open.back();
      open.pop_back();
    }
    open.push_back(g);
  }
  return nodes;
}

// Line g ends at the start of line g - 1, all on one lateral.
std::vector<Node> ChainNodes(int32_t lineCount) {
  std::vector<Node> nodes(static_cast<size_t>(lineCount));
  for (int32_t g = 1; g < lineCount; ++g) {
    nodes[static_cast<size_t>(g)].down = g - 1;
    nodes[static_cast<size_t>(g - 1)].ups.push_back(g);
  }
  return nodes;
}

// Trunk lines 0 .. n/2 one after another (line 0 at the outfall), then one-line laterals: lateral
// k ends at the start of trunk line k, after the trunk line that goes on from there. An odd count
// puts a lateral at every trunk junction; an even one leaves the top junction without.
std::vector<Node> CombNodes(int32_t lineCount) {
  std::vector<Node> nodes(static_cast<size_t>(lineCount));
  const int32_t trunkCount = std::min(lineCount, lineCount / 2 + 1);
  for (int32_t g = 1; g < trunkCount; ++g) {
    nodes[static_cast<size_t>(g)].down = g - 1;
    nodes[static_cast<size_t>(g - 1)].ups.push_back(g);
  }
  for (int32_t g = trunkCount; g < lineCount; ++g) {
    const int32_t down = g - trunkCount;
    nodes[static_cast<size_t>(g)].down = down;
    nodes[static_cast<size_t>(g)].lateral = g - trunkCount + 1;
    nodes[static_cast<size_t>(down)].ups.push_back(g);
  }
  return nodes;
}

}  // namespace

double GeneratedDensity1(double x, double y) {
  return 60.0 + 40.0 * (static_cast<int>(std::floor((x + y) / 300.0)) & 3);
}
double GeneratedDensity2(double x, double y) { return 1.5 * GeneratedDensity1(x, y); }

void GenerateNetwork(int32_t lineCount, uint32_t seed, GeneratedNetwork& out,
                     const NetworkShape& shape) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  std::vector<Node> nodes = shape.layout == NetworkLayout::Chain ? ChainNodes(lineCount)
                            : shape.layout == NetworkLayout::Comb
                                ? CombNodes(lineCount)
                                : TreeNodes(lineCount, random, shape);

  // Number upstream first: a post-order walk from the outfall.
  std::vector<int32_t> number(static_cast<size_t>(lineCount), 0);
  {
    int32_t next = 0;
    std::vector<std::pair<int32_t, size_t>> stack = {{0, 0}};
    while (!stack.empty()) {
      auto& [g, child] = stack.back();
      const Node& node = nodes[static_cast<size_t>(g)];
      if (child < node.ups.size()) {
        const int32_t up = node.ups[child++];
        stack.push_back({up, 0});
      } else {
        number[static_cast<size_t>(g)] = ++next;
        stack.pop_back();
      }
    }
  }

  model::NetworkTables& network = out.network;
  network.ResizeSewerLines(lineCount + 11);
  network.lineCount = lineCount;
  network.ResizeOtherSewerLines(1);
  out.state.ResetLineTables(lineCount);
  out.catchments.assign(static_cast<size_t>(lineCount) + 1, GeneratedCatchment{});
  SetDiameterTable(network);
  SetCriteria(out.criteria);
  out.panel = model::PanelState{};
  out.panel.solveMode = std::string(1, 'D');
  out.panel.diaSelect = 3;

  // Geometry from the outfall upwards: a line starts where it ends plus 40..60 m (15..90 m in an
  // irregular tree) in a direction that turns a little along a lateral and by a right angle (or
  // any angle, irregularly) at a junction. The ground rises away from the outfall, over the
  // relief when asked.
  const Relief relief(random, shape.relief);
  std::vector<double> angle(static_cast<size_t>(lineCount), shape.heading);
  std::vector<double> rise(static_cast<size_t>(lineCount), 100.0);  // ground without the relief
  std::vector<int32_t> byGeneration(static_cast<size_t>(lineCount));
  for (int32_t g = 0; g < lineCount; ++g)
    byGeneration[static_cast<size_t>(number[static_cast<size_t>(g)] - 1)] = g;
  for (int32_t g = 0; g < lineCount; ++g) {
    model::SewerLine& line =
        network.sewerLines[static_cast<size_t>(number[static_cast<size_t>(g)])];
    const Node& node = nodes[static_cast<size_t>(g)];
    double endX = 0.0, endY = 0.0, riseEnd = 100.0;
    if (node.down >= 0) {
      const model::SewerLine& below =
          network.sewerLines[static_cast<size_t>(number[static_cast<size_t>(node.down)])];
      endX = below.x1;
      endY = below.y1;
      riseEnd = rise[static_cast<size_t>(node.down)];
      const Node& receiver = nodes[static_cast<size_t>(node.down)];
      double turn = receiver.ups.front() == g ? (unit(random) - 0.5) * 0.3
                                              : (receiver.ups[1] == g ? 1.5708 : -1.5708);
      if (shape.irregular && receiver.ups.front() != g) turn *= 0.4 + 0.7 * unit(random);
      angle[static_cast<size_t>(g)] = angle[static_cast<size_t>(node.down)] + turn;
    }
    const double drawn = shape.irregular ? 15.0 + 75.0 * unit(random) : 40.0 + 20.0 * unit(random);
    const double length = std::round(drawn * 100.0) / 100.0;
    line.length = static_cast<float>(length);
    line.x2 = static_cast<float>(endX);
    line.y2 = static_cast<float>(endY);
    line.x1 = static_cast<float>(endX + length * std::cos(angle[static_cast<size_t>(g)]));
    line.y1 = static_cast<float>(endY + length * std::sin(angle[static_cast<size_t>(g)]));
    rise[static_cast<size_t>(g)] = riseEnd + length * (0.002 + 0.008 * unit(random));
    const auto ground = [&](float x, float y, double base) {
      return static_cast<float>(std::round((base + relief.At(x, y)) * 100.0) / 100.0);
    };
    line.groundDown =
        node.down >= 0
            ? network.sewerLines[static_cast<size_t>(number[static_cast<size_t>(node.down)])]
                  .groundUp
            : ground(line.x2, line.y2, riseEnd);
    line.groundUp = ground(line.x1, line.y1, rise[static_cast<size_t>(g)]);
    line.area1 = static_cast<float>(0.2 + 0.6 * unit(random));
    line.area2 = line.area1 * 1.2f;
    const double midX = (line.x1 + line.x2) / 2.0, midY = (line.y1 + line.y2) / 2.0;
    const double density1 = GeneratedDensity1(midX, midY);
    const double density2 = GeneratedDensity2(midX, midY);
    line.pop1 = static_cast<float>(density1);
    line.pop2 = static_cast<float>(density2);
    out.catchments[static_cast<size_t>(number[static_cast<size_t>(g)])] = {
        line.area1, line.area2, density1 * line.area1, density2 * line.area2};
    line.qAdd = unit(random) < 0.02 ? 2.0f : 0.0f;
    line.minCover = 1.2f;
    line.diaOption = 3;
    line.status = "";
    line.lateralName = Name("L", node.lateral);
    line.fromManhole = Name("MH", number[static_cast<size_t>(g)]);
  }

  // Names, links and accumulated totals, upstream first.
  for (int32_t i = 1; i <= lineCount; ++i) {
    const Node& node = nodes[static_cast<size_t>(byGeneration[static_cast<size_t>(i - 1)])];
    model::SewerLine& line = network.sewerLines[static_cast<size_t>(i)];
    engine::LineLink& link = out.state.links[static_cast<size_t>(i)];
    engine::LineResult& result = out.state.results[static_cast<size_t>(i)];
    result.area1Total = line.area1;
    result.area2Total = line.area2;
    result.qAddTotal = line.qAdd;
    result.pop1Total = line.pop1 * line.area1;
    result.pop2Total = line.pop2 * line.area2;
    std::vector<int32_t> ups;
    for (int32_t g : node.ups) ups.push_back(number[static_cast<size_t>(g)]);
    for (int32_t u : ups) {
      const engine::LineResult& upper = out.state.results[static_cast<size_t>(u)];
      result.area1Total += upper.area1Total;
      result.area2Total += upper.area2Total;
      result.qAddTotal += upper.qAddTotal;
      result.pop1Total += upper.pop1Total;
      result.pop2Total += upper.pop2Total;
      out.state.links[static_cast<size_t>(u)].downLine = i;
    }
    if (!ups.empty()) {
      link.mainUpLine = ups.front();
      // Every line ending in the manhole names the others in its side slots.
      for (int32_t u : ups) {
        engine::LineLink& upLink = out.state.links[static_cast<size_t>(u)];
        for (int32_t other : ups) {
          if (other == u) continue;
          (upLink.sideLine1 == 0 ? upLink.sideLine1 : upLink.sideLine2) = other;
        }
      }
    }
    line.toManhole =
        node.down >= 0 ? Name("MH", number[static_cast<size_t>(node.down)]) : std::string("OUT");
  }
}

}  // namespace duvra::bench
