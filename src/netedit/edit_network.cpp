#include "netedit/edit_network.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/names.h"
#include "netedit/net_definition.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr double kEraseLength = 2.0;
constexpr double kMarkLength = 4.0;
constexpr std::string_view kEndBlock = "Endblock";

std::vector<cad::Line*> LinesOf(const cad::SelectionSet& set) {
  std::vector<cad::Line*> lines;
  lines.reserve(set.Count());
  for (cad::Entity* entity : set) {
    if (!entity->IsErased() && entity->Type() == cad::EntityType::Line) {
      lines.push_back(static_cast<cad::Line*>(entity));
    }
  }
  return lines;
}

// Unlike other tags, the end block's name tag is matched with its case.
bool IsManholeNameTag(const std::string& tag) {
  const std::string trimmed = support::TrimText(tag);
  return trimmed == "Mh Name" || trimmed == "MhName";
}

bool HasRecord(const cad::Entity& entity, std::string_view application) {
  return entity.GetXData(application).Present();
}

class EditRun {
 public:
  EditRun(acad::AcadContext& context, const std::string& sewerLayer)
      : context_(context), ui_(context.ui), sewerLayer_(sewerLayer),
        document_(*context.session.acadDoc), failures_(context), progress_(context.feedback) {}

  Outcome Run();

 private:
  bool Begin();
  bool EraseSewerTexts();
  bool CheckXdata();
  bool FillLineSet();
  Outcome CheckIntersections();
  bool CheckCandidates(cad::Line& line, const std::vector<cad::Line*>& candidates, bool& cancelled);
  Outcome SetXdata();
  void GiveRecords(cad::Line& line, std::int32_t k);
  bool ReadEndBlocks();
  bool ReadEndBlock(cad::Insert& block);
  void Finish();

  void Mark(const std::optional<cad::Point3>& point, const command::ErrorMark& mark) {
    context_.feedback.MarkErrorAt(point, mark);
  }
  void Log(std::string_view message) { context_.feedback.LogText(message); }
  void Status(std::string_view text) { context_.feedback.SetStatusText(text); }
  bool EscPressed() { return context_.feedback.CancelKeyPressed(); }

  acad::AcadContext& context_;
  ui::Service& ui_;
  std::string sewerLayer_;
  cad::Document& document_;
  FailurePath failures_;
  ProgressMeter progress_;
  std::vector<cad::Line*> lineSet_;  // "ss4" in set order: line k is lineSet_[k - 1]
  NetRun run_;
};

Outcome EditRun::Run() {
  if (!Begin() || !EraseSewerTexts() || !CheckXdata() || !FillLineSet()) return Outcome::Stopped;
  if (const Outcome crossings = CheckIntersections(); crossings != Outcome::Done) return crossings;
  if (const Outcome records = SetXdata(); records != Outcome::Done) return records;
  if (!ReadEndBlocks()) return Outcome::Stopped;
  if (const Outcome net = DefineNet(context_, sewerLayer_, run_, failures_); net != Outcome::Done) {
    return net;
  }
  CheckNetConnection(context_, run_);
  Finish();
  return Outcome::Done;
}

bool EditRun::Begin() {
  if (context_.session.acadApp != nullptr) context_.session.acadApp->SetVisible(true);
  ui_.acquireKeyboard();
  return failures_.Run([&] {
    document_.Activate();
    Log("Active Document =" + document_.Name());
    document_.ZoomExtents();
    acad::EraseErrorMarks(context_.session, context_.feedback, context_.panel.excelMode != 0);
    document_.Layers().Add(layers::kTemp);
    acad::AddSelectionSet(document_, "TEMP");
    Status("Edit");
  });
}

// The texts of the sewer layer go (among them the pipe markers of the zone commands).
bool EditRun::EraseSewerTexts() {
  std::vector<cad::Entity*> texts;
  if (!failures_.Run([&] {
        cad::SelectionSet& set = acad::AddSelectionSet(document_, "TEMP");
        set.SelectAll(acad::TypeOnLayer("TEXT", sewerLayer_));
        texts = set.Items();
      })) {
    return false;
  }
  for (cad::Entity* text : texts) {
    if (!failures_.Run([&] {
          if (!text->IsErased()) text->Erase();
          Status("Erase Text");
        })) {
      return false;
    }
  }
  acad::EraseErrorMarks(context_.session, context_.feedback, context_.panel.excelMode != 0);
  return true;
}

