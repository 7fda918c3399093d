#include "engine/branch_table.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_text.h"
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

// What the walks down the branches read of each line, read once in line order: whether the line
// is a pressure line, whether a walk goes on from it to the line below (a line below that carries
// the same lateral name, and no pressure line in between), and whether a walk may come into it
// that way from a line above. The walks hop about the line table line after dependent line;
// reading the 40 characters of two names at every hop there cost more than all the rest of the
// walks.
class BranchSteps {
 public:
  explicit BranchSteps(EngineContext& ctx) {
    const int32_t n = ctx.LineCount();
    flags_.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
    for (int32_t x = 1; x <= n; ++x) {
      const model::SewerLine& line = ctx.Line(x);
      const bool pressure = line.status.HasFlag(U'F');
      const int32_t d = ctx.Link(x).downLine;
      const bool goesOn =
          !pressure && IsLine(ctx, d) && ctx.Line(d).lateralName == line.lateralName;
      flags_[static_cast<size_t>(x)] |=
          static_cast<uint8_t>((pressure ? kPressure : 0) | (goesOn ? kGoesOn : 0));
      if (goesOn) flags_[static_cast<size_t>(d)] |= kEntered;
    }
  }
  // x is a line.
  bool Pressure(int32_t x) const { return (flags_[static_cast<size_t>(x)] & kPressure) != 0; }
  bool GoesOn(int32_t x) const { return (flags_[static_cast<size_t>(x)] & kGoesOn) != 0; }
  // Some line above x goes on into it.
  bool Entered(int32_t x) const { return (flags_[static_cast<size_t>(x)] & kEntered) != 0; }

 private:
  static constexpr uint8_t kPressure = 1;
  static constexpr uint8_t kGoesOn = 2;
  static constexpr uint8_t kEntered = 4;
  std::vector<uint8_t> flags_;
};

bool IsHead(EngineContext& ctx, const BranchSteps& steps, int32_t i) {
  const int32_t up = ctx.Link(i).mainUpLine;
  if (up == 0) return true;
  return IsLine(ctx, up) && steps.Pressure(up);
}

// The branch that each line was first walked in (0: none yet), by line.
using WalkedBy = std::vector<int32_t>;

