// The guided road on generated towns of 1,000, 10,000 and 100,000 lines, through the panel's own
// entry points: the time of each command, and the DXF write and read of the raw drawing with
// ezdxf's read of the same file beside it. After Solve the second half: the profile designer
// opened and one slope edited, every sheet drawn into paper space (Draw All as blocks with their
// attributes) and into one profile DXF file, the design written back (the designer closed with
// Yes), the Output table with its file and depth report, the table report (Out To file), the plan
// annotation and plan tools, the workbook written and read back and solved again, the drawing
// saved. One iteration per size; the counters hold seconds and are named without blanks, as the
// table tools read them.
//
// Run by hand in a Release build: bench/bench_town --benchmark_counters_tabular=true
// Environment: DUVRA_BENCH_ROAD_ONLY=1 leaves out the DXF write, read and ezdxf (so that the
// process's peak memory is the road's); DUVRA_BENCH_SAVE_DIR=folder saves there the town as drawn
// (town_<lines>.dxf), the drawing after Region (town_<lines>_region.dxf) and the drawing after Draw
// All (town_<lines>_drawn.dxf), the inputs of bench_dxf's reads against ezdxf;
// DUVRA_BENCH_FIRST_HALF=1 ends the road at Solve;
// DUVRA_BENCH_KEEP_DIR=folder leaves what the road wrote in folder/town_<lines> (the saved drawing
// town.dxf, profiles.dxf, the workbook town.xlsx, the reports town.csv, town.out and town.prn)
// instead of removing it; DUVRA_BENCH_COUNT=name (a counter's name, e.g. Edit) switches
// callgrind's instrumentation on around that one command or step of the road, the second half's
// too (run under valgrind with --instr-atstart=no); DUVRA_BENCH_LAST=name ends the road after that
// command or step; DUVRA_BENCH_NO_DRAW_ALL=1 leaves Draw All out of the second half;
// DUVRA_BENCH_SPANS=1 prints each command's span on the monotonic clock (perf record -k
// CLOCK_MONOTONIC, then perf report --time start,end); DUVRA_BENCH_MEMORY=1 with it adds for each
// step of the second half its own peak resident memory, the resident memory and the main heap's
// use as it ends (the peak a span prints is then the step's own too: the process's peak is the
// largest of them), and with DUVRA_BENCH_HEAP=1 as well the heap's free memory, its mapped blocks
// and the anonymous resident memory (in 2 MB pages and in all); DUVRA_BENCH_CENSUS=1 prints after
// Draw All the entities of paper space by type (an insert's attributes apart) with the bytes of
// their objects, and the handles given out; DUVRA_BENCH_UNDO=1 prints as the road ends the memory
// the undo history holds (what clearing it frees: heap in use and resident memory);
// DUVRA_BENCH_REPEAT=n runs Depth-Velocity n times more at the end, printing the resident memory
// and the undo history after each, and DUVRA_BENCH_CLOSE=1 then closes the drawings and prints the
// resident memory before and after (and, at the start, before the town is drawn).
// DUVRA_BENCH_LINES=n runs the road at n lines alone. DUVRA_BENCH_LOOKS=1 prints for each command
// its wall time and its longest stretches without a look at the window system (an Esc poll or a
// repaint), without an Esc poll and without a progress move (the town's load always goes as the
// drawing window's open does, with a progress and an Esc poll; the Save then goes as its save);
// DUVRA_BENCH_LOOKS_OVER=seconds prints every stretch at least that long; DUVRA_BENCH_OPEN=file
// first opens that drawing as the window does; DUVRA_BENCH_ESC=name:seconds presses Esc that long
// into the command `name` and prints how long it took to end and the status it left.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instruction_count.h"
#include "acad/diameter_table.h"
#include "acad/drawing_feedback.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "profile/output/write_back.h"
#include "tables/grid_editor.h"
#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "cad/undo_journal.h"
#include "drawgen/town_drawing.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"
#include "session/session.h"
#include "support/near_heap.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "panel_test_support/fake_panel_view.h"
#include "ui/service.h"
#include "ui/service_feedback.h"

