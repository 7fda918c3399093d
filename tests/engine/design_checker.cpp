#include "design_checker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

namespace duvra::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Levels are stored to the centimetre: a rounded level may lie half a centimetre off.
constexpr double kLevelTolerance = 0.0051;
// Crowns and inverts compared as 32-bit floats around 100 m.
constexpr double kFloatLevel = 0.0005;
// The design's partial-flow relations are fitted curves; they may differ this much from the
// exact circle.
constexpr double kCapacityTolerance = 0.005;
constexpr double kVelocityTolerance = 0.01;  // m/s
// Filling of the greatest flow a circular pipe carries under Manning's formula.
constexpr double kFullestFlowDepth = 0.938;

struct Section {
  double area = 0.0, radius = 0.0;
};

// Wetted area and hydraulic radius of a circular pipe of diameter `d` (m) at depth ratio `h`.
Section CircleAt(double d, double h) {
  const double r = d / 2.0;
  const double theta = 2.0 * std::acos(1.0 - 2.0 * std::clamp(h, 0.0, 1.0));
  const double area = r * r * (theta - std::sin(theta)) / 2.0;
  const double wetted = r * theta;
  return {area, wetted > 0.0 ? area / wetted : 0.0};
}

// Manning flow (m3/s) at depth ratio `h`.
double FlowAt(double d, double slope, double n, double h) {
  const Section s = CircleAt(d, h);
  return s.area * std::pow(s.radius, 2.0 / 3.0) * std::sqrt(slope) / n;
}

// Depth ratio and velocity of flow `q` (m3/s); none when the pipe cannot carry it.
std::optional<std::pair<double, double>> Carry(double q, double d, double slope, double n) {
  if (!(q > 0.0) || !(slope > 0.0)) return std::nullopt;
  if (q > FlowAt(d, slope, n, kFullestFlowDepth)) return std::nullopt;
  double low = 0.0, high = kFullestFlowDepth;
  for (int k = 0; k < 80; ++k) {
    const double mid = (low + high) / 2.0;
    (FlowAt(d, slope, n, mid) < q ? low : high) = mid;
  }
  const double h = (low + high) / 2.0;
  return std::pair{h, q / CircleAt(d, h).area};
}

bool Flagged(const model::SewerLine& line, char32_t letter) { return line.status.HasFlag(letter); }
bool AnyFlag(const model::SewerLine& line) {
  for (char32_t c : {U'E', U'S', U'D', U'L', U'F', U'N', U'T', U'P'}) {
    if (Flagged(line, c)) return true;
  }
  return false;
}

std::pair<long long, long long> PlaceKey(double x, double y) {
  return {std::llround(x * 100.0), std::llround(y * 100.0)};
}

class Checker {
 public:
  explicit Checker(const DesignCheckInputs& in) : in_(in), net_(*in.network), res_(*in.results) {}

  std::vector<std::string> Run() {
    FindShape();
    for (int i = 1; i <= net_.lineCount; ++i) CheckLine(i);
    return faults_;
  }

 private:
  const model::SewerLine& Line(int i) const { return net_.sewerLines[static_cast<size_t>(i)]; }
  const engine::LineResult& Result(int i) const { return res_[static_cast<size_t>(i)]; }

  // Lines entering each line's start manhole: those whose end lies on its start.
  void FindShape() {
    std::map<std::pair<long long, long long>, std::vector<int>> endingAt;
    for (int i = 1; i <= net_.lineCount; ++i)
      endingAt[PlaceKey(Line(i).x2, Line(i).y2)].push_back(i);
    entering_.assign(static_cast<size_t>(net_.lineCount) + 1, {});
    for (int i = 1; i <= net_.lineCount; ++i) {
      const auto found = endingAt.find(PlaceKey(Line(i).x1, Line(i).y1));
      if (found != endingAt.end()) entering_[static_cast<size_t>(i)] = found->second;
    }
  }

  void Fault(int i, const std::string& what) {
    std::ostringstream text;
    text << "line " << i << " (" << Line(i).fromManhole.Trimmed() << " -> "
         << Line(i).toManhole.Trimmed() << ", " << Line(i).diameter << " mm): " << what;
    faults_.push_back(text.str());
  }