// The walk of one branch from its first line: branch numbers, main upstream links along the
// lateral name, and the last line where the name changes, the network ends, a pressure line
// hands over to a branch of its own, `stopAt` is reached, or the line below is already in
// another branch. Records the lines walked in `walked` when given. False when the walk overran
// the line count (a loop).
bool WalkBranchDown(EngineContext& ctx, const BranchSteps& steps, int32_t branch,
                    int32_t stopAt = 0, WalkedBy* walked = nullptr) {
  BranchRow& row = ctx.state.branches[static_cast<size_t>(branch)];
  int32_t x = row.firstLine;
  for (int32_t hop = 0; hop <= ctx.LineCount(); ++hop) {
    LineLink& link = ctx.Link(x);
    link.branchNo = branch;
    if (walked != nullptr) (*walked)[static_cast<size_t>(x)] = branch;
    const int32_t d = link.downLine;
    // The line below a pressure line starts a branch of its own, so the walk ends here and no
    // two branches share lines. Where runs of one name meet, the run walked first keeps the line
    // below: a second walk down it would take the line from its branch, leave the first run's
    // head on no sheet's chain and place the lines below twice. A line of this walk's own
    // branch is a loop, which the bound on the hops reports.
    const bool belowInOtherBranch = walked != nullptr && steps.GoesOn(x) &&
                                    (*walked)[static_cast<size_t>(d)] != 0 &&
                                    (*walked)[static_cast<size_t>(d)] != branch;
    if (!steps.GoesOn(x) || x == stopAt || belowInOtherBranch) {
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

// The lateral names of the first lines of rows 1..branchCount, trimmed (the keys of the lateral
// order), written one after another into `text`: one buffer, not a text of its own per row.
std::vector<std::string_view> RowLateralNames(EngineContext& ctx, std::string& text) {
  const auto count = static_cast<size_t>(std::max(ctx.state.branchCount, 0));
  std::vector<size_t> ends(count);
  text.clear();
  text.reserve(count * 8);
  for (size_t b = 1; b <= count; ++b) {
    const int32_t first = ctx.state.branches[b].firstLine;
    if (IsLine(ctx, first)) AppendTrimmedText(ctx.Line(first).lateralName.Chars(), text);
    ends[b - 1] = text.size();
  }
  std::vector<std::string_view> names(count);
  for (size_t k = 0; k < count; ++k) {
    const size_t begin = k == 0 ? 0 : ends[k - 1];
    names[k] = std::string_view(text).substr(begin, ends[k] - begin);
  }
  return names;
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

namespace {

// A branch of the lines no head's walk reached, from `first` down along its lateral name until
// the name changes, the network ends or the next line is already in a branch.
void WalkLeftLinesDown(EngineContext& ctx, const BranchSteps& steps, int32_t branch,
                       WalkedBy& walked) {
  BranchRow& row = ctx.state.branches[static_cast<size_t>(branch)];
  int32_t x = row.firstLine;
  while (true) {
    ctx.Link(x).branchNo = branch;
    walked[static_cast<size_t>(x)] = branch;
    const int32_t d = ctx.Link(x).downLine;
    if (!steps.GoesOn(x) || walked[static_cast<size_t>(d)] != 0) break;
    if (ctx.Link(d).mainUpLine != x) ctx.Link(d).mainUpLine = x;
    x = d;
  }
  row.lastLine = x;
}

// Adds row b for a branch that starts at `first`.
int32_t AddBranch(EngineContext& ctx, int32_t first) {
  const int32_t b = ++ctx.state.branchCount;
  ctx.state.branches.resize(static_cast<size_t>(b) + 3);
  ctx.state.branches[static_cast<size_t>(b)].firstLine = first;
  return b;
}

// "Lines in no branch ...": the lines that are still on no profile sheet, with what to do.
void ReportLinesLeftOut(EngineContext& ctx, const WalkedBy& walked) {
  constexpr int kNamed = 20;
  std::string list;
  int count = 0;
  for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
    if (walked[static_cast<size_t>(i)] != 0) continue;
    if (++count <= kNamed) list += (count > 1 ? ", " : "") + std::to_string(i);
  }
  if (count == 0) return;
  if (count > kNamed) list += " and " + std::to_string(count - kNamed) + " more";
  ctx.feedback.LogText("Lines in no branch (on no profile sheet): " + list +
                       ". Their links run round in a loop: correct where they join, then load the "
                       "network again.");
}

Outcome BuildBranchTable(EngineContext& ctx, const BranchSteps& steps) {
  const int32_t n = ctx.LineCount();
  ctx.state.branches.assign(3, BranchRow{});
  ctx.state.branchCount = 0;
  WalkedBy walked(static_cast<size_t>(n) + 1, 0);
  bool loopFound = false;
  for (int32_t i = 1; i <= n; ++i) {
    if (!IsHead(ctx, steps, i)) continue;
    if (!WalkBranchDown(ctx, steps, AddBranch(ctx, i), 0, &walked)) {
      loopFound = true;
      break;
    }
  }
  if (!loopFound) {
    // A line whose lateral name differs from its main upstream line's is no head, and a head's
    // walk stops above it: unless a line of its own name comes into it, it starts a branch of
    // its own, after the branches of the heads, so that every line is on a profile sheet.
    for (int32_t i = 1; i <= n; ++i) {
      if (walked[static_cast<size_t>(i)] != 0 || steps.Entered(i)) continue;
      WalkLeftLinesDown(ctx, steps, AddBranch(ctx, i), walked);
    }
    ReportLinesLeftOut(ctx, walked);
  }
  for (int32_t i = 1; i <= n; ++i) ctx.Result(i).distToBranchEnd = 0.0f;
  MeasureBranches(ctx);
  return loopFound ? Outcome::Stopped : Outcome::Done;
}

}  // namespace

Outcome BuildBranchTable(EngineContext& ctx) {
  EnsureLineTables(ctx);
  return BuildBranchTable(ctx, BranchSteps(ctx));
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
  EnsureLineTables(ctx);
  // The walks after the new order read the same names and flags as those before it.
  const BranchSteps steps(ctx);
  if (BuildBranchTable(ctx, steps) == Outcome::Stopped) return Outcome::Stopped;
  // Rising names; equal names keep their row order.
  std::string text;
  std::vector<int32_t> order = StableTextOrder(RowLateralNames(ctx, text), TextOrder::kRising);
  for (int32_t& row : order) ++row;
  ApplyRowOrder(ctx, order);
  // Each row keeps its lines: a branch of lines no head reached ends where it was cut.
  for (int32_t b = 1; b <= ctx.state.branchCount; ++b) {
    const int32_t last = ctx.state.branches[static_cast<size_t>(b)].lastLine;
    if (!WalkBranchDown(ctx, steps, b, last)) return Outcome::Stopped;
  }
  LayOutProfileSheets(ctx, 0);
  return Outcome::Done;
}

}  // namespace duvra::engine
