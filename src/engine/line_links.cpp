#include "engine/line_links.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <climits>
#include <utility>
#include <vector>

#include "engine/branch_table.h"
#include "engine/field_text.h"
#include "support/large_tables.h"
#include "support/numbers.h"

namespace duvra::engine {

bool PointsCoincide(float xa, float ya, float xb, float yb) {
  const float dx = xa - xb;
  const float dy = ya - yb;
  return std::fabs(dx) < 0.1f && std::fabs(dy) < 0.1f;
}

namespace {

// Plan points bucketed in cells larger than the coincidence window, so that a query looks at
// the 3 x 3 cells around a point instead of at every line. The points are added first, then
// indexed once: an open-addressing table from each cell key to the newest entry of that key,
// whose entries chain to the older ones (a pass over the points, where sorting them by key
// grew faster than the network).
class PointGrid {
 public:
  // Room for `count` points: added one by one, they would copy the list at each doubling.
  void Reserve(size_t count) { entries_.reserve(count); }
  void Add(float x, float y, int32_t line) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;  // such a point coincides with nothing
    entries_.push_back({Key(Cell(x), Cell(y)), line, 0});
  }
  void Index() {
    size_t size = 16;
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (size_t k = 0; k < entries_.size(); ++k) {
      Entry& entry = entries_[k];
      size_t slot = Slot(entry.key);
      while (slots_[slot] != 0 && entries_[slots_[slot] - 1].key != entry.key)
        slot = (slot + 1) & mask_;
      entry.older = slots_[slot];
      slots_[slot] = static_cast<uint32_t>(k + 1);
    }
  }
  // The lines of the cells that a point coinciding with (x, y) can lie in: one cell, or two or
  // four near a cell's edges.
  void Collect(float x, float y, std::vector<int32_t>& out) const {
    if (!std::isfinite(x) || !std::isfinite(y) || slots_.empty()) return;
    const int64_t x0 = Cell(x - kReach), x1 = Cell(x + kReach);
    const int64_t y0 = Cell(y - kReach), y1 = Cell(y + kReach);
    for (int64_t i = x0; i <= x1; ++i) {
      for (int64_t j = y0; j <= y1; ++j) {
        const uint64_t key = Key(i, j);
        for (size_t slot = Slot(key); slots_[slot] != 0; slot = (slot + 1) & mask_) {
          if (entries_[slots_[slot] - 1].key != key) continue;
          for (uint32_t k = slots_[slot]; k != 0; k = entries_[k - 1].older)
            out.push_back(entries_[k - 1].line);
          break;
        }
      }
    }
  }

 private:
  struct Entry {
    uint64_t key;
    int32_t line;
    uint32_t older;  // the entry of the same key added before + 1; 0 for the first
  };
  static constexpr double kCellSize = 0.25;
  // PointsCoincide takes differences under 0.1 on each axis; the float subtraction it makes is
  // off by at most a part in 2^24 of its result, far less than the margin here.
  static constexpr double kReach = 0.125;
  static int64_t Cell(double v) { return static_cast<int64_t>(std::floor(v / kCellSize)); }
  // Distinct cells may share a key; the exact coincidence test sorts that out.
  static uint64_t Key(int64_t i, int64_t j) {
    return (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(j);
  }
  size_t Slot(uint64_t key) const {
    uint64_t h = key ^ (key >> 29);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & mask_;
  }

  // Mapped on their own from a megabyte (support/large_tables.h): a network of 100,000 lines
  // grows them at each Solve, and their memory goes back to the system when they are freed.
  template <class T>
  using Table = support::LargeVector<T, support::kGrowingListBytes>;
  Table<Entry> entries_;   // in the order added
  Table<uint32_t> slots_;  // newest entry of a key + 1; 0 empty
  size_t mask_ = 0;
};

// Lines by the hash of a name field's text, in one open-addressing table from each hash to the
// newest entry of that hash, whose entries chain to the older ones. Entries go stale when a name
// changes, and names whose hashes agree share their entries: every candidate is tested against
// the current names, so either only costs a look. A look-up reads a slot and its chain, two
// places in memory, where a search of a sorted array of the hashes read a dozen; the order in
// which a look-up gives the lines is of no account to the callers, which sort them.
class NameIndex {
 public:
  void Reserve(size_t count) {
    entries_.reserve(count);
    Rehash(SlotsFor(count));
  }
  static uint64_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
  // `hash` is Hash of the line's name.
  void Add(uint64_t hash, int32_t line) {
    if (entries_.size() + 1 > slots_.size() / 2) Rehash(SlotsFor(entries_.size() + 1));
    size_t slot = Slot(hash);
    while (slots_[slot] != 0 && entries_[slots_[slot] - 1].hash != hash) slot = (slot + 1) & mask_;
    entries_.push_back({hash, line, slots_[slot]});
    slots_[slot] = static_cast<uint32_t>(entries_.size());
  }
  void Collect(uint64_t hash, std::vector<int32_t>& out) const {
    if (slots_.empty()) return;
    for (size_t slot = Slot(hash); slots_[slot] != 0; slot = (slot + 1) & mask_) {
      const Entry* entry = &entries_[slots_[slot] - 1];
      if (entry->hash != hash) continue;
      while (true) {
        out.push_back(entry->line);
        if (entry->older == 0) return;
        entry = &entries_[entry->older - 1];
      }
    }
  }

