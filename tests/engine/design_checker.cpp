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
// Flows, areas and persons worked out here may differ this much (relative) from the design's.
constexpr double kFlowTolerance = 0.005;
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

// Criteria numbers as the design reads them: an unset number is 0.
double Value(const model::CriteriaNumber& number) { return number.value_or(0.0); }

// Twice the signed area of a closed outline (m2), and whether a point lies inside it.
double TwiceArea(const std::vector<std::pair<double, double>>& outline) {
  double sum = 0.0;
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const auto& [x1, y1] = outline[k];
    const auto& [x2, y2] = outline[(k + 1) % outline.size()];
    sum += x1 * y2 - x2 * y1;
  }
  return sum;
}
bool Inside(const std::vector<std::pair<double, double>>& outline, double x, double y) {
  bool inside = false;
  for (std::size_t k = 0, j = outline.size() - 1; k < outline.size(); j = k++) {
    const auto& [xk, yk] = outline[k];
    const auto& [xj, yj] = outline[j];
    if ((yk > y) != (yj > y) && x < (xj - xk) * (y - yk) / (yj - yk) + xk) inside = !inside;
  }
  return inside;
}

// Peak factor of a stage: 5 over the contributing thousands of persons to the power 0.167, no
// more than the project's limit (5 when the limit is below 1); a fixed factor above 1 replaces it.
double PeakFactor(double persons, double connectPercent, double limit, double fixedFactor) {
  if (limit < 1.0) limit = 5.0;
  const double thousands = persons / 1000.0 * connectPercent / 100.0;
  double factor = thousands > 0.0 ? 5.0 / std::pow(thousands, 0.167) : limit;
  factor = std::min(factor, limit);
  return fixedFactor > 1.0 ? fixedFactor : factor;
}

// Infiltration of the curve table for an accumulated area (ha): B x A + C of the area's class,
// less 0.000005 A^2 above 400 ha.
double CurveInfiltration(const model::ProjectCriteria& c, double area) {
  static constexpr double kClassTops[19] = {2,  3,   4,   5,   6,   10,  20,  40,   50,  60,
                                            70, 100, 150, 200, 300, 400, 500, 1000, 5000};
  std::size_t k = 0;
  while (k < 19 && area > kClassTops[k]) ++k;
  return c.infiltrationB[k] * area + c.infiltrationC[k] - (k >= 16 ? 0.000005 * area * area : 0.0);
}

// What a line and everything above it gather: areas (ha), persons, added flow and infiltration
// (l/s) of both stages, and whether a line with flags lies on the way.
struct Gathered {
  double area1 = 0.0, area2 = 0.0, persons1 = 0.0, persons2 = 0.0, qAdd = 0.0;
  double infil1 = 0.0, infil2 = 0.0;
  bool flagged = false;
};

// The flows of one line, worked out from what it gathers.
struct Flows {
  double average2 = 0.0, design = 0.0, max1 = 0.0;
};

class Checker {
 public:
  explicit Checker(const DesignCheckInputs& in) : in_(in), net_(*in.network), res_(in.results) {}

  std::vector<std::string> Run() {
    FindShape();
    ShareZones();
    gathered_.assign(static_cast<size_t>(net_.lineCount) + 1, std::nullopt);
    if (res_ == nullptr) {
      if (in_.criteria == nullptr) return {"neither the design's flows nor the criteria given"};
      OwnResults();
    }
    for (int i = 1; i <= net_.lineCount; ++i) CheckLine(i);
    if (in_.criteria != nullptr) CheckFlows();
    return faults_;
  }

 private:
  const model::SewerLine& Line(int i) const { return net_.sewerLines[static_cast<size_t>(i)]; }
  const engine::LineResult& Result(int i) const { return (*res_)[static_cast<size_t>(i)]; }
  bool DesignFlowsGiven() const { return res_ != &ownResults_; }

