#include "engine/branch_orders.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "engine/branch_table.h"
#include "engine/sheet_layout.h"

namespace duvra::engine {
namespace {

struct RowLines {
  int32_t firstLine = 0;
  int32_t lastLine = 0;
};

void WriteRows(EngineContext& ctx, const std::vector<RowLines>& rows) {
  for (size_t k = 0; k < rows.size(); ++k) {
    BranchRow& row = ctx.state.branches[k + 1];
    row.firstLine = rows[k].firstLine;
    row.lastLine = rows[k].lastLine;
  }
}

void FinishOrder(EngineContext& ctx, const std::vector<RowLines>& rows) {
  WriteRows(ctx, rows);
  MeasureBranches(ctx);
  LayOutProfileSheets(ctx, 0);
}

// Rows 1..branchCount sorted by `before`, a strict order on row numbers; std::stable_sort keeps
// rows that compare equal in table order.
template <typename Before>
std::vector<RowLines> SortedRows(EngineContext& ctx, Before before) {
  std::vector<int32_t> order(static_cast<size_t>(std::max(ctx.state.branchCount, 0)));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<RowLines> rows;
  rows.reserve(order.size());
  for (int32_t b : order) {
    const BranchRow& row = ctx.state.branches[static_cast<size_t>(b)];
    rows.push_back({row.firstLine, row.lastLine});
  }
  return rows;
}

// The junction rule shared by the diameter and colour orders: at the start manhole of the line
// below i, a side line of i that `better` prefers over i (and over the other side line) becomes
// the main upstream line.
template <typename Better>
void ChooseMainLines(EngineContext& ctx, Better better) {
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    const LineLink& link = ctx.Link(i);
    const int32_t s1 = link.sideLine1;
    const int32_t s2 = link.sideLine2;
    const int32_t d = link.downLine;
    if (IsLine(ctx, s1) && IsLine(ctx, d) && better(s1, i)) ctx.Link(d).mainUpLine = s1;
    if (IsLine(ctx, s2) && IsLine(ctx, s1) && IsLine(ctx, d) && better(s2, s1) && better(s2, i)) {
      ctx.Link(d).mainUpLine = s2;
    }
    ctx.Result(i).distToBranchEnd = 0.0f;
  }
}

// --- Length order ------------------------------------------------------------------------------

class LengthOrder {
 public:
  explicit LengthOrder(EngineContext& ctx)
      : ctx_(ctx), taken_(static_cast<size_t>(ctx.LineCount()) + 1, false) {}

  Outcome Run() {
    const int32_t count = ctx_.state.branchCount;
    std::vector<int32_t> savedMainLines(static_cast<size_t>(ctx_.LineCount()) + 1);
    for (int32_t i = 1; i <= ctx_.LineCount(); ++i) {
      savedMainLines[static_cast<size_t>(i)] = ctx_.Link(i).mainUpLine;
      ctx_.Result(i).distToBranchEnd = 0.0f;
    }
    // Candidates by (path length, row): sums only shrink as lines are taken, so a candidate
    // whose recomputed sum equals its entry is the longest, the later row winning ties.
    std::priority_queue<std::pair<double, int32_t>> candidates;
    for (int32_t j = 1; j <= count; ++j) {
      if (const auto path = PathFrom(j)) candidates.push({path->first, j});
    }
    std::vector<RowLines> rows;
    while (static_cast<int32_t>(rows.size()) < count && !candidates.empty()) {
      auto [sum, j] = candidates.top();
      candidates.pop();
      const auto path = PathFrom(j);
      if (!path) continue;
      if (path->first != sum) {
        candidates.push({path->first, j});
        continue;
      }
      rows.push_back({FirstLine(j), path->second});
      Take(FirstLine(j), path->second);
    }
    if (static_cast<int32_t>(rows.size()) < count) {
      // First lines below other branches leave rows without a path of their own.
      for (int32_t i = 1; i <= ctx_.LineCount(); ++i)
        ctx_.Link(i).mainUpLine = savedMainLines[static_cast<size_t>(i)];
      MeasureBranches(ctx_);
      ctx_.feedback.ShowMessage("Branch order by length not possible: the order is kept");
      return Outcome::Stopped;
    }
    FinishOrder(ctx_, rows);
    ctx_.feedback.SetStatusText(std::string(22, ' '));
    return Outcome::Done;
  }