namespace {

using namespace duvra;
using panel::Control;
using panel::Field;

// The road's user-interface service: it answers every box with its default, as a user pressing
// Enter would, declines every input request, gives `point` to every point request and `fileName`
// to every file dialog (none when empty) and shows nothing. With DUVRA_BENCH_LOOKS set it times
// each command's looks at the window system (the Qt service repaints and reads Esc only there):
// the longest stretch without any look (an Esc poll or a repaint: the window is frozen over it),
// without an Esc poll (Esc waits over it) and without a move of the progress bar, printed as the
// command ends; DUVRA_BENCH_LOOKS_OVER=seconds prints every stretch at least that long as it ends,
// with the status panel and bar as it ends. DUVRA_BENCH_ESC=name:seconds presses Esc that long
// after the command `name` starts, and its end says how long the command took to answer and what
// the status panel then shows.
class RoadService final : public ui::Service, ui::StatusSink, ui::ProgressSink, ui::LogSink {
 public:
  using Clock = std::chrono::steady_clock;

  RoadService() {
    if (const char* escape = std::getenv("DUVRA_BENCH_ESC")) {
      const std::string_view text(escape);
      const auto colon = text.rfind(':');
      escapeCommand_ = std::string(text.substr(0, colon));
      if (colon != std::string_view::npos) escapeAfter_ = std::atof(escape + colon + 1);
    }
    if (const char* over = std::getenv("DUVRA_BENCH_LOOKS_OVER")) printOver_ = std::atof(over);
    timed_ =
        std::getenv("DUVRA_BENCH_LOOKS") != nullptr || printOver_ > 0.0 || !escapeCommand_.empty();
    if (timed_) connectSinks(this, this, this);
  }

  ui::MessageAnswer message(std::string_view text, ui::MessageButtons buttons,
                            ui::DefaultButton defaultButton) override {
    lastMessage = text;
    return ui::DefaultAnswer(buttons, defaultButton);
  }
  std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> openFileName(const ui::FileRequest&) override { return Chosen(); }
  std::optional<std::string> saveFileName(const ui::FileRequest&) override { return Chosen(); }
  std::optional<ui::Point> getPoint(const ui::PointRequest&) override { return point; }
  void showDrawingWindow() override {}
  void showProgramWindow() override {}
  void acquireKeyboard() override {}
  bool cancelKeyPressed() override {
    if (!running_) return false;
    const auto now = Clock::now();
    look_.End(now, *this);
    poll_.End(now, *this);
    if (escapeAt_ && !escapePressedAt_ && now >= *escapeAt_) escapePressedAt_ = now;
    return escapePressedAt_.has_value();
  }
  void repaintWindows() override {
    if (running_) look_.End(Clock::now(), *this);
  }
  void beginCommand() override {}
  void endCommand() override {}

  void setStatus(std::string_view text) override { status_ = text; }
  void setProgressValue(int percent) override {
    if (!running_ || percent == bar_) return;
    move_.End(Clock::now(), *this);
    bar_ = percent;
  }
  void setProgressText(std::string_view) override {}
  void setProgressVisible(bool) override {}
  std::string logText() const override { return {}; }
  void setLogText(std::string_view) override {}
  void appendToLog(std::string_view message) override { lastLogLine_ = message; }

  bool Timed() const { return timed_; }