  // Without the design's flows (a drawing checked from its records alone) the flows worked out
  // here stand in for them in the checks of the pipes.
  void OwnResults() {
    ownResults_.assign(static_cast<size_t>(net_.lineCount) + 1, engine::LineResult{});
    for (int i = 1; i <= net_.lineCount; ++i) {
      const Gathered& g = Gather(i);
      const Flows f = FlowsOf(Line(i), g);
      engine::LineResult& r = ownResults_[static_cast<size_t>(i)];
      r.area1Total = static_cast<float>(g.area1);
      r.area2Total = static_cast<float>(g.area2);
      r.pop1Total = static_cast<float>(g.persons1);
      r.pop2Total = static_cast<float>(g.persons2);
      r.qAvg2 = static_cast<float>(f.average2);
      r.qDesign = static_cast<float>(f.design);
      r.qMax1 = static_cast<float>(f.max1);
    }
    res_ = &ownResults_;
  }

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

  // The line's own persons of a stage, as the record's kind says (1 density, 2 persons).
  double RecordPersons(int stage, const model::SewerLine& l) const {
    const int type = in_.criteria == nullptr ? 1
                                             : (stage == 1 ? in_.criteria->population1Type
                                                           : in_.criteria->population2Type);
    const double area = stage == 1 ? l.area1 : l.area2;
    const double value = stage == 1 ? l.pop1 : l.pop2;
    return type == 1 ? area * value : value;
  }

  // A project that takes densities counts whole persons on each line below the network's heads
  // (a head line keeps its exact share).
  double WholePersons(int stage, double persons) const {
    const int type = in_.criteria == nullptr ? 1
                                             : (stage == 1 ? in_.criteria->population1Type
                                                           : in_.criteria->population2Type);
    return type == 1 ? std::nearbyint(persons) : persons;
  }

  // Each drawn zone's area shared among the lines whose midpoints lie in it, by length. Like the
  // zone command, the zone's pipe length adds the lines' lengths to the whole metre.
  void ShareZones() {
    if (in_.zones.empty()) return;
    std::vector<int> zoneOf(static_cast<size_t>(net_.lineCount) + 1, -1);
    std::vector<double> zoneLength(in_.zones.size(), 0.0);
    for (int i = 1; i <= net_.lineCount; ++i) {
      const double x = (Line(i).x1 + static_cast<double>(Line(i).x2)) / 2.0;
      const double y = (Line(i).y1 + static_cast<double>(Line(i).y2)) / 2.0;
      for (std::size_t z = 0; z < in_.zones.size(); ++z) {
        if (!Inside(in_.zones[z].outline, x, y)) continue;
        zoneOf[static_cast<size_t>(i)] = static_cast<int>(z);
        zoneLength[z] += std::nearbyint(Line(i).length);
        break;
      }
    }
    zoneShares_.assign(static_cast<size_t>(net_.lineCount) + 1, Catchment{});
    for (int i = 1; i <= net_.lineCount; ++i) {
      const int z = zoneOf[static_cast<size_t>(i)];
      if (z < 0 || !(zoneLength[static_cast<size_t>(z)] > 0.0)) continue;
      const DrawnZone& zone = in_.zones[static_cast<size_t>(z)];
      const double share = Line(i).length / zoneLength[static_cast<size_t>(z)];
      const double area = std::abs(TwiceArea(zone.outline)) / 2.0 / 10000.0 * share;
      Catchment& own = zoneShares_[static_cast<size_t>(i)];
      own.area1 = own.area2 = area;
      own.persons1 = zone.persons1 ? zone.value1 * share : zone.value1 * area;
      own.persons2 = zone.persons2 ? zone.value2 * share : zone.value2 * area;
    }
  }

  // The line's own catchment as its author meant it; none when the caller gave no source.
  std::optional<Catchment> OwnCatchment(int i) const {
    if (!zoneShares_.empty()) return zoneShares_[static_cast<size_t>(i)];
    if (in_.catchmentOf) return in_.catchmentOf(i);
    return std::nullopt;
  }

