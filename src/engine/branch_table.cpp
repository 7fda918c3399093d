#include "engine/branch_table.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/sheet_layout.h"
#include "engine/text_order.h"

namespace duvra::engine {

void EnsureLineTables(EngineContext& ctx) {
  const size_t size = static_cast<size_t>(std::max(ctx.network.lineCount, 0)) + 1;
  if (ctx.state.results.size() < size) ctx.state.results.resize(size);
  if (ctx.state.links.size() < size) ctx.state.links.resize(size);
}

void ReportLoop(EngineContext& ctx, int32_t line) {
  const std::string text =
      std::string(command::marks::kLineInLoop.text) + std::to_string(line) + " is in a loop";
  ctx.feedback.ShowMessage(text);
  ctx.feedback.LogText(text);
  if (ctx.panel.excelMode == 0)
    ctx.feedback.Mark({line, LineEnd::Start}, command::marks::kLoopInBranch);
  ctx.feedback.SetStatusText("Error");
}

namespace {

bool IsHead(EngineContext& ctx, int32_t i) {
  const int32_t up = ctx.Link(i).mainUpLine;
  if (up == 0) return true;
  return IsLine(ctx, up) && ctx.Line(up).status.HasFlag(U'F');
}

// The walk of one branch from its first line: branch numbers, main upstream links along the
// lateral name, and the last line where the name changes, the network ends or a pressure line
// hands over to a branch of its own. False when the walk overran the line count (a loop).
bool WalkBranchDown(EngineContext& ctx, int32_t branch) {
  BranchRow& row = ctx.state.branches[static_cast<size_t>(branch)];
  int32_t x = row.firstLine;
  for (int32_t steps = 0; steps <= ctx.LineCount(); ++steps) {
    ctx.Link(x).branchNo = branch;
    const int32_t d = ctx.Link(x).downLine;
    // The line below a pressure line starts a branch of its own, so the walk ends here and no
    // two branches share lines.
    const bool pressureLine = ctx.Line(x).status.HasFlag(U'F');
    if (!IsLine(ctx, d) || pressureLine || !(ctx.Line(d).lateralName == ctx.Line(x).lateralName)) {
      row.lastLine = x;
      return true;
    }
    if (ctx.Link(d).mainUpLine != x) ctx.Link(d).mainUpLine = x;
    x = d;
  }
  row.lastLine = x;
  ReportLoop(ctx, x);
  return false;
}

// Lateral name of the first line of a row, trimmed (the key of the lateral order).
std::string RowLateralName(EngineContext& ctx, const BranchRow& row) {
  return IsLine(ctx, row.firstLine) ? ctx.Line(row.firstLine).lateralName.Trimmed() : std::string();
}

// Reorders rows 1..branchCount by `order` (old row numbers); only first and last line move.
void ApplyRowOrder(EngineContext& ctx, const std::vector<int32_t>& order) {
  std::vector<BranchRow> old(ctx.state.branches.begin(), ctx.state.branches.end());
  for (size_t k = 0; k < order.size(); ++k) {
    BranchRow& row = ctx.state.branches[k + 1];
    row.firstLine = old[static_cast<size_t>(order[k])].firstLine;
    row.lastLine = old[static_cast<size_t>(order[k])].lastLine;
  }
}

std::vector<int32_t> RowNumbers(int32_t count) {
  std::vector<int32_t> rows(static_cast<size_t>(std::max(count, 0)));
  std::iota(rows.begin(), rows.end(), 1);
  return rows;
}

}  // namespace

Outcome BuildBranchTable(EngineContext& ctx) {
  EnsureLineTables(ctx);
  const int32_t n = ctx.LineCount();
  std::vector<int32_t> heads;
  BranchTable& table = ctx.state.branches;
  table.assign(3, BranchRow{});
  ctx.state.branchCount = 0;
  bool loopFound = false;
  for (int32_t i = 1; i <= n; ++i) {
    if (!IsHead(ctx, i)) continue;
    const int32_t b = ++ctx.state.branchCount;
    table.resize(static_cast<size_t>(b) + 3);
    table[static_cast<size_t>(b)].firstLine = i;
    if (!WalkBranchDown(ctx, b)) {
      loopFound = true;
      break;
    }
  }
  for (int32_t i = 1; i <= n; ++i) ctx.Result(i).distToBranchEnd = 0.0f;
  MeasureBranches(ctx);
  return loopFound ? Outcome::Stopped : Outcome::Done;
}

void MeasureBranches(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
    const BranchRow& row = ctx.state.branches[static_cast<size_t>(b)];
    int32_t x = row.lastLine;
    if (!IsLine(ctx, x)) continue;
    ctx.Result(x).distToBranchEnd = ctx.Line(x).length;
    for (int32_t steps = 0; steps <= n && IsLine(ctx, x); ++steps) {
      ctx.Link(x).branchNo = b;
      if (x == row.firstLine) break;
      x = ctx.Link(x).mainUpLine;
      if (IsLine(ctx, x)) {
        const int32_t below = ctx.Link(x).downLine;
        const float belowDistance = IsLine(ctx, below) ? ctx.Result(below).distToBranchEnd : 0.0f;
        ctx.Result(x).distToBranchEnd = ctx.Line(x).length + belowDistance;
      }
    }
  }
}

Outcome OrderBranchesByDepth(EngineContext& ctx) {
  const int32_t n = ctx.LineCount();
  for (int32_t i = 1; i <= n; ++i) {
    const LineLink& link = ctx.Link(i);
    const int32_t s1 = link.sideLine1;
    const int32_t s2 = link.sideLine2;
    const int32_t d = link.downLine;
    const float own = ctx.Line(i).invertDown;
    if (IsLine(ctx, s1) && IsLine(ctx, d) && own > ctx.Line(s1).invertDown) {
      ctx.Link(d).mainUpLine = s1;
    }
    if (IsLine(ctx, s2) && IsLine(ctx, s1) && IsLine(ctx, d) &&
        ctx.Line(s1).invertDown > ctx.Line(s2).invertDown && ctx.Line(s2).invertDown < own) {
      ctx.Link(d).mainUpLine = s2;
    }
    ctx.Result(i).distToBranchEnd = 0.0f;
  }
  if (BuildBranchTable(ctx) == Outcome::Stopped) return Outcome::Stopped;

  // Deepest end first; equal inverts keep their row order.
  std::vector<int32_t> order = RowNumbers(ctx.state.branchCount);
  auto endInvert = [&](int32_t row) {
    return ctx.Line(ctx.state.branches[static_cast<size_t>(row)].lastLine).invertDown;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return endInvert(a) < endInvert(b); });
  ApplyRowOrder(ctx, order);
  MeasureBranches(ctx);
  LayOutProfileSheets(ctx, 0);
  return Outcome::Done;
}

Outcome OrderBranchesByLateral(EngineContext& ctx) {
  if (BuildBranchTable(ctx) == Outcome::Stopped) return Outcome::Stopped;
  // Rising names; equal names keep their row order.
  std::vector<std::string> names(static_cast<size_t>(std::max(ctx.state.branchCount, 0)));
  for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
    names[static_cast<size_t>(b) - 1] =
        RowLateralName(ctx, ctx.state.branches[static_cast<size_t>(b)]);
  }
  std::vector<int32_t> order = StableTextOrder({names.begin(), names.end()}, TextOrder::kRising);
  for (int32_t& row : order) ++row;
  ApplyRowOrder(ctx, order);
  for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
    if (!WalkBranchDown(ctx, b)) return Outcome::Stopped;
  }
  LayOutProfileSheets(ctx, 0);
  return Outcome::Done;
}

}  // namespace duvra::engine