  // The start of the command `name`.
  void BeginTiming(const std::string& name) {
    if (!timed_) return;
    name_ = name;
    running_ = true;
    begin_ = Clock::now();
    look_ = Stretches{"a look", begin_};
    poll_ = Stretches{"an Esc poll", begin_};
    move_ = Stretches{"a progress move", begin_};
    escapePressedAt_.reset();
    escapeAt_.reset();
    if (name == escapeCommand_)
      escapeAt_ = begin_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(escapeAfter_));
  }
  // The end of the command begun last: its stretches to stderr.
  void EndTiming() {
    if (!running_) return;
    const auto now = Clock::now();
    for (Stretches* stretches : {&look_, &poll_, &move_}) stretches->End(now, *this, "at the end");
    running_ = false;
    std::fprintf(stderr,
                 "looks %-14s wall %7.3f s  without a look %6.3f s  without an Esc poll %6.3f s  "
                 "without a progress move %6.3f s  (%lld looks, %lld polls)\n",
                 name_.c_str(), Seconds(begin_, now), look_.longest, poll_.longest, move_.longest,
                 static_cast<long long>(look_.count), static_cast<long long>(poll_.count));
    if (escapePressedAt_) {
      std::fprintf(stderr,
                   "Esc in %s at %.3f s: the command ended %.3f s later, status \"%s\", last "
                   "log line \"%s\"\n",
                   name_.c_str(), Seconds(begin_, *escapePressedAt_),
                   Seconds(*escapePressedAt_, now), status_.c_str(), lastLogLine_.c_str());
    } else if (escapeAt_) {
      std::fprintf(stderr, "Esc in %s at %.3f s: no poll came after it\n", name_.c_str(),
                   escapeAfter_);
    }
  }

  std::string lastMessage;         // the text of the last box, for an error report
  std::string fileName;            // what the file dialogs give; empty: they are cancelled
  std::optional<ui::Point> point;  // what the point requests give; empty: they are cancelled

 private:
  static double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  }
  // The stretches between the events of one kind: the longest, and how many events came.
  struct Stretches {
    const char* without = "";
    Clock::time_point last;
    double longest = 0.0;
    std::int64_t count = 0;

    void End(Clock::time_point now, const RoadService& service, const char* where = nullptr) {
      const double seconds = Seconds(last, now);
      if (service.printOver_ > 0.0 && seconds >= service.printOver_) {
        std::fprintf(stderr, "  %s: %.3f s without %s %s (status \"%s\", bar %d)\n",
                     service.name_.c_str(), seconds, without,
                     where != nullptr ? where : ("after " + std::to_string(count)).c_str(),
                     service.status_.c_str(), service.bar_);
      }
      longest = std::max(longest, seconds);
      last = now;
      if (where == nullptr) ++count;
    }
  };
  std::optional<std::string> Chosen() const {
    if (fileName.empty()) return std::nullopt;
    return fileName;
  }

  bool timed_ = false;
  bool running_ = false;
  double printOver_ = 0.0;
  std::string name_;
  Clock::time_point begin_;
  Stretches look_, poll_, move_;
  int bar_ = -1;
  std::string status_, lastLogLine_;
  std::string escapeCommand_;
  double escapeAfter_ = 0.0;
  std::optional<Clock::time_point> escapeAt_, escapePressedAt_;
};

// The road's service, for Begin and Record.
RoadService* roadService = nullptr;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Counted(const std::string& name) {
  const char* counted = std::getenv("DUVRA_BENCH_COUNT");
  return counted != nullptr && name == counted;
}

// The start of the step `name` of the second half: callgrind counts it when DUVRA_BENCH_COUNT
// names it, until Record. With DUVRA_BENCH_MEMORY set the process's peak resident memory is
// reset here (clear_refs), so that Record can tell the step's own peak.
std::chrono::steady_clock::time_point Begin(const std::string& name) {
  if (Counted(name)) bench::StartCountingInstructions();
  if (roadService != nullptr) roadService->BeginTiming(name);
  if (std::getenv("DUVRA_BENCH_MEMORY") != nullptr) {
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);
      std::fclose(clear);
    }
  }
  return std::chrono::steady_clock::now();
}

// A "<field>:" line in kB of a /proc file in MB, 0 when it cannot be read.
long ProcMegabytes(const char* path, const char* field) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return 0;
  char line[256];
  long kilobytes = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, field, length) == 0) kilobytes = std::atol(line + length);
  }
  std::fclose(file);
  return kilobytes / 1024;
}

// A "Vm...:" line of /proc/self/status in MB, 0 when it cannot be read.
long StatusMegabytes(const char* field) { return ProcMegabytes("/proc/self/status", field); }

