/*
 * Goes once through the lines of the solved network and draws a second line over those in the main
 * colour that carry their records. CopyMainLines checks the mode and the drawing, then runs a
 * MainCopy under command::Guard. For each such line, EnteringBranchLines collects the design
 * totals of the branch lines at its start manhole, and FoldEnteringLines, which touches no
 * drawing, turns them into the loads of the copy. Links and totals come from context.engine, so
 * the design has to be there first. The source line and its records are only read.
 */
#include "plantools/main_line_copy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

// The SEWER items of the loads.
using acad::layouts::SewerItem;
constexpr std::size_t kArea1 = SewerItem(&model::SewerLine::area1);
constexpr std::size_t kArea2 = SewerItem(&model::SewerLine::area2);
constexpr std::size_t kP1 = SewerItem(&model::SewerLine::pop1);
constexpr std::size_t kP2 = SewerItem(&model::SewerLine::pop2);

// The entering population is spread over the own and the entering area together. Density 50 on an
// own area of 2, with 300 entering from an area of 3, gives (50 x 2 + 300) / 5 = 80.
double DensityFold(double density, double ownArea, double sumPopulation, double sumArea) {
  const double divisor = ownArea + sumArea;
  if (divisor == 0.0) return density;
  return (density * ownArea + sumPopulation) / divisor;
}

class MainCopy {
 public:
  explicit MainCopy(acad::AcadContext& context) : context_(context), progress_(context.feedback) {}

  Outcome Run();

 private:
  std::int32_t LineCount() const { return context_.network.lineCount; }
  bool IsMain(std::int32_t j) const {
    // A line without an entity counts as not main here, so EnteringBranchLines keeps its totals,
    // while Run makes no copy of it.
    const cad::Line* line = context_.session.LineObject(j);
    return line != nullptr && line->Color() == kMainColor;
  }
  std::vector<EnteringLine> EnteringBranchLines(std::int32_t i) const;
  const engine::LineLink* Link(std::int32_t j) const {
    const auto& links = context_.engine.links;
    // Line numbers start at 1, so number j is also the index and slot 0 is never handed out. The
    // size test covers a links table shorter than the line count.
    if (j < 1 || j > LineCount() || static_cast<std::size_t>(j) >= links.size()) return nullptr;
    return &links[static_cast<std::size_t>(j)];
  }
  void Copy(std::int32_t i, cad::Line& source);

  acad::AcadContext& context_;
  ProgressMeter progress_;
  // Counts copies really drawn. A main line that lacks its records is marked instead and enters
  // neither this count nor withoutEntity_.
  std::int32_t copied_ = 0;
  std::int32_t withoutEntity_ = 0;
};

// The lines entering the start manhole of line i that are not main lines: its main upstream
// line k and the lines ending in the same manhole as k. A line whose entity is gone counts as
// a branch line: its loads are part of what drains into the main line.
std::vector<EnteringLine> MainCopy::EnteringBranchLines(std::int32_t i) const {
  std::vector<EnteringLine> entering;
  const engine::LineLink* own = Link(i);
  if (own == nullptr || own->mainUpLine <= 0) return entering;
  const std::int32_t k = own->mainUpLine;
  const engine::LineLink* up = Link(k);
  if (up == nullptr) return entering;
  for (std::int32_t j : {k, up->sideLine1, up->sideLine2}) {
    if (j <= 0 || j > LineCount() || IsMain(j)) continue;
    const auto& results = context_.engine.results;
    if (static_cast<std::size_t>(j) >= results.size()) continue;
    const engine::LineResult& r = results[static_cast<std::size_t>(j)];
    // The values are set by position, so their order must stay that of the fields of EnteringLine.
    entering.push_back({r.area1Total, r.area2Total, r.pop1Total, r.pop2Total});
  }
  return entering;
}

