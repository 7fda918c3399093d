#include "netedit/lateral_ranking.h"

#include "acad/check_messages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/entity.h"
#include "cad/packed_xdata.h"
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
  // The records are read into two lists for all the lines, which keep their memory.
  cad::XData maa, sewer;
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
    const cad::PackedXData* records = line.PackedXDataRecords();
    cad::PackedXData::CopyRecordStart(records, acad::names::kMaa, LateralRun::kOrigin + 1, maa);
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
    constexpr std::size_t kName = acad::layouts::SewerItem(&model::SewerLine::lateralName);
    cad::PackedXData::CopyRecordStart(records, acad::names::kSewer, kName + 1, sewer);
    if (!sewer.Present()) {
      feedback_.ShowMessage(acad::kEditErrorMessage);
      return Outcome::Stopped;
    }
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
  run_.lateralLines.clear();
  run_.lateralLines.reserve(static_cast<std::size_t>(n));
  run_.lateralStart.assign(static_cast<std::size_t>(heads) + 2, 0);
  std::int32_t k = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    progress_.Show(i, n);
    if (!IsHead(i)) continue;
    ++k;
    run_.LateralRow(k).head = i;
    run_.lateralStart[static_cast<std::size_t>(k)] =
        static_cast<std::int32_t>(run_.lateralLines.size());
    LateralRun::Walk walk(run_);
    for (std::int32_t j = i;;) {
      walk.Step(j);
      run_.lateralLines.push_back(j);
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
  run_.lateralStart[static_cast<std::size_t>(k) + 1] =
      static_cast<std::int32_t>(run_.lateralLines.size());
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
  document.Activate();
  run.context.feedback.LogText("Active Document =" + document.Name());
  acad::EraseErrorMarks(run.context.session, run.context.feedback,
                        run.context.panel.excelMode != 0);
  document.ZoomExtents();
  cad::SelectionSet* set =
      acad::SelectSewerLines(run.context.session, run.context.feedback, run.sewerLayer);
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

namespace {

// Puts items[begin, end), which share their texts' first `depth` bytes, in the order of the texts
// (std::string's: bytes compared unsigned, a text before those it begins), a pass per byte
// position over groups that still share one: the time goes with the bytes read, where a
// comparison sort of texts that share long beginnings reads them again at every comparison.
template <class TextOf>
void SortByText(std::vector<std::int32_t>& items, std::vector<std::int32_t>& spare,
                std::size_t begin, std::size_t end, std::size_t depth, TextOf textOf) {
  constexpr std::size_t kFewItems = 32;
  struct Group {
    std::size_t begin, end, depth;
  };
  std::vector<Group> pending{{begin, end, depth}};
  std::vector<std::size_t> starts(258);
  while (!pending.empty()) {
    const Group group = pending.back();
    pending.pop_back();
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(group.begin);
    const auto last = items.begin() + static_cast<std::ptrdiff_t>(group.end);
    if (group.end - group.begin < kFewItems) {
      std::sort(first, last, [&](std::int32_t a, std::int32_t b) {
        return std::string_view(textOf(a)).substr(group.depth) <
               std::string_view(textOf(b)).substr(group.depth);
      });
      continue;
    }
    // Bucket 0 holds the texts that end here, bucket c + 1 those whose next byte is c.
    const auto bucketOf = [&](std::int32_t item) -> std::size_t {
      const std::string& text = textOf(item);
      return group.depth < text.size()
                 ? static_cast<std::size_t>(static_cast<unsigned char>(text[group.depth])) + 1
                 : 0;
    };
    std::fill(starts.begin(), starts.end(), 0);
    for (auto it = first; it != last; ++it) ++starts[bucketOf(*it) + 1];
    for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
    spare.resize(group.end - group.begin);
    std::vector<std::size_t> at(starts.begin(), starts.end() - 1);
    for (auto it = first; it != last; ++it) spare[at[bucketOf(*it)]++] = *it;
    std::copy(spare.begin(), spare.end(), first);
    for (std::size_t c = 1; c + 1 < starts.size(); ++c) {
      if (starts[c + 1] - starts[c] > 1)
        pending.push_back({group.begin + starts[c], group.begin + starts[c + 1], group.depth + 1});
    }
  }
}

// Row numbers in increasing order: a counting pass per 16 bits for a long list.
void SortRowNumbers(std::vector<std::int32_t>& rows, std::vector<std::int32_t>& spare) {
  constexpr std::size_t kLongList = 4096;
  if (rows.size() < kLongList) {
    std::sort(rows.begin(), rows.end());
    return;
  }
  spare.resize(rows.size());
  for (const unsigned shift : {0u, 16u}) {
    std::vector<std::size_t> starts(65537, 0);
    for (const std::int32_t row : rows)
      ++starts[((static_cast<std::uint32_t>(row) >> shift) & 0xFFFF) + 1];
    for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
    for (const std::int32_t row : rows)
      spare[starts[(static_cast<std::uint32_t>(row) >> shift) & 0xFFFF]++] = row;
    rows.swap(spare);
  }
}

}  // namespace

// The selection in phases, one per rank from the greatest down: while a rank is the greatest
// among the rows still to place, the rows holding it (known when the phase begins, as rows take
// only ranks below the greatest) wait in increasing order; row i is their first when it holds
// the rank, and the exchange takes their last. Each row is listed once for each rank it takes.
void OrderLateralsByHeadName(std::vector<LateralRun::Lateral>& rows,
                             const std::vector<std::string>& names) {
  const auto count = static_cast<std::int32_t>(rows.size()) - 1;
  if (count < 1) return;
  const auto row = [&](std::int32_t r) -> LateralRun::Lateral& {
    return rows[static_cast<std::size_t>(r)];
  };
  const auto nameOf = [&](std::int32_t r) -> const std::string& {
    return names[static_cast<std::size_t>(row(r).head)];
  };
  // Each row's head name as its rank among the rows' head names (equal names, equal ranks).
  std::vector<std::int32_t> byName(static_cast<std::size_t>(count));
  std::vector<std::int32_t> spare;
  for (std::int32_t r = 1; r <= count; ++r) byName[static_cast<std::size_t>(r - 1)] = r;
  SortByText(byName, spare, 0, byName.size(), 0, nameOf);
  std::vector<std::int32_t> rank(static_cast<std::size_t>(count) + 1, 0);
  std::int32_t top = 0;
  for (std::size_t k = 0; k < byName.size(); ++k) {
    if (k > 0 && nameOf(byName[k]) != nameOf(byName[k - 1])) ++top;
    rank[static_cast<std::size_t>(byName[k])] = top;
  }
  std::vector<std::int32_t>().swap(byName);
  // The rows that hold or held each rank, a list each through `next`; and how many rows still to
  // place hold it.
  std::vector<std::int32_t> firstOf(static_cast<std::size_t>(top) + 1, -1), next, listed;
  std::vector<std::int32_t> holding(static_cast<std::size_t>(top) + 1, 0);
  const auto list = [&](std::int32_t r) {
    const auto k = static_cast<std::size_t>(rank[static_cast<std::size_t>(r)]);
    next.push_back(firstOf[k]);
    listed.push_back(r);
    firstOf[k] = static_cast<std::int32_t>(listed.size()) - 1;
  };
  for (std::int32_t r = count; r >= 1; --r) {
    list(r);
    ++holding[static_cast<std::size_t>(rank[static_cast<std::size_t>(r)])];
  }
  std::vector<std::int32_t> waiting;  // the phase's rows, increasing
  std::size_t front = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    if (front == waiting.size()) {
      while (holding[static_cast<std::size_t>(top)] == 0) --top;
      waiting.clear();
      front = 0;
      for (std::int32_t e = firstOf[static_cast<std::size_t>(top)]; e >= 0;
           e = next[static_cast<std::size_t>(e)]) {
        const std::int32_t r = listed[static_cast<std::size_t>(e)];
        if (r >= i && rank[static_cast<std::size_t>(r)] == top) waiting.push_back(r);
      }
      SortRowNumbers(waiting, spare);
    }
    --holding[static_cast<std::size_t>(top)];
    std::int32_t& rankOfI = rank[static_cast<std::size_t>(i)];
    if (rankOfI == top) {
      ++front;  // row i is the first waiting: it stays
      continue;
    }
    const std::int32_t greatest = waiting.back();
    waiting.pop_back();
    std::swap(row(i).head, row(greatest).head);
    std::swap(row(i).last, row(greatest).last);
    rank[static_cast<std::size_t>(greatest)] = rankOfI;
    rankOfI = top;
    list(greatest);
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
  // Esc while the lateral names are written as texts comes after the laterals were rebuilt:
  // Match has put the new lines in `lineObjects`, and the branch table is theirs.
  if (outcome == Outcome::Done || run.rebuilt) {
    KeepBranchTable(run);
    if (mode == NamingMode::NameManholes) context.session.lineObjects = run.lines;
  } else {
    context.session.lineObjects = lineObjectsBefore;
  }
  return outcome;
}

}  // namespace duvra::netedit