// With DUVRA_BENCH_HEAP set as well: the heap's free memory (in all its arenas, and at the top of
// the main one), its blocks mapped on their own, and the anonymous resident memory with the part
// of it in 2 MB pages.
void PrintHeapDetail(const std::string& name) {
  if (std::getenv("DUVRA_BENCH_HEAP") == nullptr) return;
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(stderr,
               "  %s: heap free %zu MB (top %zu MB), mapped blocks %zu MB in %zu, resident "
               "anonymous %ld MB of which in 2 MB pages %ld MB\n",
               name.c_str(), heap.fordblks >> 20, heap.keepcost >> 20, heap.hblkhd >> 20,
               heap.hblks, ProcMegabytes("/proc/self/smaps_rollup", "Anonymous:"),
               ProcMegabytes("/proc/self/smaps_rollup", "AnonHugePages:"));
}

// Reads the file as the drawing window opens one: its progress on the bar, the bytes taking the
// bar's first 30 %, and Esc polled at each report.
dxf::ReadResult OpenAsTheWindowDoes(RoadService& ui, const std::string& path) {
  ui::ServiceFeedback opening(ui);
  opening.BeginProgress();
  const auto told = [&opening](double share) {
    opening.ReportFraction(share);
    return !opening.CancelKeyPressed();
  };
  return dxf::LoadDxf(
      path, [&told](double share) { return told(0.3 + 0.7 * share); },
      [&told](double share) { return told(0.3 * share); });
}

// The seconds since `since` as the counter `name`; true when DUVRA_BENCH_LAST names the step. With
// DUVRA_BENCH_SPANS set, the step's span on the monotonic clock goes to stderr too ("<name>:
// <start>,<end> faults <n> peak <m> MB"), for perf record -k CLOCK_MONOTONIC and perf report
// --time, with the page faults since the step before and the process's peak memory so far.
bool Record(benchmark::State& state, const std::string& name,
            std::chrono::steady_clock::time_point since) {
  const auto now = std::chrono::steady_clock::now();
  if (roadService != nullptr) roadService->EndTiming();
  if (Counted(name)) bench::StopCountingInstructions();
  state.counters[name] = std::chrono::duration<double>(now - since).count();
  if (std::getenv("DUVRA_BENCH_SPANS") != nullptr) {
    const auto onClock = [](std::chrono::steady_clock::time_point at) {
      return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    static long lastFaults = 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "%s: %.6f,%.6f faults %ld peak %ld MB\n", name.c_str(), onClock(since),
                 onClock(now), usage.ru_minflt - lastFaults, usage.ru_maxrss / 1024);
    lastFaults = usage.ru_minflt;
    // With DUVRA_BENCH_MEMORY: the step's own peak (from Begin), the resident memory and the
    // main heap's bytes in use and in all as the step ends.
    if (std::getenv("DUVRA_BENCH_MEMORY") != nullptr) {
      const struct mallinfo2 heap = mallinfo2();
      std::fprintf(stderr, "  %s: own peak %ld MB, resident %ld MB, heap %zu of %zu MB\n",
                   name.c_str(), StatusMegabytes("VmHWM:"), StatusMegabytes("VmRSS:"),
                   heap.uordblks >> 20, heap.arena >> 20);
      PrintHeapDetail(name);
    }
  }
  const char* last = std::getenv("DUVRA_BENCH_LAST");
  return last != nullptr && name == last;
}

// The heap in use and the resident memory that clearing the open drawings' undo histories frees:
// the heap keeps what is freed, and the histories' largest lists are mapped on their own.
void ReportUndoHistory(session::Session& session) {
  if (std::getenv("DUVRA_BENCH_UNDO") == nullptr) return;
  const auto heapInUse = [] {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6;
  };
  const double heapBefore = heapInUse();
  const long residentBefore = StatusMegabytes("VmRSS:");
  for (cad::Document* document : session.cad.Documents()) document->Journal().Clear();
  std::fprintf(stderr, "undo history: heap %.1f MB, resident %ld MB\n", heapBefore - heapInUse(),
               residentBefore - StatusMegabytes("VmRSS:"));
}

