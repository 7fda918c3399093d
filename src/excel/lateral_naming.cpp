#include "excel/lateral_naming.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/line_links.h"
#include "support/numbers.h"

namespace duvra::excel {

namespace {

enum State : int {
  kUntouched = 0,
  kWalked = 1,
  kNamedInlet = 2,
  kOutfallNamed = 3,
};

struct WorkRow {
  std::int32_t down = 0;
  std::int32_t main = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
  float weight = 0.0f;
  std::int32_t branch = 0;
  std::int32_t level = 0;
  int state = kUntouched;
  std::string name = "00";
};

// "0" before a counter below 10, then its digits.
std::string TwoDigits(std::int32_t counter) {
  return (counter < 10 ? "0" : "") + std::to_string(counter);
}

using WorkRows = std::vector<WorkRow>;

// Each line's line below and its inlets, as the links name them (0 for none).
WorkRows LinkedRows(engine::EngineContext& ctx, std::int32_t count) {
  WorkRows rows(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)) + 1);
  auto isLine = [count](std::int32_t x) { return x >= 1 && x <= count; };
  for (std::int32_t x = 1; x <= count; ++x) {
    const engine::LineLink& link = ctx.Link(x);
    WorkRow& w = rows[static_cast<std::size_t>(x)];
    w.down = isLine(link.downLine) ? link.downLine : 0;
    w.main = isLine(link.mainUpLine) ? link.mainUpLine : 0;
    if (w.main != 0) {
      const engine::LineLink& mainLink = ctx.Link(w.main);
      w.second = isLine(mainLink.sideLine1) ? mainLink.sideLine1 : 0;
      w.third = isLine(mainLink.sideLine2) ? mainLink.sideLine2 : 0;
    }
  }
  return rows;
}

// Weights: the diameter of every line that a head line drains through. A line's weight is its
// own diameter whichever head reaches it, so a walk stops at a line met before; that also ends a
// walk that enters a closed loop.
void WeighByDiameter(engine::EngineContext& ctx, WorkRows& rows, std::int32_t count) {
  auto row = [&rows](std::int32_t x) -> WorkRow& { return rows[static_cast<std::size_t>(x)]; };
  std::vector<char> reached(rows.size(), 0);
  for (std::int32_t h = 1; h <= count; ++h) {
    if (row(h).main != 0) continue;
    for (std::int32_t x = h, steps = 0;
         x != 0 && !reached[static_cast<std::size_t>(x)] && steps < count;
         x = row(x).down, ++steps) {
      reached[static_cast<std::size_t>(x)] = 1;
      const float diameter = ctx.Line(x).diameter;
      if (diameter > row(x).weight) row(x).weight = diameter;
    }
  }
}

// Main inlets: the heavier inlet carries the branch on; on equal weights the linking's choice
// stays.
void ChooseMainInlets(WorkRows& rows, std::int32_t count) {
  auto row = [&rows](std::int32_t x) -> WorkRow& { return rows[static_cast<std::size_t>(x)]; };
  for (std::int32_t x = 1; x <= count; ++x) {
    WorkRow& w = row(x);
    if (w.second > 0 && row(w.second).weight > row(w.main).weight) std::swap(w.main, w.second);
    if (w.third > 0 && row(w.third).weight > row(w.main).weight) std::swap(w.main, w.third);
  }
}

// Branches: from each head line down through lines that are each the main inlet of the next.
// Fills the branch table and the lines' branch numbers.
void BuildBranches(engine::EngineContext& ctx, WorkRows& rows, std::int32_t count) {
  auto row = [&rows](std::int32_t x) -> WorkRow& { return rows[static_cast<std::size_t>(x)]; };
  std::int32_t branchCount = 0;
  for (std::int32_t x = 1; x <= count; ++x) {
    if (row(x).main == 0) ++branchCount;
  }
  engine::BranchTable& branches = ctx.state.branches;
  branches.assign(static_cast<std::size_t>(branchCount) + 1, engine::BranchRow{});
  ctx.state.branchCount = branchCount;
  std::int32_t b = 0;
  for (std::int32_t h = 1; h <= count; ++h) {
    if (row(h).main != 0) continue;
    ++b;
    engine::BranchRow& branch = branches[static_cast<std::size_t>(b)];
    branch.firstLine = h;
    std::int32_t x = h;
    for (std::int32_t steps = 1;; ++steps) {
      row(x).branch = b;
      ctx.Link(x).branchNo = b;
      const std::int32_t down = row(x).down;
      if (down == 0 || row(down).main != x || steps >= count) {
        branch.lastLine = x;
        break;
      }
      x = down;
    }
  }
}