void MainCopy::Copy(std::int32_t i, cad::Line& source) {
  const cad::XData sewer = source.GetXData(acad::names::kSewer);
  const cad::XData maa = source.GetXData(acad::names::kMaa);
  // The largest of the four load items must exist before any is read or written by index below.
  // The test comes before AddLine, so a line that fails it leaves no half-made copy.
  if (!maa.Present() || sewer.Size() <= std::max({kArea1, kArea2, kP1, kP2})) {
    MarkLineWithoutRecords(context_, source);
    return;
  }
  LineLoads loads{sewer.Number(kArea1), sewer.Number(kArea2), sewer.Number(kP1), sewer.Number(kP2)};
  const std::vector<EnteringLine> entering = EnteringBranchLines(i);
  loads = FoldEnteringLines(loads, entering, context_.criteria.population1Type,
                            context_.criteria.population2Type);

  cad::Line& copy = context_.session.modelSpace->AddLine(source.StartPoint(), source.EndPoint());
  copy.SetLayer(kMainLayer);
  copy.SetColor(source.Color());
  const cad::XData package = source.GetXData(acad::names::kPackage);
  if (package.Present()) copy.SetXData(package);
  // Starting from the whole source record carries its other items over unchanged; only the four
  // loads are replaced.
  cad::XData folded = sewer;
  folded.values[kArea1] = cad::Value(loads.area1);
  folded.values[kArea2] = cad::Value(loads.area2);
  folded.values[kP1] = cad::Value(loads.p1);
  folded.values[kP2] = cad::Value(loads.p2);
  copy.SetXData(folded);
  copy.SetXData(maa);
  ++copied_;
}

Outcome MainCopy::Run() {
  ZoomToExtents(context_);
  context_.session.acadDoc->Layers().Add(kMainLayer);
  context_.feedback.LogText(kMainMessage);
  // The count is taken from the network, not from the drawing, so the lines added during the loop
  // are not visited themselves.
  const std::int32_t n = LineCount();
  for (std::int32_t i = 1; i <= n; ++i) {
    cad::Line* source = context_.session.LineObject(i);
    if (source == nullptr) {
      ++withoutEntity_;
    } else if (source->Color() == kMainColor) {
      Copy(i, *source);
    }
    progress_.Show(i, n);
  }
  progress_.ResetBar();
  context_.feedback.LogText("Main lines copied: " + support::NumberText(copied_));
  if (withoutEntity_ > 0) {
    context_.feedback.LogText("Lines no longer in the drawing: " +
                              support::NumberText(withoutEntity_));
  }
  return Outcome::Done;
}

}  // namespace

LineLoads FoldEnteringLines(LineLoads loads, std::span<const EnteringLine> entering,
                            std::int16_t population1Type, std::int16_t population2Type) {
  // Densities take the populations that are there (above 0); populations add as they stand.
  double populated1 = 0.0, populated2 = 0.0, pop1 = 0.0, pop2 = 0.0, area1 = 0.0, area2 = 0.0;
  for (const EnteringLine& j : entering) {
    if (j.pop1Total > 0.0) populated1 += j.pop1Total;
    if (j.pop2Total > 0.0) populated2 += j.pop2Total;
    pop1 += j.pop1Total;
    pop2 += j.pop2Total;
    area1 += j.area1Total;
    area2 += j.area2Total;
  }
  // The densities must be folded before the areas are added below, because DensityFold needs the
  // line's own area; with the enlarged area the entering area would count twice.
  if (population1Type == 1) loads.p1 = DensityFold(loads.p1, loads.area1, populated1, area1);
  if (population2Type == 1) loads.p2 = DensityFold(loads.p2, loads.area2, populated2, area2);
  if (population1Type == 2) loads.p1 += pop1;
  if (population2Type == 2) loads.p2 += pop2;
  loads.area1 += area1;
  loads.area2 += area2;
  return loads;
}

Outcome CopyMainLines(acad::AcadContext& context) {
  // Excel mode ends as Done before the drawing is asked for, so it raises no complaint about a
  // missing drawing.
  if (context.panel.excelMode != 0) return Outcome::Done;
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return MainCopy(context).Run(); });
}

}  // namespace duvra::plantools
