#include "netedit/match_network.h"

#include "acad/check_messages.h"

#include <algorithm>
#include <utility>
#include <array>
#include <unordered_map>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/packed_xdata.h"
#include "netedit/point_grid.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

// The links of a line, each at its item of "MAA": own number, downstream line, main upstream
// line, three more upstream.
using acad::layouts::MaaFields;
using acad::layouts::MaaItem;
constexpr std::size_t kOwn = MaaItem(&MaaFields::own);
constexpr std::size_t kDown = MaaItem(&MaaFields::down);
constexpr std::size_t kMainUp = MaaItem(&MaaFields::mainUp);
constexpr std::size_t kUp1 = MaaItem(&MaaFields::side1);
constexpr std::size_t kUp2 = MaaItem(&MaaFields::side2);
constexpr std::size_t kUp3 = MaaItem(&MaaFields::side3);
constexpr std::size_t kIdentityItem = MaaItem(&MaaFields::sheet);

struct MatchLine {
  cad::Line* entity = nullptr;
  cad::Point3 start, end;
  std::string identity;  // the sheet item of "MAA", compared exactly
  std::array<std::int32_t, kUp3 + 1> row{};
  std::int32_t moreBranches = 0;  // lines arriving past the fourth: a mark each
};

class MatchRun {
 public:
  MatchRun(acad::AcadContext& context, cad::SelectionSet& set)
      : context_(context), ui_(context.ui), document_(*context.session.acadDoc),
        progress_(context.feedback) {
    lines_.reserve(set.Count());
    for (cad::Entity* entity : set) {
      if (!entity->IsErased() && entity->Type() == cad::EntityType::Line) {
        lines_.push_back({static_cast<cad::Line*>(entity), {}, {}, {}, {}, 0});
      }
    }
    n_ = static_cast<std::int32_t>(lines_.size());
  }

  Outcome Read();
  Outcome LinkAndWrite();

 private:
  MatchLine& At(std::int32_t k) { return lines_[static_cast<std::size_t>(k - 1)]; }
  // The start and end points of the lines that the drawing's spatial index holds (in model or
  // paper space, with a finite extent): exactly the lines a query there could give.
  void BuildGrids();
  // Numbers of the lines whose box meets the coincidence window around p, ascending, from the
  // drawing's spatial index; for drawings too far out for the grids.
  std::vector<std::int32_t> LinesNear(const cad::Point3& p);
  void Link(std::int32_t i);
  void AddArriving(std::int32_t i, std::int32_t j);

  acad::AcadContext& context_;
  ui::Service& ui_;
  cad::Document& document_;
  ProgressMeter progress_;
  // On the heap, which keeps what the command before freed: a table mapped apart would be fresh
  // memory at every run (Match runs again inside By Len and Set-lateral).
  std::vector<MatchLine> lines_;
  PointGrid starts_, ends_;
  bool gridded_ = false;
  std::vector<std::int32_t> near_;                                 // scratch of Link
  std::unordered_map<const cad::Entity*, std::int32_t> numberOf_;  // for LinesNear only
  std::int32_t n_ = 0;
};

Outcome MatchRun::Read() {
  progress_.Reset();
  context_.feedback.SetStatusText("Get data");
  context_.feedback.LogText("Get Data");
  auto& lineObjects = context_.session.lineObjects;
  lineObjects.assign(static_cast<std::size_t>(n_) + 1, nullptr);
  cad::XData maa;
  for (std::int32_t k = 1; k <= n_; ++k) {
    if (context_.feedback.CancelKeyPressed()) {
      command::LeaveReady(context_.feedback);
      context_.feedback.LogText("Cancel");
      return Outcome::Cancelled;
    }
    progress_.Show(k, n_);
    MatchLine& line = At(k);
    line.start = line.entity->StartPoint();
    line.end = line.entity->EndPoint();
    line.row[kOwn] = k;
    // Read into one list for all the lines, which keeps its memory from line to line.
    cad::PackedXData::CopyRecord(line.entity->PackedXDataRecords(), acad::names::kMaa, maa);
    if (!maa.Present()) {
      context_.feedback.ShowMessage(acad::kEditErrorMessage);
      return Outcome::Stopped;
    }
    lineObjects[static_cast<std::size_t>(k)] = line.entity;
    line.identity = maa.Text(kIdentityItem);
  }
  return Outcome::Done;
}

void MatchRun::BuildGrids() {
  std::vector<std::uint8_t> indexed(lines_.size() + 1, 0);
  const cad::Block* model = &document_.ModelSpace();
  const cad::Block* paper = &document_.PaperSpace();
  for (std::int32_t k = 1; k <= n_; ++k) {
    const MatchLine& line = At(k);
    const cad::Block* space = &line.entity->OwnerBlock();
    indexed[static_cast<std::size_t>(k)] =
        (space == model || space == paper) && cad::Box2::Of(line.start, line.end).IsFinite();
  }
  const auto take = [&](std::int32_t k) { return indexed[static_cast<std::size_t>(k)] != 0; };
  const std::size_t count = lines_.size() + 1;
  starts_.Build(
      count, [&](std::int32_t k) -> const cad::Point3& { return At(k).start; }, take);
  ends_.Build(
      count, [&](std::int32_t k) -> const cad::Point3& { return At(k).end; }, take);
  gridded_ = starts_.Usable() && ends_.Usable();
  if (gridded_) return;
  // The search goes through the plan index, which must hold every line where it lies now.
  document_.EndBulkLoad();
  numberOf_.reserve(lines_.size());
  for (std::int32_t k = 1; k <= n_; ++k) numberOf_.emplace(At(k).entity, k);
}

