#include "netedit/match_network.h"

#include "acad/check_messages.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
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

// What the links are worked out from, read once from the drawing.
struct MatchLine {
  cad::Line* entity = nullptr;
  cad::Point3 start, end;
  // Held by the drawing's spatial index (in model or paper space, with a finite extent): exactly
  // the lines a query there could give.
  bool indexed = false;
};

// What Match writes into the line's "MAA".
struct MatchLinks {
  std::array<std::int32_t, kUp3 + 1> row{};
  std::int32_t moreBranches = 0;  // lines arriving past the fourth: a mark each
};

// Numbers the texts given, in the order given: two texts have the same number exactly when
// they are the same. A text the same as the one before takes its number without a search.
class TextNumbers {
 public:
  std::int32_t Of(const std::string& text) {
    if (!texts_.empty() && text == texts_[static_cast<std::size_t>(last_)]) return last_;
    if (2 * (texts_.size() + 1) > slots_.size()) Grow();
    const std::uint64_t hash = std::hash<std::string>{}(text);
    for (std::size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint64_t held = slots_[slot];
      if (held == 0) {
        texts_.push_back(text);
        last_ = static_cast<std::int32_t>(texts_.size() - 1);
        slots_[slot] = (hash & kHashPart) | static_cast<std::uint64_t>(last_ + 1);
        return last_;
      }
      const auto number = static_cast<std::int32_t>((held & ~kHashPart) - 1);
      if ((held & kHashPart) == (hash & kHashPart) &&
          texts_[static_cast<std::size_t>(number)] == text) {
        last_ = number;
        return number;
      }
    }
  }

 private:
  // A slot holds the top half of the text's hash and its number + 1; 0 is empty.
  static constexpr std::uint64_t kHashPart = 0xFFFFFFFF00000000ull;

  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    for (const std::uint64_t held : old) {
      if (held == 0) continue;
      const std::uint64_t hash =
          std::hash<std::string>{}(texts_[static_cast<std::size_t>((held & ~kHashPart) - 1)]);
      std::size_t slot = hash & (slots_.size() - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = held;
    }
  }

  std::vector<std::string> texts_;  // by number
  std::vector<std::uint64_t> slots_;
  std::int32_t last_ = 0;
};

class MatchRun {
 public:
  MatchRun(acad::AcadContext& context, cad::SelectionSet& set)
      : context_(context), ui_(context.ui), document_(*context.session.acadDoc),
        progress_(context.feedback) {
    lines_.reserve(set.Count());
    for (cad::Entity* entity : set) {
      if (!entity->IsErased() && entity->Type() == cad::EntityType::Line) {
        lines_.push_back({static_cast<cad::Line*>(entity), {}, {}, false});
      }
    }
    n_ = static_cast<std::int32_t>(lines_.size());
  }

  Outcome Read();
  Outcome LinkAndWrite();

 private:
  MatchLine& At(std::int32_t k) { return lines_[static_cast<std::size_t>(k - 1)]; }
  MatchLinks& LinksOf(std::int32_t k) { return links_[static_cast<std::size_t>(k - 1)]; }
  // The start and end points of the indexed lines.
  void BuildGrids();
  // Numbers of the lines whose box meets the coincidence window around p, ascending, from the
  // drawing's spatial index; for drawings too far out for the grids.
  std::vector<std::int32_t> LinesNear(const cad::Point3& p);
  void LinkByGrids();
  void Link(std::int32_t i);
  // Line i's links from near_, the lines found near its end (Leaving) or its start (Arriving).
  void Leaving(std::int32_t i, const cad::Point3& end);
  void Arriving(std::int32_t i, const cad::Point3& start);
  bool SameIdentity(std::int32_t i, std::int32_t j) const;

  acad::AcadContext& context_;
  ui::Service& ui_;
  cad::Document& document_;
  ProgressMeter progress_;
  // On the heap, which keeps what the command before freed: a table mapped apart would be fresh
  // memory at every run (Match runs again inside By Len and Set-lateral). By number - 1.
  std::vector<MatchLine> lines_;
  std::vector<MatchLinks> links_;
  // The sheet item of each line's "MAA", compared exactly: the same number for the same text.
  std::vector<std::int32_t> identity_;
  PointGrid starts_, ends_;
  bool gridded_ = false;
  std::vector<std::int32_t> near_;                                 // scratch of the links
  std::unordered_map<const cad::Entity*, std::int32_t> numberOf_;  // for LinesNear only
  std::int32_t n_ = 0;
};

Outcome MatchRun::Read() {
  progress_.Reset();
  context_.feedback.SetStatusText("Get data");
  context_.feedback.LogText("Get Data");
  auto& lineObjects = context_.session.lineObjects;
  lineObjects.assign(static_cast<std::size_t>(n_) + 1, nullptr);
  identity_.resize(lines_.size());
  TextNumbers identities;
  const cad::Block* model = &document_.ModelSpace();
  const cad::Block* paper = &document_.PaperSpace();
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
    const cad::Block* space = &line.entity->OwnerBlock();
    line.indexed =
        (space == model || space == paper) && cad::Box2::Of(line.start, line.end).IsFinite();
    // Read into one list for all the lines, which keeps its memory from line to line.
    cad::PackedXData::CopyRecord(line.entity->PackedXDataRecords(), acad::names::kMaa, maa);
    if (!maa.Present()) {
      context_.feedback.ShowMessage(acad::kEditErrorMessage);
      return Outcome::Stopped;
    }
    lineObjects[static_cast<std::size_t>(k)] = line.entity;
    identity_[static_cast<std::size_t>(k - 1)] = identities.Of(maa.Text(kIdentityItem));
  }
  return Outcome::Done;
}