  // What line i and every line above it gather, from the line ends and the records' own areas
  // and persons (each record checked against the author's catchment on its own: rounding to whole
  // persons must not tip one way here and the other way in the design).
  const Gathered& Gather(int i) {
    std::optional<Gathered>& slot = gathered_[static_cast<size_t>(i)];
    if (slot) return *slot;
    slot = Gathered{};  // a loop back to this line adds nothing
    const model::SewerLine& l = Line(i);
    const Catchment own{l.area1, l.area2, RecordPersons(1, l), RecordPersons(2, l)};
    const bool head = entering_[static_cast<size_t>(i)].empty();
    Gathered g;
    g.area1 = own.area1;
    g.area2 = own.area2;
    g.persons1 = head ? own.persons1 : WholePersons(1, own.persons1);
    g.persons2 = head ? own.persons2 : WholePersons(2, own.persons2);
    g.qAdd = l.qAdd;
    g.flagged = AnyFlag(l);
    double upInfil1 = 0.0, upInfil2 = 0.0;
    for (int u : entering_[static_cast<size_t>(i)]) {
      const Gathered up = Gather(u);
      g.area1 += up.area1;
      g.area2 += up.area2;
      g.persons1 += up.persons1;
      g.persons2 += up.persons2;
      g.qAdd += up.qAdd;
      upInfil1 += up.infil1;
      upInfil2 += up.infil2;
      g.flagged = g.flagged || up.flagged;
    }
    if (in_.criteria != nullptr && in_.criteria->qAddIsTotal == 1) g.qAdd = l.qAdd;
    if (in_.criteria != nullptr) Infiltration(l, g, upInfil1, upInfil2);
    slot = g;
    return *slot;
  }

  // Infiltration by the criteria's type: per km of pipe (1), per cm of diameter and km (2), the
  // curve of the gathered area (3) or per person (4), in l/s.
  void Infiltration(const model::SewerLine& l, Gathered& g, double up1, double up2) const {
    const model::ProjectCriteria& c = *in_.criteria;
    if (c.infiltrationType == 1 || c.infiltrationType == 2) {
      // The end as laid, to the centimetre: a level read back from a drawing (start invert less
      // slope x length) may lie a fraction of a millimetre off it.
      const auto laidEnd =
          static_cast<float>(std::nearbyint(static_cast<double>(l.invertDown) * 100.0) / 100.0);
      const double rate = laidEnd < Value(c.groundWaterLevel) ? Value(c.infiltrationEnd)
                                                              : Value(c.infiltrationFirst);
      const double pipe = c.infiltrationType == 1
                              ? static_cast<double>(l.length)
                              : static_cast<double>(static_cast<float>(l.diameter * l.length / 10));
      g.infil2 = rate * pipe / 86400.0 + up2;
      g.infil1 = (g.persons1 > 0.0 ? rate * pipe / 86400.0 : 0.0) + up1;
    } else if (c.infiltrationType == 3) {
      g.infil1 = CurveInfiltration(c, g.area1);
      g.infil2 = CurveInfiltration(c, g.area2);
    } else if (c.infiltrationType == 4) {
      g.infil1 = Value(c.infiltrationFirst) * g.persons1 / 86400.0;
      g.infil2 = Value(c.infiltrationEnd) * g.persons2 / 86400.0;
    }
  }

  // The design flows of what a line gathers, by the criteria.
  Flows FlowsOf(const model::SewerLine& l, const Gathered& g) const {
    const model::ProjectCriteria& c = *in_.criteria;
    Flows f;
    double peak2 = 0.0, peak1 = 0.0;
    if (g.persons2 > 0.0) {
      f.average2 = g.persons2 * Value(c.lpcd2) / 86400.0 * Value(c.connect2) / 100.0;
      peak2 = f.average2 * PeakFactor(g.persons2, Value(c.connect2), Value(c.maxPeakFactor),
                                      Value(c.peakFactor2));
    }
    if (g.persons1 > 0.0) {
      peak1 =
          g.persons1 * Value(c.lpcd1) / 86400.0 * Value(c.connect1) / 100.0 *
          PeakFactor(g.persons1, Value(c.connect1), Value(c.maxPeakFactor), Value(c.peakFactor1));
    }
    double inflow1 = 0.0, inflow2 = 0.0;
    switch (static_cast<int>(Value(c.inflowType))) {
      case 1:  // m3 per hectare and day
        inflow1 = g.area1 * Value(c.inflowFirst) / 86.4;
        inflow2 = g.area2 * Value(c.inflowEnd) / 86.4;
        break;
      case 2:  // percent of the average flow, before the connection rate
        inflow1 = Value(c.lpcd1) * g.persons1 / 86400.0 * Value(c.inflowFirst) / 100.0;
        inflow2 = Value(c.lpcd2) * g.persons2 / 86400.0 * Value(c.inflowEnd) / 100.0;
        break;
      case 3:  // litres per person and day
        inflow1 = g.persons1 * Value(c.inflowFirst) / 86400.0;
        inflow2 = g.persons2 * Value(c.inflowEnd) / 86400.0;
        break;
      case 4:  // percent of the peak flow
        inflow1 = peak1 * Value(c.inflowFirst) / 100.0;
        inflow2 = peak2 * Value(c.inflowEnd) / 100.0;
        break;
      default: break;
    }
    const double load = Value(c.loadFactor) > 0.0 ? Value(c.loadFactor) : 1.0;
    f.design = load * (peak2 + g.infil2 + g.qAdd + inflow2);
    switch (c.qmax1Option) {
      case 0: f.max1 = peak1 + inflow1 + g.qAdd; break;
      case 1: f.max1 = peak1 + inflow1 + g.infil1 + g.qAdd; break;
      case 2: f.max1 = peak1 + g.qAdd; break;                              // "Qpeak1+Qadd"
      case 3: f.max1 = peak1 + g.qAdd * Value(c.connect1) / 100.0; break;  // "... * Connect"
      default: f.max1 = peak1; break;
    }
    if (c.population2Type == 5) f.design = l.qAdd;
    if (Value(c.minQd) > 0.0) f.design = std::max(f.design, Value(c.minQd));
    return f;
  }

