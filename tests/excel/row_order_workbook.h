#pragma once
// Design workbooks whose sheet "sewer" holds its line rows in a chosen order, and the peak memory
// of a read measured in a child process: the test of reads in any row order and its benchmark.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "excel/design_workbook.h"
#include "model/network.h"
#include "model/project_criteria.h"
#include "sheet/package.h"
#include "sheet/xlsx_writer.h"

namespace duvra::excel::testing {

enum class RowOrder { InOrder, Reversed };

// The headings and `lines` line rows of "sewer", each of `cells` cells from column 1 (the two
// manhole names, then numbers), written in `order`: the writer takes the rows as they are given.
class OrderedLineRows final : public sheet::SheetRows {
 public:
  OrderedLineRows(int lines, int cells, RowOrder order)
      : lines_(lines), cells_(cells), order_(order) {}
  const std::string& Name() const override { return name_; }
  std::size_t RowCount() const override { return static_cast<std::size_t>(lines_); }
  std::optional<sheet::CellRange> Range() const override {
    return sheet::CellRange{kFirstTableRow, 1, kFirstTableRow + lines_ - 1, cells_};
  }
  const sheet::Worksheet::Row& RowAt(std::size_t index) override {
    const int line = order_ == RowOrder::InOrder ? static_cast<int>(index) + 1
                                                 : lines_ - static_cast<int>(index);
    row_.number = kFirstTableRow + line - 1;
    row_.cells.clear();
    for (int column = 1; column <= cells_; ++column) {
      row_.cells.push_back(
          {column, column <= 2 ? sheet::CellValue::Text("MH" + std::to_string(line + column - 1))
                               : sheet::CellValue::Number(100.0 + line * 0.25 + column)});
    }
    return row_;
  }

 private:
  std::string name_ = kSewerSheet;
  int lines_;
  int cells_;
  RowOrder order_;
  sheet::Worksheet::Row row_;
};

// Writes the workbook: the line rows, and the sheets "diameter" and "project" of an empty network.
inline void WriteOrderedWorkbook(const std::string& path, int lines, int cells, RowOrder order) {
  const sheet::Workbook others =
      BuildDesignWorkbook(model::NetworkTables{}, model::ProjectCriteria{});
  OrderedLineRows sewer(lines, cells, order);
  sheet::HeldRows diameter(others.SheetNamed(kDiameterSheet));
  sheet::HeldRows project(others.SheetNamed(kProjectSheet));
  std::remove(path.c_str());
  sheet::UpdateWorkbook(path, {&sewer, &diameter, &project}, kProjectSheet);
}

// The bytes of the sheet "sewer" unpacked (the first sheet the writer makes).
inline std::size_t UnpackedSewerSheet(const std::string& path) {
  const sheet::Package package(sheet::Package::OnDisk{path});
  return package.StatedSize("xl/worksheets/sheet1.xml");
}

// How far `work`, run in a child process, raised the memory resident beyond what the process held
// as it began (the peak reset there); nullopt when it failed or cannot be measured.
inline std::optional<std::size_t> PeakGrowthInChild(const std::function<bool()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    const auto kilobytes = [](const char* field) {
      std::ifstream status("/proc/self/status");
      std::string name;
      std::int64_t value = -1;
      while (status >> name) {
        if (name == field) {
          status >> value;
          break;
        }
      }
      return value;
    };
    ::malloc_trim(0);  // the free memory the parent left resident is no room for the work
    const bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    const std::int64_t before = kilobytes("VmRSS:");
    const bool done = reset && before >= 0 && work();
    const std::int64_t growth = done ? std::max<std::int64_t>(0, kilobytes("VmHWM:") - before) : -1;
    [[maybe_unused]] const ssize_t written = ::write(channel[1], &growth, sizeof growth);
    std::_Exit(0);
  }
  ::close(channel[1]);
  std::int64_t growth = -1;
  const bool read = ::read(channel[0], &growth, sizeof growth) == sizeof growth;
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || growth < 0) return std::nullopt;
  return static_cast<std::size_t>(growth) * 1024;
}

}  // namespace duvra::excel::testing