void MatchRun::BuildGrids() {
  const auto take = [&](std::int32_t k) { return At(k).indexed; };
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

// A line's links read only the points and names of the lines. The lines leaving the ends are
// searched in the order of the ends' cells, the lines arriving at the starts in that of the
// starts' cells, each at the point its grid holds: every search then reads both grids front to
// back, and reads no line where it lies. The lines the grids do not hold follow in number order.
void MatchRun::LinkByGrids() {
  ends_.ForEachInCellOrder([&](std::int32_t i, const cad::Point3& end) {
    starts_.Near(end, near_);
    Leaving(i, end);
  });
  starts_.ForEachInCellOrder([&](std::int32_t i, const cad::Point3& start) {
    ends_.Near(start, near_);
    Arriving(i, start);
  });
  for (std::int32_t k = 1; k <= n_; ++k)
    if (!At(k).indexed) Link(k);
}

void MatchRun::Link(std::int32_t i) {
  const MatchLine& line = At(i);
  if (gridded_) {
    starts_.Near(line.end, near_);
  } else {
    near_ = LinesNear(line.end);
  }
  Leaving(i, line.end);
  if (gridded_) {
    ends_.Near(line.start, near_);
  } else {
    near_ = LinesNear(line.start);
  }
  Arriving(i, line.start);
}

// The same links a test of every pair in number order gives: the highest-numbered line leaving
// the end, and the arriving lines in increasing number. A line is never linked to itself. The
// grids give only points that coincide, so their finds need no second test, which would read
// each found line where it lies.
void MatchRun::Leaving(std::int32_t i, const cad::Point3& end) {
  for (auto j = near_.rbegin(); j != near_.rend(); ++j) {
    if (*j != i && (gridded_ || Coincide(end, At(*j).start))) {
      LinksOf(i).row[kDown] = *j;
      return;
    }
  }
}

// All of a line's arriving lines are found at once: its upstream items are made here and then
// stored, which writes the line's links without waiting to read them first.
void MatchRun::Arriving(std::int32_t i, const cad::Point3& start) {
  std::array<std::int32_t, kUp3 + 1> row{};
  std::int32_t moreBranches = 0;
  for (const std::int32_t j : near_) {
    if (j == i || !(gridded_ || Coincide(start, At(j).end))) continue;
    if (row[kMainUp] == 0 && SameIdentity(i, j)) {
      row[kMainUp] = j;
    } else if (row[kUp1] == 0) {
      row[kUp1] = j;
    } else if (row[kUp2] == 0) {
      row[kUp2] = j;
    } else if (row[kUp3] == 0) {
      row[kUp3] = j;
    } else {
      ++moreBranches;
      row[kUp3] = j;
    }
  }
  MatchLinks& links = LinksOf(i);
  for (std::size_t item = kMainUp; item <= kUp3; ++item) links.row[item] = row[item];
  links.moreBranches = moreBranches;
}

bool MatchRun::SameIdentity(std::int32_t i, std::int32_t j) const {
  return identity_[static_cast<std::size_t>(i - 1)] == identity_[static_cast<std::size_t>(j - 1)];
}

Outcome MatchRun::LinkAndWrite() {
  progress_.Reset();
  context_.feedback.SetStatusText("Match SewerNet Address");
  context_.feedback.LogText("Match SewerNet Address");
  links_.assign(lines_.size(), {});
  for (std::int32_t k = 1; k <= n_; ++k) LinksOf(k).row[kOwn] = k;
  BuildGrids();
  if (gridded_) LinkByGrids();
  // The marks and records are written in number order, as they always were. One list reads
  // every record: CopyRecord refills it whatever SetXData left in it.
  cad::XData maa;
  for (std::int32_t i = 1; i <= n_; ++i) {
    if (!gridded_) Link(i);
    const MatchLine& line = At(i);
    const MatchLinks& links = LinksOf(i);
    for (std::int32_t mark = 0; mark < links.moreBranches; ++mark)
      context_.feedback.MarkErrorAt(line.entity->StartPoint(), command::marks::kMoreBranches);
    cad::PackedXData::CopyRecord(line.entity->PackedXDataRecords(), acad::names::kMaa, maa);
    if (!maa.Present()) {
      context_.feedback.LogText("Edit Error ");
      return Outcome::Stopped;
    }
    acad::RequireItems(maa, kUp3, "MAA");
    for (std::size_t item = kOwn; item <= kUp3; ++item) {
      maa.values[item] = cad::Value(static_cast<double>(links.row[item]));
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
        cad::SelectionSet* set =
            acad::SelectSewerLines(context.session, context.feedback, sewerLayer);
        if (set == nullptr) return Outcome(Outcome::Stopped);
        context.feedback.LogText("Active Document =" + document.Name());
        MatchRun run(context, *set);
        if (const Outcome read = run.Read(); read != Outcome::Done) return read;
        return run.LinkAndWrite();
      },
      kFailureStops);
}

}  // namespace duvra::netedit
