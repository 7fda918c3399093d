#pragma once

// Lines that end a command over capacity ("Q/Qf = ..."), fuller than their diameter row allows or
// slower than the minimum velocity. One command sizes a line many times (every design pass and
// slope round sizes it again), so while a command runs the sizing's over-capacity notes are
// collected, each with the ratio it was last sized at; once the command has laid its lines, each
// is judged on its final design and that verdict replaces the notes. The user hears of each line
// once when the command ends: a message box per line, or one box with the first five and the count
// when there are more; every line is marked in the drawing (error #49, not for a network without a
// drawing) and logged.

#include <cstdint>
#include <string>
#include <utility>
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
  // What the command says when it ends, line by line: the lines over capacity (the sizing's notes
  // of lines not judged on their final design among them), then those fuller than their H/D limit,
  // then those too slow, each group in the order met.
  std::vector<std::pair<std::int32_t, std::string>> Said() const;

 private:
  friend class OverCapacityReport;
  friend void ReportOverCapacity(EngineContext& ctx, std::int32_t line, double ratio);
  friend void NameLinesOffTheRules(EngineContext& ctx, const std::vector<std::int32_t>& lines);
  void Note(std::int32_t line, double ratio);
  // The line's verdict on its final design (empty: it keeps the rules) replaces its notes.
  void Judge(std::int32_t line, std::string text);
  void Clear();

  struct OffRule {
    std::int32_t line = 0;
    std::string text;  // empty once a later verdict cleared it
  };
  int depth_ = 0;
  std::vector<std::int32_t> order_;
  std::vector<double> ratioByLine_;  // 0 for a line not noted (a noted ratio is above 1)
  std::int64_t notesTaken_ = 0;
  std::vector<OffRule> offRules_;
  std::vector<std::size_t> offRuleAt_;  // by line: 1 + its index in offRules_, 0 for none
};

// The over-capacity message of a line: "Q/Qf = " & ratio & "        Line#" & line.
std::string OverCapacityText(double ratio, std::int32_t line);

// A line sized over capacity: noted while a command collects, otherwise reported at once.
void ReportOverCapacity(EngineContext& ctx, std::int32_t line, double ratio);

// Judges the lines among `lines` on their final design, once the command has laid them: a line is
// named when its design flow is above its full capacity ("Q/Qf = ..."), fills it beyond its
// diameter row's H/D limit ("H/D = ...") or, where the design chose the slope (design mode, no
// given slope), runs slower than the minimum velocity rule allows ("V = ... Line#n"), each with
// its final ratio. The verdict replaces what earlier sizings of the same command noted of the
// line, so a line designed within its limits after all is not named. Existing and pressure lines
// are left out: nothing sizes them. The working state is kept.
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