 private:
  struct Entry {
    uint64_t hash;
    int32_t line;
    uint32_t older;  // the entry of the same hash added before + 1; 0 for the first
  };
  static size_t SlotsFor(size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    return size;
  }
  size_t Slot(uint64_t hash) const {
    uint64_t h = hash ^ (hash >> 29);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & mask_;
  }
  // A table of `size` slots (a power of two) holding the newest entry of every hash.
  void Rehash(size_t size) {
    if (size <= slots_.size()) return;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (size_t k = 0; k < entries_.size(); ++k) {
      size_t slot = Slot(entries_[k].hash);
      while (slots_[slot] != 0 && entries_[slots_[slot] - 1].hash != entries_[k].hash)
        slot = (slot + 1) & mask_;
      slots_[slot] = static_cast<uint32_t>(k + 1);
    }
  }

  std::vector<Entry> entries_;   // in the order added
  std::vector<uint32_t> slots_;  // newest entry of a hash + 1; 0 empty
  size_t mask_ = 0;
};

void ClearLinks(EngineContext& ctx) {
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    LineLink& link = ctx.Link(i);
    link.downLine = 0;
    link.sideLine1 = 0;
    link.sideLine2 = 0;
    link.mainUpLine = 0;
    link.importedUpLine1 = 0;
    link.importedUpLine2 = 0;
    link.importedUpLine3 = 0;
    link.importedDownLine = 0;
  }
}

// Puts i into the first free side slot of j; false when both are taken.
bool AddSideLine(LineLink& link, int32_t i) {
  if (link.sideLine1 == 0) {
    link.sideLine1 = i;
  } else if (link.sideLine2 == 0) {
    link.sideLine2 = i;
  } else {
    return false;
  }
  return true;
}

std::string LineNo(int32_t i) { return std::to_string(i); }

// a <= b for two names of one width, character by character: equal names, the common case, are
// told by one comparison of their bytes instead of a loop over every character.
bool NameNotAfter(std::u32string_view a, std::u32string_view b) {
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char32_t)) == 0)
    return true;
  return a <= b;
}

// --- Linking by manhole names ----------------------------------------------------------------

class NameLinker {
 public:
  explicit NameLinker(EngineContext& ctx) : ctx_(ctx) {}

