#include "netedit/lateral_ranking.h"

#include "acad/check_messages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/entity.h"
#include "command/guard.h"
#include "netedit/match_network.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

// Marks the line where a walk met a closed chain and stops the command.
[[noreturn]] void StopAtLoop(const LateralRun& run, std::int32_t line) {
  const std::string text =
      std::string(command::marks::kLineInLoop.text) + support::Str(line) + " is in a loop";
  acad::DrawingFeedback& feedback = run.context.feedback;
  feedback.MarkErrorAt(run.LineAt(line).StartPoint(), command::marks::kLineInLoop.number, text);
  feedback.SetStatusText("Error");
  throw command::Stopped{text};
}

constexpr int kUnranked = 21;
constexpr int kSideInlet1 = 6;
constexpr int kSideInlet2 = 7;

class Ranking {
 public:
  explicit Ranking(LateralRun& run)
      : run_(run), ui_(run.ui), feedback_(run.context.feedback), progress_(feedback_) {}

  Outcome Read(cad::SelectionSet& set);
  void RankByColour();
  void RankByLength();
  void NumberLaterals();
  void HandOver();

 private:
  bool IsHead(std::int32_t line) const { return run_.MainUp(line) == 0; }
  void TestEscape();
  void Exchange(std::int32_t line, LateralRun::Column with) {
    std::swap(run_.At(line, LateralRun::kMainUp), run_.At(line, with));
  }

  LateralRun& run_;
  ui::Service& ui_;
  command::Feedback& feedback_;
  ProgressMeter progress_;
};

Outcome Ranking::Read(cad::SelectionSet& set) {
  std::vector<cad::Line*> found;
  for (cad::Entity* entity : set) {
    if (!entity->IsErased() && entity->Type() == cad::EntityType::Line) {
      found.push_back(static_cast<cad::Line*>(entity));
    }
  }
  const auto n = static_cast<std::int32_t>(found.size());
  run_.n = n;
  run_.lines.assign(static_cast<std::size_t>(n) + 1, nullptr);
  run_.links.assign(static_cast<std::size_t>(n) + 1, {});
  run_.names.assign(static_cast<std::size_t>(n) + 1, std::string());
  run_.colours.assign(static_cast<std::size_t>(n) + 1, 0);
  run_.maxColour = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    if (feedback_.CancelKeyPressed()) {
      command::LeaveReady(feedback_);
      feedback_.LogText("Cancel");
      return Outcome::Cancelled;
    }
    cad::Line& line = *found[static_cast<std::size_t>(k - 1)];
    run_.colours[static_cast<std::size_t>(k)] = line.Color();
    run_.maxColour = std::max(run_.maxColour, line.Color());
    progress_.Show(k, n);
    const cad::XData maa = line.GetXData(acad::names::kMaa);
    if (!maa.Present()) {
      feedback_.ShowMessage(acad::kEditErrorMessage);
      return Outcome::Stopped;
    }
    if (maa.Number(LateralRun::kOwn) != static_cast<double>(k)) {
      feedback_.ShowMessage(acad::kMatchErrorMessage);
      feedback_.LogText(kMatchErrorText);
      return Outcome::Stopped;
    }
    acad::RequireItems(maa, LateralRun::kOrigin, "MAA");
    run_.lines[static_cast<std::size_t>(k)] = &line;
    for (std::size_t item = LateralRun::kOwn; item <= LateralRun::kUp3; ++item) {
      run_.At(k, static_cast<LateralRun::Column>(item)) = support::ClampToInt32(maa.Number(item));
    }
    if (run_.mode != NamingMode::NameManholes && run_.MainUp(k) > 0) run_.SetColour(k, kUnranked);
    run_.At(k, LateralRun::kOrigin) = support::ClampToInt32(maa.Number(LateralRun::kOrigin));
    const cad::XData sewer = line.GetXData(acad::names::kSewer);
    if (!sewer.Present()) {
      feedback_.ShowMessage(acad::kEditErrorMessage);
      return Outcome::Stopped;
    }
    constexpr std::size_t kName = acad::layouts::SewerItem(&model::SewerLine::lateralName);
    run_.Name(k) = sewer.Size() > kName ? sewer.Text(kName) : std::string();
  }
  // Links to lines outside the run (a stale record) would be read as rows past the table.
  for (std::int32_t k = 1; k <= n; ++k) {
    for (std::size_t item = LateralRun::kDown; item <= LateralRun::kUp3; ++item) {
      std::int32_t& link = run_.At(k, static_cast<LateralRun::Column>(item));
      if (!run_.IsLine(link)) link = 0;
    }
  }
  progress_.Reset();
  feedback_.SetStatusText("Set Latral");
  return Outcome::Done;
}

