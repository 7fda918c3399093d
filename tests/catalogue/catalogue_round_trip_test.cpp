// Every editable column of the catalogue stores a value of its own and shows it back, and the
// columns the drawing holds too put it into their item of the line's extended data: a row that
// is missing, or that gets or sets another column's field, shows another column's value here.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue_fixture.h"

namespace duvra::catalogue {
namespace {

using testing::CatalogueFixture;

struct EditCase {
  int code;
  std::int32_t index;    // the line, diameter row, table-format row or branch
  const char* text;      // what is typed
  const char* shown;     // what the column shows afterwards
  const char* app = "";  // the line record that holds the value too
  std::size_t item = 0;
};

constexpr const char* kSewer = "SEWER";
constexpr const char* kAsbuilt = "asbilt";

// Distinct values, so that two rows on one field leave one of them showing the other's value.
const EditCase kEdits[] = {
    // Fields of line 3
    {1, 3, "F1", "F1", kSewer, 1},
    {2, 3, "T2", "T2", kSewer, 2},
    {3, 3, "3.3", "3.300", kSewer, 4},
    {5, 3, "5.3", "5", kSewer, 6},
    {7, 3, "7.3", "7.300", kSewer, 5},
    {9, 3, "9.3", "9", kSewer, 7},
    {31, 3, "31.3", "31", kSewer, 9},
    {32, 3, "32.3", "32.3000", kSewer, 10},
    {37, 3, "37.3", "37.30"},
    {38, 3, "38.3", "38.30"},
    {40, 3, "40.3", "40.30"},
    {41, 3, "41.3", "41.30", kSewer, 14},
    {54, 3, "54.3", "54.30", kSewer, 3},
    {58, 3, "58.3", "58.30", kSewer, 11},
    {59, 3, "S59", "S59", kSewer, 15},
    {68, 3, "68.3", "68.300"},
    {69, 3, "69.3", "69.300"},
    {70, 3, "70.3", "70.300"},
    {71, 3, "71.3", "71.300"},
    {100, 3, "T100", "T100"},
    {106, 3, "L106", "L106", kSewer, 8},
    {111, 3, "111", "111"},
    {112, 3, "F112", "F112", kAsbuilt, 1},
    {113, 3, "T113", "T113", kAsbuilt, 2},
    {114, 3, "114.3", "114.3", kAsbuilt, 11},
    {115, 3, "115.3", "115.3", kAsbuilt, 12},
    {116, 3, "116.3", "116.3", kAsbuilt, 7},
    {117, 3, "117.3", "117.3", kAsbuilt, 14},
    {118, 3, "118.3", "118.3", kAsbuilt, 13},
    {119, 3, "119.3", "119.3", kAsbuilt, 9},
    {120, 3, "120.3", "120.3", kAsbuilt, 10},
    {121, 3, "L121", "L121", kAsbuilt, 8},
    {122, 3, "M122", "M122", kAsbuilt, 15},
    // Design results of line 3
    {4, 3, "4.3", "4.300"},
    {6, 3, "6.3", "6"},
    {8, 3, "8.3", "8.300"},
    {10, 3, "10.3", "10"},
    {11, 3, "11.3", "11.30"},
    {15, 3, "15.3", "15.300"},
    {17, 3, "17.3", "17.30"},
    {18, 3, "18.3", "18.30"},
    {20, 3, "20.3", "20.30"},
    {21, 3, "21.3", "21.30"},
    {24, 3, "24.3", "24.300"},
    {26, 3, "26.3", "26.30"},
    {27, 3, "27.3", "27.30"},
    {28, 3, "28.3", "28.30"},
    // Diameter row 2
    {60, 2, "60.3", "60"},
    {61, 2, "61.3", "61.3000"},
    {62, 2, "62.3", "62.3"},
    {63, 2, "63.3", "63.30"},
    {64, 2, "64.3", "64.300"},
    {65, 2, "65.3", "65"},
    {66, 2, "66.3", "66"},
    {67, 2, "67.3", "67"},
    {101, 2, "101.3", "101.30"},
    {102, 2, "102.3", "102.30"},
    // Table-format row 4
    {79, 4, "N79", "N79"},
    {80, 4, "y", "Y"},
    {81, 4, "S81", "S81"},
    {82, 4, "82.3", "82.3"},
    {83, 4, "R83", "R83"},
    {84, 4, "H84", "H84"},
    {85, 4, "85.3", "85.30"},
    {86, 4, "86.3", "86.30"},
    {87, 4, "87.3", "87"},
    // Branch 1
    {89, 1, "B89", "B89"},
    {90, 1, "B90", "B90"},
    {91, 1, "91.3", "91"},
};

TEST(ColumnCatalogue, EveryEditableColumnStoresItsOwnFieldAndShowsIt) {
  CatalogueFixture f;
  f.DrawLines();
  std::set<int> editable;
  for (const EditCase& edit : kEdits) {
    editable.insert(edit.code);
    const ColumnEdit stored = f.Set(edit.code, edit.index, edit.text);
    EXPECT_TRUE(stored.stored) << "column " << edit.code;
    EXPECT_TRUE(stored.notes.empty()) << "column " << edit.code << ": " << stored.notes.front();
  }
  for (const EditCase& edit : kEdits) {
    EXPECT_EQ(f.Value(edit.code, edit.index), edit.shown) << "column " << edit.code;
    if (*edit.app == '\0') continue;
    const cad::Value drawn = f.XData(edit.index, edit.app).values[edit.item];
    const bool number = edit.text[0] >= '0' && edit.text[0] <= '9';
    const std::string typed = edit.text;
    EXPECT_EQ(drawn, number ? cad::Value(std::stod(typed))
                            : cad::Value(typed + std::string(25 - typed.size(), ' ')))
        << "column " << edit.code;
  }

  // Every other column is computed or read-only.
  const model::SewerLineTable lines = f.network.sewerLines;
  for (int code = 0; code < kItemCount; ++code) {
    if (editable.count(code) == 0) {
      EXPECT_FALSE(f.Set(code, code >= 88 && code <= 99 ? 1 : 3, "42").stored) << code;
    }
  }
  EXPECT_EQ(f.network.sewerLines, lines);
}

}  // namespace
}  // namespace duvra::catalogue
