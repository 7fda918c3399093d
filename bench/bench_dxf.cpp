// DXF write and read of a drawing of 100,000 sewer lines, each with its "MAA" and "SEWER" records,
// then ezdxf's readfile on the same file for comparison (target: ours at least 20 times faster).
// DUVRA_BENCH_DXF_FILE=path: one load of that file instead; DUVRA_BENCH_EZDXF_FILE=path: only our
// load and save of that file against ezdxf's readfile and saveas; DUVRA_BENCH_SAVE_FILE=path: that
// file loaded once and saved three times, or DUVRA_BENCH_SAVES times (callgrind:
// --toggle-collect='duvra::dxf::SaveDxf*'); DUVRA_BENCH_FIRST_READ=path: only the first load of
// that file in this process, with its rate, the page faults it took, the processor time of the
// calling thread and of all and, given ezdxf's time in DUVRA_BENCH_EZDXF_SECONDS, the ratio
// (cold when the file's pages were dropped beforehand).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cad/document.h"
#include "cad/dxf/dxf_file.h"

namespace {

using duvra::cad::Value;

constexpr int kLines = 100000;

void AddRecords(duvra::cad::Line& line, int number) {
  std::vector<std::int16_t> codes = {1001};
  std::vector<Value> values = {Value("MAA")};
  for (int item = 1; item <= 10; ++item) {
    const bool text = item == 8 || item == 10;
    codes.push_back(text ? 1000 : 1040);
    values.push_back(item == 1 ? Value(static_cast<double>(number))
                     : text    ? Value("0")
                               : Value(0.0));
  }
  line.SetXData(codes, values);
  codes = {1001, 1000, 1000};
  values = {Value("SEWER"), Value("MH-" + std::to_string(number) + std::string(12, ' ')),
            Value("MH-" + std::to_string(number + 1) + std::string(12, ' '))};
  for (int item = 3; item <= 20; ++item) {
    const bool text = item == 8 || item == 15 || item == 20;
    codes.push_back(text ? 1000 : 1040);
    values.push_back(text ? Value(item == 8 ? "lateral " + std::to_string(number / 50) : "0")
                          : Value(item == 9 ? 200.0 : 0.001 * item + number * 1e-7));
  }
  line.SetXData(codes, values);
}

std::unique_ptr<duvra::cad::Document> MakeNetwork() {
  auto doc = std::make_unique<duvra::cad::Document>("network.dxf");
  doc->SetActiveLayer(doc->Layers().Add("sewer"));
  auto& model = doc->ModelSpace();
  for (int i = 0; i < kLines; ++i) {
    const double x = 500000.0 + (i % 300) * 40.0, y = 4100000.0 + (i / 300) * 40.0;
    auto& line = model.AddLine({x, y, 100.0 + (i % 17) * 0.25}, {x + 37.5, y + 12.25, 99.5});
    AddRecords(line, i + 1);
  }
  return doc;
}

const std::string& NetworkText() {
  static const std::string text = [] {
    auto doc = MakeNetwork();
    return duvra::dxf::WriteDxf(*doc);
  }();
  return text;
}

void BM_WriteNetwork(benchmark::State& state) {
  auto doc = MakeNetwork();
  for (auto _ : state) benchmark::DoNotOptimize(duvra::dxf::WriteDxf(*doc));
  state.counters["MB"] = static_cast<double>(NetworkText().size()) / 1e6;
}
BENCHMARK(BM_WriteNetwork)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadNetwork(benchmark::State& state) {
  const std::string& text = NetworkText();
  for (auto _ : state) benchmark::DoNotOptimize(duvra::dxf::ReadDxf(text));
}
BENCHMARK(BM_ReadNetwork)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Our load and save times against ezdxf's readfile and saveas on the same file, `what` naming
// the drawing in the lines printed ("read of <what> (<MB> MB): ours ... s, ezdxf ... s, ratio
// ..." and "save of ..."). Each time is the fastest of kComparisonRuns runs: on a shared machine a
// single run can take twice as long. ezdxf runs in a fresh process each time; our first load is
// also the first of its process (cold when the file's pages were dropped beforehand: sync; echo 3
// > /proc/sys/vm/drop_caches), and is printed with its rate and ratio on a line of its own. The
// copies saved are removed.
constexpr int kComparisonRuns = 3;

void CompareWithEzdxf(const std::filesystem::path& path, const std::string& what) {
  const auto copy = std::filesystem::temp_directory_path() /
                    ("duvra_bench_network_copy_" + std::to_string(::getpid()) + ".dxf");
  double ours = 0, oursFirst = 0, oursSave = 0, theirs = 0, theirsSave = 0;
  const auto keepFastest = [](double& fastest, double seconds) {
    if (fastest == 0 || seconds < fastest) fastest = seconds;
  };
  const std::string command =
      "/usr/bin/python3 -c \"import sys,time,ezdxf; t=time.perf_counter(); "
      "d=ezdxf.readfile(sys.argv[1]); r=time.perf_counter()-t; t=time.perf_counter(); "
      "d.saveas(sys.argv[2]); print(r, time.perf_counter()-t)\" '" +
      path.string() + "' '" + copy.string() + "' 2>/dev/null";
  bool ezdxfRan = true;
  for (int run = 0; run < kComparisonRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    auto result = duvra::dxf::LoadDxf(path.string());
    keepFastest(ours, Seconds(std::chrono::steady_clock::now() - start));
    if (run == 0) oursFirst = ours;
    start = std::chrono::steady_clock::now();
    duvra::dxf::SaveDxf(*result.document, copy.string());
    keepFastest(oursSave, Seconds(std::chrono::steady_clock::now() - start));
    result.document.reset();
    if (!ezdxfRan) continue;
    double read = 0, save = 0;
    ezdxfRan = false;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      ezdxfRan = std::fscanf(pipe, "%lf %lf", &read, &save) == 2;
      pclose(pipe);
    }
    if (ezdxfRan) {
      keepFastest(theirs, read);
      keepFastest(theirsSave, save);
    } else {
      theirs = theirsSave = 0;
    }
  }
  const auto megabytes = std::filesystem::file_size(path) / 1000000;
  std::cout << "read of " << what << " (" << megabytes << " MB, fastest of " << kComparisonRuns
            << "): ours " << ours << " s";
  if (theirs > 0)
    std::cout << ", ezdxf " << theirs << " s, ratio " << theirs / ours;
  else
    std::cout << ", ezdxf not available";
  std::cout << "\nfirst read of " << what << " in this process: ours " << oursFirst << " s, "
            << static_cast<double>(std::filesystem::file_size(path)) / 1e6 / oursFirst << " MB/s";
  if (theirs > 0) std::cout << ", ratio to ezdxf's fastest " << theirs / oursFirst;
  std::cout << "\nsave of " << what << " (" << megabytes << " MB, fastest of " << kComparisonRuns
            << "): ours " << oursSave << " s";
  if (theirs > 0) std::cout << ", ezdxf " << theirsSave << " s, ratio " << theirsSave / oursSave;
  std::cout << "\n";
  std::filesystem::remove(copy);
}

