#include "engine/over_capacity.h"

#include <exception>

#include "engine/engine_context.h"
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

void OverCapacityLines::Clear() {
  for (std::int32_t line : order_) ratioByLine_[static_cast<std::size_t>(line)] = 0.0;
  order_.clear();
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
  const std::vector<std::int32_t>& met = lines.Lines();
  if (met.empty()) return;
  if (met.size() <= kLinesPerBox) {
    for (std::int32_t line : met) {
      const std::string text = OverCapacityText(lines.RatioOf(line), line);
      ctx_.feedback.ShowMessage(text);
      MarkAndLog(ctx_, line, text);
    }
    return;
  }
  std::string box;
  for (std::size_t k = 0; k < met.size(); ++k) {
    const std::string text = OverCapacityText(lines.RatioOf(met[k]), met[k]);
    MarkAndLog(ctx_, met[k], text);
    if (k < kLinesPerBox) box += text + "\n";
  }
  box += "... " + std::to_string(met.size()) +
         " lines in all carry more than the largest pipe tried (Q/Qf > 1). Each line is ";
  box += ctx_.panel.excelMode == 0 ? "marked in the drawing (error #49) and logged." : "logged.";
  box += " Larger diameters in the diameter table would carry them.";
  ctx_.feedback.ShowMessage(box);
}

}  // namespace duvra::engine