void Ranking::TestEscape() {
  if (!feedback_.CancelKeyPressed()) return;
  feedback_.LogText(kMatchErrorText);
  throw command::Cancelled{};
}

void Ranking::RankByColour() {
  const std::int32_t n = run_.n;
  for (std::int32_t i = 1; i <= n; ++i) {
    progress_.Show(i, n);
    if (!IsHead(i)) continue;
    TestEscape();
    LateralRun::Walk walk(run_);
    for (std::int32_t j = run_.Down(i); j != 0; j = run_.Down(j)) {
      walk.Step(j);
      TestEscape();
      if (run_.ColourOf(j) > run_.ColourOf(i)) run_.SetColour(j, run_.ColourOf(i));
    }
  }
  progress_.Reset();
  feedback_.SetStatusText("Set Data");
  for (std::int32_t i = 1; i <= n; ++i) {
    TestEscape();
    progress_.Show(i, n);
    if (!IsHead(i)) continue;
    LateralRun::Walk walk(run_);
    std::int32_t previous = i;
    for (;;) {
      TestEscape();
      const std::int32_t j = run_.Down(previous);
      if (j == 0) break;
      walk.Step(j);
      if (run_.ColourOf(previous) > run_.ColourOf(j)) break;  // joined a line of higher rank
      if (previous == run_.At(j, LateralRun::kUp1)) {
        Exchange(j, LateralRun::kUp1);
      } else if (previous == run_.At(j, LateralRun::kUp2)) {
        Exchange(j, LateralRun::kUp2);
      } else if (previous == run_.At(j, LateralRun::kUp3)) {
        Exchange(j, LateralRun::kUp3);
      }
      previous = j;
    }
  }
}

void Ranking::RankByLength() {
  const std::int32_t n = run_.n;
  for (std::int32_t k = 1; k <= n; ++k) run_.At(k, LateralRun::kLateralNo) = 0;
  feedback_.LogText("Set Latral By Length");
  feedback_.SetStatusText("Set max len");
  feedback_.BeginProgress({command::ProgressPanel::Shown, command::PercentRounding::Nearest});
  auto showNearest = [&](std::int32_t i) { feedback_.ReportProgress(i, n); };
  LengthNetwork network;
  network.down.assign(static_cast<std::size_t>(n) + 1, 0);
  network.head.assign(static_cast<std::size_t>(n) + 1, 0);
  network.length.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto row = static_cast<std::size_t>(i);
    network.down[row] = run_.Down(i);
    network.head[row] = IsHead(i) ? 1 : 0;
    network.length[row] = run_.LineAt(i).Length();
  }
  std::vector<std::int32_t> longest;
  try {
    longest = run_.orderings->longestPaths(network);
  } catch (const LoopFound& loop) {
    StopAtLoop(run_, loop.line);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    showNearest(i);
    run_.At(i, LateralRun::kLateralNo) = longest[static_cast<std::size_t>(i)];
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    showNearest(i);
    auto pathOf = [&](std::int32_t line) { return run_.At(line, LateralRun::kLateralNo); };
    for (LateralRun::Column side : {LateralRun::kUp1, LateralRun::kUp2}) {
      const std::int32_t candidate = run_.At(i, side);
      if (candidate > 0 && pathOf(candidate) > pathOf(run_.MainUp(i))) Exchange(i, side);
    }
  }
}