  // Infiltration per length of pipe, with the rate its own end invert gives (under ground water
  // the end rate, else the first): its share is small beside the design flow, so it is held to
  // the float sums' own precision rather than the flows' tolerance.
  void CheckInfiltration(int i, const Gathered& g) {
    const model::ProjectCriteria& c = *in_.criteria;
    if (c.infiltrationType != 1 && c.infiltrationType != 2) return;
    const engine::LineResult& r = Result(i);
    auto near = [](double engine, double own) {
      return std::abs(engine - own) <= 1e-6 + 1e-4 * std::abs(own);
    };
    if (near(r.qInfil2, g.infil2) && near(r.qInfil1, g.infil1)) return;
    std::ostringstream why;
    why << "infiltration " << r.qInfil2 << " / " << r.qInfil1 << " l/s where its end invert "
        << Line(i).invertDown << " m (ground water " << Value(c.groundWaterLevel)
        << " m) and the lines above give " << g.infil2 << " / " << g.infil1;
    Fault(i, why.str());
  }

  // Every line's catchment, totals and flows against the design's, and a design that carries
  // flow wherever the criteria give some.
  void CheckFlows() {
    auto near = [](double engine, double own, double absolute) {
      return std::abs(engine - own) <= absolute + kFlowTolerance * std::abs(own);
    };
    int largestOwn = 0;
    double largestOwnFlow = 0.0, largestDesign = 0.0;
    std::ostringstream why;
    for (int i = 1; i <= net_.lineCount; ++i) {
      const model::SewerLine& l = Line(i);
      const engine::LineResult& r = Result(i);
      const Gathered& g = Gather(i);
      if (const std::optional<Catchment> own = OwnCatchment(i)) {
        if (!near(l.area1, own->area1, 1e-4) || !near(l.area2, own->area2, 1e-4) ||
            !near(RecordPersons(1, l), own->persons1, 0.51) ||
            !near(RecordPersons(2, l), own->persons2, 0.51)) {
          why << "record gives " << l.area1 << " / " << l.area2 << " ha and " << RecordPersons(1, l)
              << " / " << RecordPersons(2, l) << " persons where its zone gives " << own->area1
              << " / " << own->area2 << " ha and " << own->persons1 << " / " << own->persons2;
          Fault(i, why.str());
          why.str("");
        }
      }
      const Flows f = FlowsOf(l, g);
      if (f.design > largestOwnFlow) {
        largestOwn = i;
        largestOwnFlow = f.design;
      }
      if (!DesignFlowsGiven()) continue;
      if (!near(r.area1Total, g.area1, 1e-4) || !near(r.area2Total, g.area2, 1e-4) ||
          !near(r.pop1Total, g.persons1, 0.51) || !near(r.pop2Total, g.persons2, 0.51)) {
        why << "gathers " << r.area1Total << " / " << r.area2Total << " ha and " << r.pop1Total
            << " / " << r.pop2Total << " persons where the lines above give " << g.area1 << " / "
            << g.area2 << " ha and " << g.persons1 << " / " << g.persons2;
        Fault(i, why.str());
        why.str("");
      }
      largestDesign = std::max(largestDesign, static_cast<double>(r.qDesign));
      // Flags change infiltration and design rules on the way; those lines are not compared.
      if (g.flagged || NamedInAMessage(i)) continue;
      CheckInfiltration(i, g);
      if (!near(r.qDesign, f.design, 1e-4) || !near(r.qAvg2, f.average2, 1e-4) ||
          !near(r.qMax1, f.max1, 1e-4)) {
        why << "design flow " << r.qDesign << ", average " << r.qAvg2 << ", first-stage peak "
            << r.qMax1 << " l/s where the criteria give " << f.design << ", " << f.average2 << ", "
            << f.max1;
        Fault(i, why.str());
        why.str("");
      }
    }
    if (DesignFlowsGiven() && largestOwnFlow > 0.0 && !(largestDesign > 0.0)) {
      why << "the design carries no flow anywhere; the criteria give " << largestOwnFlow
          << " l/s here";
      Fault(largestOwn, why.str());
    }
    // Water use with nobody to use it: the catchments were lost on the way to the records.
    if (net_.lineCount > 0 && Value(in_.criteria->lpcd2) > 0.0 && !(largestOwnFlow > 0.0))
      Fault(net_.lineCount, "no line carries any flow although LPCD2 is set");
  }