  Outcome Run() {
    const int32_t n = ctx_.LineCount();
    from_.resize(static_cast<size_t>(n) + 1);
    to_.resize(static_cast<size_t>(n) + 1);
    fromHash_.resize(static_cast<size_t>(n) + 1);
    toHash_.resize(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i) {
      AssignTrimmedText(ctx_.Line(i).fromManhole.Chars(), from_[static_cast<size_t>(i)]);
      AssignTrimmedText(ctx_.Line(i).toManhole.Chars(), to_[static_cast<size_t>(i)]);
      fromHash_[static_cast<size_t>(i)] = NameIndex::Hash(From(i));
      toHash_[static_cast<size_t>(i)] = NameIndex::Hash(To(i));
    }
    byTo_.Reserve(static_cast<size_t>(n));
    byFrom_.Reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
      byTo_.Add(ToHash(i), i);
      byFrom_.Add(FromHash(i), i);
    }
    ctx_.feedback.BeginProgress({ProgressPanel::Hidden, PercentRounding::Nearest});
    for (int32_t i = 1; i <= n; ++i) {
      ctx_.feedback.ReportProgress(i, n);
      GiveOpenEndAName(i);
      if (!LinkLine(i)) {
        ctx_.feedback.SetStatusText("Error");
        return Outcome::Stopped;
      }
      if (SameName(From(i), FromHash(i), To(i), ToHash(i))) {
        Report("Error: Line" + LineNo(i) + "  From = To  !!");
      }
    }
    return Outcome::Done;
  }

 private:
  // Trimmed names, kept beside the fields as they change.
  const std::string& From(int32_t i) const { return from_[static_cast<size_t>(i)]; }
  const std::string& To(int32_t i) const { return to_[static_cast<size_t>(i)]; }
  uint64_t FromHash(int32_t i) const { return fromHash_[static_cast<size_t>(i)]; }
  uint64_t ToHash(int32_t i) const { return toHash_[static_cast<size_t>(i)]; }
  // Names of different hashes differ: most pairs of names are told apart without their bytes.
  static bool SameName(const std::string& a, uint64_t aHash, const std::string& b, uint64_t bHash) {
    return aHash == bHash && a == b;
  }

  void Report(const std::string& text) {
    ctx_.feedback.ShowMessage(text);
    ctx_.feedback.LogText(text);
  }

  // Every open end gets a name of its own, so that open ends do not meet each other.
  void GiveOpenEndAName(int32_t i) {
    const std::string& to = To(i);
    if (!to.empty() && to != "0") return;
    ctx_.Line(i).toManhole = "0-" + LineNo(i);
    AssignTrimmedText(ctx_.Line(i).toManhole.Chars(), to_[static_cast<size_t>(i)]);
    toHash_[static_cast<size_t>(i)] = NameIndex::Hash(To(i));
    byTo_.Add(ToHash(i), i);
  }

  // The lines that may meet line i under its current names.
  void Candidates(int32_t i, std::vector<int32_t>& out) {
    byTo_.Collect(FromHash(i), out);
    byFrom_.Collect(ToHash(i), out);
    byTo_.Collect(ToHash(i), out);
    byFrom_.Collect(FromHash(i), out);
  }

  // Compares line i with every line j, from the last line down; false when a manhole receives
  // a fourth line.
  bool LinkLine(int32_t i) {
    // The candidates, largest first, in a list kept from line to line; the few met after a
    // rename join the ones still to come in their order.
    std::vector<int32_t>& queue = queue_;
    queue.clear();
    Candidates(i, queue);
    std::sort(queue.begin(), queue.end(), std::greater<int32_t>());
    int32_t previous = -1;
    for (size_t next = 0; next < queue.size(); ++next) {
      const int32_t j = queue[next];
      if (j == previous) continue;
      previous = j;
      std::string fromBefore;
      bool renamed = false;
      if (!CompareWith(i, j, fromBefore, renamed)) return false;
      if (renamed && From(i) != fromBefore) {
        // Line i's start has a new name: lines further down the order meet it under that name.
        more_.clear();
        byTo_.Collect(FromHash(i), more_);
        byFrom_.Collect(FromHash(i), more_);
        for (int32_t k : more_) {
          if (k >= j) continue;
          const auto later = queue.begin() + static_cast<std::ptrdiff_t>(next) + 1;
          queue.insert(std::upper_bound(later, queue.end(), k, std::greater<int32_t>()), k);
        }
      }
    }
    return true;
  }

  // `renamed` is set when line i's start took a new name, `fromBefore` to its name before.
  bool CompareWith(int32_t i, int32_t j, std::string& fromBefore, bool& renamed) {
    model::SewerLine& li = ctx_.Line(i);
    model::SewerLine& lj = ctx_.Line(j);
    LineLink& link = ctx_.Link(i);
    if (j != i && SameName(To(j), ToHash(j), From(i), FromHash(i))) {  // j flows into i
      if (link.mainUpLine == 0) link.mainUpLine = j;
      // A line's name is never after itself: only another main line's record is read.
      if (link.mainUpLine != j &&
          NameNotAfter(lj.lateralName.Chars(), ctx_.Line(link.mainUpLine).lateralName.Chars()))
        link.mainUpLine = j;
      lj.groundDown = li.groundUp;
    }
    if (j != i && SameName(From(j), FromHash(j), To(i), ToHash(i))) {  // i flows into j
      li.groundDown = lj.groundUp;
      link.downLine = j;
    }
    if (j != i && SameName(To(j), ToHash(j), To(i), ToHash(i))) {  // both end in one manhole
      if (!AddSideLine(ctx_.Link(j), i)) {
        Report("Many Bransh To " + li.toManhole.Text() + "(Maximum = 3)");
        return false;
      }
    }
    // Two lines leave one manhole.
    if (j != i && SameName(From(j), FromHash(j), From(i), FromHash(i))) {
      Report("Error: Line" + LineNo(i) + "& Line" + LineNo(j) + "From" + li.fromManhole.Text() +
             "!!");
      li.fromManhole = "*" + From(i);
      fromBefore = From(i);
      renamed = true;
      AssignTrimmedText(li.fromManhole.Chars(), from_[static_cast<size_t>(i)]);
      fromHash_[static_cast<size_t>(i)] = NameIndex::Hash(From(i));
      byFrom_.Add(FromHash(i), i);
    }
    return true;
  }

  EngineContext& ctx_;
  std::vector<std::string> from_;
  std::vector<std::string> to_;
  std::vector<uint64_t> fromHash_;  // NameIndex::Hash of from_ and to_
  std::vector<uint64_t> toHash_;
  NameIndex byTo_;
  NameIndex byFrom_;
  std::vector<int32_t> queue_;  // LinkLine's, kept for its list's room
  std::vector<int32_t> more_;
};

