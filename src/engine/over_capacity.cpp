/*
 * Gathers what a command has to say about its lines and says it once, when the outermost
 * OverCapacityReport goes out of scope. While such a scope lives, ReportOverCapacity stores ratios
 * through Note and NameLinesOffTheRules replaces them through Judge; without one, both show their
 * message at once. The shared store is ctx.state.overCapacity, whose depth_ counts the open
 * scopes. The last destructor reads the store through Said and then empties it.
 */
#include "engine/over_capacity.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_context.h"
#include "engine/hydraulics.h"
#include "engine/sizing.h"
#include "engine/slope_rules.h"

namespace duvra::engine {

namespace {

// The line's mark in the drawing, which also logs the text; a network without a drawing has no
// marks, so the text is logged alone.
void MarkAndLog(EngineContext& ctx, std::int32_t line, const std::string& text) {
  if (ctx.panel.excelMode == 0) {
    ctx.feedback.MarkError({line, LineEnd::Start}, command::marks::kFlowOverCapacity.number, text);
  } else {
    ctx.feedback.LogText(text);
  }
}

}  // namespace

double OverCapacityLines::RatioOf(std::int32_t line) const {
  const auto at = static_cast<std::size_t>(line);
  return line > 0 && at < ratioByLine_.size() ? ratioByLine_[at] : 0.0;
}

void OverCapacityLines::Note(std::int32_t line, double ratio) {
  const auto at = static_cast<std::size_t>(line);
  if (at >= ratioByLine_.size()) ratioByLine_.resize(at + 1, 0.0);
  // A ratio of 0 means either never noted or reset by Judge, and in the second case the line is
  // still in order_. The search keeps it from being listed twice; it is skipped for a line whose
  // ratio is already set.
  if (ratioByLine_[at] == 0.0 && std::find(order_.begin(), order_.end(), line) == order_.end())
    order_.push_back(line);
  ratioByLine_[at] = ratio;
  ++notesTaken_;
}

void OverCapacityLines::Judge(std::int32_t line, std::string text) {
  const auto at = static_cast<std::size_t>(line);
  if (at < ratioByLine_.size()) ratioByLine_[at] = 0.0;  // the sizing's note no longer speaks
  if (at >= offRuleAt_.size()) offRuleAt_.resize(at + 1, 0);
  if (offRuleAt_[at] > 0) {
    // Overwrites in place, even with an empty text. Erasing the entry would shift the later ones
    // and break the positions kept in offRuleAt_, which are one too high so that 0 can mean none:
    // the third rule is stored as 3 and read at index 2.
    offRules_[offRuleAt_[at] - 1].text = std::move(text);
  } else if (!text.empty()) {
    offRules_.push_back({line, std::move(text)});
    offRuleAt_[at] = offRules_.size();
  }
}

std::vector<std::pair<std::int32_t, std::string>> OverCapacityLines::Said() const {
  std::vector<std::pair<std::int32_t, std::string>> said;
  for (std::int32_t line : order_) {
    if (RatioOf(line) > 0.0) said.emplace_back(line, OverCapacityText(RatioOf(line), line));
  }
  for (const OffRule& off : offRules_) {
    if (!off.text.empty()) said.emplace_back(off.line, off.text);
  }
  // The lines over capacity first, then those too full, then those too slow.
  const auto rank = [](const std::string& text) {
    // The group is recognised by how the text begins, so these prefixes must match what
    // OverCapacityText and OffRuleText write. A changed "H/D = " there would sort those lines
    // among the slow ones.
    if (text.starts_with(command::marks::kFlowOverCapacity.text)) return 0;
    return text.starts_with("H/D = ") ? 1 : 2;
  };
  std::stable_sort(said.begin(), said.end(),
                   [&](const auto& a, const auto& b) { return rank(a.second) < rank(b.second); });
  return said;
}

void OverCapacityLines::Clear() {
  // Resets just the entries the two lists name, so the cost follows the lines met and not the size
  // of the network. The lists must therefore be emptied after their loops. notesTaken_ is left
  // running, so a caller has to compare its value before and after a step.
  for (std::int32_t line : order_) ratioByLine_[static_cast<std::size_t>(line)] = 0.0;
  order_.clear();
  for (const OffRule& off : offRules_) offRuleAt_[static_cast<std::size_t>(off.line)] = 0;
  offRules_.clear();
}

std::string OverCapacityText(double ratio, std::int32_t line) {
  return std::string(command::marks::kFlowOverCapacity.text) + MessageNumber(ratio) +
         "        Line#" + std::to_string(line);
}

void ReportOverCapacity(EngineContext& ctx, std::int32_t line, double ratio) {
  OverCapacityLines& lines = ctx.state.overCapacity;
  if (lines.Collecting()) {
    lines.Note(line, ratio);
    return;
  }
  const std::string text = OverCapacityText(ratio, line);
  ctx.feedback.ShowMessage(text);
  MarkAndLog(ctx, line, text);
}

namespace {

constexpr const char* kLineTag = "        Line#";

// What the sizing and the slope rules hold a designed line to, judged on its final design at the
// flows it carries: its capacity, its filling below its row's H/D limit and, where the design
// chose its slope (design mode, no given slope), the minimum velocity. Empty when the line keeps
// them. Existing and pressure lines are left out: nothing sizes them.
std::string OffRuleText(EngineContext& ctx, std::int32_t i) {
  const model::SewerLine& l = ctx.Line(i);
  const LineResult& r = ctx.Result(i);
  // Written as a negated comparison so that a slope that is not a number is left out along with
  // zero and negative ones.
  if (l.status.HasFlag(U'E') || l.status.HasFlag(U'F') || !(l.slope > 0.0f)) return {};
  if (FindDiameterRow(ctx.network, l.diameter) == 0 || !(r.qDesign > 0.0f)) return {};
  const std::optional<double> ratio = ComputeFlowRatio(ctx, r.qDesign, i);
  if (!ratio) return {};
  // A ratio of exactly 1 is named here too, so the filling test below sees only ratios under 1.
  if (*ratio >= 1.0) return OverCapacityText(*ratio, i);
  if (!PipeCarries(ctx, l, ratio)) {
    return "H/D = " + MessageNumber(ComputeDepthRatio(*ratio)) + " > " +
           MessageNumber(FillingLimit(ctx, l.diameter)) + kLineTag + std::to_string(i);
  }
  if (ctx.panel.solveMode != "D" || l.status.HasFlag(U'S')) return {};
  float velocity = 0.0f;
  float fill = 0.0f;
  // Both values are reset and computed anew on each call, and the message below prints them. They
  // belong to the flow that failed, because the test stops at the first slow one: if the peak flow
  // is too slow, the design flow is not computed.
  const auto slow = [&](double q, bool peak) {
    velocity = 0.0f;
    fill = 0.0f;
    ComputeLineHydraulics(ctx, q, velocity, i, l.slope, l.diameter, fill);
    return peak ? SlowAtPeakFlow(ctx, fill, velocity) : SlowAtDesignFlow(ctx, l, fill, velocity);
  };
  if ((r.qMax1 > 0.0f && slow(r.qMax1, true)) || slow(r.qDesign, false)) {
    return "V = " + MessageNumber(velocity) + " < " +
           MessageNumber(model::Num(ctx.criteria.minVelocity)) +
           " m/s (H/D = " + MessageNumber(fill) + ")" + kLineTag + std::to_string(i);
  }
  return {};
}

}  // namespace

void NameLinesOffTheRules(EngineContext& ctx, const std::vector<std::int32_t>& lines) {
  if (ctx.panel.systemType == 3) return;  // the Water system sizes nothing
  OverCapacityLines& noted = ctx.state.overCapacity;
  // Judging a line works with the shared roughness value, so the caller's value is put back after
  // the loop.
  const float manningN = ctx.state.manningN;
  for (std::int32_t i : lines) {
    if (i < 1 || i > ctx.LineCount()) continue;
    std::string text = OffRuleText(ctx, i);
    if (noted.Collecting()) {
      // An empty text is passed on as well, since that is what removes the ratio an earlier sizing
      // noted for the line.
      noted.Judge(i, std::move(text));
    } else if (!text.empty()) {
      ctx.feedback.ShowMessage(text);
      MarkAndLog(ctx, i, text);
    }
  }
  ctx.state.manningN = manningN;
}

OverCapacityReport::OverCapacityReport(EngineContext& ctx) : ctx_(ctx) {
  OverCapacityLines& lines = ctx_.state.overCapacity;
  if (lines.depth_++ == 0) lines.Clear();
}

OverCapacityReport::~OverCapacityReport() {
  OverCapacityLines& lines = ctx_.state.overCapacity;
  // An inner scope leaves the collected lines for the outer one. When the outermost ends, depth_
  // is already 0 while Say runs, and the store is emptied only afterwards because Say reads it.
  if (--lines.depth_ > 0) return;
  // A command ended by an exception says nothing more.
  if (std::uncaught_exceptions() == 0) Say();
  lines.Clear();
}

void OverCapacityReport::Say() {
  const OverCapacityLines& lines = ctx_.state.overCapacity;
  const std::vector<std::pair<std::int32_t, std::string>> said = lines.Said();
  if (said.empty()) return;
  if (said.size() <= kLinesPerBox) {
    for (const auto& [line, text] : said) {
      ctx_.feedback.ShowMessage(text);
      MarkAndLog(ctx_, line, text);
    }
    return;
  }
  bool overCapacityOnly = true;
  std::string box;
  // Runs over all lines, not just those in the box, because each one has to be marked and logged.
  // With 7 lines the box shows the first 5 in Said's order, then "... 7 lines in all".
  for (std::size_t k = 0; k < said.size(); ++k) {
    MarkAndLog(ctx_, said[k].first, said[k].second);
    if (k < kLinesPerBox) box += said[k].second + "\n";
    // One text of another kind turns this off for good and selects the wider wording below.
    overCapacityOnly =
        overCapacityOnly && said[k].second.starts_with(command::marks::kFlowOverCapacity.text);
  }
  box += "... " + std::to_string(said.size()) + " lines in all ";
  box += overCapacityOnly
             ? "are over capacity (Q/Qf > 1)."
             : "are over capacity (Q/Qf > 1, or fuller than the H/D of their diameter row) or "
               "slower than the minimum velocity (V).";
  box += " Each line is ";
  box += ctx_.panel.excelMode == 0 ? "marked in the drawing (error #49) and logged." : "logged.";
  box += overCapacityOnly ? " Larger diameters or steeper slopes would carry them."
                          : " Other diameters or slopes would meet the limits.";
  ctx_.feedback.ShowMessage(box);
}

}  // namespace duvra::engine