std::vector<std::int32_t> MatchRun::LinesNear(const cad::Point3& p) {
  const cad::Box2 window = cad::Box2::Around(p).Grown(kCoincidence);
  std::vector<std::int32_t> numbers;
  for (const cad::Block* space : {&document_.ModelSpace(), &document_.PaperSpace()}) {
    for (const cad::Entity* entity : document_.QueryBox(*space, window)) {
      const auto found = numberOf_.find(entity);
      if (found != numberOf_.end()) numbers.push_back(found->second);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// The same links a test of every pair in number order gives: the highest-numbered line leaving
// the end, and the arriving lines in increasing number. A line is never linked to itself. The
// grids give only points that coincide, so their finds need no second test, which would read
// each found line where it lies.
void MatchRun::Link(std::int32_t i) {
  MatchLine& line = At(i);
  if (gridded_) {
    starts_.Near(line.end, near_);
  } else {
    near_ = LinesNear(line.end);
  }
  for (std::int32_t j : near_) {
    if (j != i && (gridded_ || Coincide(line.end, At(j).start))) line.row[kDown] = j;
  }
  if (gridded_) {
    ends_.Near(line.start, near_);
  } else {
    near_ = LinesNear(line.start);
  }
  for (std::int32_t j : near_) {
    if (j != i && (gridded_ || Coincide(line.start, At(j).end))) AddArriving(i, j);
  }
}

void MatchRun::AddArriving(std::int32_t i, std::int32_t j) {
  MatchLine& line = At(i);
  auto& row = line.row;
  if (row[kMainUp] == 0 && At(j).identity == line.identity) {
    row[kMainUp] = j;
  } else if (row[kUp1] == 0) {
    row[kUp1] = j;
  } else if (row[kUp2] == 0) {
    row[kUp2] = j;
  } else if (row[kUp3] == 0) {
    row[kUp3] = j;
  } else {
    ++line.moreBranches;
    row[kUp3] = j;
  }
}

Outcome MatchRun::LinkAndWrite() {
  progress_.Reset();
  context_.feedback.SetStatusText("Match SewerNet Address");
  context_.feedback.LogText("Match SewerNet Address");
  BuildGrids();
  // A line's links read only the points and names of the lines: the grids' searches go in the
  // order of the start points' cells, which reads both grids front to back; the marks and
  // records are then written in number order, as they always were.
  if (gridded_) {
    std::vector<std::uint8_t> linked(lines_.size() + 1, 0);
    starts_.ForEachInCellOrder([&](std::int32_t k) {
      if (linked[static_cast<std::size_t>(k)] != 0) return;
      linked[static_cast<std::size_t>(k)] = 1;
      Link(k);
    });
    for (std::int32_t k = 1; k <= n_; ++k)
      if (linked[static_cast<std::size_t>(k)] == 0) Link(k);
  }
  for (std::int32_t i = 1; i <= n_; ++i) {
    if (!gridded_) Link(i);
    MatchLine& line = At(i);
    for (std::int32_t mark = 0; mark < line.moreBranches; ++mark)
      context_.feedback.MarkErrorAt(line.entity->StartPoint(), command::marks::kMoreBranches);
    cad::XData maa = line.entity->GetXData(acad::names::kMaa);
    if (!maa.Present()) {
      context_.feedback.LogText("Edit Error ");
      return Outcome::Stopped;
    }
    acad::RequireItems(maa, kUp3, "MAA");
    for (std::size_t item = kOwn; item <= kUp3; ++item) {
      maa.values[item] = cad::Value(static_cast<double>(line.row[item]));
    }
    line.entity->SetXData(std::move(maa));
    progress_.Show(i, n_);
  }
  command::ShowProgress(context_.feedback, 0);
  context_.feedback.SetProgressText("");
  context_.feedback.LogText("Match...");
  return Outcome::Done;
}

}  // namespace

Outcome MatchNetwork(acad::AcadContext& context, const std::string& sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  ui::Service& ui = context.ui;
  ui.acquireKeyboard();
  context.feedback.LogText("Match ");
  return command::Guard(
      context.feedback,
      [&] {
        cad::Document& document = *context.session.acadDoc;
        document.Activate();
        cad::SelectionSet* set = acad::SelectSewerLines(context.session, ui, sewerLayer);
        if (set == nullptr) return Outcome(Outcome::Stopped);
        context.feedback.LogText("Active Document =" + document.Name());
        MatchRun run(context, *set);
        if (const Outcome read = run.Read(); read != Outcome::Done) return read;
        return run.LinkAndWrite();
      },
      kFailureStops);
}

}  // namespace duvra::netedit