// With DUVRA_BENCH_REPEAT=n: Depth-Velocity n times more, each with the resident memory and the
// undo history's steps and size after it (the history's bounds hold it); with DUVRA_BENCH_CLOSE=1
// then the resident memory before and after every open drawing is closed.
void ReportRepeatAndClose(session::Session& session, panel::PanelController& controller) {
  const auto history = [&session] {
    const cad::UndoJournal& journal = session.cad.ActiveDocument().Journal();
    return std::make_tuple(journal.StepCount(), journal.HeldBytes() >> 20, journal.DroppedSteps());
  };
  const char* repeat = std::getenv("DUVRA_BENCH_REPEAT");
  for (int i = 1; repeat != nullptr && i <= std::atoi(repeat); ++i) {
    controller.Run(Control::DepthVelocity);
    const auto [steps, megabytes, dropped] = history();
    std::fprintf(stderr,
                 "Depth-Velocity again (%d): resident %ld MB, undo %zu steps %zu MB, %zu dropped\n",
                 i, StatusMegabytes("VmRSS:"), steps, megabytes, dropped);
  }
  if (std::getenv("DUVRA_BENCH_CLOSE") == nullptr) return;
  const long before = StatusMegabytes("VmRSS:");
  const std::vector<cad::Document*> open(session.cad.Documents().begin(),
                                         session.cad.Documents().end());
  for (cad::Document* document : open) session.cad.Documents().Close(*document);
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(stderr,
               "drawings closed: resident %ld MB before, %ld MB after (heap in use %zu MB, near "
               "heap %zu MB)\n",
               before, StatusMegabytes("VmRSS:"), (heap.uordblks + heap.hblkhd) >> 20,
               support::NearHeldBytes() >> 20);
}

// ezdxf's readfile of the file, in seconds; nullopt when ezdxf is not installed.
std::optional<double> EzdxfReadSeconds(const std::filesystem::path& path) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys,time,ezdxf; t=time.perf_counter(); "
      "ezdxf.readfile(sys.argv[1]); print(time.perf_counter()-t)\" '" +
      path.string() + "' 2>/dev/null";
  double seconds = 0;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  const bool read = std::fscanf(pipe, "%lf", &seconds) == 1;
  pclose(pipe);
  return read ? std::optional<double>(seconds) : std::nullopt;
}

// Saves the active drawing as a copy at `path`: the road goes on with the drawing under its own
// name.
void SaveCopy(session::Session& session, const std::filesystem::path& path) {
  cad::Document& document = session.cad.ActiveDocument();
  const std::string name = document.FullName();
  dxf::SaveDxf(document, path.string());
  document.SetFullName(name);
}

// The bytes of an entity object of the type, without what it holds on the heap (texts longer than
// fit, vertex lists).
std::size_t ObjectBytes(cad::EntityType type) {
  using T = cad::EntityType;
  switch (type) {
    case T::Line: return sizeof(cad::Line);
    case T::Circle: return sizeof(cad::Circle);
    case T::Text: return sizeof(cad::Text);
    case T::Point: return sizeof(cad::PointEntity);
    case T::LwPolyline: return sizeof(cad::LwPolyline);
    case T::Polyline: return sizeof(cad::Polyline);
    case T::Region: return sizeof(cad::Region);
    case T::Solid: return sizeof(cad::Solid);
    case T::Insert: return sizeof(cad::Insert);
    case T::Attribute: return sizeof(cad::Attribute);
    case T::AttributeDefinition: return sizeof(cad::AttributeDefinition);
    case T::Viewport: return sizeof(cad::Viewport);
    case T::Opaque: return sizeof(cad::OpaqueEntity);
    case T::Arc: return sizeof(cad::Arc);
  }
  return 0;
}