  void CheckLine(int i) {
    const model::SewerLine& l = Line(i);
    const engine::LineResult& r = Result(i);
    const std::vector<int>& ups = entering_[static_cast<size_t>(i)];
    std::ostringstream why;

    // Totals that add up downstream from the records (the design's totals, when given).
    const double own1 = RecordPersons(1, l);
    const double own2 = RecordPersons(2, l);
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
    if (DesignFlowsGiven() &&
        (!near(r.area1Total, area1, 1e-4) || !near(r.area2Total, area2, 1e-4))) {
      why << "total areas " << r.area1Total << " / " << r.area2Total << " ha where the lines give "
          << area1 << " / " << area2;
      Fault(i, why.str());
      why.str("");
    }
    // Whole persons per line: each line's own share may be rounded.
    if (DesignFlowsGiven() && (!near(r.pop1Total, pop1, 0.51) || !near(r.pop2Total, pop2, 0.51))) {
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
    const double minHD = in_.criteria != nullptr ? Value(in_.criteria->minHD) : 0.0;
    const double minVelocity = in_.criteria != nullptr ? Value(in_.criteria->minVelocity) : 0.0;
    if (r.qMax1 > 0.0f) {
      if (const auto peak = Carry(r.qMax1 / 1000.0, d, slope, n)) {
        const auto [h, v] = *peak;
        if (h >= minHD + 0.005 && v < minVelocity - kVelocityTolerance) {
          why << "velocity " << v << " m/s at the first-stage peak flow (H/D " << h << "), minimum "
              << minVelocity;
          Fault(i, why.str());
          why.str("");
        }
      }
    }
    // At the design flow the rule gives way only to a line already more than 6 m deep at its end.
    if (const auto design = Carry(r.qDesign / 1000.0, d, slope, n)) {
      const auto [h, v] = *design;
      const double endDepth = static_cast<double>(l.groundDown) - l.invertDown;
      if (h > minHD + 0.005 && v < minVelocity - kVelocityTolerance && endDepth <= 6.0) {
        why << "velocity " << v << " m/s at the design flow (H/D " << h << "), minimum "
            << minVelocity;
        Fault(i, why.str());
        why.str("");
      }
    }
  }

  const DesignCheckInputs& in_;
  const model::NetworkTables& net_;
  const engine::LineResultTable* res_;
  engine::LineResultTable ownResults_;
  std::vector<std::vector<int>> entering_;
  std::vector<Catchment> zoneShares_;  // by line, when zones were given
  std::vector<std::optional<Gathered>> gathered_;
  std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> CheckDesign(const DesignCheckInputs& inputs) {
  return Checker(inputs).Run();
}

}  // namespace duvra::testing
