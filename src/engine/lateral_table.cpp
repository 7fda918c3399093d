#include "engine/lateral_table.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/branch_table.h"
#include "engine/line_links.h"
#include "engine/sheet_layout.h"
#include "engine/text_order.h"
#include "support/numbers.h"

namespace duvra::engine {
namespace {

enum class Naming : uint8_t { None, Walked, SideInlet, Outfall };

struct WorkLine {
  int32_t down = 0;
  int32_t mainInflow = 0;
  int32_t inflow2 = 0;
  int32_t inflow3 = 0;
  int32_t branch = 0;
  int32_t level = 0;
  Naming naming = Naming::None;
  std::string name = "00";
};

class LateralTable {
 public:
  explicit LateralTable(EngineContext& ctx) : ctx_(ctx), n_(ctx.LineCount()) {}

  Outcome Run() {
    if (BuildLineLinks(ctx_) != Outcome::Done) return Outcome::Stopped;
    ReadLinks();
    ChooseMainInflowsByDiameter();
    FindBranches();
    NameBranches();
    WriteNames();
    SortRowsByName();
    Reorder(Positions());
    if (BuildLineLinks(ctx_) != Outcome::Done) return Outcome::Stopped;
    // The main lines follow the largest inflows, as the branches were cut.
    for (int32_t i = 1; i <= n_; ++i)
      ctx_.Link(i).mainUpLine = work_[static_cast<size_t>(i)].mainInflow;
    MeasureBranches(ctx_);
    LayOutProfileSheets(ctx_, 0);
    return Outcome::Done;
  }

 private:
  WorkLine& W(int32_t i) { return work_[static_cast<size_t>(i)]; }
  BranchRow& Row(int32_t b) { return ctx_.state.branches[static_cast<size_t>(b)]; }

  void ReadLinks() {
    work_.assign(static_cast<size_t>(n_) + 1, WorkLine{});
    for (int32_t i = 1; i <= n_; ++i) {
      const LineLink& link = ctx_.Link(i);
      W(i).down = IsLine(ctx_, link.downLine) ? link.downLine : 0;
      const int32_t main = link.mainUpLine;
      if (!IsLine(ctx_, main)) continue;
      W(i).mainInflow = main;
      W(i).inflow2 = IsLine(ctx_, ctx_.Link(main).sideLine1) ? ctx_.Link(main).sideLine1 : 0;
      W(i).inflow3 = IsLine(ctx_, ctx_.Link(main).sideLine2) ? ctx_.Link(main).sideLine2 : 0;
    }
  }

  // Only a strictly larger diameter displaces the main inflow, so equal pipes keep the linking's
  // choice. Lines no head reaches (only on a loop) count as diameter 0.
  void ChooseMainInflowsByDiameter() {
    // The diameters are read in line order first: the walks down hop all over the records.
    std::vector<float> diameter(static_cast<size_t>(n_) + 1, 0.0f);
    for (int32_t i = 1; i <= n_; ++i) {
      diameter[static_cast<size_t>(i)] = ctx_.Line(i).diameter;
    }
    std::vector<float> key(static_cast<size_t>(n_) + 1, 0.0f);
    std::vector<bool> reached(static_cast<size_t>(n_) + 1, false);
    for (int32_t h = 1; h <= n_; ++h) {
      if (W(h).mainInflow != 0) continue;
      for (int32_t x = h; x != 0 && !reached[static_cast<size_t>(x)]; x = W(x).down) {
        reached[static_cast<size_t>(x)] = true;
        key[static_cast<size_t>(x)] = diameter[static_cast<size_t>(x)];
      }
    }
    auto k = [&](int32_t line) { return key[static_cast<size_t>(line)]; };
    for (int32_t i = 1; i <= n_; ++i) {
      WorkLine& w = W(i);
      if (w.inflow2 != 0 && k(w.inflow2) > k(w.mainInflow)) std::swap(w.mainInflow, w.inflow2);
      if (w.inflow3 != 0 && k(w.inflow3) > k(w.mainInflow)) std::swap(w.mainInflow, w.inflow3);
    }
  }

  bool IsMainInflowOfItsDownLine(int32_t x) {
    return W(x).down != 0 && W(W(x).down).mainInflow == x;
  }

  void FindBranches() {
    BranchTable& table = ctx_.state.branches;
    table.assign(3, BranchRow{});
    int32_t count = 0;
    for (int32_t j = 1; j <= n_; ++j) {
      if (W(j).mainInflow != 0) continue;
      ++count;
      table.resize(static_cast<size_t>(count) + 3);
      Row(count).firstLine = j;
      int32_t x = j;
      for (int32_t steps = 0; steps <= n_; ++steps) {
        ctx_.Link(x).branchNo = count;
        W(x).branch = count;
        if (!IsMainInflowOfItsDownLine(x)) break;
        x = W(x).down;
      }
      Row(count).lastLine = x;
    }
    ctx_.state.branchCount = count;
  }

