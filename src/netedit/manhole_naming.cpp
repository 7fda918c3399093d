// Manhole names along the laterals: start numbers (and prefixes) from the end or lateral blocks,
// or one numbering per group of laterals whose names begin alike; then the manhole-name texts
// and the naming state.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acad/block_attributes.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/dictionary.h"
#include "cad/error.h"
#include "cad/document.h"
#include "netedit/lateral_ranking.h"
#include "support/compact_string.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr std::string_view kNameTextLayer = "MH-Text";
constexpr std::size_t kUpstreamItem = acad::layouts::SewerItem(&model::SewerLine::fromManhole);
constexpr std::size_t kDownstreamItem = acad::layouts::SewerItem(&model::SewerLine::toManhole);
constexpr std::size_t kLateralNameItem = acad::layouts::SewerItem(&model::SewerLine::lateralName);

// The names a run has given, each once: the names in the order given, and a table of their
// positions by hash, open-addressed and at most half full. A hash set's node per name, made one
// by one and searched all over memory, costs a network of 100,000 lines a cache miss or two at
// every new name and tens of megabytes of fresh memory.
class GivenNames {
 public:
  explicit GivenNames(std::size_t expected) {
    names_.reserve(expected);
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, 0);
  }

  static std::uint64_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

  // True when the name (whose Hash is given) was not given before; it is then given.
  bool Insert(std::string_view name, std::uint64_t hash) {
    if (2 * (names_.size() + 1) > slots_.size()) Grow();
    const std::uint64_t check = hash >> 32;
    for (std::size_t at = Start(hash);; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) {
        names_.emplace_back(name);
        slots_[at] = (check << 32) | names_.size();
        return true;
      }
      if ((slot >> 32) == check && names_[(slot & 0xFFFFFFFFu) - 1] == name) return false;
    }
  }

 private:
  std::size_t Start(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<std::uint64_t> slots(slots_.size() * 2, 0);
    slots_.swap(slots);
    for (std::size_t k = 0; k < names_.size(); ++k) {
      const std::uint64_t hash = Hash(names_[k].View());
      std::size_t at = Start(hash);
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = ((hash >> 32) << 32) | (k + 1);
    }
  }

  // Each slot: the hash's upper 32 bits, then the name's position + 1 (0: an empty slot).
  std::vector<support::CompactString> names_;
  std::vector<std::uint64_t> slots_;
};

class ManholeNaming {
 public:
  explicit ManholeNaming(LateralRun& run)
      : run_(run), upToDown_(run.context.panel.upToDown == -1),
        used_(static_cast<std::size_t>(std::max(run.n, 0)) +
              static_cast<std::size_t>(std::max(run.branchCount, 0)) + 1),
        lastCount_(run.n), manholeNames_(static_cast<std::size_t>(run.n) + 1) {}

  bool ConfirmAfterReadBack();
  void NameFromBlocks();
  void NameGroups();
  void WriteTexts();
  void RecordState();

 private:
  // Walks every marked lateral, pass after pass, until none is left marked.
  void NameMarkedLaterals();
  void WalkLateral(std::int32_t k);
  // A manhole of this run's own: the next number (prefixed) that no other manhole holds.
  std::string FreshName();
  std::string Item(std::int32_t line, std::size_t item);
  void SetItems(std::int32_t line, std::initializer_list<std::pair<std::size_t, std::string>>);
  void Mark(std::int32_t line) {
    if (line > 0 && run_.LateralOf(line) > 0) run_.LateralRow(run_.LateralOf(line)).flag = 1;
  }
  std::int32_t StartOf(std::int32_t k) {
    return upToDown_ ? run_.LateralRow(k).head : run_.LateralRow(k).last;
  }
  // The line after `c` in a walk of its lateral, 0 at the lateral's end.
  std::int32_t NextInWalk(std::int32_t c) const {
    if (!upToDown_) return run_.MainUp(c);
    const std::int32_t down = run_.Down(c);
    return (down == 0 || run_.MainUp(down) != c) ? 0 : down;
  }

  LateralRun& run_;
  bool upToDown_;
  double counter_ = 0.0;
  bool counterUnused_ = true;  // the counter's own value has not named a manhole yet
  std::string prefix_;
  // The names this run has given: about one per line and one per lateral.
  GivenNames used_;
  std::vector<bool> walked_;
  std::size_t lastCount_;
  // Items 1 and 2 of each line's "SEWER" record (its manhole names) as this run last read or
  // wrote them: the walks and the texts read them from here rather than from the record again,
  // which lies wherever the record's last writing put it.
  struct KnownText {
    support::CompactString text;
    bool known = false;
  };
  std::vector<std::array<KnownText, 2>> manholeNames_;
  KnownText* KnownName(std::int32_t line, std::size_t item) {
    if (item != kUpstreamItem && item != kDownstreamItem) return nullptr;
    if (line < 0 || static_cast<std::size_t>(line) >= manholeNames_.size()) return nullptr;
    return &manholeNames_[static_cast<std::size_t>(line)][item - kUpstreamItem];
  }
};