// With DUVRA_BENCH_CENSUS set: the live entities of paper space by type, an insert's attributes
// apart, with the bytes of their objects; the entries of the space's list, and the handles given
// out (each an entry of the drawing's table of handles).
void PrintPaperCensus(cad::Document& document) {
  if (std::getenv("DUVRA_BENCH_CENSUS") == nullptr) return;
  std::map<std::string, std::pair<std::size_t, std::size_t>> kinds;  // count, bytes
  const auto note = [&kinds](const cad::Entity& entity) {
    auto& [count, bytes] = kinds[entity.DxfName()];
    ++count;
    bytes += ObjectBytes(entity.Type());
  };
  cad::Block& paper = document.PaperSpace();
  paper.ForEach([&](cad::Entity& entity) {
    note(entity);
    if (entity.Type() != cad::EntityType::Insert) return;
    for (const cad::Attribute* attribute : static_cast<cad::Insert&>(entity).GetAttributes())
      note(*attribute);
  });
  std::size_t objects = 0, bytes = 0;
  for (const auto& [name, kind] : kinds) {
    std::fprintf(stderr, "  paper %-9s %9zu  %7.1f MB (%zu B each)\n", name.c_str(), kind.first,
                 static_cast<double>(kind.second) / 1e6, kind.second / kind.first);
    objects += kind.first;
    bytes += kind.second;
  }
  std::fprintf(stderr, "  paper objects %zu, %.1f MB; space list %zu entries; handles %llu\n",
               objects, static_cast<double>(bytes) / 1e6, paper.Count(),
               static_cast<unsigned long long>(document.HandleSeed()));
}

// The road after Solve, each step timed as the user meets it; with `saveDir`, the drawing after
// Draw All is saved there as town_<lines>_drawn.dxf.
void SecondHalf(benchmark::State& state, session::Session& session, RoadService& ui,
                panel::PanelController& controller, const std::filesystem::path& folder,
                const char* saveDir) {
  auto t = Begin("View");
  acad::DrawingFeedback feedback(session.drawing, ui);
  profile::designer::Designer designer(session, feedback, model::ProgramFolders{folder, folder});
  controller.Run(Control::View);
  designer.Open();
  if (Record(state, "View", t)) return;
  profile::designer::DesignEdits edits(designer, session, feedback);
  designer.state.selHigh = designer.state.selLow = 1;
  edits.ShowCurrentLine();
  t = Begin("SlopeEdit");
  edits.TypeSlope("25");
  edits.ClickSlope();
  if (Record(state, "SlopeEdit", t)) return;

  t = Begin("DrawAll");
  if (std::getenv("DUVRA_BENCH_NO_DRAW_ALL") == nullptr) {
    profile::output::DrawPanel draw(designer, session, ui, feedback);
    draw.Open();
    ui.point = ui::Point{1000.0, 2000.0, 0.0};
    if (draw.DrawAllSheets() != designer.SheetCount()) {
      state.SkipWithError(("Draw All stopped: " + ui.lastMessage).c_str());
    }
    ui.point.reset();
    draw.Close();
  }
  const bool lastStep = Record(state, "DrawAll", t);
  PrintPaperCensus(session.cad.ActiveDocument());
  if (lastStep) return;
  if (saveDir != nullptr) {
    SaveCopy(session, std::filesystem::path(saveDir) /
                          ("town_" + std::to_string(session.network.lineCount) + "_drawn.dxf"));
  }

  // The Draw panel's DXF: every sheet into one profile file.
  ui.fileName = (folder / "profiles.dxf").string();
  t = Begin("ProfileDxf");
  if (!profile::output::WriteAllSheetsDxf(designer, ui, feedback).IsDone()) {
    state.SkipWithError(("the profile DXF was not written: " + ui.lastMessage).c_str());
  }
  if (Record(state, "ProfileDxf", t)) return;
  ui.fileName.clear();

  // The designer closed with Yes: the design written back into the lines' records.
  t = Begin("WriteBack");
  {
    auto context = session.Acad(ui);
    if (!profile::output::WriteDesignToSewerRecords(context).IsDone()) {
      state.SkipWithError(("the write-back stopped: " + ui.lastMessage).c_str());
    }
  }
  if (Record(state, "WriteBack", t)) return;

  t = Begin("Output");
  controller.Run(Control::Output);
  {
    auto context = session.Acad(ui);
    tables::GridEditor output(context);
    output.LoadOutputTable();
  }
  if (Record(state, "Output", t)) return;

  t = Begin("OutToFile");
  controller.Run(Control::OutToFile);
  if (Record(state, "OutToFile", t)) return;
  if (!std::filesystem::exists(folder / "town.prn")) {
    state.SkipWithError(("no table report: " + ui.lastMessage).c_str());
  }

  const std::vector<std::pair<Control, const char*>> plan = {
      {Control::SetData, "SetData"},
      {Control::Direct, "Direct"},
      {Control::DsBlock, "DSBlock"},
      {Control::SetDataBlock, "SetDataBlock"},
      {Control::SetSheet, "SetSheet"},
      {Control::ColorReset, "ColorReset"},
      {Control::DepthVelocity, "Depth-Velocity"}};
  for (const auto& [control, name] : plan) {
    t = Begin(name);
    controller.Run(control);
    if (Record(state, name, t)) return;
  }

  ui.fileName = (folder / "town.xlsx").string();
  for (const auto& [control, name] :
       std::vector<std::pair<Control, const char*>>{{Control::SetExcel, "SetExcel"},
                                                    {Control::GetExcel, "GetExcel"},
                                                    {Control::Solve, "SolveWorkbook"}}) {
    t = Begin(name);
    controller.Run(control);
    if (Record(state, name, t)) return;
  }
  ui.fileName.clear();

  t = Begin("Save");
  if (ui.Timed()) {
    // As the drawing window saves: its progress on the bar and Esc polled at each report.
    ui::ServiceFeedback saving(ui);
    saving.BeginProgress();
    dxf::SaveDxf(session.cad.ActiveDocument(), (folder / "town.dxf").string(), {},
                 [&saving](double share) {
                   saving.ReportFraction(share);
                   return !saving.CancelKeyPressed();
                 });
  } else {
    dxf::SaveDxf(session.cad.ActiveDocument(), (folder / "town.dxf").string());
  }
  if (Record(state, "Save", t)) return;
}

