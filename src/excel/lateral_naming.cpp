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

}  // namespace

void setlatralbylen(engine::EngineContext& ctx) {
  engine::BuildLineLinks(ctx);
  const std::int32_t count = ctx.LineCount();
  std::vector<WorkRow> rows(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)) + 1);
  auto row = [&rows](std::int32_t x) -> WorkRow& { return rows[static_cast<std::size_t>(x)]; };
  auto isLine = [count](std::int32_t x) { return x >= 1 && x <= count; };

  for (std::int32_t x = 1; x <= count; ++x) {
    const engine::LineLink& link = ctx.Link(x);
    WorkRow& w = row(x);
    w.down = isLine(link.downLine) ? link.downLine : 0;
    w.main = isLine(link.mainUpLine) ? link.mainUpLine : 0;
    if (w.main != 0) {
      const engine::LineLink& mainLink = ctx.Link(w.main);
      w.second = isLine(mainLink.sideLine1) ? mainLink.sideLine1 : 0;
      w.third = isLine(mainLink.sideLine2) ? mainLink.sideLine2 : 0;
    }
  }

  // Weights: the diameter of every line that a head line drains through. A line's weight is its
  // own diameter whichever head reaches it, so a walk stops at a line met before; that also
  // ends a walk that enters a closed loop.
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

  // Main inlets: the heavier inlet carries the branch on; on equal weights the linking's choice
  // stays.
  for (std::int32_t x = 1; x <= count; ++x) {
    WorkRow& w = row(x);
    if (w.second > 0 && row(w.second).weight > row(w.main).weight) std::swap(w.main, w.second);
    if (w.third > 0 && row(w.third).weight > row(w.main).weight) std::swap(w.main, w.third);
  }

  // Branches: from each head line down through lines that are each the main inlet of the next.
  std::int32_t branchCount = 0;
  for (std::int32_t x = 1; x <= count; ++x) {
    if (row(x).main == 0) ++branchCount;
  }
  engine::BranchTable& branches = ctx.state.branches;
  branches.assign(static_cast<std::size_t>(branchCount) + 1, engine::BranchRow{});
  ctx.state.branchCount = branchCount;
  std::vector<char> named(static_cast<std::size_t>(branchCount) + 1, 0);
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

  // Names and levels, level by level from the outfalls up. Level 1 looks at every branch; a
  // deeper level holds the branches whose last line was named as an inlet of that level, taken
  // in branch order, and the levels go on as long as a branch waits for one.
  auto setLevel = [&ctx, &row](std::int32_t x, std::int32_t level) {
    row(x).level = level;
    ctx.Line(x).lateralNumber = support::ClampToInt16(level);
  };
  std::vector<std::vector<std::int32_t>> waiting(3);  // branch rows by level
  std::int32_t outfalls = 0;
  std::int32_t counter = 0;
  auto walk = [&](std::int32_t l, std::int32_t k) {
    const std::int32_t e = branches[static_cast<std::size_t>(l)].lastLine;
    if (row(e).level != k || !named[static_cast<std::size_t>(l)]) return;
    const std::string parent = row(e).name;
    auto nameInlet = [&](std::int32_t inlet, std::int32_t level) {
      if (inlet <= 0 || row(inlet).state != kUntouched) return;
      setLevel(inlet, level);
      row(inlet).state = kNamedInlet;
      ++counter;
      row(inlet).name = parent + TwoDigits(counter);
      const std::int32_t branch = row(inlet).branch;
      named[static_cast<std::size_t>(branch)] = 1;
      if (branch > 0) {
        if (waiting.size() <= static_cast<std::size_t>(level)) waiting.resize(level + 1);
        waiting[static_cast<std::size_t>(level)].push_back(branch);
      }
    };
    for (std::int32_t x = e, steps = 0; x != 0 && steps < count; x = row(x).main, ++steps) {
      row(x).name = parent;
      setLevel(x, k);
      row(x).state = kWalked;
      nameInlet(row(x).second, k + 1);
      nameInlet(row(x).third, k + 2);
    }
  };
  for (std::int32_t l = 1; l <= branchCount; ++l) {
    const std::int32_t e = branches[static_cast<std::size_t>(l)].lastLine;
    if (row(e).down == 0) {
      if (row(e).state == kUntouched) {
        ++outfalls;
        row(e).name = TwoDigits(outfalls);
      }
      row(e).state = kOutfallNamed;
      row(e).level = 1;
      named[static_cast<std::size_t>(l)] = 1;
      counter = 0;
    }
    if (row(e).state == kOutfallNamed) counter = 0;
    walk(l, 1);
  }
  for (std::size_t k = 2; k < waiting.size(); ++k) {
    std::vector<std::int32_t> rows = std::move(waiting[k]);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    counter = 0;
    for (std::int32_t l : rows) walk(l, static_cast<std::int32_t>(k));
  }

  for (std::int32_t x = 1; x <= count; ++x) ctx.Line(x).lateralName = row(x).name;
  engine::BuildLineLinks(ctx);
}

}  // namespace duvra::excel
