// The peak memory of Get Excel's read and of the import's read of a design workbook whose line
// rows come in order or in reverse (targets: any order within 2 times the ordered read, under 10
// times the unpacked sheet). Each read runs in a child process. Run by hand:
// bench_excel_order [lines].

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "excel/row_order_workbook.h"
#include "sheet/xlsx_reader.h"

namespace {

using namespace duvra;
using excel::testing::RowOrder;

struct NoSteps final : excel::DesignReadProgress {};

bool GetExcelRead(const std::string& path, int lines) {
  excel::SewerRowsRead rows;
  const sheet::Workbook book = sheet::LoadWorkbook(path, {}, &rows);
  NoSteps steps;
  return excel::ReadDesignWorkbook(book, model::ProjectCriteria{}, steps, &rows).lineCount == lines;
}

bool ImportRead(const std::string& path, int lines) {
  const sheet::Workbook book = sheet::LoadWorkbook(path);
  return book.SheetNamed(excel::kSewerSheet).Rows().size() == static_cast<std::size_t>(lines);
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 1048573;
  const std::string path =
      (std::filesystem::temp_directory_path() / "duvra-bench-excel-order.xlsx").string();
  for (const int cells : {5, 1}) {
    for (const RowOrder order : {RowOrder::InOrder, RowOrder::Reversed}) {
      excel::testing::WriteOrderedWorkbook(path, lines, cells, order);
      const double packed = static_cast<double>(std::filesystem::file_size(path));
      const double unpacked = static_cast<double>(excel::testing::UnpackedSewerSheet(path));
      std::printf("%d lines of %d cells %s: packed %.1f MB, sheet unpacked %.1f MB\n", lines, cells,
                  order == RowOrder::InOrder ? "in order" : "in reverse", packed / 1e6,
                  unpacked / 1e6);
      const auto show = [&](const char* what, bool (*read)(const std::string&, int)) {
        const auto peak = excel::testing::PeakGrowthInChild([&] { return read(path, lines); });
        if (!peak) {
          std::printf("  %-10s FAILED\n", what);
          return;
        }
        std::printf("  %-10s peak +%.0f MB = %.1f x unpacked\n", what, *peak / 1e6,
                    *peak / unpacked);
      };
      show("Get Excel", GetExcelRead);
      show("import", ImportRead);
      std::fflush(stdout);
    }
  }
  std::filesystem::remove(path);
  return 0;
}