bool EditRun::CheckXdata() {
  cad::SelectionSet* set = acad::SelectSewerLines(context_.session, context_.feedback, sewerLayer_);
  if (set == nullptr) return false;
  Status("Check Xdata");
  Log("Check Xdata");
  for (cad::Line* line : LinesOf(*set)) {
    if (!failures_.Run([&] {
          const double length = line->Length();
          if (length <= kEraseLength) {
            line->Erase();
          } else if (length < kMarkLength) {
            Mark(line->StartPoint(), command::marks::kShortLine);
          }
        })) {
      return false;
    }
  }

  set = acad::SelectSewerLines(context_.session, context_.feedback, sewerLayer_);
  if (set == nullptr) return false;
  const std::vector<cad::Line*> lines = LinesOf(*set);
  if (lines.empty()) return true;
  // The view window grows from the first line's start; an x of exactly 0 counts as unset.
  cad::Point3 lowerLeft = lines.front()->StartPoint();
  cad::Point3 upperRight{};
  for (cad::Line* line : lines) {
    if (!failures_.Run([&] {
          if (!HasRecord(*line, acad::names::kSewer)) line->SetLayer(layers::kEdit);
          const cad::Point3 start = line->StartPoint();
          if (lowerLeft.x == 0.0) lowerLeft = start;
          for (const cad::Point3& p : {start, line->EndPoint()}) {
            lowerLeft.x = std::min(lowerLeft.x, p.x);
            lowerLeft.y = std::min(lowerLeft.y, p.y);
            upperRight.x = std::max(upperRight.x, p.x);
            upperRight.y = std::max(upperRight.y, p.y);
          }
        })) {
      return false;
    }
  }
  return failures_.Run([&] {
    document_.ZoomWindow(lowerLeft, upperRight);
    document_.ZoomScaled(0.9, 1);
  });
}

bool EditRun::FillLineSet() {
  return failures_.Run([&] {
    cad::SelectionSet& set = acad::AddSelectionSet(document_, "ss4");
    set.SelectAll(acad::TypeOnLayer("LINE", sewerLayer_));
    set.SelectAll(acad::TypeOnLayer("LINE", layers::kEdit));
    lineSet_ = LinesOf(set);
    const auto n = static_cast<std::int32_t>(lineSet_.size());
    Log(support::NumberText(n) + " Line");
    if (n < 1) context_.feedback.ShowMessage(kNothingSelected);
    run_.Resize(n);
    context_.session.lineObjects.assign(static_cast<std::size_t>(n) + 1, nullptr);
  });
}

// The lines of the filter that a fence from `start` to `end` crosses or touches.
std::vector<cad::Line*> FenceFinds(ScratchSet& scratch, const cad::Point3& start,
                                   const cad::Point3& end, const cad::Filter& filter) {
  cad::SelectionSet& set = scratch.Fresh();
  set.SelectByPolygon(cad::SelectMode::kFence, {start, end}, filter);
  return LinesOf(set);
}

std::vector<cad::Line*> FenceFinds(ScratchSet& scratch, const cad::Line& line,
                                   const cad::Filter& filter) {
  return FenceFinds(scratch, line.StartPoint(), line.EndPoint(), filter);
}

