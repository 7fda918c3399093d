// Workbook write and read of a sheet of 100,000 rows by 22 columns laid out as the design
// workbook's line sheet (names and texts at their field widths, 32-bit numbers, an integer), and
// python3-openpyxl writing and reading the same sheet for comparison (target: ours under 2 s each
// and at least 5 times faster). DUVRA_BENCH_XLSX_FILE=path: only our read and write of that
// workbook (every sheet) against openpyxl's read of the file and write of the same cells.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_writer.h"

namespace {

using duvra::sheet::Workbook;
using duvra::sheet::Worksheet;

// Counts the data rows alone; two heading rows come on top, so the sheet ends at row 100,002.
constexpr int kRows = 100000;
// Only the heading loop and the printed summary use this. MakeWorkbook fills data columns 1 to 22
// by fixed numbers, so a new count needs changes there too.
constexpr int kColumns = 22;

// Resizing pads with spaces or cuts, so the result has exactly `width` characters: "(m)" at 25
// gets 22 spaces.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Every value follows from the row and column numbers alone, so each benchmark works on identical
// contents.
Workbook MakeWorkbook() {
  Workbook book;
  Worksheet& sheet = book.AddSheet("sewer");
  for (int column = 1; column <= kColumns; ++column) {
    sheet.SetText(1, column, Padded("Heading " + std::to_string(column), 25));
    sheet.SetText(2, column, Padded("(m)", 25));
  }
  for (int i = 1; i <= kRows; ++i) {
    const int row = i + 2;
    sheet.SetText(row, 1, Padded("MH-" + std::to_string(i), 20));
    // The second name is the first name of the next row: MH-2 stands in row 3, column 2 and again
    // in row 4, column 1.
    sheet.SetText(row, 2, Padded("MH-" + std::to_string(i + 1), 20));
    for (int column = 3; column <= 15; ++column) {
      sheet.SetNumber(row, column, static_cast<float>(100.0 + i * 0.013 + column * 1.7));
    }
    // Rows where i is no multiple of 7 get seven spaces here, not an empty text.
    sheet.SetText(row, 16, Padded(i % 7 == 0 ? "E" : "", 7));
    // Integer division gives neighbouring rows one text: i = 50 to 99 all read "lateral 1".
    sheet.SetText(row, 17, Padded("lateral " + std::to_string(i / 50), 40));
    sheet.SetNumber(row, 18, i % 9);
    // These stay exact as floats: i = 1 in column 19 gives 500022.25, and the largest value,
    // 825022, still leaves room for quarters.
    for (int column = 19; column <= 22; ++column) {
      sheet.SetNumber(row, column, static_cast<float>(500000.0 + i * 3.25 + column));
    }
  }
  return book;
}

std::string Path(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void BM_WriteSheet(benchmark::State& state) {
  const Workbook book = MakeWorkbook();
  const std::string path = Path("duvra_bench_sheet.xlsx");
  for (auto _ : state) duvra::sheet::SaveWorkbook(book, path);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_WriteSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saves the file itself, so it can run when a filter leaves BM_WriteSheet out.
void BM_ReadSheet(benchmark::State& state) {
  const std::string path = Path("duvra_bench_sheet.xlsx");
  duvra::sheet::SaveWorkbook(MakeWorkbook(), path);
  // DoNotOptimize keeps the loaded workbook from being discarded as unused; freeing it at the end
  // of each pass is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(duvra::sheet::LoadWorkbook(path));
}
BENCHMARK(BM_ReadSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateSheet(benchmark::State& state) {
  const Workbook book = MakeWorkbook();
  const std::string path = Path("duvra_bench_sheet.xlsx");
  duvra::sheet::SaveWorkbook(book, path);
  // Each pass updates the file at `path` as the pass before left it; the first finds the one saved
  // above.
  for (auto _ : state) duvra::sheet::UpdateWorkbook(path, book, {"sewer"});
}
BENCHMARK(BM_UpdateSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Returns the seconds the script prints, or 0 when it prints no number, as when openpyxl cannot be
// imported. The script stands between double quotes in the shell command, so the scripts use
// single quotes inside; `path` reaches them as sys.argv[1].
double RunPython(const std::string& script, const std::string& path) {
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>/dev/null";
  double seconds = 0;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
    pclose(pipe);
  }
  return seconds;
}

// Our times against openpyxl's on the same sheet and file.
void CompareWithOpenpyxl() {
  const std::string ours = Path("duvra_bench_ours.xlsx");
  const std::string theirs = Path("duvra_bench_openpyxl.xlsx");
  const Workbook book = MakeWorkbook();
  auto start = std::chrono::steady_clock::now();
  duvra::sheet::SaveWorkbook(book, ours);
  const double ourWrite = Seconds(std::chrono::steady_clock::now() - start);
  start = std::chrono::steady_clock::now();
  const Workbook read = duvra::sheet::LoadWorkbook(ours);
  const double ourRead = Seconds(std::chrono::steady_clock::now() - start);

  // openpyxl writes the same cells (the values as our reader gave them), then reads our file.
  const double openpyxlWrite = RunPython(
      "import sys,time,openpyxl\n"
      "src=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
      "rows=[[c.value for c in r] for r in src['sewer'].iter_rows()]\n"
      "t=time.perf_counter()\n"
      "wb=openpyxl.Workbook(); ws=wb.active; ws.title='sewer'\n"
      "[ws.append(r) for r in rows]\n"
      "wb.save(sys.argv[1]+'.openpyxl.xlsx')\n"
      "print(time.perf_counter()-t)",
      ours);
  // The clock starts after the import, and the count of non-empty cells falls within the timed
  // part.
  const double openpyxlRead = RunPython(
      "import sys,time,openpyxl\n"
      "t=time.perf_counter()\n"
      "wb=openpyxl.load_workbook(sys.argv[1])\n"
      "n=sum(1 for r in wb['sewer'].iter_rows() for c in r if c.value is not None)\n"
      "print(time.perf_counter()-t)",
      ours);
  // The write script saves beside its input under this added ending; if it failed before that,
  // remove finds nothing and does nothing.
  std::filesystem::remove(ours + ".openpyxl.xlsx");
  std::cout << kRows << " rows x " << kColumns << " columns ("
            << std::filesystem::file_size(ours) / 1000000.0 << " MB, " << read.Sheet(0).CellCount()
            << " cells)\n";
  std::cout << "write: ours " << ourWrite << " s";
  // A time of 0 means the script gave none, so the ratio is left out. Above 1 ours is faster: 10 s
  // against 1.25 s gives 8.
  if (openpyxlWrite > 0)
    std::cout << ", openpyxl " << openpyxlWrite << " s, ratio " << openpyxlWrite / ourWrite;
  std::cout << "\nread:  ours " << ourRead << " s";
  if (openpyxlRead > 0)
    std::cout << ", openpyxl " << openpyxlRead << " s, ratio " << openpyxlRead / ourRead;
  if (openpyxlWrite <= 0 || openpyxlRead <= 0) std::cout << " (openpyxl not available)";
  std::cout << "\n";
  std::filesystem::remove(ours);
  std::filesystem::remove(theirs);
}

// Our read of the workbook at `path` and write of what was read, against openpyxl's read of the
// same file (every cell of every sheet visited) and write of the same cells, sheet by sheet.
void CompareFileWithOpenpyxl(const std::string& path) {
  const std::string copy = Path("duvra_bench_workbook_copy.xlsx");
  auto start = std::chrono::steady_clock::now();
  const Workbook book = duvra::sheet::LoadWorkbook(path);
  const double ourRead = Seconds(std::chrono::steady_clock::now() - start);
  start = std::chrono::steady_clock::now();
  duvra::sheet::SaveWorkbook(book, copy);
  const double ourWrite = Seconds(std::chrono::steady_clock::now() - start);
  std::filesystem::remove(copy);
  std::size_t cells = 0;
  for (std::size_t i = 0; i < book.SheetCount(); ++i) cells += book.Sheet(i).CellCount();

  // The rows are pulled into lists before the clock starts, so reading is not charged to the
  // write. The new workbook's default sheet is removed first, which leaves just the sheets made
  // from the list.
  const double openpyxlWrite = RunPython(
      "import sys,time,openpyxl\n"
      "src=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
      "sheets=[(s.title,[[c.value for c in r] for r in s.iter_rows()]) for s in src.worksheets]\n"
      "t=time.perf_counter()\n"
      "wb=openpyxl.Workbook(); wb.remove(wb.active)\n"
      "for title,rows in sheets:\n"
      " ws=wb.create_sheet(title)\n"
      " [ws.append(r) for r in rows]\n"
      "wb.save(sys.argv[1]+'.openpyxl.xlsx')\n"
      "print(time.perf_counter()-t)",
      path);
  // This copy lies next to the given workbook, not in the temporary directory.
  std::filesystem::remove(path + ".openpyxl.xlsx");
  const double openpyxlRead = RunPython(
      "import sys,time,openpyxl\n"
      "t=time.perf_counter()\n"
      "wb=openpyxl.load_workbook(sys.argv[1])\n"
      "n=sum(1 for s in wb.worksheets for r in s.iter_rows() for c in r if c.value is not None)\n"
      "print(time.perf_counter()-t)",
      path);
  std::cout << std::filesystem::path(path).filename().string() << ": " << book.SheetCount()
            << " sheets (" << std::filesystem::file_size(path) / 1000000.0 << " MB, " << cells
            << " cells)\n";
  std::cout << "write: ours " << ourWrite << " s";
  if (openpyxlWrite > 0)
    std::cout << ", openpyxl " << openpyxlWrite << " s, ratio " << openpyxlWrite / ourWrite;
  std::cout << "\nread:  ours " << ourRead << " s";
  if (openpyxlRead > 0)
    std::cout << ", openpyxl " << openpyxlRead << " s, ratio " << openpyxlRead / ourRead;
  if (openpyxlWrite <= 0 || openpyxlRead <= 0) std::cout << " (openpyxl not available)";
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // With the variable set, the benchmark library is not started and command-line flags are
  // ignored.
  if (const char* file = std::getenv("DUVRA_BENCH_XLSX_FILE")) {
    CompareFileWithOpenpyxl(file);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the benchmarks whatever a filter chose.
  CompareWithOpenpyxl();
  return 0;
}