  static std::string Numbered(const std::string& prefix, int counter) {
    return prefix + (counter < 10 ? "0" : "") + std::to_string(counter);
  }

  void SetLevel(int32_t line, int32_t level) {
    W(line).level = level;
    ctx_.Line(line).lateralNumber = support::ClampToInt16(level);
    // A branch whose last line this is may now be walked at that level (the first level looks
    // at every branch).
    for (int32_t b = endingAt_[static_cast<size_t>(line)]; b != 0;
         b = nextEndingAtSame_[static_cast<size_t>(b)]) {
      if (level > pass_) {
        if (branchesAtLevel_.size() <= static_cast<size_t>(level))
          branchesAtLevel_.resize(static_cast<size_t>(level) + 1);
        branchesAtLevel_[static_cast<size_t>(level)].push_back(b);
      } else if (level == pass_ && pass_ > 1 && b > passBranch_) {
        passQueue_.push(b);
      }
    }
  }

  // Names level by level: outfall branches at level 1, then every branch whose last line got
  // its name as a side inlet at the level before. Levels go on as deep as the network does. Past
  // the first level, a level looks only at the branches whose last line was put on it, in
  // increasing number: a look at every branch at every level grows with the depth times the
  // branches.
  void NameBranches() {
    const int32_t count = ctx_.state.branchCount;
    reachedByNaming_.assign(static_cast<size_t>(count) + 1, false);
    endingAt_.assign(static_cast<size_t>(n_) + 1, 0);
    nextEndingAtSame_.assign(static_cast<size_t>(count) + 1, 0);
    for (int32_t b = count; b >= 1; --b) {
      int32_t& first = endingAt_[static_cast<size_t>(Row(b).lastLine)];
      nextEndingAtSame_[static_cast<size_t>(b)] = first;
      first = b;
    }
    branchesAtLevel_.assign(3, {});
    int outfalls = 0;
    deepestLevel_ = 1;
    pass_ = 1;
    for (int32_t b = 1; b <= count; ++b) {
      passBranch_ = b;
      const int32_t e = Row(b).lastLine;
      if (W(e).down == 0) {
        if (W(e).naming == Naming::None) W(e).name = Numbered("", ++outfalls);
        W(e).naming = Naming::Outfall;
        SetLevel(e, 1);
        reachedByNaming_[static_cast<size_t>(b)] = true;
      }
      WalkBranchAtLevel(b, 1);
    }
    for (pass_ = 2; pass_ <= deepestLevel_ && pass_ <= n_ + 2; ++pass_) {
      passBranch_ = 0;
      if (static_cast<size_t>(pass_) < branchesAtLevel_.size()) {
        for (const int32_t b : branchesAtLevel_[static_cast<size_t>(pass_)]) passQueue_.push(b);
        branchesAtLevel_[static_cast<size_t>(pass_)] = {};
      }
      while (!passQueue_.empty()) {
        const int32_t b = passQueue_.top();
        passQueue_.pop();
        if (b == passBranch_) continue;
        passBranch_ = b;
        WalkBranchAtLevel(b, pass_);
      }
    }
  }

  // Names the lines of branch b from its last line up, when that line is at level k and the
  // naming has reached the branch; its side inlets go on the levels below.
  void WalkBranchAtLevel(int32_t b, int32_t k) {
    const int32_t e = Row(b).lastLine;
    if (W(e).level != k || !reachedByNaming_[static_cast<size_t>(b)]) return;
    int sideInlets = 0;
    const std::string name = W(e).name;
    int32_t x = e;
    for (int32_t steps = 0; steps <= n_ && x != 0; ++steps) {
      W(x).name = name;
      SetLevel(x, k);
      W(x).naming = Naming::Walked;
      const int32_t inflows[2] = {W(x).inflow2, W(x).inflow3};
      for (int slot = 0; slot < 2; ++slot) {
        const int32_t s = inflows[slot];
        if (s == 0 || W(s).naming != Naming::None) continue;
        SetLevel(s, k + 1 + slot);
        deepestLevel_ = std::max(deepestLevel_, k + 1 + slot);
        W(s).naming = Naming::SideInlet;
        W(s).name = Numbered(name, ++sideInlets);
        if (W(s).branch != 0) reachedByNaming_[static_cast<size_t>(W(s).branch)] = true;
      }
      x = W(x).mainInflow;
    }
  }