// The fence searches of every line, made before the lines are checked and in the order of their
// places on the plan: the plan index then answers each from nodes the search before it read,
// where the set's order jumps across the plan. While the lines are checked, the one change a
// search would see is a line moved off the sewer layer (a duplicate), which For leaves out.
class FenceSearches {
 public:
  FenceSearches(const std::vector<cad::Line*>& lines, ScratchSet& scratch,
                const cad::Filter& filter) {
    const std::size_t n = lines.size();
    struct Fence {
      cad::Point3 start, end;
      std::uint32_t k;
    };
    std::vector<Fence> fences(n);
    std::vector<cad::Point3> middles(n);
    for (std::size_t k = 0; k < n; ++k) {
      const cad::Point3 s = lines[k]->StartPoint(), e = lines[k]->EndPoint();
      fences[k] = {s, e, static_cast<std::uint32_t>(k)};
      middles[k] = {(s.x + e.x) / 2, (s.y + e.y) / 2, 0.0};
    }
    // Into plan order in a pass of its own, whose reads across the list overlap one another:
    // between searches, each would wait for its own.
    {
      const std::vector<std::uint32_t> order = PlanOrder(middles);
      std::vector<Fence> planned(n);
      for (std::size_t j = 0; j < n; ++j) planned[j] = fences[order[j]];
      fences.swap(planned);
    }
    // Each line's finds in one list, where its range says: no allocation per line. The ranges
    // are written in plan order and put in set order afterwards, for the same reason.
    std::vector<Range> planned(n, Range{0, kNotSearched});
    for (std::size_t j = 0; j < n; ++j) {
      try {
        const std::vector<cad::Line*> finds =
            FenceFinds(scratch, fences[j].start, fences[j].end, filter);
        if (found_.size() + finds.size() >= kNotSearched) continue;  // searched in its turn
        planned[j] = {static_cast<std::uint32_t>(found_.size()),
                      static_cast<std::uint32_t>(finds.size())};
        found_.insert(found_.end(), finds.begin(), finds.end());
      } catch (const std::exception&) {
        // Searched again in its turn, where the failure is met and reported as it comes.
      }
    }
    ranges_.resize(n);
    for (std::size_t j = 0; j < n; ++j) ranges_[fences[j].k] = planned[j];
  }
  bool Searched(std::size_t k) const { return ranges_[k].count != kNotSearched; }
  // What the search of line k found that is still on `layer`, into `lines` (emptied first).
  void For(std::size_t k, std::string_view layer, std::vector<cad::Line*>& lines) const {
    const Range& range = ranges_[k];
    lines.clear();
    for (std::size_t i = range.first; i < std::size_t{range.first} + range.count; ++i)
      if (cad::NamesEqual(found_[i]->Layer(), layer)) lines.push_back(found_[i]);
  }

 private:
  // Eight bytes a line: the ranges are written in plan order, across the whole list.
  static constexpr std::uint32_t kNotSearched = 0xFFFFFFFFu;
  struct Range {
    std::uint32_t first, count;
  };
  std::vector<Range> ranges_;
  std::vector<cad::Line*> found_;
};

Outcome EditRun::CheckIntersections() {
  progress_.Reset();
  Log("Check Sewer Intersection ");
  Status("Check Sewer Intersection ");
  const std::string layer = support::UpperText(sewerLayer_);
  const cad::Filter candidates = acad::TypeOnLayer("LINE", layer);
  const auto n = static_cast<std::int64_t>(lineSet_.size());
  ScratchSet scratch(document_, "TEST_SS3");
  // Marks are lines on a layer of their own: with a sewer layer of that name (whose lines Edit's
  // start erases with the old marks), a search must see the marks drawn before it, so each is
  // made in its turn.
  std::optional<FenceSearches> searches;
  if (!cad::NamesEqual(layer, acad::kMarkLayer)) searches.emplace(lineSet_, scratch, candidates);
  std::vector<cad::Line*> found;  // of each line in turn
  for (std::int64_t i = 1; i <= n; ++i) {
    if (EscPressed()) {
      command::LeaveReady(context_.feedback);
      return Outcome::Cancelled;
    }
    progress_.Show(i, n);
    cad::Line& line = *lineSet_[static_cast<std::size_t>(i - 1)];
    if (searches && searches->Searched(static_cast<std::size_t>(i - 1))) {
      searches->For(static_cast<std::size_t>(i - 1), layer, found);
    } else if (!failures_.Run([&] { found = FenceFinds(scratch, line, candidates); })) {
      return Outcome::Stopped;
    }
    bool cancelled = false;
    if (!CheckCandidates(line, found, cancelled)) return Outcome::Stopped;
    if (cancelled) {
      command::LeaveReady(context_.feedback);
      return Outcome::Cancelled;
    }
  }
  return Outcome::Done;
}