// Lines by the name of their start manhole, for the linker by end points, which never renames a
// start: the lines by the hash of the name. A look-up gives every line whose name has the hash
// of the given line's, and now and then one of another name whose hash agrees, which the exact
// comparisons that follow pass over.
class StartNames {
 public:
  void Reserve(int32_t lineCount) {
    const size_t size = static_cast<size_t>(std::max(lineCount, 0)) + 1;
    hashOf_.assign(size, 0);
    named_.assign(size, 0);
    order_.reserve(size);
    index_.Reserve(size);
  }
  // `line` is in 1..the count given to Reserve; `name` is the field as stored, hashed as it is
  // (names equal as fields hash alike) without a text made of it. The lines named are indexed by
  // Index, in the order named.
  void Name(std::u32string_view name, int32_t line) {
    hashOf_[static_cast<size_t>(line)] = std::hash<std::u32string_view>{}(name);
    named_[static_cast<size_t>(line)] = 1;
    order_.push_back(line);
  }
  void Index() {
    for (const int32_t line : order_) index_.Add(HashOf(line), line);
    order_ = {};
  }
  // The lines whose name has the hash of `line`'s, `line` among them; nothing for a line
  // without a name.
  void Collect(int32_t line, std::vector<int32_t>& out) const {
    if (Named(line)) index_.Collect(HashOf(line), out);
  }

 private:
  bool Named(int32_t line) const {
    return line >= 0 && static_cast<size_t>(line) < named_.size() &&
           named_[static_cast<size_t>(line)] != 0;
  }
  uint64_t HashOf(int32_t line) const { return hashOf_[static_cast<size_t>(line)]; }