bool ManholeNaming::ConfirmAfterReadBack() {
  if (ManholeNamingState(run_.context.session) != kManholesReadBack) return true;
  return run_.ui.message("Later GetMmname \r\n Are You Sure ?", ui::MessageButtons::YesNo,
                         ui::DefaultButton::Second) == ui::MessageAnswer::Yes;
}

void ManholeNaming::NameFromBlocks() {
  const MhnameOption option = run_.option.mhname;
  const bool endBlocks = option == MhnameOption::EndNumber || option == MhnameOption::EndPrefix;
  const bool numbered = option == MhnameOption::EndNumber || option == MhnameOption::LatNumber;
  const std::string blockName = endBlocks ? "Endblock" : std::string(kLateralBlock);
  const std::string_view tag = endBlocks ? "MHNAME" : "LATRALNAME";
  walked_.assign(static_cast<std::size_t>(run_.n) + 1, false);

  cad::SelectionSet& blocks = acad::AddSelectionSet(run_.document, "TEST_SS1");
  blocks.SelectAll(cad::Filter{{0, "INSERT"}, {2, blockName}});
  std::string text;
  for (cad::Entity* entity : blocks) {
    const auto& block = static_cast<const cad::Insert&>(*entity);
    text = acad::TaggedText(block, tag, text);
    if (numbered) {
      const double start = support::Val(text);
      counter_ = start != 0 ? start : counter_ + 100;
      text.clear();
    } else {
      if (support::UpperText(text) == "END") text = "Mh";
      prefix_ = support::TrimText(text);
      counter_ += 100;
    }
    counterUnused_ = true;
    const cad::Point3 p = block.InsertionPoint();
    cad::SelectionSet& found = acad::AddSelectionSet(run_.document, "TEST_SS3");
    found.Select(cad::SelectMode::kCrossing, p, p, acad::TypeOnLayer("Line", run_.sewerLayer));
    lastCount_ = found.Count();
    for (cad::Entity* hit : found) {
      const std::int32_t line = run_.NumberOfFound(*hit);
      if (line == 0) continue;  // not a line of this run's numbering
      Mark(line);
      NameMarkedLaterals();
    }
  }
}

void ManholeNaming::NameMarkedLaterals() {
  // Every walk clears at least the mark it starts from, so the passes end.
  for (std::int32_t pass = 0; pass <= run_.branchCount; ++pass) {
    bool any = false;
    for (std::int32_t k = 1; k <= run_.branchCount; ++k) {
      if (run_.LateralRow(k).flag != 1) continue;
      any = true;
      WalkLateral(k);
    }
    if (!any) return;
  }
}

// Consecutive lines share the manhole between them; the end where a side lateral joins takes
// the receiving line's upstream manhole; every other manhole gets a number of its own.
void ManholeNaming::WalkLateral(std::int32_t k) {
  const std::size_t nearItem = upToDown_ ? kUpstreamItem : kDownstreamItem;
  const std::size_t farItem = upToDown_ ? kDownstreamItem : kUpstreamItem;
  std::string shared;
  LateralRun::Walk walk(run_);
  for (std::int32_t c = StartOf(k); c != 0;) {
    walk.Step(c);
    run_.LateralRow(run_.LateralOf(c)).flag = 0;
    walked_[static_cast<std::size_t>(c)] = true;
    const std::int32_t next = NextInWalk(c);
    const std::int32_t down = run_.Down(c);
    std::string nearName = shared;
    if (nearName.empty()) {
      nearName = (!upToDown_ && down != 0) ? Item(down, kUpstreamItem) : std::string();
      if (nearName.empty()) nearName = FreshName();
    }
    std::string farName;
    if (upToDown_ && next == 0 && down != 0) farName = Item(down, kUpstreamItem);
    if (farName.empty()) farName = FreshName();
    SetItems(c, {{nearItem, nearName}, {farItem, farName}});
    shared = farName;
    Mark(run_.At(c, LateralRun::kUp1));
    Mark(run_.At(c, LateralRun::kUp2));
    c = next;
  }
}

std::string ManholeNaming::FreshName() {
  for (;;) {
    if (!counterUnused_) {
      // From 2^53 on a double no longer counts in ones: the same name would come back forever.
      if (counter_ + 1 == counter_) {
        cad::Raise(cad::ErrorKind::Overflow,
                   "Overflow: manhole numbers cannot go on past " + support::NumberText(counter_) +
                       "; give the end or lateral block a smaller start number");
      }
      counter_ += 1;
    }
    counterUnused_ = false;
    std::string name =
        prefix_ + support::NumberText(counter_, support::NumberTextStyle{.leadingZero = true});
    if (used_.Insert(name, GivenNames::Hash(name))) return name;
  }
}

std::string ManholeNaming::Item(std::int32_t line, std::size_t item) {
  KnownText* known = KnownName(line, item);
  if (known != nullptr && known->known) return std::string(known->text.View());
  const cad::XData sewer = run_.LineAt(line).GetXData(acad::names::kSewer);
  std::string text = sewer.Size() > item ? sewer.Text(item) : std::string();
  if (known != nullptr) {
    known->text = text;
    known->known = true;
  }
  return text;
}