// The lines a fence along `line` met: duplicates move aside (all but the first), lines that
// meet it end to end form a node, any other contact is a crossing.
bool EditRun::CheckCandidates(cad::Line& line, const std::vector<cad::Line*>& candidates,
                              bool& cancelled) {
  bool duplicateSeen = false;
  for (cad::Line* other : candidates) {
    if (EscPressed()) {
      cancelled = true;
      return true;
    }
    if (!failures_.Run([&] {
          const cad::Point3 s = line.StartPoint();
          const cad::Point3 e = line.EndPoint();
          const cad::Point3 a = other->StartPoint();
          const cad::Point3 b = other->EndPoint();
          if ((Coincide(a, s) && Coincide(b, e)) || (Coincide(a, e) && Coincide(b, s))) {
            if (duplicateSeen) other->SetLayer(layers::kDuplicates);
            duplicateSeen = true;
            return;
          }
          if (Coincide(a, s) || Coincide(b, s) || Coincide(a, e) || Coincide(b, e)) return;
          const std::vector<cad::Point3> crossing = line.IntersectWith(*other, 0);
          if (crossing.size() == 1) Mark(crossing.front(), command::marks::kIntersection);
        })) {
      return false;
    }
  }
  return true;
}

Outcome EditRun::SetXdata() {
  command::ShowProgress(context_.feedback, 0);
  Status("Set Xdata [Esc=Cancel]");
  Log("Set Xdata ");
  const auto n = static_cast<std::int32_t>(lineSet_.size());
  for (std::int32_t k = 1; k <= n; ++k) {
    if (EscPressed()) {
      command::LeaveReady(context_.feedback);
      Log("Cancel");
      return Outcome::Cancelled;
    }
    progress_.Show(k - 1, n);
    cad::Line& line = *lineSet_[static_cast<std::size_t>(k - 1)];
    context_.session.lineObjects[static_cast<std::size_t>(k)] = &line;
    run_.lines[static_cast<std::size_t>(k)] = &line;
    run_.numberOf.Add(&line, k);
    if (!failures_.Run([&] { GiveRecords(line, k); })) return Outcome::Stopped;
  }
  return Outcome::Done;
}

void EditRun::GiveRecords(cad::Line& line, std::int32_t k) {
  if (SameLayer(line.Layer(), layers::kEdit)) {
    line.SetXData(NewSewerRecord(k));
    line.SetXData(NewMaaRecord(k));
    line.SetLayer(sewerLayer_);
  } else if (SameLayer(line.Layer(), sewerLayer_)) {
    // A line of the sewer layer keeps its record, but its number must be this run's, which
    // the outfall search, the net definition and Match rely on.
    constexpr std::size_t kOwn = acad::layouts::MaaItem(&acad::layouts::MaaFields::own);
    cad::XData maa = line.GetXData(acad::names::kMaa);
    if (maa.Size() > kOwn) {
      maa.values[kOwn] = cad::Value(static_cast<double>(k));
    } else {
      maa = NewMaaRecord(k);
    }
    line.SetXData(std::move(maa));
  }
  // A duplicate moved aside keeps its number and gets nothing.
}

bool EditRun::ReadEndBlocks() {
  std::vector<cad::Insert*> blocks;
  if (!failures_.Run([&] {
        cad::SelectionSet& set = acad::AddSelectionSet(document_, "TEST_SS1");
        set.SelectAll(cad::Filter{{0, "INSERT"}, {2, std::string(kEndBlock)}});
        blocks.clear();
        for (cad::Entity* entity : set) blocks.push_back(static_cast<cad::Insert*>(entity));
        Log("Endblock count = " + support::NumberText(static_cast<long long>(blocks.size())));
      })) {
    return false;
  }
  for (cad::Insert* block : blocks) {
    if (!ReadEndBlock(*block)) return false;
  }
  return failures_.Run([&] {
    if (cad::SelectionSet* set = document_.SelectionSets().Find("TEST_SS1")) set->Delete();
  });
}