 private:
  int32_t FirstLine(int32_t row) { return ctx_.state.branches[static_cast<size_t>(row)].firstLine; }
  bool Taken(int32_t line) { return taken_[static_cast<size_t>(line)]; }

  // Length and last line of the path from the row's first line down to the outfall or to the
  // first line already taken; no value when the first line itself is taken.
  std::optional<std::pair<double, int32_t>> PathFrom(int32_t row) {
    int32_t x = FirstLine(row);
    if (!IsLine(ctx_, x) || Taken(x)) return std::nullopt;
    double sum = 0.0;
    for (int32_t steps = 0; steps <= ctx_.LineCount(); ++steps) {
      sum += ctx_.Line(x).length;
      const int32_t d = ctx_.Link(x).downLine;
      if (!IsLine(ctx_, d) || Taken(d)) break;
      x = d;
    }
    return std::pair{sum, x};
  }

  void Take(int32_t first, int32_t last) {
    int32_t x = first;
    for (int32_t steps = 0; steps <= ctx_.LineCount(); ++steps) {
      taken_[static_cast<size_t>(x)] = true;
      if (x == last) break;
      const int32_t d = ctx_.Link(x).downLine;
      if (!IsLine(ctx_, d)) break;
      ctx_.Link(d).mainUpLine = x;
      x = d;
    }
  }

  EngineContext& ctx_;
  std::vector<bool> taken_;
};

}  // namespace

Outcome OrderBranchesByLength(EngineContext& ctx) { return LengthOrder(ctx).Run(); }

void OrderBranchesByDiameter(EngineContext& ctx) {
  auto diameter = [&](int32_t line) { return ctx.Line(line).diameter; };
  ChooseMainLines(ctx, [&](int32_t a, int32_t b) { return diameter(a) > diameter(b); });
  if (BuildBranchTable(ctx) == Outcome::Stopped) return;
  // Largest last line first; rows without a diameter after all others.
  auto key = [&](int32_t row) {
    const float d = diameter(ctx.state.branches[static_cast<size_t>(row)].lastLine);
    return d > 0.0f ? d : 0.0f;
  };
  FinishOrder(ctx, SortedRows(ctx, [&](int32_t a, int32_t b) { return key(a) > key(b); }));
}

void OrderBranchesByColour(EngineContext& ctx, const LateralRankOf& rankOf) {
  if (ctx.panel.excelMode != 0) return;
  constexpr int kLowestRank = 256;
  std::vector<int> ranks(static_cast<size_t>(ctx.LineCount()) + 1, kLowestRank);
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    ranks[static_cast<size_t>(i)] = std::min(rankOf(i).value_or(kLowestRank), kLowestRank);
  }
  auto rank = [&](int32_t line) { return ranks[static_cast<size_t>(line)]; };
  ChooseMainLines(ctx, [&](int32_t a, int32_t b) { return rank(a) < rank(b); });
  if (BuildBranchTable(ctx) == Outcome::Stopped) return;
  // Highest rank first; on equal ranks the later row comes first.
  auto lastRank = [&](int32_t row) {
    return rank(ctx.state.branches[static_cast<size_t>(row)].lastLine);
  };
  FinishOrder(ctx, SortedRows(ctx, [&](int32_t a, int32_t b) {
                return lastRank(a) != lastRank(b) ? lastRank(a) < lastRank(b) : a > b;
              }));
}

}  // namespace duvra::engine
