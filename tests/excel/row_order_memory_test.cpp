// Workbooks whose line rows come in reverse: Get Excel's read and the import's read of the whole
// sheet give what the same rows in order give, in about the memory of the ordered read.

#include <gtest/gtest.h>

#include "excel_test_support.h"
#include "row_order_workbook.h"
#include "support/address_sanitizer.h"

namespace duvra::excel {
namespace {

using testing::RowOrder;

// Each workbook pair holds the same rows, written once in ascending and once in descending row
// order. The test first compares the line tables and then the raw sheet rows, so a wrong order
// fails before memory is considered. It then repeats both kinds of read in child processes and
// compares their peak memory growth.
struct EmptySteps final : DesignReadProgress {};

// Get Excel's read: the lines of "sewer" streamed, then the three sheets read.
DesignTables ReadAsGetExcel(const std::string& path) {
  // The loader fills this sink and the design read takes the lines from it, so it has to outlive
  // both calls.
  SewerRowsRead rows;
  const sheet::Workbook book = sheet::LoadWorkbook(path, {}, &rows);
  EXPECT_TRUE(rows.Streamed());
  EmptySteps steps;
  return ReadDesignWorkbook(book, model::ProjectCriteria{}, steps, &rows);
}

model::SewerLineTable LinesOf(DesignTables tables) {
  model::SewerLineTable lines;
  PutLinesInPlace(tables, lines);
  return lines;
}

TEST(GetExcel, RowsInReverseReadTheSameInBoundedMemory) {
  constexpr int kLines = 50000;
  for (const int cells : {5, 1}) {
    SCOPED_TRACE(std::to_string(cells) + " cells a row");
    const std::string ordered = testing::TempPath("ordered.xlsx");
    const std::string reversed = testing::TempPath("reversed.xlsx");
    testing::WriteOrderedWorkbook(ordered, kLines, cells, RowOrder::InOrder);
    testing::WriteOrderedWorkbook(reversed, kLines, cells, RowOrder::Reversed);

    {
      // The tables and workbooks of this block are released at its end, before the children are
      // forked for measuring.
      const model::SewerLineTable want = LinesOf(ReadAsGetExcel(ordered));
      const model::SewerLineTable got = LinesOf(ReadAsGetExcel(reversed));
      ASSERT_EQ(want.size(), std::size_t{kLines} + kFirstTableRow + 1);
      ASSERT_EQ(got.size(), want.size());
      // Line n sits at index n, and the blank after the number shows the name padded.
      EXPECT_EQ(want[kLines].fromManhole.Text().substr(0, 8), "MH50000 ");
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(got[i] == want[i]) << i;
      const sheet::Workbook a = sheet::LoadWorkbook(ordered);
      const sheet::Workbook b = sheet::LoadWorkbook(reversed);
      const auto& wantRows = a.SheetNamed(kSewerSheet).Rows();
      const auto& gotRows = b.SheetNamed(kSewerSheet).Rows();
      ASSERT_EQ(gotRows.size(), wantRows.size());
      for (std::size_t r = 0; r < wantRows.size(); ++r) {
        // The reversed file starts with its highest row number, so equal numbers here mean the
        // loader put the rows in ascending order.
        ASSERT_EQ(gotRows[r].number, wantRows[r].number);
        ASSERT_EQ(gotRows[r].cells.size(), wantRows[r].cells.size());
        for (std::size_t k = 0; k < wantRows[r].cells.size(); ++k)
          ASSERT_EQ(gotRows[r].cells[k].value, wantRows[r].cells[k].value) << r << " " << k;
      }
    }

#if defined(DUVRA_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's shadow and quarantine are no measure of the read";
#else
    const auto getExcel = [](const std::string& path) {
      return testing::PeakGrowthInChild([&] { return ReadAsGetExcel(path).lineCount == kLines; });
    };
    const auto import = [](const std::string& path) {
      return testing::PeakGrowthInChild([&] {
        // No heading rows are written to this sheet, so the row count equals the line count.
        return sheet::LoadWorkbook(path).SheetNamed(kSewerSheet).Rows().size() == kLines;
      });
    };
    const double unpacked = static_cast<double>(testing::UnpackedSewerSheet(reversed));
    for (const auto& [what, measure] : {std::pair{"Get Excel", std::function(getExcel)},
                                        std::pair{"import", std::function(import)}}) {
      SCOPED_TRACE(what);
      const std::optional<std::size_t> inOrder = measure(ordered);
      const std::optional<std::size_t> inReverse = measure(reversed);
      if (!inOrder || !inReverse) GTEST_SKIP() << "the peak memory cannot be measured here";
      // The first bound is relative to the ordered read; the second, tied to the unpacked sheet,
      // still holds the reversed read down if both grow together.
      EXPECT_LE(*inReverse, 2 * *inOrder) << *inOrder << " in order";
      EXPECT_LT(static_cast<double>(*inReverse), 10 * unpacked);
    }
#endif
  }
}

}  // namespace
}  // namespace duvra::excel
