#include "engine/over_capacity.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_context.h"
#include "engine/hydraulics.h"
#include "engine/sizing.h"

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
  if (ratioByLine_[at] == 0.0) order_.push_back(line);
  ratioByLine_[at] = ratio;
  ++notesTaken_;
}

bool OverCapacityLines::NotedOffRule(std::int32_t line) const {
  const auto at = static_cast<std::size_t>(line);
  return at < offRuleNoted_.size() && offRuleNoted_[at];
}

void OverCapacityLines::NoteOffRule(std::int32_t line, std::string text) {
  const auto at = static_cast<std::size_t>(line);
  if (at >= offRuleNoted_.size()) offRuleNoted_.resize(at + 1, false);
  offRuleNoted_[at] = true;
  offRules_.push_back({line, std::move(text)});
}

void OverCapacityLines::Clear() {
  for (std::int32_t line : order_) ratioByLine_[static_cast<std::size_t>(line)] = 0.0;
  order_.clear();
  for (const OffRule& off : offRules_) offRuleNoted_[static_cast<std::size_t>(off.line)] = false;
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

// What the slope rules and the sizing hold a designed line to, at the flows it carries: its
// filling below its row's H/D limit (below a full pipe under the SDGS system) and, unless its
// slope is given, the minimum velocity. Empty when the line keeps them.
std::string OffRuleText(EngineContext& ctx, std::int32_t i) {
  const model::SewerLine& l = ctx.Line(i);
  const LineResult& r = ctx.Result(i);
  if (l.status.HasFlag(U'E') || l.status.HasFlag(U'F') || !(l.slope > 0.0f)) return {};
  const std::int32_t row = FindDiameterRow(ctx.network, l.diameter);
  if (row == 0 || !(r.qDesign > 0.0f)) return {};
  // The capacity as the sizing finds it: at the line's working n, not cut to hundredths.
  const double n = SetWorkingManningN(ctx, i);
  const double capacity =
      1000.0 * std::sqrt(static_cast<double>(l.slope)) * ManningFullFactor(l.diameter, n);
  if (!(capacity > 0.0)) return {};
  const double ratio = r.qDesign / capacity;
  if (ratio >= 1.0) return OverCapacityText(ratio, i);
  const float fill = ComputeDepthRatio(ratio);
  const float maxHD = ctx.panel.systemType == 2 ? 1.0f : ctx.Row(row).maxHD;
  if (!(fill < maxHD)) {
    return "H/D = " + MessageNumber(fill) + " > " + MessageNumber(maxHD) + kLineTag +
           std::to_string(i);
  }
  if (l.status.HasFlag(U'S')) return {};
  const double minHD = model::Num(ctx.criteria.minHD);
  const double minVelocity = model::Num(ctx.criteria.minVelocity);
  float velocity = 0.0f;
  float fillAt = 0.0f;
  const auto slow = [&](double q, bool peak) {
    velocity = 0.0f;
    fillAt = 0.0f;
    ComputeLineHydraulics(ctx, q, velocity, i, l.slope, l.diameter, fillAt);
    if (peak) return fillAt >= minHD && fillAt >= 0.01f && velocity < minVelocity;
    const bool deep = l.groundDown - l.invertDown > 6.0f;
    return fillAt > minHD && fillAt > 0.01f && velocity < minVelocity && !deep;
  };
  if ((r.qMax1 > 0.0f && slow(r.qMax1, true)) || slow(r.qDesign, false)) {
    return "V = " + MessageNumber(velocity) + " < " + MessageNumber(minVelocity) +
           " m/s (H/D = " + MessageNumber(fillAt) + ")" + kLineTag + std::to_string(i);
  }
  return {};
}

}  // namespace

void NameLinesOffTheRules(EngineContext& ctx, const std::vector<std::int32_t>& lines) {
  if (ctx.panel.systemType == 3) return;  // the Water system sizes nothing
  OverCapacityLines& noted = ctx.state.overCapacity;
  const float manningN = ctx.state.manningN;
  for (std::int32_t i : lines) {
    if (i < 1 || i > ctx.LineCount() || noted.RatioOf(i) > 0.0 || noted.NotedOffRule(i)) continue;
    std::string text = OffRuleText(ctx, i);
    if (text.empty()) continue;
    if (noted.Collecting()) {
      noted.NoteOffRule(i, std::move(text));
    } else {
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
  if (--lines.depth_ > 0) return;
  // A command ended by an exception says nothing more.
  if (std::uncaught_exceptions() == 0) Say();
  lines.Clear();
}

void OverCapacityReport::Say() {
  const OverCapacityLines& lines = ctx_.state.overCapacity;
  std::vector<std::pair<std::int32_t, std::string>> said;
  for (std::int32_t line : lines.Lines())
    said.emplace_back(line, OverCapacityText(lines.RatioOf(line), line));
  for (const OverCapacityLines::OffRule& off : lines.OffRules())
    said.emplace_back(off.line, off.text);
  if (said.empty()) return;
  if (said.size() <= kLinesPerBox) {
    for (const auto& [line, text] : said) {
      ctx_.feedback.ShowMessage(text);
      MarkAndLog(ctx_, line, text);
    }
    return;
  }
  std::string box;
  for (std::size_t k = 0; k < said.size(); ++k) {
    MarkAndLog(ctx_, said[k].first, said[k].second);
    if (k < kLinesPerBox) box += said[k].second + "\n";
  }
  box += "... " + std::to_string(said.size()) + " lines in all ";
  box += lines.OffRules().empty()
             ? "carry more than the largest pipe tried (Q/Qf > 1)."
             : "are over capacity (Q/Qf > 1, or fuller than the H/D of their diameter row) or "
               "slower than the minimum velocity (V).";
  box += " Each line is ";
  box += ctx_.panel.excelMode == 0 ? "marked in the drawing (error #49) and logged." : "logged.";
  box += lines.OffRules().empty() ? " Larger diameters in the diameter table would carry them."
                                  : " Other diameters or slopes would meet the limits.";
  ctx_.feedback.ShowMessage(box);
}

}  // namespace duvra::engine
