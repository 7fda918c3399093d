#pragma once
// The column catalogue: every quantity a table can show for a line, a diameter-table row, a
// table-format row or a branch has a number 1..122 (72..78 are unused). A table keeps an items
// array indexed 0..130; entry k carries the two heading texts and the value text of column k.
// Each column is declared once, as a row of column_catalogue.cpp: its headings, its getter
// (column_reader.h) and its setter (column_writer.h).

#include <cstdint>
#include <span>
#include <vector>

#include "model/project_criteria.h"
#include "support/fixed_text.h"

namespace duvra::catalogue {

struct ColumnItem {
  std::int16_t number = 0;  // the column shown in place k of the caller's table
  support::FixedText<25> heading1;
  support::FixedText<25> heading2;
  support::FixedText<25> value;
};

inline constexpr int kFirstColumn = 1;
inline constexpr int kLastColumn = 122;
inline constexpr int kItemCount = 131;  // entries 0..130

// True for the numbers that name a column: 1..71 and 79..122.
constexpr bool IsCatalogueColumn(int code) {
  return (code >= 1 && code <= 71) || (code >= 79 && code <= kLastColumn);
}

// A fresh items array of entries 0..130.
std::vector<ColumnItem> MakeColumnItems();

// Writes heading 1 and heading 2 of every column. Three headings follow the project: column 5
// and 9 name densities or populations by the population input modes, column 54 a total or a
// sub-catchment added flow. Returns false when the array ends before column 122; the headings
// of the columns it holds are written.
bool FillColumnHeadings(std::span<ColumnItem> items, const model::ProjectCriteria& criteria);

// Columns that one request writes together (12 and 13, 14 and 16, 23 and 25, 34 and 35, 56 and
// 57); the partner of `code`, or 0.
int ColumnPartner(int code);

}  // namespace duvra::catalogue