  std::vector<uint64_t> hashOf_;  // by line
  std::vector<uint8_t> named_;    // by line: 1 when named
  std::vector<int32_t> order_;    // the lines named, until indexed
  NameIndex index_;
};

// --- Linking by end points ----------------------------------------------------------------------

class PointLinker {
 public:
  explicit PointLinker(EngineContext& ctx) : ctx_(ctx) {}

  Outcome Run() {
    const int32_t n = ctx_.LineCount();
    starts_.Reserve(static_cast<size_t>(n));
    ends_.Reserve(static_cast<size_t>(n));
    byFrom_.Reserve(n);
    for (int32_t i = 1; i <= n; ++i) {
      const model::SewerLine& line = ctx_.Line(i);
      starts_.Add(line.x1, line.y1, i);
      ends_.Add(line.x2, line.y2, i);
      if (line.fromManhole.IsBlank()) {
        blankStarts_.push_back(i);
      } else {
        byFrom_.Name(line.fromManhole.Chars(), i);
      }
    }
    starts_.Index();
    ends_.Index();
    byFrom_.Index();
    ctx_.feedback.BeginProgress({ProgressPanel::Shown, PercentRounding::Nearest});
    for (int32_t i = 1; i <= n; ++i) {
      ctx_.feedback.ReportProgress(i, n);
      if (ctx_.feedback.CancelKeyPressed()) {
        command::LeaveReady(ctx_.feedback);
        return Outcome::Cancelled;
      }
      if (!(ctx_.Line(i).length > 4.0f)) {
        ctx_.feedback.LogText("  Error :Lenght in line " + LineNo(i) + "<4   Press any key ...");
      }
      if (!LinkLine(i)) {
        ctx_.feedback.SetStatusText("Error");
        ctx_.feedback.ClearProgress();
        return Outcome::Stopped;
      }
    }
    LinkOutsideLines();
    return Outcome::Done;
  }

 private:
  bool StartsMeet(const model::SewerLine& a, const model::SewerLine& b) {
    return PointsCoincide(a.x1, a.y1, b.x1, b.y1);
  }
  bool EndsMeet(const model::SewerLine& a, const model::SewerLine& b) {
    return PointsCoincide(a.x2, a.y2, b.x2, b.y2);
  }
  bool EndMeetsStart(const model::SewerLine& upper, const model::SewerLine& lower) {
    return PointsCoincide(upper.x2, upper.y2, lower.x1, lower.y1);
  }
  static bool SameStartName(const model::SewerLine& a, const model::SewerLine& b) {
    if (a.fromManhole.IsBlank()) return b.fromManhole.IsBlank();
    return a.fromManhole == b.fromManhole;
  }

