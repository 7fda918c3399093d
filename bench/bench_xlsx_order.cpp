// Reading a workbook of 200,000 rows whatever the order of its rows (targets: reversed or shuffled
// rows within 2 times the ordered read; peak memory under 10 times the workbook's unpacked size),
// and one whose cells all show one long shared string. Each read runs in a child process, so that
// its peak memory is its own. Run by hand: bench_xlsx_order [rows].

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sheet/xlsx_reader.h"

namespace {

// The sheet is tied to its part by the relationship id rId1, which must match the Id in
// kWorkbookRels.
const char* kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="sewer" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Targets are relative to the xl folder: worksheets/sheet1.xml is the part that Zip names
// xl/worksheets/sheet1.xml.
const char* kWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";
const char* kPackageRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

struct Package {
  std::string bytes;
  // Sum of the parts' sizes before compression, the base of the memory ratio in Report.
  std::size_t unpacked = 0;
};

// Builds the archive wholly in memory: the parts are added to a growable buffer, closing the
// archive writes them, and the finished bytes are then read back out of the buffer.
Package Zip(const std::string& sheet, const std::string& sharedStrings) {
  const std::vector<std::pair<const char*, std::string>> parts = {
      {"_rels/.rels", kPackageRels},
      {"xl/workbook.xml", kWorkbook},
      {"xl/_rels/workbook.xml.rels", kWorkbookRels},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/sharedStrings.xml", sharedStrings}};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to the source; the extra one taken here keeps the
  // buffer readable afterwards, until zip_source_free drops it.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  Package package;
  for (const auto& [name, data] : parts) {
    // The last argument of zip_source_buffer, 0, leaves the bytes owned by `parts`, which must
    // outlive zip_close because the data is read only then.
    zip_file_add(archive, name, zip_source_buffer(archive, data.data(), data.size(), 0), 0);
    package.unpacked += data.size();
  }
  zip_close(archive);
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  package.bytes.resize(stat.size);
  zip_source_open(target);
  zip_source_read(target, package.bytes.data(), stat.size);
  zip_source_close(target);
  zip_source_free(target);
  return package;
}

// A line sheet: two names (shared strings), 13 numbers, a status text, 4 coordinates per row, the
// rows in the order given.
Package LineSheet(const std::vector<int>& order) {
  std::string sheet =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  for (int row : order) {
    const std::string r = std::to_string(row);
    sheet += "<row r=\"" + r + "\">";
    // The value is an index into the 1000 shared strings: row 999 shows MH-999 in A and, by the
    // wrap to 0, MH-0 in B.
    sheet += "<c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(row % 1000) + "</v></c>";
    sheet += "<c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string((row + 1) % 1000) + "</v></c>";
    // The letters run from C to O. Row 1 gives 100.013000 in C, as to_string writes six decimals.
    for (int column = 0; column < 13; ++column) {
      sheet += "<c r=\"" + std::string(1, static_cast<char>('C' + column)) + r + "\"><v>" +
               std::to_string(100.0 + row * 0.013 + column * 1.7) + "</v></c>";
    }
    sheet += "<c r=\"P" + r + "\" t=\"inlineStr\"><is><t>E</t></is></c>";
    // Columns S to V; Q and R get no cell, so each row has 20.
    for (int column = 0; column < 4; ++column) {
      sheet += "<c r=\"" + std::string(1, static_cast<char>('S' + column)) + r + "\"><v>" +
               std::to_string(500000.0 + row * 3.25 + column) + "</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string strings =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  for (int i = 0; i < 1000; ++i) strings += "<si><t>MH-" + std::to_string(i) + "</t></si>";
  return Zip(sheet, strings + "</sst>");
}

// `rows` rows of 10 cells that all show one shared string of `length` characters.
Package OneSharedString(int rows, std::size_t length) {
  std::string sheet =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  // Rows and cells carry no r attribute here, so their places follow from their order alone.
  for (int row = 1; row <= rows; ++row) {
    sheet += "<row>";
    for (int column = 0; column < 10; ++column) sheet += "<c t=\"s\"><v>0</v></c>";
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  return Zip(sheet,
             R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
                 std::string(length, 'x') + "</t></si></sst>");
}

struct Measure {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
};

// Reads the package in a child process: its time and its peak memory (the package included).
Measure ReadInChild(const Package& package) {
  const pid_t child = ::fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    try {
      // The workbook is destroyed at the end of this block, so the time taken below includes
      // freeing it.
      const auto book = duvra::sheet::ReadWorkbook(package.bytes, "bench.xlsx");
      ok = book.Sheet(0).CellCount() > 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      ok = false;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    // _Exit neither flushes stdio nor runs the exit handlers inherited from the parent, so the
    // printed time must be flushed here.
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // The usage is that of this one child. A child ended by a signal, for example when memory runs
  // out, counts as failed just like exit status 1.
  return {0, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

void Report(const char* what, const Package& package) {
  std::printf("%-34s packed %7.1f MB, unpacked %7.1f MB, read in ", what,
              package.bytes.size() / 1e6, package.unpacked / 1e6);
  // Without this flush the child would inherit the unfinished line in its buffer and print it a
  // second time. The child ends the line with its own time.
  std::fflush(stdout);
  const Measure measure = ReadInChild(package);
  std::printf("%34s peak %7.1f MB = %5.1f x unpacked%s\n", "", measure.peakKilobytes / 1e3,
              measure.peakKilobytes * 1e3 / static_cast<double>(package.unpacked),
              measure.ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  // With a count from 1 to 9 the last sheet gets no rows, so its read is reported as FAILED.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  std::vector<int> order(static_cast<std::size_t>(rows));
  std::iota(order.begin(), order.end(), 1);
  Report("rows in order", LineSheet(order));
  std::reverse(order.begin(), order.end());
  Report("rows in reverse order", LineSheet(order));
  // The fixed seed repeats the same shuffle from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(57));
  Report("rows shuffled", LineSheet(order));
  // By default this is 20,000 rows, so 200,000 cells; a separate copy of the 1,048,576-character
  // text for each would take about 210 GB, so the peak shows whether cells share it.
  Report("10 cells a row show one 1 MB text", OneSharedString(rows / 10, std::size_t{1} << 20));
  return 0;
}