// The lines that end at an end block drain into it: one drawn leaving it is reversed, each takes
// the block's manhole name as its downstream manhole and becomes an outfall line. A line that
// only passes by the block is not one of them.
bool EditRun::ReadEndBlock(cad::Insert& block) {
  cad::Point3 p{};
  std::vector<cad::Line*> ending;
  if (!failures_.Run([&] {
        p = block.InsertionPoint();
        Log("Endblock X= " + support::FormatFixed(p.x, 0) + " Y=" + support::FormatFixed(p.y, 0));
        cad::SelectionSet& set = acad::AddSelectionSet(document_, "Edit1");
        set.Select(cad::SelectMode::kCrossing, {p.x - kCoincidence, p.y - kCoincidence, p.z},
                   {p.x + kCoincidence, p.y + kCoincidence, p.z},
                   acad::TypeOnLayer("LINE", sewerLayer_));
        ending.clear();
        for (cad::Line* line : LinesOf(set)) {
          if (Coincide(line->StartPoint(), p) || Coincide(line->EndPoint(), p)) {
            ending.push_back(line);
          }
        }
      })) {
    return false;
  }
  if (ending.empty()) {
    Mark(p, command::marks::kEndpoint);
    return true;
  }
  for (cad::Line* line : ending) {
    if (!failures_.Run([&] {
          if (Coincide(line->StartPoint(), p)) {
            line->SetStartPoint(line->EndPoint());
            line->SetEndPoint(p);
          }
        })) {
      return false;
    }
    for (cad::Attribute* attribute : block.GetAttributes()) {
      if (!IsManholeNameTag(attribute->TagString())) continue;
      if (!failures_.Run([&] {
            cad::XData sewer = line->GetXData(acad::names::kSewer);
            if (!sewer.Present()) return;
            constexpr std::size_t kTo = acad::layouts::SewerItem(&model::SewerLine::toManhole);
            acad::RequireItems(sewer, kTo, "SEWER");
            sewer.values[kTo] = cad::Value(std::string(attribute->TextString()));
            line->SetXData(std::move(sewer));
          })) {
        return false;
      }
    }
    const std::int32_t m = run_.NumberOf(*line);
    if (m == 0 || !HasRecord(*line, acad::names::kMaa)) continue;
    if (run_.Reached(m)) {
      Mark(p, command::marks::kEndpoint);
    } else {
      run_.Reach(m);
    }
  }
  return failures_.Run([&] {
    if (cad::SelectionSet* set = document_.SelectionSets().Find("Edit1")) set->Delete();
  });
}

void EditRun::Finish() {
  Log("EDIT...");
  context_.panel.lastStep = 5;
  context_.feedback.SetProgressText("");
  Status("");
  command::ShowProgress(context_.feedback, 0);
  context_.feedback.SetProgressText("");
}

}  // namespace

cad::XData NewSewerRecord(std::int32_t k) {
  using acad::layouts::SewerItem;
  constexpr std::size_t kFrom = SewerItem(&model::SewerLine::fromManhole);
  constexpr std::size_t kLast = SewerItem(&model::SewerLine::status);
  cad::XData record;
  record.Append(cad::xdata::kAppName, cad::Value(std::string(acad::names::kSewer)));
  for (const auto& item : acad::layouts::kSewerItems) {
    if (item.position > kLast) break;
    if (item.kind == acad::layout::Kind::Real) {
      record.Append(cad::xdata::kReal, cad::Value(0.0));
    } else {
      record.Append(cad::xdata::kText,
                    cad::Value(item.position == kFrom ? "*" + support::Str(k) : "0"));
    }
  }
  return record;
}

cad::XData NewMaaRecord(std::int32_t k) { return acad::MaaRecord(k, 0, 0, 0, 0); }

Outcome EditNetwork(acad::AcadContext& context, const std::string& sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(
      context.feedback, [&] { return EditRun(context, sewerLayer).Run(); }, kFailureStops);
}

}  // namespace duvra::netedit
