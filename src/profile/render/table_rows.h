#pragma once
// The table under a band: its frame, the values of its rows cell by cell, the row headings and the
// level scale beside it.

#include <array>
#include <string>

#include "model/settings.h"

namespace duvra::profile::render {

// The row headings that the cell routine writes on a band's first line, and the space between
// headings that share a row line.
inline constexpr double kHeadingHeight = 0.35;
inline constexpr double kHeadingGap = 0.1;

// One value of the table under a band: the station it belongs to, the caller's extra shift, the
// table-format row and the text.
struct CellRequest {
  double x = 0.0;
  double offset = 0.0;
  int row = 0;
  std::string text;
};

// Table rows may share one row line (the default format puts "DIST" and "KM" on one): their
// headings stand one above the other in row order, each `step` above the one before. How far the
// heading of table row `row` (1..16) is lifted: `step` for every row before it that `shown`
// accepts and whose Row Locate reads the same.
double HeadingLift(const std::array<model::StyleRow, model::kStyleRowCount>& rows, int row,
                   double step, bool (*shown)(const model::StyleRow&));

}  // namespace duvra::profile::render