  bool LinkLine(int32_t i) {
    const model::SewerLine& line = ctx_.Line(i);
    std::vector<int32_t>& candidates = candidates_;
    candidates.clear();
    ends_.Collect(line.x1, line.y1, candidates);
    starts_.Collect(line.x2, line.y2, candidates);
    ends_.Collect(line.x2, line.y2, candidates);
    starts_.Collect(line.x1, line.y1, candidates);
    byFrom_.Collect(i, candidates);
    CollectBlankNeighbours(i, candidates);
    std::sort(candidates.begin(), candidates.end(), std::greater<int32_t>());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int32_t j : candidates) {
      if (j != i && !CompareWith(i, j)) return false;
    }
    return true;
  }

  // Lines without a start name share one, so they are reported as the same start name; each is
  // paired with the unnamed lines just before and after it, so that a drawing of many unnamed
  // lines gets every one of them marked without a mark for every pair.
  void CollectBlankNeighbours(int32_t i, std::vector<int32_t>& out) const {
    const auto at = std::lower_bound(blankStarts_.begin(), blankStarts_.end(), i);
    if (at == blankStarts_.end() || *at != i) return;
    if (at != blankStarts_.begin()) out.push_back(*(at - 1));
    if (at + 1 != blankStarts_.end()) out.push_back(*(at + 1));
  }

  bool CompareWith(int32_t i, int32_t j) {
    model::SewerLine& li = ctx_.Line(i);
    model::SewerLine& lj = ctx_.Line(j);
    LineLink& link = ctx_.Link(i);
    if (EndMeetsStart(lj, li)) {  // j flows into i
      link.mainUpLine = j;
      lj.toManhole.Assign(li.fromManhole);
    }
    if (EndMeetsStart(li, lj)) {  // i flows into j
      link.downLine = j;
      li.toManhole.Assign(lj.fromManhole);
    }
    if (EndsMeet(lj, li) && !AddSideLine(ctx_.Link(j), i)) {
      ctx_.feedback.ShowMessage("Error#44,Many Bransh To " + li.toManhole.Text() + "(Maximum = 3)");
      ctx_.feedback.Mark({i, LineEnd::End}, command::marks::kManyBranches);
      return false;
    }
    if (StartsMeet(lj, li)) {
      ctx_.feedback.Mark({j, LineEnd::Start}, command::marks::kSewerLoop);
    }
    if (SameStartName(li, lj)) {
      const command::ErrorMark& sameName = command::marks::kSameStartName;
      ctx_.feedback.MarkError({i, LineEnd::Start}, sameName.number,
                              std::string(sameName.text) + LineNo(i) + "& Line" + LineNo(j) +
                                  "From" + li.fromManhole.Text());
      ctx_.feedback.MarkError({j, LineEnd::Start}, sameName.number, "");
    }
    return true;
  }

  // Lines of the outside-package table that end at a line's start or start at its end.
  void LinkOutsideLines() {
    const int32_t n = ctx_.LineCount();
    const int32_t others = ctx_.network.otherLineCount;
    if (others <= 0) return;
    PointGrid otherStarts;
    PointGrid otherEnds;
    otherStarts.Reserve(static_cast<size_t>(others));
    otherEnds.Reserve(static_cast<size_t>(others));
    for (int32_t k = 1; k <= others; ++k) {
      const model::SewerLine& other = ctx_.network.otherSewerLines[static_cast<size_t>(k)];
      otherStarts.Add(other.x1, other.y1, k);
      otherEnds.Add(other.x2, other.y2, k);
    }
    otherStarts.Index();
    otherEnds.Index();
    std::vector<int32_t> candidates;
    for (int32_t i = 1; i <= n; ++i) {
      model::SewerLine& line = ctx_.Line(i);
      LineLink& link = ctx_.Link(i);
      candidates.clear();
      otherEnds.Collect(line.x1, line.y1, candidates);
      otherStarts.Collect(line.x2, line.y2, candidates);
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      for (int32_t k : candidates) {
        model::SewerLine& other = ctx_.network.otherSewerLines[static_cast<size_t>(k)];
        if (EndMeetsStart(other, line)) {
          if (link.importedUpLine1 == 0 && link.mainUpLine == 0) {
            link.importedUpLine1 = k;
          } else if (link.importedUpLine2 == 0) {
            link.importedUpLine2 = k;
          } else if (link.importedUpLine3 == 0) {
            link.importedUpLine3 = k;
          }
          other.toManhole.Assign(line.fromManhole);
        }
        if (EndMeetsStart(line, other)) {
          link.importedDownLine = k;
          line.toManhole.Assign(other.fromManhole);
        }
      }
    }
  }

  EngineContext& ctx_;
  PointGrid starts_;
  PointGrid ends_;
  StartNames byFrom_;
  std::vector<int32_t> blankStarts_;  // lines without a start name, in line order
  std::vector<int32_t> candidates_;   // LinkLine's, kept for its list's room
};

}  // namespace

Outcome BuildLineLinks(EngineContext& ctx) {
  EnsureLineTables(ctx);
  // Links of an earlier run never survive: a line that lost its neighbour must not keep it.
  ClearLinks(ctx);
  if (ctx.LineCount() <= 0) return Outcome::Done;
  if (ctx.panel.excelMode != 0) return NameLinker(ctx).Run();
  return PointLinker(ctx).Run();
}

}  // namespace duvra::engine