  void WriteNames() {
    for (int32_t i = 1; i <= n_; ++i) {
      if (ctx_.Line(i).lateralName.IsBlank()) ctx_.Line(i).lateralName = W(i).name;
    }
  }

  // Rows by the generated name of their first line, highest first; equal names keep row order.
  void SortRowsByName() {
    const int32_t count = ctx_.state.branchCount;
    std::vector<BranchRow> rows(ctx_.state.branches.begin() + 1,
                                ctx_.state.branches.begin() + 1 + count);
    std::vector<std::string_view> names;
    names.reserve(rows.size());
    for (const BranchRow& row : rows) names.push_back(W(row.firstLine).name);
    const std::vector<int32_t> order = StableTextOrder(names, TextOrder::kFalling);
    for (int32_t b = 1; b <= count; ++b) {
      const BranchRow& row = rows[static_cast<size_t>(order[static_cast<size_t>(b) - 1])];
      Row(b).firstLine = row.firstLine;
      Row(b).lastLine = row.lastLine;
    }
  }

  // New index of every line: branch by branch in rising name order, each from its head down.
  // Lines on no branch (possible only on a loop) follow in their old order, so none is lost.
  std::vector<int32_t> Positions() {
    std::vector<int32_t> newIndex(static_cast<size_t>(n_) + 1, 0);
    int32_t p = 0;
    for (int32_t r = ctx_.state.branchCount; r >= 1; --r) {
      int32_t x = Row(r).firstLine;
      for (int32_t steps = 0; steps <= n_ && x != 0; ++steps) {
        if (newIndex[static_cast<size_t>(x)] == 0) newIndex[static_cast<size_t>(x)] = ++p;
        if (x == Row(r).lastLine) break;
        x = W(x).down;
      }
    }
    for (int32_t i = 1; i <= n_; ++i) {
      if (newIndex[static_cast<size_t>(i)] == 0) newIndex[static_cast<size_t>(i)] = ++p;
    }
    return newIndex;
  }

  // Moves every line record with its results, manhole drop and work data to its new index and
  // renumbers the branch rows. The records are swapped along each cycle of the reordering, in
  // place: a copy of the tables would add a whole line table to the peak of a large network.
  void Reorder(const std::vector<int32_t>& newIndex) {
    auto& lines = ctx_.network.sewerLines;
    auto& results = ctx_.state.results;
    auto& links = ctx_.state.links;
    auto moved = [&](int32_t line) { return line == 0 ? 0 : newIndex[static_cast<size_t>(line)]; };
    for (int32_t i = 1; i <= n_; ++i) {
      WorkLine& w = W(i);
      w.down = moved(w.down);
      w.mainInflow = moved(w.mainInflow);
      w.inflow2 = moved(w.inflow2);
      w.inflow3 = moved(w.inflow3);
    }
    auto swapLines = [&](size_t a, size_t b) {
      std::swap(lines[a], lines[b]);
      std::swap(results[a], results[b]);
      std::swap(links[a].dropIn, links[b].dropIn);
      std::swap(links[a].branchNo, links[b].branchNo);
      std::swap(work_[a], work_[b]);
    };
    std::vector<bool> placed(static_cast<size_t>(n_) + 1, false);
    for (int32_t i = 1; i <= n_; ++i) {
      // Position i holds the line whose new index is followed next; each swap puts one line in
      // its place, until the line that belongs at i arrives.
      const size_t home = static_cast<size_t>(i);
      if (placed[home]) continue;
      placed[home] = true;
      for (size_t to = static_cast<size_t>(newIndex[home]); to != home;
           to = static_cast<size_t>(newIndex[to])) {
        swapLines(home, to);
        placed[to] = true;
      }
    }
    for (int32_t b = 1; b <= ctx_.state.branchCount; ++b) {
      Row(b).firstLine = moved(Row(b).firstLine);
      Row(b).lastLine = moved(Row(b).lastLine);
    }
  }

  EngineContext& ctx_;
  const int32_t n_;
  std::vector<WorkLine> work_;
  // The naming's levels: the branches ending at each line (the first, then each the next), the
  // branches the naming has reached, the branches whose last line was put on each level to come,
  // and the level under way with the branch it has come to and those it has yet to look at.
  std::vector<int32_t> endingAt_;
  std::vector<int32_t> nextEndingAtSame_;
  std::vector<bool> reachedByNaming_;
  std::vector<std::vector<int32_t>> branchesAtLevel_;
  int32_t deepestLevel_ = 1;
  int32_t pass_ = 0;
  int32_t passBranch_ = 0;
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> passQueue_;
};

}  // namespace

Outcome BuildLateralTable(EngineContext& ctx) { return LateralTable(ctx).Run(); }

}  // namespace duvra::engine