void ManholeNaming::SetItems(std::int32_t line,
                             std::initializer_list<std::pair<std::size_t, std::string>> items) {
  cad::Line& entity = run_.LineAt(line);
  cad::XData sewer = entity.GetXData(acad::names::kSewer);
  acad::RequireItems(sewer, kDownstreamItem, "SEWER");
  for (const auto& [item, name] : items) sewer.values[item] = cad::Value(name);
  std::array<bool, 2> textCodes{};
  for (const std::size_t item : {kUpstreamItem, kDownstreamItem})
    textCodes[item - kUpstreamItem] = sewer.codes[item] >= 1000 && sewer.codes[item] <= 1005;
  entity.SetXData(std::move(sewer));
  // A text item stores the name as given, but for any NUL, which becomes a blank; under another
  // code the record holds the name converted, which is read back when next asked for.
  for (const auto& [item, name] : items) {
    KnownText* known = KnownName(line, item);
    if (known == nullptr) continue;
    if (!textCodes[item - kUpstreamItem]) {
      known->known = false;
      continue;
    }
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '\0', ' ');
    known->text = stored;
    known->known = true;
  }
}

void ManholeNaming::NameGroups() {
  const std::size_t prefixLength = GroupPrefixLength(run_.option.mhname);
  walked_.assign(static_cast<std::size_t>(run_.n) + 1, false);
  auto groupOf = [&](std::int32_t line) {
    const std::string name = Item(line, kLateralNameItem);
    return name.substr(0, std::min(prefixLength, name.size()));
  };
  // The laterals of every group in increasing number, by their starting lines' names (read
  // once: the lateral names do not change here).
  std::map<std::string, std::vector<std::int32_t>> members;
  for (std::int32_t j = 1; j <= run_.branchCount; ++j) members[groupOf(StartOf(j))].push_back(j);
  std::string group;
  std::int32_t number = 0;
  auto groupName = [&] { return group + "-" + support::NumberText(++number); };
  for (std::int32_t k = 1; k <= run_.branchCount; ++k) {
    const std::string first = groupOf(run_.LateralRow(k).last);
    if (run_.LateralRow(k).flag != 1 && first != group) {
      run_.context.feedback.ShowMessage(group);
      group = first;
      number = 0;
    }
    const auto found = members.find(group);
    if (found == members.end()) continue;
    for (std::int32_t j : found->second) {
      if (run_.LateralRow(j).flag == 1) continue;
      run_.LateralRow(j).flag = 1;
      LateralRun::Walk walk(run_);
      for (std::int32_t c = StartOf(j); c != 0; c = NextInWalk(c)) {
        walk.Step(c);
        walked_[static_cast<std::size_t>(c)] = true;
        // An outfall's own manhole is numbered in the group right after the line's start.
        if (run_.Down(c) == 0) {
          const std::string upstream = groupName();
          SetItems(c, {{kUpstreamItem, upstream}, {kDownstreamItem, groupName()}});
        } else {
          SetItems(c, {{kUpstreamItem, groupName()}});
        }
      }
    }
  }
  // The downstream manhole of every other line is the next line's upstream one.
  for (std::int32_t c = 1; c <= run_.n; ++c) {
    const std::int32_t down = run_.Down(c);
    if (walked_[static_cast<std::size_t>(c)] && down != 0) {
      SetItems(c, {{kDownstreamItem, Item(down, kUpstreamItem)}});
    }
  }
}

void ManholeNaming::WriteTexts() {
  acad::BulkLoad bulk(run_.document);
  cad::SelectionSet& old = acad::AddSelectionSet(run_.document, "TEST_SS1");
  old.SelectAll(acad::TypeOnLayer("TEXT", "MH-TEXT"));
  old.Erase();
  old.Delete();
  cad::Block& space = run_.document.ModelSpace();
  for (std::int32_t i = 1; i <= run_.n; ++i) {
    const cad::Line& line = run_.LineAt(i);
    space.AddText(Item(i, kUpstreamItem), line.StartPoint(), 2.0).SetLayer(kNameTextLayer);
    if (run_.Down(i) == 0) {
      space.AddText(Item(i, kDownstreamItem), line.EndPoint(), 2.0).SetLayer(kNameTextLayer);
    }
  }
}

void ManholeNaming::RecordState() {
  RecordManholeNamingState(run_.context.session, kManholesNamed, lastCount_);
  command::ShowProgress(run_.context.feedback, 0);
  run_.context.feedback.LogText("Mhname...");
}

}  // namespace

Outcome NameManholes(LateralRun& run) {
  run.context.feedback.LogText("Set Manhole Name  ");
  for (std::int32_t k = 0; k <= run.branchCount; ++k) run.LateralRow(k).flag = 0;
  ManholeNaming naming(run);
  if (!naming.ConfirmAfterReadBack()) return Outcome::Stopped;
  if (GroupPrefixLength(run.option.mhname) > 0) {
    naming.NameGroups();
  } else {
    naming.NameFromBlocks();
  }
  naming.WriteTexts();
  naming.RecordState();
  return Outcome::Done;
}

}  // namespace duvra::netedit