void Ranking::NumberLaterals() {
  const std::int32_t n = run_.n;
  std::int32_t heads = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    run_.At(k, LateralRun::kLateralNo) = 0;
    if (IsHead(k)) ++heads;
  }
  run_.branchCount = heads;
  run_.laterals.assign(static_cast<std::size_t>(heads) + 1, {});
  std::int32_t k = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    progress_.Show(i, n);
    if (!IsHead(i)) continue;
    ++k;
    run_.LateralRow(k).head = i;
    LateralRun::Walk walk(run_);
    for (std::int32_t j = i;;) {
      walk.Step(j);
      const std::int32_t side1 = run_.At(j, LateralRun::kUp1);
      if (side1 > 0 && IsHead(side1)) run_.SetColour(side1, kSideInlet1);
      const std::int32_t side2 = run_.At(j, LateralRun::kUp2);
      if (side2 > 0 && IsHead(side2)) run_.SetColour(side2, kSideInlet2);
      run_.At(j, LateralRun::kLateralNo) = k;
      const std::int32_t down = run_.Down(j);
      if (down == 0 || run_.MainUp(down) != j) {
        run_.LateralRow(k).last = j;
        break;
      }
      j = down;
    }
  }
}

void Ranking::HandOver() {
  for (std::int32_t i = 1; i <= run_.n; ++i) {
    run_.LateralRow(run_.LateralOf(i)).flag = 0;
    run_.At(i, LateralRun::kOrigin) = 0;
    run_.Name(i) = "00";
  }
}

Outcome RunAllStages(LateralRun& run) {
  cad::Document& document = run.document;
  ui::Service& ui = run.ui;
  document.Activate();
  run.context.feedback.LogText("Active Document =" + document.Name());
  acad::EraseErrorMarks(run.context.session, ui, run.context.panel.excelMode != 0);
  document.ZoomExtents();
  cad::SelectionSet* set = acad::SelectSewerLines(run.context.session, ui, run.sewerLayer);
  if (set == nullptr) return Outcome::Stopped;
  command::ShowProgress(run.context.feedback, 0);
  run.context.feedback.SetStatusText("Get data");
  run.context.feedback.LogText("Set Latral");

  Ranking ranking(run);
  if (const Outcome read = ranking.Read(*set); read != Outcome::Done) return read;
  if (run.mode == NamingMode::RankByColour) ranking.RankByColour();
  if (run.mode == NamingMode::RankByLength) ranking.RankByLength();
  ranking.NumberLaterals();
  if (run.mode == NamingMode::NameManholes) return NameManholes(run);
  ranking.HandOver();
  if (const Outcome names = BuildLateralNames(run); names != Outcome::Done) return names;
  return OrderAndRecreateLaterals(run);
}

// However the stages end, the lines keep the colours set so far.
Outcome RunStages(LateralRun& run) {
  Outcome outcome = Outcome::Done;
  try {
    outcome = RunAllStages(run);
  } catch (...) {
    try {
      run.WriteColours();
    } catch (const std::exception&) {
      // the failure that ended the stages is the one to report
    }
    throw;
  }
  run.WriteColours();
  return outcome;
}

// The branch table in the engine's shape, rows 0..branchCount + 2.
void KeepBranchTable(LateralRun& run) {
  engine::EngineState& engine = run.context.engine;
  engine.branchCount = run.branchCount;
  engine.branches.assign(static_cast<std::size_t>(run.branchCount) + 3, {});
  for (std::int32_t k = 1; k <= run.branchCount; ++k) {
    engine.branches[static_cast<std::size_t>(k)].firstLine = run.LateralRow(k).head;
    engine.branches[static_cast<std::size_t>(k)].lastLine = run.LateralRow(k).last;
  }
}

}  // namespace

namespace {

// Where the chain below each head line ends: at an outfall, or closed on itself.
enum class ChainEnd : char { kUnknown, kOnPath, kOutfall, kLoop };

// The lowest-numbered head whose chain closes on itself, or 0. Every line is followed once.
std::int32_t FirstHeadInALoop(const LengthNetwork& network) {
  const auto n = static_cast<std::int32_t>(network.down.size()) - 1;
  std::vector<ChainEnd> end(network.down.size(), ChainEnd::kUnknown);
  std::vector<std::int32_t> path;
  std::int32_t first = 0;
  for (std::int32_t h = 1; h <= n; ++h) {
    if (!network.head[static_cast<std::size_t>(h)]) continue;
    path.clear();
    ChainEnd found = ChainEnd::kOutfall;
    for (std::int32_t c = h; c != 0; c = network.down[static_cast<std::size_t>(c)]) {
      const ChainEnd known = end[static_cast<std::size_t>(c)];
      if (known == ChainEnd::kOnPath) {
        found = ChainEnd::kLoop;
        break;
      }
      if (known != ChainEnd::kUnknown) {
        found = known;
        break;
      }
      end[static_cast<std::size_t>(c)] = ChainEnd::kOnPath;
      path.push_back(c);
    }
    for (std::int32_t c : path) end[static_cast<std::size_t>(c)] = found;
    if (found == ChainEnd::kLoop && first == 0) first = h;
  }
  return first;
}

}  // namespace