  bool NamedInAMessage(int i) const {
    const std::string number = std::to_string(i);
    for (const std::string& m : in_.messages) {
      for (size_t at = m.find(number); at != std::string::npos; at = m.find(number, at + 1)) {
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(m[at - 1]));
        const size_t after = at + number.size();
        const bool digitAfter =
            after < m.size() && std::isdigit(static_cast<unsigned char>(m[after]));
        if (!digitBefore && !digitAfter) return true;
      }
    }
    return false;
  }

  const model::DiameterRow* RowOf(float diameter) const {
    for (int r = 1; r <= net_.diameterCount; ++r) {
      if (net_.diameterTable[static_cast<size_t>(r)].diameter == diameter)
        return &net_.diameterTable[static_cast<size_t>(r)];
    }
    return nullptr;
  }

  // The line's own population of a stage, as the record's kind says.
  static double OwnPopulation(int type, double area, double value) {
    return type == 1 ? area * value : value;
  }

  void CheckLine(int i) {
    const model::SewerLine& l = Line(i);
    const engine::LineResult& r = Result(i);
    const std::vector<int>& ups = entering_[static_cast<size_t>(i)];
    std::ostringstream why;

    // Populations from the zone's densities, and totals that add up downstream.
    const double own1 = OwnPopulation(in_.populationType1, l.area1, l.pop1);
    const double own2 = OwnPopulation(in_.populationType2, l.area2, l.pop2);
    if (in_.zoneOf) {
      if (const std::optional<ZoneDensities> zone = in_.zoneOf(i)) {
        if (std::abs(own1 - l.area1 * zone->first) > 0.01 + 1e-4 * own1 ||
            std::abs(own2 - l.area2 * zone->second) > 0.01 + 1e-4 * own2) {
          why << "population " << own1 << " / " << own2 << " where area x density gives "
              << l.area1 * zone->first << " / " << l.area2 * zone->second;
          Fault(i, why.str());
          why.str("");
        }
      }
    }
    double area1 = l.area1, area2 = l.area2, pop1 = own1, pop2 = own2, avg2 = 0.0;
    for (int u : ups) {
      area1 += Result(u).area1Total;
      area2 += Result(u).area2Total;
      pop1 += Result(u).pop1Total;
      pop2 += Result(u).pop2Total;
      avg2 += Result(u).qAvg2;
      if (r.qDesign + 1e-3 < Result(u).qDesign) {
        why << "design flow " << r.qDesign << " l/s below the " << Result(u).qDesign
            << " l/s of line " << u;
        Fault(i, why.str());
        why.str("");
      }
    }
    auto near = [](double a, double b, double absolute) {
      return std::abs(a - b) <= absolute + 1e-4 * std::abs(b);
    };
    if (!near(r.area1Total, area1, 1e-4) || !near(r.area2Total, area2, 1e-4)) {
      why << "total areas " << r.area1Total << " / " << r.area2Total << " ha where the lines give "
          << area1 << " / " << area2;
      Fault(i, why.str());
      why.str("");
    }
    // Whole persons per line: each line's own share may be rounded.
    if (!near(r.pop1Total, pop1, 0.51) || !near(r.pop2Total, pop2, 0.51)) {
      why << "total populations " << r.pop1Total << " / " << r.pop2Total << " where the lines give "
          << pop1 << " / " << pop2;
      Fault(i, why.str());
      why.str("");
    }
    if (r.qAvg2 + 1e-4 < avg2 * (1.0 - 1e-5)) {
      why << "average flow " << r.qAvg2 << " l/s below the " << avg2 << " l/s entering";
      Fault(i, why.str());
      why.str("");
    }

    const model::DiameterRow* row = RowOf(l.diameter);
    if (row == nullptr) {
      Fault(i, "diameter not in the table");
      return;
    }
    const double d = l.diameter / 1000.0;
    const double fall = static_cast<double>(l.invertUp) - l.invertDown;

    // Levels.
    if (!(l.slope > 0.0f) || !(fall > 0.0)) {
      why << "inverts " << l.invertUp << " -> " << l.invertDown << " at slope " << l.slope
          << " do not fall";
      Fault(i, why.str());
      why.str("");
    }
    if (std::abs(l.slope * static_cast<double>(l.length) - fall) > 0.005) {
      why << "slope x length " << l.slope * l.length << " m, inverts fall " << fall << " m";
      Fault(i, why.str());
      why.str("");
    }
    if (!Flagged(l, U'E')) {
      const double coverUp = static_cast<double>(l.groundUp) - l.invertUp - d;
      const double coverDown = static_cast<double>(l.groundDown) - l.invertDown - d;
      if (coverUp < l.minCover - kLevelTolerance || coverDown < l.minCover - kLevelTolerance) {
        why << "cover " << coverUp << " / " << coverDown << " m, minimum " << l.minCover;
        Fault(i, why.str());
        why.str("");
      }
      // The drawing's record keeps the start invert and the slope: the pipe built from them.
      const double builtDown =
          static_cast<double>(l.invertUp) - static_cast<double>(l.slope) * l.length;
      const double builtCover = static_cast<double>(l.groundDown) - builtDown - d;
      if (builtCover < l.minCover - kLevelTolerance) {
        why << "built from the record's start invert and slope, cover " << builtCover
            << " m at the end, minimum " << l.minCover;
        Fault(i, why.str());
        why.str("");
      }
    }
    const bool keepsInflowRules = !Flagged(l, U'E') && !Flagged(l, U'L') && !Flagged(l, U'F');
    for (int u : ups) {
      const model::SewerLine& e = Line(u);
      if (!keepsInflowRules) break;
      const double crownIn = static_cast<double>(e.invertDown) + e.diameter / 1000.0;
      if (l.invertUp + d > crownIn + kFloatLevel) {
        why << "crown " << l.invertUp + d - crownIn << " m above the crown of line " << u << " ("
            << e.diameter << " mm)";
        Fault(i, why.str());
        why.str("");
      }
      if (l.invertUp > e.invertDown + kFloatLevel) {
        why << "starts " << l.invertUp - e.invertDown << " m above the invert of line " << u;
        Fault(i, why.str());
        why.str("");
      }
      if (l.diameter < e.diameter) {
        why << "smaller than line " << u << " (" << e.diameter << " mm) draining into it";
        Fault(i, why.str());
        why.str("");
      }
    }

    // Hydraulics at the stored slope, for lines the design was free to shape.
    if (AnyFlag(l) || NamedInAMessage(i) || !(fall > 0.0) || !(l.length > 0.0f)) return;
    const double slope = fall / l.length;
    const double n = row->manningN;
    const double capacity = 1000.0 * FlowAt(d, slope, n, row->maxHD);
    if (r.qDesign > capacity * (1.0 + kCapacityTolerance)) {
      why << "design flow " << r.qDesign << " l/s above its capacity " << capacity << " l/s at H/D "
          << row->maxHD;
      Fault(i, why.str());
      why.str("");
    }
    const double fullVelocity = FlowAt(d, slope, n, 1.0) / (kPi * d * d / 4.0);
    if (fullVelocity > row->maxVelocity + kVelocityTolerance && slope > row->minSlope * 1.05) {
      why << "full-pipe velocity " << fullVelocity << " m/s above " << row->maxVelocity;
      Fault(i, why.str());
      why.str("");
    }
    if (r.qMax1 > 0.0f) {
      if (const auto peak = Carry(r.qMax1 / 1000.0, d, slope, n)) {
        const auto [h, v] = *peak;
        if (h >= in_.minHD + 0.005 && v < in_.minVelocity - kVelocityTolerance) {
          why << "velocity " << v << " m/s at the first-stage peak flow (H/D " << h << "), minimum "
              << in_.minVelocity;
          Fault(i, why.str());
          why.str("");
        }
      }
    }
    // At the design flow the rule gives way only to a line already more than 6 m deep at its end.
    if (const auto design = Carry(r.qDesign / 1000.0, d, slope, n)) {
      const auto [h, v] = *design;
      const double endDepth = static_cast<double>(l.groundDown) - l.invertDown;
      if (h > in_.minHD + 0.005 && v < in_.minVelocity - kVelocityTolerance && endDepth <= 6.0) {
        why << "velocity " << v << " m/s at the design flow (H/D " << h << "), minimum "
            << in_.minVelocity;
        Fault(i, why.str());
        why.str("");
      }
    }
  }

  const DesignCheckInputs& in_;
  const model::NetworkTables& net_;
  const std::vector<engine::LineResult>& res_;
  std::vector<std::vector<int>> entering_;
  std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> CheckDesign(const DesignCheckInputs& inputs) {
  return Checker(inputs).Run();
}

}  // namespace duvra::testing