// Names and levels, level by level from the outfalls up. Level 1 looks at every branch; a
// deeper level holds the branches whose last line was named as an inlet of that level, taken in
// branch order, and the levels go on as long as a branch waits for one.
class LateralNamer {
 public:
  LateralNamer(engine::EngineContext& ctx, WorkRows& rows, std::int32_t count)
      : ctx_(ctx), rows_(rows), branches_(ctx.state.branches), count_(count),
        named_(branches_.size(), 0) {}

  void NameAll() {
    NameFromOutfalls();
    NameWaitingLevels();
  }

 private:
  WorkRow& Row(std::int32_t x) { return rows_[static_cast<std::size_t>(x)]; }
  std::int32_t LastLine(std::int32_t branch) const {
    return branches_[static_cast<std::size_t>(branch)].lastLine;
  }

  void SetLevel(std::int32_t x, std::int32_t level) {
    Row(x).level = level;
    ctx_.Line(x).lateralNumber = support::ClampToInt16(level);
  }

  // An inlet not met before takes the parent's name and the next counter; its branch waits for
  // its level.
  void NameInlet(std::int32_t inlet, std::int32_t level, const std::string& parent) {
    if (inlet <= 0 || Row(inlet).state != kUntouched) return;
    SetLevel(inlet, level);
    Row(inlet).state = kNamedInlet;
    ++counter_;
    Row(inlet).name = parent + TwoDigits(counter_);
    const std::int32_t branch = Row(inlet).branch;
    named_[static_cast<std::size_t>(branch)] = 1;
    if (branch > 0) {
      if (waiting_.size() <= static_cast<std::size_t>(level)) waiting_.resize(level + 1);
      waiting_[static_cast<std::size_t>(level)].push_back(branch);
    }
  }

  // Up branch `l` from its last line (named, on level k): every line takes the name and level,
  // and the side inlets are named one and two levels deeper.
  void Walk(std::int32_t l, std::int32_t k) {
    const std::int32_t e = LastLine(l);
    if (Row(e).level != k || !named_[static_cast<std::size_t>(l)]) return;
    const std::string parent = Row(e).name;
    for (std::int32_t x = e, steps = 0; x != 0 && steps < count_; x = Row(x).main, ++steps) {
      Row(x).name = parent;
      SetLevel(x, k);
      Row(x).state = kWalked;
      NameInlet(Row(x).second, k + 1, parent);
      NameInlet(Row(x).third, k + 2, parent);
    }
  }

  void NameFromOutfalls() {
    const auto branchCount = static_cast<std::int32_t>(branches_.size()) - 1;
    for (std::int32_t l = 1; l <= branchCount; ++l) {
      const std::int32_t e = LastLine(l);
      if (Row(e).down == 0) {
        if (Row(e).state == kUntouched) {
          ++outfalls_;
          Row(e).name = TwoDigits(outfalls_);
        }
        Row(e).state = kOutfallNamed;
        Row(e).level = 1;
        named_[static_cast<std::size_t>(l)] = 1;
        counter_ = 0;
      }
      if (Row(e).state == kOutfallNamed) counter_ = 0;
      Walk(l, 1);
    }
  }

  void NameWaitingLevels() {
    for (std::size_t k = 2; k < waiting_.size(); ++k) {
      std::vector<std::int32_t> waiting = std::move(waiting_[k]);
      std::sort(waiting.begin(), waiting.end());
      waiting.erase(std::unique(waiting.begin(), waiting.end()), waiting.end());
      counter_ = 0;
      for (std::int32_t l : waiting) Walk(l, static_cast<std::int32_t>(k));
    }
  }

  engine::EngineContext& ctx_;
  WorkRows& rows_;
  const engine::BranchTable& branches_;
  std::int32_t count_;
  std::vector<char> named_;  // by branch
  std::vector<std::vector<std::int32_t>> waiting_ =
      std::vector<std::vector<std::int32_t>>(3);  // branches by level
  std::int32_t outfalls_ = 0;
  std::int32_t counter_ = 0;
};

}  // namespace

void setlatralbylen(engine::EngineContext& ctx) {
  engine::BuildLineLinks(ctx);
  const std::int32_t count = ctx.LineCount();
  WorkRows rows = LinkedRows(ctx, count);
  WeighByDiameter(ctx, rows, count);
  ChooseMainInlets(rows, count);
  BuildBranches(ctx, rows, count);
  LateralNamer(ctx, rows, count).NameAll();
  for (std::int32_t x = 1; x <= count; ++x)
    ctx.Line(x).lateralName = rows[static_cast<std::size_t>(x)].name;
  engine::BuildLineLinks(ctx);
}

}  // namespace duvra::excel