// The generated network of 100,000 lines against ezdxf.
void CompareNetworkWithEzdxf() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("duvra_bench_network_" + std::to_string(::getpid()) + ".dxf");
  {
    auto doc = MakeNetwork();
    duvra::dxf::SaveDxf(*doc, path.string());
  }
  CompareWithEzdxf(path, std::to_string(kLines) + " lines");
  std::filesystem::remove(path);
}

// DUVRA_BENCH_DXF_FILE=path: one load of that file (its time; the process's peak memory is then
// mostly the loaded drawing's when no other benchmark runs).
void BM_LoadFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto result = duvra::dxf::LoadDxf(path);
    benchmark::DoNotOptimize(result.document.get());
    state.PauseTiming();  // the drawing's destruction is no part of the load
    result.document.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// DUVRA_BENCH_SAVE_FILE=path: saves of that file, loaded once, to a copy beside the system's
// temporary files (removed).
void SaveFileRepeatedly(benchmark::State& state, const std::string& path) {
  const auto result = duvra::dxf::LoadDxf(path);
  const auto copy = std::filesystem::temp_directory_path() /
                    ("duvra_bench_save_" + std::to_string(::getpid()) + ".dxf");
  for (auto _ : state) duvra::dxf::SaveDxf(*result.document, copy.string());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(copy)) / 1e6;
  std::filesystem::remove(copy);
}

// DUVRA_BENCH_FIRST_READ=path: one load, the first of this process.
void FirstRead(const std::string& path) {
  rusage before{}, after{}, threadBefore{}, threadAfter{};
  ::getrusage(RUSAGE_SELF, &before);
  ::getrusage(RUSAGE_THREAD, &threadBefore);
  const auto start = std::chrono::steady_clock::now();
  auto result = duvra::dxf::LoadDxf(path);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  ::getrusage(RUSAGE_THREAD, &threadAfter);
  ::getrusage(RUSAGE_SELF, &after);
  const auto cpu = [](const rusage& from, const rusage& to) {
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(to.ru_utime) + seconds(to.ru_stime) - seconds(from.ru_utime) -
           seconds(from.ru_stime);
  };
  const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::cout << "first read of " << std::filesystem::path(path).filename().string() << " ("
            << megabytes << " MB): " << seconds << " s, " << megabytes / seconds << " MB/s, "
            << after.ru_minflt - before.ru_minflt << " page faults ("
            << after.ru_majflt - before.ru_majflt << " from the disk, "
            << threadAfter.ru_minflt - threadBefore.ru_minflt
            << " on the reading thread), processor " << cpu(threadBefore, threadAfter)
            << " s on the reading thread, " << cpu(before, after) << " s in all";
  if (const char* theirs = std::getenv("DUVRA_BENCH_EZDXF_SECONDS"))
    std::cout << ", ratio to ezdxf " << std::atof(theirs) / seconds;
  std::cout << "\n";
}

int SavesOfFile() {
  const char* saves = std::getenv("DUVRA_BENCH_SAVES");
  return saves != nullptr ? std::max(std::atoi(saves), 1) : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* file = std::getenv("DUVRA_BENCH_FIRST_READ")) {
    FirstRead(file);
    return 0;
  }
  if (const char* file = std::getenv("DUVRA_BENCH_SAVE_FILE")) {
    benchmark::RegisterBenchmark("BM_SaveFile", SaveFileRepeatedly, std::string(file))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(SavesOfFile());
  }
  if (const char* file = std::getenv("DUVRA_BENCH_DXF_FILE")) {
    benchmark::RegisterBenchmark("BM_LoadFile", BM_LoadFile, std::string(file))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  if (const char* file = std::getenv("DUVRA_BENCH_EZDXF_FILE")) {
    // Only the comparison, on that file.
    CompareWithEzdxf(file, std::filesystem::path(file).filename().string());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (std::getenv("DUVRA_BENCH_DXF_FILE") == nullptr &&
      std::getenv("DUVRA_BENCH_SAVE_FILE") == nullptr)
    CompareNetworkWithEzdxf();
  return 0;
}