std::vector<std::int32_t> LongestPathLengths(const LengthNetwork& network) {
  const std::size_t rows = network.down.size();
  const auto n = static_cast<std::int32_t>(rows) - 1;
  if (const std::int32_t head = FirstHeadInALoop(network); head != 0) {
    // The walk from that head, as far as a walk goes before it gives up.
    std::int32_t c = head;
    for (std::int32_t step = 1; step < n + 2; ++step) c = network.down[static_cast<std::size_t>(c)];
    throw LoopFound{c};
  }
  // Lines that a head reaches, with the number of such lines that flow into each.
  std::vector<char> reached(rows, 0);
  std::vector<std::int32_t> arriving(rows, 0);
  for (std::int32_t h = 1; h <= n; ++h) {
    if (!network.head[static_cast<std::size_t>(h)]) continue;
    for (std::int32_t c = h; c != 0 && !reached[static_cast<std::size_t>(c)];
         c = network.down[static_cast<std::size_t>(c)]) {
      reached[static_cast<std::size_t>(c)] = 1;
    }
  }
  for (std::size_t c = 1; c < rows; ++c) {
    if (reached[c] && network.down[c] != 0) ++arriving[static_cast<std::size_t>(network.down[c])];
  }
  // In flow order: a line is done once every reached line above it is. The longest sum down to a
  // line is the longest sum arriving plus its own length; adding the same length keeps the order
  // of sums, so this is the very sum the longest walk adds up.
  std::vector<double> above(rows, 0.0);
  std::vector<std::int32_t> ready;
  std::vector<std::int32_t> result(rows, 0);
  for (std::size_t c = 1; c < rows; ++c) {
    if (reached[c] && arriving[c] == 0) ready.push_back(static_cast<std::int32_t>(c));
  }
  while (!ready.empty()) {
    const auto c = static_cast<std::size_t>(ready.back());
    ready.pop_back();
    const double sum = above[c] + network.length[c];
    result[c] = support::ClampToInt32(sum);
    const auto down = static_cast<std::size_t>(network.down[c]);
    if (down == 0) continue;
    if (sum > above[down]) above[down] = sum;
    if (--arriving[down] == 0) ready.push_back(static_cast<std::int32_t>(down));
  }
  return result;
}

void OrderLateralsByHeadName(std::vector<LateralRun::Lateral>& rows,
                             const std::vector<std::string>& names) {
  const auto count = static_cast<std::int32_t>(rows.size()) - 1;
  if (count < 1) return;
  const auto row = [&](std::int32_t r) -> LateralRun::Lateral& {
    return rows[static_cast<std::size_t>(r)];
  };
  // Each row's head name as its rank among the rows' head names (equal names, equal ranks): the
  // selection then compares numbers kept beside the rows rather than texts kept by line.
  std::vector<std::int32_t> byName(static_cast<std::size_t>(count));
  for (std::int32_t r = 1; r <= count; ++r) byName[static_cast<std::size_t>(r - 1)] = r;
  const auto nameOf = [&](std::int32_t r) -> const std::string& {
    return names[static_cast<std::size_t>(row(r).head)];
  };
  std::sort(byName.begin(), byName.end(),
            [&](std::int32_t a, std::int32_t b) { return nameOf(a) < nameOf(b); });
  std::vector<std::int32_t> rank(static_cast<std::size_t>(count) + 1, 0);
  std::int32_t current = 0;
  for (std::size_t k = 0; k < byName.size(); ++k) {
    if (k > 0 && nameOf(byName[k]) != nameOf(byName[k - 1])) ++current;
    rank[static_cast<std::size_t>(byName[k])] = current;
  }
  const auto rankOf = [&](std::int32_t r) -> std::int32_t& {
    return rank[static_cast<std::size_t>(r)];
  };
  // Rows still to place, by name and then by row number: the top holds the greatest name at the
  // highest row. A row placed, or whose rank has changed since it was put in, leaves its entry
  // behind, which is passed over when it comes to the top.
  std::vector<std::uint8_t> placed(static_cast<std::size_t>(count) + 1, 0);
  using Entry = std::pair<std::int32_t, std::int32_t>;
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int32_t r = 1; r <= count; ++r) entries.emplace_back(rankOf(r), r);
  std::priority_queue<Entry> waiting(std::less<Entry>(), std::move(entries));
  const auto stillWaiting = [&](const Entry& entry) {
    return placed[static_cast<std::size_t>(entry.second)] == 0 &&
           rankOf(entry.second) == entry.first;
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    while (!stillWaiting(waiting.top())) waiting.pop();
    const std::int32_t greatest = waiting.top().second;
    placed[static_cast<std::size_t>(i)] = 1;
    if (rankOf(greatest) == rankOf(i)) continue;
    std::swap(row(i).head, row(greatest).head);
    std::swap(row(i).last, row(greatest).last);
    std::swap(rankOf(i), rankOf(greatest));
    waiting.emplace(rankOf(greatest), greatest);
  }
}

