#pragma once
// What the subjects of a profile sheet share: the rows of the table format by number, a line's
// results, the depth of the table and the number texts of levels and slopes.

#include <cstdint>
#include <string>

#include "engine/engine_state.h"
#include "model/network.h"
#include "profile/render/sheet_pass.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::render {

// Table-format rows: the view box, the text rows 1 to 16, the lines and information rows.
inline constexpr int kViewboxRow = 0;
inline constexpr int kNameRow = 1;
inline constexpr int kFirstTextRow = 1;
inline constexpr int kGroundLevelRow = 2;
inline constexpr int kInvertLevelRow = 3;
inline constexpr int kLateralRow = 4;
inline constexpr int kDistRow = 5;
inline constexpr int kKmRow = 6;
inline constexpr int kDiameterRow = 7;
inline constexpr int kSlopeRow = 8;
inline constexpr int kDepthRow = 9;
inline constexpr int kGrRow = 10;
inline constexpr int kCoverRow = 11;
inline constexpr int kBaseLineRow = 17;
inline constexpr int kGroundLineRow = 18;
inline constexpr int kAxLineRow = 19;
inline constexpr int kProjectLineRow = 20;
inline constexpr int kTextInfoRow = 21;
inline constexpr int kLateralInfoRow = 22;
inline constexpr int kTableLineRow = 23;
inline constexpr int kOtherRow = 24;

// The results of a line; an index outside the table gives an empty record.
const engine::LineResult& Result(const SheetPass& pass, std::int32_t line);

// How far the table reaches below a band's base.
inline double TableDepth(const SheetView& view) { return view.tableStep * 4 + 14; }
inline double TableDepth(const SheetPass& pass) { return TableDepth(pass.View()); }

// The line of a band's sheet frame ("kadr"), under its table: the lowest line of the band's row.
inline double SheetFrameLineY(const SheetView& view, double bandBaseY) {
  return bandBaseY - TableDepth(view) - 10;
}

inline std::string Fixed2(double value) { return support::FormatFixed(value, 2); }

inline double Chars(const std::string& text) { return static_cast<double>(text.size()); }

// A value taken to 0.01.
inline double Hundredths(double value) { return support::RoundHalfEven(value * 100) / 100; }

// A slope per mille to one decimal, halves to even, as a number.
inline double PerMille(float slope) {
  return support::RoundHalfEven(static_cast<double>(slope) * 10000) / 10;
}

// Ground slope per mille; a line without length has none (empty text).
std::string GroundSlopeText(const model::SewerLine& line);

// The number of the sheet that shows `line`.
std::string SheetNumber(const SheetPass& pass, std::int32_t line);

// Inserts a block and, unless Esc is down, writes its attributes; an Esc leaves the block with the
// definition's defaults, sets the progress bar to 0 and returns false.
bool InsertFilled(SheetPass& pass, BlockPrimitive block);

}  // namespace duvra::profile::render
