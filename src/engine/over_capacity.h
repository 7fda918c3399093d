#pragma once

// Lines whose flow is above the capacity of the largest pipe tried ("Q/Qf = ..."), and lines that
// end a command fuller than their diameter row allows or slower than the minimum velocity. One
// command sizes a line many times (every design pass and slope round sizes it again), so while a
// command runs the lines are collected, each with the ratio it was last sized at, and the user
// hears of each line once when the command ends: a message box per line, or one box with the first
// five and the count when there are more; every line is marked in the drawing (error #49, not for
// a network without a drawing) and logged.

#include <cstdint>
#include <string>
#include <vector>

namespace duvra::engine {

struct EngineContext;

class OverCapacityLines {
 public:
  // Counts every note taken, so that a caller can tell whether a step noted a line.
  std::int64_t NotesTaken() const { return notesTaken_; }
  bool Collecting() const { return depth_ > 0; }
  // Lines noted in this command, in the order first met, and the last ratio of each.
  const std::vector<std::int32_t>& Lines() const { return order_; }
  double RatioOf(std::int32_t line) const;
  // Lines noted off the filling or velocity rules at the end of the command, with their texts.
  struct OffRule {
    std::int32_t line = 0;
    std::string text;
  };
  const std::vector<OffRule>& OffRules() const { return offRules_; }

 private:
  friend class OverCapacityReport;
  friend void ReportOverCapacity(EngineContext& ctx, std::int32_t line, double ratio);
  friend void NameLinesOffTheRules(EngineContext& ctx, const std::vector<std::int32_t>& lines);
  void Note(std::int32_t line, double ratio);
  bool NotedOffRule(std::int32_t line) const;
  void NoteOffRule(std::int32_t line, std::string text);
  void Clear();

  int depth_ = 0;
  std::vector<std::int32_t> order_;
  std::vector<double> ratioByLine_;  // 0 for a line not noted (a noted ratio is above 1)
  std::int64_t notesTaken_ = 0;
  std::vector<OffRule> offRules_;
  std::vector<bool> offRuleNoted_;  // by line
};

// The over-capacity message of a line: "Q/Qf = " & ratio & "        Line#" & line.
std::string OverCapacityText(double ratio, std::int32_t line);

// A line sized over capacity: noted while a command collects, otherwise reported at once.
void ReportOverCapacity(EngineContext& ctx, std::int32_t line, double ratio);

// The lines among `lines` that carry their final design flow fuller than their diameter row's
// H/D limit, or slower than the minimum velocity where the slope rules hold a line to it (a filling
// above the minimum H/D; at the design flow only down to 6 m deep; not for a given slope), and
// that no over-capacity note names yet: each is named once ("H/D = ...", "V = ... Line#n").
// Existing and pressure lines are left out: nothing sizes them. The working state is kept.
void NameLinesOffTheRules(EngineContext& ctx, const std::vector<std::int32_t>& lines);

// Collects the over-capacity lines of one command while it lives and reports them when it ends.
// Scopes nest: only the outermost reports (a Solve's branch designs report with the Solve).
class OverCapacityReport {
 public:
  explicit OverCapacityReport(EngineContext& ctx);
  ~OverCapacityReport();
  OverCapacityReport(const OverCapacityReport&) = delete;
  OverCapacityReport& operator=(const OverCapacityReport&) = delete;

  // More lines than this are reported in one box.
  static constexpr std::size_t kLinesPerBox = 5;

 private:
  void Say();
  EngineContext& ctx_;
};

}  // namespace duvra::engine