LateralRun::LateralRun(acad::AcadContext& acadContext, std::string layer, NamingMode namingMode,
                       NamingOption namingOption)
    : context(acadContext), ui(acadContext.ui), document(*acadContext.session.acadDoc),
      sewerLayer(std::move(layer)), mode(namingMode), option(namingOption) {}

void LateralRun::SetColour(std::int32_t line, int colour) {
  if (colour < 0 || colour > cad::kColorByLayer) return;
  colours[static_cast<std::size_t>(line)] = colour;
  if (colourDue.size() != colours.size()) colourDue.assign(colours.size(), 0);
  colourDue[static_cast<std::size_t>(line)] = 1;
}

void LateralRun::WriteColours() {
  for (std::size_t k = 0; k < colourDue.size(); ++k) {
    if (colourDue[k] == 0) continue;
    colourDue[k] = 0;
    lines[k]->SetColor(colours[k]);
  }
}

std::int32_t LateralRun::NumberOfFound(const cad::Entity& entity) const {
  const cad::XData maa = entity.GetXData(acad::names::kMaa);
  if (maa.Size() <= kOwn) return 0;
  const double number = maa.Number(kOwn);
  if (number < 1 || number > n || number != std::floor(number)) return 0;
  const auto k = static_cast<std::int32_t>(number);
  return lines[static_cast<std::size_t>(k)] == &entity ? k : 0;
}

void LateralRun::Walk::Step(std::int32_t line) {
  if (++steps_ <= limit_ + 1) return;
  StopAtLoop(run_, line);
}

Outcome SetLateralsAndNames(acad::AcadContext& context, const std::string& sewerLayer,
                            NamingMode mode, NamingOption option) {
  return SetLateralsAndNames(context, sewerLayer, mode, option, LateralOrderings{});
}

Outcome SetLateralsAndNames(acad::AcadContext& context, const std::string& sewerLayer,
                            NamingMode mode, NamingOption option,
                            const LateralOrderings& orderings) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  command::Feedback& feedback = context.feedback;
  context.ui.acquireKeyboard();
  const std::vector<cad::Line*> lineObjectsBefore = context.session.lineObjects;
  LateralRun run(context, sewerLayer, mode, option);
  run.orderings = &orderings;
  const Outcome outcome = command::Guard(
      feedback, [&] { return RunStages(run); },
      [&](const std::exception& failure) {
        const std::string text = command::FailureText(failure);
        feedback.ShowMessage(text);
        feedback.LogText(text);
        feedback.SetStatusText("Error");
        return Outcome::StoppedBecause(text);
      });
  if (outcome == Outcome::Done) {
    KeepBranchTable(run);
    if (mode == NamingMode::NameManholes) context.session.lineObjects = run.lines;
  } else {
    context.session.lineObjects = lineObjectsBefore;
  }
  return outcome;
}

}  // namespace duvra::netedit