void BM_TownRoad(benchmark::State& state) {
  const auto lines = state.range(0);
  const auto file =
      std::filesystem::temp_directory_path() /
      ("duvra_bench_town_" + std::to_string(::getpid()) + "_" + std::to_string(lines) + ".dxf");
  const bool roadOnly = std::getenv("DUVRA_BENCH_ROAD_ONLY") != nullptr;
  const char* saveDir = std::getenv("DUVRA_BENCH_SAVE_DIR");
  const char* keepDir = std::getenv("DUVRA_BENCH_KEEP_DIR");
  const char* counted = std::getenv("DUVRA_BENCH_COUNT");
  const char* last = std::getenv("DUVRA_BENCH_LAST");
  const auto folder =
      keepDir != nullptr
          ? std::filesystem::path(keepDir) / ("town_" + std::to_string(lines))
          : std::filesystem::temp_directory_path() /
                ("duvra_bench_town_" + std::to_string(::getpid()) + "_" + std::to_string(lines));
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    if (std::getenv("DUVRA_BENCH_CLOSE") != nullptr)
      std::fprintf(stderr, "before the town is drawn: resident %ld MB\n",
                   StatusMegabytes("VmRSS:"));
    auto raw = std::make_unique<cad::Document>("town.dxf");
    drawgen::DrawTown(*raw, {lines, 2026, 2, 3});

    auto t = std::chrono::steady_clock::now();
    if (!roadOnly) {
      const std::string text = dxf::WriteDxf(*raw);
      Record(state, "write", t);
      t = std::chrono::steady_clock::now();
      auto read = dxf::ReadDxf(text, "town.dxf");
      Record(state, "read", t);
      state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    }
    dxf::SaveDxf(*raw, file.string());
    if (saveDir != nullptr)
      std::filesystem::copy_file(
          file, std::filesystem::path(saveDir) / ("town_" + std::to_string(lines) + ".dxf"),
          std::filesystem::copy_options::overwrite_existing);
    raw.reset();
    RoadService ui;
    roadService = &ui;
    t = std::chrono::steady_clock::now();
    if (const char* open = std::getenv("DUVRA_BENCH_OPEN")) {
      ui.BeginTiming("open");
      OpenAsTheWindowDoes(ui, open);
      ui.EndTiming();
    }
    ui.BeginTiming("load");
    auto loaded = OpenAsTheWindowDoes(ui, file.string());
    ui.EndTiming();
    loaded.document->SetFullName((folder / "town.dxf").string());
    const double load = Seconds(t);
    state.counters["load"] = load;
    if (!roadOnly) {
      if (const auto ezdxf = EzdxfReadSeconds(file)) {
        state.counters["ezdxf"] = *ezdxf;
        state.counters["ezdxf/load"] = *ezdxf / load;
      }
    }

    session::Session session;
    panel::testing::FakePanelView view;
    panel::PanelController controller(session, ui, view);
    view.setFormStartTexts();
    controller.Initialize();
    session.panel.settingsPath =
        (std::filesystem::temp_directory_path() / "duvra_bench_town.cfg").string();
    session.cad.Documents().Adopt(std::move(loaded.document));
    const std::vector<std::pair<Control, const char*>> road = {
        {Control::Start, "Start"},     {Control::Edit, "Edit"},     {Control::Match, "Match"},
        {Control::ByLen, "ByLen"},     {Control::Mhname, "Mhname"}, {Control::ElvSet, "Elv-set"},
        {Control::Gelv, "Gelv"},       {Control::Region, "Region"}, {Control::GetData, "GetData"},
        {Control::Project, "Project"}, {Control::Solve, "Solve"}};
    bool ended = false;
    for (const auto& [control, name] : road) {
      if (control == Control::Solve) {
        // The criteria as the project form stores them on Close, then the diameter table.
        auto context = session.Acad(ui);
        project::InfiltrationTable table;
        project::ProjectForm form(context, table);
        form.ChooseTab(project::Tab::Criteria);
        for (auto& row : form.Page().rows) {
          if (row.caption == "minCover(m)") row.text = "1.2";
        }
        form.Close();
        acad::AcadContext diameterRun = session.Acad(ui);
        acad::ReloadDiameterTable(session.drawing, session.network, diameterRun.feedback);
      }
      const bool count = counted != nullptr && std::string_view(counted) == name;
      t = std::chrono::steady_clock::now();
      ui.BeginTiming(name);
      if (count) bench::StartCountingInstructions();
      controller.Run(control);
      if (count) bench::StopCountingInstructions();
      Record(state, name, t);
      if (control == Control::Region && saveDir != nullptr) {
        SaveCopy(session, std::filesystem::path(saveDir) /
                              ("town_" + std::to_string(lines) + "_region.dxf"));
      }
      ended = last != nullptr && std::string_view(last) == name;
      if (ended) break;
    }
    if (ended) {
      ReportUndoHistory(session);
      roadService = nullptr;
      continue;
    }
    if (session.network.lineCount != lines || !controller.CommandEnabled(Control::View)) {
      const std::string error = "the road did not reach a designed network: " +
                                std::to_string(session.network.lineCount) + " lines loaded; " +
                                ui.lastMessage;
      state.SkipWithError(error.c_str());
      roadService = nullptr;
      continue;
    }
    if (std::getenv("DUVRA_BENCH_FIRST_HALF") == nullptr) {
      SecondHalf(state, session, ui, controller, folder, saveDir);
    }
    ReportUndoHistory(session);
    ReportRepeatAndClose(session, controller);
    roadService = nullptr;
  }
  std::filesystem::remove(file);
  if (keepDir == nullptr) std::filesystem::remove_all(folder);
}
// The road at 1,000, 10,000, 30,000 and 100,000 lines; DUVRA_BENCH_LINES=n runs it at n alone.
benchmark::internal::Benchmark* const townRoad = [] {
  benchmark::internal::Benchmark* road = benchmark::RegisterBenchmark("BM_TownRoad", BM_TownRoad);
  if (const char* lines = std::getenv("DUVRA_BENCH_LINES")) {
    road->Arg(std::atoll(lines));
  } else {
    road->Arg(1'000)->Arg(10'000)->Arg(30'000)->Arg(100'000);
  }
  return road->Iterations(1)->Unit(benchmark::kSecond);
}();

}  // namespace

BENCHMARK_MAIN();
